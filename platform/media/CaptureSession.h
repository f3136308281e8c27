#pragma once

#include "platform/foundation/Bytes.h"
#include "platform/media/CaptureDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

struct VideoFrame;

// A picture's size in pixels.
struct VideoPixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const VideoPixelSize&, const VideoPixelSize&) = default;
};

// The size at which an output wants a source's pictures: none for the source's own size, or a box into which
// the picture is shown aspect-true, so that a picture fitted into it suffices (an empty box: any size).
using WantedVideoSize = std::optional<VideoPixelSize>;
// What two outputs want together: the source's size when one wants it, else the larger of each side.
WantedVideoSize combinedWantedVideoSize(const WantedVideoSize& first, const WantedVideoSize& second);
// The size a source of `source` pixels makes its pictures at for `wanted`: fitted aspect-true into the box, at
// least one pixel a side, never larger than the source; the source's size for none or an empty box.
VideoPixelSize wantedPictureSize(VideoPixelSize source, const WantedVideoSize& wanted);

// Makes the source-size picture of a frame that was delivered smaller (from the compressed picture or the
// source's own drawing); any thread.
class VideoFrameOriginal {
public:
    virtual ~VideoFrameOriginal() = default;
    virtual std::optional<VideoFrame> fullSizeFrame() const = 0;
};

// One video frame in BGRA order (bytes blue, green, red, alpha), rows of `bytesPerRow` bytes.
struct VideoFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerRow = 0;
    std::shared_ptr<const Bytes> pixels;
    std::uint64_t frameNumber = 0;
    // Seconds since the capture started.
    double presentationTime = 0.0;
    // For a frame made smaller than its source makes it: the source's size and what makes the picture at
    // that size. Empty for a frame at its source's size.
    VideoPixelSize sourceSize;
    std::shared_ptr<const VideoFrameOriginal> original;
};

// The size the frame's source makes it at.
VideoPixelSize sourceSizeOf(const VideoFrame& frame);
// The frame at its source's size: itself, or made from its original (none when that fails).
std::optional<VideoFrame> fullSizeVideoFrame(const VideoFrame& frame);

// Interleaved signed 16-bit samples.
struct AudioBuffer {
    std::int32_t sampleRate = 0;
    std::int32_t channelCount = 0;
    std::vector<std::int16_t> samples;
    double presentationTime = 0.0;
};

// Where a running source delivers, on its own capture thread. A video source asks `wantedVideoSize` (when
// set) before it makes each picture, and makes it no larger than the outputs need where that costs less.
struct CaptureSink {
    std::function<void(const VideoFrame&)> video;
    std::function<void(const AudioBuffer&)> audio;
    std::function<WantedVideoSize()> wantedVideoSize;
};

// The running part of an input: a backend's capture thread. `start` begins delivering to the sink,
// `stop` ends it and joins the thread (no delivery after it returns).
class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual void start(CaptureSink sink) = 0;
    virtual void stop() = 0;
};

// A device's input into a session; made by the provider that lists the device.
class CaptureDeviceInput {
public:
    CaptureDeviceInput(std::shared_ptr<CaptureDevice> device, std::unique_ptr<CaptureSource> source);
    ~CaptureDeviceInput();
    CaptureDeviceInput(const CaptureDeviceInput&) = delete;
    CaptureDeviceInput& operator=(const CaptureDeviceInput&) = delete;

    const std::shared_ptr<CaptureDevice>& device() const { return m_device; }

    void start(CaptureSink sink);
    void stop();
    bool isRunning() const;

private:
    std::shared_ptr<CaptureDevice> m_device;
    std::unique_ptr<CaptureSource> m_source;
    mutable std::mutex m_mutex;
    bool m_running = false;
};

// What a session delivers to: data outputs of the recorder, the preview of the camera view. Called
// on the capture threads.
class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;
    virtual MediaType mediaType() const = 0;
    // The size this output wants the pictures at; any thread. The source's own size unless told.
    virtual WantedVideoSize wantedVideoSize() const { return std::nullopt; }
    virtual void deliverVideo(const VideoFrame&) {}
    virtual void deliverAudio(const AudioBuffer&) {}
};

class VideoDataOutput : public CaptureOutput {
public:
    MediaType mediaType() const override { return MediaType::Video; }
    void setSampleBufferHandler(std::function<void(const VideoFrame&)> handler);
    void deliverVideo(const VideoFrame& frame) override;

private:
    std::mutex m_mutex;
    std::function<void(const VideoFrame&)> m_handler;
};

class AudioDataOutput : public CaptureOutput {
public:
    MediaType mediaType() const override { return MediaType::Audio; }
    void setSampleBufferHandler(std::function<void(const AudioBuffer&)> handler);
    void deliverAudio(const AudioBuffer& buffer) override;

private:
    std::mutex m_mutex;
    std::function<void(const AudioBuffer&)> m_handler;
};

// Joins inputs to outputs: while running, every input runs and its frames or sound reach the
// outputs of its media type. Inputs and outputs may change while it runs; a change inside
// begin/commitConfiguration takes effect at the commit. Main thread; the deliveries come on the
// inputs' capture threads.
class CaptureSession {
public:
    CaptureSession() = default;
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    void beginConfiguration();
    void commitConfiguration();
    // How many configurations were committed (a configuration change that was made at all).
    int committedConfigurationCount() const { return m_commits; }

    // Refuses an input it holds already, another input of the same device, and a gone device.
    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    void addInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
    const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return m_inputs; }

    bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<CaptureOutput>& output);
    void removeOutput(const std::shared_ptr<CaptureOutput>& output);
    std::vector<std::shared_ptr<CaptureOutput>> outputs() const;

    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_running; }

private:
    void applyInputs();
    void deliverVideo(const VideoFrame& frame);
    void deliverAudio(const AudioBuffer& buffer);
    // What the video outputs want together; an empty box without any.
    WantedVideoSize wantedVideoSize() const;

    int m_configurationDepth = 0;
    int m_commits = 0;
    bool m_running = false;
    std::vector<std::shared_ptr<CaptureDeviceInput>> m_inputs;
    std::vector<std::shared_ptr<CaptureDeviceInput>> m_startedInputs;
    mutable std::mutex m_outputMutex;
    std::vector<std::shared_ptr<CaptureOutput>> m_outputs;
};

} // namespace platform
