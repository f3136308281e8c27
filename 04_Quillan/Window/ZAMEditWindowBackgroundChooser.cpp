/*
 * Connects the graphic kit's background chooser to the edit window, the application, the camera
 * window and the usage counter. Small adapters implement the chooser's interfaces and forward the
 * calls; most look up their target anew on each call, so they tolerate a page, camera or
 * application that is absent. The adapters live together in Neighbours, to which the chooser holds
 * references, so Neighbours is built first and destroyed last. The shield and window classes wrap
 * the kit's windows for the time the chooser or its file panel is shown.
 */
#include "04_Quillan/Window/ZAMEditWindowBackgroundChooser.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMDialogWindows.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/ui/WindowSystem.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// Asks the controller for its page and document on each call, so a page turned while the chooser
// is open is picked up. The controller is held by reference and must outlive this object.
class EditWindowSide final : public ZAMBGSelectEditWindow {
public:
    explicit EditWindowSide(ZAMEditWindowController& controller) : m_controller(controller) {}
    ZAMBGPainter* currentPageBGPainter() override
    {
        ZAMPage* page = m_controller.currentPage();
        return page ? &page->bgPainter() : nullptr;
    }
    void currentPageBackgroundDidChange() override
    {
        // Counts the new background as a change of the document; without a document there is
        // nothing to mark.
        if (ZAMDocument* document = m_controller.document())
            document->updateChangeCount(platform::DocumentChangeType::Done);
    }
    void updateBackground() override { m_controller.updateBackground(); }
    void noteDocumentDidChange() override { m_controller.noteDocumentDidChange(); }
    void makeKeyWindow() override { m_controller.editWindow().window().makeKeyWindow(); }

private:
    ZAMEditWindowController& m_controller;
};

// A press on the shield: a click outside the chooser.
class ShieldPressWatcher final : public QObject {
public:
    explicit ShieldPressWatcher(std::function<void()> pressed) : m_pressed(std::move(pressed)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The watcher is the context object of the queued call, so Qt drops a call that is still
        // pending when the watcher is destroyed.
        if (event->type() == QEvent::MouseButtonPress)
            // On the next turn: the answer may close the shield that is handling the press.
            QMetaObject::invokeMethod(this, m_pressed, Qt::QueuedConnection);
        // The press is only observed and goes on to its normal handling.
        return false;
    }

private:
    std::function<void()> m_pressed;
};

class Shield final : public ZAMBGSelectShield {
public:
    // The filter needs the native window, and windowHandle() is null until there is one, so the
    // shield is shown first and watched afterwards. Without a window or native handle no clicks
    // are reported.
    Shield(int level, std::function<void()> clicked)
        : m_window(ZAMShieldWindow::showShieldWindowWithLevel(level)), m_watcher(std::move(clicked))
    {
        // Presses come to the native window before any widget of it.
        if (QWidget* widget = m_window ? m_window->window().widget() : nullptr)
            if (QWindow* native = widget->windowHandle())
                native->installEventFilter(&m_watcher);
    }
    // The window is handed back in the destructor's body, while the watcher installed on it still
    // exists.
    ~Shield() override { ZAMShieldWindow::releaseShieldWindow(std::move(m_window)); }
    void setFrame(const platform::Rect& frame) override
    {
        if (m_window)
            m_window->setFrame(frame);
    }

private:
    std::unique_ptr<ZAMBorderlessWindow> m_window;
    ShieldPressWatcher m_watcher;
};

// The chooser's window: a titled dialog window of the kit at the chooser's level. Its own close
// (the window manager's) goes to the chooser's widget, which closes the chooser with its shield.
class ChooserWindow final : public ZAMBGSelectWindowFrame, public ZAMWindowClosing {
public:
    // The reference to the widget is bound before the pointer is moved into the dialog, because
    // m_content is declared before m_dialog. Swapping the two members would dereference an emptied
    // pointer.
    ChooserWindow(std::unique_ptr<QWidget> content, int level)
        : m_content(*content), m_dialog(ZAMDialogWindows().makeDialogWindow(std::move(content), level))
    {
        if (ZAMWindow* window = ZAMWindow::fromWindow(&m_dialog->window()))
            window->setCloseDelegate(this);
    }
    void orderFront() override { m_dialog->window().makeKeyAndOrderFront(); }
    void orderOut() override { m_dialog->window().orderOut(); }
    void setTitle(const std::string& title) override { m_dialog->setTitle(title); }
    // The close event is delivered synchronously to the content widget, whose handler decides what
    // closing means. Returning false keeps the kit from closing the window itself as well.
    bool windowShouldClose(ZAMWindow&) override
    {
        QCloseEvent close;
        QCoreApplication::sendEvent(&m_content, &close);
        return false;
    }

private:
    QWidget& m_content;
    std::unique_ptr<ZAMDialogWindow> m_dialog;
};

// The window of our window system that shows the widget; none outside it.
platform::Window* windowOfWidget(const QWidget& widget)
{
    // widget.window() is the top-level widget, so a child widget finds the window that contains
    // it.
    for (const auto& window : platform::WindowSystem::shared().windows())
        if (window->widget() == widget.window())
            return window.get();
    return nullptr;
}

// Covers the screen while the file panel is open and supplies the window the panel attaches to.
// Both the shield and its sheet window may be absent; the panel then gets a null host.
class PanelShield final : public ZAMBGSelectPanelShield {
public:
    PanelShield() : m_shield(ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr)) {}
    ~PanelShield() override
    {
        if (m_shield)
            m_shield->closeAndRelease();
    }
    QWidget* windowForSheet() override
    {
        ZAMBorderlessWindow* host = m_shield ? m_shield->windowForSheet(nullptr) : nullptr;
        return host ? host->window().widget() : nullptr;
    }

private:
    std::shared_ptr<ShieldWindow> m_shield;
};

// The top-left corner in Qt's coordinates of a screen rectangle.
QPoint qtTopLeft(const platform::Rect& rect)
{
    // With y growing upward the top edge is maxY; the helper converts that corner to Qt's downward
    // y, and the result is rounded to whole pixels.
    const platform::Point topLeft = CGScreenPointFromNSScreenPoint(platform::Point(rect.minX(), rect.maxY()));
    return QPoint(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)));
}

// Holds no state: the calls go straight to the application class, the screen manager and the kit's
// services.
class ApplicationSide final : public ZAMBGSelectApplication {
public:
    int penMode() override { return QuillanApplicationClass::penMode(); }
    void setPenMode(int penMode) override { QuillanApplicationClass::setPenMode(penMode); }
    void setMouseMode() override { QuillanApplicationClass::setMouseMode(); }
    int currentZAMMode() override { return QuillanApplicationClass::currentZAMMode(); }
    void hideAllWindows() override { QuillanApplicationClass::hideAllWindows(nullptr); }
    void showAllWindows() override { QuillanApplicationClass::showAllWindows(); }
    void showMenuBarAndDock(bool show) override { QuillanApplicationClass::showMenuBarAndDock(show); }
    platform::Rect targetFrame() override { return ZAMScreenManager::sharedManager().frame(); }
    std::unique_ptr<ZAMBGSelectWindowFrame> windowFrameWithLevel(std::unique_ptr<QWidget> content, int level) override
    {
        return std::make_unique<ChooserWindow>(std::move(content), level);
    }
    void centerWindow(QWidget& window) override
    {
        // Windows of our window system are placed by the screen manager; a plain Qt window is
        // centred by hand below.
        if (platform::Window* placed = windowOfWidget(window)) {
            ZAMScreenManager::sharedManager().centering(*placed, ZAMScreenManager::kTargetScreen);
            return;
        }
        const platform::Rect frame = targetFrame();
        const QPoint topLeft = qtTopLeft(frame);
        // The free space is halved on both axes: a window 600 wide in a frame 1920 wide starts 660
        // from the frame's left edge.
        window.move(topLeft.x() + static_cast<int>((frame.width() - window.width()) / 2),
            topLeft.y() + static_cast<int>((frame.height() - window.height()) / 2));
    }
    void moveInsideScreenIfNeeds(QWidget& window) override
    {
        if (platform::Window* placed = windowOfWidget(window)) {
            ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(*placed);
            return;
        }
        const platform::Rect frame = targetFrame();
        const QRect area(qtTopLeft(frame), QSize(static_cast<int>(frame.width()), static_cast<int>(frame.height())));
        QRect placed = window.frameGeometry();
        // The right and bottom edges are pulled in first and the left and top edges last, so an
        // oversized window keeps its top left corner visible. In an area from 0 to 999, a window
        // 1200 wide at 50 is first moved to -200 and then back to 0.
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
        // frameGeometry() includes the window's decoration, and so does the position that move()
        // takes for a top-level window.
        window.move(placed.topLeft());
    }
    std::unique_ptr<ZAMBGSelectShield> showShieldWindowWithLevel(int level, std::function<void()> clicked) override
    {
        return std::make_unique<Shield>(level, std::move(clicked));
    }
    std::unique_ptr<ZAMBGSelectPanelShield> showPanelShieldWindow() override { return std::make_unique<PanelShield>(); }
    void alertImageFileReadError() override { ZAMEditWindowServices().alertImageFileReadError(); }
    std::string localizedString(const std::string& key) override { return ZAMAlert::localized(key); }
    std::filesystem::path navLastPath() override { return ZAMPreferenceManager::navLastPath(false); }
};

// The camera window as the application installed it; before its first showing none is shown.
class CameraSide final : public ZAMBGSelectCamera {
public:
    // Without an installed camera controller this answers false instead of failing.
    bool isShowWindow() override { return camera() && camera()->isShowWindow(); }
    bool isShowFullScreenWindow() override { return camera() && camera()->isShowFullScreenWindow(); }
    void showCameraWindowWithModeTitle(int mode, const std::string& title) override
    {
        // Showing does not go through camera(), which is null as long as no controller is
        // installed.
        ZAMCameraWindowOpening::showCameraWindowWithModeTitle(mode, title);
    }
    void setCameraDocumentStatus(int status) override
    {
        if (ZAMCameraShellControlling* shown = camera())
            shown->setCameraDocumentStatus(status);
    }
    void closeCameraWindow() override
    {
        if (ZAMCameraShellControlling* shown = camera())
            shown->closeCameraWindow();
    }

private:
    // Looked up anew on each call because the controller can be installed later. The cast gives
    // null both for a missing controller and for one that lacks the shell's interface.
    static ZAMCameraShellControlling* camera()
    {
        return dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    }
};

// The count is dropped silently when there is no application or when its usage service does not
// implement the counter.
class UsageSide final : public ZAMGAUsageCounter {
public:
    void measureControlUsageCount(int slot, int eventType) override
    {
        if (QuillanApplication* application = QuillanApplication::sharedApplication())
            if (auto* counter = dynamic_cast<ZAMGAUsageCounter*>(application->services().usage.get()))
                counter->measureControlUsageCount(slot, eventType);
    }
};

} // namespace

// Owns the adapters the chooser refers to, kept behind a pointer so that the header needs none of
// their types.
struct ZAMEditWindowBackgroundChooser::Neighbours {
    explicit Neighbours(ZAMEditWindowController& controller) : editWindow(controller) {}
    EditWindowSide editWindow;
    ApplicationSide application;
    CameraSide camera;
    UsageSide usage;
    ZAMBGSelectFileDialogPanel openPanel;
};

ZAMEditWindowBackgroundChooser::ZAMEditWindowBackgroundChooser(ZAMEditWindowController& controller)
    : m_neighbours(std::make_unique<Neighbours>(controller))
{
    // Made in the body, after m_neighbours is filled, because the services refer to its members.
    m_chooser = std::make_unique<ZAMBGSelectWindowController>(
        ZAMBGSelectWindowServices {m_neighbours->editWindow, m_neighbours->application, m_neighbours->camera,
            m_neighbours->usage, m_neighbours->openPanel, platform::NotificationCenter::defaultCenter()});
}

// Defined here because Neighbours is a complete type only in this file. The chooser goes first, as
// its own teardown may still call the neighbours.
ZAMEditWindowBackgroundChooser::~ZAMEditWindowBackgroundChooser()
{
    m_chooser.reset();
}

void ZAMEditWindowBackgroundChooser::showWindow()
{
    m_chooser->showWindow();
}

void ZAMEditWindowBackgroundChooser::close()
{
    m_chooser->close();
}

// The chooser keeps a reference to the controller, so the controller must outlive what is
// returned.
std::unique_ptr<ZAMBackgroundChoosing> ZAMEditWindowServices::makeBackgroundChooser(ZAMEditWindowController& controller)
{
    return std::make_unique<ZAMEditWindowBackgroundChooser>(controller);
}
