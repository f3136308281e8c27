/*
 * Builds and runs the camera window: image area, button bar and device pop-up, plus the wiring
 * from buttons and notifications to the capture controller. One shared instance is made on the
 * first show request and kept through closes until terminateShared destroys it. A show request
 * goes through the permission answer to the main thread, and there showWindowModeTitle loads,
 * sizes and opens the window. A close runs from performClose through the annotation document's
 * answer to windowWillClose. Buttons and notifications end in the same action methods, which tidy
 * up panels before they act. Button states are recomputed in updateControlsNow, which is posted to
 * the main thread under the m_alive guard.
 */
#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/Camera/VykDeviceInfo.h"
#include "04_Quillan/Camera/ZAMCameraWindowDocumentLink.h"

#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Camera/ZAMUVCController.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMPanelViews.h"
#include "04_Quillan/Window/ZAMPopUpButton.h"

#include "platform/ui/WindowSystem.h"

#include <QEvent>
#include <QPainter>

using platform::Point;
using platform::Rect;
using platform::Size;

// The pictures of the camera buttons (scripts/make-camera-pictures.py), carried as Qt resources.
static void initCameraResources()
{
    // Q_INIT_RESOURCE declares an external function at the place of use, so it has to stand in a
    // function outside any namespace. That is why this helper sits above the anonymous namespace
    // and not inside it.
    Q_INIT_RESOURCE(ZAMCameraResources);
}

namespace {

// Usage record of the connected camera, sent when the window closes.
constexpr std::int32_t kUsageEventConnectedCamera = 7;
constexpr double kPopUpWidth = 150.0;

// One row of the button bar. A row's place in the table is its button index, so the rows and the
// kXxxButton constants must keep the same order, or a button gets another one's picture and tool
// tip.
struct ButtonLook {
    // The picture stem: "Camera_<stem>_<state>.png".
    const char* picture;
    const char* tooltipKey;
};

// Picture stem and tool-tip key, in the bar's order.
constexpr ButtonLook kButtonLooks[ZAMCameraWindow::kButtonCount] = {
    {"Roll", "STR_CAMERA_ROLL"},
    {"Magnifier", "STR_CAMERA_MAGNIFIER"},
    {"AutoFocus", "STR_CAMERA_AUTOFOCUS"},
    {"Freeze", "STR_CAMERA_FREEZE"},
    {"Rec", "STR_CAMERA_RECORD"},
    {"Timelapse", "STR_CAMERA_TIMELAPSE"},
    {"Stop", "STR_CAMERA_STOP"},
    {"UVC", "STR_CAMERA_PICTURE_QUALITY"},
    {"FullScreen", "STR_CAMERA_FULL_SCREEN"},
    {"Save", "STR_CAMERA_SAVE_IMAGE"},
    {"Capture", "STR_CAMERA_CURRENT_IMAGE"},
    {"ZoomIn", "STR_CAMERA_LARGER"},
    {"ZoomOut", "STR_CAMERA_SMALLER"},
    {"Zoom", "STR_CAMERA_ZOOM_DEFAULT"},
    {"PanTilt", "STR_CAMERA_PANTILT"},
    {"Draw", "STR_CAMERA_ANNOTATION"},
};

// Holds the environment for the next shared window. It is read when that window is created, so a
// later change does not reach a window that already exists.
std::optional<ZAMCameraWindow::Environment>& sharedEnvironment()
{
    static std::optional<ZAMCameraWindow::Environment> environment;
    return environment;
}

// Owns the shared window. The function-local static is built on first use, so it does not depend
// on the order in which other files' statics are initialised.
std::unique_ptr<ZAMCameraWindow>& sharedInstance()
{
    static std::unique_ptr<ZAMCameraWindow> instance;
    return instance;
}

// True while a recording that was stopped by closing the window is still being finished. It lives
// outside the instance, and showCameraWindowWithModeTitle refuses to open a window while it is
// set.
bool sCameraWindowClosing = false;

} // namespace

// The device list whose menu is the window's pop-up button: opening the menu for a pen opens the
// button's menu for it.
class ZAMCameraWindow::DevicesPopUp : public ZAMCameraDevicePopUpModel {
public:
    explicit DevicesPopUp(std::function<void(const void*)> showMenu) : m_showMenu(std::move(showMenu)) {}
    void showMenuWithVirtualHIDMouse(const void* mouse) override
    {
        // The device model does its own part first; the callback then opens the menu of the
        // visible pop-up button for the same pen.
        ZAMCameraDevicePopUpModel::showMenuWithVirtualHIDMouse(mouse);
        m_showMenu(mouse);
    }

private:
    std::function<void(const void*)> m_showMenu;
};

// ---- The application as the device choice uses it ----------------------------------------------------

class ZAMCameraWindow::Shell final : public ZAMCameraShell {
public:
    std::int32_t penMode() const override { return QuillanApplicationClass::penMode(); }
    void setMouseMode() override { QuillanApplicationClass::setMouseMode(); }
    void setPenMode(std::int32_t mode) override { QuillanApplicationClass::setPenMode(mode); }
    std::int32_t currentZAMMode() const override { return QuillanApplicationClass::currentZAMMode(); }
    void closeQuickToolBarControl() override
    {
        if (QuillanApplication* application = QuillanApplication::sharedApplication())
            if (ZAMQuickToolBarManaging* manager = application->quickToolBarManager())
                manager->closeQuickToolBarControl(nullptr);
    }
    const void* virtualHIDMouseWithSender(const void* sender) override
    {
        // The pointer arrives untyped, so the cast cannot adjust it. Callers must have converted
        // the sender to ZAMActionSender* before it became a void pointer, as the pop-up button's
        // action in buildViews does.
        return QuillanApplicationClass::virtualHIDMouseWithSender(
            static_cast<ZAMActionSender*>(const_cast<void*>(sender)));
    }
    std::int32_t currentEditWindowLevel() const override
    {
        const auto controller = editWindowController();
        const auto window = controller ? controller->window() : nullptr;
        // Falls back to level 0 when the current document has no edit window.
        return window ? window->level() : 0;
    }
    void closeBGSelectWindow() override
    {
        if (const auto controller = editWindowController())
            controller->closeBGSelectWindow();
    }
    void whiteboardWindowButton() override
    {
        if (const auto controller = editWindowController())
            controller->whiteboardWindowButton(nullptr);
    }

private:
    // The current document's edit window controller.
    static std::shared_ptr<ZAMEditWindowController> editWindowController()
    {
        // Gives null when there is no current document window or when its controller is of another
        // type, so each caller tests the result.
        return std::dynamic_pointer_cast<ZAMEditWindowController>(ZAMDocument::currentDocumentWindowController());
    }
};

// The tool box's magnifier, which the camera window's magnifier cancels: the main tool bar's.
class ZAMCameraWindow::ToolBoxMagnifier final : public ZAMCameraToolBoxMagnifier {
public:
    void cancelMagnifier() override
    {
        if (ZAMToolBarWindowControlling* toolBar = QuillanApplicationClass::toolbarWindowController())
            toolBar->cancelToolBoxMagnifier();
    }
};

class ZAMCameraWindow::Usage final : public ZAMCameraUsage {
public:
    void measureSingleEventAction(const std::string& action, std::int32_t eventType) override
    {
        ZAMGAUsageDataManager::sharedManager().measureSingleEventAction(action, eventType);
    }
    void requestGALogSendProcessAsync(const std::vector<std::int32_t>& eventTypes) override
    {
        // The vector is copied element by element because the sender takes int, which is a
        // separate template type wherever std::int32_t is not int.
        ZAMGALogSender::sharedSender().requestGALogSendProcessAsync(
            std::vector<int>(eventTypes.begin(), eventTypes.end()));
    }
};

// ---- Shared window ---------------------------------------------------------------------------------

platform::Image ZAMCameraWindow::buttonPicture(const std::string& stem, ButtonState state)
{
    // The initialiser of a local static runs once, on the first call, so the resources are
    // registered before the first picture is loaded and not again for later ones.
    static const bool registered = [] {
        initCameraResources();
        return true;
    }();
    (void)registered;
    const char* suffix = state == ButtonState::Pressed ? "Press"
        : state == ButtonState::Disabled               ? "Disable"
                                                       : "Normal";
    // The stem and state make the resource name: "Roll" with ButtonState::Pressed gives
    // ":/camera/Camera_Roll_Press.png".
    return platform::Image(
        QImage(QStringLiteral(":/camera/Camera_%1_%2.png").arg(QString::fromStdString(stem), suffix)));
}

// Null before the first show and after terminateShared. A closed window still exists, so a
// non-null result does not mean that it is visible.
ZAMCameraWindow* ZAMCameraWindow::sharedWindowController()
{
    return sharedInstance().get();
}

void ZAMCameraWindow::setSharedEnvironment(std::optional<Environment> environment)
{
    sharedEnvironment() = std::move(environment);
}

bool ZAMCameraWindow::isCameraWindowClosing()
{
    return sCameraWindowClosing;
}

void ZAMCameraWindow::setCameraWindowClosing(bool closing)
{
    sCameraWindowClosing = closing;
}

void ZAMCameraWindow::showCameraWindowWithModeTitle(std::int32_t mode, const std::string& title)
{
    // A recording stopped by the last close is still being written, so the request is dropped, not
    // queued.
    if (sCameraWindowClosing)
        return;
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_unique<ZAMCameraWindow>(sharedEnvironment().value_or(Environment {}));
        // Registers the window with the general interface through a plain pointer. The owner stays
        // sharedInstance(), so the pointer has to be cleared before the window is destroyed.
        ZAMCameraWindowControlling::setSharedWindowController(instance.get());
    }
    // Read again at every show, so a ratio changed in the preferences since the last one reaches
    // both the base image size and the controller.
    instance->m_cameraWindowAspectRatio = instance->m_environment.preferences->cameraAspectRatio();
    instance->m_controller->setCameraWindowAspectRatio(instance->m_cameraWindowAspectRatio);
    instance->showWindowWhenAllowedModeTitle(mode, title);
}

void ZAMCameraWindowController::showCameraWindowWithModeTitle(std::int32_t mode, const std::string& title)
{
    ZAMCameraWindow::showCameraWindowWithModeTitle(mode, title);
}

void ZAMCameraWindowController::modeWillChange()
{
    ZAMCameraWindow::modeWillChange();
}

void ZAMCameraWindow::modeWillChange()
{
    if (ZAMCameraWindow* window = sharedWindowController()) {
        // The status is set before the close is asked for, so it is already in place while the
        // annotation document gives its answer.
        window->setCameraDocumentStatus(3);
        window->closeCameraWindow();
    }
}

bool ZAMCameraWindow::isShowWindowShared()
{
    return sharedWindowController() && sharedWindowController()->isShowWindow();
}

bool ZAMCameraWindow::isShowFullScreenWindowShared()
{
    return sharedWindowController() && sharedWindowController()->isShowFullScreenWindow();
}

bool ZAMCameraWindow::isAnnotationShared()
{
    return sharedWindowController() && sharedWindowController()->isAnnotation();
}

bool ZAMCameraWindow::isPantiltMagifierShared()
{
    return sharedWindowController() && sharedWindowController()->isPantiltMagifier();
}

bool ZAMCameraWindow::isCameraWindow(const platform::Window* window)
{
    const ZAMCameraWindow* shared = sharedWindowController();
    if (!shared || !window)
        return false;
    // Compares addresses: the window counts whether it is the normal window or the full-screen
    // window that holds the content for the time being.
    return window == &shared->m_window->window() ||
        (shared->m_fullscreenWindow && window == &shared->m_fullscreenWindow->window());
}

void ZAMCameraWindow::showAnnotationWindowShared()
{
    if (ZAMCameraWindow* window = sharedWindowController())
        window->showAnnotationWindow();
}

void ZAMCameraWindow::terminateShared()
{
    auto& instance = sharedInstance();
    if (!instance)
        return;
    // Closes while the instance is still reachable through sharedWindowController(), then takes
    // back the registered pointer, and destroys the window last.
    instance->closeCameraWindow();
    ZAMCameraWindowControlling::setSharedWindowController(nullptr);
    instance.reset();
}

void ZAMCameraWindow::terminate()
{
    terminateShared();
}

// ---- Construction ----------------------------------------------------------------------------------

ZAMCameraWindow::ZAMCameraWindow() : ZAMCameraWindow(Environment {})
{
}

ZAMCameraWindow::ZAMCameraWindow(Environment environment)
    : m_environment(environment), m_shell(std::make_unique<Shell>()), m_usage(std::make_unique<Usage>())
{
    // Whatever the caller left empty is filled with the application's own object, so the code
    // below can use these pointers without testing them.
    if (!m_environment.mainThread)
        m_environment.mainThread = &ZAMCameraMainThread::qtMainThread();
    if (!m_environment.preferences) {
        QuillanApplication* application = QuillanApplication::sharedApplication();
        m_environment.preferences = application ? &application->preferences() : &ZAMPreferenceManager::sharedManager();
    }
    // The device manager is settled before the provider, because the default provider is taken
    // from it.
    if (!m_environment.deviceManager)
        m_environment.deviceManager = &ZAMCameraDeviceManager::sharedCameraDeviceManager();
    if (!m_environment.provider)
        m_environment.provider = &m_environment.deviceManager->provider();
    if (!m_environment.toolBoxMagnifier) {
        // Objects made here are owned by the window; the environment holds plain pointers to them.
        // A caller's own objects stay the caller's and must outlive the window.
        m_ownToolBoxMagnifier = std::make_unique<ToolBoxMagnifier>();
        m_environment.toolBoxMagnifier = m_ownToolBoxMagnifier.get();
    }
    if (!m_environment.usbTransport) {
        m_ownUsbTransport = platform::UsbTransport::createDefault();
        m_environment.usbTransport = m_ownUsbTransport.get();
    }
    // The control bar observes the camera window's notifications from now on.
    ZAMCameraControllerWindowController::sharedWindowController();
    // The views come before the core environment below, which takes plain pointers to the camera
    // view and to the device pop-up model.
    buildViews();
    m_uvcWindowController = std::make_unique<ZAMUVCWindowController>();

    ZAMCameraWindowEnvironment core;
    core.provider = m_environment.provider;
    core.deviceManager = m_environment.deviceManager;
    core.usbTransport = m_environment.usbTransport;
    core.mainThread = m_environment.mainThread;
    core.preferences = m_environment.preferences;
    core.vykTransport = m_environment.vykTransport;
    core.processControl = m_environment.processControl;
    core.companionPaths = m_environment.companionPaths;
    core.makeMovieFileWriter = m_environment.makeMovieFileWriter;
    core.shell = m_shell.get();
    core.alerts = &m_alerts;
    core.shields = &m_shields;
    core.usage = m_usage.get();
    // The controller calls back into this window as its host, so it must not outlive the window;
    // the destructor resets it explicitly.
    core.host = this;
    core.cameraView = m_cameraView.get();
    core.devicesPop = m_devicesPop.get();
    m_recordingWindow = std::make_unique<ZAMCameraRecordingWindow>(*this);
    core.recording = m_recordingWindow.get();
    m_controller = std::make_unique<ZAMCameraWindowController>(std::move(core));
    // Set after the controller is made, because the handler uses m_controller without a test.
    // Frame changes during buildViews therefore do not reach it.
    m_cameraView->setFrameDidChangeHandler([this] { m_controller->cameraViewFrameDidChange(); });
    // Observing comes last: the handlers use the buttons, the views and the controller, and all of
    // them exist by now.
    observeNotifications();
    observeWindowState();
}

ZAMCameraWindow::~ZAMCameraWindow()
{
    // The document controller may hold the annotation document beyond this window.
    closeAnnotationWindowController();
    // The content goes back to its own window before the full-screen window goes.
    if (m_fullscreenWindow && m_window)
        m_window->contentView().addSubview(*m_contentView);
    // Each observer captured this window, so its token is removed before the members it uses go
    // away.
    for (auto token : m_observers)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    for (auto token : m_windowObservers)
        m_window->window().windowSystem().notificationCenter().removeObserver(token);
    // Clears the registration just when it points here, so that destroying a separately made
    // window leaves the shared one registered.
    if (ZAMCameraWindowControlling::sharedWindowController() == this)
        ZAMCameraWindowControlling::setSharedWindowController(nullptr);
    // The session is taken down while the controller and the camera view are both still alive.
    if (m_controller)
        m_controller->disposeSession(nullptr);
    // The handler uses m_controller, which is reset next, so a late frame change must find an
    // empty handler.
    if (m_cameraView)
        m_cameraView->setFrameDidChangeHandler({});
    m_controller.reset();
    m_uvcWindowController.reset();
    if (m_window) {
        // The window holds plain pointers to this object as delegate and controller. They are
        // cleared so that nothing calls into a half-destroyed object while the window itself is
        // torn down.
        m_window->setCloseDelegate(nullptr);
        m_window->setResizeDelegate(nullptr);
        m_window->setWindowController(nullptr);
        if (m_resizeWatcher && m_window->contentWidget())
            m_window->contentWidget()->removeEventFilter(m_resizeWatcher.get());
    }
}

namespace {

// Runs the handler whenever the watched widget changes size.
class ResizeWatcher : public QObject {
public:
    explicit ResizeWatcher(std::function<void()> handler) : m_handler(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_handler();
        // Returning false lets the event go on to the widget; returning true would swallow its
        // resize.
        return false;
    }

private:
    std::function<void()> m_handler;
};

} // namespace

// The layout of the window: the image area above the button bar, the pop-up at the bar's right.
void ZAMCameraWindow::buildViews()
{
    const Size base(800, 450);
    // Makes the image area exactly the base size: a margin on each side, and the bar's height
    // added below. For an 800 x 450 base the content is 800 + 2 * kMargin wide.
    const Rect content(0, 0, base.width + 2 * kMargin, base.height + 2 * kMargin + kControllerBarHeight);
    m_window = std::make_unique<ZAMResizableWindow>(content,
        ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask | ZAMWindow::kMiniaturizableWindowMask |
            ZAMWindow::kResizableWindowMask,
        kCameraModeLevel);
    // Offered to task switchers, and minimised apart from the whiteboard's windows.
    m_window->window().setRole(platform::WindowRole::Main);
    m_window->window().setGroupOfItsOwn(true);
    m_window->setWindowController(this);
    m_window->setCloseDelegate(this);
    QWidget* contentWidget = m_window->contentWidget();

    m_contentView = std::make_unique<ZAMCameraWindowContentView>(contentWidget);
    m_window->contentView().addSubview(*m_contentView);
    m_scrollViewBackgroundView = std::make_unique<ZAMCameraScrollBackgroundView>(m_contentView.get());
    m_contentView->addSubview(*m_scrollViewBackgroundView);
    m_scrollView = std::make_unique<ZAMCameraScrollView>(m_scrollViewBackgroundView.get());
    m_scrollViewBackgroundView->addSubview(*m_scrollView);
    m_message = std::make_unique<QLabel>(m_scrollViewBackgroundView.get());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setStyleSheet("color: white;");
    m_message->hide();
    m_contentView->setScrollBackgroundView(m_scrollViewBackgroundView.get());
    m_contentView->setHasFocus([] { return QuillanApplicationClass::hasCameraWindowFocus(); });

    ZAMCameraViewContext context;
    context.selectedVideoDeviceKind = [this] {
        // This context is built before m_controller, so the device kind reads as 0 until the
        // controller exists and has a selected device known to the device manager.
        const auto device = m_controller ? m_controller->selectedVideoDevice() : nullptr;
        const auto wrapper = device ? m_environment.deviceManager->videoDeviceWithDevice(device.get()) : nullptr;
        return wrapper ? wrapper->deviceKind() : 0;
    };
    context.cameraAspectRatio = [this] { return m_environment.preferences->cameraAspectRatio(); };
    // The system mouse is accepted in pen mode 0, and also in other pen modes while the
    // application is not active.
    context.acceptsSystemMouse = [] {
        return QuillanApplicationClass::penMode() == 0 || !platform::WindowSystem::shared().isActive();
    };
    m_cameraView = std::make_unique<ZAMCameraView>(*m_scrollView, *m_environment.mainThread, std::move(context));

    m_controllerView = std::make_unique<ZAMToolBarImageView>();
    m_contentView->addSubview(*m_controllerView);
    for (int index = 0; index < kButtonCount; ++index) {
        auto button = std::make_unique<ZAMButton>();
        m_controllerView->addSubview(*button);
        const ButtonLook& look = kButtonLooks[index];
        button->setImage(buttonPicture(look.picture, ButtonState::Normal));
        button->setAlternateImage(buttonPicture(look.picture, ButtonState::Pressed));
        button->setDisableImage(buttonPicture(look.picture, ButtonState::Disabled));
        button->setTooltipStringForVM(ZAMAlert::localized(look.tooltipKey));
        button->setFrame(Rect(0, 0, kButtonSide, kButtonSide));
        // Only the recording and operation buttons show an on state; a click leaves the others as they were.
        button->cell().showsStateByChangingBackground = index == kStartRecButton || index == kTimeLapseButton ||
            index == kPantiltButton || index == kAnnotationButton;
        m_buttons[static_cast<std::size_t>(index)] = std::move(button);
    }
    // Binds a button to a member action. The button pointer converts implicitly to whatever
    // pointer type the action takes, so one helper serves actions taking const void* and those
    // taking ZAMActionSender*.
    const auto act = [this](int index, auto action) {
        m_buttons[static_cast<std::size_t>(index)]->setAction(
            [this, action](ZAMButton& sender) { (this->*action)(&sender); });
    };
    act(kRollButton, &ZAMCameraWindow::rollAction);
    act(kAutoFocusButton, &ZAMCameraWindow::autoFocusAction);
    act(kFreezeButton, &ZAMCameraWindow::freezeAction);
    act(kStartRecButton, &ZAMCameraWindow::startRecordingAction);
    act(kTimeLapseButton, &ZAMCameraWindow::timeLapseAction);
    act(kStopRecButton, &ZAMCameraWindow::stopRecordingAction);
    act(kFullScreenButton, &ZAMCameraWindow::fullScreenAction);
    act(kSaveButton, &ZAMCameraWindow::saveAction);
    act(kCaptureButton, &ZAMCameraWindow::captureAction);
    act(kZoomInButton, &ZAMCameraWindow::zoomInAction);
    act(kZoomOutButton, &ZAMCameraWindow::zoomOutAction);
    act(kZoomDefaultButton, &ZAMCameraWindow::zoomDefaultAction);
    act(kPantiltButton, &ZAMCameraWindow::pantiltAction);
    act(kAnnotationButton, &ZAMCameraWindow::annotationAction);
    m_buttons[kMagnifierButton]->setAction([this](ZAMButton& sender) { magnifierAction(&sender); });
    m_buttons[kUVCButton]->setAction([this](ZAMButton& sender) { uvcAction(&sender); });

    m_devicesPop = std::make_unique<DevicesPopUp>([this](const void* mouse) {
        // The model hands the pen over untyped. It has to have been a ZAMVirtualHIDMouseInterface
        // pointer when it was passed in, because this cast cannot adjust it.
        showDevicesMenu(static_cast<ZAMVirtualHIDMouseInterface*>(const_cast<void*>(mouse)));
    });
    m_devicesPopButton = std::make_unique<ZAMPopUpButton>();
    m_controllerView->addSubview(*m_devicesPopButton);
    m_devicesPopButton->setFrame(Rect(0, 0, kPopUpWidth, 28));
    // The explicit conversion to ZAMActionSender matters: the sender travels on as an untyped
    // pointer, and Shell::virtualHIDMouseWithSender casts it back to exactly that type.
    m_devicesPopButton->setAction(
        [this](ZAMButton& sender) { m_controller->showCameraDevice(static_cast<const ZAMActionSender*>(&sender)); });

    // Window frame changes and content widget resizes both lead to windowDidResize. A resize
    // reported by both is handled once, because the second report finds the size already laid out.
    m_window->setFrameDidChangeHandler([this] { windowDidResize(); });
    m_resizeWatcher = std::make_unique<ResizeWatcher>([this] { windowDidResize(); });
    contentWidget->installEventFilter(m_resizeWatcher.get());
    layoutViews();
}

void ZAMCameraWindow::layoutViews()
{
    // Setting frames below can trigger the resize handlers again. The flag stops that recursion
    // here and in windowDidResize, so each path out of this method has to clear it.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const Size size = m_window->contentView().frame().size;
    // Remembered so that windowDidResize can tell a real change of size from a repeated report or
    // a mere move.
    m_laidOutSize = size;
    m_contentView->setFrame(Rect(Point(), size));
    // Frames count y upwards, so the image area starts above the bar's height; setGeometry below
    // counts downwards, so the bar gets y = height - kControllerBarHeight. The two agree that the
    // bar is at the bottom. The clamps keep a very small window from giving a negative size.
    const Rect background(kMargin, kControllerBarHeight + kMargin, std::max(0.0, size.width - 2 * kMargin),
        std::max(0.0, size.height - kControllerBarHeight - 2 * kMargin));
    m_scrollViewBackgroundView->setFrame(background);
    m_controllerView->setGeometry(0, static_cast<int>(size.height - kControllerBarHeight), static_cast<int>(size.width),
        static_cast<int>(kControllerBarHeight));
    // Half of the spare height goes above the buttons, which centres them in the bar.
    const double top = (kControllerBarHeight - kButtonSide) / 2;
    double x = kMargin;
    for (const auto& button : m_buttons) {
        button->setGeometry(
            static_cast<int>(x), static_cast<int>(top), static_cast<int>(kButtonSide), static_cast<int>(kButtonSide));
        x += kButtonSide + 2;
    }
    // Right-aligned, but not further left than 4 points past the running x, so a narrow window
    // does not push the pop-up over the buttons. With x at 600, width 700 and a margin of 10,
    // max(604, 540) puts it at 604.
    m_devicesPopButton->setGeometry(static_cast<int>(std::max(x + 4, size.width - kPopUpWidth - kMargin)),
        static_cast<int>((kControllerBarHeight - 28) / 2), static_cast<int>(kPopUpWidth), 28);
    updateScrollViewRect();
    // Null during the first layout, which runs from buildViews before the constructor makes the
    // recording window.
    if (m_recordingWindow)
        m_recordingWindow->placeRecordingTime();
    m_layingOut = false;
}

Size ZAMCameraWindow::baseImageSize() const
{
    // Ratio 1 gives a 4:3 image area; every other value gives 16:9.
    return m_cameraWindowAspectRatio == 1 ? Size(640, 480) : Size(800, 450);
}

void ZAMCameraWindow::observeNotifications()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Wraps handlers that do not need the notification itself and keeps each token, because the
    // destructor removes observers by token.
    const auto observe = [&](const char* name, std::function<void()> handler) {
        m_observers.push_back(center.addObserver(name, [handler](const platform::Notification&) { handler(); }));
    };
    observe(ZAMDidChangeScreenParametersNotification, [this] { screenDidChange(); });
    observe(ZAMCameraViewWillRollNotification, [this] { rollAction(this); });
    observe(ZAMCameraViewWillAutoFocusNotification, [this] { autoFocusAction(this); });
    observe(ZAMCameraViewWillFreezeNotification, [this] { freezeAction(this); });
    // The magnifier uses its sender to find a pen, and no control stands behind a notification, so
    // it gets null. The pan-tilt and annotation handlers below do the same, while actions that
    // ignore their sender get this window.
    observe(ZAMCameraViewWillStartMagnifierNotification, [this] { magnifierAction(nullptr); });
    // Posted also on the recorder's threads: the controls are touched on the main thread.
    observe(ZAMCameraViewCanRecordingNotification, [this] {
        // The task may run after the window is destroyed. m_alive expires with the window, and the
        // task checks it before it touches this object.
        std::weak_ptr<bool> alive = m_alive;
        m_environment.mainThread->post([this, alive] {
            if (!alive.expired())
                cameraCanRecording();
        });
    });
    observe(ZAMCameraViewWillStartRecordingNotification, [this] {
        // Capture is disabled before the recording starts and enabled again after the stop has
        // been asked for. Later runs of updateControlsNow set the button again from canCapture().
        m_buttons[kCaptureButton]->setEnabled(false);
        startRecordingAction(this);
    });
    observe(ZAMCameraViewWillStopRecordingNotification, [this] {
        stopRecordingAction(this);
        m_buttons[kCaptureButton]->setEnabled(true);
    });
    observe(ZAMCameraViewWillZoomInNotification, [this] { zoomInAction(this); });
    observe(ZAMCameraViewWillZoomOutNotification, [this] { zoomOutAction(this); });
    observe(ZAMCameraViewWillZoomDefaultNotification, [this] { zoomDefaultAction(this); });
    observe(ZAMCameraImageWillSaveNotification, [this] { saveAction(this); });
    observe(ZAMCameraImageWillCaptureNotification, [this] { captureAction(this); });
    observe(ZAMCameraViewWillStopAnnotationNotification, [this] { pantiltAction(nullptr); });
    observe(ZAMCameraViewWillStartAnnotationNotification, [this] { annotationAction(nullptr); });
    observe(ZAMSettingsDidChangeNotification, [this] { settingsDidChange(); });
    observe(ZAMCameraViewWillNormalWindowNotification, [this] { windowWillNormal(); });
    // The head buttons of the camera shown zoom the image.
    m_observers.push_back(
        center.addObserver(VykButtonStatusDidChangeNotification, [this](const platform::Notification& notification) {
            // The controller decides whether the notification concerns the camera shown and which
            // button it means; values other than the two zoom ones do nothing here.
            const std::int32_t zoom = m_controller->cameraButtonStatusDidChange(notification);
            if (zoom == kVykButtonZoomIn)
                zoomInAction(this);
            else if (zoom == kVykButtonZoomOut)
                zoomOutAction(this);
        }));

    // Moves of the window close its panels and every pen's quick tool bar.
    platform::NotificationCenter& windows = m_window->window().windowSystem().notificationCenter();
    const platform::Window* own = &m_window->window();
    for (const char* name : {platform::kWindowWillMoveNotification, platform::kWindowDidMoveNotification})
        m_windowObservers.push_back(windows.addObserver(name, [this, own](const platform::Notification& notification) {
            // The window system's centre reports moves of other windows too, so anything that is
            // not this window is passed over.
            if (notification.object != own)
                return;
            closeSubPanel();
            m_shell->closeQuickToolBarControl();
            closeTextEditWindow();
            updateAnnotationCanvasWindow();
        }));
    m_windowObservers.push_back(windows.addObserver(ZAMBorderlessWindowMouseDownOnTitlebarNotification,
        [this](const platform::Notification& notification) { titlebarViewWillLeftDown(notification); }));
}

// ---- Window set-up and showing ---------------------------------------------------------------------

void ZAMCameraWindow::windowDidLoad()
{
    // Set before the rest, since isVisible and screenDidChange treat the window as absent until
    // then, and showWindowModeTitle uses it to run this set-up once.
    m_windowLoaded = true;
    setLevelWithCameraMode(m_cameraMode);
    ZAMScreenManager& screens = ZAMScreenManager::sharedManager();
    m_window->setMaxSize(screens.frame().size);
    screens.centering(m_window->window(), ZAMScreenManager::kTargetScreen);
    m_window->setIsNoCapture(false);
    m_isWindowTitleMirrored = checkRTLStandardWindowButtons();
    m_window->setZAMTitlebar();
    // The session must exist before refreshDevices and deviceChange below look for a camera to put
    // into it.
    m_controller->createSession();
    m_cameraView->setDefault();
    // Mode 2 starts with pan-tilt operation, other modes with annotation. The previous value
    // starts out equal, so that no magnifier seems to have interrupted pan-tilt.
    m_isAnnotation = m_cameraMode != 2;
    m_isAnnotation_prev = m_isAnnotation;
    updateAnnotationMode();
    updateScrollViewRect();
    updateControls();
    m_controller->refreshDevices();
    m_controller->deviceChange();
    m_window->window().setJoinsAllSpaces(true);
    // The frame performZoom goes back to until a zoom saves a newer one.
    m_savedWindowFrame = m_window->frame();
    // The pen-resize minimum is the layout's size, whole points.
    m_window->setMinWidth(static_cast<std::int32_t>(m_window->frame().width()));
    m_window->setMinHeight(static_cast<std::int32_t>(m_window->frame().height()));
}

void ZAMCameraWindow::showWindowWhenAllowedModeTitle(std::int32_t mode, const std::string& title)
{
    // Set at once, and again in showWindowModeTitle, because a close that comes while the user is
    // still being asked sets the mode to -1.
    m_cameraMode = mode;
    m_controller->setCameraMode(mode);
    setWindowTitle(title);
    std::weak_ptr<bool> alive = m_alive;
    m_controller->requestMediaAuthorizationStatusWithHandler([this, alive, mode, title](bool allowed) {
        // The answer can come long after the request, so the window may be gone by then.
        if (alive.expired())
            return;
        if (allowed)
            m_environment.mainThread->post([this, alive, mode, title] {
                if (!alive.expired())
                    showWindowModeTitle(mode, title);
            });
        // Done for a refusal as well; otherwise the shield raised for the question would stay up.
        // A refusal shows no window.
        m_controller->releaseShieldWindowForUserConsent();
    });
}

void ZAMCameraWindow::showWindowModeTitle(std::int32_t mode, const std::string& title)
{
    m_cameraMode = mode;
    m_controller->setCameraMode(mode);
    const bool firstUse = !m_windowLoaded;
    if (firstUse)
        windowDidLoad();
    setWindowTitle(title);
    updateWindowStyleMask();
    // Suspended here and resumed in windowWillClose; the button monitor started next is likewise
    // stopped there.
    m_controller->suspendVykProcess();
    m_controller->startButtonMonitor();

    // The base image size plus the window's chrome, also the smallest size.
    const Size base = baseImageSize();
    const Rect frame = m_window->frame();
    const Size background = m_scrollViewBackgroundView->frame().size;
    // The chrome is the difference between the present window and its image area. If the content
    // is 1020 wide around an area of 1000, the chrome is 20 and the wanted width for an 800 base
    // is 820. An enlarged window thus goes back to the base size at each show.
    const Size wanted(base.width + (m_window->contentView().frame().width() - background.width),
        base.height + (frame.height() - background.height));
    m_window->setFrame(Rect(frame.origin, wanted));
    m_window->setMinSize(wanted);

    // Restored before the visibility tests below, which choose between raising a window and
    // opening it afresh.
    if (m_window->window().isMiniaturized())
        m_window->window().deminiaturize();
    ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(m_window->window());

    // There are three cases: a visible window is just raised, a visible full-screen window is
    // raised in its place, and with neither the window is opened with its device, mode and
    // annotation layer set up anew.
    if (m_window->window().isVisible()) {
        makeKeyAndOrderFront();
    } else if (m_fullscreenWindow && m_fullscreenWindow->window().isVisible()) {
        m_fullscreenWindow->window().makeKeyAndOrderFront();
    } else if (!m_fullscreenWindow) {
        setLevelWithCameraMode(mode);
        // Picks the camera that windowWillClose stored, then clears the stored value so that it
        // serves for one opening.
        m_controller->selectPopUpItemWithUniqueID(m_controller->lastSelectedVideoDeviceUniqueID());
        m_controller->setLastSelectedVideoDeviceUniqueID(std::nullopt);
        m_controller->updateAudioDeviceFromPreferences();
        m_isAnnotation = mode != 2;
        updateControls();
        updateStandardWindowButtons();
        m_window->window().makeKeyAndOrderFront();
        // The layer is made over the shown window.
        openAnnotationWindowController();
        // Has to follow openAnnotationWindowController, so that the mode is applied to the layer
        // just made.
        updateAnnotationMode();
    }
}

void ZAMCameraWindow::setWindowTitle(const std::string& title)
{
    m_window->window().setTitle(title);
}

void ZAMCameraWindow::setLevelWithCameraMode(std::int32_t mode)
{
    // Other values, such as the -1 set by a close, leave the level as it is.
    if (mode == 0 || mode == 1)
        m_window->window().setLevel(kCameraModeLevel);
    else if (mode == 2)
        m_window->window().setLevel(kBackgroundSelectionLevel);
}

void ZAMCameraWindow::updateWindowStyleMask()
{
    // Changes the minimise bit alone and keeps the rest of the mask. The bit is off in mode 2 and
    // whenever the application's current mode is 1.
    std::uint64_t mask = m_window->styleMask();
    if (m_cameraMode == 2 || QuillanApplicationClass::currentZAMMode() == 1)
        mask &= ~ZAMWindow::kMiniaturizableWindowMask;
    else
        mask |= ZAMWindow::kMiniaturizableWindowMask;
    m_window->setStyleMask(mask);
}

bool ZAMCameraWindow::isVisible() const
{
    return m_windowLoaded && m_window->window().isVisible();
}

bool ZAMCameraWindow::isShowWindow() const
{
    // A minimised window counts as shown here, unlike in isVisible. The full-screen window does
    // not count; it has its own query.
    return m_window->window().isVisible() || m_window->window().isMiniaturized();
}

bool ZAMCameraWindow::isShowFullScreenWindow() const
{
    return m_fullscreenWindow && m_fullscreenWindow->window().isVisible();
}

std::shared_ptr<platform::Window> ZAMCameraWindow::fullScreenWindow() const
{
    return m_fullscreenWindow ? m_fullscreenWindow->platformWindow() : nullptr;
}

bool ZAMCameraWindow::isWindowVisible() const
{
    return m_window->window().isVisible();
}

bool ZAMCameraWindow::isWindowMiniaturized() const
{
    return m_window->window().isMiniaturized();
}

bool ZAMCameraWindow::isFullScreenWindowVisible() const
{
    return isShowFullScreenWindow();
}

void ZAMCameraWindow::makeKeyAndOrderFront()
{
    m_window->window().makeKeyAndOrderFront();
}

void ZAMCameraWindow::bringToFront()
{
    // While the full-screen window exists it holds the content, so it is the one to raise.
    if (m_fullscreenWindow)
        m_fullscreenWindow->window().makeKeyAndOrderFront();
    else
        makeKeyAndOrderFront();
}

void ZAMCameraWindow::setNeedsDisplay()
{
    m_contentView->update();
    m_scrollView->update();
}

// ---- Closing ---------------------------------------------------------------------------------------

// Runs inline: the close is always asked for on the main thread.
void ZAMCameraWindow::closeCameraWindow()
{
    if (m_window->window().isMiniaturized())
        m_window->window().deminiaturize();
    // Leaves full screen first, so that the content is back in this window when its close is asked
    // for.
    windowWillNormal();
    m_cameraMode = -1;
    m_controller->setCameraMode(-1);
    // performClose leads to windowShouldClose, where the annotation document is asked. A window
    // that is not visible has nothing to close, so calling this twice does no harm.
    if (isVisible())
        m_window->performClose();
}

// The annotation document decides; its stand-in always lets the window close.
bool ZAMCameraWindow::windowShouldClose(ZAMWindow&)
{
    // The answer may come at once or later, so the callback checks that the window still exists.
    std::weak_ptr<bool> alive = m_alive;
    canCloseAnnotationDocument([this, alive](bool shouldClose) {
        if (!alive.expired())
            myCloseDocumentShouldClose(shouldClose);
    });
    // Refuses the caller's close every time. When the document agrees, windowWillClose closes the
    // window itself, after the clean-up that must come first.
    return false;
}

void ZAMCameraWindow::myCloseDocumentShouldClose(bool shouldClose)
{
    if (!shouldClose) {
        makeKeyAndOrderFront();
        showAnnotationWindow();
        return;
    }
    // The recording is stopped before windowWillClose takes the devices and the session away.
    prepareCloseWindow();
    windowWillClose();
}

void ZAMCameraWindow::closeCameraWindowShouldClose(std::int32_t documentStatus, bool shouldClose)
{
    if (!shouldClose) {
        // A refused close drops the pending status, so that it does not act on a later close.
        m_cameraDocumentStatus = 0;
        makeKeyAndOrderFront();
        showAnnotationWindow();
        return;
    }
    // Statuses 2 and 3 go on to close the window; with any other status an agreed close does
    // nothing more here.
    if (documentStatus == 2 || documentStatus == 3) {
        if (m_annotationWindowController)
            m_annotationWindowController->closeLoupeWindow();
        prepareCloseWindow();
        closeCameraWindow();
    }
}

void ZAMCameraWindow::prepareCloseWindow()
{
    if (m_controller->isRecording()) {
        // The flag goes up before the stop, so that whatever the stop sets off already sees the
        // window as closing.
        sCameraWindowClosing = true;
        stopRecordingAction(this);
    } else if (!m_controller->isFinishingRecording()) {
        // A close that stopped the recording reaches here again through the window's own close
        // road: the flag stays until the writer reports the end.
        sCameraWindowClosing = false;
    }
}

void ZAMCameraWindow::windowWillClose()
{
    closeSubPanel();
    m_shell->closeQuickToolBarControl();
    closeTextEditWindow();
    endMagnifier();
    m_window->window().close();
    closeAnnotationWindowController();
    // The choice is remembered before it is cleared two lines below; the next opening reads it
    // back.
    m_controller->setLastSelectedVideoDeviceUniqueID(m_controller->selectedVideoDeviceUniqueID());
    m_controller->setAudioDeviceWithZAMCameraDevice(nullptr);
    m_controller->selectPopUpItemWithUniqueID(std::nullopt);
    m_controller->stopButtonMonitor();
    m_cameraView->setDefault();
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMCameraViewWillCloseNotification, nullptr);
    // The session manager may be absent, for example when no session was created.
    if (ZAMSessionManager* sessions = m_controller->sessionManager())
        sessions->stopRunning();
    m_controller->resumeVykProcess();
    QuillanApplicationClass::makeActiveWindowKeyWindow(&m_window->window());
    m_environment.deviceManager->unbindAllObject();
    QuillanApplicationClass::setHasCameraWindowFocus(false);
    changeKeyWindowForBGSelect();
    // Sent at the end of each close, so one opening of the window gives one request.
    m_usage->requestGALogSendProcessAsync({kUsageEventConnectedCamera});
}

// ---- Resizing, moving, screens ---------------------------------------------------------------------

void ZAMCameraWindow::windowDidResize()
{
    // In full screen the content lives in the full-screen window and keeps its layout there.
    if (m_layingOut || m_fullscreenWindow || m_window->contentView().frame().size == m_laidOutSize)
        return;
    closeSubPanel();
    layoutViews();
    // With an earlier frame and earlier bounds at hand, the image keeps its zoom and place
    // relative to the new area. Empty rectangles mean that nothing has been recorded yet, so the
    // image is fitted afresh.
    if (!(m_preCameraViewRect == Rect()) && !(m_preCameraViewSuperViewBounds == Rect()))
        m_cameraView->zoomedResetFrame(m_preCameraViewRect, m_preCameraViewSuperViewBounds);
    else
        m_cameraView->setDefault();
    // Recorded after the adjustment, so the next resize starts from what is on screen now.
    m_preCameraViewRect = m_cameraView->frame();
    m_preCameraViewSuperViewBounds = m_scrollView->bounds();
    updateAnnotationCanvasWindow();
    m_contentView->update();
    updateStandardWindowButtons();
}

void ZAMCameraWindow::performZoom(ZAMWindow&)
{
    const Rect visible = ZAMScreenManager::sharedManager().visibleFrame();
    // Toggles between filling the screen and the saved frame. The comparison is exact: a filled
    // window that was then moved by one point saves that position and fills the screen again.
    if (m_window->frame() == visible) {
        m_window->setFrame(m_savedWindowFrame);
    } else {
        m_savedWindowFrame = m_window->frame();
        m_window->setFrame(visible);
    }
}

void ZAMCameraWindow::windowDidBecomeKey()
{
    // An open alert keeps the focus, so it is activated and the camera window does not claim the
    // focus flag.
    if (ZAMAlert::existAlertWindow()) {
        ZAMAlert::makeActiveAlertIfNeed();
        return;
    }
    QuillanApplicationClass::setHasCameraWindowFocus(true);
}

void ZAMCameraWindow::screenDidChange()
{
    if (!m_windowLoaded)
        return;
    ZAMScreenManager& screens = ZAMScreenManager::sharedManager();
    // The window is moved first; the edge tests below then work on the frame that results from the
    // move.
    screens.moveInsideScreenIfNeeds(m_window->window());
    const Rect target = screens.frame();
    if (m_fullscreenWindow)
        m_fullscreenWindow->setFrame(target);
    setupAnnotationCanvasWindow();
    m_window->setMaxSize(target.size);
    Rect frame = m_window->frame();
    if (frame.maxX() > target.maxX())
        frame.size.width = target.width();
    if (frame.maxY() > target.maxY())
        frame.size.height = target.height();
    if (frame.minX() < target.minX())
        frame.origin.x = target.minX();
    if (frame.minY() < target.minY())
        frame.origin.y = target.minY();
    m_window->setFrame(frame);
}

void ZAMCameraWindow::settingsDidChange()
{
    // The observer of this notification posts cameraCanRecording to the main thread, so changed
    // settings refresh the buttons and the image resolution by the same road as a camera that
    // became ready.
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMCameraViewCanRecordingNotification, nullptr);
}

Rect ZAMCameraWindow::cameraWindowScreenFrame() const
{
    const Rect frame = m_window->frame();
    // The top left corner decides which screen counts, because y grows upwards. A corner outside
    // every screen gives an empty rectangle.
    const auto screen = screenAtPoint(Point(frame.minX(), frame.maxY()));
    return screen ? screen->frame : Rect();
}

void ZAMCameraWindow::closeSubPanel()
{
    // Can be null while the constructor is still building the views, when a resize may already
    // lead here.
    if (m_uvcWindowController)
        m_uvcWindowController->close();
    m_devicesPopButton->closeMenu();
}

void ZAMCameraWindow::setFrameForSubPanelSubPanel(const ZAMButton& button, ZAMWindow& panel) const
{
    const Rect onScreen = button.convertRectToScreen(button.bounds());
    const Rect frame = panel.frame();
    // Centres the panel over the button and rests it on the button's upper edge. A button at x
    // 100, 40 wide, with a 200 wide panel gives 100 - (200 - 40) / 2 = 20, so both have their
    // middle at 120.
    panel.setFrameOrigin(
        Point(onScreen.minX() - (frame.width() - onScreen.width()) / 2, onScreen.minY() + onScreen.height()));
}

// ---- Actions ---------------------------------------------------------------------------------------

// All buttons up (B), sub-panels (S), every pen's quick tool bar (Q) and the text edit window (T), in
// the order B, S, Q, T; without B and S, in the order T, Q.
void ZAMCameraWindow::cleanUpFirst(bool buttonsUp, bool subPanel)
{
    if (!buttonsUp && !subPanel) {
        // T, Q.
        closeTextEditWindow();
        m_shell->closeQuickToolBarControl();
        return;
    }
    if (buttonsUp)
        QuillanApplicationClass::allButtonsUp();
    if (subPanel)
        closeSubPanel();
    m_shell->closeQuickToolBarControl();
    closeTextEditWindow();
}

void ZAMCameraWindow::rollAction(const void*)
{
    cleanUpFirst(false, false);
    ZAMUVCController* uvc = m_controller->UVCController();
    // There may be no controller for the camera, or it may not offer the control at the moment;
    // the action then ends after the clean-up.
    if (!uvc || !uvc->isEnabledNow(uvc->AbsoluteRoll()))
        return;
    // Switches between two positions: 0 becomes 180, and any other value goes back to 0.
    uvc->setValueTo(uvc->getValueFrom(uvc->AbsoluteRoll()) == 0 ? 180 : 0, uvc->AbsoluteRoll());
}

void ZAMCameraWindow::autoFocusAction(const void*)
{
    cleanUpFirst(false, false);
    ZAMUVCController* uvc = m_controller->UVCController();
    // Writes 1 on each press; unlike roll and freeze, it does not toggle.
    if (uvc && uvc->isEnabledNow(uvc->AutoFocus()))
        uvc->setValueTo(1, uvc->AutoFocus());
}

void ZAMCameraWindow::freezeAction(const void*)
{
    cleanUpFirst(false, false);
    ZAMUVCController* uvc = m_controller->UVCController();
    if (!uvc || !uvc->isEnabledNow(uvc->Privacy()))
        return;
    // Freeze is done through the camera's privacy control: 0 becomes 1, and any other value
    // becomes 0.
    uvc->setValueTo(uvc->getValueFrom(uvc->Privacy()) == 0 ? 1 : 0, uvc->Privacy());
}

void ZAMCameraWindow::zoomInAction(const void*)
{
    zoomAction(1);
}

void ZAMCameraWindow::zoomOutAction(const void*)
{
    zoomAction(-1);
}

void ZAMCameraWindow::zoomDefaultAction(const void*)
{
    zoomAction(0);
}

// 1 in, -1 out, 0 back to the default: on the camera when it zooms itself, else in software.
void ZAMCameraWindow::zoomAction(int direction)
{
    cleanUpFirst(false, true);
    ZAMUVCController* uvc = m_controller->UVCController();
    // The camera's own zoom is used if it has one and the preference does not force software zoom.
    // The branch uses uvc untested, so useUVCZoom() must be true only while there is a controller.
    if (m_controller->useUVCZoom() && m_environment.preferences->forciblySoftzoompan() == 0) {
        const uvc_control zoom = uvc->Zoom();
        const std::int32_t current = uvc->getValueFrom(zoom);
        if (direction > 0)
            uvc->setValueTo(std::min(current + zoom.resolution, zoom.range.max), zoom);
        else if (direction < 0)
            uvc->setValueTo(std::max(current - zoom.resolution, zoom.range.min), zoom);
        else
            uvc->resetValueTo(zoom);
        // Returns before the lines that refresh the controls and post the zoom notification, so
        // those belong to software zoom alone.
        return;
    }
    if (direction > 0)
        m_cameraView->zoomIn();
    else if (direction < 0)
        m_cameraView->zoomOut();
    else
        m_cameraView->setDefault();
    updateControls();
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMCameraZoomingChangedNotification, nullptr);
}

void ZAMCameraWindow::magnifierAction(ZAMActionSender* sender)
{
    cleanUpFirst(false, false);
    // Open loupes close: the whiteboard's and the annotation layer's.
    if (const auto shared =
            std::dynamic_pointer_cast<ZAMEditWindowController>(ZAMDocument::currentDocumentWindowController()))
        if (shared->existLoupeWindow())
            shared->closeLoupeWindow();
    if (m_annotationWindowController && m_annotationWindowController->existLoupeWindow())
        m_annotationWindowController->closeLoupeWindow();
    // The magnifier frames on the annotation layer: pan-tilt operation is suspended while it runs.
    if (!isPantiltMagifier()) {
        // Saved so that cancelMagnifier can bring pan-tilt back. The test above skips this when
        // such a magnifier is already running; a second press would otherwise save true and lose
        // the pan-tilt state.
        m_isAnnotation_prev = m_isAnnotation;
        m_isAnnotation = true;
        updateAnnotationMode();
    }
    // A sender that belongs to a pen turns the magnifier on for that pen alone; otherwise it is
    // turned on for all pens.
    if (auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualHIDMouseWithSender(sender))) {
        pen->setExecMagnifier(true);
    } else {
        QuillanApplicationClass::setAllPenMagnifier(true);
        for (ZAMVirtualHIDMouseInterface* each : QuillanApplicationClass::kyrnoPens())
            if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(each))
                mouse->setExecMagnifier(true);
    }
    if (m_environment.toolBoxMagnifier)
        m_environment.toolBoxMagnifier->cancelMagnifier();
    // Set last. From here on isPantiltMagifier can be true, since it needs both this flag and the
    // saved mode.
    if (GraphicCanvasView* canvas = annotationCanvas())
        canvas->setCanMagnifier(true);
}

GraphicCanvasView* ZAMCameraWindow::annotationCanvas() const
{
    return m_annotationWindowController ? m_annotationWindowController->graphicCanvasView() : nullptr;
}

bool ZAMCameraWindow::isPantiltMagifier() const
{
    const GraphicCanvasView* canvas = annotationCanvas();
    // True just when the magnifier has interrupted pan-tilt: annotation is on now, the canvas may
    // magnify, and the saved mode was not annotation. Started from annotation mode, the saved
    // value is true and the result is false.
    return m_isAnnotation && canvas && canvas->canMagnifier() && !m_isAnnotation_prev;
}

void ZAMCameraWindow::cancelMagnifier()
{
    GraphicCanvasView* canvas = annotationCanvas();
    // Without a running magnifier the mode is left alone; the saved value may be from an earlier
    // use.
    if (!canvas || !canvas->canMagnifier())
        return;
    canvas->setCanMagnifier(false);
    m_isAnnotation = m_isAnnotation_prev;
    updateAnnotationMode();
}

void ZAMCameraWindow::endMagnifier()
{
    if (m_cameraMode == 2 && !m_isAnnotation)
        QuillanApplicationClass::setMouseMode();
    // Goes back to the interrupted mode but leaves the canvas flag as it is, unlike
    // cancelMagnifier, which clears it.
    if (isPantiltMagifier())
        m_isAnnotation = m_isAnnotation_prev;
    updateAnnotationMode();
}

void ZAMCameraWindow::pantiltAction(ZAMActionSender* sender)
{
    cleanUpFirst(false, true);
    // Comes before the mode test, because ending a magnifier may itself bring pan-tilt back and
    // leave nothing to switch.
    cancelMagnifier();
    if (!m_isAnnotation) {
        // The mode stays, but the click may have changed the button's on state, so both states are
        // written again from m_isAnnotation.
        updateOperationModeButtons();
        return;
    }
    m_isAnnotation = false;
    updateAnnotationMouseMode(sender);
    updateControls();
}

void ZAMCameraWindow::annotationAction(ZAMActionSender* sender)
{
    cleanUpFirst(false, true);
    cancelMagnifier();
    // Read after cancelMagnifier, which may have changed the mode back to pan-tilt; in that case
    // the switch below is still needed.
    if (m_isAnnotation) {
        updateOperationModeButtons();
        return;
    }
    m_isAnnotation = true;
    updateAnnotationMouseMode(sender);
    updateControls();
}

void ZAMCameraWindow::setAnnotation(bool annotation)
{
    m_isAnnotation = annotation;
    updateAnnotationMode();
}

void ZAMCameraWindow::uvcAction(ZAMButton* sender)
{
    cleanUpFirst(false, false);
    // Handed over at each opening, since another camera may have been chosen since the last one.
    m_uvcWindowController->setUVCController(m_controller->UVCController());
    const platform::Window& shown = m_fullscreenWindow ? m_fullscreenWindow->window() : m_window->window();
    // One level above whichever window shows the image, so that the panel is not hidden behind the
    // full-screen window.
    m_uvcWindowController->window().window().setLevel(shown.level() + 1);
    // Without a sender the panel is placed at the window's own picture-quality button.
    setFrameForSubPanelSubPanel(sender ? *sender : *m_buttons[kUVCButton], m_uvcWindowController->window());
    m_uvcWindowController->updateControls();
    m_uvcWindowController->showWindow();
}

void ZAMCameraWindow::startRecordingAction(const void*)
{
    cleanUpFirst(true, true);
    if (m_controller->isRecording())
        return;
    // Both start buttons are disabled at once, so that a second click cannot start another
    // recording before updateRecordingButtonsNow sets them from the real state.
    m_buttons[kStartRecButton]->setEnabled(false);
    m_buttons[kTimeLapseButton]->setEnabled(false);
    m_controller->startRecordingAction(m_isTimeLapse);
}

void ZAMCameraWindow::timeLapseAction(const void* sender)
{
    cleanUpFirst(true, true);
    if (m_controller->isRecording())
        return;
    m_buttons[kStartRecButton]->setEnabled(false);
    m_buttons[kTimeLapseButton]->setEnabled(false);
    // Must be set before the call below, which passes it to the controller; it also decides which
    // of the two buttons shows the on state.
    m_isTimeLapse = true;
    startRecordingAction(sender);
}

void ZAMCameraWindow::stopRecordingAction(const void*)
{
    cleanUpFirst(true, true);
    m_controller->stopRecording();
}

void ZAMCameraWindow::cameraCanRecording()
{
    // This just posts the update, so the buttons change after the resolution below has been set.
    updateControls();
    if (const auto& input = m_controller->videoDeviceInput()) {
        const platform::CaptureDeviceFormat format = input->device()->activeFormat();
        // A format without a usable size is passed over, and the view keeps the resolution it had.
        if (format.width > 0 && format.height > 0)
            m_cameraView->setResolution(Size(format.width, format.height));
    }
    m_cameraView->changeCursorShapeIfNeeded();
}

// ---- Enabling of the controls ----------------------------------------------------------------------

void ZAMCameraWindow::updateControls()
{
    // Posted even when called on the main thread, so callers must not expect the buttons to have
    // changed on return. The guard drops the update if the window is gone by then.
    std::weak_ptr<bool> alive = m_alive;
    m_environment.mainThread->post([this, alive] {
        if (!alive.expired())
            updateControlsNow();
    });
}

void ZAMCameraWindow::updateControlsNow()
{
    const bool recordable = canRecording();
    // In mode 2 full screen, both kinds of recording, stop and saving are off whatever the camera
    // can do.
    if (m_cameraMode == 2) {
        for (int index : {kFullScreenButton, kStartRecButton, kTimeLapseButton, kStopRecButton, kSaveButton})
            m_buttons[static_cast<std::size_t>(index)]->setEnabled(false);
    } else {
        m_buttons[kFullScreenButton]->setEnabled(true);
        updateRecordingButtonsNow();
        m_buttons[kSaveButton]->setEnabled(recordable);
    }
    // Needs both the camera's ability to roll and a running image; auto focus and freeze follow
    // the same pattern.
    m_buttons[kRollButton]->setEnabled(canRoll() && recordable);
    m_buttons[kMagnifierButton]->setEnabled(recordable);
    updateZoomButtons();
    m_buttons[kZoomDefaultButton]->setEnabled(recordable);
    m_buttons[kAutoFocusButton]->setEnabled(canAutoFocus() && recordable);
    m_buttons[kFreezeButton]->setEnabled(canFreeze() && recordable);
    m_buttons[kCaptureButton]->setEnabled(canCapture());
    m_buttons[kUVCButton]->setEnabled(canUVC());
    updateOperationModeButtons();

    const bool chosen = m_controller->selectedVideoDeviceUniqueID().has_value();
    // There are three outcomes: a chosen camera with an open input shows the image, a chosen
    // camera without an input is reported as used by another application, and no chosen camera
    // gives the general camera error.
    if (chosen && m_controller->videoDeviceInput()) {
        m_message->setText("-");
        m_message->hide();
        m_scrollView->setHidden(false);
        m_scrollViewBackgroundView->setHidden(false);
    } else {
        m_scrollView->setHidden(true);
        m_message->setText(QString::fromStdString(
            ZAMAlert::localized(chosen ? "STR_ALERT_ANOTHER_APPLICATION_USE_CAMERA" : "STR_ALERT_CAMERA_ERROR")));
        m_message->show();
        m_scrollViewBackgroundView->setHidden(false);
    }
    updateDevicesPopUpButton();
}

void ZAMCameraWindow::showDevicesMenu(ZAMVirtualHIDMouseInterface* mouse)
{
    // The rows are brought up to date before the menu opens, so the pen sees the current devices.
    updateDevicesPopUpButton();
    m_devicesPopButton->showMenuWithVirtualHIDMouse(dynamic_cast<ZAMVirtualHIDMouse*>(mouse));
}

void ZAMCameraWindow::updateDevicesPopUpButton()
{
    // The pop-up shows the device model's items; the rows are made again only when the list changed,
    // so that an open menu keeps its rows.
    std::vector<std::string> titles;
    for (int index = 0; index < m_devicesPop->numberOfItems(); ++index)
        titles.push_back(m_devicesPop->itemAtIndex(index).title);
    std::vector<std::string> shown;
    for (const ZAMPopUpMenuButton* row : m_devicesPopButton->itemArray())
        shown.push_back(row->title());
    if (titles != shown) {
        m_devicesPopButton->removeAllItems();
        for (int index = 0; index < static_cast<int>(titles.size()); ++index) {
            ZAMPopUpMenuButton& item = m_devicesPopButton->addItemWithTitle(titles[static_cast<std::size_t>(index)]);
            // The row keeps its index, not its device. That holds because any change in the titles
            // or their order makes all rows again.
            item.setSubAction([this, index](ZAMPopUpMenuButton&) { m_devicesPop->pick(index); });
        }
    }
    // A negative index means that the model has no selection; the button then keeps the row it
    // shows.
    if (m_devicesPop->indexOfSelectedItem() >= 0)
        m_devicesPopButton->selectItemAtIndex(m_devicesPop->indexOfSelectedItem());
    m_devicesPopButton->update();
}

void ZAMCameraWindow::updateRecordingButtonsNow()
{
    const bool recording = isRecording();
    const bool recordable = canRecording();
    m_buttons[kStartRecButton]->setEnabled(recordable && !recording);
    // m_isTimeLapse decides which button lights up during a recording: false lights the record
    // button, true the time-lapse button, and without a recording both are off.
    m_buttons[kStartRecButton]->setState(recording && !m_isTimeLapse ? 1 : 0);
    m_buttons[kTimeLapseButton]->setEnabled(recordable && !recording);
    m_buttons[kTimeLapseButton]->setState(recording && m_isTimeLapse ? 1 : 0);
    m_buttons[kStopRecButton]->setEnabled(recording);
}

void ZAMCameraWindow::updateZoomButtons()
{
    m_buttons[kZoomInButton]->setEnabled(canZoomIn());
    m_buttons[kZoomOutButton]->setEnabled(canZoomOut());
}

void ZAMCameraWindow::updateOperationModeButtons()
{
    const bool enabled = m_cameraMode != 2;
    m_buttons[kPantiltButton]->setEnabled(enabled);
    m_buttons[kAnnotationButton]->setEnabled(enabled);
    // The two states are opposites taken from one flag, so exactly one button is lit, even in mode
    // 2 where both are disabled.
    m_buttons[kPantiltButton]->setState(m_isAnnotation ? 0 : 1);
    m_buttons[kAnnotationButton]->setState(m_isAnnotation ? 1 : 0);
}

void ZAMCameraWindow::setUVCButtonEnabled(bool enabled)
{
    // Lasts until the next updateControlsNow, which sets the button again from canUVC().
    m_buttons[kUVCButton]->setEnabled(enabled);
}
