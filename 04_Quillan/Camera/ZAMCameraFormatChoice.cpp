// The camera window's choice of capture format and frame rate, and its capability questions.

#include "04_Quillan/Camera/ZAMCameraWindowController.h"

#include <climits>
#include <cstdlib>

namespace {

// One bit per device kind, read by maskAllowsCurrentKind: 28 is binary 11100 and admits kinds 2, 3
// and 4, while 24 is 11000 and admits only kinds 3 and 4.
constexpr std::int32_t kDefaultUVCMask = 28;
constexpr std::int32_t kDefaultUVCRollMask = 24;
constexpr const char* kDebugUseUVC = "DebugUseUVC";

// A text's integer value as the platform's text classes read it: leading spaces, a sign, digits up to
// the first other character, clamped to 32 bits; 0 without digits.
std::int32_t intValue(const char* text)
{
    // strtoll stops at the limits of long long instead of wrapping, so even a very long digit
    // string still reaches the clamps below with the right sign.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}

} // namespace

// ---- Format ----------------------------------------------------------------------------------------

bool ZAMCameraWindowController::getApplicatableResolutionConfigurations(
    const std::vector<platform::CaptureDeviceFormat>& formats, ZAMResolutionConfiguration* configurations, int count,
    std::optional<std::uint32_t> pixelFormat)
{
    // The rows are updated in place and must come in with a null format and a zero area. They
    // receive pointers into `formats`, so that vector has to outlive them.
    bool found = false;
    for (const platform::CaptureDeviceFormat& format : formats) {
        if (pixelFormat && format.mediaSubType != *pixelFormat)
            continue;
        if (format.width == 0 || format.height == 0)
            continue;
        for (int i = 0; i < count; ++i) {
            ZAMResolutionConfiguration& row = configurations[i];
            // The aspect must match exactly: 1280 x 720 fits 16:9 because 1280 / 16 * 9 is 720,
            // while 1366 x 768 gives 768.375 and fits neither 16:9 nor 4:3.
            bool fits = double(format.width) / row.aspectWidth * row.aspectHeight == double(format.height);
            // Signed 32-bit area as the devices report it; sizes that overflow are not sensible anyway.
            auto area = static_cast<std::int32_t>(std::int64_t(format.width) * format.height);
            // The width cap passes over 1920 x 1080 although its aspect fits. The strict
            // comparison keeps the earlier of two formats with equal area.
            if (fits && format.width <= 1280 && area > row.maxArea) {
                row.format = &format;
                row.maxArea = area;
                found = true;
            }
        }
    }
    return found;
}

// Fallback of getBestDeviceFormat when no row found a fitting format. The first of several equally
// small formats wins, and the result is null when no format has the wanted pixel format.
const platform::CaptureDeviceFormat* ZAMCameraWindowController::getMinimumResolutionFormat(
    const std::vector<platform::CaptureDeviceFormat>& formats, std::optional<std::uint32_t> pixelFormat)
{
    const platform::CaptureDeviceFormat* best = nullptr;
    std::int64_t bestArea = 0;
    for (const platform::CaptureDeviceFormat& format : formats) {
        if (pixelFormat && format.mediaSubType != *pixelFormat)
            continue;
        std::int64_t area = std::int64_t(format.width) * format.height;
        if (!best || area < bestArea) {
            best = &format;
            bestArea = area;
        }
    }
    return best;
}

const platform::CaptureDeviceFormat* ZAMCameraWindowController::getBestDeviceFormat(
    const std::vector<platform::CaptureDeviceFormat>& formats, ZAMResolutionConfiguration* configurations, int count,
    std::optional<std::uint32_t> pixelFormat, const ZAMAspectRatio* preferredAspect)
{
    // Fills the rows as a side effect; the loop below depends on that.
    if (!getApplicatableResolutionConfigurations(formats, configurations, count, pixelFormat))
        return getMinimumResolutionFormat(formats, pixelFormat);
    // The order of the rows is the order of preference. With 4:3 preferred but only the 16:9 row
    // filled, the 16:9 format is returned; without a preference the first filled row wins at once.
    const platform::CaptureDeviceFormat* fallback = nullptr;
    for (int i = 0; i < count; ++i) {
        const ZAMResolutionConfiguration& row = configurations[i];
        if (!row.format)
            continue;
        if (!fallback)
            fallback = row.format;
        if (!preferredAspect)
            return row.format;
        if (row.aspectWidth == preferredAspect->width && row.aspectHeight == preferredAspect->height)
            return row.format;
    }
    return fallback;
}

// Looks for a range whose maximum is exactly 10 frames per second, else the highest maximum below
// 10. Maxima of 5, 7.5 and 30 give 7.5; a lone 30 gives null, since faster ranges are never taken.
// The pointer refers into `format`.
const platform::FrameRateRange* ZAMCameraWindowController::getBestFrameRate(const platform::CaptureDeviceFormat& format)
{
    const platform::FrameRateRange* best = nullptr;
    double bestRate = 0.0;
    for (const platform::FrameRateRange& range : format.videoSupportedFrameRateRanges) {
        if (range.maxFrameRate == 10.0)
            return &range;
        if (range.maxFrameRate < 10.0 && range.maxFrameRate > bestRate) {
            best = &range;
            bestRate = range.maxFrameRate;
        }
    }
    return best;
}

void ZAMCameraWindowController::updateDeviceFormat()
{
    if (!m_videoDeviceInput || !m_sessionManager)
        return;
    platform::CaptureDevice& device = *m_videoDeviceInput->device();
    // 16:9 stands first and so is the fallback when the preferred aspect has no format.
    ZAMResolutionConfiguration rows[2] = {{nullptr, 16.0, 9.0, 0}, {nullptr, 4.0, 3.0, 0}};
    ZAMAspectRatio preferred = m_cameraWindowAspectRatio == 1 ? ZAMAspectRatio {4.0, 3.0} : ZAMAspectRatio {16.0, 9.0};
    // The maker's cameras are taken in their uncompressed formats (YUYV, NV12).
    const platform::CaptureDeviceFormat* format =
        getBestDeviceFormat(device.formats(), rows, 2, platform::MediaSubType::YCbCr420VideoRange, &preferred);
    if (!format)
        return;
    const platform::FrameRateRange* rate = getBestFrameRate(*format);
    // The device accepts a new format or frame duration only while it is locked, so a refused lock
    // leaves everything as it was.
    if (!device.lockForConfiguration())
        return;
    platform::CaptureSession& session = *m_sessionManager->videoSession();
    session.beginConfiguration();
    // The format goes first because the frame duration comes from one of its own ranges. The
    // session's begin and commit make both take effect as one change.
    device.setActiveFormat(*format);
    // Without a suitable range the format is still changed and no frame duration is set.
    if (rate)
        device.setActiveVideoMinFrameDuration(rate->minFrameDuration);
    session.commitConfiguration();
    device.unlockForConfiguration();
}

// Takes the format from the device's whole list, with no limit on pixel format, aspect or width,
// and sets no frame duration.
void ZAMCameraWindowController::updateDeviceFormatForNoKYRNO()
{
    if (!m_videoDeviceInput)
        return;
    platform::CaptureDevice& device = *m_videoDeviceInput->device();
    const platform::CaptureDeviceFormat* bestFormat = nullptr;
    const platform::FrameRateRange* bestRange = nullptr;
    std::int32_t bestWidth = 0;
    std::int32_t bestHeight = 0;
    for (const platform::CaptureDeviceFormat& format : device.formats()) {
        for (const platform::FrameRateRange& range : format.videoSupportedFrameRateRanges) {
            auto area = static_cast<std::int32_t>(std::int64_t(format.width) * format.height);
            auto bestArea = static_cast<std::int32_t>(std::int64_t(bestWidth) * bestHeight);
            double bestRate = bestRange ? bestRange->maxFrameRate : 0.0;
            // A candidate must be at least as good in both area and rate, so the list order
            // matters: after 1280 x 720 at 60, a 1920 x 1080 at 30 is rejected for its rate. On a
            // full tie the later one wins.
            if (area >= bestArea && range.maxFrameRate >= bestRate) {
                bestFormat = &format;
                bestRange = &range;
                bestWidth = format.width;
                bestHeight = format.height;
            }
        }
    }
    if (bestFormat && device.lockForConfiguration()) {
        device.setActiveFormat(*bestFormat);
        device.unlockForConfiguration();
    }
}

// ---- Capabilities ----------------------------------------------------------------------------------

bool ZAMCameraWindowController::canRecording() const
{
    return m_selectedVideoDeviceUniqueID && m_canRecording;
}

bool ZAMCameraWindowController::isRecording() const
{
    return m_selectedVideoDeviceUniqueID && m_isRecording;
}

bool ZAMCameraWindowController::canCapture() const
{
    return canRecording() && !isRecording();
}

bool ZAMCameraWindowController::canUVC() const
{
    // One of the two picture controls is enough. The device kind mask is not consulted here,
    // unlike for roll, zoom, focus and freeze.
    return canRecording() && !isRecording() && m_UVCController &&
        (m_UVCController->isEnabledNow(m_UVCController->Contrast()) ||
            m_UVCController->isEnabledNow(m_UVCController->Brightness()));
}

bool ZAMCameraWindowController::canRoll() const
{
    // Roll has its own, narrower mask: by default kind 2 passes for the other commands but not for
    // roll.
    return useUVCCommandRoll() && m_UVCController && m_UVCController->isEnabledNow(m_UVCController->AbsoluteRoll());
}

bool ZAMCameraWindowController::useUVCZoom() const
{
    return useUVCCommand() && m_UVCController && m_UVCController->isEnabledNow(m_UVCController->Zoom());
}

bool ZAMCameraWindowController::canZoomIn() const
{
    // When the camera's own zoom control is usable, the view's zoom limit is not asked; it counts
    // only for zooming in the view.
    return canRecording() && (useUVCZoom() || (selectedVideoDevice() && m_cameraView.canZoomIn()));
}

bool ZAMCameraWindowController::canZoomOut() const
{
    return canRecording() && (useUVCZoom() || (selectedVideoDevice() && m_cameraView.canZoomOut()));
}

bool ZAMCameraWindowController::canAutoFocus() const
{
    return useUVCCommand() && m_UVCController && m_UVCController->isEnabledNow(m_UVCController->AutoFocus());
}

bool ZAMCameraWindowController::canFreeze() const
{
    // Freezing depends on the camera's privacy control being enabled.
    return useUVCCommand() && m_UVCController && m_UVCController->isEnabledNow(m_UVCController->Privacy());
}

bool ZAMCameraWindowController::hasUVCBitsDebug() const
{
    // Only the presence of the variable counts, so a value of 0 still replaces the default masks
    // and switches every kind off.
    return std::getenv(kDebugUseUVC) != nullptr;
}

std::int32_t ZAMCameraWindowController::useUVCBitsDebug() const
{
    const char* value = std::getenv(kDebugUseUVC);
    return value ? intValue(value) : 0;
}

// Bit k of the mask for the kind k (modulo 32) of the current camera's wrapper; the mask is
// "DebugUseUVC" when it is set.
bool ZAMCameraWindowController::maskAllowsCurrentKind(std::int32_t defaultMask) const
{
    if (!m_videoDeviceInput)
        return false;
    auto wrapper = m_environment.deviceManager->videoDeviceWithDevice(m_videoDeviceInput->device().get());
    if (!wrapper)
        return false;
    // The unsigned type keeps the shift free of sign effects: a setting of -1 becomes all ones and
    // admits every kind.
    std::uint32_t mask = static_cast<std::uint32_t>(hasUVCBitsDebug() ? useUVCBitsDebug() : defaultMask);
    // For kind 3, 28 >> 3 is 3, whose lowest bit is 1, so it is allowed; for kind 2, 24 >> 2 is 6,
    // whose lowest bit is 0, so it is refused.
    return (mask >> (static_cast<std::uint32_t>(wrapper->deviceKind()) % 32)) & 1;
}

bool ZAMCameraWindowController::useUVCCommand() const
{
    return maskAllowsCurrentKind(kDefaultUVCMask);
}

bool ZAMCameraWindowController::useUVCCommandRoll() const
{
    return maskAllowsCurrentKind(kDefaultUVCRollMask);
}

void ZAMCameraWindowController::updateUVCControlButton()
{
    // The state is computed once per call, so this has to run again whenever something canUVC
    // reads has changed.
    m_host.setUVCButtonEnabled(canUVC());
}
