/*
 * Lists cameras through udev and V4L2 and microphones through Qt Multimedia, and captures from
 * both on threads of their own. The provider keeps its device maps in a State behind one mutex;
 * listing calls and the watcher thread update them and keep the same object for a device that
 * stays. The watcher has its own udev context and turns udev events into connect and disconnect
 * reports. When a camera's source finds its node held elsewhere, it reports that to the State, the
 * watcher marks the device and probes it about once a second, and the source streams again after
 * the mark is cleared.
 */
#include "platform/media/LinuxMediaDevices.h"
#include "platform/media/UsbIdentity.h"
#include "platform/media/V4L2Formats.h"
#include "platform/media/VideoFrameConverter.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QThread>

#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace platform {

namespace {

// udev answers null for a property that is not set; an empty string lets callers compare and
// search without a null check.
std::string text(const char* value)
{
    return value ? value : "";
}

// A file descriptor closed with its owner.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // A negative value means nothing is owned. The old descriptor is closed before the new one is
    // stored, so start can replace a wake descriptor by a plain reset.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// ---- udev helpers ------------------------------------------------------------------------------

struct UdevDeviceRef {
    // Holds one owned reference, as given by udev_device_new_from_syspath or
    // udev_monitor_receive_device. A parent device must not be put here, since its reference
    // belongs to the child.
    udev_device* device = nullptr;
    ~UdevDeviceRef()
    {
        if (device)
            udev_device_unref(device);
    }
};

// The USB device (devtype usb_device) above a device, with its identity.
struct UsbParent {
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    // 0 stands for an unknown location; the lookups by location refuse it.
    std::uint32_t locationID = 0;
    std::optional<std::string> productName;
    std::optional<std::string> serialNumber;

    Value::Dictionary properties() const
    {
        return usbDeviceProperties(vendorID, productID, locationID, productName, serialNumber);
    }
};

// sysfs values usually end in a newline, so "2\n" is answered as "2". A missing attribute gives
// nullopt, which differs from an empty one.
std::optional<std::string> sysattr(udev_device* device, const char* name)
{
    const char* value = udev_device_get_sysattr_value(device, name);
    if (!value)
        return std::nullopt;
    std::string result = value;
    while (!result.empty() && (result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

std::optional<UsbParent> usbIdentity(udev_device* usbDevice)
{
    if (!usbDevice)
        return std::nullopt;
    UsbParent parent;
    // The ids are hexadecimal text without a prefix: "1a2b" becomes 0x1a2b, or 6699. A missing
    // attribute gives 0.
    auto hex = [&](const char* name) -> std::uint16_t {
        auto value = sysattr(usbDevice, name);
        return value ? static_cast<std::uint16_t>(std::strtoul(value->c_str(), nullptr, 16)) : 0;
    };
    parent.vendorID = hex("idVendor");
    parent.productID = hex("idProduct");
    // The location needs both the decimal bus number and the port path, such as "4.2"; with either
    // missing it stays 0.
    auto bus = sysattr(usbDevice, "busnum");
    auto ports = sysattr(usbDevice, "devpath");
    if (bus && ports)
        parent.locationID = usbDeviceLocationID(static_cast<unsigned>(std::strtoul(bus->c_str(), nullptr, 10)), *ports);
    parent.productName = sysattr(usbDevice, "product");
    parent.serialNumber = sysattr(usbDevice, "serial");
    return parent;
}

std::optional<UsbParent> usbParentOf(udev_device* device)
{
    // The parent belongs to `device` and is not unreferenced separately.
    return usbIdentity(udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device"));
}

// Calls `visit` with every device of a subsystem (the device is valid during the call only).
template <typename Visit>
void forEachDevice(udev* context, const char* subsystem, Visit visit)
{
    // Without a udev context there are simply no devices, so callers need no check of their own.
    if (!context)
        return;
    udev_enumerate* enumerate = udev_enumerate_new(context);
    if (!enumerate)
        return;
    udev_enumerate_add_match_subsystem(enumerate, subsystem);
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        // The enumeration holds only paths. A device unplugged since the scan gives null here and
        // is passed over.
        UdevDeviceRef device {udev_device_new_from_syspath(context, udev_list_entry_get_name(entry))};
        if (device.device)
            visit(device.device);
    }
    udev_enumerate_unref(enumerate);
}

// ---- Video nodes -------------------------------------------------------------------------------

struct VideoNode {
    std::string devnode;
    std::string name;
    std::string uniqueID;
    std::uint32_t transportType = TransportType::BuiltIn;
    // Empty for a camera that is not below a USB device.
    std::optional<UsbParent> usb;
    bool accessDenied = false;
    // Empty when the node could not be opened, since formats are read from the open node.
    std::vector<CaptureDeviceFormat> formats;
};

// "/dev/video12" has its last non-digit at index 9, so the number is read from index 10 and is 12.
// A name without a trailing number gives 0. Comparing numbers puts video2 before video10, which
// comparing text would not.
int nodeNumber(const std::string& devnode)
{
    auto digits = devnode.find_last_not_of("0123456789");
    return digits == std::string::npos || digits + 1 >= devnode.size() ? 0 : std::atoi(devnode.c_str() + digits + 1);
}

// The unique id of the camera a video node belongs to: the USB device's, else one of its path.
std::string videoUniqueID(udev_device* device, const std::optional<UsbParent>& usb)
{
    if (usb)
        return usbVideoUniqueID(usb->locationID, usb->vendorID, usb->productID);
    // The path names the place where the device is attached and is preferred to a name such as
    // "video0", which depends on the order in which nodes appear.
    std::string path = text(udev_device_get_property_value(device, "ID_PATH"));
    return "v4l2:" + (path.empty() ? text(udev_device_get_sysname(device)) : path);
}

// Every video node as the access check sees it.
std::vector<VideoNodeAccess> videoNodeAccess(udev* context)
{
    std::vector<VideoNodeAccess> nodes;
    forEachDevice(context, "video4linux", [&](udev_device* device) {
        const char* devnode = udev_device_get_devnode(device);
        if (!devnode)
            return;
        VideoNodeAccess node;
        node.uniqueID = videoUniqueID(device, usbParentOf(device));
        FileDescriptor fd(::open(devnode, O_RDWR | O_NONBLOCK | O_CLOEXEC));
        // Only a permission error counts as denied; a busy or vanished node does not. errno must
        // be read before any other call can change it.
        node.denied = fd.get() < 0 && errno == EACCES;
        v4l2_capability capability {};
        if (fd.get() >= 0 && v4l2Ioctl(fd.get(), VIDIOC_QUERYCAP, &capability) == 0) {
            // One physical device can own several nodes. device_caps describes the opened node,
            // while capabilities covers the whole device and would make a camera's metadata node
            // look like a capture node.
            const std::uint32_t caps =
                (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
            node.capture = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
        } else {
            // A node that cannot be opened is judged by the property udev stored for it. Without
            // this a denied camera would not count as a capture node, and the denial would go
            // unnoticed.
            node.capture = text(udev_device_get_property_value(device, "ID_V4L_CAPABILITIES")).find(":capture:") !=
                std::string::npos;
        }
        nodes.push_back(std::move(node));
    });
    return nodes;
}

// The capture nodes, one per USB device (its first), described and with their formats read.
std::vector<VideoNode> scanVideoNodes(udev* context)
{
    std::vector<VideoNode> nodes;
    // Holds the location and vendor of each USB camera already listed, so that its later nodes are
    // left out.
    std::set<std::string> usbTaken;
    // Enumeration order is not numeric order, and a visited device is valid only during its visit.
    // So the paths are gathered first, sorted by node number, and opened again one by one.
    std::vector<std::pair<int, std::string>> syspaths;
    forEachDevice(context, "video4linux", [&](udev_device* device) {
        if (const char* devnode = udev_device_get_devnode(device))
            syspaths.emplace_back(nodeNumber(devnode), udev_device_get_syspath(device));
    });
    std::sort(syspaths.begin(), syspaths.end());
    for (const auto& [number, syspath] : syspaths) {
        UdevDeviceRef device {udev_device_new_from_syspath(context, syspath.c_str())};
        if (!device.device)
            continue;
        VideoNode node;
        node.devnode = text(udev_device_get_devnode(device.device));
        std::string capabilities = text(udev_device_get_property_value(device.device, "ID_V4L_CAPABILITIES"));
        FileDescriptor fd(::open(node.devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        node.accessDenied = fd.get() < 0 && errno == EACCES;
        if (fd.get() >= 0) {
            v4l2_capability capability {};
            if (v4l2Ioctl(fd.get(), VIDIOC_QUERYCAP, &capability) != 0)
                continue;
            std::uint32_t caps =
                (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
            // Streaming is required too, because V4L2CaptureSource reads frames from mapped
            // buffers.
            if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
                continue;
            node.name = reinterpret_cast<const char*>(capability.card);
            node.formats = captureFormatsFromV4L2(enumerateV4L2Formats(fd.get()));
        } else if (capabilities.find(":capture:") == std::string::npos) {
            // Reached when the open failed. A node that udev knows as a capture node stays listed
            // without formats, so a camera that is denied or busy does not vanish from the list.
            continue;
        }
        // The driver's card name comes first, then the sysfs name, then the node path, so the name
        // is empty only if all of these are.
        if (node.name.empty())
            node.name = sysattr(device.device, "name").value_or(node.devnode);
        node.usb = usbParentOf(device.device);
        node.uniqueID = videoUniqueID(device.device, node.usb);
        if (node.usb) {
            std::string key = std::to_string(node.usb->locationID) + ":" + std::to_string(node.usb->vendorID);
            // The slot is taken only after the capability checks, so a metadata node cannot use it
            // up. If video0 and video2 of one camera both capture, video0 is kept, since the paths
            // are sorted.
            if (!usbTaken.insert(key).second)
                continue;
            node.transportType = TransportType::USB;
        } else {
            // Nodes made by software, such as loopback cameras, sit below this sysfs directory.
            bool isVirtual = syspath.find("/devices/virtual/") != std::string::npos;
            node.transportType = isVirtual ? TransportType::Virtual : TransportType::BuiltIn;
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// Whether another program holds the node: a buffer request answers EBUSY while it streams.
enum class Claim { Free, Busy, Gone };

Claim tryClaim(const std::string& devnode)
{
    FileDescriptor fd(::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    // An open refused for any reason but EBUSY counts as gone, which ends the polling of the
    // device in pollBusy.
    if (fd.get() < 0)
        return errno == EBUSY ? Claim::Busy : Claim::Gone;
    v4l2_requestbuffers request {};
    request.count = 1;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // A refusal other than EBUSY does not show another user, so the node counts as free.
    if (v4l2Ioctl(fd.get(), VIDIOC_REQBUFS, &request) != 0)
        return errno == EBUSY ? Claim::Busy : Claim::Free;
    // A count of 0 gives the buffer back at once, so the probe does not itself keep the node busy.
    request.count = 0;
    v4l2Ioctl(fd.get(), VIDIOC_REQBUFS, &request);
    return Claim::Free;
}

// ---- Sound cards -------------------------------------------------------------------------------

std::vector<SoundCardIdentity> scanSoundCards(udev* context)
{
    std::vector<SoundCardIdentity> cards;
    forEachDevice(context, "sound", [&](udev_device* device) {
        std::string sysname = text(udev_device_get_sysname(device));
        // The subsystem also lists each card's PCM and control nodes, such as "pcmC0D0c"; only
        // names like "card0" stand for a whole card.
        if (sysname.rfind("card", 0) != 0)
            return;
        SoundCardIdentity card;
        card.cardID = sysattr(device, "id").value_or("");
        card.idPath = text(udev_device_get_property_value(device, "ID_PATH"));
        card.idID = text(udev_device_get_property_value(device, "ID_ID"));
        // USB is tested before PCI because a USB card usually hangs from a host controller on the
        // PCI bus. In the other order it would be taken for a PCI card.
        if (auto usb = usbParentOf(device)) {
            card.transportType = TransportType::USB;
            card.usbProperties = usb->properties();
        } else if (udev_device_get_parent_with_subsystem_devtype(device, "pci", nullptr)) {
            card.transportType = TransportType::PCI;
        }
        cards.push_back(std::move(card));
    });
    return cards;
}

// ---- Capture sources ---------------------------------------------------------------------------

// Streams a V4L2 node on its capture thread; restarts when the device's configuration changes, and
// waits (trying each second) while another program holds the node.
class V4L2CaptureSource : public CaptureSource {
public:
    // reportBusy is called from the capture thread, without a check for an empty function, so it
    // must hold one.
    V4L2CaptureSource(std::shared_ptr<CaptureDevice> device, std::function<void()> reportBusy)
        : m_device(std::move(device)), m_reportBusy(std::move(reportBusy))
    {
    }
    // The thread uses this object's members, so it has to be joined before they are destroyed.
    ~V4L2CaptureSource() override { stop(); }

    void start(CaptureSink sink) override
    {
        // Ending an earlier run first means no thread is left to read m_stopping or m_wake, which
        // are then set without the lock.
        stop();
        // A new eventfd starts at zero; the old one still holds the count written by the last stop
        // and would wake poll at once.
        m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        m_stopping = false;
        m_thread = std::thread([this, sink = std::move(sink)] { run(sink); });
    }

    void stop() override
    {
        {
            // The flag changes under the mutex, so waitSecond cannot test it as false and then
            // sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        // The thread may be waiting in one of two places: the condition ends the wait for a busy
        // node, and the eventfd ends poll in stream.
        m_condition.notify_all();
        if (m_wake.get() >= 0) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(m_wake.get(), &one, sizeof one);
        }
        // stop returns only when the thread has ended, so no frame reaches the sink afterwards. It
        // must not be called from a sink callback, where the thread would join itself.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // What run does next: Stopped and Gone end the thread, Restart opens the node again at once,
    // and Busy waits first.
    enum class Outcome { Stopped, Restart, Busy, Gone };

    bool waitSecond()
    {
        std::unique_lock lock(m_mutex);
        // wait_for answers the predicate's value, so the result is true when a full second passed
        // and false when a stop was asked for.
        return !m_condition.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping; });
    }
    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    void run(const CaptureSink& sink)
    {
        // The start time and the frame counter live here rather than in stream, so timestamps and
        // frame numbers go on across a restart.
        auto begin = std::chrono::steady_clock::now();
        std::uint64_t counter = 0;
        while (!stopping()) {
            Outcome outcome = stream(sink, begin, counter);
            if (outcome == Outcome::Gone || outcome == Outcome::Stopped)
                return;
            if (outcome == Outcome::Busy) {
                m_reportBusy();
                // The wait comes before the flag is read, because the watcher sets the flag on its
                // own thread and may not have done so yet. When the flag is clear, the outer loop
                // tries the node again, and a new Busy is reported again.
                do {
                    if (!waitSecond())
                        return;
                } while (m_device->isInUseByAnotherApplication());
            }
        }
    }

    // Reads errno, so it must be called before anything else that can change it.
    Outcome failure() { return errno == EBUSY ? Outcome::Busy : Outcome::Gone; }

    Outcome stream(const CaptureSink& sink, std::chrono::steady_clock::time_point begin, std::uint64_t& counter)
    {
        FileDescriptor fd(::open(m_device->backendPath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            return failure();
        // Read before the format. If the configuration changes between the two reads, the numbers
        // differ later and the loop restarts; in the other order the change would go unnoticed.
        std::uint64_t generation = m_device->configurationGeneration();
        CaptureDeviceFormat active = m_device->activeFormat();
        v4l2_format format {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<std::uint32_t>(active.width);
        format.fmt.pix.height = static_cast<std::uint32_t>(active.height);
        format.fmt.pix.pixelformat = active.nativePixelFormat;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        // The driver may pick another size or pixel format and writes its choice back into format.
        // The converter below is built from those values, not from the requested ones.
        if (v4l2Ioctl(fd.get(), VIDIOC_S_FMT, &format) != 0)
            return failure();
        FrameDuration duration = m_device->activeVideoMinFrameDuration();
        if (duration.isValid()) {
            v4l2_streamparm parameters {};
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The interval is a fraction of a second: 1 over 30 asks for 30 frames per second. The
            // result of the call is ignored, so a driver that cannot set a rate still streams at
            // its own.
            parameters.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(duration.value);
            parameters.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(duration.timescale);
            v4l2Ioctl(fd.get(), VIDIOC_S_PARM, &parameters);
        }
        v4l2_requestbuffers request {};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // The driver may grant more or fewer than four buffers and writes the number back, so the
        // code below uses request.count. Zero leaves nothing to stream with.
        if (v4l2Ioctl(fd.get(), VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
            return failure();
        struct Mapped {
            // MAP_FAILED marks a buffer not mapped yet, which lets release run after a setup that
            // stopped halfway.
            void* start = MAP_FAILED;
            std::size_t length = 0;
        };
        std::vector<Mapped> buffers(request.count);
        // Unmaps first and then requests zero buffers, since a driver can refuse to free buffers
        // that are still mapped. The count is 0 from the empty initializer.
        auto release = [&] {
            for (Mapped& buffer : buffers) {
                if (buffer.start != MAP_FAILED)
                    ::munmap(buffer.start, buffer.length);
            }
            v4l2_requestbuffers none {};
            none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            none.memory = V4L2_MEMORY_MMAP;
            v4l2Ioctl(fd.get(), VIDIOC_REQBUFS, &none);
        };
        for (std::uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer {};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (v4l2Ioctl(fd.get(), VIDIOC_QUERYBUF, &buffer) != 0) {
                release();
                return Outcome::Gone;
            }
            buffers[i].length = buffer.length;
            // The offset filled in by QUERYBUF is the driver's token for this buffer and is passed
            // to mmap as it is.
            buffers[i].start =
                ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), buffer.m.offset);
            // Every buffer is queued before streaming starts, so the driver has room for its first
            // frames.
            if (buffers[i].start == MAP_FAILED || v4l2Ioctl(fd.get(), VIDIOC_QBUF, &buffer) != 0) {
                release();
                return Outcome::Gone;
            }
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (v4l2Ioctl(fd.get(), VIDIOC_STREAMON, &type) != 0) {
            // Taken before release, whose calls can overwrite errno. Another program may have
            // started streaming since the open, and that must still come out as Busy.
            Outcome outcome = failure();
            release();
            return outcome;
        }
        VideoFrameConverter converter(format.fmt.pix.pixelformat, std::int32_t(format.fmt.pix.width),
            std::int32_t(format.fmt.pix.height), std::int32_t(format.fmt.pix.bytesperline));
        Outcome outcome = Outcome::Stopped;
        while (true) {
            // Tested before the configuration, so a stop wins when both happen together.
            if (stopping()) {
                outcome = Outcome::Stopped;
                break;
            }
            if (m_device->configurationGeneration() != generation) {
                outcome = Outcome::Restart;
                break;
            }
            // stop writes to the second descriptor. It is never read here, because the loop ends
            // on the next pass anyway.
            pollfd fds[2] = {{fd.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
            // A changed configuration does not write to the wake descriptor, so the 200 ms limit
            // sets how long it can go unseen while no frames arrive.
            int ready = ::poll(fds, 2, 200);
            if (ready < 0 && errno != EINTR) {
                outcome = Outcome::Gone;
                break;
            }
            // A readable node is served even if an error is flagged as well. Only without a frame
            // does an error or hang-up end the stream; a timeout, a signal or a wake-up goes back
            // to the checks at the top.
            if (ready <= 0 || !(fds[0].revents & POLLIN)) {
                if (fds[0].revents & (POLLERR | POLLHUP)) {
                    outcome = Outcome::Gone;
                    break;
                }
                continue;
            }
            v4l2_buffer buffer {};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (v4l2Ioctl(fd.get(), VIDIOC_DQBUF, &buffer) != 0) {
                // The node is non-blocking, so poll can report it readable and still leave no
                // filled buffer to take.
                if (errno == EAGAIN)
                    continue;
                outcome = Outcome::Gone;
                break;
            }
            // Index and length come from the driver and are checked against the mapping before the
            // bytes are read; a buffer that fails is queued again unused.
            if (buffer.index < buffers.size() && buffer.bytesused <= buffers[buffer.index].length) {
                // The wanted size is asked for at each frame, so the sink can change it while
                // streaming.
                auto frame = converter.convert(static_cast<const std::uint8_t*>(buffers[buffer.index].start),
                    buffer.bytesused, sink.wantedVideoSize ? sink.wantedVideoSize() : WantedVideoSize());
                if (frame && sink.video) {
                    // Only delivered frames are counted, so a frame that failed to convert leaves
                    // no gap in the numbers.
                    frame->frameNumber = counter++;
                    // Seconds since run began, taken after the conversion rather than from the
                    // driver's timestamp.
                    frame->presentationTime =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                    sink.video(*frame);
                }
            }
            // Runs for skipped frames too. A buffer that is not queued again is lost to the
            // driver, and after a few of them no frames would come. The sink has returned by now,
            // so the driver may overwrite the memory.
            v4l2Ioctl(fd.get(), VIDIOC_QBUF, &buffer);
        }
        // Streaming has to end before the buffers are unmapped and freed.
        v4l2Ioctl(fd.get(), VIDIOC_STREAMOFF, &type);
        release();
        return outcome;
    }

    std::shared_ptr<CaptureDevice> m_device;
    std::function<void()> m_reportBusy;
    // Guards m_stopping, which the capture thread reads and stop writes.
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stopping = false;
    FileDescriptor m_wake;
    std::thread m_thread;
};

// Captures a microphone through Qt Multimedia on a thread with its own event loop, as signed 16-bit
// samples.
class QtAudioCaptureSource : public CaptureSource {
public:
    explicit QtAudioCaptureSource(QAudioDevice device) : m_device(std::move(device)) {}
    ~QtAudioCaptureSource() override { stop(); }

    void start(CaptureSink sink) override
    {
        stop();
        // The device and the sink are copied or moved into the thread's function, and the audio
        // source is created inside it, so its signals arrive in that thread's event loop.
        m_thread.reset(QThread::create([device = m_device, sink = std::move(sink)] {
            QAudioFormat format = device.preferredFormat();
            // Keeps the device's preferred rate and channel count and changes only the sample
            // type. If the device cannot do that, the thread ends and no samples arrive.
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(format))
                return;
            QAudioSource source(device, format);
            QIODevice* input = source.start();
            if (!input)
                return;
            auto begin = std::chrono::steady_clock::now();
            // Without a receiver object the function runs directly in the emitting thread. Its
            // references to local variables hold because exec below keeps this frame alive.
            QObject::connect(input, &QIODevice::readyRead, [&] {
                QByteArray bytes = input->readAll();
                AudioBuffer buffer;
                buffer.sampleRate = format.sampleRate();
                buffer.channelCount = format.channelCount();
                // Two bytes make one sample: 960 bytes give 480 samples, which is 240 per channel
                // in stereo. An odd last byte is dropped.
                buffer.samples.resize(std::size_t(bytes.size()) / 2);
                std::memcpy(buffer.samples.data(), bytes.constData(), buffer.samples.size() * 2);
                buffer.presentationTime =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                if (sink.audio)
                    sink.audio(buffer);
            });
            QEventLoop loop;
            loop.exec();
            source.stop();
        }));
        m_thread->start();
    }

    void stop() override
    {
        if (!m_thread)
            return;
        // quit ends the event loop, and wait lets the function stop the source and return. Only
        // then may the QThread be destroyed, as destroying a running one aborts the program.
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }

private:
    QAudioDevice m_device;
    std::unique_ptr<QThread> m_thread;
};

class LinuxMediaAuthorization : public MediaAuthorization {
public:
    // The function is called at each status query for video, so a changed permission shows without
    // a restart.
    explicit LinuxMediaAuthorization(std::function<std::vector<VideoNodeAccess>()> nodes) : m_nodes(std::move(nodes)) {}

    // Cameras are refused only when the capture nodes of the chosen one (of any, before a choice)
    // cannot be opened for lack of permission; microphones are always allowed.
    int authorizationStatusForMediaType(MediaType type) override
    {
        if (type != MediaType::Video)
            return Authorized;
        std::optional<std::string> chosen;
        {
            // The choice is copied so that the lock is not held while m_nodes opens every video
            // node.
            std::lock_guard lock(m_mutex);
            chosen = m_chosen;
        }
        return videoAccessDenied(m_nodes(), chosen) ? Denied : Authorized;
    }
    void requestAccessForMediaType(MediaType type, std::function<void(bool)> answer) override
    {
        // There is no prompt to wait for: the answer is given on the calling thread before this
        // returns.
        answer(authorizationStatusForMediaType(type) == Authorized);
    }
    void setChosenVideoDevice(std::optional<std::string> uniqueID) override
    {
        std::lock_guard lock(m_mutex);
        m_chosen = std::move(uniqueID);
    }

private:
    std::function<std::vector<VideoNodeAccess>()> m_nodes;
    std::mutex m_mutex;
    std::optional<std::string> m_chosen;
};

} // namespace

// ---- Camera access -----------------------------------------------------------------------------

bool videoAccessDenied(const std::vector<VideoNodeAccess>& nodes, const std::optional<std::string>& chosen)
{
    // A choice that matches no present capture node is ignored, and all capture nodes are judged
    // instead.
    const bool chosenPresent = chosen && std::any_of(nodes.begin(), nodes.end(), [&](const VideoNodeAccess& node) {
        return node.capture && node.uniqueID == *chosen;
    });
    bool anyCapture = false;
    for (const VideoNodeAccess& node : nodes) {
        if (!node.capture || (chosenPresent && node.uniqueID != *chosen))
            continue;
        anyCapture = true;
        // One node that is not denied is enough. With A denied and B open, choosing A gives true,
        // while no choice gives false because B can be used.
        if (!node.denied)
            return false;
    }
    // Without any capture node nothing was denied, so the answer is false and a missing camera is
    // not taken for a missing permission.
    return anyCapture;
}

// ---- Sound-card matching -----------------------------------------------------------------------

std::optional<std::size_t> soundCardForAudioDevice(
    const std::string& audioID, const std::vector<SoundCardIdentity>& cards)
{
    // An empty part is refused because find would report it in every id.
    auto contains = [&](const std::string& part) { return !part.empty() && audioID.find(part) != std::string::npos; };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const SoundCardIdentity& card = cards[i];
        if (!card.cardID.empty()) {
            std::string alsa = "CARD=" + card.cardID;
            auto at = audioID.find(alsa);
            // The name must end there or be followed by a comma: card "Mic" matches
            // "hw:CARD=Mic,DEV=0" but not "hw:CARD=Mic2,DEV=0".
            if (at != std::string::npos && (at + alsa.size() == audioID.size() || audioID[at + alsa.size()] == ','))
                return i;
        }
        std::string path = card.idPath;
        // Sound servers write device paths with underscores in place of colons, so
        // "pci-0000:00:1f.3" is also looked for as "pci-0000_00_1f.3".
        std::replace(path.begin(), path.end(), ':', '_');
        // The first card that matches in any way is answered, so the order of cards matters when
        // ids resemble each other.
        if (contains(card.idID) || contains(card.idPath) || contains(path))
            return i;
    }
    return std::nullopt;
}

std::uint32_t transportTypeOfCardlessAudioDevice(const std::string& audioID)
{
    // BlueZ devices carry this prefix in the sound server's names, while ".monitor" below marks a
    // source that records what an output plays.
    if (audioID.rfind("bluez", 0) == 0)
        return TransportType::Bluetooth;
    if (audioID.find(".monitor") != std::string::npos)
        return TransportType::Virtual;
    return TransportType::Other;
}

// ---- Provider ----------------------------------------------------------------------------------

struct LinuxMediaDeviceProvider::State {
    // Used by the provider's listing calls and access checks; the watcher opens its own.
    udev* context = nullptr;
    // Guards the maps, the card list, the handler, the stop flag and the two busy lists. It is not
    // recursive, so rescanVideo and reportBusy must be called without it.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<CaptureDevice>> videos;
    std::map<std::string, std::shared_ptr<CaptureDevice>> audios;
    std::map<std::string, QAudioDevice> qtAudioDevices;
    std::vector<SoundCardIdentity> cards;
    // Maps an audio id to an index into cards, so the two must be replaced together.
    std::map<std::string, std::size_t> audioCards;

    std::thread watcher;
    FileDescriptor wake;
    bool stopping = false;
    EventHandler handler;
    // The devices the watcher probes until they are free. The pointers are weak, so a device
    // nobody uses can go away.
    std::vector<std::weak_ptr<CaptureDevice>> busy;
    // Devices reported since the watcher's last pass and still to be marked as in use.
    std::vector<std::weak_ptr<CaptureDevice>> becameBusy;
    std::unique_ptr<LinuxMediaAuthorization> authorization;

    // Rebuilds the video map over a udev context of the calling thread (a context serves one thread at a
    // time); answers the devices that came and went.
    std::pair<std::vector<std::shared_ptr<CaptureDevice>>, std::vector<std::shared_ptr<CaptureDevice>>> rescanVideo(
        udev* threadContext)
    {
        // Scanning opens every node and can take time, so it happens before the lock.
        auto nodes = scanVideoNodes(threadContext);
        std::lock_guard lock(mutex);
        std::map<std::string, std::shared_ptr<CaptureDevice>> next;
        std::vector<std::shared_ptr<CaptureDevice>> added;
        for (VideoNode& node : nodes) {
            auto old = videos.find(node.uniqueID);
            // The same id at the same node keeps its object, so inputs made from it stay valid. A
            // camera that moved from video0 to video2 gets a new object, and the old one is
            // disconnected below.
            if (old != videos.end() && old->second->backendPath() == node.devnode) {
                next[node.uniqueID] = old->second;
                continue;
            }
            CaptureDevice::Description description {
                node.uniqueID, node.name, node.transportType, MediaType::Video, node.formats, node.devnode};
            auto device = std::make_shared<CaptureDevice>(std::move(description));
            next[node.uniqueID] = device;
            added.push_back(device);
        }
        std::vector<std::shared_ptr<CaptureDevice>> removed;
        for (auto& [id, device] : videos) {
            auto kept = next.find(id);
            // Objects are compared, not just ids, so a replaced device counts as removed and its
            // successor as added.
            if (kept == next.end() || kept->second != device) {
                device->setDisconnected();
                removed.push_back(device);
            }
        }
        videos = std::move(next);
        return {added, removed};
    }

    // The device thread, with its own udev context.
    void watch()
    {
        udev* own = udev_new();
        if (!own)
            return;
        // Events from "udev" arrive after udev has applied its rules, so the properties and
        // permissions of a node are already set. Kernel events would come before that.
        udev_monitor* monitor = udev_monitor_new_from_netlink(own, "udev");
        if (monitor) {
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr);
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr);
            udev_monitor_enable_receiving(monitor);
        }
        auto lastPoll = std::chrono::steady_clock::now();
        while (true) {
            std::vector<std::weak_ptr<CaptureDevice>> marking;
            bool polling;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                // The list is taken under the lock and handled after it, so the devices are marked
                // without blocking threads that need the State.
                marking.swap(becameBusy);
                polling = !busy.empty();
            }
            for (auto& weak : marking) {
                if (auto device = weak.lock())
                    device->setInUseByAnotherApplication(true);
            }
            // While a device is busy poll wakes after a second; otherwise it sleeps until an event
            // or a wake-up. If the monitor could not be made, only the wake descriptor is watched.
            pollfd fds[2] = {{wake.get(), POLLIN, 0}, {monitor ? udev_monitor_get_fd(monitor) : -1, POLLIN, 0}};
            ::poll(fds, monitor ? 2 : 1, polling ? 1000 : -1);
            if (fds[0].revents & POLLIN) {
                std::uint64_t count;
                // Reading resets the counter; otherwise each later poll would return at once.
                [[maybe_unused]] auto got = ::read(wake.get(), &count, sizeof count);
            }
            if (monitor && (fds[1].revents & POLLIN))
                receive(monitor, own);
            // Events can end poll early, so the clock keeps at least a second between two rounds
            // of probing.
            if (polling && std::chrono::steady_clock::now() - lastPoll >= std::chrono::seconds(1)) {
                lastPoll = std::chrono::steady_clock::now();
                pollBusy();
            }
        }
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(own);
    }

    void receive(udev_monitor* monitor, udev* own)
    {
        UdevDeviceRef device {udev_monitor_receive_device(monitor)};
        if (!device.device)
            return;
        std::string subsystem = text(udev_device_get_subsystem(device.device));
        std::string action = text(udev_device_get_action(device.device));
        EventHandler report;
        {
            // The handler is copied and later called without the lock, so it can call back into
            // the provider.
            std::lock_guard lock(mutex);
            report = handler;
        }
        if (subsystem == "video4linux") {
            // The action is not looked at: comparing the new scan with the map tells what came and
            // went, and several events for one camera give no repeated report.
            auto [added, removed] = rescanVideo(own);
            // Removals are reported first, so a replaced camera is dropped before its successor
            // with the same id is announced.
            for (const auto& gone : removed) {
                if (report)
                    report({MediaDeviceEvent::Kind::Disconnected, gone});
            }
            for (const auto& come : added) {
                if (report)
                    report({MediaDeviceEvent::Kind::Connected, come});
            }
        } else if (subsystem == "sound" && text(udev_device_get_sysname(device.device)).rfind("card", 0) == 0) {
            // The microphones of the card are read again on the main thread; the event carries the card.
            CaptureDevice::Description description {"sound:" + text(udev_device_get_syspath(device.device)),
                text(udev_device_get_sysname(device.device)), TransportType::Other, MediaType::Audio, {}, ""};
            auto card = std::make_shared<CaptureDevice>(std::move(description));
            bool removed = action == "remove";
            if (removed)
                card->setDisconnected();
            // Other actions, such as "change", are not reported.
            if (report && (removed || action == "add"))
                report({removed ? MediaDeviceEvent::Kind::Disconnected : MediaDeviceEvent::Kind::Connected, card});
        }
    }

    void reportBusy(const std::shared_ptr<CaptureDevice>& device)
    {
        if (!device)
            return;
        {
            std::lock_guard lock(mutex);
            auto same = [&](const std::weak_ptr<CaptureDevice>& weak) { return weak.lock() == device; };
            // A device is listed once for probing. Doubles in becameBusy only set the same mark
            // again.
            if (std::none_of(busy.begin(), busy.end(), same))
                busy.push_back(device);
            becameBusy.push_back(device);
        }
        // The watcher may be asleep without a time limit; the wake-up makes it mark the device and
        // start probing each second.
        if (wake.get() >= 0) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
        } else {
            // Not watching: the device is marked at once.
            device->setInUseByAnotherApplication(true);
        }
    }

    void pollBusy()
    {
        // Strong pointers are collected under the lock so that the nodes can be opened and probed
        // without it.
        std::vector<std::shared_ptr<CaptureDevice>> devices;
        {
            std::lock_guard lock(mutex);
            for (auto& weak : busy) {
                if (auto device = weak.lock())
                    devices.push_back(device);
            }
        }
        std::vector<std::shared_ptr<CaptureDevice>> done;
        for (const auto& device : devices) {
            // A disconnected device counts as gone without opening its path, which may by now
            // belong to another camera.
            Claim claim = device->isConnected() ? tryClaim(device->backendPath()) : Claim::Gone;
            if (claim == Claim::Busy)
                continue;
            done.push_back(device);
            // Clearing the mark is what lets the waiting V4L2CaptureSource leave its loop and open
            // the node again.
            device->setInUseByAnotherApplication(false);
        }
        std::lock_guard lock(mutex);
        // The list may have grown during the probing, so finished devices are looked up by
        // pointer; entries whose device no longer exists are dropped as well.
        busy.erase(std::remove_if(busy.begin(), busy.end(),
                       [&](const std::weak_ptr<CaptureDevice>& weak) {
                           auto device = weak.lock();
                           return !device || std::find(done.begin(), done.end(), device) != done.end();
                       }),
            busy.end());
    }
};

LinuxMediaDeviceProvider::LinuxMediaDeviceProvider() : m_state(std::make_shared<State>())
{
    m_state->context = udev_new();
    // The State owns the authorization, which owns this function. A strong pointer here would be a
    // cycle, and the State would never be freed.
    std::weak_ptr<State> state = m_state;
    m_state->authorization = std::make_unique<LinuxMediaAuthorization>([state] {
        auto locked = state.lock();
        return locked ? videoNodeAccess(locked->context) : std::vector<VideoNodeAccess>();
    });
}

LinuxMediaDeviceProvider::~LinuxMediaDeviceProvider()
{
    // The watcher works on a plain reference to the State, so it must be joined before the context
    // and the State go away.
    stopWatching();
    if (m_state->context)
        udev_unref(m_state->context);
}

bool LinuxMediaDeviceProvider::hasUdev() const
{
    return m_state->context != nullptr;
}

bool LinuxMediaDeviceProvider::isWatching() const
{
    // True from the start of the thread until stopWatching has joined it.
    return m_state->watcher.joinable();
}

std::vector<std::shared_ptr<CaptureDevice>> LinuxMediaDeviceProvider::devicesWithMediaType(MediaType type)
{
    State& state = *m_state;
    std::vector<std::shared_ptr<CaptureDevice>> devices;
    if (type == MediaType::Video) {
        // rescanVideo takes the mutex itself, so it is locked here only afterwards.
        state.rescanVideo(state.context);
        std::lock_guard lock(state.mutex);
        for (const auto& [id, device] : state.videos)
            devices.push_back(device);
        // The map is ordered by id; sorting by node number gives the order of the nodes instead.
        std::sort(devices.begin(), devices.end(),
            [](const auto& a, const auto& b) { return nodeNumber(a->backendPath()) < nodeNumber(b->backendPath()); });
        return devices;
    }
    // Qt Multimedia lists microphones only with an application object.
    if (!QCoreApplication::instance())
        return devices;
    auto cards = scanSoundCards(state.context);
    std::lock_guard lock(state.mutex);
    state.cards = cards;
    // The indices belong to the card list just replaced and would point at the wrong cards.
    state.audioCards.clear();
    std::map<std::string, std::shared_ptr<CaptureDevice>> next;
    for (const QAudioDevice& input : QMediaDevices::audioInputs()) {
        std::string id = input.id().toStdString();
        auto card = soundCardForAudioDevice(id, cards);
        if (card)
            state.audioCards[id] = *card;
        auto old = state.audios.find(id);
        std::shared_ptr<CaptureDevice> device;
        // A known id keeps its object, so a device held by a caller stays the listed one.
        if (old != state.audios.end()) {
            device = old->second;
        } else {
            // A microphone matched to a card takes the card's transport; otherwise its id is all
            // there is to judge by.
            std::uint32_t transport = card ? cards[*card].transportType : transportTypeOfCardlessAudioDevice(id);
            CaptureDevice::Description description {
                id, input.description().toStdString(), transport, MediaType::Audio, {}, id};
            device = std::make_shared<CaptureDevice>(std::move(description));
        }
        state.qtAudioDevices[id] = input;
        next[id] = device;
        devices.push_back(device);
    }
    for (auto& [id, device] : state.audios) {
        // Callers may still hold the object of a microphone that is gone, so it is marked before
        // the map drops it.
        if (!next.count(id))
            device->setDisconnected();
    }
    state.audios = std::move(next);
    return devices;
}

std::optional<Value::Dictionary> LinuxMediaDeviceProvider::usbDevicePropertiesWithLocationID(std::uint32_t locationID)
{
    // Devices whose location could not be read also have 0, so a search for it could answer the
    // wrong one.
    if (locationID == 0)
        return std::nullopt;
    std::optional<Value::Dictionary> found;
    forEachDevice(m_state->context, "usb", [&](udev_device* device) {
        // The subsystem lists interfaces as well as whole devices, and only the latter are wanted.
        // The enumeration cannot be ended early, so later devices are passed over once one is
        // found.
        if (found || text(udev_device_get_devtype(device)) != "usb_device")
            return;
        auto identity = usbIdentity(device);
        if (identity && identity->locationID == locationID)
            found = identity->properties();
    });
    return found;
}

std::optional<Value::Dictionary> LinuxMediaDeviceProvider::usbDevicePropertiesOfAudioDevice(const std::string& uniqueID)
{
    std::lock_guard lock(m_state->mutex);
    // The index was stored by the last listing of microphones, so an id not listed then has no
    // answer.
    auto card = m_state->audioCards.find(uniqueID);
    if (card == m_state->audioCards.end() || card->second >= m_state->cards.size())
        return std::nullopt;
    return m_state->cards[card->second].usbProperties;
}

std::shared_ptr<CaptureDeviceInput> LinuxMediaDeviceProvider::deviceInputWithDevice(
    const std::shared_ptr<CaptureDevice>& device, Error* error)
{
    if (!device || !device->isConnected()) {
        setError(error, makeError(kPOSIXErrorDomain, ENODEV, "the device is gone"));
        return nullptr;
    }
    if (device->hasMediaType(MediaType::Video)) {
        // Opens the node once so that a failure reaches the caller as an error with its errno. The
        // probe closes when this block ends, and the source opens the node again on its own
        // thread.
        FileDescriptor probe(::open(device->backendPath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (probe.get() < 0) {
            setError(error, makeError(kPOSIXErrorDomain, errno, "the video node cannot be opened"));
            return nullptr;
        }
        // The callback holds both weakly, so a running capture does not keep the State alive, and
        // a report after the provider is gone does nothing.
        std::weak_ptr<CaptureDevice> weak = device;
        std::weak_ptr<State> state = m_state;
        auto source = std::make_unique<V4L2CaptureSource>(device, [weak, state] {
            if (auto locked = state.lock())
                locked->reportBusy(weak.lock());
        });
        return std::make_shared<CaptureDeviceInput>(device, std::move(source));
    }
    std::lock_guard lock(m_state->mutex);
    // The Qt device is stored while microphones are listed, so devicesWithMediaType must have been
    // called for audio first.
    auto input = m_state->qtAudioDevices.find(device->uniqueID());
    if (input == m_state->qtAudioDevices.end()) {
        setError(error, makeError(kPOSIXErrorDomain, ENODEV, "the microphone is not listed"));
        return nullptr;
    }
    return std::make_shared<CaptureDeviceInput>(device, std::make_unique<QtAudioCaptureSource>(input->second));
}

MediaAuthorization& LinuxMediaDeviceProvider::authorization()
{
    return *m_state->authorization;
}

void LinuxMediaDeviceProvider::startWatching(EventHandler handler)
{
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        // The handler is replaced even when the watcher already runs; receive reads it anew for
        // each event.
        state.handler = std::move(handler);
    }
    if (state.watcher.joinable() || !state.context)
        return;
    // Made before the thread starts, since watch polls it from its first pass.
    state.wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (state.wake.get() < 0)
        return;
    state.stopping = false;
    state.watcher = std::thread([&state] { state.watch(); });
}

void LinuxMediaDeviceProvider::stopWatching()
{
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        // With the handler cleared, an event received from now on is not reported. One already in
        // progress uses its own copy and finishes before the join.
        state.handler = nullptr;
        state.stopping = true;
    }
    if (state.wake.get() >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(state.wake.get(), &one, sizeof one);
    }
    // The handler runs on the watcher thread, so calling stopWatching from it would make the
    // thread join itself. When nothing is being watched this does nothing.
    if (state.watcher.joinable())
        state.watcher.join();
}

void LinuxMediaDeviceProvider::reportBusy(const std::shared_ptr<CaptureDevice>& device)
{
    m_state->reportBusy(device);
}

std::string videoNodeOfUsbLocation(std::uint32_t locationID)
{
    if (locationID == 0)
        return {};
    // A context of its own lets this run on any thread without sharing the provider's.
    udev* context = udev_new();
    if (!context)
        return {};
    std::string found;
    for (const VideoNode& node : scanVideoNodes(context)) {
        // The scan keeps one node per USB camera, the lowest-numbered one that captures. The path
        // is answered even if the node could not be opened.
        if (node.usb && node.usb->locationID == locationID) {
            found = node.devnode;
            break;
        }
    }
    udev_unref(context);
    return found;
}

} // namespace platform
