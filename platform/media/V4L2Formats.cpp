/*
 * Asks a video capture node what it can deliver and turns the answer into the formats the capture
 * layer offers. enumerateV4L2Formats does the device work: for each pixel format it collects the
 * frame sizes, then the intervals of each size, into plain V4L2Format records.
 * captureFormatsFromV4L2 takes such records and filters and converts them without touching a
 * device. The functions share no state, and the descriptor stays the caller's to close.
 */
#include "platform/media/V4L2Formats.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// The shortest interval gives the highest rate, so min and max swap places: intervals from 1/30 to
// 1/5 second give rates from 5 to 30. Both divisions need non-zero numerators, so call isUsable
// first.
FrameRateRange rangeOf(const V4L2FrameInterval& interval)
{
    FrameRateRange range;
    range.minFrameDuration = {interval.minNumerator, std::int32_t(interval.minDenominator)};
    range.maxFrameDuration = {interval.maxNumerator, std::int32_t(interval.maxDenominator)};
    range.maxFrameRate = double(interval.minDenominator) / interval.minNumerator;
    range.minFrameRate = double(interval.maxDenominator) / interval.maxNumerator;
    return range;
}

bool isUsable(const V4L2FrameInterval& i)
{
    // Zero parts would divide by zero in rangeOf or give a rate of 0. A denominator above
    // 0x7FFFFFFF would not survive rangeOf's cast to a signed 32-bit number.
    return i.minNumerator && i.minDenominator && i.maxNumerator && i.maxDenominator && i.minDenominator <= 0x7FFFFFFF &&
        i.maxDenominator <= 0x7FFFFFFF;
}

} // namespace

int v4l2Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        // Any failure but EINTR ends the loop and leaves errno as ioctl set it.
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::optional<std::uint32_t> mediaSubTypeForV4L2PixelFormat(std::uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2PixelMJPG:
    case V4L2PixelJPEG: return MediaSubType::JPEGOpenDML;
    case V4L2PixelYUYV:
    case V4L2PixelNV12: return MediaSubType::YCbCr420VideoRange;
    default: return std::nullopt;
    }
}

std::vector<CaptureDeviceFormat> captureFormatsFromV4L2(const std::vector<V4L2Format>& formats)
{
    std::vector<CaptureDeviceFormat> result;
    for (const V4L2Format& format : formats) {
        auto subtype = mediaSubTypeForV4L2PixelFormat(format.pixelFormat);
        // An unsupported pixel format drops out with all its sizes.
        if (!subtype)
            continue;
        for (const V4L2FrameSize& size : format.sizes) {
            // Sides from 1 to 32767 pass, which also keeps the casts to signed numbers below
            // exact.
            if (size.width == 0 || size.height == 0 || size.width > 0x7FFF || size.height > 0x7FFF)
                continue;
            CaptureDeviceFormat captured {
                *subtype, std::int32_t(size.width), std::int32_t(size.height), {}, format.pixelFormat};
            for (const V4L2FrameInterval& interval : size.intervals) {
                if (isUsable(interval))
                    captured.videoSupportedFrameRateRanges.push_back(rangeOf(interval));
            }
            // A size whose intervals were all unusable is still offered, with an empty list of
            // ranges.
            result.push_back(std::move(captured));
        }
    }
    return result;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> sizesInStepwiseRange(std::uint32_t minWidth,
    std::uint32_t maxWidth, std::uint32_t stepWidth, std::uint32_t minHeight, std::uint32_t maxHeight,
    std::uint32_t stepHeight)
{
    constexpr std::pair<std::uint32_t, std::uint32_t> common[] = {{320, 240}, {640, 360}, {640, 480}, {800, 600},
        {1024, 576}, {1024, 768}, {1280, 720}, {1280, 960}, {1600, 1200}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    auto onGrid = [](std::uint32_t value, std::uint32_t min, std::uint32_t max, std::uint32_t step) {
        // The grid starts at min, not at 0: with min 176 and step 16, 640 fits because 464 is 29
        // steps. The order of the tests matters: value >= min keeps the unsigned subtraction from
        // wrapping, and step == 0 keeps the remainder from dividing by zero.
        return value >= min && value <= max && (step == 0 || (value - min) % step == 0);
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (auto [width, height] : common) {
        if (onGrid(width, minWidth, maxWidth, stepWidth) && onGrid(height, minHeight, maxHeight, stepHeight))
            sizes.emplace_back(width, height);
    }
    // The largest size need not be a common one: 1280x1024 is appended, while 1920x1080 is already
    // listed if it lies on the grid and is not added twice.
    if (maxWidth && maxHeight && std::find(sizes.begin(), sizes.end(), std::pair {maxWidth, maxHeight}) == sizes.end())
        sizes.emplace_back(maxWidth, maxHeight);
    return sizes;
}

std::vector<V4L2Format> enumerateV4L2Formats(int fd)
{
    std::vector<V4L2Format> formats;
    // Bounded loops: a driver that never says "no more" cannot hold the caller.
    for (std::uint32_t index = 0; index < 64; ++index) {
        v4l2_fmtdesc description {};
        description.index = index;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver fails the call once the index is past its last format. Other errors end the
        // list in the same way, and what was gathered so far is returned.
        if (v4l2Ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0)
            break;
        V4L2Format format {description.pixelformat, {}};
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
        for (std::uint32_t sizeIndex = 0; sizeIndex < 256; ++sizeIndex) {
            v4l2_frmsizeenum size {};
            size.index = sizeIndex;
            size.pixel_format = description.pixelformat;
            if (v4l2Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                sizes.emplace_back(size.discrete.width, size.discrete.height);
            } else {
                // One answer describes the whole range, so there is no next index to ask for and
                // the loop ends here.
                sizes = sizesInStepwiseRange(size.stepwise.min_width, size.stepwise.max_width, size.stepwise.step_width,
                    size.stepwise.min_height, size.stepwise.max_height, size.stepwise.step_height);
                break;
            }
        }
        for (auto [width, height] : sizes) {
            V4L2FrameSize frameSize {width, height, {}};
            for (std::uint32_t intervalIndex = 0; intervalIndex < 64; ++intervalIndex) {
                v4l2_frmivalenum interval {};
                interval.index = intervalIndex;
                interval.pixel_format = description.pixelformat;
                // Intervals are listed per pixel format and exact size, which is why the sizes
                // have to be known before this loop.
                interval.width = width;
                interval.height = height;
                if (v4l2Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0)
                    break;
                if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                    frameSize.intervals.push_back({interval.discrete.numerator, interval.discrete.denominator,
                        interval.discrete.numerator, interval.discrete.denominator});
                } else {
                    // A stepwise or continuous answer covers the whole span in one record; its
                    // step is not kept.
                    frameSize.intervals.push_back({interval.stepwise.min.numerator, interval.stepwise.min.denominator,
                        interval.stepwise.max.numerator, interval.stepwise.max.denominator});
                    break;
                }
            }
            format.sizes.push_back(std::move(frameSize));
        }
        formats.push_back(std::move(format));
    }
    return formats;
}

} // namespace platform
