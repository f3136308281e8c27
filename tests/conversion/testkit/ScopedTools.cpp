#include "conversion/testkit/ScopedTools.h"

namespace testkit {

void ResultReceiver::callback(std::int32_t code, OXMCallbackParams, void* userRef)
{
    static_cast<ResultReceiver*>(userRef)->add(code);
}

void ResultReceiver::add(std::int32_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deliveries.push_back({code, std::this_thread::get_id(), std::chrono::steady_clock::now()});
    m_changed.notify_all();
}

std::optional<std::int32_t> ResultReceiver::next(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [&] { return m_deliveries.size() > m_taken; })) {
        return std::nullopt;
    }
    return m_deliveries[m_taken++].code;
}

std::vector<std::int32_t> ResultReceiver::all()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::int32_t> codes;
    for (const Delivery& delivery : m_deliveries) {
        codes.push_back(delivery.code);
    }
    return codes;
}

std::vector<ResultReceiver::Delivery> ResultReceiver::waitFor(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_deliveries.size() >= count; });
    return m_deliveries;
}

std::vector<ResultReceiver::Delivery> ResultReceiver::deliveries()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deliveries;
}

std::shared_ptr<COXMTools> installTools(
    const boost::filesystem::path& workingPath, ResultReceiver* receiver, std::shared_ptr<COXMTools> tools)
{
    tools->setWorkingPath(workingPath);
    if (receiver != nullptr) {
        tools->setCallback(&ResultReceiver::callback);
        tools->setUserRef(receiver);
    }
    COXMTools::initTool(tools);
    return tools;
}

ScopedTools::ScopedTools(const boost::filesystem::path& workingPath, std::shared_ptr<COXMTools> tools)
    : m_previous(COXMTools::sharedTool())
{
    m_tools = installTools(workingPath, &m_results, std::move(tools));
}

ScopedTools::~ScopedTools()
{
    COXMTools::initTool(m_previous);
}

} // namespace testkit
