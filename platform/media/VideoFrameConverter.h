#pragma once

#include "platform/media/CaptureSession.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// Turns the buffers of a capture node into BGRA frames: Motion-JPEG decoded by libavcodec, YUYV and
// NV12 converted by libswscale. One converter per stream; not thread-safe. Buffers come from a
// device, so every size is checked: a buffer that is short or does not decode gives no frame.
class VideoFrameConverter {
public:
    // `pixelFormat` is a V4L2 code (MJPG, JPEG, YUYV or NV12); `bytesPerLine` 0 means packed rows.
    VideoFrameConverter(
        std::uint32_t pixelFormat, std::int32_t width, std::int32_t height, std::int32_t bytesPerLine = 0);
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter&) = delete;
    VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;

    std::optional<VideoFrame> convert(const std::uint8_t* data, std::size_t size);

private:
    struct Codec;
    std::optional<VideoFrame> decodeJPEG(const std::uint8_t* data, std::size_t size);
    std::optional<VideoFrame> scale(const std::uint8_t* const planes[], const int strides[], int sourceFormat,
        std::int32_t width, std::int32_t height);

    std::uint32_t m_pixelFormat;
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_bytesPerLine;
    std::unique_ptr<Codec> m_codec;
};

} // namespace platform
