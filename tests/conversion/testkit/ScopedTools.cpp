/*
 * Records engine results as they arrive on another thread and controls which tools object is
 * installed meanwhile. The static callbacks get their object back through the user reference set
 * on the tools object, so that object must outlive the deliveries made to it. Receiver methods
 * share one list under a mutex, and each arrival wakes the waiting ones to check their own
 * condition again. The gate and the scoped installer both remember the installed tools object
 * before replacing it.
 */
#include "conversion/testkit/ScopedTools.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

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
    // Taking a result only advances an index, so all(), deliveries() and waitFor() still report
    // it.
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

// A timeout is not reported as such: the caller sees it by getting fewer than `count` entries.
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

std::vector<ResultReceiver::Delivery> ResultReceiver::settle(std::chrono::milliseconds delay)
{
    OXMAsyncCallback(static_cast<std::uint64_t>(delay.count()), kMarker, {}, OXMToolsGetReceiverToken());
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto marked = [&] {
        return std::find_if(m_deliveries.begin(), m_deliveries.end(),
            [](const Delivery& delivery) { return delivery.code == kMarker; });
    };
    if (!m_changed.wait_for(lock, delay + std::chrono::seconds(10), [&] { return marked() != m_deliveries.end(); })) {
        ADD_FAILURE() << "the marker result did not arrive";
    } else {
        // Searched for again under the lock rather than remembered, because a delivery added to
        // the vector can invalidate iterators.
        m_deliveries.erase(marked());
    }
    return m_deliveries;
}

DeliveryGate::DeliveryGate()
{
    const std::shared_ptr<COXMTools> previous = COXMTools::sharedTool();
    auto gate = std::make_shared<COXMTools>();
    gate->setCallback(&DeliveryGate::callback);
    gate->setUserRef(this);
    COXMTools::initTool(gate);
    std::future<void> waiting = m_waiting.get_future();
    OXMAsyncCallback(0, 0, {}, gate->receiverToken());
    // Waits without a timeout until the callback runs. Only then is the previous tools object put
    // back, so the result thread is already held when the constructor returns.
    waiting.wait();
    COXMTools::initTool(previous);
}

DeliveryGate::~DeliveryGate()
{
    open();
}

void DeliveryGate::open()
{
    // Setting a promise twice throws, and the destructor calls this again after an explicit
    // open(). The flag has no lock, so calls must not overlap.
    if (!std::exchange(m_open, true)) {
        m_opened.set_value();
    }
}

void DeliveryGate::callback(std::int32_t, OXMCallbackParams, void* userRef)
{
    auto* gate = static_cast<DeliveryGate*>(userRef);
    // The gate may go as soon as it is open: the thread keeps its own handle of the opening.
    const std::shared_future<void> opened = gate->m_openedFuture;
    // Lets the constructor go on, so the handle has to be copied before this; afterwards only the
    // local copy is used.
    gate->m_waiting.set_value();
    opened.wait();
}

std::shared_ptr<COXMTools> installTools(
    const boost::filesystem::path& workingPath, ResultReceiver* receiver, std::shared_ptr<COXMTools> tools)
{
    tools->setWorkingPath(workingPath);
    if (receiver != nullptr) {
        tools->setCallback(&ResultReceiver::callback);
        tools->setUserRef(receiver);
    }
    // Installed last, so that the object is already configured when it becomes the shared one.
    // With a null receiver its callback and user reference stay as the caller left them.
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
    // Runs before the members are destroyed, so m_results still exists while the tools object that
    // refers to it is being replaced.
    COXMTools::initTool(m_previous);
}

} // namespace testkit
