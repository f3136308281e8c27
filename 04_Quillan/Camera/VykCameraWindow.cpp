/*
 * Reads companion program paths from the settings, stops and relaunches companion programs, owns
 * the button monitor and reduces its notifications to a zoom status for the camera in use. The
 * list of stopped programs links suspend and resume: while it is filled, only a resume has work to
 * do. The monitor runs from start to stop.
 */
#include "04_Quillan/Camera/VykMainController.h"
#include "04_Quillan/Camera/ZAMCameraWindowController.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/media/UsbIdentity.h"

const char* const ZAMCameraButtonCompanionPathsKey = "CameraButtonCompanionPaths";

std::vector<std::filesystem::path> ZAMCameraWindowController::companionPathsFromSettings()
{
    std::vector<std::filesystem::path> paths;
    const platform::Value list = ZAMUserDefaults::standardUserDefaults().objectForKey(ZAMCameraButtonCompanionPathsKey);
    // A setting that is not an array gives an empty list; entries that are not strings or hold
    // relative paths are skipped.
    if (const platform::Value::Array* items = list.asArray())
        for (const platform::Value& item : *items)
            if (const std::string* path = item.asString(); path && std::filesystem::path(*path).is_absolute())
                paths.emplace_back(*path);
    return paths;
}

void ZAMCameraWindowController::suspendVykProcess()
{
    // A second suspend must not overwrite the list, or the programs stopped first would not be
    // relaunched.
    if (!m_KilledVykProcessBundlePaths.empty())
        return;
    m_KilledVykProcessBundlePaths = m_environment.processControl->terminateProcesses(m_environment.companionPaths());
}

void ZAMCameraWindowController::resumeVykProcess()
{
    if (m_KilledVykProcessBundlePaths.empty())
        return;
    m_environment.processControl->launchApplications(m_KilledVykProcessBundlePaths);
    m_KilledVykProcessBundlePaths.clear();
}

void ZAMCameraWindowController::startButtonMonitor()
{
    if (!m_vykController)
        m_vykController =
            std::make_unique<VykMainController>(*m_environment.vykTransport, *m_environment.notificationCenter);
}

void ZAMCameraWindowController::stopButtonMonitor()
{
    if (!m_vykController)
        return;
    // The timers call back into the controller, so they are invalidated before it is destroyed.
    m_vykController->stop();
    m_vykController.reset();
}

std::int32_t ZAMCameraWindowController::cameraButtonStatusDidChange(const platform::Notification& notification) const
{
    const platform::Value::Dictionary& info = notification.userInfo;
    const auto number = [&](const char* key) {
        const auto found = info.find(key);
        return found == info.end() ? std::int64_t(0) : found->second.integerValue();
    };
    const std::string identifier = platform::usbVideoUniqueID(
        std::uint32_t(number("locationID")), std::uint16_t(number("venderID")), std::uint16_t(number("productID")));
    if (!m_videoDeviceInput || !m_videoDeviceInput->device() || m_videoDeviceInput->device()->uniqueID() != identifier)
        return kVykButtonNone;
    const std::int64_t status = number("buttonStatus");
    // A record event (3) of this camera also gives none; only 1 and 2 pass.
    return status == kVykButtonZoomIn || status == kVykButtonZoomOut ? std::int32_t(status) : kVykButtonNone;
}
