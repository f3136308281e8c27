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
//
// A Motion-JPEG picture wanted smaller than the stream is decoded once at a reduced scale (1/2, 1/4 or 1/8:
// the decoder then skips the finer detail instead of making it) and converted straight to the wanted size;
// the frame keeps the compressed picture as its original, from which its full size is made on demand.
class VideoFrameConverter {
public:
    // The decoder's coarsest reduction: 1/8.
    static constexpr int kMaxReduction = 3;

    // `pixelFormat` is a V4L2 code (MJPG, JPEG, YUYV or NV12); `bytesPerLine` 0 means packed rows.
    VideoFrameConverter(
        std::uint32_t pixelFormat, std::int32_t width, std::int32_t height, std::int32_t bytesPerLine = 0);
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter&) = delete;
    VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;

    // The buffer as a frame of the size `wanted` asks (Motion-JPEG; other formats come at their own size).
    std::optional<VideoFrame> convert(const std::uint8_t* data, std::size_t size, const WantedVideoSize& wanted = {});
    // The reduction (0: none, 1: 1/2 .. 3: 1/8) the last Motion-JPEG picture was decoded at.
    int lastReduction() const { return m_lastReduction; }

private:
    struct Codec;
    std::optional<VideoFrame> decodeJPEG(std::shared_ptr<const Bytes> padded, std::size_t size, VideoPixelSize target);
    std::optional<VideoFrame> scale(const std::uint8_t* const planes[], const int strides[], int sourceFormat,
        std::int32_t width, std::int32_t height, VideoPixelSize target);

    std::uint32_t m_pixelFormat;
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_bytesPerLine;
    std::unique_ptr<Codec> m_codec;
    int m_lastReduction = 0;
};

} // namespace platform
