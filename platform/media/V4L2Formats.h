#pragma once

#include "platform/media/MediaTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// What V4L2 enumerates of a capture node, as plain records: pixel formats, their frame sizes and
// each size's frame intervals (a discrete interval has min == max).
struct V4L2FrameInterval {
    // Seconds per frame as fractions: the shortest and the longest interval.
    std::uint32_t minNumerator = 0;
    std::uint32_t minDenominator = 0;
    std::uint32_t maxNumerator = 0;
    std::uint32_t maxDenominator = 0;
};
struct V4L2FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<V4L2FrameInterval> intervals;
};
struct V4L2Format {
    std::uint32_t pixelFormat = 0; // V4L2's four-character code, little-endian
    std::vector<V4L2FrameSize> sizes;
};

// V4L2's code of four characters ("MJPG" is 'M' | 'J' << 8 | 'P' << 16 | 'G' << 24).
constexpr std::uint32_t v4l2FourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
        std::uint32_t(std::uint8_t(d)) << 24;
}
inline constexpr std::uint32_t V4L2PixelMJPG = v4l2FourCC('M', 'J', 'P', 'G');
inline constexpr std::uint32_t V4L2PixelJPEG = v4l2FourCC('J', 'P', 'E', 'G');
inline constexpr std::uint32_t V4L2PixelYUYV = v4l2FourCC('Y', 'U', 'Y', 'V');
inline constexpr std::uint32_t V4L2PixelNV12 = v4l2FourCC('N', 'V', '1', '2');

// The media subtype a V4L2 pixel format is captured as: Motion-JPEG "dmb1", YUYV and NV12 "420v";
// none for formats the capture layer does not decode (they are not offered).
std::optional<std::uint32_t> mediaSubTypeForV4L2PixelFormat(std::uint32_t pixelFormat);

// The capture formats of the records: one per decodable pixel format and size, with one frame-rate
// range per interval record. Sizes without an interval get none; zero fractions are skipped.
std::vector<CaptureDeviceFormat> captureFormatsFromV4L2(const std::vector<V4L2Format>& formats);

// The sizes offered for a stepwise or continuous frame-size range: the common camera sizes that lie
// on its grid, and its largest size.
std::vector<std::pair<std::uint32_t, std::uint32_t>> sizesInStepwiseRange(std::uint32_t minWidth,
    std::uint32_t maxWidth, std::uint32_t stepWidth, std::uint32_t minHeight, std::uint32_t maxHeight,
    std::uint32_t stepHeight);

// An ioctl on a video node, repeated while a signal interrupts it.
int v4l2Ioctl(int fd, unsigned long request, void* argument);

// Reads the records of an open capture node through VIDIOC_ENUM_FMT, VIDIOC_ENUM_FRAMESIZES and
// VIDIOC_ENUM_FRAMEINTERVALS.
std::vector<V4L2Format> enumerateV4L2Formats(int fd);

} // namespace platform
