#pragma once

// Services the application shell calls on: alerts, the links with the companion applications,
// the usage records and their sender, and the desktop capture. Each is one small interface; the
// application installs the real objects as their subsystems come, and the shell answers for a
// missing one as for a missing object (nothing, NO, 0 or none).

#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QuillanAppDelegate;

// The alerts the shell shows. Each completion runs when the alert has closed, on the main thread.
class ZAMAlertPresenting {
public:
    virtual ~ZAMAlertPresenting() = default;
    virtual void alertScreenResolutionDidChange(std::function<void()> didEnd) = 0;
    // The completion gets the state of the alert's "do not show again" box (0 or 1).
    virtual void alertInvalidDisplayArrangement(std::function<void(int checkBoxState)> didEnd) = 0;
    virtual void alertMultiUserDisable(std::function<void(int checkBoxState)> didEnd) = 0;
    virtual void alertDebugMessage(int number) = 0;
    // The alerts of the document roads: an error of a message key with one OK button; the save
    // question of a document kind (1 annotation, 2 whiteboard) answering 1000 Yes, 1001 Cancel or
    // 1002 No; the file that cannot be opened; the open alert brought to the front.
    virtual void alertOpenFileError(const std::string& /*messageID*/) {}
    virtual void alertConfirmSave(std::int32_t /*docType*/, std::function<void(int)> answer) { answer(1001); }
    virtual void alertCannotOpenFile() {}
    virtual void makeActiveAlertIfNeed() {}
    // The privacy-permission alert with the message and one OK button; the completion runs when it
    // is confirmed.
    virtual void alertPrivacyPermission(const std::string& /*message*/, std::function<void()> /*confirmed*/) {}
    // The settings dialog's folder alerts: a folder field is empty; a folder does not exist.
    virtual void alertEnterFolderName(std::function<void()> /*didEnd*/) {}
    virtual void alertLocationErrorAndEnterLocation(std::function<void()> /*didEnd*/) {}
};

// The menu application's service as the delegate calls it: its protocol, then the requests the
// application sends outside it. Calls that fail (the menu application quit meanwhile, time-out)
// answer NO or 0.
class ZAMHalvernProtocol {
public:
    virtual ~ZAMHalvernProtocol() = default;
    // Called once per link; the menu application's process identifier.
    virtual std::int32_t zam_agentWillConnect() = 0;
    virtual void zam_orderKey() = 0;
    virtual void zam_showMenuBarAndDock(bool show) = 0;
    virtual bool zam_handleKeyEquivalent(const std::string& characters, const std::string& charactersIgnoringModifiers,
        std::uint64_t modifierFlags, std::uint16_t keyCode) = 0;
    virtual void zam_safeCancelMenuTracking() = 0;
    virtual void zam_halvernhide() = 0;
    virtual bool zam_isHiddenHalvern() = 0;
    virtual bool zam_isScreenRecordingEnabled() = 0;
    virtual void setCursor_openHandCursor() = 0;
    virtual void setCursor_closedHandCursor() = 0;
    virtual void setCursor_arrowCursor() = 0;
};

// The inter-process links with the companion menu application and the slideshow companion: the
// services the application offers (the delegate answers them) and the way to the menu
// application's service.
class ZAMCompanionLinking {
public:
    virtual ~ZAMCompanionLinking() = default;
    // Offers the main service "zamv4.quillan" with the delegate as its root object, and tells the
    // delegate of every "zamv4.quillan.didlaunch" (halvernDidLaunch).
    virtual void offerMainService(QuillanAppDelegate& delegate) = 0;
    // The menu application's service; none when it does not run. When the service ends later, the
    // delegate's connectionDidDie runs.
    virtual std::shared_ptr<ZAMHalvernProtocol> connectToHalvern(QuillanAppDelegate& delegate) = 0;
    // Offers the slideshow companion's listener "zam.DorvikListener" with the delegate as its root.
    virtual void offerSlideshowListener(QuillanAppDelegate& delegate) = 0;
    // Starts the slideshow companion from the program's own folder; a failure is not reported.
    virtual void launchSlideshowCompanion() = 0;
};

// The privacy permissions the menu application has the application check. X11 has no such
// permissions: without a checker both are granted.
class ZAMPrivacyChecking {
public:
    virtual ~ZAMPrivacyChecking() = default;
    virtual bool inputMonitoringEnabled() = 0;
    // With the prompt flag the system may ask the user.
    virtual bool accessibilityEnabled(bool prompt) = 0;
};

// The usage records and their sender.
class ZAMUsageReporting {
public:
    virtual ~ZAMUsageReporting() = default;
    virtual void measureOperateTime(int mode) = 0;
    virtual void measureSettingsInfo() = 0;
    virtual void deleteOperateTimeWithMode() = 0;
    virtual void requestGALogSendingAtAppLaunch() = 0;
    // Sends the records of the event types; the completion runs once, on any thread, when the
    // request has completed or at once when there is nothing to send.
    virtual void requestGALogSendProcess(const std::vector<int>& eventTypes, std::function<void()> completion) = 0;
    virtual void measureSingleEventAction(const std::string& action, int eventType) = 0;
    virtual void requestGALogSendProcessAsync(const std::vector<int>& eventTypes) = 0;
};

// Desktop pictures of the capture subsystem.
class ZAMDesktopCapturing {
public:
    virtual ~ZAMDesktopCapturing() = default;
    // ScreenCaptures: one picture per main-screen-width slice of the target frame.
    virtual std::vector<platform::Image> screenCaptures(int type) = 0;
};
