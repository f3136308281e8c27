#pragma once

#include "platform/foundation/Bytes.h"
#include "platform/media/CaptureDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One video frame in BGRA order (bytes blue, green, red, alpha), rows of `bytesPerRow` bytes.
struct VideoFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerRow = 0;
    std::shared_ptr<const Bytes> pixels;
    std::uint64_t frameNumber = 0;
    // Seconds since the capture started.
    double presentationTime = 0.0;
};

// Interleaved signed 16-bit samples.
struct AudioBuffer {
    std::int32_t sampleRate = 0;
    std::int32_t channelCount = 0;
    std::vector<std::int16_t> samples;
    double presentationTime = 0.0;
};

// Where a running source delivers, on its own capture thread.
struct CaptureSink {
    std::function<void(const VideoFrame&)> video;
    std::function<void(const AudioBuffer&)> audio;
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

    int m_configurationDepth = 0;
    int m_commits = 0;
    bool m_running = false;
    std::vector<std::shared_ptr<CaptureDeviceInput>> m_inputs;
    std::vector<std::shared_ptr<CaptureDeviceInput>> m_startedInputs;
    mutable std::mutex m_outputMutex;
    std::vector<std::shared_ptr<CaptureOutput>> m_outputs;
};

} // namespace platform
