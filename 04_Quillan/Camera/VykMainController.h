#pragma once

// The document-camera button monitor: polls the attached cameras ten times a second on the main
// thread's timers, repeats a held zoom button and posts each event.

#include "04_Quillan/Camera/VykDeviceInfo.h"
#include "04_Quillan/Camera/VykUSBDevice.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"

#include <cstdint>
#include <memory>

class VykMainController {
public:
    // Starts the monitor: the first poll comes after 0.1 s.
    explicit VykMainController(VykUSBTransport& transport,
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());
    VykMainController(const VykMainController&) = delete;
    VykMainController& operator=(const VykMainController&) = delete;

    // Stops both timers.
    void stop();
    void VykCheckButtonStatus();
    void VykAutoRepeatTime();
    void VykResetMemberValues();

private:
    void scheduleCheck(double seconds);

    VykUSBTransport& m_transport;
    platform::NotificationCenter& m_center;
    bool _autorepeat = false;
    bool _isOn_ZIn = false;
    bool _isOn_ZOut = false;
    std::uint32_t _msCount = 0;
    std::unique_ptr<VykUSBDeviceCore> _usbDevice;
    std::shared_ptr<const VykNotification> _notificationAutoRepeat;
    std::int32_t _ioServProcErr = 0;
    std::unique_ptr<platform::Timer> _autorepeat_timer;
    std::unique_ptr<platform::Timer> _check_buttonStatus_timer;
};
