#pragma once

#include "platform/foundation/Error.h"
#include "platform/media/CaptureSession.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace platform {

// The picture track of a movie: Motion-JPEG at the camera format's size.
struct MovieVideoSettings {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The sound track: Apple Lossless at the microphone's rate, bits and channels.
struct MovieAudioSettings {
    std::int32_t sampleRate = 0;
    std::int32_t bitsPerChannel = 16;
    std::int32_t channelCount = 0;
};

// Writes one QuickTime movie. Times are seconds of the host clock; the movie's time 0 is the
// session start. One thread at a time (the recorder's writing queue); the encoding may run on a
// thread of the muxer's own, whose backlog is bounded: an input that is not ready drops what it is
// given instead of waiting.
class MovieMuxer {
public:
    enum class Status { Unknown, Writing, Completed, Failed };

    virtual ~MovieMuxer() = default;

    // Creates the file (never an existing one, never through a symbolic link) and the tracks. A sound
    // track that cannot be made leaves the movie silent (`hasAudioInput` false); the open still succeeds.
    virtual bool open(const std::filesystem::path& path, const MovieVideoSettings& video,
        const std::optional<MovieAudioSettings>& audio, Error* error) = 0;
    virtual bool hasAudioInput() const = 0;
    // Starts writing; samples before `startTime` are not kept.
    virtual bool startSession(double startTime) = 0;
    virtual Status status() const = 0;
    // The failure behind the Failed status.
    virtual std::optional<Error> error() const = 0;

    virtual bool isReadyForVideo() const = 0;
    virtual bool isReadyForAudio() const = 0;
    // A BGRA picture shown from `presentationTime` for `duration` seconds (the next frame's start
    // shortens it). False once the muxer failed.
    virtual bool appendVideo(const VideoFrame& frame, double presentationTime, double duration) = 0;
    virtual bool appendAudio(const AudioBuffer& buffer, double presentationTime) = 0;
    // Ends the movie at `endTime` (the last frame lasts until then) and closes the file, waiting for
    // the backlog.
    virtual bool finish(double endTime) = 0;
    // Waits until what was appended so far is encoded.
    virtual void waitForBacklog() {}
};

// The FFmpeg muxer: "mov" with "mjpeg" (yuvj420p) and "alac", written through an I/O context of our
// own on a file created with O_CREAT | O_EXCL | O_NOFOLLOW.
std::unique_ptr<MovieMuxer> createFFmpegMovieMuxer();

} // namespace platform
