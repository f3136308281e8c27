#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MediaType { Video, Audio };

// A four-character code read as a big-endian 32-bit number ("dmb1" is 0x646d6231).
constexpr std::uint32_t fourCharCode(std::string_view code)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(i < code.size() ? code[i] : ' ');
    return value;
}
std::string fourCharCodeString(std::uint32_t code);

// How a capture device is attached.
namespace TransportType {
inline constexpr std::uint32_t USB = fourCharCode("usb ");
inline constexpr std::uint32_t BuiltIn = fourCharCode("bltn");
inline constexpr std::uint32_t PCI = fourCharCode("pci ");
inline constexpr std::uint32_t Bluetooth = fourCharCode("blue");
inline constexpr std::uint32_t Virtual = fourCharCode("virt");
inline constexpr std::uint32_t Other = fourCharCode("othr");
} // namespace TransportType

// Media subtypes of the capture formats: Motion-JPEG, and the uncompressed 4:2:0 / 4:2:2 formats
// that the capture layer hands on as video-range YCbCr ("420v").
namespace MediaSubType {
inline constexpr std::uint32_t JPEGOpenDML = fourCharCode("dmb1");
inline constexpr std::uint32_t YCbCr420VideoRange = fourCharCode("420v");
} // namespace MediaSubType

// A time as a fraction of seconds: value / timescale.
struct FrameDuration {
    std::int64_t value = 0;
    std::int32_t timescale = 0;

    bool isValid() const { return timescale > 0 && value > 0; }
    double seconds() const { return isValid() ? double(value) / double(timescale) : 0.0; }
    friend bool operator==(const FrameDuration&, const FrameDuration&) = default;
};

struct FrameRateRange {
    double minFrameRate = 0.0;
    double maxFrameRate = 0.0;
    // The shortest frame time (1 / maxFrameRate) and the longest (1 / minFrameRate).
    FrameDuration minFrameDuration;
    FrameDuration maxFrameDuration;

    friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

// One capture format of a video device.
struct CaptureDeviceFormat {
    std::uint32_t mediaSubType = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<FrameRateRange> videoSupportedFrameRateRanges;
    // The driver's own pixel format (a V4L2 four-character code, little-endian); 0 for synthetic devices.
    std::uint32_t nativePixelFormat = 0;

    friend bool operator==(const CaptureDeviceFormat&, const CaptureDeviceFormat&) = default;
};

} // namespace platform
