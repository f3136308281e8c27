#include "04_Quillan/App/QuillanProgram.h"

#include "04_Quillan/App/QuillanCompanionLink.h"
#include "04_Quillan/App/QuillanQtHost.h"
#include "04_Quillan/App/QuillanShellServices.h"
#include "04_Quillan/App/QuillanUsageReports.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/App/ZAMSettingsWindowController.h"
#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"
#include "04_Quillan/Camera/ZAMCameraDeviceManager.h"
#include "04_Quillan/Camera/ZAMCameraKitServices.h"
#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/CanvasMenu/ZAMGraphicMenuWindowController.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseController.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/ToolBar/LoupeWindowController.h"
#include "04_Quillan/ToolBar/ZAMDocumentTitlebarView.h"
#include "04_Quillan/ToolBar/ZAMInfoPanel.h"
#include "04_Quillan/ToolBar/ZAMKeyboardWindowController.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"
#include "04_Quillan/ToolBar/ZAMPresentationTools.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarManager.h"
#include "04_Quillan/ToolBar/ZAMSlideshowManager.h"
#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolMenuWindowControllers.h"
#include "04_Quillan/ToolBar/ZAMUserConsentAlert.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMAlertPresenter.h"
#include "04_Quillan/Window/ZAMCaptureServices.h"
#include "04_Quillan/Window/ZAMDialogWindows.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMNotificationWindowController.h"
#include "04_Quillan/Window/ZAMSelectAreaWindowController.h"
#include "04_Quillan/Window/ZAMShieldServices.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"
#include "04_Quillan/Window/ZAMWebEngineView.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

namespace {

// The program's controllers: the virtual mice over the system's pen units, pointer and session.
class QuillanProgramControllers final : public QuillanControllerFactory {
public:
    std::unique_ptr<ZAMVirtualHIDMouseControlling> makeVirtualHIDMouseController() override
    {
        KyrnoPenController::Environment pens;
        if (QuillanApplication* application = QuillanApplication::sharedApplication())
            pens.services = std::make_shared<QuillanPenControllerServices>(*application);
        ZAMVirtualHIDMouseController::Environment environment;
        environment.penController = std::make_unique<KyrnoPenController>(std::move(pens));
        return std::make_unique<ZAMVirtualHIDMouseController>(std::move(environment));
    }
    // The main tool bar; its first showing at launch opens the full-screen whiteboard.
    std::unique_ptr<ZAMToolBarWindowControlling> makeToolBarWindowController() override
    {
        return std::make_unique<ZAMToolBarWindowController>();
    }
    std::unique_ptr<ZAMQuickToolBarManaging> makeQuickToolBarManager() override
    {
        return std::make_unique<ZAMQuickToolBarManager>();
    }
    std::unique_ptr<ZAMSettingsWindowControlling> makeSettingsWindowController() override
    {
        QuillanApplication* application = QuillanApplication::sharedApplication();
        return application ? std::make_unique<ZAMSettingsWindowController>(*application) : nullptr;
    }
    // The on-screen keyboard and the slideshow manager over the running program.
    std::unique_ptr<ZAMKeyboardWindowControlling> makeKeyboardWindowController() override
    {
        return std::make_unique<ZAMKeyboardWindowController>();
    }
    std::unique_ptr<ZAMSlideshowManaging> makeSlideshowManager() override
    {
        return std::make_unique<ZAMSlideshowManager>();
    }
};

// The shared windows, with their timers and observers, go before the window system that holds them,
// each before what it uses: the camera window (when the termination road has not closed it) with its
// annotation's edit window, the bar that carries its buttons in full screen and the device manager
// with the cameras it watches; then the edit windows' shared controller leaves its documents, and the
// shared windows it used go.
void releaseSharedWindows(QuillanApplication& application)
{
    ZAMCameraWindow::terminateShared();
    ZAMCameraControllerWindowController::releaseSharedWindowController();
    ZAMCameraDeviceManager::terminateManager();
    ZAMDocument::setSharedDocumentWindowControllerMaker(nullptr);
    if (const auto controller = ZAMDocument::sharedDocumentWindowController()) {
        if (ZAMDocumentController* documents = application.documentController())
            for (const auto& document : documents->documents())
                document->removeWindowController(controller);
        ZAMDocument::setSharedDocumentWindowController(nullptr);
    }
    ZAMWBOperationAreaWindowController::releaseSharedWindowController();
    ZAMNotificationWindowController::releaseSharedController();
    ZAMDocumentTitleBarWindowController::releaseSharedWindowController();
    ZAMGraphicMenuWindowController::releaseSharedController();
    ZAMCaptureMenuWindowController::releaseSharedController();
    ZAMSelectAreaWindowController::releaseSharedWindowController();
    releaseSharedToolWindows();
    ZAMPresentationTools::releaseSharedWindows();
    ZAMAlert::releaseSharedWindows();
}

} // namespace

class QuillanProgram::Parts {
public:
    Parts()
    {
        QuillanShellServices services;
        usage = std::make_shared<QuillanUsageReports>(ZAMGAUsageDataManager::sharedManager(),
            ZAMGALogSender::sharedSender(), ZAMPreferenceManager::sharedManager(), QuillanUsageLaunchSources::system());
        services.usage = usage;
        services.shields = std::make_shared<ZAMShieldServices>();
        services.alerts = std::make_shared<ZAMConsentAlertPresenter>();
        services.dialogWindows = std::make_shared<ZAMDialogWindows>();
        services.cameraDevices = std::make_shared<ZAMCameraDeviceManagerService>();
        ZAMCameraWindowOpening::setOpener(ZAMCameraWindow::showCameraWindowWithModeTitle);
        services.desktopCapture = std::make_shared<ZAMDesktopCaptureService>();
        services.companions =
            std::make_shared<QuillanCompanionLink>(platform::mainBundleFolder(), QuillanApplication::launchProgram);
        // The presentation aids: spotlight, shade, about panel, the edit windows' loupe and title view.
        const auto presentationTools = std::make_shared<ZAMPresentationTools>();
        services.presentationTools = presentationTools;
        services.aboutPanel = presentationTools;
        // The application's icon, which the alerts show.
        if (const auto icon =
                ZAMPresentationToolServices().imageNamed(mainApplicationInformation()["CFBundleIconFile"]))
            QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon->bitmap())));
        LoupeWindowController::installAsEditWindowLoupe();
        ZAMDocumentTitlebarView::installAsTitlebarView();
        ZAMEditWindowController::installSharedControllerMaker();
        ZAMWebWindow::setWebViewMaker(makeWebEngineView);
        installTextToolWindow();
        host = std::make_unique<QuillanQtHost>(std::make_shared<QuillanProgramControllers>(), services);
        usage->attach(&host->application());
        // The captures fill in the shell's print services.
        shellPrintServices = ZAMPrintServices::shared();
        printServices = std::make_unique<ZAMPresentationPrintServices>(shellPrintServices);
        ZAMPrintServices::setShared(printServices.get());
    }
    ~Parts()
    {
        releaseSharedWindows(host->application());
        ZAMPrintServices::setShared(shellPrintServices);
        usage->attach(nullptr);
        host.reset();
        // The screen manager goes after every window that asks it for frames, and before the
        // notification centre that its observer is in.
        ZAMScreenManager::setSharedManager(nullptr);
    }

    std::shared_ptr<QuillanUsageReports> usage;
    std::unique_ptr<QuillanQtHost> host;
    ZAMPrintServices* shellPrintServices = nullptr;
    std::unique_ptr<ZAMPresentationPrintServices> printServices;
};

QuillanProgram::QuillanProgram() : m_parts(std::make_unique<Parts>())
{
}

QuillanProgram::~QuillanProgram() = default;

QuillanQtHost& QuillanProgram::host()
{
    return *m_parts->host;
}

int QuillanProgram::run(std::function<void()> didLaunch)
{
    return m_parts->host->run([didLaunch = std::move(didLaunch)] {
        // The object menu installs itself as the drawing objects' menu on being made, so it
        // exists before any object can be selected; it is released with the edit windows.
        ZAMGraphicMenuWindowController::sharedController();
        if (didLaunch)
            didLaunch();
    });
}
