/*
 * Plays the part of HID hardware in memory. One mutex in the shared State guards the devices, the
 * reading interfaces, the watches and the log of sent reports. Playing a report or changing the
 * devices queues work on the thread contexts of the interfaces or watches while that mutex is
 * held; the receivers run later, without it, and so may call back into the backend. Interfaces and
 * watches take themselves off the lists before they go.
 */
#include "platform/input/SimulatedHidBackend.h"

#include "platform/foundation/RunLoopThread.h"

#include <algorithm>
#include <cerrno>

namespace platform {

// Shared by the backend, its interfaces and its watches, so it lasts until the last of them is
// gone. The reader and watch pointers do not own their objects.
struct SimulatedHidBackend::State {
    mutable std::mutex mutex;
    mutable std::condition_variable sent;
    std::map<std::string, HidService> devices; // by key
    // Kept apart from the devices, so a failure can be set before its device is added and survives
    // its removal.
    std::map<std::string, int> openFailures;
    std::vector<Interface*> readers; // interfaces reading reports
    std::vector<Watch*> watches;
    std::vector<SentReport> sentReports;
};

// One opened or unopened handle on a simulated device. It takes played reports only while it is
// both open and reading.
class SimulatedHidBackend::Interface final : public HidDeviceInterface {
public:
    Interface(HidService service, std::shared_ptr<State> state)
        : HidDeviceInterface(std::move(service)), m_state(std::move(state))
    {
    }

    ~Interface() override
    {
        // Done here because virtual calls made from the base class's destructor no longer reach
        // this class's overrides.
        detachQueue();
        close();
    }

    int open() override
    {
        std::lock_guard lock(m_state->mutex);
        const auto failure = m_state->openFailures.find(service().key);
        // A scripted failure comes before the check for the device, so it is answered even for a
        // key that is not listed.
        if (failure != m_state->openFailures.end() && failure->second != kHidSuccess)
            return failure->second;
        if (!m_state->devices.contains(service().key))
            return ENODEV;
        m_open = true;
        return kHidSuccess;
    }

    void close() override
    {
        std::lock_guard lock(m_state->mutex);
        m_open = false;
    }

    int setReport(HidReportType type, std::uint8_t reportId, std::span<const std::uint8_t> bytes) override
    {
        std::lock_guard lock(m_state->mutex);
        // Without a successful open the report is refused and not recorded.
        if (!m_open)
            return EBADF;
        m_state->sentReports.push_back(
            {service().key, type, reportId, Bytes(bytes.begin(), bytes.end()), std::chrono::steady_clock::now()});
        m_state->sent.notify_all();
        return kHidSuccess;
    }

    // With the state locked: hands the report to the reading thread.
    bool post(const Bytes& report)
    {
        if (!m_open || !m_pump)
            return false;
        // The report is copied, as the caller's bytes may be gone when the reading thread gets to
        // it. The bare this holds because stopReports ends the pump before the interface goes.
        m_pump->post([this, report] { deliverReport(report); });
        return true;
    }

protected:
    int startReports() override
    {
        // Made on the calling thread, which thereby becomes the one that reports are delivered on.
        auto pump = std::make_unique<ThreadContext>();
        std::lock_guard lock(m_state->mutex);
        m_pump = std::move(pump);
        m_state->readers.push_back(this);
        return kHidSuccess;
    }

    void stopReports() override
    {
        std::unique_ptr<ThreadContext> pump;
        {
            std::lock_guard lock(m_state->mutex);
            // Off the list and without a pump under one lock, so play cannot post to this
            // interface afterwards.
            std::erase(m_state->readers, this);
            pump = std::move(m_pump);
        }
        // Outside the lock: a delivery running now may itself play or send.
        pump.reset();
    }

private:
    std::shared_ptr<State> m_state;
    bool m_open = false; // guarded by the state's lock
    std::unique_ptr<ThreadContext> m_pump; // guarded by the state's lock
};

// Passes on devices added or removed after it was made, on the thread that made it. Devices
// already present are not announced; services() lists them.
class SimulatedHidBackend::Watch final : public HidWatch {
public:
    Watch(std::function<void(const HidService&)> added, std::function<void(const std::string&)> removed,
        std::shared_ptr<State> state)
        : m_added(std::move(added)), m_removed(std::move(removed)), m_state(std::move(state))
    {
        std::lock_guard lock(m_state->mutex);
        // The member initialisers have already made m_context, so an announcement from another
        // thread may come as soon as the lock is released.
        m_state->watches.push_back(this);
    }

    ~Watch() override
    {
        {
            std::lock_guard lock(m_state->mutex);
            // Unlisted first, so nothing more is posted to the context. The lock is then released
            // before the wait, since a running callback may need it.
            std::erase(m_state->watches, this);
        }
        m_context.reset(); // waits for a call running now
    }

    // With the state locked.
    void announceAdded(const HidService& service)
    {
        // Posted under the state's lock, so announcements are queued in the order of the changes.
        m_context->post([this, service] { m_added(service); });
    }
    void announceRemoved(const std::string& key)
    {
        m_context->post([this, key] { m_removed(key); });
    }

private:
    std::function<void(const HidService&)> m_added;
    std::function<void(const std::string&)> m_removed;
    std::shared_ptr<State> m_state;
    std::unique_ptr<ThreadContext> m_context = std::make_unique<ThreadContext>();
};

SimulatedHidBackend::SimulatedHidBackend() : m_state(std::make_shared<State>())
{
}

SimulatedHidBackend::~SimulatedHidBackend() = default;

HidService SimulatedHidBackend::addDevice(std::string key, const Bytes& reportDescriptor, Value::Dictionary properties,
    std::vector<Value::Dictionary> ancestors)
{
    HidService service = makeHidService(std::move(key), reportDescriptor, std::move(properties), std::move(ancestors));
    std::lock_guard lock(m_state->mutex);
    // A key already in use has its device replaced, and the watches hear of it as added again.
    m_state->devices[service.key] = service;
    for (Watch* watch : m_state->watches)
        watch->announceAdded(service);
    return service;
}

void SimulatedHidBackend::removeDevice(const std::string& key)
{
    std::lock_guard lock(m_state->mutex);
    // An unknown key changes nothing and is not announced.
    if (!m_state->devices.erase(key))
        return;
    for (Watch* watch : m_state->watches)
        watch->announceRemoved(key);
}

void SimulatedHidBackend::setOpenFailure(const std::string& key, int status)
{
    std::lock_guard lock(m_state->mutex);
    m_state->openFailures[key] = status;
}

int SimulatedHidBackend::play(const std::string& key, const Bytes& report)
{
    std::lock_guard lock(m_state->mutex);
    int taken = 0;
    for (Interface* reader : m_state->readers) {
        // Posting just queues, so holding the lock here does not wait for a reader, and the count
        // says who was handed the report, not who has finished with it.
        if (reader->service().key == key && reader->post(report))
            ++taken;
    }
    return taken;
}

std::vector<SimulatedHidBackend::SentReport> SimulatedHidBackend::sentReports() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->sentReports;
}

bool SimulatedHidBackend::waitForSentReports(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    // The count covers the backend's whole life, as the log is not cleared: after three reports,
    // waiting for 3 returns at once and waiting for the next one takes 4. The lock is released
    // while waiting.
    return m_state->sent.wait_for(lock, timeout, [&] { return m_state->sentReports.size() >= count; });
}

std::vector<HidService> SimulatedHidBackend::services()
{
    std::lock_guard lock(m_state->mutex);
    std::vector<HidService> result;
    // In order of the keys, not of adding.
    for (const auto& [key, service] : m_state->devices)
        result.push_back(service);
    return result;
}

std::unique_ptr<HidWatch> SimulatedHidBackend::watch(
    std::function<void(const HidService&)> added, std::function<void(const std::string& key)> removed)
{
    return std::make_unique<Watch>(std::move(added), std::move(removed), m_state);
}

std::unique_ptr<HidDeviceInterface> SimulatedHidBackend::createInterface(const HidService& service, int* status)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->devices.contains(service.key)) {
        if (status)
            *status = ENODEV;
        return nullptr;
    }
    if (status)
        *status = kHidSuccess;
    // Only the key of the given service matters; the interface gets the service as listed now.
    return std::make_unique<Interface>(m_state->devices.at(service.key), m_state);
}

} // namespace platform
