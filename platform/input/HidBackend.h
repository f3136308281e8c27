#pragma once

#include "platform/foundation/Value.h"
#include "platform/input/HidReportDescriptor.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Results of the HID layer: 0 for success, otherwise an errno value; kHidUnderrun ends a queue's events.
inline constexpr int kHidSuccess = 0;
inline constexpr int kHidUnderrun = -1;

enum class HidReportType { Input, Output, Feature };

// One HID interface as the system lists it.
struct HidService {
    // Unique while the interface is present: the hidraw node's sysfs path, or a simulated device's name.
    std::string key;
    // The interface's own properties: "VendorID", "ProductID", "Product", "PrimaryUsagePage", "PrimaryUsage",
    // "LocationID", "ReportDescriptor" (data) and "Elements" (see hidElementDescriptions), where known.
    Value::Dictionary properties;
    // Properties of the objects above it, nearest first: the USB interface ("bInterfaceNumber",
    // "bInterfaceClass", "bInterfaceSubClass", "bInterfaceProtocol"), then the USB device ("idVendor",
    // "idProduct", "USB Vendor Name", "USB Product Name").
    std::vector<Value::Dictionary> ancestors;
    // The parsed report descriptor; none when it could not be read or was refused.
    std::shared_ptr<const HidReportDescriptor> descriptor;
};

// Builds a service from its report descriptor: parses it (a refused descriptor is logged, at most once a second)
// and adds "ReportDescriptor", "PrimaryUsagePage", "PrimaryUsage" and "Elements" to the given properties, which
// keep the entries they already have.
HidService makeHidService(std::string key, std::span<const std::uint8_t> reportDescriptor,
    Value::Dictionary properties = {}, std::vector<Value::Dictionary> ancestors = {});

class HidDeviceInterface;

// The element queue of an open interface: the input values of the elements added to it, report by report, in
// the order the reports came. The values of one report go in whole: a report that finds the queue at its depth
// is dropped, one that finds room goes in entire even past the depth.
class HidElementQueue {
public:
    ~HidElementQueue();
    HidElementQueue(const HidElementQueue&) = delete;
    HidElementQueue& operator=(const HidElementQueue&) = delete;

    int create(std::uint32_t depth);
    int start();
    int stop();
    int addElement(std::uint32_t cookie);
    bool hasElement(std::uint32_t cookie) const;
    int removeElement(std::uint32_t cookie);
    // The next value, or kHidUnderrun when the queue is empty.
    int getNextEvent(HidValue& value);
    // Binds delivery to the calling thread, which must run an event loop: reports are read there and the callout
    // runs there after each report that added values. Fails without an event loop or an interface.
    int createAsyncEventSource();
    // Ends delivery (from any thread); returns once no callout runs any more.
    void removeEventSource();
    void setEventCallout(std::function<void()> callout);
    // Reports dropped because the queue was full.
    std::uint64_t droppedReports() const;

private:
    friend class HidDeviceInterface;
    explicit HidElementQueue(HidDeviceInterface* interface);
    // On the event-source thread: queues the values of one report and runs the callout.
    void deliver(std::span<const HidValue> values);

    mutable std::mutex m_mutex;
    HidDeviceInterface* m_interface; // cleared when the interface goes
    std::uint32_t m_depth = 0;
    bool m_started = false;
    bool m_hasEventSource = false;
    std::set<std::uint32_t> m_cookies;
    std::deque<HidValue> m_values;
    std::uint64_t m_dropped = 0;
    std::function<void()> m_callout;
};

// One HID interface opened for reading its reports and sending reports to it.
class HidDeviceInterface {
public:
    virtual ~HidDeviceInterface();
    HidDeviceInterface(const HidDeviceInterface&) = delete;
    HidDeviceInterface& operator=(const HidDeviceInterface&) = delete;

    const HidService& service() const { return m_service; }
    // Opens the interface, shared with other readers.
    virtual int open() = 0;
    virtual void close() = 0;
    // Sends a report; the report id goes first, as byte 0.
    virtual int setReport(HidReportType type, std::uint8_t reportId, std::span<const std::uint8_t> bytes) = 0;
    // The interface's element queue (one per interface); none when the interface cannot give one.
    std::shared_ptr<HidElementQueue> allocQueue();

protected:
    explicit HidDeviceInterface(HidService service);
    // Backends start reading reports on the current thread (and stop reading, from any thread, returning once no
    // delivery runs any more); each report read is handed to deliverReport on that thread.
    virtual int startReports() = 0;
    virtual void stopReports() = 0;
    void deliverReport(std::span<const std::uint8_t> report);
    // Called by the destructors of the backends, before their own members go.
    void detachQueue();

private:
    friend class HidElementQueue;
    HidService m_service;
    std::mutex m_queueMutex;
    std::weak_ptr<HidElementQueue> m_queue;
    std::vector<HidValue> m_values; // reused for every report
};

// Watching for interfaces that come and go; ends when destroyed (on the thread that made it).
class HidWatch {
public:
    virtual ~HidWatch() = default;
};

// The system's HID interfaces: listing, watching, opening.
class HidBackend {
public:
    virtual ~HidBackend() = default;
    virtual std::vector<HidService> services() = 0;
    // Calls `added` and `removed` (with the service's key) on the calling thread's loop as interfaces come and go.
    virtual std::unique_ptr<HidWatch> watch(
        std::function<void(const HidService&)> added, std::function<void(const std::string& key)> removed) = 0;
    // An interface for the service, not yet open; none (with the reason in `status`) when it cannot be made.
    virtual std::unique_ptr<HidDeviceInterface> createInterface(const HidService& service, int* status = nullptr) = 0;
};

// hidraw nodes found and watched with libudev.
std::shared_ptr<HidBackend> makeLinuxHidBackend();

} // namespace platform
