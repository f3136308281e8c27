#pragma once

// Services the application shell calls on: alerts, the links with the companion applications,
// the usage records and their sender, and the desktop capture. Each is one small interface; the
// application installs the real objects as their subsystems come, and the shell answers for a
// missing one as for a missing object (nothing, NO, 0 or none).

#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"

#include <cstdint>
#include <functional>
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
};

// The links with the companion menu application and the slideshow companion, and the privacy
// checks, as the delegate drives them.
class ZAMCompanionLinking {
public:
    virtual ~ZAMCompanionLinking() = default;
    // Links with the menu application; runs the privacy checks, whose results it stores in the
    // delegate's permission flags.
    virtual void receiveAndConnectOfHalvern(QuillanAppDelegate& delegate) = 0;
    virtual void halvernActivate() = 0;
    virtual void halvernSafeCancelMenuTracking() = 0;
    virtual void halvernHide(std::uint16_t keyCode) = 0;
    virtual bool isHiddenHalvern() const = 0;
    virtual void halvernShowMenuBarAndDock(bool show) = 0;
    // The menu application's process identifier; 0 while never linked.
    virtual std::int32_t halvernProcessIdentifier() const = 0;
    // Tool-bar controls enabled and the tool bar movable by its background (NO) or not.
    virtual void setModal(bool modal) = 0;
    // A key equivalent for the menu application; YES when it took the key.
    virtual bool handleKeyEquivalent(const platform::Event& event) = 0;
    // Offers the listener service of the slideshow companion, then launches the companion.
    virtual void offerSlideshowListener() = 0;
    virtual void launchSlideshowCompanion() = 0;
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
