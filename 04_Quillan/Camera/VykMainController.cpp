/*
 * Turns the polled button status into notifications. Each check reads the cameras, updates the
 * hold state, posts or starts a repeat, and then schedules the next check. A held zoom button
 * posts on each poll at first; then the repeat timer takes over and the polls only watch for the
 * release.
 */
#include "04_Quillan/Camera/VykMainController.h"

#include <chrono>

namespace {

platform::TimerScheduler::Duration seconds(double value)
{
    // Rounds to the scheduler's nearest unit, where a plain cast would cut toward zero.
    return std::chrono::round<platform::TimerScheduler::Duration>(std::chrono::duration<double>(value));
}

constexpr double kPollInterval = 0.1;
constexpr double kNoCameraInterval = 1.0;
constexpr double kRepeatInterval = 0.15;
// The poll that starts the repeat of a held zoom button.
constexpr std::uint32_t kRepeatAfterPolls = 5;

} // namespace

VykMainController::VykMainController(VykUSBTransport& transport, platform::NotificationCenter& center)
    : m_transport(transport), m_center(center)
{
    VykResetMemberValues();
    _usbDevice = std::make_unique<VykUSBDeviceCore>(m_transport);
    _ioServProcErr = _usbDevice->runUSBConnectionCheck();
    scheduleCheck(kPollInterval);
}

void VykMainController::stop()
{
    if (_autorepeat_timer)
        _autorepeat_timer->invalidate();
    if (_check_buttonStatus_timer)
        _check_buttonStatus_timer->invalidate();
}

void VykMainController::scheduleCheck(double interval)
{
    // One-shot, and set again at the end of each check, so a slow request delays the next poll
    // instead of overlapping it.
    _check_buttonStatus_timer =
        platform::TimerScheduler::main().scheduledTimer(seconds(interval), false, [this] { VykCheckButtonStatus(); });
}

void VykMainController::VykCheckButtonStatus()
{
    std::shared_ptr<const VykNotification> event;
    const std::int32_t status = _usbDevice->getBtnStatus(event);
    // A failed watch setup is retried with a new core on each check until it succeeds.
    if (_ioServProcErr != 0) {
        _usbDevice = std::make_unique<VykUSBDeviceCore>(m_transport);
        _ioServProcErr = _usbDevice->runUSBConnectionCheck();
    }

    double next = kPollInterval;
    const auto held = [this](bool& on, bool& other) {
        if (!on) {
            _msCount = 0;
            on = true;
        } else if (!_autorepeat) {
            ++_msCount;
        }
        other = false;
    };
    switch (status) {
    case kVykButtonNoCamera:
        VykResetMemberValues();
        next = kNoCameraInterval;
        break;
    case kVykButtonZoomIn: held(_isOn_ZIn, _isOn_ZOut); break;
    case kVykButtonZoomOut: held(_isOn_ZOut, _isOn_ZIn); break;
    default: VykResetMemberValues(); break;
    }

    // The first poll of a press leaves the count at 0, so 5 is reached on the sixth, about 0.5 s
    // later. That event is posted here, and the set flag keeps the code below from posting it
    // twice.
    if (_msCount == kRepeatAfterPolls) {
        _autorepeat = true;
        _notificationAutoRepeat = event;
        if (_notificationAutoRepeat)
            _notificationAutoRepeat->postNotification(m_center);
        _autorepeat_timer = platform::TimerScheduler::main().scheduledTimer(
            seconds(kRepeatInterval), true, [this] { VykAutoRepeatTime(); });
        _msCount = 0;
    }
    if (!_autorepeat && event)
        event->postNotification(m_center);
    scheduleCheck(next);
}

void VykMainController::VykAutoRepeatTime()
{
    // A reset clears the flag but leaves the timer running; its next tick ends it here.
    if (_autorepeat && _notificationAutoRepeat)
        _notificationAutoRepeat->postNotification(m_center);
    else if (_autorepeat_timer)
        _autorepeat_timer->invalidate();
}

void VykMainController::VykResetMemberValues()
{
    _isOn_ZIn = false;
    _isOn_ZOut = false;
    _msCount = 0;
    _autorepeat = false;
    _notificationAutoRepeat.reset();
}
