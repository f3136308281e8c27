/*
 * Takes camera frames and sound from the capture sessions and turns them into one movie. Each
 * buffer hops from its output's handler to its own capture queue, where it gets a host-clock
 * stamp, and from there to the writing queue, where limits, thinning, crop and the muxer follow in
 * turn. The capture queues read just m_hasWriter and the stored error to decide whether to pass a
 * buffer on; the muxer itself is touched on the writing queue alone. Starting waits for that
 * queue, while stopping is queued behind the buffers already handed over. A failure during writing
 * is stored and reported, but the movie is closed by stopWriter or the destructor.
 */
#include "04_Quillan/Camera/ZAMMovieFileWriter.h"
#include "04_Quillan/Camera/ZAMSessionManager.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Free space must stay above this many bytes (so 40 MiB or more).
constexpr std::uint64_t kMinimumFreeBytes = 0x27FFFFF;
// Both limits are in seconds of recording, not of movie: 108000 s of time-lapse, played 30 times
// faster, also gives 3600 s of movie.
constexpr double kMaximumDuration = 3600.0;
constexpr double kMaximumTimeLapseDuration = 108000.0;
constexpr float kThinnedThreshold = 0.1f;
constexpr float kTimeLapseThreshold = 1.0f;
constexpr double kThinnedFrameDuration = 1.0 / 10.0;
constexpr double kTimeLapseFrameDuration = 1.0 / 30.0;
constexpr double kTimeLapseSpeed = 30.0;
constexpr double kClockStep = 0.001;

double seconds(platform::Clock::SteadyTime time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// The recorder's video: pictures of any size while nothing is recorded (the view asks for its own), the
// camera's whole picture while a movie is written.
class RecorderVideoOutput : public platform::VideoDataOutput {
public:
    explicit RecorderVideoOutput(std::shared_ptr<const std::atomic<bool>> recording) : m_recording(std::move(recording))
    {
    }
    platform::WantedVideoSize wantedVideoSize() const override
    {
        if (*m_recording)
            return std::nullopt;
        return platform::VideoPixelSize {};
    }

private:
    // Shared ownership of the flag, rather than a pointer to the writer, lets a session that still
    // holds this output ask for a size after the writer is gone.
    std::shared_ptr<const std::atomic<bool>> m_recording;
};

} // namespace

ZAMMovieFileWriter::ZAMMovieFileWriter() : ZAMMovieFileWriter(Options {})
{
}

ZAMMovieFileWriter::ZAMMovieFileWriter(Options options) : m_options(std::move(options))
{
}

ZAMMovieFileWriter::~ZAMMovieFileWriter()
{
    // The order matters: first the outputs are detached so that no new buffers come in, then the
    // queues are drained, and then the muxer is closed. The delegate is not told about this
    // finish.
    disposeSession();
    waitUntilIdle();
    // A recording still running is finished, so that the movie stays playable.
    m_writingQueue.sync([this] {
        if (m_writer && m_writer->status() == platform::MovieMuxer::Status::Writing)
            m_writer->finish(m_lastFrameTime.value_or(m_startTime.value_or(0.0)));
        m_writer.reset();
    });
}

// ---- Set-up ------------------------------------------------------------------------------------------

void ZAMMovieFileWriter::setSessionManager(ZAMSessionManager* sessionManager)
{
    m_sessionManager = sessionManager;
}

// The handlers capture this writer as a plain pointer, so disposeSession must clear them before
// the writer goes away. The outputs reach the sessions only if setSessionManager was called first;
// without a manager they are created but stay unattached.
void ZAMMovieFileWriter::createSession()
{
    m_audioDataOutput = std::make_shared<platform::AudioDataOutput>();
    m_audioDataOutput->setSampleBufferHandler(
        [this](const platform::AudioBuffer& buffer) { captureOutputDidOutputAudio(buffer); });
    m_videoDataOutput = std::make_shared<RecorderVideoOutput>(m_recordsWholePictures);
    m_videoDataOutput->setSampleBufferHandler(
        [this](const platform::VideoFrame& frame) { captureOutputDidOutputVideo(frame); });
    if (!m_sessionManager)
        return;
    m_sessionManager->audioSession()->addOutput(m_audioDataOutput);
    m_sessionManager->videoSession()->addOutput(m_videoDataOutput);
}

void ZAMMovieFileWriter::disposeSession()
{
    // The newest frame belongs to the writing queue, so it is dropped there and not on the calling
    // thread. A second call, such as the destructor's after an explicit one, finds no outputs and
    // no manager and skips those steps.
    m_writingQueue.async([this] { m_sampleBufferRef.reset(); });
    // After the handlers are cleared no delivery reaches this writer any more.
    if (m_videoDataOutput)
        m_videoDataOutput->setSampleBufferHandler(nullptr);
    if (m_audioDataOutput)
        m_audioDataOutput->setSampleBufferHandler(nullptr);
    if (m_sessionManager) {
        if (m_audioDataOutput)
            m_sessionManager->removeOutput(m_audioDataOutput);
        if (m_videoDataOutput)
            m_sessionManager->removeOutput(m_videoDataOutput);
    }
    {
        std::lock_guard lock(m_setupMutex);
        m_audioDeviceInput.reset();
        m_videoDeviceInput.reset();
    }
    m_audioDataOutput.reset();
    m_videoDataOutput.reset();
    m_sessionManager = nullptr;
}

void ZAMMovieFileWriter::setVideoDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input)
{
    std::lock_guard lock(m_setupMutex);
    m_videoDeviceInput = std::move(input);
}

void ZAMMovieFileWriter::setAudioDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input)
{
    std::lock_guard lock(m_setupMutex);
    m_audioDeviceInput = std::move(input);
    // The old device's rate and channels must not shape the next sound track. Until a buffer with
    // a usable format arrives from the new input, a recording that starts gets no audio settings.
    m_audioFormat.reset();
}

void ZAMMovieFileWriter::setKyrnoCamera(bool kyrno)
{
    m_isKyrnoCamera = kyrno;
}

// Takes the same output off the sessions and adds it again, so its sample handler stays in place.
// Does nothing before createSession or without a session manager.
void ZAMMovieFileWriter::replaceAudioDataOutput()
{
    if (!m_sessionManager || !m_audioDataOutput)
        return;
    m_sessionManager->removeOutput(m_audioDataOutput);
    platform::CaptureSession* session = m_sessionManager->audioSession();
    session->beginConfiguration();
    session->addOutput(m_audioDataOutput);
    session->commitConfiguration();
}

// Arms one flag for the whole check and one for each medium. checkCanRecording clears them as
// buffers arrive, so the delegate hears at most once for each arming.
void ZAMMovieFileWriter::setCheckCanRecording(bool check)
{
    std::lock_guard lock(m_setupMutex);
    m_checkCanRecording = check;
    m_checkVideoCanRecording = check;
    m_checkAudioCanRecording = check;
}

void ZAMMovieFileWriter::setCameraViewSettingDocRectVisRect(
    double magnification, const platform::Rect& documentRect, const platform::Rect& visibleRect)
{
    // The three values are stored under one lock because addVideoFrame reads them together; a
    // frame cropped with the zoom of one view state and the rectangles of another would show the
    // wrong part.
    std::lock_guard lock(m_setupMutex);
    m_magnification = magnification;
    m_docRect = documentRect;
    m_visRect = visibleRect;
}

void ZAMMovieFileWriter::setDeviceWasDisconnected(bool disconnected)
{
    // While this is set, arriving buffers get a stamp but are then dropped. startSession clears
    // it.
    m_deviceWasDisconnected = disconnected;
}

void ZAMMovieFileWriter::setDelegate(std::weak_ptr<ZAMMovieFileWriterDelegate> delegate)
{
    std::lock_guard lock(m_setupMutex);
    m_delegate = std::move(delegate);
}

// The caller gets a strong reference, which keeps the receiver alive during the callback, and the
// mutex is free again by then, so the receiver may call the setters that lock it.
std::shared_ptr<ZAMMovieFileWriterDelegate> ZAMMovieFileWriter::delegate() const
{
    std::lock_guard lock(m_setupMutex);
    return m_delegate.lock();
}

void ZAMMovieFileWriter::setTimeLapse(bool timeLapse)
{
    m_isTimeLapse = timeLapse;
}

void ZAMMovieFileWriter::setRecordingStartTime(double seconds)
{
    // Must be on the same host clock as currentTimeInterval, because isWritable subtracts the two.
    // Starting a recording overwrites it, so a caller's own value has to be set after the start.
    m_recordingStartTime = seconds;
}

std::optional<platform::VideoFrame> ZAMMovieFileWriter::newestFrame()
{
    std::optional<platform::VideoFrame> frame;
    m_writingQueue.sync([this, &frame] {
        if (m_sampleBufferRef)
            frame = m_sampleBufferRef->frame;
    });
    return frame;
}

void ZAMMovieFileWriter::waitUntilIdle()
{
    // The capture queues come first because their work posts to the writing queue; drained the
    // other way round, steps posted late would still be waiting on return.
    m_videoQueue.sync([] {});
    m_audioQueue.sync([] {});
    m_writingQueue.sync([this] {
        if (m_writer)
            m_writer->waitForBacklog();
    });
}

// ---- Clocks and limits -------------------------------------------------------------------------------

double ZAMMovieFileWriter::currentTimeInterval(bool video)
{
    // Each clock has its own mutex, so sound and video do not hold each other up. The video clock
    // is read from the video queue and also from the writing queue, by the length test and the
    // gate. With a last answer of 12.000, a reading of 11.998 gives 12.001.
    std::mutex& mutex = video ? m_videoClockMutex : m_audioClockMutex;
    double& last = video ? m_timeIntervalForVideo : m_timeIntervalForAudio;
    std::lock_guard lock(mutex);
    double now = seconds(m_options.clock->steadyNow());
    if (now <= last)
        now = last + kClockStep;
    last = now;
    return now;
}

// The first failing test decides the error: unreadable free space, then a full disk, then the
// length. Both bounds are exact: 41943039 free bytes fail and 41943040 pass, and a length of
// exactly 3600 s still passes.
bool ZAMMovieFileWriter::isWritable(platform::Error* error)
{
    std::optional<platform::Error> failure;
    platform::Error readError;
    const std::optional<std::uint64_t> freeBytes = m_options.freeSpace(m_outputURL.parent_path(), &readError);
    if (!freeBytes) {
        failure = readError;
    } else if (*freeBytes <= kMinimumFreeBytes) {
        failure = platform::makeError(
            kZAMMovieFileWriterErrorDomain, kZAMMovieFileWriterErrorDiskFull, "the disk is too full to record");
    } else {
        const double length = currentTimeInterval(true) - m_recordingStartTime.load();
        if (length > (m_isTimeLapse ? kMaximumTimeLapseDuration : kMaximumDuration))
            failure = platform::makeError(kZAMMovieFileWriterErrorDomain,
                kZAMMovieFileWriterErrorMaximumDurationReached, "the recording reached its longest length");
    }
    if (failure)
        platform::setError(error, *failure);
    return !failure;
}

std::optional<std::uint64_t> ZAMMovieFileWriter::freeSpaceOfFolder(const fs::path& folder, platform::Error* error)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        platform::setError(error, platform::makeError(platform::kPOSIXErrorDomain, errno, std::strerror(errno)));
        return std::nullopt;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before the product so that a large disk cannot overflow a narrower type.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

// ---- Crop --------------------------------------------------------------------------------------------

platform::Rect ZAMMovieFileWriter::rectConverterMagnificationDocRectVisRect(
    const platform::Rect& frameRect, double m, const platform::Rect& docRect, const platform::Rect& visRect)
{
    // The fraction is 1 when the document's origin is 0 and falls to 0 when it is scrolled by the
    // whole excess width. A document no wider than the visible part takes 0, which also avoids
    // dividing by zero.
    const double fx = visRect.width() >= docRect.width()
        ? 0.0
        : (docRect.minX() - (visRect.width() - docRect.width())) / (docRect.width() - visRect.width());
    const double fy = visRect.height() >= docRect.height()
        ? 0.0
        : (docRect.minY() - (visRect.height() - docRect.height())) / (docRect.height() - visRect.height());
    const double w = frameRect.width();
    const double h = frameRect.height();
    // Gives the enlarged picture's rectangle as it lies over the frame. For w = 640, m = 2, a
    // document 1280 wide at x = -320 and 640 visible, fx is 0.5, so x is 0.5 * (640 - 1280) = -320
    // and the width is 1280. At m = 1 the origin is 0 whatever the scroll position, which gives
    // the whole frame.
    return platform::Rect((1.0 - fx) * (w - m * w), (1.0 - fy) * (h - m * h), m * w, m * h);
}

platform::VideoFrame ZAMMovieFileWriter::createFilteredImage(
    const platform::VideoFrame& frame, const platform::Rect& converted, double m)
{
    // An unchanged view costs no pixel copy, and the frame keeps its own row stride. A zoom of
    // zero or less is caught here because the loops divide by it.
    const platform::Rect whole(0, 0, frame.width, frame.height);
    if (converted == whole || !frame.pixels || m <= 0.0)
        return frame;
    // Output pixel (u, v) in y-up terms shows the frame's point ((u - ox) / m, (v - oy) / m).
    const int width = frame.width;
    const int height = frame.height;
    auto pixels = std::make_shared<platform::Bytes>(static_cast<std::size_t>(width) * height * 4);
    const std::uint8_t* source = frame.pixels->data();
    for (int row = 0; row < height; ++row) {
        // Rows are stored from the top while the rectangle counts upwards, so the row is flipped,
        // mapped and flipped back. For height 480, m = 2 and minY = -240, row 0 gives upY = 359.75
        // and source row 120.
        const double upY = (height - row - 0.5 - converted.minY()) / m;
        const int sourceRow = std::clamp(static_cast<int>(std::floor(height - upY)), 0, height - 1);
        const std::uint8_t* sourceLine = source + static_cast<std::size_t>(sourceRow) * frame.bytesPerRow;
        std::uint8_t* line = pixels->data() + static_cast<std::size_t>(row) * width * 4;
        for (int column = 0; column < width; ++column) {
            // Samples the nearest pixel at the column's centre: for width 640, m = 2 and minX =
            // -320, columns 0 and 639 read source columns 160 and 479, the middle half. The clamp
            // repeats edge pixels where the rectangle does not cover the output.
            const double x = (column + 0.5 - converted.minX()) / m;
            const int sourceColumn = std::clamp(static_cast<int>(std::floor(x)), 0, width - 1);
            std::memcpy(line + column * 4, sourceLine + sourceColumn * 4, 4);
        }
    }
    platform::VideoFrame result = frame;
    // The new rows are packed without padding, so the stride copied from the source frame no
    // longer applies.
    result.bytesPerRow = width * 4;
    result.pixels = std::move(pixels);
    return result;
}

// ---- Incoming buffers (capture queues) ---------------------------------------------------------------

void ZAMMovieFileWriter::captureOutputDidOutputVideo(const platform::VideoFrame& frame)
{
    m_videoQueue.async([this, frame] { videoBufferArrived(frame); });
}

void ZAMMovieFileWriter::captureOutputDidOutputAudio(const platform::AudioBuffer& buffer)
{
    m_audioQueue.async([this, buffer] { audioBufferArrived(buffer); });
}

void ZAMMovieFileWriter::videoBufferArrived(platform::VideoFrame frame)
{
    auto stamped = std::make_shared<StampedFrame>();
    // The duration comes from the camera's own stamps, so it must be taken before the stamp is
    // replaced by host time. The first frame has duration 0, and so has one whose camera time runs
    // backwards.
    if (m_previousCameraTime)
        stamped->duration = static_cast<float>(std::max(0.0, frame.presentationTime - *m_previousCameraTime));
    m_previousCameraTime = frame.presentationTime;
    frame.presentationTime = currentTimeInterval(true);
    stamped->frame = std::move(frame);
    if (m_deviceWasDisconnected)
        return;
    checkCanRecording(true);
    std::shared_ptr<const StampedFrame> newest = stamped;
    // Kept even when nothing is recorded, so that a recording can open with a picture already at
    // hand.
    m_writingQueue.async([this, newest] { m_sampleBufferRef = newest; });
    // An early exit that spares the writing queue. passesWritingChecks looks at the muxer again
    // there, since a stop may run before the queued step does.
    if (!m_hasWriter || hasError())
        return;
    m_writingQueue.async([this, newest] { writeVideoStep(*newest); });
}

void ZAMMovieFileWriter::audioBufferArrived(platform::AudioBuffer buffer)
{
    buffer.presentationTime = currentTimeInterval(false);
    if (m_deviceWasDisconnected)
        return;
    {
        // The format is noted before any recording runs because createWriter needs it when it
        // opens the movie. Buffers without a rate or channels leave the last known format in
        // place.
        std::lock_guard lock(m_setupMutex);
        if (m_audioDeviceInput && buffer.sampleRate > 0 && buffer.channelCount > 0)
            m_audioFormat = platform::MovieAudioSettings {buffer.sampleRate, 16, buffer.channelCount};
    }
    checkCanRecording(false);
    if (!m_hasWriter || hasError())
        return;
    m_writingQueue.async([this, buffer = std::move(buffer)] { writeAudioStep(buffer); });
}

void ZAMMovieFileWriter::checkCanRecording(bool video)
{
    bool report = false;
    {
        std::lock_guard lock(m_setupMutex);
        // A medium counts as ready once its own buffer arrives or when it has no input. With no
        // audio input, the first video frame therefore clears both flags and reports at once.
        if (m_checkVideoCanRecording && (!m_videoDeviceInput || video))
            m_checkVideoCanRecording = false;
        if (m_checkAudioCanRecording && (!m_audioDeviceInput || !video))
            m_checkAudioCanRecording = false;
        if (m_checkCanRecording && !m_checkVideoCanRecording && !m_checkAudioCanRecording) {
            m_checkCanRecording = false;
            report = true;
        }
    }
    // Called after the lock is released, because delegate() takes the same mutex. The flags were
    // changed under it, so just one of the two capture queues reports.
    if (report)
        if (auto receiver = delegate())
            receiver->fileWriterCanRecording();
}

bool ZAMMovieFileWriter::hasError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_error.has_value();
}

// ---- Writing steps (writing queue) -------------------------------------------------------------------

void ZAMMovieFileWriter::failWith(const platform::Error& error)
{
    // The first error is kept and reported even when a later one arrives, so a full disk is not
    // hidden by the muxer failure that follows it. The muxer is left open here; closing it is the
    // work of stopSteps.
    platform::Error reported;
    {
        std::lock_guard lock(m_errorMutex);
        if (!m_error)
            m_error = error;
        reported = *m_error;
    }
    if (auto receiver = delegate())
        receiver->fileWriterWillFinishRecordingToOutputFileAtURLError(m_outputURL, reported);
}

bool ZAMMovieFileWriter::passesWritingChecks(bool needsSessionStart)
{
    if (!m_writer)
        return false;
    using Status = platform::MovieMuxer::Status;
    if (m_writer->status() == Status::Failed) {
        failWith(m_writer->error().value_or(platform::Error {}));
        return false;
    }
    // A muxer that is neither failed nor writing, or sound that comes before the session start, is
    // turned away without an error.
    if (m_writer->status() != Status::Writing || (needsSessionStart && !m_startTime))
        return false;
    platform::Error limit;
    if (!isWritable(&limit)) {
        failWith(limit);
        return false;
    }
    return true;
}

void ZAMMovieFileWriter::writeVideoStep(const StampedFrame& stamped)
{
    // A frame the muxer has no room for is dropped before the gate, so its duration does not count
    // towards the next threshold. Time-lapse is tested first and so overrides the Kyrno setting.
    if (!passesWritingChecks(false) || !m_writer->isReadyForVideo())
        return;
    if (m_isTimeLapse)
        gateFrame(stamped, Gate::TimeLapse);
    else if (m_isKyrnoCamera)
        addVideoFrame(stamped.frame, stamped.frame.presentationTime, stamped.duration);
    else
        gateFrame(stamped, Gate::Thinned);
}

void ZAMMovieFileWriter::writeAudioStep(const platform::AudioBuffer& buffer)
{
    // Sound from before the session start is dropped.
    if (!passesWritingChecks(true) || m_isTimeLapse || !m_writer->hasAudioInput() || !m_writer->isReadyForAudio())
        return;
    if (!m_writer->appendAudio(buffer, buffer.presentationTime))
        failWith(m_writer->error().value_or(platform::Error {}));
}

// Time-lapse squeezes the distance from the session start: with a start of 100 s, a frame at 160 s
// is placed at 100 + 60 / 30 = 102 s. Thinned frames keep real time.
double ZAMMovieFileWriter::convertedPresentationTime(double presentationTime, Gate gate) const
{
    if (gate == Gate::Thinned)
        return presentationTime;
    const double start = m_startTime.value_or(presentationTime);
    return start + (presentationTime - start) / kTimeLapseSpeed;
}

void ZAMMovieFileWriter::gateFrame(const StampedFrame& stamped, Gate gate)
{
    const float threshold = gate == Gate::Thinned ? kThinnedThreshold : kTimeLapseThreshold;
    // The sum includes the duration of the frame last written, and the first frame of a recording
    // always passes. At 0.04 s a frame, the sum is 0.04, 0.08 and then 0.12 when the next three
    // frames are tested, so the third of them is written.
    if (m_writeFrames != 0 && m_captureDuration < threshold) {
        m_captureDuration += stamped.duration;
        return;
    }
    m_captureDuration = 0.0f;
    // The stamp is drawn when the frame is written, not when it arrived, so it lies after the
    // video clock's earlier answers.
    const double now = currentTimeInterval(true);
    addVideoFrame(stamped.frame, convertedPresentationTime(now, gate),
        gate == Gate::Thinned ? kThinnedFrameDuration : kTimeLapseFrameDuration);
    ++m_writeFrames;
    m_captureDuration += stamped.duration;
}

bool ZAMMovieFileWriter::addVideoFrame(const platform::VideoFrame& shown, double presentationTime, double duration)
{
    // A frame made smaller for the view before the recording asked for whole pictures is made whole.
    const std::optional<platform::VideoFrame> whole = platform::fullSizeVideoFrame(shown);
    // A picture that cannot be made whole is skipped and counts as success, so it does not end the
    // recording.
    if (!whole)
        return true;
    const platform::VideoFrame& frame = *whole;
    double magnification = 1.0;
    platform::Rect docRect;
    platform::Rect visRect;
    {
        std::lock_guard lock(m_setupMutex);
        magnification = m_magnification;
        docRect = m_docRect;
        visRect = m_visRect;
    }
    // Kept even if the muxer cannot take it now, because appendLastVideoFrame repeats this cropped
    // picture at the end.
    m_pixelBufferRef = createFilteredImage(frame,
        rectConverterMagnificationDocRectVisRect(
            platform::Rect(0, 0, frame.width, frame.height), magnification, docRect, visRect),
        magnification);
    bool appended = true;
    // Tested here as well because appendFirstVideoFrame arrives without a test of its own.
    if (m_writer->isReadyForVideo()) {
        appended = m_writer->appendVideo(*m_pixelBufferRef, presentationTime, duration);
        if (appended)
            m_lastFrameTime = presentationTime;
    }
    if (!appended)
        failWith(m_writer->error().value_or(platform::Error {}));
    return appended;
}

// ---- Start and stop ----------------------------------------------------------------------------------

bool ZAMMovieFileWriter::startWriterToOutputFileURL(const fs::path& url)
{
    bool started = false;
    if (!m_writingQueue.sync([this, &url, &started] { started = startSteps(url); }))
        return false;
    return started;
}

// Clears what an earlier recording left, builds the muxer and starts its session; a failure at
// either step leaves no writer behind. m_hasWriter is set only after both succeed, so the capture
// queues post no writing steps to a half-built writer.
bool ZAMMovieFileWriter::startSteps(const fs::path& url)
{
    m_writeFrames = 0;
    m_captureDuration = 0.0f;
    m_startTime.reset();
    m_timeStamp.reset();
    m_lastFrameTime.reset();
    disposeWriter();
    if (!createWriter(url) || !startSession()) {
        disposeWriter();
        return false;
    }
    m_hasWriter = true;
    *m_recordsWholePictures = true;
    appendFirstVideoFrame();
    if (auto receiver = delegate())
        receiver->fileWriterDidStartRecordingToOutputFileAtURL(m_outputURL);
    return true;
}

bool ZAMMovieFileWriter::createWriter(const fs::path& url)
{
    std::shared_ptr<platform::CaptureDeviceInput> videoInput;
    std::optional<platform::MovieAudioSettings> audio;
    {
        std::lock_guard lock(m_setupMutex);
        videoInput = m_videoDeviceInput;
        if (m_audioDeviceInput && !m_isTimeLapse)
            audio = m_audioFormat;
    }
    if (!videoInput)
        return false;
    platform::MovieVideoSettings video;
    const platform::CaptureDeviceFormat format = videoInput->device()->activeFormat();
    video.width = format.width;
    video.height = format.height;
    // When the device's format names no size, the newest frame supplies it.
    if ((video.width <= 0 || video.height <= 0) && m_sampleBufferRef) {
        video.width = m_sampleBufferRef->frame.width;
        video.height = m_sampleBufferRef->frame.height;
    }
    m_writer = m_options.makeMuxer();
    m_outputURL = url;
    return m_writer && m_writer->open(url, video, audio, nullptr);
}

bool ZAMMovieFileWriter::startSession()
{
    m_deviceWasDisconnected = false;
    if (m_writer->status() == platform::MovieMuxer::Status::Writing)
        return false;
    {
        // Both clocks are set back under both locks, so a lead gained through added 0.001 s steps
        // does not carry over into the new recording. scoped_lock takes the two mutexes without
        // risk of deadlock.
        std::scoped_lock lock(m_videoClockMutex, m_audioClockMutex);
        m_timeIntervalForVideo = 0.0;
        m_timeIntervalForAudio = 0.0;
    }
    const double start = currentTimeInterval(true);
    // The length limit counts from here until the camera window gives its own start time, so no
    // buffer measures from 0 or from the last recording.
    m_recordingStartTime = start;
    if (!m_writer->startSession(start))
        return false;
    m_startTime = start;
    m_timeStamp = start;
    return true;
}

void ZAMMovieFileWriter::appendFirstVideoFrame()
{
    // The movie opens with the kept frame instead of waiting for the next one. m_writeFrames is 0
    // here, so the gate lets it through.
    if (!m_sampleBufferRef)
        return;
    if (m_isTimeLapse)
        gateFrame(*m_sampleBufferRef, Gate::TimeLapse);
    else if (m_isKyrnoCamera)
        addVideoFrame(m_sampleBufferRef->frame, m_sampleBufferRef->frame.presentationTime, m_sampleBufferRef->duration);
    else
        gateFrame(*m_sampleBufferRef, Gate::Thinned);
}

// Returns at once. Frames queued earlier are still written, and the result comes through the
// delegate.
void ZAMMovieFileWriter::stopWriter()
{
    m_writingQueue.async([this] { stopSteps(); });
}

// Repeats the last picture at the moment of stopping, so the movie lasts until then and does not
// end at the last thinned frame. In time-lapse, a start of 100 s and a stop at 190 s place it at
// 103 s. If the append fails, m_lastFrameTime stays at the frame before.
void ZAMMovieFileWriter::appendLastVideoFrame()
{
    if (!m_pixelBufferRef || !m_startTime)
        return;
    const double now = currentTimeInterval(true);
    if (m_isKyrnoCamera && !m_isTimeLapse) {
        if (m_writer->appendVideo(*m_pixelBufferRef, now, 0.0))
            m_lastFrameTime = now;
        return;
    }
    const Gate gate = m_isTimeLapse ? Gate::TimeLapse : Gate::Thinned;
    const double presentationTime = convertedPresentationTime(now, gate);
    if (!m_writer->isReadyForVideo())
        return;
    if (m_writer->appendVideo(*m_pixelBufferRef, presentationTime,
            gate == Gate::Thinned ? kThinnedFrameDuration : kTimeLapseFrameDuration)) {
        ++m_writeFrames;
        m_lastFrameTime = presentationTime;
    }
}

void ZAMMovieFileWriter::stopSteps()
{
    if (m_writer && m_writer->status() == platform::MovieMuxer::Status::Writing) {
        appendLastVideoFrame();
        // Without a final frame the movie ends at the last frame written.
        if (!m_writer->finish(m_lastFrameTime.value_or(m_startTime.value_or(0.0)))) {
            // An error from the recording itself takes precedence over one from closing the movie.
            std::lock_guard lock(m_errorMutex);
            if (!m_error)
                m_error = m_writer->error().value_or(platform::Error {});
        }
    }
    m_writeFrames = 0;
    m_captureDuration = 0.0f;
    m_startTime.reset();
    m_timeStamp.reset();
    m_pixelBufferRef.reset();
    // Copied out because disposeWriter clears the stored error, and because the delegate is called
    // without the mutex held. The delegate is told of the finish even if no writer was open.
    std::optional<platform::Error> error;
    {
        std::lock_guard lock(m_errorMutex);
        error = m_error;
    }
    const fs::path url = m_outputURL;
    if (auto receiver = delegate())
        receiver->fileWriterDidFinishRecordingToOutputFileAtURLError(url, error);
    disposeWriter();
}

void ZAMMovieFileWriter::disposeWriter()
{
    // Cleared first, so the capture queues stop posting steps before the muxer goes. Nothing is
    // finished here; a movie to be kept must have been closed by stopSteps.
    m_hasWriter = false;
    *m_recordsWholePictures = false;
    {
        std::lock_guard lock(m_errorMutex);
        m_error.reset();
    }
    m_writer.reset();
}
