#include "conversion/engine/COXMTools.h"

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMOrderedEffects.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The installed tools object. Conversion threads, the result thread and the installing thread all reach it.
std::mutex gToolsMutex;
std::shared_ptr<COXMTools> gTools;

// The last receiver token given out.
std::atomic<OXMReceiverToken> gLastReceiverToken {0};

OXMReceiverToken newReceiverToken()
{
    return gLastReceiverToken.fetch_add(1) + 1;
}

} // namespace

COXMTools::COXMTools()
{
    m_receiver.token = newReceiverToken();
}

OXMReceiverToken COXMTools::receiverToken() const
{
    return receiver().token;
}

COXMTools::Receiver COXMTools::receiver() const
{
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    return m_receiver;
}

void COXMTools::setWorkingPath(const path& value)
{
    m_workingPath = value;
}

void COXMTools::setCallback(OXMCallback value)
{
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_receiver.callback = value;
    m_receiver.token = newReceiverToken();
}

void COXMTools::setUserRef(void* value)
{
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_receiver.userRef = value;
    m_receiver.token = newReceiverToken();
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
    return receiver().callback;
}

void* COXMTools::getUserRef()
{
    return receiver().userRef;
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

std::string COXMTools::createBase64TextData(OXMTextRunList)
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

void COXMTools::noteReadReplacement(const std::string& elementName, const std::string& message, bool partlyRead)
{
    logReadNote(message);
    if (partlyRead) {
        std::lock_guard<std::mutex> lock(m_partlyReadMutex);
        m_partlyReadElements.push_back(elementName);
    }
}

std::vector<std::string> COXMTools::takePartlyReadElements()
{
    std::lock_guard<std::mutex> lock(m_partlyReadMutex);
    return std::exchange(m_partlyReadElements, {});
}

void COXMTools::logReadNote(const std::string& message)
{
    OXMLogError(message);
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

OXMReceiverToken OXMToolsGetReceiverToken()
{
    return withTools<OXMReceiverToken>(0, [](COXMTools& tools) { return tools.receiverToken(); });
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
    return withTools(std::string(), [&](COXMTools& tools) { return tools.createBase64TextData(std::move(runs)); });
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

// Delayed result delivery

namespace {

// The one thread of the process that delivers results, with the results waiting for it by the time they fall
// due. Started with the first result and joined at process exit.
class ResultDelivery {
public:
    ResultDelivery() = default;
    ResultDelivery(const ResultDelivery&) = delete;
    ResultDelivery& operator=(const ResultDelivery&) = delete;
    ~ResultDelivery()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    void request(
        std::chrono::milliseconds delay, std::int32_t code, OXMCallbackParams params, OXMReceiverToken receiver)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.emplace(std::chrono::steady_clock::now() + delay, Result {code, std::move(params), receiver});
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                // No thread to be had now: the result waits for the next request to start one.
                return;
            }
        }
        m_changed.notify_all();
    }

private:
    struct Result {
        std::int32_t code = 0;
        OXMCallbackParams params;
        OXMReceiverToken receiver = 0;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (m_waiting.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const auto next = m_waiting.begin();
            if (std::chrono::steady_clock::now() < next->first) {
                m_changed.wait_until(lock, next->first);
                continue;
            }
            Result result = std::move(next->second);
            m_waiting.erase(next);
            lock.unlock();
            deliver(result);
            lock.lock();
        }
    }

    static void deliver(const Result& result)
    {
        const std::shared_ptr<COXMTools> tools = COXMTools::sharedTool();
        if (!tools || result.receiver == 0) {
            return;
        }
        const COXMTools::Receiver receiver = tools->receiver();
        if (receiver.token == result.receiver && receiver.callback != nullptr) {
            receiver.callback(result.code, result.params, receiver.userRef);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Results by the time they fall due; those due together in the order they were requested.
    std::multimap<std::chrono::steady_clock::time_point, Result> m_waiting;
    bool m_stopping = false;
    std::thread m_thread;
};

ResultDelivery& resultDelivery()
{
    static ResultDelivery delivery;
    return delivery;
}

} // namespace

void OXMAsyncCallback(
    std::uint64_t delayMilliseconds, std::int32_t code, OXMCallbackParams params, OXMReceiverToken receiver)
{
    resultDelivery().request(std::chrono::milliseconds(delayMilliseconds), code, std::move(params), receiver);
}

void OXMToolsNoteReadReplacement(const std::string& elementName, const std::string& message, bool partlyRead)
{
    // A page converted ahead on a worker thread notes in page order.
    OXMOrderedEffects::carryOut([elementName, message, partlyRead] {
        const std::shared_ptr<COXMTools> tools = COXMTools::sharedTool();
        if (!tools) {
            OXMLogError(message);
            return;
        }
        tools->noteReadReplacement(elementName, message, partlyRead);
    });
}
