#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/COXMToolsInterface.h"
#include "conversion/framework/OXMTypes.h"

// Parameters handed with a conversion result (the engine always hands an empty map).
using OXMCallbackParams = std::map<std::string, void*>;
// Receives the result code of a conversion (0 success, 4 zip data error, 5 other failure), the parameters
// and the user reference the receiver installed with its tools object.
using OXMCallback = void (*)(std::int32_t code, OXMCallbackParams params, void* userRef);
// One run of rich text: "CDATA" (its characters) and its format keys ("fill", "fontFamily", ...).
using OXMTextRun = OXMAttrMap;
using OXMTextRunList = std::vector<OXMTextRun>;
using OXMPathList = std::vector<boost::filesystem::path>;
// Names the receiver of a conversion result: the tools object installed when the result was requested, with
// the callback and user reference it had then. Every tools object takes a new token when it is made and
// whenever its callback or user reference changes; a token is never given out twice in a process, so a
// receiver that has gone is never mistaken for a new one at the same address. 0 names no receiver.
using OXMReceiverToken = std::uint64_t;

// The process-wide tools object: what the conversion core needs of the host application (a working
// folder, the receiver of conversion results, application and system texts, the display size) and the
// platform's drawing and rich-text services. This base draws nothing: its create operations answer false
// or empty results; the platform implementation overrides them.
//
// One object is installed at a time (initTool); the conversion core reaches it only through the OXMTools*
// functions below, which all answer a neutral result when none is installed. Values must not change while
// a conversion runs.
class COXMTools : public COXMToolsInterface {
public:
    using path = boost::filesystem::path;

    COXMTools(const COXMTools&) = delete;
    COXMTools& operator=(const COXMTools&) = delete;
    ~COXMTools() override = default;

    // A token of its own for every tools object.
    COXMTools();

    virtual void setWorkingPath(const path& value);
    virtual void setCallback(OXMCallback value);
    virtual void setUserRef(void* value);
    virtual void setAppName(std::string value);
    virtual void setOSVersion(std::string value);
    virtual void setDisplayResolution(const std::string& width, const std::string& height);

    path getWorkingPath() override;
    virtual OXMCallback getCallback();
    virtual void* getUserRef();
    virtual std::string getAppName();
    virtual std::string getOSVersion();
    virtual std::string getDate();
    virtual std::string getDisplayWidth();
    virtual std::string getDisplayHeight();
    // The token of the receiver as it is now (see OXMReceiverToken).
    OXMReceiverToken receiverToken() const;
    // The callback and user reference with their token, taken together: the result thread reads them
    // while the installing thread may set them.
    struct Receiver {
        OXMCallback callback = nullptr;
        void* userRef = nullptr;
        OXMReceiverToken token = 0;
    };
    Receiver receiver() const;

    virtual bool createPolygonImage(const path& file, const OXMAttrMap& params, OXMAttrMap& result);
    virtual bool createEllipseImage(const path& file, const OXMAttrMap& params);
    virtual std::string createBase64TextData(OXMTextRunList runs);
    virtual OXMTextRunList createTextSettingsListFromBase64TextData(const std::string& text);
    virtual bool createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement);
    virtual bool createBGImage(const path& file, const OXMAttrMap& size, const OXMPathList& pictures);
    virtual bool createBGRepeatedImage(const path& file, const OXMAttrMap& size);
    virtual bool createBGPatternImage(
        const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType);

    // What a reader of a foreign file met and replaced (an unusable page size, an unreadable colour): the
    // message goes to logReadNote; with `partlyRead` the element's name is kept for the host, which tells
    // the user that the file was read only in part. Conversion threads call it.
    void noteReadReplacement(const std::string& elementName, const std::string& message, bool partlyRead);
    // The names kept since the last call, in the order noted; empties the list.
    std::vector<std::string> takePartlyReadElements();
    // Writes a read note to the conversion core's log; a host may send it to its own log instead.
    virtual void logReadNote(const std::string& message);

    // Installs the tools object in place of the one installed before (which is released), also as the
    // converter base's tools interface. A null pointer uninstalls.
    static void initTool(std::shared_ptr<COXMTools> tools);
    // The installed tools object, or null. The caller's reference keeps it alive while it is used.
    static std::shared_ptr<COXMTools> sharedTool();
    // Uninstalls and releases the installed tools object.
    static void destroyTool();

private:
    mutable std::mutex m_receiverMutex;
    Receiver m_receiver;
    path m_workingPath;
    std::string m_appName;
    std::string m_osVersion;
    std::string m_displayWidth = "0";
    std::string m_displayHeight = "0";
    std::mutex m_partlyReadMutex;
    std::vector<std::string> m_partlyReadElements;
};

// The function interface of the installed tools object. Without one, each answers its neutral result
// (false, empty, "0" for the display size) and does nothing.
bool OXMToolsIsValidate(); // a working folder and a callback are set
OXMCallback OXMToolsGetCallback();
void* OXMToolsGetUserRef();
OXMReceiverToken OXMToolsGetReceiverToken(); // 0 without a tools object
std::string OXMToolsGetAppName();
std::string OXMToolsGetOSVersion();
std::string OXMToolsGetDisplayWidth();
std::string OXMToolsGetDisplayHeight();
std::string OXMToolsGetDate();
bool OXMToolsCreatePolygonImage(const boost::filesystem::path& file, const OXMAttrMap& params, OXMAttrMap& result);
bool OXMToolsCreateEllipseImage(const boost::filesystem::path& file, const OXMAttrMap& params);
std::string OXMToolsCreateBase64TextData(OXMTextRunList runs);
OXMTextRunList OXMToolsConvertBase64TextDataToString(std::string text);
bool OXMToolsCreateBGImage(const boost::filesystem::path& file, const OXMAttrMap& size, const OXMAttrMap& placement);
bool OXMToolsCreateBGImage(const boost::filesystem::path& file, const OXMAttrMap& size, const OXMPathList& pictures);
bool OXMToolsCreateBGRepeatedImage(const boost::filesystem::path& file, const OXMAttrMap& size);
// COXMTools::noteReadReplacement of the installed tools object; without one the message goes to the
// conversion core's log.
void OXMToolsNoteReadReplacement(const std::string& elementName, const std::string& message, bool partlyRead);
bool OXMToolsCreateBGPatternImage(
    const boost::filesystem::path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType);

// Delivers a result after the delay on the process's one result thread, never on the caller's. The receiver is
// looked up when the delay has passed: the result reaches the callback of the tools object installed then, and
// only when that object's receiver token is the one the result was meant for (a receiver that has gone, or has
// been replaced, hears nothing); the callback gets the user reference of that object. Results are delivered
// one at a time in the order they fall due (those due at the same moment in the order they were requested).
// The result thread is joined at process exit; results not due by then are dropped.
void OXMAsyncCallback(
    std::uint64_t delayMilliseconds, std::int32_t code, OXMCallbackParams params, OXMReceiverToken receiver);
