#include "conversion/engine/COXMTools.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The installed tools object. Conversion threads, result threads and the installing thread all reach it.
std::mutex gToolsMutex;
std::shared_ptr<COXMTools> gTools;

} // namespace

void COXMTools::setWorkingPath(const path& value)
{
    m_workingPath = value;
}

void COXMTools::setCallback(OXMCallback value)
{
    m_callback = value;
}

void COXMTools::setUserRef(void* value)
{
    m_userRef = value;
}

void COXMTools::setAppName(std::string value)
{
    m_appName = std::move(value);
}

void COXMTools::setOSVersion(std::string value)
{
    m_osVersion = std::move(value);
}

void COXMTools::setDisplayResolution(const std::string& width, const std::string& height)
{
    m_displayWidth = width;
    m_displayHeight = height;
}

COXMTools::path COXMTools::getWorkingPath()
{
    return m_workingPath;
}

OXMCallback COXMTools::getCallback()
{
    return m_callback;
}

void* COXMTools::getUserRef()
{
    return m_userRef;
}

std::string COXMTools::getAppName()
{
    return m_appName;
}

std::string COXMTools::getOSVersion()
{
    return m_osVersion;
}

std::string COXMTools::getDate()
{
    return {};
}

std::string COXMTools::getDisplayWidth()
{
    return m_displayWidth;
}

std::string COXMTools::getDisplayHeight()
{
    return m_displayHeight;
}

bool COXMTools::createPolygonImage(const path&, const OXMAttrMap&, OXMAttrMap&)
{
    return false;
}

bool COXMTools::createEllipseImage(const path&, const OXMAttrMap&)
{
    return false;
}

std::string COXMTools::createBase64TextData(const OXMTextRunList&)
{
    return {};
}

OXMTextRunList COXMTools::createTextSettingsListFromBase64TextData(const std::string&)
{
    return {};
}

bool COXMTools::createBGImage(const path&, const OXMAttrMap&, const OXMAttrMap&)
{
    return false;
}

bool COXMTools::createBGImage(const path&, const OXMAttrMap&, const OXMPathList&)
{
    return false;
}

bool COXMTools::createBGRepeatedImage(const path&, const OXMAttrMap&)
{
    return false;
}

bool COXMTools::createBGPatternImage(const path&, const OXMAttrMap&, std::int32_t, const std::string&)
{
    return false;
}

void COXMTools::initTool(std::shared_ptr<COXMTools> tools)
{
    std::shared_ptr<COXMTools> previous;
    {
        std::lock_guard<std::mutex> lock(gToolsMutex);
        previous = std::exchange(gTools, std::move(tools));
        COXMToolsInterface::setSharedInterface(gTools.get());
    }
    // The previous object goes outside the lock: its destructor may be a platform implementation's.
}

std::shared_ptr<COXMTools> COXMTools::sharedTool()
{
    std::lock_guard<std::mutex> lock(gToolsMutex);
    return gTools;
}

void COXMTools::destroyTool()
{
    initTool(nullptr);
}

// Function interface

namespace {

// Calls the operation on the installed tools object, or answers the neutral result.
template <typename Result, typename Operation>
Result withTools(Result neutral, Operation operation)
{
    const std::shared_ptr<COXMTools> tools = COXMTools::sharedTool();
    if (!tools) {
        return neutral;
    }
    return operation(*tools);
}

} // namespace

bool OXMToolsIsValidate()
{
    return withTools(
        false, [](COXMTools& tools) { return !tools.getWorkingPath().empty() && tools.getCallback() != nullptr; });
}

OXMCallback OXMToolsGetCallback()
{
    return withTools<OXMCallback>(nullptr, [](COXMTools& tools) { return tools.getCallback(); });
}

void* OXMToolsGetUserRef()
{
    return withTools<void*>(nullptr, [](COXMTools& tools) { return tools.getUserRef(); });
}

std::string OXMToolsGetAppName()
{
    return withTools(std::string(), [](COXMTools& tools) { return tools.getAppName(); });
}

std::string OXMToolsGetOSVersion()
{
    return withTools(std::string(), [](COXMTools& tools) { return tools.getOSVersion(); });
}

std::string OXMToolsGetDisplayWidth()
{
    return withTools(std::string("0"), [](COXMTools& tools) { return tools.getDisplayWidth(); });
}

std::string OXMToolsGetDisplayHeight()
{
    return withTools(std::string("0"), [](COXMTools& tools) { return tools.getDisplayHeight(); });
}

std::string OXMToolsGetDate()
{
    return withTools(std::string(), [](COXMTools& tools) { return tools.getDate(); });
}

bool OXMToolsCreatePolygonImage(const boost::filesystem::path& file, const OXMAttrMap& params, OXMAttrMap& result)
{
    return withTools(false, [&](COXMTools& tools) { return tools.createPolygonImage(file, params, result); });
}

bool OXMToolsCreateEllipseImage(const boost::filesystem::path& file, const OXMAttrMap& params)
{
    return withTools(false, [&](COXMTools& tools) { return tools.createEllipseImage(file, params); });
}

std::string OXMToolsCreateBase64TextData(OXMTextRunList runs)
{
    return withTools(std::string(), [&](COXMTools& tools) { return tools.createBase64TextData(runs); });
}

OXMTextRunList OXMToolsConvertBase64TextDataToString(std::string text)
{
    return withTools(
        OXMTextRunList(), [&](COXMTools& tools) { return tools.createTextSettingsListFromBase64TextData(text); });
}

bool OXMToolsCreateBGImage(const boost::filesystem::path& file, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    return withTools(false, [&](COXMTools& tools) { return tools.createBGImage(file, size, placement); });
}

bool OXMToolsCreateBGImage(const boost::filesystem::path& file, const OXMAttrMap& size, const OXMPathList& pictures)
{
    return withTools(false, [&](COXMTools& tools) { return tools.createBGImage(file, size, pictures); });
}

bool OXMToolsCreateBGRepeatedImage(const boost::filesystem::path& file, const OXMAttrMap& size)
{
    return withTools(false, [&](COXMTools& tools) { return tools.createBGRepeatedImage(file, size); });
}

bool OXMToolsCreateBGPatternImage(
    const boost::filesystem::path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType)
{
    return withTools(false, [&](COXMTools& tools) { return tools.createBGPatternImage(file, size, count, bgType); });
}

void OXMAsyncCallback(std::uint64_t delayMilliseconds, std::int32_t code, OXMCallbackParams params, void* userRef)
{
    auto deliver = [delayMilliseconds, code, params = std::move(params), userRef] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
        const std::shared_ptr<COXMTools> tools = COXMTools::sharedTool();
        if (!tools) {
            return;
        }
        const OXMCallback callback = tools->getCallback();
        if (callback == nullptr || tools->getUserRef() != userRef) {
            return;
        }
        callback(code, params, userRef);
    };
    try {
        std::thread(deliver).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the result still has to arrive, so it is delivered on this thread.
        deliver();
    }
}
