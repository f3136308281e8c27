// The facade's start-up: the steps of finishLaunching, then the delegate's launch steps.

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanShellServices.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/ZAMProjectorController.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"

#include "platform/ui/Window.h"

#include <QPrinter>

// Brings the application up once, in a fixed order: the document controller, the delegate's
// connection, then, if the delegate reports every privacy item allowed, the remaining controllers
// and the notification handlers. The delegate's own launch step follows in either case. The
// document and projector controllers come from the factory methods defined here. The handlers
// reach the application through m_lifetime, so a notification that arrives after its end calls
// nothing.
std::unique_ptr<ZAMDocumentController> QuillanControllerFactory::makeDocumentController(
    std::shared_ptr<ZAMControllerServices> services)
{
    return std::make_unique<ZAMDocumentController>(std::move(services));
}

namespace {

// Puts ZAMProjectorController behind the ZAMProjectorControlling interface. It holds the
// controller by value, so the two live and end together.
class QuillanProjectorWatcher final : public ZAMProjectorControlling {
public:
    void start() override { m_controller.start(); }

private:
    ZAMProjectorController m_controller;
};

} // namespace

std::unique_ptr<ZAMProjectorControlling> QuillanControllerFactory::makeProjectorController()
{
    return std::make_unique<QuillanProjectorWatcher>();
}

void QuillanApplication::finishLaunching()
{
    if (m_finishedLaunching)
        return;
    // Set before the work starts, so a call that comes back here during the launch returns at
    // once.
    m_finishedLaunching = true;

    // The shared document controller exists before anything that opens or lists documents.
    m_documentController = m_factory->makeDocumentController(std::make_shared<QuillanControllerServices>(*this));
    // The menu application's link, which runs the privacy checks.
    if (m_delegate)
        m_delegate->receiveAndConnectOfHalvern();
    // Without every permission no controller is made; the services still answer.
    if (m_delegate && m_delegate->zam_isAllPrivacyItemAllowed()) {
        // The state gets its starting values before the controllers are made, so that one asking
        // the application during its own start does not find old values.
        m_lastOperationUser = nullptr;
        m_hiddenWindows.reset();
        m_currentZAMMode = -1;
        m_isTerminating = false;
        // Taken from the scheduler's clock; a duration measured from it has to use the same clock.
        m_operateModeStartTime = platform::TimerScheduler::main().clock().now();
        // The factory may return null. The pen methods then do nothing or give their empty
        // answers, such as 0 for the pen mode.
        if ((m_vc = m_factory->makeVirtualHIDMouseController()))
            m_vc->start();
        if ((m_pjc = m_factory->makeProjectorController()))
            m_pjc->start();
        // The tool bar lays itself out in the screen manager's target frame, so the manager comes first.
        ZAMScreenManager::sharedManager();
        m_toolBarWindowController = m_factory->makeToolBarWindowController();
        showToolBarWindow();
        m_settingsWindowController = m_factory->makeSettingsWindowController();
        m_keyboardWindowController = m_factory->makeKeyboardWindowController();
        m_quickToolBarManager = m_factory->makeQuickToolBarManager();
        m_hasCameraWindowFocus = false;
        // Comes after the tool bar and the quick tool bar are made, because the handlers use both.
        observeNotifications();
        ZAMDocument::printInfo().setPageOrientation(QPageLayout::Landscape);
        // The pen mode follows the operating mode.
        setMouseMode(false);
        if (m_delegate)
            m_delegate->halvernActivate();
        requestGALogSendingAtAppLaunch();
    }
    // Also reached without the permissions, so the delegate has to cope with an application that
    // has no tool bar or pens.
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching();
}

// Does not guard against repetition: two calls without stopObserving between them would run each
// handler twice per notification. The once-only flag in finishLaunching prevents that.
void QuillanApplication::observeNotifications()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const auto observe = [this, &center](
                             const char* name, void (QuillanApplication::*handler)(const platform::Notification&)) {
        // The token is kept because stopObserving needs it to remove the observer.
        m_observations.push_back(center.addObserver(
            name, [lifetime = std::weak_ptr(m_lifetime), handler](const platform::Notification& notification) {
                // Two tests: the lock fails once the shared holder is gone, and the pointer inside
                // it may have been set to null before that.
                if (auto self = lifetime.lock(); self && *self)
                    ((*self)->*handler)(notification);
            }));
    };
    observe(GraphicCanvasClickedNotification, &QuillanApplication::contentsDidClicked);
    observe(ZAMCameraImageDidCaptureNotification, &QuillanApplication::cameraImageDidCaptured);
    observe(ZAMDidChangeScreenParametersNotification, &QuillanApplication::screenDidChange);
    observe(platform::kWindowWillMoveNotification, &QuillanApplication::someWindowWillMove);
    observe(platform::kWindowDidMoveNotification, &QuillanApplication::someWindowDidMove);
    observe(platform::kWindowWillCloseNotification, &QuillanApplication::someWindowWillClose);
}

void QuillanApplication::stopObserving()
{
    for (platform::NotificationCenter::Token token : m_observations)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Emptying the list makes a second call harmless and lets observing start afresh.
    m_observations.clear();
}
