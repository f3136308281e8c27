#pragma once

#include <functional>
#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/OXMTypes.h"

class CFileCreator;

// Whoever requested a file: hears from the creator once the file is made.
class CFileCreatorDelegate {
public:
    virtual ~CFileCreatorDelegate() = default;
    virtual void resultFileCreate(CFileCreator* creator) = 0;
};

// A deferred request for one auxiliary file (a shape picture, a background picture, a background-id text)
// that a document-tree node queues on the running converter. The converter runs the queued creators after
// the tree conversion; each picks a free file name, prepares and makes the file, records its result
// parameters and hands itself to its delegate. The concrete creators override the naming format and the
// preparing and making steps.
class CFileCreator {
public:
    CFileCreator() = default;
    CFileCreator(const CFileCreator&) = delete;
    CFileCreator& operator=(const CFileCreator&) = delete;
    virtual ~CFileCreator();

    // Back to the constructed state: no delegate, no result parameters.
    virtual void Release();
    // The first free name of the numbered rule ("%1%" replaced by 1 to 2000); empty when all are taken.
    virtual std::string uniqueFileName(boost::filesystem::path& folder, const std::string& format);
    virtual std::string getUniqueFileNameFormat();
    virtual bool setup(const boost::filesystem::path& src, const boost::filesystem::path& dst);
    virtual bool createFile(const boost::filesystem::path& dst);

    // Makes the file in the folder "images" under dst. Failures are logged and answered with false.
    bool create(const boost::filesystem::path& src, const boost::filesystem::path& dst);
    // The same with the file placed directly in dst.
    bool createWithoutImageFolder(const boost::filesystem::path& src, const boost::filesystem::path& dst);

    // createWithoutImageFolder in three steps, so that several creators can make their files at once: the
    // name and the setup (in queue order, since each takes the first free name), the making (side by side),
    // and the report to the delegate (in queue order again). The name is kept by an empty file when the setup
    // made none. Each step logs its failure and answers false (none).
    std::optional<boost::filesystem::path> prepareWithoutImageFolder(
        const boost::filesystem::path& src, const boost::filesystem::path& dst);
    bool make(const boost::filesystem::path& file, const std::string& operation = "createWithoutImageFolder");
    bool report(const std::string& operation = "createWithoutImageFolder");

    OXMAttrMap getResultParams() const;

    CFileCreatorDelegate* m_delegate = nullptr;
    OXMAttrMap m_resultParams;

private:
    bool createIn(
        const boost::filesystem::path& src, const boost::filesystem::path& folder, const std::string& operation);
    // Runs one step of the operation: an error it throws is logged under the operation's name and answered
    // with false.
    bool loggedStep(const std::string& operation, const std::function<void()>& step);
    // The file of the first free name in the folder, set up; throws on failure.
    boost::filesystem::path prepareIn(const boost::filesystem::path& src, const boost::filesystem::path& folder);
};
