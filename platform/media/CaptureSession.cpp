/*
 * Carries frames and sound from device inputs to outputs, and works out how large the pictures
 * need to be. The session compares the inputs it should run with those it has started and stops or
 * starts the difference; each started input gets a sink that leads back into the session. The
 * capture threads then hand each frame or buffer to the outputs of the matching media type. The
 * output list is shared with those threads and has a mutex, while the input lists and the
 * configuration depth have none and belong to the controlling thread.
 */
#include "platform/media/CaptureSession.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Boxes of 640x360 and 320x480 combine to 640x480, into which a picture fitted for either also
// fits.
WantedVideoSize combinedWantedVideoSize(const WantedVideoSize& first, const WantedVideoSize& second)
{
    if (!first || !second)
        return std::nullopt;
    return VideoPixelSize {std::max(first->width, second->width), std::max(first->height, second->height)};
}

VideoPixelSize wantedPictureSize(VideoPixelSize source, const WantedVideoSize& wanted)
{
    if (!wanted || wanted->width <= 0 || wanted->height <= 0 || source.width <= 0 || source.height <= 0)
        return source;
    // The tighter side decides: 1920x1080 into a 1280x1280 box gives the smaller of 0.667 and
    // 1.185, so the picture becomes 1280x720.
    const double scale = std::min(double(wanted->width) / source.width, double(wanted->height) / source.height);
    if (scale >= 1.0)
        return source;
    // Rounding can reach zero for very flat pictures: 4000x2 into 100x100 scales by 0.025, and the
    // height of 0.05 is raised to 1.
    return {std::clamp(std::int32_t(std::lround(source.width * scale)), 1, source.width),
        std::clamp(std::int32_t(std::lround(source.height * scale)), 1, source.height)};
}

VideoPixelSize sourceSizeOf(const VideoFrame& frame)
{
    if (frame.sourceSize.width > 0 && frame.sourceSize.height > 0)
        return frame.sourceSize;
    return {frame.width, frame.height};
}

std::optional<VideoFrame> fullSizeVideoFrame(const VideoFrame& frame)
{
    if (!frame.original)
        return frame;
    std::optional<VideoFrame> full = frame.original->fullSizeFrame();
    if (full) {
        // The remade picture takes over the number and time of the delivered frame, so it stands
        // for the same moment in the capture.
        full->frameNumber = frame.frameNumber;
        full->presentationTime = frame.presentationTime;
    }
    return full;
}

CaptureDeviceInput::CaptureDeviceInput(std::shared_ptr<CaptureDevice> device, std::unique_ptr<CaptureSource> source)
    : m_device(std::move(device)), m_source(std::move(source))
{
}

CaptureDeviceInput::~CaptureDeviceInput()
{
    stop();
}

void CaptureDeviceInput::start(CaptureSink sink)
{
    std::lock_guard lock(m_mutex);
    // A second start while running is ignored and its sink dropped; the first sink stays in use.
    if (m_running || !m_source)
        return;
    m_running = true;
    m_source->start(std::move(sink));
}

void CaptureDeviceInput::stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return;
    m_running = false;
    // The source joins its capture thread here with the mutex held, so a sink callback must not
    // call start, stop or isRunning on this input.
    m_source->stop();
}

bool CaptureDeviceInput::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void VideoDataOutput::setSampleBufferHandler(std::function<void(const VideoFrame&)> handler)
{
    // A delivery holds the same mutex during the handler call, so after this returns the former
    // handler is neither running nor called again. For the same reason a handler must not replace
    // itself.
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void VideoDataOutput::deliverVideo(const VideoFrame& frame)
{
    std::lock_guard lock(m_mutex);
    if (m_handler)
        m_handler(frame);
}

void AudioDataOutput::setSampleBufferHandler(std::function<void(const AudioBuffer&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void AudioDataOutput::deliverAudio(const AudioBuffer& buffer)
{
    std::lock_guard lock(m_mutex);
    if (m_handler)
        m_handler(buffer);
}

CaptureSession::~CaptureSession()
{
    stopRunning();
}

void CaptureSession::beginConfiguration()
{
    ++m_configurationDepth;
}

void CaptureSession::commitConfiguration()
{
    if (m_configurationDepth == 0)
        return;
    // Configurations nest: the outermost commit is the one that counts and applies the changes.
    if (--m_configurationDepth == 0) {
        ++m_commits;
        applyInputs();
    }
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const
{
    if (!input || !input->device() || !input->device()->isConnected())
        return false;
    return std::none_of(m_inputs.begin(), m_inputs.end(),
        [&](const auto& held) { return held == input || held->device() == input->device(); });
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    if (!canAddInput(input))
        return;
    m_inputs.push_back(input);
    // Outside a configuration the change takes effect at once; inside one it waits for the commit.
    if (m_configurationDepth == 0)
        applyInputs();
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    auto found = std::find(m_inputs.begin(), m_inputs.end(), input);
    if (found == m_inputs.end())
        return;
    m_inputs.erase(found);
    if (m_configurationDepth == 0)
        applyInputs();
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const
{
    std::lock_guard lock(m_outputMutex);
    return output && std::find(m_outputs.begin(), m_outputs.end(), output) == m_outputs.end();
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output)
{
    // Must come before the lock below, because canAddOutput takes the same non-recursive mutex.
    if (!canAddOutput(output))
        return;
    std::lock_guard lock(m_outputMutex);
    m_outputs.push_back(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output)
{
    std::lock_guard lock(m_outputMutex);
    m_outputs.erase(std::remove(m_outputs.begin(), m_outputs.end(), output), m_outputs.end());
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const
{
    std::lock_guard lock(m_outputMutex);
    // Delivery walks this copy without holding the mutex, so a slow output does not block changes
    // to the list. The shared pointers keep an output alive until the frame in progress has been
    // delivered.
    return m_outputs;
}

void CaptureSession::startRunning()
{
    if (m_running)
        return;
    // Set before applyInputs, which reads it to decide what should run.
    m_running = true;
    applyInputs();
}

void CaptureSession::stopRunning()
{
    if (!m_running)
        return;
    m_running = false;
    applyInputs();
}

// Stops the started inputs that are no longer wanted, then starts the wanted ones. Stopping joins
// their capture threads, so no delivery reaches this session for an input it let go.
void CaptureSession::applyInputs()
{
    // A stopped session wants no inputs, so the same comparison serves for starting, stopping and
    // reconfiguring.
    std::vector<std::shared_ptr<CaptureDeviceInput>> wanted = m_running ? m_inputs : decltype(m_inputs) {};
    for (auto it = m_startedInputs.begin(); it != m_startedInputs.end();) {
        if (std::find(wanted.begin(), wanted.end(), *it) == wanted.end()) {
            (*it)->stop();
            it = m_startedInputs.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& input : wanted) {
        if (std::find(m_startedInputs.begin(), m_startedInputs.end(), input) != m_startedInputs.end())
            continue;
        m_startedInputs.push_back(input);
        // The sink holds a plain pointer to this session; the destructor stops the inputs before
        // the session's members go.
        input->start(CaptureSink {[this](const VideoFrame& frame) { deliverVideo(frame); },
            [this](const AudioBuffer& buffer) { deliverAudio(buffer); }, [this] { return wantedVideoSize(); }});
    }
}

void CaptureSession::deliverVideo(const VideoFrame& frame)
{
    for (const auto& output : outputs()) {
        if (output->mediaType() == MediaType::Video)
            output->deliverVideo(frame);
    }
}

WantedVideoSize CaptureSession::wantedVideoSize() const
{
    std::lock_guard lock(m_outputMutex);
    // The empty box is neutral: combined with 640x360 it gives 640x360. Starting from none instead
    // would force the source's size on every output.
    WantedVideoSize wanted = VideoPixelSize {};
    for (const auto& output : m_outputs)
        if (output->mediaType() == MediaType::Video)
            wanted = combinedWantedVideoSize(wanted, output->wantedVideoSize());
    return wanted;
}

void CaptureSession::deliverAudio(const AudioBuffer& buffer)
{
    for (const auto& output : outputs()) {
        if (output->mediaType() == MediaType::Audio)
            output->deliverAudio(buffer);
    }
}

} // namespace platform
