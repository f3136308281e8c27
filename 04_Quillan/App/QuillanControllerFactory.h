#pragma once

// What the application object makes at launch and what it calls on for the whole run. The
// application's main installs a factory that makes the real controllers and the services that
// exist; every maker may answer none, and the facade then answers for that object as for a
// missing one. Tests install recording objects.

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/App/QuillanPenInterfaces.h"
#include "04_Quillan/App/QuillanServiceInterfaces.h"

#include <memory>

class ZAMControllerServices;
class ZAMDocumentController;

// The controllers made at launch, in the order of the start-up steps.
class QuillanControllerFactory {
public:
    virtual ~QuillanControllerFactory() = default;

    // The shared document controller; the application's own by default.
    virtual std::unique_ptr<ZAMDocumentController> makeDocumentController(
        std::shared_ptr<ZAMControllerServices> services);
    virtual std::unique_ptr<ZAMVirtualHIDMouseControlling> makeVirtualHIDMouseController() { return nullptr; }
    // The projector pen-unit watcher over the system's HID interfaces and the unit list of the resources.
    virtual std::unique_ptr<ZAMProjectorControlling> makeProjectorController();
    virtual std::unique_ptr<ZAMToolBarWindowControlling> makeToolBarWindowController() { return nullptr; }
    virtual std::unique_ptr<ZAMSettingsWindowControlling> makeSettingsWindowController() { return nullptr; }
    virtual std::unique_ptr<ZAMKeyboardWindowControlling> makeKeyboardWindowController() { return nullptr; }
    virtual std::unique_ptr<ZAMQuickToolBarManaging> makeQuickToolBarManager() { return nullptr; }
    // Made by the delegate.
    virtual std::unique_ptr<ZAMSlideshowManaging> makeSlideshowManager() { return nullptr; }
};

// Objects the shell calls on for the whole run, made before launch; any may be missing.
struct QuillanShellServices {
    std::shared_ptr<ZAMCompanionLinking> companions;
    std::shared_ptr<ZAMPrivacyChecking> privacy;
    std::shared_ptr<ZAMUsageReporting> usage;
    std::shared_ptr<ZAMAlertPresenting> alerts;
    std::shared_ptr<ZAMCameraDeviceManaging> cameraDevices;
    std::shared_ptr<ZAMPresentationToolsControlling> presentationTools;
    std::shared_ptr<ZAMShieldCounting> shields;
    std::shared_ptr<ZAMDesktopCapturing> desktopCapture;
    std::shared_ptr<ZAMDialogWindowMaking> dialogWindows;
    std::shared_ptr<ZAMAboutPanelControlling> aboutPanel;
};
