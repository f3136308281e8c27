#pragma once

#include "04_Quillan/Camera/ZAMCameraServices.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/MovieMuxer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Error domain of the writer's limits; the codes are those the camera window tells apart.
inline constexpr const char* kZAMMovieFileWriterErrorDomain = "ZAMMovieFileWriter";
inline constexpr long kZAMMovieFileWriterErrorDiskFull = -11807;
inline constexpr long kZAMMovieFileWriterErrorMaximumDurationReached = -11810;

// The recorder behind the camera window. It hangs a video and an audio data output on the capture
// sessions, keeps the newest video frame, and while a recording runs writes a movie through a
// MovieMuxer: every frame cropped and enlarged to what the zoomed camera view shows, in real time
// for the maker's cameras, thinned to about ten frames a second for others, or as time-lapse (one
// frame per second of camera time, played thirty times faster, no sound). Free space below 40 MiB or
// a recording longer than an hour (30 hours in time-lapse) is recorded as an error and the delegate
// is asked to stop.
//
// Threads: set-up, start and stop on the main thread; frames and sound are re-stamped on the serial
// queues "Video Capture Queue" and "Audio Capture Queue"; the muxer, the counters and the newest
// frame live on "Movie Writing Queue".
class ZAMMovieFileWriter : public ZAMMovieFileWriting {
public:
    struct Options {
        // The host clock that stamps buffers and measures lengths.
        const platform::Clock* clock = &platform::Clock::system();
        std::function<std::unique_ptr<platform::MovieMuxer>()> makeMuxer = platform::createFFmpegMovieMuxer;
        // Free bytes of the file system that holds the folder; none with `error` when it cannot be read.
        std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder, platform::Error* error)>
            freeSpace = freeSpaceOfFolder;
    };

    ZAMMovieFileWriter();
    explicit ZAMMovieFileWriter(Options options);
    ~ZAMMovieFileWriter() override;
    ZAMMovieFileWriter(const ZAMMovieFileWriter&) = delete;
    ZAMMovieFileWriter& operator=(const ZAMMovieFileWriter&) = delete;

    // ---- Set-up (main thread) ----
    void setSessionManager(ZAMSessionManager* sessionManager) override;
    void createSession() override;
    void disposeSession() override;
    void setVideoDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input) override;
    void setAudioDeviceInput(std::shared_ptr<platform::CaptureDeviceInput> input) override;
    void setKyrnoCamera(bool kyrno) override;
    void replaceAudioDataOutput() override;
    void setCheckCanRecording(bool check) override;
    void setCameraViewSettingDocRectVisRect(
        double magnification, const platform::Rect& documentRect, const platform::Rect& visibleRect) override;
    void setDeviceWasDisconnected(bool disconnected) override;

    // ---- Recording (main thread) ----
    void setDelegate(std::weak_ptr<ZAMMovieFileWriterDelegate> delegate) override;
    void setTimeLapse(bool timeLapse) override;
    bool startWriterToOutputFileURL(const std::filesystem::path& url) override;
    void setRecordingStartTime(double seconds) override;
    void stopWriter() override;
    bool isTimeLapse() const { return m_isTimeLapse.load(); }

    // The newest re-stamped camera frame (waits for the writing queue); none before the first frame.
    std::optional<platform::VideoFrame> newestFrame();
    // Waits until the capture queues, then the writing queue and the muxer have done what they were given.
    void waitUntilIdle();

    // ---- Capture entries (any thread; the data outputs call them) ----
    void captureOutputDidOutputVideo(const platform::VideoFrame& frame);
    void captureOutputDidOutputAudio(const platform::AudioBuffer& buffer);

    // ---- Rules ----
    // Host-clock seconds, strictly increasing per clock (video or audio): a reading not later than the
    // clock's last answer gives the last answer plus 0.001 s.
    double currentTimeInterval(bool video);
    // The limit test (writing queue): free space and recording length.
    bool isWritable(platform::Error* error);
    // The part of a W x H frame that the camera view shows, in y-up terms: zoom factor m, document
    // rectangle D, visible rectangle V.
    static platform::Rect rectConverterMagnificationDocRectVisRect(const platform::Rect& frameRect,
        double magnification, const platform::Rect& documentRect, const platform::Rect& visibleRect);
    // The frame scaled by m and moved by the converted rectangle's origin (y-up), at its own size; the
    // frame itself when the rectangle is the whole frame.
    static platform::VideoFrame createFilteredImage(
        const platform::VideoFrame& frame, const platform::Rect& converted, double magnification);
    static std::optional<std::uint64_t> freeSpaceOfFolder(const std::filesystem::path& folder, platform::Error* error);

private:
    struct StampedFrame {
        platform::VideoFrame frame;
        // Camera time since the previous frame, seconds.
        float duration = 0.0f;
    };
    enum class Gate { Thinned, TimeLapse };

    // Capture queues.
    void videoBufferArrived(platform::VideoFrame frame);
    void audioBufferArrived(platform::AudioBuffer buffer);
    void checkCanRecording(bool video);
    // Writing queue.
    // The writer writes and the limits hold; a failure is recorded and reported.
    bool passesWritingChecks(bool needsSessionStart);
    void writeVideoStep(const StampedFrame& stamped);
    void writeAudioStep(const platform::AudioBuffer& buffer);
    bool startSteps(const std::filesystem::path& url);
    bool createWriter(const std::filesystem::path& url);
    bool startSession();
    void appendFirstVideoFrame();
    void gateFrame(const StampedFrame& stamped, Gate gate);
    double convertedPresentationTime(double presentationTime, Gate gate) const;
    bool addVideoFrame(const platform::VideoFrame& frame, double presentationTime, double duration);
    void appendLastVideoFrame();
    void stopSteps();
    void disposeWriter();
    void failWith(const platform::Error& error);
    bool hasError() const;
    std::shared_ptr<ZAMMovieFileWriterDelegate> delegate() const;

    Options m_options;
    ZAMSessionManager* m_sessionManager = nullptr;

    mutable std::mutex m_setupMutex;
    std::weak_ptr<ZAMMovieFileWriterDelegate> m_delegate;
    std::shared_ptr<platform::CaptureDeviceInput> m_videoDeviceInput;
    std::shared_ptr<platform::CaptureDeviceInput> m_audioDeviceInput;
    double m_magnification = 1.0;
    platform::Rect m_docRect;
    platform::Rect m_visRect;
    bool m_checkCanRecording = false;
    bool m_checkVideoCanRecording = false;
    bool m_checkAudioCanRecording = false;
    // The format of the latest sound buffer: the sound track's rate and channels.
    std::optional<platform::MovieAudioSettings> m_audioFormat;

    std::atomic<bool> m_isTimeLapse {false};
    std::atomic<bool> m_isKyrnoCamera {false};
    std::atomic<bool> m_deviceWasDisconnected {false};
    std::atomic<bool> m_hasWriter {false};
    // Whether the camera's pictures are wanted whole (while a movie is written), shared with the video output.
    std::shared_ptr<std::atomic<bool>> m_recordsWholePictures = std::make_shared<std::atomic<bool>>(false);
    std::atomic<double> m_recordingStartTime {0.0};

    mutable std::mutex m_errorMutex;
    std::optional<platform::Error> m_error;

    std::mutex m_videoClockMutex;
    double m_timeIntervalForVideo = 0.0;
    std::mutex m_audioClockMutex;
    double m_timeIntervalForAudio = 0.0;

    std::shared_ptr<platform::VideoDataOutput> m_videoDataOutput;
    std::shared_ptr<platform::AudioDataOutput> m_audioDataOutput;

    // Video capture queue only.
    std::optional<double> m_previousCameraTime;

    // Writing queue only.
    std::unique_ptr<platform::MovieMuxer> m_writer;
    std::filesystem::path m_outputURL;
    std::int32_t m_writeFrames = 0;
    float m_captureDuration = 0.0f;
    std::optional<double> m_startTime;
    std::optional<double> m_timeStamp;
    std::shared_ptr<const StampedFrame> m_sampleBufferRef;
    std::optional<platform::VideoFrame> m_pixelBufferRef;
    std::optional<double> m_lastFrameTime;

    // Last, so that they are joined first, while the state their work uses still exists.
    platform::SerialQueue m_writingQueue {"Movie Writing Queue"};
    platform::SerialQueue m_videoQueue {"Video Capture Queue"};
    platform::SerialQueue m_audioQueue {"Audio Capture Queue"};
};
