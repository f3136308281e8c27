/*
 * Describes HID interfaces and carries their input reports to a reader. A backend hands each raw
 * report to its interface, which splits it into values by the parsed descriptor and passes them to
 * its queue; the queue keeps those whose cookies were added and runs the callout, and the reader
 * takes them out one at a time. Values arrive only once the queue has a depth, is started and has
 * an event source. Queue and interface may go in either order, as detaching clears the queue's
 * pointer back.
 */
#include "platform/input/HidBackend.h"

#include "platform/foundation/LogThrottle.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/HidElementProperties.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>

namespace platform {

HidService makeHidService(std::string key, std::span<const std::uint8_t> reportDescriptor, Value::Dictionary properties,
    std::vector<Value::Dictionary> ancestors)
{
    // Shared by all services, so a burst of refused descriptors from several devices is throttled
    // together.
    static LogThrottle refusals;
    HidService service;
    service.key = std::move(key);
    service.ancestors = std::move(ancestors);
    std::string error;
    auto parsed = parseHidReportDescriptor(reportDescriptor, &error);
    if (parsed) {
        properties.try_emplace("PrimaryUsagePage", parsed->primaryUsagePage);
        properties.try_emplace("PrimaryUsage", parsed->primaryUsage);
        properties.try_emplace("Elements", Value(hidElementDescriptions(*parsed)));
        // The move comes last because the properties above are read from the parsed descriptor.
        service.descriptor = std::make_shared<const HidReportDescriptor>(std::move(*parsed));
    } else if (refusals.allow()) {
        qWarning("HID report descriptor of %s refused: %s", service.key.c_str(), error.c_str());
    }
    // Added even when parsing failed, so the raw bytes of a refused descriptor can still be looked
    // at.
    properties.try_emplace("ReportDescriptor", Value(Bytes(reportDescriptor.begin(), reportDescriptor.end())));
    service.properties = std::move(properties);
    return service;
}

HidElementQueue::HidElementQueue(HidDeviceInterface* interface) : m_interface(interface)
{
}

HidElementQueue::~HidElementQueue()
{
    removeEventSource();
}

int HidElementQueue::create(std::uint32_t depth)
{
    // Depth 0 is how start recognises a queue that was never created, so it cannot be a valid
    // depth.
    if (depth == 0)
        return EINVAL;
    std::lock_guard lock(m_mutex);
    m_depth = depth;
    return kHidSuccess;
}

int HidElementQueue::start()
{
    std::lock_guard lock(m_mutex);
    if (m_depth == 0)
        return EINVAL;
    m_started = true;
    return kHidSuccess;
}

int HidElementQueue::stop()
{
    std::lock_guard lock(m_mutex);
    m_started = false;
    // Unread values are discarded, while the depth and the added elements stay for the next start.
    m_values.clear();
    return kHidSuccess;
}

int HidElementQueue::addElement(std::uint32_t cookie)
{
    std::lock_guard lock(m_mutex);
    m_cookies.insert(cookie);
    return kHidSuccess;
}

bool HidElementQueue::hasElement(std::uint32_t cookie) const
{
    std::lock_guard lock(m_mutex);
    return m_cookies.contains(cookie);
}

int HidElementQueue::removeElement(std::uint32_t cookie)
{
    std::lock_guard lock(m_mutex);
    return m_cookies.erase(cookie) ? kHidSuccess : ENOENT;
}

int HidElementQueue::getNextEvent(HidValue& value)
{
    std::lock_guard lock(m_mutex);
    if (m_values.empty())
        return kHidUnderrun;
    value = std::move(m_values.front());
    m_values.pop_front();
    return kHidSuccess;
}

int HidElementQueue::createAsyncEventSource()
{
    HidDeviceInterface* interface;
    {
        std::lock_guard lock(m_mutex);
        if (m_hasEventSource)
            return kHidSuccess;
        interface = m_interface;
    }
    if (!interface)
        return ENODEV;
    if (!currentThreadHasEventLoop())
        return EINVAL;
    const int status = interface->startReports();
    if (status == kHidSuccess) {
        std::lock_guard lock(m_mutex);
        m_hasEventSource = true;
    }
    return status;
}

void HidElementQueue::removeEventSource()
{
    HidDeviceInterface* interface;
    {
        std::lock_guard lock(m_mutex);
        if (!m_hasEventSource)
            return;
        // Cleared first, so that deliveries beginning from now on return early. The lock is let go
        // before stopReports, which waits for a running delivery that may itself need this mutex.
        m_hasEventSource = false;
        interface = m_interface;
    }
    if (interface)
        interface->stopReports();
}

void HidElementQueue::setEventCallout(std::function<void()> callout)
{
    std::lock_guard lock(m_mutex);
    m_callout = std::move(callout);
}

std::uint64_t HidElementQueue::droppedReports() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void HidElementQueue::deliver(std::span<const HidValue> values)
{
    std::function<void()> callout;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started || !m_hasEventSource)
            return;
        auto held = [this](const HidValue& value) { return m_cookies.contains(value.cookie); };
        // A report with none of the added elements neither counts as dropped nor runs the callout,
        // even when the queue is full.
        if (std::none_of(values.begin(), values.end(), held))
            return;
        // Checked once per report: at depth 8 with 7 values queued, a report of 3 goes in and
        // makes 10, and the next one is dropped.
        if (m_values.size() >= m_depth) {
            ++m_dropped;
            return;
        }
        for (const HidValue& value : values) {
            if (held(value))
                m_values.push_back(value);
        }
        // Copied so that it runs after the lock is released; a callout that calls getNextEvent
        // would otherwise lock the same mutex twice.
        callout = m_callout;
    }
    if (callout)
        callout();
}

HidDeviceInterface::HidDeviceInterface(HidService service) : m_service(std::move(service))
{
}

HidDeviceInterface::~HidDeviceInterface() = default;

std::shared_ptr<HidElementQueue> HidDeviceInterface::allocQueue()
{
    std::lock_guard lock(m_queueMutex);
    // The interface holds the queue only weakly, so a new one can be allocated once the callers
    // have let go of the last.
    if (m_queue.lock())
        return nullptr;
    std::shared_ptr<HidElementQueue> queue(new HidElementQueue(this));
    m_queue = queue;
    return queue;
}

void HidDeviceInterface::deliverReport(std::span<const std::uint8_t> report)
{
    if (!m_service.descriptor)
        return;
    std::shared_ptr<HidElementQueue> queue;
    {
        std::lock_guard lock(m_queueMutex);
        // The shared pointer keeps the queue alive until this delivery is over.
        queue = m_queue.lock();
    }
    if (!queue)
        return;
    m_values.clear();
    splitHidInputReport(*m_service.descriptor, report, m_values);
    if (!m_values.empty())
        queue->deliver(m_values);
}

void HidDeviceInterface::detachQueue()
{
    // Reading stops before the queue's pointer is cleared, so no delivery is under way by then. As
    // stopReports is pure virtual here, this has to run while the backend's part of the object
    // still exists.
    stopReports();
    std::lock_guard lock(m_queueMutex);
    if (auto queue = m_queue.lock()) {
        std::lock_guard queueLock(queue->m_mutex);
        queue->m_interface = nullptr;
        queue->m_hasEventSource = false;
    }
    m_queue.reset();
}

} // namespace platform
