#pragma once

// The muxer of the writer tests: it keeps what it was given in a log that outlives it, and opens,
// starts and takes video as the log says.

#include "platform/media/MovieMuxer.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// What the fake muxer was given, shared with the test after the writer dropped the muxer.
struct MuxerLog {
    struct Picture {
        double presentationTime = 0.0;
        double duration = 0.0;
        platform::VideoFrame frame;
    };
    std::mutex mutex;
    std::filesystem::path path;
    std::optional<platform::MovieAudioSettings> audioSettings;
    std::optional<double> startTime;
    std::optional<double> endTime;
    std::vector<Picture> pictures;
    std::vector<double> sounds;
    bool refuseOpen = false;
    bool videoReady = true;
};

class FakeMuxer : public platform::MovieMuxer {
public:
    explicit FakeMuxer(std::shared_ptr<MuxerLog> log) : m_log(std::move(log)) {}
    bool open(const std::filesystem::path& path, const platform::MovieVideoSettings&,
        const std::optional<platform::MovieAudioSettings>& audio, platform::Error*) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->path = path;
        m_log->audioSettings = audio;
        return !m_log->refuseOpen;
    }
    bool hasAudioInput() const override { return m_log->audioSettings.has_value(); }
    bool startSession(double startTime) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->startTime = startTime;
        m_status = Status::Writing;
        return true;
    }
    Status status() const override { return m_status; }
    std::optional<platform::Error> error() const override { return std::nullopt; }
    bool isReadyForVideo() const override { return m_log->videoReady; }
    bool isReadyForAudio() const override { return true; }
    bool appendVideo(const platform::VideoFrame& frame, double presentationTime, double duration) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->pictures.push_back({presentationTime, duration, frame});
        return true;
    }
    bool appendAudio(const platform::AudioBuffer&, double presentationTime) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->sounds.push_back(presentationTime);
        return true;
    }
    bool finish(double endTime) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->endTime = endTime;
        m_status = Status::Completed;
        return true;
    }

private:
    std::shared_ptr<MuxerLog> m_log;
    Status m_status = Status::Unknown;
};

// A side x side BGRA frame in which every pixel carries its own column in the blue byte and its row
// (top down) in the green byte, so a written frame tells which part of the camera image it shows.
inline platform::VideoFrame coordinateFrame(int side, double cameraTime)
{
    platform::VideoFrame frame;
    frame.width = side;
    frame.height = side;
    frame.bytesPerRow = side * 4;
    auto pixels = std::make_shared<platform::Bytes>(static_cast<std::size_t>(side * side * 4), std::uint8_t {0});
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const auto at = static_cast<std::size_t>(row * frame.bytesPerRow + column * 4);
            (*pixels)[at] = static_cast<std::uint8_t>(column);
            (*pixels)[at + 1] = static_cast<std::uint8_t>(row);
        }
    frame.pixels = std::move(pixels);
    frame.presentationTime = cameraTime;
    return frame;
}

// Column and row of the camera pixel that a written pixel of a coordinate frame shows.
inline std::pair<int, int> sourceOf(const platform::VideoFrame& frame, int column, int row)
{
    const auto at = static_cast<std::size_t>(row * frame.bytesPerRow + column * 4);
    return {(*frame.pixels)[at], (*frame.pixels)[at + 1]};
}
