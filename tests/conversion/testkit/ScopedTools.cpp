#include "conversion/testkit/ScopedTools.h"

namespace testkit {

void ResultReceiver::callback(std::int32_t code, OXMCallbackParams, void* userRef)
{
    static_cast<ResultReceiver*>(userRef)->add(code);
}

void ResultReceiver::add(std::int32_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes.push_back(code);
    m_changed.notify_all();
}

std::optional<std::int32_t> ResultReceiver::next(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [&] { return m_codes.size() > m_taken; })) {
        return std::nullopt;
    }
    return m_codes[m_taken++];
}

std::vector<std::int32_t> ResultReceiver::all()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codes;
}

ScopedTools::ScopedTools(const boost::filesystem::path& workingPath, std::shared_ptr<COXMTools> tools)
    : m_tools(std::move(tools)), m_previous(COXMTools::sharedTool())
{
    m_tools->setWorkingPath(workingPath);
    m_tools->setCallback(&ResultReceiver::callback);
    m_tools->setUserRef(&m_results);
    COXMTools::initTool(m_tools);
}

ScopedTools::~ScopedTools()
{
    COXMTools::initTool(m_previous);
}

} // namespace testkit
