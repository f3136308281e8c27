/*
 * Stands in for cameras, microphones and the access prompt with generated pictures and sound. The
 * provider keeps a list of entries, each pairing a device object with the spec it came from, and
 * answers lookups and USB properties from that list. An input gets a source whose own thread
 * renders a frame or a tone chunk per period and pushes it into the sink. Pictures and samples
 * depend only on their size or rate and a counter, so the same arguments give the same data again.
 * Provider and authorization each guard their state with a mutex and call handlers and answers
 * after releasing it.
 */
#include "platform/media/SyntheticMediaDevices.h"
#include "platform/media/UsbIdentity.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>

namespace platform {

namespace {

// Digits 0-9 as 3x5 bitmaps, one row of three bits per entry, top row first.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// Runs `produce` on a thread of its own every `period` until stopped.
class PeriodicThread {
public:
    // A joinable std::thread must not be destroyed, so the destructor joins it.
    ~PeriodicThread() { stop(); }

    void start(std::function<std::chrono::microseconds()> period, std::function<void()> produce)
    {
        // Joins an earlier run first: assigning to a joinable std::thread would end the program,
        // and once it is joined m_stopping can be reset without the lock.
        stop();
        m_stopping = false;
        m_thread = std::thread([this, period = std::move(period), produce = std::move(produce)] {
            auto next = std::chrono::steady_clock::now();
            std::unique_lock lock(m_mutex);
            while (!m_stopping) {
                // The lock is dropped while producing, so stop() can set the flag during a slow
                // frame instead of waiting for the mutex.
                lock.unlock();
                produce();
                lock.lock();
                // The deadline advances from the previous deadline, not from now, so production
                // time doesn't add up as drift. With a 20 ms period and 5 ms of work the wait is
                // about 15 ms; after an overrun the wait returns at once until the schedule is
                // caught up. The period is asked for under the lock, so that function must not
                // call stop().
                next += period();
                m_wake.wait_until(lock, next, [this] { return m_stopping; });
            }
        });
    }

    // Returns once the running call of `produce` has ended, so nothing is delivered afterwards. It
    // must not be called from `produce` itself, since a thread cannot join itself. Calling it
    // twice or before start() does no harm.
    void stop()
    {
        {
            // Setting the flag under the mutex keeps the notification from falling between the
            // thread's check of the flag and its wait, which would delay the stop by up to a
            // period.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

// The picture of a frame drawn smaller, drawn again at the camera's size.
class SyntheticOriginal : public VideoFrameOriginal {
public:
    SyntheticOriginal(VideoPixelSize size, std::uint64_t counter) : m_size(size), m_counter(counter) {}
    std::optional<VideoFrame> fullSizeFrame() const override
    {
        // Renders from the counter instead of enlarging the small picture, so the full size shows
        // the same number with sharp edges.
        return renderSyntheticFrame(m_size.width, m_size.height, m_counter);
    }

private:
    VideoPixelSize m_size;
    std::uint64_t m_counter;
};

// Sends numbered test pictures at the device's current format and frame rate. Each start counts
// from 0 again and measures presentation times from that moment.
class SyntheticVideoSource : public CaptureSource {
public:
    explicit SyntheticVideoSource(std::shared_ptr<CaptureDevice> device) : m_device(std::move(device)) {}

    void start(CaptureSink sink) override
    {
        auto begin = std::chrono::steady_clock::now();
        m_thread.start([this] { return framePeriod(); },
            [this, sink = std::move(sink), begin, counter = std::uint64_t(0)]() mutable {
                // Asked for on each frame, so a change of the active format shows in the next
                // picture without a restart.
                CaptureDeviceFormat format = m_device->activeFormat();
                const VideoPixelSize full {
                    format.width > 0 ? format.width : 640, format.height > 0 ? format.height : 480};
                // Drawn at the size the outputs want, as a camera's decoder decodes its pictures smaller.
                const VideoPixelSize size =
                    wantedPictureSize(full, sink.wantedVideoSize ? sink.wantedVideoSize() : WantedVideoSize());
                VideoFrame frame = renderSyntheticFrame(size.width, size.height, counter);
                // Only a reduced picture carries its source size and a way back to the full one;
                // at full size the frame is already the original.
                if (!(size == full)) {
                    frame.sourceSize = full;
                    frame.original = std::make_shared<SyntheticOriginal>(full, counter);
                }
                // The number is advanced only after the picture and its original took the old
                // value, so the drawn digits, the frame number and the full-size picture agree.
                frame.frameNumber = counter++;
                frame.presentationTime =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                if (sink.video)
                    sink.video(frame);
            });
    }
    void stop() override { m_thread.stop(); }

private:
    // The device's chosen minimum frame duration comes first, then the highest rate of the
    // format's first range, then 30 frames a second. A duration of 1000/30000 s becomes 33333
    // microseconds, the fraction being cut off. The thread asks after each frame, so a new rate
    // takes effect while running.
    std::chrono::microseconds framePeriod() const
    {
        double seconds = m_device->activeVideoMinFrameDuration().seconds();
        if (seconds <= 0.0) {
            CaptureDeviceFormat format = m_device->activeFormat();
            double rate = format.videoSupportedFrameRateRanges.empty()
                ? 30.0
                : format.videoSupportedFrameRateRanges.front().maxFrameRate;
            seconds = rate > 0.0 ? 1.0 / rate : 1.0 / 30.0;
        }
        return std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6));
    }

    std::shared_ptr<CaptureDevice> m_device;
    // Declared after m_device so that it is destroyed first: its thread is joined while the device
    // its functions use still exists.
    PeriodicThread m_thread;
};

class SyntheticToneSource : public CaptureSource {
public:
    static constexpr std::int32_t SampleRate = 48000;
    // A fiftieth of a second, 48000 / 50 = 960 samples, which matches the 20000 microsecond period
    // below; changing one without the other makes sound run faster or slower than real time.
    static constexpr std::int32_t ChunkFrames = SampleRate / 50;

    void start(CaptureSink sink) override
    {
        m_thread.start([] { return std::chrono::microseconds(20000); },
            [sink = std::move(sink), first = std::uint64_t(0)]() mutable {
                AudioBuffer buffer = renderSyntheticTone(SampleRate, first, ChunkFrames);
                // The running sample index is the tone's only state: chunks start at 0, 960, 1920
                // and so on, which keeps the wave unbroken across their borders.
                first += ChunkFrames;
                if (sink.audio)
                    sink.audio(buffer);
            });
    }
    void stop() override { m_thread.stop(); }

private:
    PeriodicThread m_thread;
};

} // namespace

Bytes renderSyntheticJPEG(std::int32_t width, std::int32_t height, std::uint64_t counter, int quality)
{
    const VideoFrame frame = renderSyntheticFrame(width, height, counter);
    // The image only wraps the frame's bytes, so `frame` has to live until the save is done.
    // Format_RGB32 is a 32-bit word per pixel, which lies in memory as B, G, R, A on a
    // little-endian machine.
    const QImage picture(frame.pixels->data(), frame.width, frame.height, frame.bytesPerRow, QImage::Format_RGB32);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return Bytes(encoded.begin(), encoded.end());
}

VideoFrame renderSyntheticFrame(std::int32_t width, std::int32_t height, std::uint64_t counter)
{
    // A zero or negative size becomes 1, so there is at least one pixel to draw.
    width = std::max(width, 1);
    height = std::max(height, 1);
    auto pixels = std::make_shared<Bytes>(std::size_t(width) * height * 4);
    Bytes& p = *pixels;
    // BGRA of the quarters: red, green / blue, yellow. The first row of each half is drawn, the others copied.
    constexpr std::uint8_t quarters[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 255, 255, 255}};
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = p.data() + std::size_t(y) * rowBytes;
        // Within a half all rows are alike, so a row copies the one above it. Rows 0 and height /
        // 2 are the ones drawn pixel by pixel: row 0 has no row above, and the other is where the
        // colours change.
        if (y != 0 && y != height / 2) {
            std::memcpy(row, row - rowBytes, rowBytes);
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x) {
            // The index is 2 for the lower half plus 1 for the right half: in a 640x480 picture, x
            // = 400, y = 100 gives 0 + 1, green.
            const std::uint8_t* colour = quarters[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            std::memcpy(row + std::size_t(x) * 4, colour, 4);
        }
    }
    std::string digits = std::to_string(counter);
    // Digits grow with the picture, one bitmap dot being height / 40 pixels and at least 1. At
    // height 480 the scale is 12, so a digit is 36 wide and 60 high.
    int scale = std::max(1, height / 40);
    // Each digit takes four dots, three and a gap, and the gap after the last is taken off: "10"
    // at scale 12 is 2 * 48 - 12 = 84 pixels, which puts `left` at 278 in a width of 640.
    int textWidth = int(digits.size()) * 4 * scale - scale;
    int left = (width - textWidth) / 2;
    int top = (height - 5 * scale) / 2;
    for (std::size_t d = 0; d < digits.size(); ++d) {
        const auto& glyph = kDigits[digits[d] - '0'];
        for (int row = 0; row < 5 * scale; ++row) {
            for (int column = 0; column < 3 * scale; ++column) {
                // Bit 4 is the left dot of a row, 2 the middle, 1 the right. At scale 12, column
                // 15 gives 4 >> 1 = 2, the middle dot.
                if (!(glyph[row / scale] & (4 >> (column / scale))))
                    continue;
                int x = left + int(d) * 4 * scale + column;
                int y = top + row;
                // A long number can be wider than a small picture: seven digits at scale 1 need 27
                // pixels, so in a width of 20 `left` is -3. The test drops the dots outside, which
                // would otherwise land in other rows or beyond the buffer.
                if (x >= 0 && x < width && y >= 0 && y < height)
                    std::fill_n(p.begin() + (std::size_t(y) * width + x) * 4, 4, std::uint8_t(255));
            }
        }
    }
    return VideoFrame {width, height, width * 4, std::move(pixels), counter, 0.0, {}, nullptr};
}

AudioBuffer renderSyntheticTone(std::int32_t sampleRate, std::uint64_t first, std::int32_t frames)
{
    // A negative count gives an empty buffer. The time comes from the sample index, so first = 960
    // at 48000 is 0.02 s, whenever the chunk is really made.
    AudioBuffer buffer {sampleRate, 1, std::vector<std::int16_t>(std::max(frames, 0)), double(first) / sampleRate};
    for (std::int32_t i = 0; i < frames; ++i) {
        // The phase follows from the absolute index, not from the place in the chunk, so
        // neighbouring chunks join without a click. The peak of 8000 stays well inside 16 bits.
        double t = double(first + i) / sampleRate;
        buffer.samples[i] =
            static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * t)));
    }
    return buffer;
}

int SyntheticMediaAuthorization::authorizationStatusForMediaType(MediaType type)
{
    std::lock_guard lock(m_mutex);
    auto found = m_status.find(type);
    // A type whose status was never set counts as authorized, so a prompt appears only after
    // setStatus has asked for one.
    return found == m_status.end() ? Authorized : found->second;
}

void SyntheticMediaAuthorization::requestAccessForMediaType(MediaType type, std::function<void(bool)> answer)
{
    std::lock_guard lock(m_mutex);
    // Two lists: m_requests keeps the history for requests(), while m_pending holds the callbacks
    // until answerRequest takes them out.
    m_requests.push_back(type);
    m_pending.emplace_back(type, std::move(answer));
}

void SyntheticMediaAuthorization::setChosenVideoDevice(std::optional<std::string> uniqueID)
{
    std::lock_guard lock(m_mutex);
    m_chosenVideoDevice = std::move(uniqueID);
}

std::optional<std::string> SyntheticMediaAuthorization::chosenVideoDevice() const
{
    std::lock_guard lock(m_mutex);
    return m_chosenVideoDevice;
}

void SyntheticMediaAuthorization::setStatus(MediaType type, int status)
{
    std::lock_guard lock(m_mutex);
    m_status[type] = status;
}

std::vector<MediaType> SyntheticMediaAuthorization::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool SyntheticMediaAuthorization::hasPendingRequest(MediaType type) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.first == type; });
}

// Plays the user's reply to the oldest waiting request of that type; later ones of the same type
// stay pending. False means none was waiting, and the status is then unchanged.
bool SyntheticMediaAuthorization::answerRequest(MediaType type, bool granted)
{
    std::function<void(bool)> answer;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.first == type; });
        if (found == m_pending.end())
            return false;
        answer = std::move(found->second);
        m_pending.erase(found);
        // The status changes before the callback runs, so a callback that asks for it sees the new
        // value.
        m_status[type] = granted ? Authorized : Denied;
    }
    // Called on this thread with the mutex released, so the callback may query the status or make
    // another request.
    answer(granted);
    return true;
}

std::unique_ptr<SyntheticMediaDeviceProvider> SyntheticMediaDeviceProvider::demonstration()
{
    auto provider = std::make_unique<SyntheticMediaDeviceProvider>();
    // Builds ranges with a single fixed rate each, where shortest and longest frame time are
    // equal. The rate is scaled by 1000 to keep fractions: 30.0 becomes 1000/30000 s.
    auto rates = [](std::initializer_list<double> maxima) {
        std::vector<FrameRateRange> ranges;
        for (double rate : maxima)
            ranges.push_back({rate, rate, {1000, std::int32_t(std::lround(rate * 1000))},
                {1000, std::int32_t(std::lround(rate * 1000))}});
        return ranges;
    };
    std::vector<CaptureDeviceFormat> makerFormats;
    // Two subtypes times four sizes make eight formats, each offering three rates.
    for (std::uint32_t subtype : {MediaSubType::JPEGOpenDML, MediaSubType::YCbCr420VideoRange}) {
        for (auto [w, h] : {std::pair {1920, 1080}, {1280, 720}, {1280, 960}, {640, 480}})
            makerFormats.push_back({subtype, w, h, rates({30.0, 15.0, 10.0}), 0});
    }
    // Camera and microphone share this location and identity, which marks them as parts of one USB
    // device; the webcam below has a location of its own so that a lookup by location tells them
    // apart.
    constexpr std::uint32_t cameraLocation = 0x01100000;
    provider->addDevice({"Document Camera QRT4", MediaType::Video, makerFormats,
        UsbIdentity {MakerUsbIdentity::VendorID, MakerUsbIdentity::ProductIDQRT4, cameraLocation,
            "Document Camera QRT4", "QRT4-000001"},
        ""});
    provider->addDevice({"Document Camera QRT4", MediaType::Audio, {},
        UsbIdentity {MakerUsbIdentity::VendorID, MakerUsbIdentity::ProductIDQRT4, cameraLocation,
            "Document Camera QRT4", "QRT4-000001"},
        "synthetic:audio:document-camera"});
    provider->addDevice({"Webcam", MediaType::Video,
        {{MediaSubType::YCbCr420VideoRange, 640, 480, rates({30.0}), 0},
            {MediaSubType::JPEGOpenDML, 1280, 720, rates({30.0}), 0}},
        UsbIdentity {0xF1E6, 0x0001, 0x01200000, "Webcam", std::nullopt}, ""});
    provider->addDevice({"Built-in Microphone", MediaType::Audio, {}, std::nullopt, "synthetic:audio:built-in"});
    return provider;
}

// Adds a device silently, with no event to the handler; connectDevice is the variant that reports.
std::shared_ptr<CaptureDevice> SyntheticMediaDeviceProvider::addDevice(DeviceSpec spec)
{
    std::lock_guard lock(m_mutex);
    CaptureDevice::Description description;
    description.localizedName = spec.localizedName;
    description.mediaType = spec.mediaType;
    description.formats = spec.formats;
    // An explicit transport type wins; otherwise a USB identity means USB and its absence means
    // built in.
    description.transportType = spec.transportType != 0 ? spec.transportType
        : spec.usb                                      ? TransportType::USB
                                                        : TransportType::BuiltIn;
    // Only USB cameras derive their id from location, vendor and product, so the same camera at
    // the same place gets the same id again. Other devices without an id take the next number. The
    // id is written back to the spec so that entry and device agree.
    if (spec.uniqueID.empty()) {
        spec.uniqueID = spec.usb && spec.mediaType == MediaType::Video
            ? usbVideoUniqueID(spec.usb->locationID, spec.usb->vendorID, spec.usb->productID)
            : "synthetic:" + std::to_string(m_nextOwnID++);
    }
    description.uniqueID = spec.uniqueID;
    description.backendPath = "synthetic:" + spec.uniqueID;
    auto device = std::make_shared<CaptureDevice>(std::move(description));
    m_entries.push_back({std::move(spec), device, 0});
    return device;
}

std::shared_ptr<CaptureDevice> SyntheticMediaDeviceProvider::connectDevice(DeviceSpec spec)
{
    auto device = addDevice(std::move(spec));
    // report() locks the mutex itself, which works because addDevice has released it by now.
    report({MediaDeviceEvent::Kind::Connected, device});
    return device;
}

bool SyntheticMediaDeviceProvider::disconnectDevice(const std::string& uniqueID)
{
    std::shared_ptr<CaptureDevice> device;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(
            m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.device->uniqueID() == uniqueID; });
        if (found == m_entries.end())
            return false;
        device = found->device;
        m_entries.erase(found);
    }
    // Done after the entry is gone and before the event, so a handler finds the device marked as
    // disconnected and no longer in the lists.
    device->setDisconnected();
    report({MediaDeviceEvent::Kind::Disconnected, device});
    return true;
}

std::shared_ptr<CaptureDevice> SyntheticMediaDeviceProvider::device(const std::string& uniqueID) const
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (entry.device->uniqueID() == uniqueID)
            return entry.device;
    }
    return nullptr;
}

int SyntheticMediaDeviceProvider::inputCount(const std::string& uniqueID) const
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (entry.device->uniqueID() == uniqueID)
            return entry.inputs;
    }
    return 0;
}

std::vector<std::shared_ptr<CaptureDevice>> SyntheticMediaDeviceProvider::devicesWithMediaType(MediaType type)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<CaptureDevice>> devices;
    for (const Entry& entry : m_entries) {
        if (entry.device->hasMediaType(type))
            devices.push_back(entry.device);
    }
    return devices;
}

std::optional<Value::Dictionary> SyntheticMediaDeviceProvider::usbDevicePropertiesWithLocationID(
    std::uint32_t locationID)
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries) {
        const auto& usb = entry.spec.usb;
        // Camera and microphone of one unit match the same location; the first entry answers for
        // both.
        if (usb && usb->locationID == locationID)
            return usbDeviceProperties(
                usb->vendorID, usb->productID, usb->locationID, usb->productName, usb->serialNumber);
    }
    return std::nullopt;
}

std::optional<Value::Dictionary> SyntheticMediaDeviceProvider::usbDevicePropertiesOfAudioDevice(
    const std::string& uniqueID)
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries) {
        const auto& usb = entry.spec.usb;
        if (usb && entry.device->hasMediaType(MediaType::Audio) && entry.device->uniqueID() == uniqueID)
            return usbDeviceProperties(
                usb->vendorID, usb->productID, usb->locationID, usb->productName, usb->serialNumber);
    }
    return std::nullopt;
}

std::shared_ptr<CaptureDeviceInput> SyntheticMediaDeviceProvider::deviceInputWithDevice(
    const std::shared_ptr<CaptureDevice>& device, Error* error)
{
    {
        std::lock_guard lock(m_mutex);
        // Compares the object, not its id: after a disconnect and reconnect with the same id, the
        // old device object is refused and only the new one opens.
        auto found =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.device == device; });
        if (found == m_entries.end() || found->spec.inputFails) {
            setError(error, makeError(kPOSIXErrorDomain, ENODEV, "the device cannot be opened"));
            return nullptr;
        }
        // Counts inputs successfully handed out for inputCount(); a refused one isn't counted. The
        // count lives in the entry, so it goes when the device is disconnected.
        ++found->inputs;
    }
    std::unique_ptr<CaptureSource> source;
    if (device->hasMediaType(MediaType::Video))
        source = std::make_unique<SyntheticVideoSource>(device);
    else
        source = std::make_unique<SyntheticToneSource>();
    return std::make_shared<CaptureDeviceInput>(device, std::move(source));
}

void SyntheticMediaDeviceProvider::startWatching(EventHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void SyntheticMediaDeviceProvider::stopWatching()
{
    std::lock_guard lock(m_mutex);
    m_handler = nullptr;
}

// Copies the handler under the mutex and calls the copy without it, so a handler can ask the
// provider for its devices. It runs on the thread that connected or disconnected the device; with
// no handler set the event is dropped.
void SyntheticMediaDeviceProvider::report(MediaDeviceEvent event)
{
    EventHandler handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler)
        handler(event);
}

} // namespace platform
