/*
 * Carries USB Video Class control requests out as V4L2 ioctls on a video node. A request target
 * copies the caller's request and queues it for its worker thread, where the translator finds the
 * matching V4L2 control, converts the values and calls the ioctls through a control access object;
 * the bytes then go back to the caller. The target must be opened before a request is sent. One
 * mutex covers the descriptor, the queue and the busy flag that the calling thread and the worker
 * share.
 */
#include "platform/media/UvcV4L2Controls.h"
#include "platform/media/V4L2Formats.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

enum class Entity { CameraTerminal, ProcessingUnit };

// One wire control and the V4L2 controls that hold its value; `count` says how many entries of
// `ids` are in use.
struct Mapping {
    Entity entity;
    std::uint8_t selector;
    std::uint32_t ids[2];
    int count;
};

// The entity is part of the key because selector numbers repeat between the two units: 2 is the
// exposure mode on the camera terminal and brightness on the processing unit.
constexpr Mapping kMappings[] = {
    {Entity::CameraTerminal, UVC_CT_ZOOM_ABSOLUTE_CONTROL, {V4L2_CID_ZOOM_ABSOLUTE}, 1},
    {Entity::CameraTerminal, UVC_CT_AE_MODE_CONTROL, {V4L2_CID_EXPOSURE_AUTO}, 1},
    {Entity::CameraTerminal, UVC_CT_EXPOSURE_TIME_ABSOLUTE_CONTROL, {V4L2_CID_EXPOSURE_ABSOLUTE}, 1},
    {Entity::CameraTerminal, UVC_CT_FOCUS_AUTO_CONTROL, {V4L2_CID_FOCUS_AUTO}, 1},
    {Entity::CameraTerminal, UVC_CT_PANTILT_ABSOLUTE_CONTROL, {V4L2_CID_PAN_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE}, 2},
    {Entity::CameraTerminal, UVC_CT_ROLL_ABSOLUTE_CONTROL, {UvcV4L2Translator::RollControlID}, 1},
    {Entity::CameraTerminal, UVC_CT_PRIVACY_CONTROL, {V4L2_CID_PRIVACY}, 1},
    {Entity::ProcessingUnit, UVC_PU_BRIGHTNESS_CONTROL, {V4L2_CID_BRIGHTNESS}, 1},
    {Entity::ProcessingUnit, UVC_PU_CONTRAST_CONTROL, {V4L2_CID_CONTRAST}, 1},
    {Entity::ProcessingUnit, UVC_PU_GAIN_CONTROL, {V4L2_CID_GAIN}, 1},
    {Entity::ProcessingUnit, UVC_PU_SATURATION_CONTROL, {V4L2_CID_SATURATION}, 1},
    {Entity::ProcessingUnit, UVC_PU_SHARPNESS_CONTROL, {V4L2_CID_SHARPNESS}, 1},
    {Entity::ProcessingUnit, UVC_PU_WHITE_BALANCE_TEMPERATURE_CONTROL, {V4L2_CID_WHITE_BALANCE_TEMPERATURE}, 1},
    {Entity::ProcessingUnit, UVC_PU_WHITE_BALANCE_TEMPERATURE_AUTO_CONTROL, {V4L2_CID_AUTO_WHITE_BALANCE}, 1},
};

// The auto-exposure mode is a bitmap on the wire (1 manual, 2 auto, 4 shutter priority, 8 aperture
// priority) and a menu index in V4L2 (0 auto, 1 manual, 2 shutter priority, 3 aperture priority).
constexpr std::int64_t kExposureBits[] = {2, 1, 4, 8};

std::int64_t exposureBitsFromMenu(std::int64_t index)
{
    return index >= 0 && index < 4 ? kExposureBits[index] : 0;
}

// Only a single known mode bit converts: 8 gives 3, while 0 or a combination such as 3 gives -1.
std::int64_t exposureMenuFromBits(std::int64_t bits)
{
    for (int i = 0; i < 4; ++i) {
        if (kExposureBits[i] == bits)
            return i;
    }
    return -1;
}

// The shift stops at 56 bits because shifting a 64-bit value by 64 or more is undefined. Bytes
// past the eighth repeat the top byte, which continues the sign; -5 in two bytes is FB FF.
void writeLittleEndian(std::uint8_t* data, std::size_t length, std::int64_t value)
{
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * std::min<std::size_t>(i, 7)));
}

std::int64_t readLittleEndian(const std::uint8_t* data, std::size_t length, bool isSigned)
{
    std::uint64_t raw = 0;
    length = std::min<std::size_t>(length, 8);
    for (std::size_t i = 0; i < length; ++i)
        raw |= std::uint64_t(data[i]) << (8 * i);
    // Fills the bits above the value with its sign bit: C0 FF reads as -64 when signed and 65472
    // when not. The length tests keep both shifts below 64 bits.
    if (isSigned && length < 8 && length > 0 && (raw >> (8 * length - 1)) & 1)
        raw |= ~std::uint64_t(0) << (8 * length);
    return static_cast<std::int64_t>(raw);
}

} // namespace

void UvcV4L2Translator::setEntityIDs(std::uint8_t cameraTerminalID, std::uint8_t processingUnitID)
{
    m_cameraTerminal = cameraTerminalID;
    m_processingUnit = processingUnitID;
}

// Works in two phases: first the request is matched to a mapping and its controls are queried,
// then it is carried out. A GET writes to `pData` only after all its values have been obtained, so
// a failed one leaves the buffer as it was.
bool UvcV4L2Translator::handle(UsbDeviceRequest& request, V4L2ControlAccess& controls)
{
    // The high byte of wIndex names the entity and the high byte of wValue the selector; the low
    // bytes play no part here.
    std::uint8_t entityID = request.wIndex >> 8;
    std::uint8_t selector = request.wValue >> 8;
    std::optional<Entity> entity;
    if (entityID == m_cameraTerminal)
        entity = Entity::CameraTerminal;
    else if (entityID == m_processingUnit)
        entity = Entity::ProcessingUnit;
    const Mapping* mapping = nullptr;
    for (const Mapping& m : kMappings) {
        if (entity && m.entity == *entity && m.selector == selector)
            mapping = &m;
    }
    if (!mapping || !request.pData || request.wLength == 0)
        return false;
    if (mapping->ids[0] == RollControlID) {
        // The outcome is kept even when it is a failure, so the driver is asked for the mapping
        // once per translator.
        if (!m_rollMapped)
            m_rollMapped = controls.mapRollControl();
        if (!*m_rollMapped)
            return false;
    }
    bool exposureMode = mapping->ids[0] == V4L2_CID_EXPOSURE_AUTO;
    // Pan and tilt travel as two signed 32-bit values; every other control as one value of wLength bytes.
    std::size_t part = mapping->count == 2 ? 4 : request.wLength;
    // Both halves are accessed at offsets 0 and 4, so a shorter buffer would be overrun.
    if (mapping->count == 2 && request.wLength < 8)
        return false;

    // Both controls are queried before either is written, so a missing or disabled tilt control
    // refuses the request before pan has moved.
    std::vector<V4L2ControlInfo> infos;
    for (int i = 0; i < mapping->count; ++i) {
        auto info = controls.queryControl(mapping->ids[i]);
        if (!info || (info->flags & V4L2_CTRL_FLAG_DISABLED))
            return false;
        infos.push_back(*info);
    }

    if (request.bRequest == UVC_SET_CUR) {
        for (int i = 0; i < mapping->count; ++i) {
            // The wire format carries no sign information, so a negative minimum in the driver's
            // range marks the control as signed.
            std::int64_t value = readLittleEndian(request.pData + i * part, part, infos[i].minimum < 0);
            if (exposureMode)
                value = exposureMenuFromBits(value);
            if (!controls.setControl(mapping->ids[i], value))
                return false;
        }
        request.wLenDone = request.wLength;
        return true;
    }

    std::int64_t values[2] = {0, 0};
    for (int i = 0; i < mapping->count; ++i) {
        const V4L2ControlInfo& info = infos[i];
        switch (request.bRequest) {
        case UVC_GET_CUR: {
            auto value = controls.getControl(mapping->ids[i]);
            if (!value)
                return false;
            values[i] = exposureMode ? exposureBitsFromMenu(*value) : *value;
            break;
        }
        case UVC_GET_MIN: values[i] = info.minimum; break;
        case UVC_GET_MAX: values[i] = info.maximum; break;
        case UVC_GET_RES:
            if (exposureMode) {
                // The resolution of a bitmap control is the set of supported modes, built here
                // from the menu range: indexes 0 to 3 give 2 | 1 | 4 | 8 = 15, and 1 to 3 give 13.
                for (std::int64_t index = info.minimum; index <= info.maximum && index < 4; ++index)
                    values[i] |= exposureBitsFromMenu(index);
            } else {
                values[i] = info.step;
            }
            break;
        case UVC_GET_DEF: values[i] = exposureMode ? exposureBitsFromMenu(info.defaultValue) : info.defaultValue; break;
        case UVC_GET_INFO:
            // Bit 0 means readable, bit 1 writable, bit 2 inactive and bit 3 changing by itself. A
            // control with only the inactive flag gives 1 + 2 + 4 = 7.
            values[i] = ((info.flags & V4L2_CTRL_FLAG_WRITE_ONLY) ? 0 : 0x01) |
                ((info.flags & V4L2_CTRL_FLAG_READ_ONLY) ? 0 : 0x02) |
                ((info.flags & V4L2_CTRL_FLAG_INACTIVE) ? 0x04 : 0) |
                ((info.flags & V4L2_CTRL_FLAG_VOLATILE) ? 0x08 : 0);
            part = request.wLength;
            break;
        default: return false;
        }
        // One set of flags answers for the whole request, so for pan and tilt those of pan are
        // reported.
        if (request.bRequest == UVC_GET_INFO)
            break;
    }
    // Clears the bytes that the values do not cover, as when a pan and tilt buffer is longer than
    // 8 bytes.
    std::memset(request.pData, 0, request.wLength);
    int written = request.bRequest == UVC_GET_INFO ? 1 : mapping->count;
    for (int i = 0; i < written; ++i)
        writeLittleEndian(request.pData + i * part, part, values[i]);
    request.wLenDone = request.wLength;
    return true;
}

namespace {

// Borrows the descriptor and does not close it; whoever creates the object must keep the node open
// while it is in use.
class FileControlAccess : public V4L2ControlAccess {
public:
    explicit FileControlAccess(int fd) : m_fd(fd) {}

    std::optional<V4L2ControlInfo> queryControl(std::uint32_t id) override
    {
        v4l2_queryctrl query {};
        query.id = id;
        if (v4l2Ioctl(m_fd, VIDIOC_QUERYCTRL, &query) != 0)
            return std::nullopt;
        return V4L2ControlInfo {query.minimum, query.maximum, query.step, query.default_value, query.flags};
    }
    std::optional<std::int64_t> getControl(std::uint32_t id) override
    {
        v4l2_control control {id, 0};
        if (v4l2Ioctl(m_fd, VIDIOC_G_CTRL, &control) != 0)
            return std::nullopt;
        return control.value;
    }
    bool setControl(std::uint32_t id, std::int64_t value) override
    {
        // The V4L2 structure holds a signed 32-bit value, so higher bits are dropped.
        v4l2_control control {id, static_cast<std::int32_t>(value)};
        return v4l2Ioctl(m_fd, VIDIOC_S_CTRL, &control) == 0;
    }
    bool mapRollControl() override
    {
        uvc_xu_control_mapping mapping {};
        mapping.id = UvcV4L2Translator::RollControlID;
        // The copy stops one byte short of the zeroed array, which keeps the name terminated.
        std::strncpy(reinterpret_cast<char*>(mapping.name), "Roll, Absolute", sizeof mapping.name - 1);
        // The camera terminal's entity: the USB Video Class's own GUID ending in 1.
        mapping.entity[15] = 1;
        mapping.selector = UVC_CT_ROLL_ABSOLUTE_CONTROL;
        // Size and offset count bits: roll is a signed two-byte value at the start of the
        // control's data.
        mapping.size = 16;
        mapping.offset = 0;
        mapping.v4l2_type = V4L2_CTRL_TYPE_INTEGER;
        mapping.data_type = UVC_CTRL_DATA_TYPE_SIGNED;
        // EEXIST means that the driver already has this mapping, for example from an earlier open
        // of the node, so it counts as success.
        return v4l2Ioctl(m_fd, UVCIOC_CTRL_MAP, &mapping) == 0 || errno == EEXIST;
    }

private:
    int m_fd;
};

// Opens the node for each request and runs the requests on a thread of its own, so that a control
// the device does not answer holds no caller longer than 100 ms.
class V4L2RequestTarget : public UsbRequestTarget {
public:
    explicit V4L2RequestTarget(std::string path) : m_path(std::move(path))
    {
        // Started in the constructor body, when the mutex, queue and flags that run() uses have
        // been initialized.
        m_worker = std::thread([this] { run(); });
    }
    ~V4L2RequestTarget() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // The join waits for a running job however long it takes. Only then may the descriptor be
        // closed, since the job may still be using it.
        m_worker.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open() override
    {
        std::lock_guard lock(m_mutex);
        // A descriptor that is still open is reused, including one that close() had to leave open
        // because of a running request.
        if (m_fd < 0)
            m_fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0;
    }
    void close() override
    {
        std::lock_guard lock(m_mutex);
        // A request still running past its time keeps the node until it returns.
        if (m_fd >= 0 && !m_busy) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    void setEntityIDs(std::uint8_t terminal, std::uint8_t unit) override
    {
        std::lock_guard lock(m_mutex);
        m_translator.setEntityIDs(terminal, unit);
    }

    bool sendRequest(UsbDeviceRequest& request) override
    {
        // The job owns a copy of the data. After a timeout the caller may free its buffer while
        // the job is still writing, so the job must never touch the caller's memory.
        auto data = std::make_shared<std::vector<std::uint8_t>>(request.pData, request.pData + request.wLength);
        auto job = std::make_shared<std::packaged_task<bool()>>([this, request, data]() mutable {
            UsbDeviceRequest copy = request;
            copy.pData = data->data();
            int fd;
            {
                std::lock_guard lock(m_mutex);
                // The number stays valid after the lock is released: close() leaves the node alone
                // while m_busy is set, and the destructor joins the worker first.
                fd = m_fd;
            }
            if (fd < 0)
                return false;
            auto controls = makeV4L2ControlAccess(fd);
            return m_translator.handle(copy, *controls);
        });
        auto result = job->get_future();
        {
            std::lock_guard lock(m_mutex);
            // Refusing while busy keeps at most one job in the queue, so requests do not pile up
            // behind a device that hangs.
            if (m_busy || m_stopping || m_fd < 0)
                return false;
            m_busy = true;
            m_jobs.push_back(job);
        }
        m_wake.notify_all();
        // Giving up does not cancel the job. It runs on in the worker, and m_busy stays set until
        // it returns.
        if (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            return false;
        if (!result.get())
            return false;
        // Reached only on success, so after a failure or timeout the caller's bytes and wLenDone
        // are unchanged.
        std::copy(data->begin(), data->end(), request.pData);
        request.wLenDone = request.wLength;
        return true;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // An empty queue after the wait means that the target is stopping. A job already
            // queued is still run first, so its future gets a result.
            if (m_jobs.empty())
                return;
            auto job = m_jobs.front();
            m_jobs.pop_front();
            // The job runs unlocked; otherwise a slow device would block open(), close() and
            // sendRequest() on the mutex, and the job itself takes that mutex to read the
            // descriptor.
            lock.unlock();
            (*job)();
            lock.lock();
            m_busy = false;
        }
    }

    const std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<std::packaged_task<bool()>>> m_jobs;
    // Set when a job is queued and cleared once it has returned, which can be long after its
    // caller gave up.
    bool m_busy = false;
    bool m_stopping = false;
    // -1 while the node is closed.
    int m_fd = -1;
    UvcV4L2Translator m_translator;
    std::thread m_worker;
};

} // namespace

// The descriptor remains the caller's to close.
std::unique_ptr<V4L2ControlAccess> makeV4L2ControlAccess(int fd)
{
    return std::make_unique<FileControlAccess>(fd);
}

std::shared_ptr<UsbRequestTarget> makeV4L2RequestTarget(std::string nodePath)
{
    return std::make_shared<V4L2RequestTarget>(std::move(nodePath));
}

} // namespace platform
