/*
 * Watches for USB cameras through libusb and sends them device-to-host requests. The hotplug
 * callback only notes arrivals and departures in the list of its watch; watch() and handleEvents()
 * then pass them to the client's callbacks once libusb has returned. That callback also fills the
 * device table in which requests look a camera up, so a camera that no watch has seen cannot be
 * asked anything. Vendor and descriptor requests use a libusb handle opened at first need, while
 * extension-unit requests go through the video node on a separate thread.
 */
#include "04_Quillan/Camera/VykUSBTransport.h"

#include "platform/media/LinuxMediaDevices.h"
#include "platform/media/MediaDeviceProvider.h"
#include "platform/media/UsbIdentity.h"

#include <fcntl.h>
#include <libusb.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <span>
#include <thread>
#include <vector>

namespace {

// Shared by libusb's control transfers and the wait for the query thread, so both kinds of request
// give up after the same time.
constexpr unsigned kRequestTimeoutMs = 100;
constexpr int kSerialDescriptorLength = 128;
constexpr std::uint16_t kLanguageEnglishUS = 0x0409;

// Names a device by where it is plugged in: bus 1 with ports 2 and 4 gives "1-2.4". Another camera
// in the same socket gets the same key, and a device without a port path on that bus gives just
// "1-".
std::string keyOf(libusb_device* device)
{
    std::uint8_t ports[8];
    // A USB port path has at most seven entries, so eight are enough. An error is negative and
    // simply skips the loop.
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string key = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i)
        key += (i ? "." : "") + std::to_string(ports[i]);
    return key;
}

// Answers 0 when there is no port path. The span covers only the entries that libusb filled in.
std::uint32_t locationOf(libusb_device* device)
{
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    return depth > 0 ? platform::usbDeviceLocationID(
                           libusb_get_bus_number(device), std::span<const std::uint8_t>(ports, std::size_t(depth)))
                     : 0;
}

// Whether the class-specific descriptors of a VideoControl interface describe `unitID` as an
// extension unit. Every descriptor is checked to lie inside the bytes.
bool describesExtensionUnit(const unsigned char* extra, int length, std::uint8_t unitID)
{
    // The descriptors lie end to end, each starting with its own size; two bytes must remain for
    // the size and the type to be read.
    for (int at = 0; extra && at + 2 <= length;) {
        const int size = extra[at];
        // A size of 0 would keep the loop on the same spot for ever. With 20 bytes in all, a size
        // of 9 at offset 13 would end at 22, so the walk stops there.
        if (size < 2 || at + size > length)
            return false;
        // The unit's number is the fourth byte, so a shorter descriptor must not be read that far.
        if (size >= 4 && extra[at + 1] == 0x24 && extra[at + 2] == UVC_VC_EXTENSION_UNIT && extra[at + 3] == unitID)
            return true;
        at += size;
    }
    return false;
}

// A transport with no device, beside the synthetic cameras.
class EmptyVykTransport : public VykUSBTransport {
public:
    // Answers a handle rather than none, so the client takes the watch as set up; its callbacks
    // are never called.
    std::optional<int> watch(std::uint16_t, std::uint16_t, Attached, Detached) override { return 0; }
    void unwatch(int) override {}
    void handleEvents() override {}
    std::optional<platform::Bytes> serialNumberDescriptor(const VykUSBDeviceIdentity&) override { return std::nullopt; }
    std::optional<std::uint8_t> videoControlInterface(const VykUSBDeviceIdentity&) override { return std::nullopt; }
    bool controlRequest(const VykUSBDeviceIdentity&, platform::UsbDeviceRequest&) override { return false; }
};

// Owns the libusb context, one reference per known device and any handles opened on them. Its
// methods take no lock, so they belong on one thread; only the video node query runs elsewhere.
class LibusbVykTransport : public VykUSBTransport {
public:
    LibusbVykTransport()
    {
        // With a null context watch() answers none, so the device table stays empty and requests
        // fail in find().
        if (libusb_init(&m_context) != 0)
            m_context = nullptr;
    }
    ~LibusbVykTransport() override
    {
        // The driver ends a hanging control query by its own time-out.
        if (m_queryThread.joinable())
            m_queryThread.join();
        // The callbacks hold raw pointers to the watches, so they are deregistered before the map
        // frees those.
        for (auto& [handle, watch] : m_watches)
            libusb_hotplug_deregister_callback(m_context, handle);
        // Handles and device references belong to the context and must be given back before
        // libusb_exit.
        for (auto& [key, device] : m_devices)
            release(device);
        if (m_context)
            libusb_exit(m_context);
    }
    LibusbVykTransport(const LibusbVykTransport&) = delete;
    LibusbVykTransport& operator=(const LibusbVykTransport&) = delete;

    std::optional<int> watch(
        std::uint16_t vendorID, std::uint16_t productID, Attached attached, Detached detached) override
    {
        if (!m_context || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
            return std::nullopt;
        // Held on the heap because libusb keeps its address as callback data; moving the pointer
        // into the map leaves that address unchanged.
        auto watch = std::make_unique<Watch>(Watch {this, std::move(attached), std::move(detached), {}});
        libusb_hotplug_callback_handle handle = 0;
        // LIBUSB_HOTPLUG_ENUMERATE calls hotplug() for devices already plugged in while this call
        // is still running, so `pending` may be filled when it returns.
        if (libusb_hotplug_register_callback(m_context,
                LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_ENUMERATE,
                vendorID, productID, LIBUSB_HOTPLUG_MATCH_ANY, &LibusbVykTransport::hotplug, watch.get(),
                &handle) != LIBUSB_SUCCESS)
            return std::nullopt;
        Watch& kept = *watch;
        m_watches.emplace(handle, std::move(watch));
        // Reports the cameras already present. The client's callback therefore runs before the
        // caller has received the handle.
        deliver(kept);
        return handle;
    }

    void unwatch(int handle) override
    {
        const auto found = m_watches.find(handle);
        if (found == m_watches.end())
            return;
        // Deregistering comes first, since the callback data points to the watch erased next.
        // Reports not yet delivered are dropped with it.
        libusb_hotplug_deregister_callback(m_context, handle);
        m_watches.erase(found);
    }

    void handleEvents() override
    {
        if (!m_context)
            return;
        // A zero time-out handles what is ready and returns. The hotplug callbacks run inside the
        // next call, the client's in the loop after it.
        timeval immediately {0, 0};
        libusb_handle_events_timeout_completed(m_context, &immediately, nullptr);
        for (auto& [handle, watch] : m_watches)
            deliver(*watch);
    }

    std::optional<platform::Bytes> serialNumberDescriptor(const VykUSBDeviceIdentity& identity) override
    {
        Device* device = find(identity);
        libusb_device_descriptor descriptor {};
        // A serial index of 0 means that the device has no such string. Opening comes last, so a
        // device without one is not opened for nothing.
        if (!device || libusb_get_device_descriptor(device->device, &descriptor) != 0 || !descriptor.iSerialNumber ||
            !open(*device))
            return std::nullopt;
        unsigned char bytes[kSerialDescriptorLength] = {};
        // The value holds the descriptor type above the string index: type 3 and index 2 give
        // 0x0302. The answer is kept raw, with its two header bytes.
        const int length = libusb_control_transfer(device->handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
            std::uint16_t((LIBUSB_DT_STRING << 8) | descriptor.iSerialNumber), kLanguageEnglishUS, bytes, sizeof bytes,
            kRequestTimeoutMs);
        if (length < 0)
            return std::nullopt;
        return platform::Bytes(bytes, bytes + std::min(length, kSerialDescriptorLength));
    }

    std::optional<std::uint8_t> videoControlInterface(const VykUSBDeviceIdentity& identity) override
    {
        std::optional<std::uint8_t> number;
        withVideoControl(identity, [&](const libusb_interface_descriptor& s) { number = s.bInterfaceNumber; });
        return number;
    }

    bool controlRequest(const VykUSBDeviceIdentity& identity, platform::UsbDeviceRequest& request) override
    {
        if ((request.bmRequestType & 0x80) == 0 || !request.pData)
            return false;
        // Bits 5 and 6 hold the type: 0xC0 gives 2, a vendor request, and 0xA1 gives 1, a class
        // request. A standard request such as 0x80 gives 0 and is refused.
        const std::uint8_t type = (request.bmRequestType >> 5) & 0x03;
        if (type == LIBUSB_REQUEST_TYPE_VENDOR >> 5)
            return vendorRequest(identity, request);
        if (type == LIBUSB_REQUEST_TYPE_CLASS >> 5)
            return extensionUnitRequest(identity, request);
        return false;
    }

private:
    struct Device {
        libusb_device* device = nullptr;
        libusb_device_handle* handle = nullptr;
        VykUSBDeviceIdentity identity;
    };
    struct Watch {
        LibusbVykTransport* owner;
        Attached attached;
        Detached detached;
        // Reports taken in the hotplug callback, delivered outside libusb's event handling.
        std::vector<std::pair<bool, VykUSBDeviceIdentity>> pending;
    };

    // Runs inside libusb's event handling or registration, so it only updates the table and the
    // list and leaves the client's callbacks to deliver().
    static int LIBUSB_CALL hotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* data)
    {
        auto& watch = *static_cast<Watch*>(data);
        libusb_device_descriptor descriptor {};
        libusb_get_device_descriptor(device, &descriptor);
        VykUSBDeviceIdentity identity {descriptor.idVendor, descriptor.idProduct, locationOf(device), keyOf(device)};
        const bool arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
        auto& devices = watch.owner->m_devices;
        // The added reference keeps the device valid after the callback returns; release() gives
        // it back. Two watches that see the same device share one entry.
        if (arrived && !devices.count(identity.key))
            devices.emplace(identity.key, Device {libusb_ref_device(device), nullptr, identity});
        watch.pending.emplace_back(arrived, std::move(identity));
        // A non-zero answer would make libusb deregister the callback.
        return 0;
    }

    void deliver(Watch& watch)
    {
        // Taking the list out first keeps the loop sound if a client callback leads to new
        // reports; those wait for the next delivery.
        auto pending = std::move(watch.pending);
        watch.pending.clear();
        for (const auto& [arrived, identity] : pending) {
            if (arrived) {
                if (watch.attached)
                    watch.attached(identity);
                continue;
            }
            // The client hears of the departure while the entry still exists; only then are handle
            // and reference released.
            if (watch.detached)
                watch.detached(identity.key);
            const auto found = m_devices.find(identity.key);
            if (found != m_devices.end()) {
                release(found->second);
                m_devices.erase(found);
            }
        }
    }

    static void release(Device& device)
    {
        if (device.handle)
            libusb_close(device.handle);
        libusb_unref_device(device.device);
    }

    Device* find(const VykUSBDeviceIdentity& identity)
    {
        const auto found = m_devices.find(identity.key);
        return found == m_devices.end() ? nullptr : &found->second;
    }

    // The handle stays open for later requests until release(); a failed attempt leaves it null,
    // so the next request tries again.
    bool open(Device& device) { return device.handle || libusb_open(device.device, &device.handle) == 0; }

    // Calls `use` at most once, for the first matching setting of the active configuration. The
    // descriptor is freed on return, so `use` must copy what it needs.
    template <typename Use>
    void withVideoControl(const VykUSBDeviceIdentity& identity, Use use)
    {
        Device* device = find(identity);
        libusb_config_descriptor* configuration = nullptr;
        if (!device || libusb_get_active_config_descriptor(device->device, &configuration) != 0 || !configuration)
            return;
        bool found = false;
        for (int i = 0; i < configuration->bNumInterfaces && !found; ++i) {
            const libusb_interface& interface = configuration->interface[i];
            for (int a = 0; a < interface.num_altsetting && !found; ++a) {
                const libusb_interface_descriptor& s = interface.altsetting[a];
                if (s.bInterfaceClass == LIBUSB_CLASS_VIDEO && s.bInterfaceSubClass == 1) {
                    use(s);
                    found = true;
                }
            }
        }
        libusb_free_config_descriptor(configuration);
    }

    // A vendor request straight to the device: usbfs lets vendor requests through without the
    // interface being claimed, so the video driver keeps the camera.
    bool vendorRequest(const VykUSBDeviceIdentity& identity, platform::UsbDeviceRequest& request)
    {
        Device* device = find(identity);
        if (!device || !open(*device))
            return false;
        const int done = libusb_control_transfer(device->handle, request.bmRequestType, request.bRequest,
            request.wValue, request.wIndex, request.pData, request.wLength, kRequestTimeoutMs);
        if (done < 0)
            return false;
        // The device may send less than asked: 3 bytes for a wLength of 8 give 3 here.
        request.wLenDone = static_cast<std::uint32_t>(done);
        return true;
    }

    // GET_CUR of an extension unit's control through the video node; the driver holds the
    // VideoControl interface, so it sends the request. Runs on a thread of its own and is given up
    // after 100 ms; until a given-up query has returned, later ones fail at once.
    bool extensionUnitRequest(const VykUSBDeviceIdentity& identity, platform::UsbDeviceRequest& request)
    {
        // The high byte of wIndex is the unit: 0x0300 means unit 3.
        const std::uint8_t unit = std::uint8_t(request.wIndex >> 8);
        bool extension = false;
        withVideoControl(identity, [&](const libusb_interface_descriptor& s) {
            extension = describesExtensionUnit(s.extra, s.extra_length, unit);
        });
        if (!extension || request.bRequest != UVC_GET_CUR || *m_queryBusy)
            return false;
        const std::string node = platform::videoNodeOfUsbLocation(identity.locationID);
        if (node.empty())
            return false;
        // Shared with the thread, because a query given up on still sets its answer after this
        // call has returned.
        auto result = std::make_shared<std::promise<std::optional<platform::Bytes>>>();
        auto answer = result->get_future();
        // The last query has ended (not busy): its thread only needs joining.
        if (m_queryThread.joinable())
            m_queryThread.join();
        *m_queryBusy = true;
        // Everything is captured by value, neither `this` nor the request, so a late query cannot
        // write into the caller's buffer. The selector is the high byte of wValue.
        m_queryThread = std::thread([node, unit, selector = std::uint8_t(request.wValue >> 8), size = request.wLength,
                                        result, busy = m_queryBusy] {
            std::optional<platform::Bytes> bytes;
            const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                platform::Bytes data(size);
                uvc_xu_control_query query {};
                query.unit = unit;
                query.selector = selector;
                query.query = UVC_GET_CUR;
                query.size = size;
                query.data = data.data();
                if (::ioctl(fd, UVCIOC_CTRL_QUERY, &query) == 0)
                    bytes = std::move(data);
                ::close(fd);
            }
            result->set_value(std::move(bytes));
            *busy = false;
        });
        // On a time-out the thread goes on and m_queryBusy stays true until the driver returns,
        // which keeps a later request from blocking in the join.
        if (answer.wait_for(std::chrono::milliseconds(kRequestTimeoutMs)) != std::future_status::ready)
            return false;
        const std::optional<platform::Bytes> bytes = answer.get();
        if (!bytes)
            return false;
        // The buffer was made wLength bytes long and is copied whole, so pData must have room for
        // that many.
        std::copy(bytes->begin(), bytes->end(), request.pData);
        request.wLenDone = static_cast<std::uint32_t>(bytes->size());
        return true;
    }

    libusb_context* m_context = nullptr;
    std::map<int, std::unique_ptr<Watch>> m_watches;
    std::map<std::string, Device> m_devices;
    std::shared_ptr<std::atomic<bool>> m_queryBusy = std::make_shared<std::atomic<bool>>(false);
    // Runs the extension unit's query so that a slow driver answers within the request time-out.
    std::thread m_queryThread;
};

} // namespace

std::unique_ptr<VykUSBTransport> VykUSBTransport::createDefault()
{
    const char* synthetic = std::getenv(platform::MediaDeviceProvider::SyntheticVariable);
    // A variable that is set but empty counts as not set.
    if (synthetic && *synthetic)
        return std::make_unique<EmptyVykTransport>();
    return std::make_unique<LibusbVykTransport>();
}
