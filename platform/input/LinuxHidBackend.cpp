/*
 * Finds hidraw devices through udev, describes them as HidService values and exchanges reports
 * with their nodes. The enumeration and the hotplug watch both build their descriptions in
 * serviceFromDevice(), whose "DeviceNode" property createInterface() later needs to make an
 * interface. An interface sends reports on the caller's thread under a mutex, while incoming ones
 * are read through a watch tied to a pump of its own. The reading has to stop before the
 * descriptor is closed.
 */
#include "platform/foundation/LogThrottle.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/HidBackend.h"
#include "platform/input/LinuxHidProperties.h"

#include <QtGlobal>

#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

// Packs the bus into the top byte and the ports of the path into four bits each, from bit 20
// downwards. Bus 3 with path "1.4" gives 0x03000000 | 0x00100000 | 0x00040000 = 0x03140000. Six
// ports fit; deeper ones are dropped.
std::uint32_t usbLocationID(unsigned bus, std::string_view portPath)
{
    std::uint32_t location = (bus & 0xFF) << 24;
    int shift = 20;
    while (!portPath.empty() && shift >= 0) {
        const auto dot = portPath.find('.');
        const std::string_view part = portPath.substr(0, dot);
        // Stays 0 when the part is not a number, and the part still takes up its four bits.
        unsigned port = 0;
        std::from_chars(part.data(), part.data() + part.size(), port);
        location |= (port & 0xF) << shift;
        shift -= 4;
        portPath = dot == std::string_view::npos ? std::string_view() : portPath.substr(dot + 1);
    }
    return location;
}

// Reads exactly three hexadecimal fields parted by colons: "0003:00001234:0000ABCD" gives 3,
// 0x1234 and 0xABCD.
std::optional<HidIdentity> parseHidIdentity(std::string_view text)
{
    std::uint32_t fields[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The last field takes all the remaining text, so a fourth field leaves a colon that the
        // check below refuses.
        const auto end = i < 2 ? text.find(':') : text.size();
        if (end == std::string_view::npos || end == 0)
            return std::nullopt;
        const auto [rest, error] = std::from_chars(text.data(), text.data() + end, fields[i], 16);
        // The whole field must be digits: a "0x" prefix, a trailing blank or a value beyond 32
        // bits makes the parse fail.
        if (error != std::errc() || rest != text.data() + end)
            return std::nullopt;
        text = i < 2 ? text.substr(end + 1) : std::string_view();
    }
    return HidIdentity {fields[0], fields[1], fields[2]};
}

namespace {

// Only for handles we hold a reference to. Parent devices are borrowed from their child and must
// not be put into a UdevPtr, which would release them once too often.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// udev answers null for a missing property or attribute, from which a std::string must not be
// built.
std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// Needs at least one leading digit but, unlike parseHidIdentity(), ignores what follows the
// number. In base 16 "0a" gives 10.
std::optional<std::int64_t> number(const char* value, int base)
{
    if (!value)
        return std::nullopt;
    const std::string_view view(value);
    std::int64_t result = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), result, base);
    if (error != std::errc() || end == view.data())
        return std::nullopt;
    return result;
}

Bytes readDescriptor(const std::string& node, udev_device* hid)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        int size = 0;
        hidraw_report_descriptor descriptor {};
        // The size is checked before it is used because HIDIOCGRDESC takes the number of bytes to
        // copy from descriptor.size, and the value array holds no more than
        // HID_MAX_DESCRIPTOR_SIZE.
        const bool ok = ioctl(fd, HIDIOCGRDESCSIZE, &size) >= 0 && size >= 0 && size <= HID_MAX_DESCRIPTOR_SIZE &&
            (descriptor.size = static_cast<__u32>(size), ioctl(fd, HIDIOCGRDESC, &descriptor) >= 0);
        ::close(fd);
        if (ok)
            return Bytes(descriptor.value, descriptor.value + size);
    }
    // Without access to the node the kernel's copy in sysfs, readable by everyone, serves as well.
    if (!hid)
        return {};
    std::ifstream file(text(udev_device_get_syspath(hid)) + "/report_descriptor", std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() > HID_MAX_DESCRIPTOR_SIZE)
        bytes.resize(HID_MAX_DESCRIPTOR_SIZE + 1); // refused by the parser as too long
    return bytes;
}

// The unit's own properties go into one dictionary and those of its USB parents into a list,
// interface first, then device. A value that cannot be read leaves its key out. A unit without USB
// parents gets an empty list and no "LocationID".
HidService serviceFromDevice(udev_device* device)
{
    const std::string node = text(udev_device_get_devnode(device));
    Value::Dictionary own {{"DeviceNode", node}};
    // Borrowed from `device`, and valid only as long as that is.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
    if (hid) {
        if (auto identity = parseHidIdentity(text(udev_device_get_property_value(hid, "HID_ID")))) {
            own["VendorID"] = identity->vendor;
            own["ProductID"] = identity->product;
        }
        if (const char* name = udev_device_get_property_value(hid, "HID_NAME"))
            own["Product"] = std::string(name);
    }
    std::vector<Value::Dictionary> ancestors;
    if (udev_device* interface = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface")) {
        Value::Dictionary entry;
        for (const char* key : {"bInterfaceNumber", "bInterfaceClass", "bInterfaceSubClass", "bInterfaceProtocol"}) {
            if (auto value = number(udev_device_get_sysattr_value(interface, key), 16))
                entry[key] = *value;
        }
        ancestors.push_back(std::move(entry));
    }
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
        Value::Dictionary entry;
        if (auto vendor = number(udev_device_get_sysattr_value(usb, "idVendor"), 16))
            entry["idVendor"] = *vendor;
        if (auto product = number(udev_device_get_sysattr_value(usb, "idProduct"), 16))
            entry["idProduct"] = *product;
        if (const char* maker = udev_device_get_sysattr_value(usb, "manufacturer"))
            entry["USB Vendor Name"] = std::string(maker);
        if (const char* product = udev_device_get_sysattr_value(usb, "product"))
            entry["USB Product Name"] = std::string(product);
        const auto bus = number(udev_device_get_sysattr_value(usb, "busnum"), 10);
        const std::string path = text(udev_device_get_sysattr_value(usb, "devpath"));
        if (bus)
            own["LocationID"] = usbLocationID(static_cast<unsigned>(*bus), path);
        ancestors.push_back(std::move(entry));
    }
    const Bytes descriptor = readDescriptor(node, hid);
    // The sysfs path goes in first; LinuxHidWatch passes the same path on removal, so that the two
    // can be matched.
    return makeHidService(text(udev_device_get_syspath(device)), descriptor, std::move(own), std::move(ancestors));
}

class LinuxHidInterface final : public HidDeviceInterface {
public:
    explicit LinuxHidInterface(HidService service, std::string node)
        : HidDeviceInterface(std::move(service)), m_node(std::move(node))
    {
    }

    ~LinuxHidInterface() override
    {
        // Reading must end while this class is still whole, since the handler uses m_watch and
        // m_buffer. In the base destructor a virtual call would no longer reach stopReports()
        // here.
        detachQueue();
        close();
    }

    int open() override
    {
        std::lock_guard lock(m_mutex);
        // Opening twice keeps the first descriptor. After a failure m_fd is -1, so a later call
        // tries again.
        if (m_fd >= 0)
            return kHidSuccess;
        m_fd = ::open(m_node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0 ? kHidSuccess : errno;
    }

    void close() override
    {
        // Comes before the close, or the reader could use a descriptor number the kernel has since
        // given to another file. It also comes before the lock: it waits for the reading thread,
        // where a report handler may itself be sending a report and need the mutex.
        stopReports();
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int setReport(HidReportType type, std::uint8_t reportId, std::span<const std::uint8_t> bytes) override
    {
        // hidraw expects the report number as the first byte, 0 for devices without numbered
        // reports. Id 2 with bytes 0A 01 goes out as 02 0A 01, and the length passed on is 3.
        Bytes buffer;
        buffer.reserve(bytes.size() + 1);
        buffer.push_back(reportId);
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
        std::lock_guard lock(m_mutex);
        if (m_fd < 0)
            return EBADF;
        switch (type) {
        case HidReportType::Feature:
            return ioctl(m_fd, HIDIOCSFEATURE(buffer.size()), buffer.data()) >= 0 ? kHidSuccess : errno;
        case HidReportType::Output: return ::write(m_fd, buffer.data(), buffer.size()) >= 0 ? kHidSuccess : errno;
        // Input reports only come from the device, so a request to send one ends in EINVAL.
        case HidReportType::Input: break;
        }
        return EINVAL;
    }

protected:
    int startReports() override
    {
        m_pump = std::make_unique<ThreadContext>();
        int fd;
        {
            std::lock_guard lock(m_mutex);
            // Copied under the lock; the handler keeps this copy and reads without the mutex.
            fd = m_fd;
        }
        // An interface that could not be opened reads nothing, but its source exists.
        if (fd >= 0)
            m_watch = std::make_unique<SocketWatch>(fd, [this, fd] { readReports(fd); });
        return kHidSuccess;
    }

    void stopReports() override
    {
        if (!m_pump)
            return;
        // The watch goes first, through the pump, so that it cannot vanish in the middle of
        // readReports().
        m_pump->performAndWait([this] { m_watch.reset(); });
        m_pump.reset();
    }

private:
    void readReports(int fd)
    {
        // The bound lets the thread go back to its loop even when reports keep coming, so that
        // stopReports() gets its turn.
        for (int reports = 0; reports < 64; ++reports) {
            const ssize_t length = ::read(fd, m_buffer, sizeof m_buffer);
            if (length > 0) {
                deliverReport(std::span<const std::uint8_t>(m_buffer, static_cast<std::size_t>(length)));
                continue;
            }
            // EAGAIN means that the queue is empty, which the nonblocking descriptor reports
            // instead of waiting. A length of 0 is no such case and ends the listening below.
            if (length < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            // Unplugged or broken: stop listening; the watcher hears of the removal on its own.
            if (m_readErrors.allow())
                qWarning("hidraw read of %s failed (%08x)", m_node.c_str(), length < 0 ? errno : 0);
            // Disabled, not destroyed, because we are inside this watch's own handler. Left
            // enabled, a broken descriptor that stays readable would call it again and again.
            m_watch->setEnabled(false);
            return;
        }
    }

    std::string m_node;
    std::mutex m_mutex; // guards the descriptor for open, close and reports sent
    int m_fd = -1;
    std::unique_ptr<ThreadContext> m_pump; // the reading thread
    std::unique_ptr<SocketWatch> m_watch; // made, used and destroyed on the reading thread
    LogThrottle m_readErrors;
    std::uint8_t m_buffer[16384 + 1];
};

// Without udev or a working monitor the object still exists but never calls its handlers.
class LinuxHidWatch final : public HidWatch {
public:
    LinuxHidWatch(std::function<void(const HidService&)> added, std::function<void(const std::string&)> removed)
        : m_added(std::move(added)), m_removed(std::move(removed)), m_udev(udev_new())
    {
        if (!m_udev)
            return;
        // The "udev" source delivers events after the udev rules have run, so the node's
        // permissions are already set when it is announced.
        m_monitor.reset(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_monitor.get()) < 0) {
            qWarning("udev monitor for hidraw devices could not be started");
            m_monitor.reset();
            return;
        }
        m_watch = std::make_unique<SocketWatch>(udev_monitor_get_fd(m_monitor.get()), [this] { receive(); });
    }

private:
    void receive()
    {
        // Takes one event per call; actions other than "add" and "remove" are dropped.
        UdevPtr<udev_device> device(udev_monitor_receive_device(m_monitor.get()));
        if (!device)
            return;
        const std::string action = text(udev_device_get_action(device.get()));
        if (action == "add")
            m_added(serviceFromDevice(device.get()));
        else if (action == "remove")
            m_removed(text(udev_device_get_syspath(device.get())));
    }

    std::function<void(const HidService&)> m_added;
    std::function<void(const std::string&)> m_removed;
    UdevPtr<udev> m_udev;
    UdevPtr<udev_monitor> m_monitor;
    // Declared last and so destroyed first, before the monitor whose descriptor it watches.
    std::unique_ptr<SocketWatch> m_watch;
};

class LinuxHidBackend final : public HidBackend {
public:
    std::vector<HidService> services() override
    {
        std::vector<HidService> result;
        UdevPtr<udev> context(udev_new());
        if (!context)
            return result;
        UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
        if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
            udev_enumerate_scan_devices(enumerate.get()) < 0)
            return result;
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
        {
            // Null when the device was unplugged since the scan; it is then skipped.
            UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
            if (device)
                result.push_back(serviceFromDevice(device.get()));
        }
        return result;
    }

    std::unique_ptr<HidWatch> watch(
        std::function<void(const HidService&)> added, std::function<void(const std::string& key)> removed) override
    {
        // Devices already present are not announced. Calling services() after this leaves no gap,
        // but a unit plugged in between may turn up in both.
        return std::make_unique<LinuxHidWatch>(std::move(added), std::move(removed));
    }

    std::unique_ptr<HidDeviceInterface> createInterface(const HidService& service, int* status) override
    {
        const auto node = service.properties.find("DeviceNode");
        if (node == service.properties.end() || !node->second.asString() || node->second.asString()->empty()) {
            if (status)
                *status = ENODEV;
            return nullptr;
        }
        // Says only that the service names a node; whether that can be opened shows in open().
        if (status)
            *status = kHidSuccess;
        return std::make_unique<LinuxHidInterface>(service, *node->second.asString());
    }
};

} // namespace

std::shared_ptr<HidBackend> makeLinuxHidBackend()
{
    return std::make_shared<LinuxHidBackend>();
}

} // namespace platform
