// The whole program on a private desktop with a window manager (tests/window-manager-session.sh:
// openbox with xcompmgr, xfwm4 with its compositor, or Xvfb alone), driven as a user would, with
// clicks and keys through XTest: each window stands where its level says, shows on the screen and
// answers clicks, and the window manager's own stacking (_NET_CLIENT_LIST_STACKING) keeps our order.
// With QUILLAN_SCREENSHOTS naming a folder, the screen of every state is kept there.

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanProgram.h"
#include "04_Quillan/App/QuillanQtHost.h"
#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"
#include "04_Quillan/Camera/ZAMCameraServices.h"
#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/CanvasMenu/ZAMGraphicMenuWindowController.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/ToolBar/LoupeWindowController.h"
#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"
#include "04_Quillan/ToolBar/ZAMToolMenuWindowControllers.h"
#include "04_Quillan/Utility/ChosenTools.h"
#include "04_Quillan/Utility/FrameChecks.h"
#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ScreenRows.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMNotificationWindowController.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "OtherXClient.h"

#include "platform/input/XTestInputInjector.h"
#include "platform/ui/ActivationChanges.h"
#include "platform/ui/PenAwareNode.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

using platform::MouseEventType;
using platform::Point;
using platform::Rect;
using screen_rows::darkPixelsAlong;

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_window_manager_tests");

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::string desktopName()
{
    const char* name = std::getenv("QUILLAN_WINDOW_MANAGER");
    return name ? name : "";
}

// Whether the desktop has a compositing manager (openbox with xcompmgr, xfwm4); without one (Xvfb
// alone, openbox alone) clear windows show only what they draw.
bool desktopComposites()
{
    return desktopName() == "openbox" || desktopName() == "xfwm4";
}

// The xterm's own background, which no window of ours draws.
constexpr const char* kXtermBackground = "#3050a0";

// Starts an xterm of the background colour at the geometry (columns x rows + x + y), running the shell command.
bool startColouredXterm(QProcess& xterm, const QString& geometry, const QString& command)
{
    xterm.start("xterm",
        {"-geometry", geometry, "+sb", "-bg", QString::fromLatin1(kXtermBackground), "-e", "sh", "-c", command});
    return xterm.waitForStarted(5000);
}

// The bare desktop's colour in the last steps, which no window of ours draws either.
constexpr const char* kDesktopColour = "#c07830";

QImage screenPicture()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The places along a row between two columns where two pictures differ (a stroke drawn between them).
int changedPixelsAlong(const QImage& before, const QImage& after, int y, int fromX, int toX)
{
    int changed = 0;
    for (int x = fromX; x <= toX; x += 4)
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor a = before.pixelColor(x, y + dy);
            const QColor b = after.pixelColor(x, y + dy);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 90) {
                ++changed;
                break;
            }
        }
    return changed;
}

// The columns every 4 pixels along a stroke's row, outside a covered rectangle, where the stroke shows: within 3 rows
// of the row 40 grey levels darker than the page 30 rows above it, which is itself lighter than black.
int strokeColumnsShowing(const QImage& picture, int y, int fromX, int toX, const QRect& covered)
{
    int shown = 0;
    for (int x = fromX; x <= toX; x += 4) {
        if (covered.contains(x, y))
            continue;
        const int page = qGray(picture.pixel(x, y - 30));
        int stroke = 255;
        for (int dy = -3; dy <= 3; ++dy)
            stroke = std::min(stroke, qGray(picture.pixel(x, y + dy)));
        if (page > 60 && page - stroke > 40)
            ++shown;
    }
    return shown;
}

bool nearly(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
        std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether the synthetic camera's picture fills the middle of the area (root coordinates), as the camera
// view fits it: red top left, green top right, blue bottom left, yellow bottom right.
bool syntheticPictureShows(const QImage& picture, const QRect& area)
{
    const auto at = [&](double x, double y) {
        return picture.pixelColor(
            area.x() + static_cast<int>(area.width() * x), area.y() + static_cast<int>(area.height() * y));
    };
    const auto is = [](QColor colour, bool red, bool green, bool blue) {
        return (colour.red() > 150) == red && (colour.green() > 150) == green && (colour.blue() > 150) == blue;
    };
    return is(at(0.3, 0.2), true, false, false) && is(at(0.7, 0.2), false, true, false) &&
        is(at(0.3, 0.8), false, false, true) && is(at(0.7, 0.8), true, true, false);
}

// Whether the xterm's background shows 12 pixels above and below a stroke along the row, over the
// stroke's length (370 to 730), and right beside its end.
bool xtermShowsAround(const QImage& picture, int row)
{
    const QColor background(kXtermBackground);
    int shown = 0;
    for (int x = 380; x <= 720; x += 20)
        shown += (nearly(picture.pixelColor(x, row - 12), background) ? 1 : 0) +
            (nearly(picture.pixelColor(x, row + 12), background) ? 1 : 0);
    return shown >= 32 && nearly(picture.pixelColor(770, row), background);
}

// Whether the screen shows the widget as it draws itself (a compositing manager shows a new window blank until its
// first paint reaches it): the widget's own opaque pixels on a grid against the screen's.
bool shownOnScreen(QWidget& widget)
{
    const QImage drawn = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage screen = screenPicture();
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    int compared = 0;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const QPoint at(drawn.width() * i / 8, drawn.height() * j / 8);
            const QColor own = drawn.pixelColor(at);
            if (own.alpha() < 255)
                continue;
            if (!nearly(own, screen.pixelColor(origin + at)))
                return false;
            ++compared;
        }
    return compared > 0;
}

class WindowManagerSmokeTest : public ScratchHome {
protected:
    void SetUp() override
    {
        if (desktopName().empty())
            GTEST_SKIP() << "runs on the private desktops of tests/window-manager-session.sh";
        ScratchHome::SetUp();
        ASSERT_TRUE(platform::x11::isAvailable());
        // The window manager and the compositing manager have taken the screen.
        if (desktopName() != "none") {
            ASSERT_TRUE(waitUntil([] {
                return platform::x11::windowManagerName().has_value() &&
                    (platform::x11::compositingManagerWindow() != 0) == desktopComposites();
            })) << "no window manager or compositing manager on the screen";
        }
        if (const char* folder = std::getenv("QUILLAN_SCREENSHOTS"))
            m_shots = folder;
    }

    // --- What the screen shows ------------------------------------------------------------------
    void keepScreen(const std::string& state)
    {
        ++m_shotNumber;
        if (m_shots.empty())
            return;
        std::filesystem::create_directories(m_shots);
        char number[8];
        std::snprintf(number, sizeof number, "%02d", m_shotNumber);
        screenPicture().save(
            QString::fromStdString((m_shots / (desktopName() + "-" + number + "-" + state + ".png")).string()));
    }
    // A point of screen coordinates (y up) in X's coordinates of the root window (y down).
    QPoint rootPoint(Point screen) const
    {
        const Point global = platform::ScreenProvider::shared().displaySpace().globalPointFromScreen(screen);
        return QPoint(static_cast<int>(global.x), static_cast<int>(global.y));
    }
    static Rect screenRect(const platform::PenAwareNode& view) { return view.convertRectToScreen(view.bounds()); }
    // A rectangle of screen coordinates in X's coordinates of the root window.
    QRect rootRect(const Rect& screen) const
    {
        const QPoint topLeft = rootPoint(Point(screen.minX(), screen.maxY()));
        return QRect(topLeft, QSize(static_cast<int>(screen.width()), static_cast<int>(screen.height())));
    }
    QColor colourAt(const QImage& picture, Point screen) const
    {
        const QPoint at = rootPoint(screen);
        return picture.pixelColor(
            std::clamp(at.x(), 0, picture.width() - 1), std::clamp(at.y(), 0, picture.height() - 1));
    }

    // --- Input over XTest -----------------------------------------------------------------------
    void clickAtRoot(QPoint at)
    {
        // The events come apart, as a hand's would: each is handled before the next one.
        m_input.postMouseEvent(MouseEventType::Moved, at.x(), at.y());
        waitUntil([] { return false; }, 60);
        m_input.postMouseEvent(MouseEventType::LeftDown, at.x(), at.y());
        waitUntil([] { return false; }, 100);
        m_input.postMouseEvent(MouseEventType::LeftUp, at.x(), at.y());
        // The release reaches views 0.1 s late.
        waitUntil([] { return false; }, 300);
    }
    void click(Point screen) { clickAtRoot(rootPoint(screen)); }
    // Whether a press at the point of the root window goes to the native window: the X server
    // has it mapped there, with nothing above it at the point.
    static bool pressGoesTo(QPoint at, std::uint32_t window)
    {
        const std::vector<std::uint32_t> chain = platform::x11::windowsAt(at.x(), at.y());
        return std::find(chain.begin(), chain.end(), window) != chain.end();
    }
    // Clicks once the window (when one is named) is where a press at the point goes, as a user
    // clicks what the screen shows, and waits for the click's effect.
    bool clickUntil(const std::function<QPoint()>& where, const std::function<bool()>& done, std::uint32_t window = 0,
        const std::string& what = {})
    {
        if (window && !waitUntil([&] { return pressGoesTo(where(), window); })) {
            const auto origin = platform::x11::windowOrigin(window);
            keepScreen("click-missed");
            ADD_FAILURE() << what << ": the window does not take presses at " << where().x() << "," << where().y()
                          << " (" << windowNameAt(where()) << " does); the X server has it at "
                          << (origin ? origin->first : -1) << "," << (origin ? origin->second : -1);
            return false;
        }
        clickAtRoot(where());
        return waitUntil(done);
    }
    bool clickUntil(const platform::PenAwareNode& view, const std::function<bool()>& done)
    {
        return clickUntil(
            view,
            [&] {
                const Rect frame = screenRect(view);
                return rootPoint(Point(frame.midX(), frame.midY()));
            },
            done);
    }
    // Clicks a point of the view's window.
    bool clickUntil(
        const platform::PenAwareNode& view, const std::function<QPoint()>& where, const std::function<bool()>& done)
    {
        const platform::Window* window = view.window();
        return clickUntil(where, done, window ? platform::QtWindowSystem::nativeWindowId(*window) : 0,
            window ? window->className() : std::string());
    }
    bool clickWidgetUntil(const QWidget& widget, const std::function<bool()>& done)
    {
        const QWidget* top = widget.window();
        const QRect g = top->geometry();
        const std::string what = std::string(top->metaObject()->className()) + " (Qt: " + std::to_string(g.x()) + "," +
            std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) +
            (top->isVisible() ? " visible" : " hidden") + ")";
        return clickUntil([&] { return widget.mapToGlobal(widget.rect().center()); }, done,
            static_cast<std::uint32_t>(top->windowHandle() ? top->windowHandle()->winId() : top->winId()), what);
    }
    // Whether the X server's keyboard focus is on the widget's window.
    static bool hasKeyboardFocus(const QWidget* widget)
    {
        return widget && QGuiApplication::focusWindow() &&
            QGuiApplication::focusWindow() == widget->window()->windowHandle();
    }
    // The name of the window of ours that has the keyboard focus.
    static std::string focusName()
    {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (!focus) {
            std::ostringstream text;
            text << "no window of ours (active " << names({platform::x11::activeWindow()}) << ", focus " << std::hex
                 << platform::x11::inputFocus() << ")";
            return text.str();
        }
        if (const auto window =
                static_cast<platform::QtWindowSystem&>(platform::WindowSystem::shared()).windowForQWindow(focus))
            return window->className() + "/" + std::to_string(window->level());
        return focus->objectName().toStdString();
    }
    // The name of the window of ours that a press at the point goes to.
    static std::string windowNameAt(QPoint at)
    {
        const std::vector<std::uint32_t> chain = platform::x11::windowsAt(at.x(), at.y());
        for (const auto& window : platform::WindowSystem::shared().windows())
            if (std::find(chain.begin(), chain.end(), platform::QtWindowSystem::nativeWindowId(*window)) != chain.end())
                return window->className() + "/" + std::to_string(window->level());
        return chain.empty() ? "the root window" : "another window";
    }
    // The front-most shown window that `before` lacks.
    static std::shared_ptr<platform::Window> newWindow(const std::vector<std::shared_ptr<platform::Window>>& before)
    {
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (std::find(before.begin(), before.end(), window) == before.end() &&
                window->role() != platform::WindowRole::Cursor && window->role() != platform::WindowRole::ToolTip)
                return window;
        return nullptr;
    }
    void click(const platform::PenAwareNode& view)
    {
        const Rect frame = screenRect(view);
        click(Point(frame.midX(), frame.midY()));
    }
    void clickWidget(const QWidget& widget) { clickAtRoot(widget.mapToGlobal(widget.rect().center())); }
    // A stroke along a row of the root window.
    void dragAlongRow(int y, int fromX, int toX) { drag(QPoint(fromX, y), QPoint(toX, y)); }
    // A drag between two points of the root window in steps of 10 pixels.
    void drag(QPoint from, QPoint to)
    {
        // Each step is handled before the next one comes, as a hand's drag would be.
        const auto step = [] { waitUntil([] { return false; }, 15); };
        m_input.postMouseEvent(MouseEventType::Moved, from.x(), from.y());
        step();
        m_input.postMouseEvent(MouseEventType::LeftDown, from.x(), from.y());
        step();
        const int steps = std::max(1, std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())) / 10);
        for (int index = 1; index <= steps; ++index) {
            m_input.postMouseEvent(MouseEventType::LeftDragged, from.x() + (to.x() - from.x()) * index / steps,
                from.y() + (to.y() - from.y()) * index / steps);
            step();
        }
        m_input.postMouseEvent(MouseEventType::LeftUp, to.x(), to.y());
        waitUntil([] { return false; }, 250);
    }
    void pressKey(std::uint16_t keyCode)
    {
        m_input.postKeyEvent(keyCode, true, 0);
        m_input.postKeyEvent(keyCode, false, 0);
    }

    // --- Stacking -------------------------------------------------------------------------------
    // Our managed windows back to front as our levels order them, and as the window manager (or,
    // without one, the X server) stacks them.
    static std::vector<std::uint32_t> ourOrder()
    {
        std::vector<std::uint32_t> ids;
        for (platform::Window* window : platform::WindowSystem::shared().stackingBackToFront())
            if (!window->bypassesWindowManager() && window->role() != platform::WindowRole::Menu &&
                window->role() != platform::WindowRole::ToolTip && window->role() != platform::WindowRole::Cursor)
                ids.push_back(platform::QtWindowSystem::nativeWindowId(*window));
        return ids;
    }
    std::vector<std::uint32_t> shownOrder(const std::vector<std::uint32_t>& ours) const
    {
        const std::vector<std::uint32_t> stack =
            desktopName() == "none" ? platform::x11::rootStackingOrder() : platform::x11::clientStackingOrder();
        std::vector<std::uint32_t> shown;
        for (const std::uint32_t id : stack)
            if (std::find(ours.begin(), ours.end(), id) != ours.end())
                shown.push_back(id);
        return shown;
    }
    static std::string names(const std::vector<std::uint32_t>& ids)
    {
        std::ostringstream text;
        for (const std::uint32_t id : ids) {
            std::string name = "#";
            for (const auto& window : platform::WindowSystem::shared().windows())
                if (platform::QtWindowSystem::nativeWindowId(*window) == id)
                    name = window->className() + "/" + std::to_string(window->level());
            text << name << "<" << platform::x11::transientFor(id) << ">" << ' ';
        }
        return text.str();
    }
    // Every window the window manager stacks, back to front: ours by class and level, Qt's own
    // dialogs by class, each with the window it is transient for and its states.
    static std::string wholeStacking()
    {
        std::ostringstream text;
        for (const std::uint32_t id : platform::x11::clientStackingOrder()) {
            std::string name = "other";
            for (const auto& window : platform::WindowSystem::shared().windows())
                if (platform::QtWindowSystem::nativeWindowId(*window) == id)
                    name = window->className() + "/" + std::to_string(window->level());
            for (const QWindow* window : QGuiApplication::topLevelWindows())
                if (name == "other" && window->winId() == id)
                    name = window->objectName().toStdString() + "(toolkit)";
            text << std::hex << id << std::dec << ":" << name << "<" << std::hex << platform::x11::transientFor(id)
                 << std::dec << ">";
            for (const std::string& state : platform::x11::windowStates(id))
                text << "," << state.substr(std::string("_NET_WM_STATE_").size());
            text << ' ';
        }
        return text.str();
    }
    // The window manager stacks our windows as our levels do (once it caught up).
    void expectStackingHolds(const std::string& state)
    {
        std::vector<std::uint32_t> ours;
        std::vector<std::uint32_t> shown;
        const bool held = waitUntil([&] {
            ours = ourOrder();
            shown = shownOrder(ours);
            return shown == ours;
        });
        EXPECT_TRUE(held) << state << ": wanted " << names(ours) << "\n shown  " << names(shown)
                          << "\n the window manager's whole stacking: " << wholeStacking();
    }
    // The window shows at the point: the screen there is what the window drew (an opaque pixel of
    // it), seen through the window's alpha.
    void expectOnTopAt(const platform::Window& window, Point screen, const std::string& state)
    {
        QWidget* widget = window.widget();
        ASSERT_NE(widget, nullptr);
        // A translucent window (the shade's 0.9) lets a compositing manager show what lies below.
        const int tolerance = 12 + static_cast<int>(std::lround(255 * (1.0 - window.alphaValue())));
        QColor drawn;
        QColor seen;
        const bool shows = waitUntil([&] {
            // The window anew each time (it may still be painting), the point in it by its frame.
            const QImage own = widget->grab().toImage();
            const Rect frame = window.frame();
            const QPoint local =
                (rootPoint(screen) - rootPoint(Point(frame.minX(), frame.maxY()))) * own.devicePixelRatio();
            if (!own.rect().contains(local))
                return false;
            drawn = own.pixelColor(local);
            seen = colourAt(screenPicture(), screen);
            return drawn.alpha() == 255 && nearly(seen, drawn, tolerance);
        });
        EXPECT_TRUE(shows) << state << ": " << window.className() << " drew "
                           << drawn.name(QColor::HexArgb).toStdString() << ", the screen shows "
                           << seen.name().toStdString();
    }
    // The tool bar shows at its drag strip (its opaque left end).
    void expectToolBarOnTop(const std::string& state)
    {
        const platform::Window& bar = *toolBar().window();
        expectOnTopAt(bar, Point(bar.frame().minX() + 6, bar.frame().midY()), state);
    }

    // Clicks, and handles what comes up even when the program waits in a modal loop of its own (a
    // save panel): `handler` runs from a timer once `ready` holds, inside that loop.
    void clickThenHandle(
        const std::function<void()>& clicker, const std::function<bool()>& ready, const std::function<void()>& handler)
    {
        bool done = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!ready())
                return;
            poll.stop();
            handler();
            done = true;
        });
        poll.start();
        clicker();
        EXPECT_TRUE(waitUntil([&] { return done; }, 20000)) << "nothing came up";
        poll.stop();
    }

    // A mode change may offer to clear the screen: the offer's Cancel keeps the drawings. A notice
    // with one button (the whiteboard window's one-drawer notice) is answered by that button.
    void answerAlertIfAny(const std::string& state = "mode-change-offer", int milliseconds = 3000)
    {
        std::shared_ptr<platform::Window> alert;
        const bool shown = waitUntil(
            [&] {
                for (const auto& window : platform::WindowSystem::shared().orderedWindows())
                    if (window->level() == 999 && window->widget()->windowHandle()->isExposed())
                        alert = window;
                return alert != nullptr;
            },
            milliseconds);
        if (!shown)
            return;
        expectStackingHolds("mode change offer");
        keepScreen(state);
        QAbstractButton* cancel = alertButton(*alert->widget(), 1);
        if (!cancel)
            cancel = alertButton(*alert->widget(), 0);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the offer closes";
    }

    static std::shared_ptr<platform::Window> frontWindowOfClass(const std::string& name)
    {
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->isKindOfClass(name))
                return window;
        return nullptr;
    }
    static ZAMToolBarWindowController& toolBar()
    {
        return dynamic_cast<ZAMToolBarWindowController&>(*QuillanApplicationClass::toolbarWindowController());
    }
    static ZAMEditWindowController& editWindow()
    {
        return dynamic_cast<ZAMEditWindowController&>(*ZAMDocument::sharedDocumentWindowController());
    }
    static QAbstractButton* buttonWithText(QWidget& root, const QString& text)
    {
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text().remove('&') == text)
                return button;
        return nullptr;
    }
    // An alert's buttons along its bottom row from the right: 0 its first button (OK), 1 its second.
    static QAbstractButton* alertButton(QWidget& root, std::size_t fromRight)
    {
        std::vector<QAbstractButton*> row;
        int bottom = std::numeric_limits<int>::min();
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
            if (button->isVisible() && button->width() > 40)
                bottom = std::max(bottom, button->mapToGlobal(QPoint(0, button->height())).y());
        // The buttons of the bottom row, not the check box above it.
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
            if (button->isVisible() && button->width() > 40 &&
                button->mapToGlobal(QPoint(0, button->height())).y() == bottom)
                row.push_back(button);
        std::sort(row.begin(), row.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() > b->mapToGlobal(QPoint()).x();
        });
        return fromRight < row.size() ? row[fromRight] : nullptr;
    }

    void scenario();
    void startState();
    void defaultPlaces();
    void strokeAndClicks();
    void objectMenu();
    void pageListAndChooser();
    void alertWithShield();
    void savePanel();
    void toolBoxPanels();
    ZAMButton& openToolBox();
    std::shared_ptr<platform::Window> openFromToolBox(int item, const std::string& state);
    void loupe();
    void camera();
    void desktopWindows();
    void whiteboardWindowResizing();
    void textEndings();

    // --- The picture under a dimming shield -----------------------------------------------------
    void shieldPictures();
    // The alert of ours in front once it shows drawn; none when none comes in time.
    std::shared_ptr<platform::Window> shownAlert(int milliseconds = 10000);
    // Points of the root window inside the area where nothing of ours shows but full-screen clear
    // layers and shields.
    static std::vector<QPoint> desktopPointsIn(const QRect& area);
    // Whether the screen shows the colour dimmed by a half-transparent black shield at every point.
    static bool showsDimmed(const std::vector<QPoint>& points, QColor colour, std::string& seen);
    // The clear-all question and the settings dialog opened and cancelled while a compositing
    // manager comes and goes.
    void compositorChanges();
    // Runs the program with the steps, then ends the process with the test's verdict.
    void runProgram(const std::function<void()>& steps);

    // --- The keyboard in mouse mode, and windows without a compositing manager -------------------
    void keyboardInMouseMode();
    void onlyDrawnPixelsShow();
    void pointerHoldComesBack();
    void screenSizedWindowsOnTheServer();
    // The steps above and the shield pictures, in a program of their own.
    void withoutACompositor();
    void expectShowsOnlyWhatItDraws(const platform::Window& window, const std::string& name);
    OtherXClient& otherClient();
    void enterMode(int mode);
    // Windows the desktop minimises, the whiteboard window's title, and the camera's full screen again and again.
    ZAMCameraWindow& openCamera();
    void minimisedWindowsComeBack();
    void whiteboardWindowTitle();
    void cameraFullScreenAndEscape();
    void quitAsksOnce();
    // The mode menu after another program's window mapped, opened and closed again and again.
    void modeMenuAfterAnXterm();

    platform::XTestInputInjector m_input;
    std::filesystem::path m_shots;
    int m_shotNumber = 0;
    int m_strokeRow = 0;
    std::unique_ptr<OtherXClient> m_otherClient;
};

void WindowManagerSmokeTest::startState()
{
    const auto& toolbarWindow = toolBar().window();
    ASSERT_TRUE(waitUntil([&] {
        return toolbarWindow && toolbarWindow->isVisible() && toolbarWindow->widget()->windowHandle()->isExposed() &&
            editWindow().canvasWindow().window().isVisible();
    }));
    const Rect page = editWindow().canvasWindow().frame();
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    // The white page, the title strip along the top and the tool bar show.
    EXPECT_TRUE(waitUntil([&] {
        return colourAt(screenPicture(), Point(page.midX(), page.midY())) == QColor(Qt::white);
    })) << "the page";
    expectToolBarOnTop("start");
    const Rect label = screenRect(area.pageNumberView());
    EXPECT_TRUE(waitUntil([&] {
        const QImage picture = screenPicture();
        int dark = 0;
        for (double x = label.minX(); x < label.maxX(); x += 1)
            for (double y = label.minY(); y < label.maxY(); y += 1)
                dark += colourAt(picture, Point(x, y)).lightness() < 80 ? 1 : 0;
        return dark > 20;
    })) << "the page label";
    expectOnTopAt(
        ZAMDocumentTitleBarWindowController::sharedWindowController().window(), Point(200, page.maxY() - 13), "start");
    expectStackingHolds("start");
    keepScreen("start");
}

void WindowManagerSmokeTest::defaultPlaces()
{
    // At their first places the tool bar, the title strip, the page list and the page controls stand
    // on the screen (the whiteboard window in window mode) clear of each other, in full screen, in the
    // whiteboard window and back in full screen; in annotation the wider bar stays centred.
    using frame_checks::expectInsideAndClearOfEachOther;
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    const Rect screen = platform::ScreenProvider::shared().screens().front().frame;
    const platform::Window& strip = ZAMDocumentTitleBarWindowController::sharedWindowController().window();
    const auto bar = [] { return toolBar().window()->frame(); };
    const auto list = [] { return editWindow().pageListWindowController()->window(); };
    const auto listShown = [&] { return list() && list()->isVisible(); };
    const auto controls = [&] {
        return frame_checks::NamedFrames {{"tool bar", bar()}, {"page list", list()->frame()},
            {"page controls", screenRect(area.pageOperationView())},
            {"page list button", screenRect(area.pagelistOperationView())}};
    };
    const auto withStrip = [&] {
        frame_checks::NamedFrames frames = controls();
        frames.emplace_back("title strip", strip.frame());
        return frames;
    };
    ASSERT_TRUE(clickUntil(area.pageListOpenButton(), listShown)) << "the page list opens";
    EXPECT_EQ(bar().midX(), screen.midX());
    expectInsideAndClearOfEachOther(withStrip(), screen);
    // The full-screen page is the screen, its window's top the screen's top where the X server has
    // it too (a window manager keeping the tops of windows on the screen has nothing to move).
    const platform::PenAwareNode& page = editWindow().editWindow().contentView();
    EXPECT_EQ(screenRect(page), screen);
    EXPECT_EQ(platform::x11::windowOrigin(platform::QtWindowSystem::nativeWindowId(editWindow().editWindow().window())),
        std::make_pair(0, 0));
    waitUntil([] { return false; }, 300);
    keepScreen("default-full-screen");

    ASSERT_TRUE(clickUntil(*editWindow().whiteboardWindowButtonControl(), [] {
        return QuillanApplicationClass::currentZAMMode() == 2;
    })) << "the whiteboard window";
    ASSERT_TRUE(waitUntil(listShown)) << "the page list in the window";
    const Rect window = editWindow().editWindow().frame();
    EXPECT_TRUE(screen.containsRect(window));
    // The bar follows the window once it has settled.
    waitUntil([&] { return window.containsRect(bar()); });
    expectInsideAndClearOfEachOther(controls(), window);
    // The window's one-drawer notice comes up once the window has settled: answered first.
    waitUntil([] { return false; }, 300);
    answerAlertIfAny("window-mode-notice", 2000);
    keepScreen("default-window-mode");

    toolBar().whiteboardFullscreen(nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; }));
    ASSERT_TRUE(waitUntil(listShown)) << "the page list back in full screen";
    expectInsideAndClearOfEachOther(withStrip(), screen);

    QuillanApplicationClass::switchZAMMode(0, nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 0; }));
    answerAlertIfAny();
    EXPECT_TRUE(waitUntil([&] { return bar().midX() == screen.midX(); }))
        << "the annotation bar centred: " << platform::stringFromRect(bar());
    EXPECT_TRUE(screen.containsRect(bar()));
    waitUntil([] { return false; }, 300);
    keepScreen("default-annotation");

    QuillanApplicationClass::switchZAMMode(1, nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; }));
    answerAlertIfAny();
    // The page list is closed again, as the next steps expect.
    if (listShown()) {
        EXPECT_TRUE(clickUntil(area.pageListCloseButton(), [&] { return !listShown(); })) << "the page list closes";
    }
    expectToolBarOnTop("default places");
}

void WindowManagerSmokeTest::strokeAndClicks()
{
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 300, page.midY()));
    m_strokeRow = from.y();
    dragAlongRow(m_strokeRow, from.x(), from.x() + 400);
    QImage picture;
    EXPECT_TRUE(waitUntil([&] {
        picture = screenPicture();
        return darkPixelsAlong(picture, m_strokeRow, from.x() + 20, from.x() + 380) > 80;
    })) << "dark pixels along the stroke: "
        << darkPixelsAlong(picture, m_strokeRow, from.x() + 20, from.x() + 380);
    keepScreen("stroke");

    // Clicks on the page, the operation area and the tool bar leave the tool bar above the page.
    click(Point(page.midX(), page.minY() + 200));
    click(*toolBar().button(ZAMToolBarLayout::kColorButton2));
    click(*toolBar().button(ZAMToolBarLayout::kColorButton1));
    click(Point(page.midX() + 200, page.minY() + 250));
    expectToolBarOnTop("clicks");
    expectStackingHolds("clicks");
}

void WindowManagerSmokeTest::objectMenu()
{
    // A short stroke in the free upper part of the page, picked by the selection tool: its menu handle
    // opens the object menu, which stands clear of the stroke and the tool bar.
    const auto document = ZAMDocumentController::sharedDocumentController()->whiteboardDocument();
    ASSERT_NE(document, nullptr);
    const auto page = document->pageAtIndex(document->currentPageIndex());
    ASSERT_NE(page, nullptr);
    // Another colour, so that the stroke is an object of its own.
    ZAMButton& red = *toolBar().button(ZAMToolBarLayout::kColorButton2);
    ASSERT_TRUE(clickUntil(red, [&] { return red.state() == 1; })) << "the second colour";
    const std::size_t before = page->graphics().size();
    const int row = 250;
    dragAlongRow(row, 1100, 1300);
    ASSERT_TRUE(waitUntil([&] { return page->graphics().size() > before; })) << "the short stroke";
    const std::shared_ptr<ZAMGraphic> stroke = page->graphics().back();
    ZAMButton& selection = *toolBar().button(ZAMToolBarLayout::kSelectionButton);
    ASSERT_TRUE(clickUntil(selection, [&] { return selection.state() == 1; })) << "the selection tool";
    GraphicCanvasView& view = *editWindow().graphicCanvasView();
    ASSERT_TRUE(clickUntil(
        view, [&] { return QPoint(1200, row); }, [&] { return stroke->isSelected(); }))
        << "the stroke is selected";
    ZAMGraphic::HandlePoints handles;
    stroke->transformHandlePoint(handles);
    const Point handle = view.convertPointToScreen(handles[10]);
    auto* menu = dynamic_cast<ZAMGraphicMenuWindowController*>(ZAMGraphicMenuControlling::sharedController());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(clickUntil(
        view, [&] { return rootPoint(handle); }, [&] { return menu->window().window().isVisible(); }))
        << "the object menu opens";
    const Rect shown = menu->window().frame();
    const Rect canvas = editWindow().canvasWindow().frame();
    EXPECT_FALSE(shown.intersectsRect(view.convertRectToScreen(stroke->bounds()))) << "the menu covers the stroke";
    EXPECT_FALSE(shown.intersectsRect(toolBar().window()->frame())) << "the menu covers the tool bar";
    EXPECT_TRUE(canvas.containsRect(shown));
    waitUntil([] { return false; }, 300);
    keepScreen("object-menu");
    menu->close();
    // Nothing selected and the pen again, as the next steps expect.
    EXPECT_TRUE(clickUntil(
        view, [&] { return rootPoint(Point(canvas.minX() + 200, canvas.minY() + 200)); },
        [&] { return !stroke->isSelected(); }))
        << "the selection ends";
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the first colour";
}

void WindowManagerSmokeTest::pageListAndChooser()
{
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    // The tool bar is moved up, off the page controls below it.
    platform::Window& bar = *toolBar().window();
    bar.setFrameOrigin(Point(bar.frame().minX(), bar.frame().minY() + 150));
    waitUntil([] { return false; }, 300);
    std::shared_ptr<platform::Window> list;
    ASSERT_TRUE(clickUntil(area.pageListOpenButton(), [&] {
        list = frontWindowOfClass("ZAMPageListWindow");
        return list != nullptr;
    })) << "the page list opens";
    expectStackingHolds("page list");
    keepScreen("page-list");
    // The tool bar stays above it after a click on the list.
    click(Point(list->frame().midX(), list->frame().maxY() - 60));
    expectToolBarOnTop("page list click");
    expectStackingHolds("page list click");
    EXPECT_TRUE(clickUntil(area.pageListCloseButton(), [&] { return !list->isVisible(); })) << "the page list closes";

    // The background chooser, a window of ours above its shield: a click on the black background
    // chooses it.
    QWidget* chooser = nullptr;
    const auto openChooser = [&] {
        chooser = nullptr;
        return clickUntil(area.selectBGButton(), [&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (widget->objectName() == "BGSelectWindow" && widget->isVisible())
                    chooser = widget;
            return chooser != nullptr;
        });
    };
    ASSERT_TRUE(openChooser()) << "the background chooser opens";
    const auto chooserWindow =
        static_cast<platform::QtWindowSystem&>(platform::WindowSystem::shared()).windowForWidget(chooser->window());
    ASSERT_NE(chooserWindow, nullptr) << "the chooser is a window of ours";
    EXPECT_EQ(chooserWindow->level(), 103);
    expectStackingHolds("background chooser");
    expectOnTopAt(
        *chooserWindow, Point(chooserWindow->frame().minX() + 6, chooserWindow->frame().midY()), "background chooser");
    keepScreen("background-chooser");
    auto* black = chooser->findChild<QWidget*>(QStringLiteral("bgSelectButton2"));
    ASSERT_NE(black, nullptr);
    const Rect page = editWindow().canvasWindow().frame();
    const auto pageGray = [&] {
        return qGray(colourAt(screenPicture(), Point(page.minX() + 100, page.midY() + 100)).rgb());
    };
    EXPECT_TRUE(clickWidgetUntil(*black, [&] { return pageGray() < 60; })) << "the page turns black";
    keepScreen("black-page");
    auto* white = chooser->findChild<QWidget*>(QStringLiteral("bgSelectButton1"));
    ASSERT_NE(white, nullptr);
    // A choice made right after another one has now and then not been taken from the first click under the
    // sanitizers (the press reached the chooser): what the program showed is told, and the choice is clicked once
    // more, as a user would.
    const auto whitePage = [&] { return editWindow().currentPage()->backgroundType() == 1; };
    if (!clickWidgetUntil(*white, whitePage)) {
        keepScreen("white-choice-missed");
        std::cout << "the first click on the white choice was not taken: background type "
                  << editWindow().currentPage()->backgroundType() << ", white "
                  << (white->isVisible() ? "shown" : "hidden") << (white->isEnabled() ? "" : " disabled")
                  << ", chooser " << (chooser->isVisible() ? "shown" : "hidden") << ", keys on " << focusName()
                  << std::endl;
        EXPECT_TRUE(clickWidgetUntil(*white, whitePage)) << "the page turns white";
    }
    // Escape closes it with its shield, and so does a click outside it.
    const auto closed = [&] { return !chooser->isVisible() && ZAMShieldWindow::windowShowCount() == 0; };
    EXPECT_TRUE(waitUntil([&] { return hasKeyboardFocus(chooser->window()); }))
        << "the chooser takes the keys, not " << focusName();
    pressKey(53);
    EXPECT_TRUE(waitUntil(closed)) << "Escape closes the chooser";
    ASSERT_TRUE(openChooser()) << "the background chooser opens again";
    EXPECT_TRUE(clickUntil([&] { return rootPoint(Point(page.minX() + 100, page.maxY() - 100)); }, closed))
        << "a click outside closes the chooser";
    expectStackingHolds("background chooser closed");
}

void WindowManagerSmokeTest::alertWithShield()
{
    // The delete button asks whether to clear the page: an alert over its dimming shield.
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
        alert = nullptr;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999)
                alert = window;
        return alert != nullptr;
    })) << "the alert opens";
    expectStackingHolds("alert");
    // Once the alert shows drawn over its shield, the page's stroke stays visible beside it, dimmed or
    // not, on every desktop: with a compositing manager the shield is blended, without one it shows a
    // dimmed picture of the screen.
    QAbstractButton* ok = alertButton(*alert->widget(), 0);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*ok); })) << "the alert shows drawn";
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 300, page.midY()));
    const Rect alertFrame = alert->frame();
    const QPoint alertTopLeft = rootPoint(Point(alertFrame.minX(), alertFrame.maxY()));
    const QPoint alertBottomRight = rootPoint(Point(alertFrame.maxX(), alertFrame.minY()));
    const QRect covered = QRect(alertTopLeft, alertBottomRight).adjusted(-8, -8, 8, 8);
    int shown = 0;
    EXPECT_TRUE(waitUntil([&] {
        shown = strokeColumnsShowing(screenPicture(), m_strokeRow, from.x() + 20, from.x() + 380, covered);
        return shown > 40;
    })) << "the stroke shows under the shield along "
        << shown << " columns";
    waitUntil([] { return false; }, 300);
    keepScreen("alert");
    // Its first button clears the page.
    EXPECT_TRUE(clickWidgetUntil(*ok, [&] { return !alert->isVisible(); })) << "the alert closes";
    EXPECT_TRUE(waitUntil([&] {
        return darkPixelsAlong(screenPicture(), m_strokeRow, from.x() + 20, from.x() + 380) == 0;
    })) << "the stroke is gone";
}

void WindowManagerSmokeTest::savePanel()
{
    // The save button of a new whiteboard opens the save panel; its Cancel button answers a click.
    QFileDialog* panel = nullptr;
    clickThenHandle([&] { click(*toolBar().button(ZAMToolBarLayout::kSaveButton)); },
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget);
                    dialog && dialog->isVisible() && dialog->windowHandle() && dialog->windowHandle()->isExposed())
                    panel = dialog;
            return panel != nullptr;
        },
        [&] {
            expectStackingHolds("save panel");
            QAbstractButton* cancel = buttonWithText(*panel, "Cancel");
            EXPECT_TRUE(cancel && waitUntil([&] { return shownOnScreen(*cancel); })) << "the save panel shows drawn";
            keepScreen("save-panel");
            // The keyboard for the file name stands above the panel: it is moved off its buttons, as
            // a user would drag it.
            if (const auto keyboard = frontWindowOfClass("ZAMKeyboardWindow"))
                keyboard->setFrameOrigin(Point(0, 0));
            EXPECT_TRUE(cancel && clickWidgetUntil(*cancel, [&] { return !panel->isVisible(); }))
                << "the save panel closes";
            // The program waits in the panel's modal loop until it ends.
            if (panel->isVisible())
                panel->reject();
        });
    EXPECT_TRUE(waitUntil([&] { return toolBar().window()->isVisible(); })) << "the tool bar is back";
}

ZAMButton& WindowManagerSmokeTest::openToolBox()
{
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    EXPECT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kToolboxButton), [&] {
        return box->window() && box->window()->isVisible();
    })) << "the tool box opens";
    return dynamic_cast<ZAMToolBoxPanelController&>(*box).button(ZAMToolBoxPanelController::kSettings);
}

std::shared_ptr<platform::Window> WindowManagerSmokeTest::openFromToolBox(int item, const std::string& state)
{
    openToolBox();
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    auto& items = dynamic_cast<ZAMToolBoxPanelController&>(*box);
    if (state == "tool-box") {
        expectStackingHolds(state);
        keepScreen(state);
    }
    const auto before = platform::WindowSystem::shared().orderedWindows();
    std::shared_ptr<platform::Window> opened;
    EXPECT_TRUE(clickUntil(items.button(static_cast<ZAMToolBoxPanelController::Item>(item)),
        [&] {
            opened = newWindow(before);
            return opened != nullptr && opened != box->window();
        }))
        << state << " opens";
    if (opened) {
        expectStackingHolds(state);
        keepScreen(state);
    }
    return opened;
}

void WindowManagerSmokeTest::toolBoxPanels()
{
    // The settings dialog from the tool box: its Cancel button answers.
    if (const auto settings = openFromToolBox(ZAMToolBoxPanelController::kSettings, "tool-box")) {
        std::shared_ptr<platform::Window> dialog;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 103 && !dialog)
                dialog = window;
        ASSERT_NE(dialog, nullptr);
        keepScreen("settings");
        QAbstractButton* cancel = buttonWithText(*dialog->widget(), "Cancel");
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !dialog->isVisible(); })) << "the settings dialog closes";
    }
    // The pen settings beside the drawing tools button.
    ZAMToolBarSubPanel* pen = toolBar().penSettingsPanelController();
    EXPECT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDrawingToolsButton), [&] {
        return pen->window() && pen->window()->isVisible();
    })) << "the pen settings open";
    expectStackingHolds("pen settings");
    keepScreen("pen-settings");
    pen->close();

    // The spotlight and the shade cover the tool bar (their level is above its level): each is
    // closed through the window's close before the next.
    for (const auto& [item, state] : {std::pair(ZAMToolBoxPanelController::kSpotlight, "spotlight"),
             std::pair(ZAMToolBoxPanelController::kShade, "shade")})
        if (const auto cover = openFromToolBox(item, state)) {
            expectOnTopAt(*cover, Point(cover->frame().minX() + 40, cover->frame().minY() + 40), state);
            cover->close();
            EXPECT_TRUE(waitUntil([&] { return !cover->isVisible(); })) << state << " closes";
        }
    // The keyboard: its close button answers a click.
    if (const auto keyboard = openFromToolBox(ZAMToolBoxPanelController::kScreenKeyboard, "keyboard")) {
        EXPECT_TRUE(waitUntil([&] {
            return platform::x11::windowStates(platform::QtWindowSystem::nativeWindowId(*keyboard)).size() > 0;
        }));
        ZAMWindow* window = ZAMWindow::fromWindow(keyboard.get());
        ZAMTitlebarButton* close = window ? window->standardWindowButton(ZAMWindow::kCloseButton) : nullptr;
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(clickWidgetUntil(static_cast<const QWidget&>(*close), [&] { return !keyboard->isVisible(); }))
            << "the keyboard closes";
    }
}

void WindowManagerSmokeTest::loupe()
{
    // The magnifier frames an area of the page with a drag; the loupe opens over it and its close
    // button answers a click.
    openToolBox();
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    EXPECT_TRUE(clickUntil(dynamic_cast<ZAMToolBoxPanelController&>(*box).button(ZAMToolBoxPanelController::kMagnifier),
        [&] { return !box->window()->isVisible(); }))
        << "the magnifier is taken";
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 500, page.midY() + 300));
    std::shared_ptr<platform::Window> loupe;
    EXPECT_TRUE(waitUntil([&] { return windowNameAt(from).starts_with("ZAMCanvasWindow"); }))
        << "the page takes the drag, not " << windowNameAt(from);
    drag(from, from + QPoint(300, 200));
    ASSERT_TRUE(waitUntil([&] {
        loupe = frontWindowOfClass(LoupeWindow::kClassName);
        return loupe != nullptr;
    })) << "the loupe opens";
    EXPECT_TRUE(waitUntil([&] { return loupe->widget()->windowHandle()->isExposed(); }));
    expectStackingHolds("loupe");
    ZAMWindow* window = ZAMWindow::fromWindow(loupe.get());
    ASSERT_NE(window, nullptr);
    ZAMTitlebarButton* close = window->standardWindowButton(ZAMWindow::kCloseButton);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*close); })) << "the loupe shows drawn";
    keepScreen("loupe");
    EXPECT_TRUE(clickWidgetUntil(static_cast<const QWidget&>(*close), [&] { return !loupe->isVisible(); }))
        << "the loupe closes";
}

void WindowManagerSmokeTest::camera()
{
    openToolBox();
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    ZAMCameraWindow* camera = nullptr;
    const auto shown = [&] {
        camera = dynamic_cast<ZAMCameraWindow*>(ZAMCameraWindowControlling::sharedWindowController());
        return camera && camera->window() && camera->window()->isVisible();
    };
    clickUntil(dynamic_cast<ZAMToolBoxPanelController&>(*box).button(ZAMToolBoxPanelController::kCamera),
        [&] { return !box->window()->isVisible(); });
    ASSERT_TRUE(waitUntil(shown, 15000)) << "the camera window opens";
    const auto window = camera->window();
    // The synthetic camera, chosen in the device list, shows its picture.
    EXPECT_TRUE(waitUntil([&] {
        for (int index = 0; index < camera->devicesPop().numberOfItems(); ++index)
            if (camera->devicesPop().itemAtIndex(index).representedObject) {
                if (camera->devicesPop().indexOfSelectedItem() != index)
                    camera->devicesPop().pick(index);
                return true;
            }
        return false;
    })) << "the synthetic camera in the device list";
    // The area is asked for anew while waiting: the layer takes its place as the picture comes.
    const auto pictureShows = [&](const std::function<Rect()>& area) {
        return waitUntil([&] { return syntheticPictureShows(screenPicture(), rootRect(area())); });
    };
    const auto layerArea = [&] { return camera->annotationWindowRect(); };
    expectStackingHolds("camera");
    keepScreen("camera");

    // The annotation layer lies over the camera picture: a red stroke drawn there shows on it.
    if (!camera->isAnnotation()) {
        EXPECT_TRUE(clickUntil(camera->button(ZAMCameraWindow::kAnnotationButton), [&] {
            return camera->isAnnotation();
        })) << "annotation on the camera picture";
    }
    ASSERT_NE(camera->annotationLayer(), nullptr);
    EXPECT_TRUE(pictureShows(layerArea)) << "the camera's picture under the layer";
    click(*toolBar().button(ZAMToolBarLayout::kColorButton2));
    const Rect layer = camera->annotationWindowRect();
    const QPoint strokeFrom = rootPoint(Point(layer.minX() + 60, layer.maxY() - layer.height() * 0.3));
    const std::uint32_t layerId =
        platform::QtWindowSystem::nativeWindowId(camera->annotationLayer()->canvasWindow().window());
    // Without a compositing manager the layer takes presses on its drawing only; the camera window
    // below it is ours, and the pens find the layer above it by its frame.
    const std::uint32_t cameraId = platform::QtWindowSystem::nativeWindowId(*window);
    EXPECT_TRUE(waitUntil([&] {
        return pressGoesTo(strokeFrom, layerId) || (!desktopComposites() && pressGoesTo(strokeFrom, cameraId));
    })) << "the annotation layer takes the stroke, not "
        << windowNameAt(strokeFrom);
    const QImage beforeStroke = screenPicture();
    dragAlongRow(strokeFrom.y(), strokeFrom.x(), strokeFrom.x() + 300);
    QImage afterStroke;
    EXPECT_TRUE(waitUntil([&] {
        afterStroke = screenPicture();
        return changedPixelsAlong(
                   beforeStroke, afterStroke, strokeFrom.y(), strokeFrom.x() + 20, strokeFrom.x() + 280) > 50;
    })) << "the stroke shows on the camera picture: "
        << changedPixelsAlong(beforeStroke, afterStroke, strokeFrom.y(), strokeFrom.x() + 20, strokeFrom.x() + 280);
    EXPECT_TRUE(pictureShows(layerArea)) << "the camera's picture beside the stroke";
    keepScreen("camera-stroke");
    click(*toolBar().button(ZAMToolBarLayout::kColorButton1));

    // Full screen with its control bar above it; Escape leaves it.
    auto& bar = ZAMCameraControllerWindowController::sharedWindowController();
    const auto fullScreen = [&] { return camera->fullScreenWindow() != nullptr; };
    EXPECT_TRUE(clickUntil(camera->button(ZAMCameraWindow::kFullScreenButton), fullScreen)) << "full screen";
    EXPECT_TRUE(waitUntil([&] { return bar.window().window().isVisible(); })) << "the control bar";
    // The full-screen window covers the page with the picture, the control bar stands above it.
    const Rect screen = editWindow().canvasWindow().frame();
    EXPECT_TRUE(pictureShows([&] { return screen; })) << "the camera's picture in full screen";
    if (!desktopComposites()) {
        const platform::DrawnWindowShape* layerShape = camera->annotationLayer()->canvasWindowShape();
        EXPECT_TRUE(layerShape && layerShape->isShaping() && !layerShape->shape().isEmpty())
            << "the layer over the full-screen picture shows the stroke";
    }
    expectStackingHolds("camera full screen");
    keepScreen("camera-full-screen");
    EXPECT_TRUE(waitUntil([&] { return hasKeyboardFocus(camera->fullScreenWindow()->widget()); }))
        << "the full-screen window takes the keys, not " << focusName();
    pressKey(53);
    EXPECT_TRUE(waitUntil([&] { return !fullScreen(); })) << "Escape leaves full screen";
    // Again, and the control bar's button leaves it.
    EXPECT_TRUE(clickUntil(camera->button(ZAMCameraWindow::kFullScreenButton), fullScreen)) << "full screen";
    EXPECT_TRUE(waitUntil([&] { return bar.window().window().isVisible(); })) << "the control bar";
    EXPECT_TRUE(clickUntil(bar.button(ZAMCameraControllerWindowController::kNormalWindowButton), [&] {
        return !fullScreen();
    })) << "the control bar leaves full screen";
    keepScreen("camera-back");
    // The stroke taken back, the camera's annotation closes without a question.
    camera->annotationLayer()->graphicCanvasView()->undo();
    camera->closeCameraWindow();
    answerAlertIfAny("camera-save-question");
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

void WindowManagerSmokeTest::desktopWindows()
{
    // An xterm of another program on the desktop, with mouse reporting: what it is sent of the
    // mouse goes to a file.
    const std::filesystem::path clicks = home() / "xterm-clicks";
    QProcess xterm;
    ASSERT_TRUE(startColouredXterm(xterm, "80x24+300+200",
        QString("stty raw -echo; printf '\\033[?1000h'; exec cat > '%1'")
            .arg(QString::fromStdString(clicks.string()))));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(clicks); })) << "the xterm runs";
    waitUntil([] { return false; }, 500);
    const auto reported = [&] {
        std::ifstream in(clicks, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("\033[M") != std::string::npos;
    };

    // Annotation: the page is the desktop; a stroke over the xterm draws.
    QuillanApplicationClass::switchZAMMode(0, nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 0; }));
    answerAlertIfAny();
    const int row = 300;
    if (desktopComposites()) {
        EXPECT_TRUE(waitUntil([&] { return windowNameAt(QPoint(350, row)).starts_with("ZAM"); }))
            << "the annotation takes the stroke, not " << windowNameAt(QPoint(350, row));
    } else {
        // The layer shows only its drawing and holds the pointer for the strokes over the desktop.
        EXPECT_TRUE(waitUntil([&] {
            const platform::DrawnWindowShape* shape = editWindow().canvasWindowShape();
            return shape && shape->isHoldingPointer();
        })) << "the annotation holds the pointer";
    }
    dragAlongRow(row, 350, 750);
    EXPECT_TRUE(waitUntil([&] { return darkPixelsAlong(screenPicture(), row, 370, 730) > 80; }))
        << "the stroke over the xterm";
    EXPECT_TRUE(waitUntil([&] { return xtermShowsAround(screenPicture(), row); }))
        << "the xterm shows beside and under the stroke";
    EXPECT_FALSE(reported()) << "the stroke went to the xterm";
    expectStackingHolds("annotation");
    // The edit window's title strip lies above the screen: nothing of it shows at the top-left,
    // where the bare desktop shows, as it does below (the xterm stands further right and down).
    {
        const QImage picture = screenPicture();
        const QRgb desktop = picture.pixel(150, 100);
        int drawn = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 80; ++x)
                drawn += picture.pixel(x, y) != desktop ? 1 : 0;
        EXPECT_EQ(drawn, 0) << "the hidden title strip shows at the top-left";
    }
    keepScreen("annotation-over-xterm");

    // Mouse mode: a click on the xterm reaches it, and the annotation stays above it.
    QuillanApplicationClass::switchZAMMode(3, nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 3; }));
    answerAlertIfAny();
    EXPECT_TRUE(clickUntil([] { return QPoint(500, 400); }, reported)) << "the click reaches the xterm";
    EXPECT_TRUE(waitUntil([&] {
        const QImage picture = screenPicture();
        return darkPixelsAlong(picture, row, 370, 730) > 80 && xtermShowsAround(picture, row);
    })) << "the annotation stays visible over the xterm";
    expectStackingHolds("mouse mode");
    keepScreen("mouse-mode-click");
    xterm.kill();
    xterm.waitForFinished(3000);
    QuillanApplicationClass::switchZAMMode(1, nullptr);
}

// --- The whiteboard window's edges and the roads that end a text ---------------------------------------------

// The window's geometry in the root window as the X server has it (xwininfo); empty when unknown.
QRect xGeometry(std::uint32_t window)
{
    QProcess info;
    info.start("xwininfo", {"-id", QString::number(window)});
    if (!info.waitForFinished(5000))
        return {};
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    const auto number = [&](const char* label) {
        const QRegularExpressionMatch match =
            QRegularExpression(QString(label) + QStringLiteral(":\\s*(-?\\d+)")).match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

std::uint32_t nativeId(const platform::Window& window)
{
    return platform::QtWindowSystem::nativeWindowId(window);
}

void WindowManagerSmokeTest::whiteboardWindowResizing()
{
    // The whiteboard window with squared paper, resized by each edge and a corner with the mouse: the
    // frame moves only along the dragged sides (here and at the X server), the screen shows the page,
    // its background and strokes drawn once at the new size with nothing left of the old one around
    // it, the page controls stay on the page, the frame is remembered, and a stroke lands under the
    // pointer.
    ASSERT_TRUE(clickUntil(*editWindow().whiteboardWindowButtonControl(), [] {
        return QuillanApplicationClass::currentZAMMode() == 2;
    })) << "the whiteboard window";
    answerAlertIfAny("window-mode-notice", 2000);
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    QWidget* chooser = nullptr;
    ASSERT_TRUE(clickUntil(area.selectBGButton(), [&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == "BGSelectWindow" && widget->isVisible())
                chooser = widget;
        return chooser != nullptr;
    })) << "the background chooser opens";
    auto* squared = chooser->findChild<QWidget*>(QStringLiteral("bgSelectButton4"));
    ASSERT_NE(squared, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*squared, [&] { return editWindow().currentPage()->backgroundType() == 4; }))
        << "squared paper";
    pressKey(53);
    EXPECT_TRUE(waitUntil([&] { return !chooser->isVisible() && ZAMShieldWindow::windowShowCount() == 0; }))
        << "the chooser closes";

    platform::Window& window = editWindow().editWindow().window();
    const platform::Window& page = editWindow().canvasWindow().window();
    const auto edge = [&](std::uint64_t type) -> const ZAMResizeView& {
        for (const auto& each : editWindow().resizeEdges())
            if (each->type() == type)
                return *each;
        throw std::runtime_error("no such edge");
    };
    const auto rootRect = [&](const Rect& frame) {
        return QRect(rootPoint(Point(frame.minX(), frame.maxY())),
            QSize(static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height()))));
    };
    // The share of points of the area (root coordinates) where the screen shows what the window draws now,
    // leaving out points where another window of ours above it draws, and the area `skip`.
    const auto shownShare = [&](const platform::Window& shown, const QRect& where, const QRect& skip) {
        const QImage screen = screenPicture();
        const auto grabOf = [](const platform::Window& each) { return each.widget()->grab().toImage(); };
        const QImage own = grabOf(shown);
        // Where the X server has the windows.
        const QPoint origin = xGeometry(nativeId(shown)).topLeft();
        std::vector<std::pair<QRect, QImage>> above;
        bool passed = false;
        for (platform::Window* each : platform::WindowSystem::shared().stackingBackToFront()) {
            if (passed && each->isVisible() && each->widget())
                above.emplace_back(xGeometry(nativeId(*each)), grabOf(*each));
            passed = passed || each == &shown;
        }
        int compared = 0;
        int same = 0;
        for (int y = where.top() + 2; y < where.bottom() - 1; y += 5)
            for (int x = where.left() + 2; x < where.right() - 1; x += 5) {
                const QPoint at(x, y);
                if (skip.contains(at))
                    continue;
                const bool covered = std::any_of(above.begin(), above.end(), [&](const auto& other) {
                    const QPoint local = (at - other.first.topLeft()) * other.second.devicePixelRatio();
                    return other.first.contains(at) && other.second.rect().contains(local) &&
                        other.second.pixelColor(local).alpha() > 0;
                });
                const QPoint local = (at - origin) * own.devicePixelRatio();
                if (covered || !own.rect().contains(local) || own.pixelColor(local).alpha() < 255)
                    continue;
                ++compared;
                same += nearly(own.pixelColor(local), screen.pixelColor(at)) ? 1 : 0;
            }
        return compared > 100 ? static_cast<double>(same) / compared : 0.0;
    };

    struct Drag {
        const char* name;
        std::uint64_t type;
        QPoint by; // root coordinates, y down
        QMargins moved; // how far each side moves (left, top, right, bottom; outwards positive)
    };
    const Drag drags[] = {
        {"right", ZAMResizeView::Right, QPoint(300, 0), QMargins(0, 0, 300, 0)},
        {"bottom", ZAMResizeView::Bottom, QPoint(0, 100), QMargins(0, 0, 0, 100)},
        {"left", ZAMResizeView::Left, QPoint(-200, 0), QMargins(200, 0, 0, 0)},
        {"top", ZAMResizeView::Top, QPoint(0, -80), QMargins(0, 80, 0, 0)},
        {"bottom-right", ZAMResizeView::BottomRight, QPoint(-250, -60), QMargins(0, 0, -250, -60)},
    };
    int row = 0;
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.name);
        const Rect before = window.frame();
        const QRect xBefore = xGeometry(nativeId(window));
        ASSERT_EQ(xBefore, rootRect(before)) << "the X server has the window where we have it";
        const QPoint grip = rootRect(screenRect(edge(drag.type))).center();
        ASSERT_TRUE(waitUntil([&] { return pressGoesTo(grip, nativeId(window)); }))
            << "the edge takes the press, not " << windowNameAt(grip);
        this->drag(grip, grip + drag.by);
        const QRect wanted = xBefore.marginsAdded(drag.moved);
        QRect seen;
        EXPECT_TRUE(waitUntil([&] {
            seen = xGeometry(nativeId(window));
            return seen == wanted && rootRect(window.frame()) == wanted;
        })) << "wanted "
            << wanted.x() << "," << wanted.y() << " " << wanted.width() << "x" << wanted.height()
            << ", the X server has " << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height()
            << ", we have " << platform::stringFromRect(window.frame());
        EXPECT_EQ(ZAMPreferenceManager::sharedManager().whiteboardWindowRect(), window.frame()) << "remembered";

        // The page fills the contents area in proportion, centred: the same margin on either side (once the
        // window manager's last word on the frame has come).
        Rect contents;
        Rect canvas;
        EXPECT_TRUE(waitUntil([&] {
            contents = screenRect(editWindow().contentsView());
            canvas = page.frame();
            return contents.containsRect(canvas) &&
                std::abs((canvas.minX() - contents.minX()) - (contents.maxX() - canvas.maxX())) <= 1.0 &&
                std::abs((canvas.minY() - contents.minY()) - (contents.maxY() - canvas.maxY())) <= 1.0;
        })) << "the page "
            << platform::stringFromRect(canvas) << " in " << platform::stringFromRect(contents);
        EXPECT_TRUE(canvas.containsRect(screenRect(area.pageOperationView()))) << "the page controls on the page";
        // The screen shows the page as drawn now (one grid, the strokes at the new scale) and the grey
        // around it, where nothing of the page at its old size is left.
        const QRect pageOnScreen = rootRect(canvas);
        double pageShown = 0;
        double aroundShown = 0;
        EXPECT_TRUE(waitUntil([&] {
            pageShown = shownShare(page, pageOnScreen, QRect());
            aroundShown = shownShare(window, rootRect(contents), pageOnScreen.adjusted(-2, -2, 2, 2));
            return pageShown > 0.98 && aroundShown > 0.98;
        })) << "the page shows as drawn at "
            << pageShown << ", the area around it at " << aroundShown;
        keepScreen(std::string("resized-") + drag.name);

        // A stroke lands under the pointer.
        const int y = pageOnScreen.top() + pageOnScreen.height() * (2 + row++) / 10;
        const int fromX = pageOnScreen.left() + pageOnScreen.width() / 4;
        const int toX = pageOnScreen.left() + pageOnScreen.width() / 2;
        ASSERT_TRUE(waitUntil([&] { return pressGoesTo(QPoint(fromX, y), nativeId(page)); }))
            << "the page takes the stroke, not " << windowNameAt(QPoint(fromX, y));
        dragAlongRow(y, fromX, toX);
        QImage picture;
        EXPECT_TRUE(waitUntil([&] {
            picture = screenPicture();
            return darkPixelsAlong(picture, y, fromX + 12, toX - 12) > (toX - fromX - 24) / 4 - 2;
        })) << "dark pixels along the stroke: "
            << darkPixelsAlong(picture, y, fromX + 12, toX - 12);
    }
    expectStackingHolds("whiteboard window resized");
    keepScreen("resized-strokes");
    toolBar().whiteboardFullscreen(nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; }));
    answerAlertIfAny();
}

void WindowManagerSmokeTest::textEndings()
{
    // A text typed on the page and ended by the selection tool, by the pen button and by the text
    // tool's Finish: the tool bar, the page list and the page controls stay where their levels put
    // them, on the screen too, and the tool bar shows the chosen tool alone.
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    if (!editWindow().pageListWindowController()->isShowPageList()) {
        EXPECT_TRUE(clickUntil(area.pageListOpenButton(), [&] {
            return editWindow().pageListWindowController()->isShowPageList();
        })) << "the page list opens";
    }
    GraphicCanvasView& canvas = *editWindow().graphicCanvasView();
    ZAMTextEditWindowController& textTool = ZAMTextEditWindowController::sharedWindowController();
    ZAMButton& textButton = *toolBar().button(ZAMToolBarLayout::kTextButton);
    using L = ZAMToolBarLayout::Control;
    const auto chosen = [&] { return chosen_tools::chosenTools(toolBar()); };
    // Each road's click is made once the X server sends a press at its point to its window.
    const auto ended = [&] { return !canvas.isEditingText(); };
    struct Road {
        const char* name;
        std::function<void()> end;
        L shown;
    };
    const Road roads[] = {
        {"selection-tool", [&] { clickUntil(*toolBar().button(L::kSelectionButton), ended); }, L::kSelectionButton},
        {"pen-button",
            [&] {
                // A press on the pen button while its settings are open only closes them.
                toolBar().closeZAMSubPanel();
                ZAMButton& pen = *toolBar().button(L::kDrawingToolsButton);
                clickUntil(pen, ended);
                // The pen settings beside the button close again.
                ZAMToolBarSubPanel* settings = toolBar().penSettingsPanelController();
                if (settings->window() && settings->window()->isVisible()) {
                    EXPECT_TRUE(clickUntil(pen, [&] { return !settings->window()->isVisible(); }));
                }
            },
            L::kColorButton1},
        {"finish", [&] { clickWidgetUntil(textTool.finishButton(), ended); }, L::kTextButton},
    };
    const Rect page = editWindow().canvasWindow().frame();
    int index = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(clickUntil(textButton, [&] { return textButton.state() == 1; })) << "the text tool";
        const Point at(page.minX() + page.width() * (0.3 + 0.15 * index++), page.maxY() - page.height() * 0.3);
        ASSERT_TRUE(clickUntil([&] { return rootPoint(at); }, [&] { return canvas.isEditingText(); }))
            << "a text starts";
        EXPECT_TRUE(waitUntil([&] { return textTool.window().isVisible(); })) << "the text tool window";
        for (const std::uint16_t key : {0, 1, 2})
            pressKey(key);
        waitUntil([] { return false; }, 300);
        road.end();
        ASSERT_TRUE(waitUntil([&] { return !canvas.isEditingText(); })) << "the text ends";
        EXPECT_EQ(chosen(), std::vector<L> {road.shown});
        expectStackingHolds(std::string("text ended by ") + road.name);
        expectToolBarOnTop(std::string("text ended by ") + road.name);
        // The tool bar shows on the screen as it draws itself: its chosen tool and nothing else.
        EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*toolBar().window()->widget()); }))
            << "the tool bar shows drawn";
        const Rect list = editWindow().pageListWindowController()->window()->frame();
        expectOnTopAt(*editWindow().pageListWindowController()->window(), Point(list.midX(), list.maxY() - 40),
            std::string("page list, text ended by ") + road.name);
        keepScreen(std::string("text-ended-by-") + road.name);
    }
    ZAMButton& black = *toolBar().button(L::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the pen again";
}

// --- The picture under a dimming shield --------------------------------------------------------------

std::shared_ptr<platform::Window> WindowManagerSmokeTest::shownAlert(int milliseconds)
{
    std::shared_ptr<platform::Window> alert;
    waitUntil(
        [&] {
            alert = nullptr;
            for (const auto& window : platform::WindowSystem::shared().orderedWindows())
                if (window->level() == 999 && window->widget()->windowHandle()->isExposed())
                    alert = window;
            QAbstractButton* first = alert ? alertButton(*alert->widget(), 0) : nullptr;
            return first && shownOnScreen(*first);
        },
        milliseconds);
    return alert;
}

std::vector<QPoint> WindowManagerSmokeTest::desktopPointsIn(const QRect& area)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::vector<QRect> ours;
    for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
        const QRect frame = window->widget() ? window->widget()->geometry() : QRect();
        if (window->role() != platform::WindowRole::Shield && !frame.contains(screen))
            ours.push_back(frame.adjusted(-12, -12, 12, 12));
    }
    std::vector<QPoint> points;
    for (int y = area.top() + 4; y < area.bottom() - 3; y += 16)
        for (int x = area.left() + 4; x < area.right() - 3; x += 16)
            if (std::none_of(ours.begin(), ours.end(), [&](const QRect& frame) { return frame.contains(x, y); }))
                points.emplace_back(x, y);
    return points;
}

bool WindowManagerSmokeTest::showsDimmed(const std::vector<QPoint>& points, QColor colour, std::string& seen)
{
    const QImage picture = screenPicture();
    const QColor dimmed(colour.red() / 2, colour.green() / 2, colour.blue() / 2);
    int off = 0;
    for (const QPoint& at : points)
        if (!nearly(picture.pixelColor(at), dimmed, 10) && ++off == 1)
            seen = picture.pixelColor(at).name().toStdString() + " at " + std::to_string(at.x()) + "," +
                std::to_string(at.y()) + " (wanted " + dimmed.name().toStdString() + ")";
    // A stroke's or a notice's few pixels aside.
    return !points.empty() && off * 20 <= static_cast<int>(points.size());
}

void WindowManagerSmokeTest::shieldPictures()
{
    // A dimming shield shows the screen as it is below it, dimmed, also where the step that brought
    // up its question has just hidden or changed windows of ours: a whiteboard left for the annotation
    // save question at the exit, the annotation tool bar become the mouse bar under the mouse-mode
    // offer. An xterm of its own colour fills the desktop below our windows.
    QProcess xterm;
    ASSERT_TRUE(startColouredXterm(xterm, "400x150+0+0", "exec sleep 600"));
    const QColor desktop(kXtermBackground);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect left(0, 200, screen.width() / 3, screen.height() - 400);

    // Annotation: a stroke on the desktop; the whiteboard: a stroke on the page.
    enterMode(0);
    ASSERT_TRUE(waitUntil([&] { return nearly(screenPicture().pixelColor(left.center()), desktop, 4); }))
        << "the xterm fills the desktop";
    dragAlongRow(screen.height() - 200, screen.width() - 700, screen.width() - 300);
    enterMode(1);
    waitUntil([] { return false; }, 300);
    const QPoint page = rootPoint(Point(editWindow().canvasWindow().frame().minX() + 400, 300));
    dragAlongRow(page.y(), page.x(), page.x() + 300);

    // The exit button asks for the whiteboard (not saved) and then, over the desktop again, for the
    // annotation: its shield shows the desktop dimmed, not the page that was left.
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kExitButton), [&] {
        return (alert = shownAlert(300)) != nullptr;
    })) << "the exit asks";
    const auto asks = [](const platform::Window& window, const QString& text) {
        for (const QLabel* label : window.widget()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(text))
                return true;
        return false;
    };
    if (asks(*alert, "save the whiteboard")) {
        keepScreen("exit-whiteboard-question");
        // Its buttons from the right: Yes, Cancel, No.
        QAbstractButton* no = alertButton(*alert->widget(), 2);
        ASSERT_NE(no, nullptr);
        const auto asked = alert;
        ASSERT_TRUE(clickWidgetUntil(*no, [&] {
            alert = shownAlert(300);
            return alert != nullptr && alert != asked;
        })) << "the annotation question follows";
    }
    ASSERT_TRUE(asks(*alert, "save the annotation before closing"));
    std::vector<QPoint> points = desktopPointsIn(left);
    ASSERT_GT(points.size(), 100u);
    std::string seen;
    EXPECT_TRUE(waitUntil([&] { return showsDimmed(points, desktop, seen); }))
        << "under the annotation question the desktop shows dimmed: " << seen
        << "; windows there: " << names(platform::x11::windowsAt(points.front().x(), points.front().y()));
    keepScreen("exit-annotation-question");
    QAbstractButton* cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the exit is cancelled";
    EXPECT_TRUE(waitUntil([] { return ZAMShieldWindow::windowShowCount() == 0; }));
    if (QuillanApplicationClass::currentZAMMode() != 0) {
        QuillanApplicationClass::switchZAMMode(0, nullptr);
        answerAlertIfAny();
    }

    // Mouse mode offers to clear the annotation, while the tool bar becomes the mouse bar: where the
    // annotation bar stood, the shield shows the desktop.
    waitUntil([] { return false; }, 500);
    const QRect annotationBar = toolBar().window()->widget()->geometry();
    QuillanApplicationClass::switchZAMMode(3, nullptr);
    alert = shownAlert();
    ASSERT_NE(alert, nullptr) << "the mouse-mode offer";
    ASSERT_TRUE(waitUntil([&] { return toolBar().window()->widget()->geometry() != annotationBar; }))
        << "the mouse bar";
    points = desktopPointsIn(annotationBar);
    EXPECT_GT(points.size(), 10u) << "the annotation bar reaches beyond the offer and the mouse bar";
    EXPECT_TRUE(waitUntil([&] { return showsDimmed(points, desktop, seen); }))
        << "under the mouse-mode offer the desktop shows dimmed where the annotation bar stood: " << seen;
    keepScreen("mouse-mode-offer");
    cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the offer closes";
    xterm.kill();
    xterm.waitForFinished(3000);
    QuillanApplicationClass::switchZAMMode(1, nullptr);
    answerAlertIfAny();
}

void WindowManagerSmokeTest::compositorChanges()
{
    // Rounds of the clear-all question and the settings dialog, each opened and cancelled 50 ms after
    // it shows, while xcompmgr starts and stops: the program notices within a second, so the shields
    // change their looks at every moment of their lives, the waits varied round by round.
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 300, page.midY()));
    dragAlongRow(from.y(), from.x(), from.x() + 300);
    QProcess compositor;
    const auto toggleCompositor = [&] {
        if (compositor.state() == QProcess::NotRunning) {
            compositor.start("xcompmgr", {});
            compositor.waitForStarted(5000);
        } else {
            compositor.kill();
            compositor.waitForFinished(5000);
        }
    };
    const auto pause = [](int milliseconds) { waitUntil([] { return false; }, milliseconds); };
    // A click as quick as a hand's, then the wait for its effect.
    const auto quickClick = [&](const QWidget& widget, const std::function<bool()>& done) {
        const QPoint at = widget.mapToGlobal(widget.rect().center());
        m_input.postMouseEvent(MouseEventType::Moved, at.x(), at.y());
        m_input.postMouseEvent(MouseEventType::LeftDown, at.x(), at.y());
        m_input.postMouseEvent(MouseEventType::LeftUp, at.x(), at.y());
        return waitUntil(done, 3000);
    };
    const int holds[] = {50, 400, 900, 1300, 50, 700, 1100, 200};
    for (std::size_t round = 0; round < std::size(holds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        toggleCompositor();
        std::shared_ptr<platform::Window> alert;
        ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
            alert = shownAlert(100);
            return alert != nullptr;
        })) << "the clear-all question";
        pause(50);
        QAbstractButton* cancel = alertButton(*alert->widget(), 1);
        ASSERT_NE(cancel, nullptr);
        // Clicked again until it closes: a click may land while its window is being restacked.
        ASSERT_TRUE(waitUntil([&] { return quickClick(*cancel, [&] { return !alert->isVisible(); }); }))
            << "the question is cancelled";
        pause(holds[round]);
        toggleCompositor();
        std::shared_ptr<platform::Window> settings = openFromToolBox(ZAMToolBoxPanelController::kSettings, "settings");
        ASSERT_NE(settings, nullptr);
        std::shared_ptr<platform::Window> dialog;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 103 && !dialog)
                dialog = window;
        ASSERT_NE(dialog, nullptr);
        pause(50);
        cancel = buttonWithText(*dialog->widget(), "Cancel");
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(waitUntil([&] { return quickClick(*cancel, [&] { return !dialog->isVisible(); }); }))
            << "the settings dialog is cancelled";
        pause(holds[std::size(holds) - 1 - round]);
        EXPECT_TRUE(waitUntil([] { return ZAMShieldWindow::windowShowCount() == 0; })) << "the shields are gone";
    }
    if (compositor.state() != QProcess::NotRunning)
        toggleCompositor();
    // The program follows the desktop to its end: no compositing manager, and a question's shield
    // shows the page with its stroke, dimmed.
    EXPECT_TRUE(waitUntil([] { return !platform::WindowSystem::shared().isCompositing(); }));
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
        alert = shownAlert(100);
        return alert != nullptr;
    })) << "the clear-all question";
    const QPoint pagePoint = rootPoint(Point(page.minX() + 100, page.maxY() - 100));
    std::string seen;
    EXPECT_TRUE(waitUntil([&] { return showsDimmed({pagePoint}, QColor(Qt::white), seen); }))
        << "the page shows dimmed: " << seen;
    keepScreen("compositor-gone");
    QAbstractButton* cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the question is cancelled";
}

// --- The keyboard in mouse mode, and windows without a compositing manager -----------------------------------

void WindowManagerSmokeTest::screenSizedWindowsOnTheServer()
{
    // The layer's windows are the screen: under openbox and xfwm4, which would take such a window for a
    // full-screen one and lift it above the tool bar, each stands a column wider on the X server (off
    // the screen's right edge, where no screen lies); without a window manager exactly as its frame says.
    const bool widened = desktopName() != "none";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    int screenSized = 0;
    for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
        if (!window->isVisible() || window->isFullScreen() || window->bypassesWindowManager() ||
            rootRect(window->frame()) != screen)
            continue;
        ++screenSized;
        const QRect shown = xGeometry(nativeId(*window));
        EXPECT_EQ(shown.size(), QSize(screen.width() + (widened ? 1 : 0), screen.height()))
            << window->className() << " at the X server";
        EXPECT_EQ(shown.topLeft(), screen.topLeft()) << window->className() << " at the X server";
    }
    EXPECT_GT(screenSized, 0) << "no managed window of the screen's size";
}

void WindowManagerSmokeTest::enterMode(int mode)
{
    if (QuillanApplicationClass::currentZAMMode() == mode)
        return;
    // The whiteboard window is the full-screen whiteboard's button's.
    if (mode == 2) {
        enterMode(1);
        ASSERT_TRUE(clickUntil(*editWindow().whiteboardWindowButtonControl(), [] {
            return QuillanApplicationClass::currentZAMMode() == 2;
        })) << "the whiteboard window";
        answerAlertIfAny("window-mode-notice", 2000);
        return;
    }
    // The whiteboard comes as the user last had it: as a window after one, then full screen again.
    if (mode != 1 || QuillanApplicationClass::currentZAMMode() != 2) {
        QuillanApplicationClass::switchZAMMode(mode, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            const int now = QuillanApplicationClass::currentZAMMode();
            return now == mode || (mode == 1 && now == 2);
        })) << "mode "
            << mode;
        answerAlertIfAny("mode-change-offer", 2000);
    }
    if (mode == 1 && QuillanApplicationClass::currentZAMMode() == 2) {
        toolBar().whiteboardFullscreen(nullptr);
        ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; })) << "full screen";
        answerAlertIfAny();
    }
}

void WindowManagerSmokeTest::keyboardInMouseMode()
{
    // An xterm whose typed keys go to a file. A stroke in annotation gives our windows the keyboard;
    // in mouse mode a click on the xterm leaves it the keys typed next, with a window manager that
    // moves the focus on the click as without one.
    const std::filesystem::path typed = home() / "xterm-typed";
    QProcess xterm;
    ASSERT_TRUE(startColouredXterm(xterm, "80x24+300+200",
        QString("stty raw -echo; exec cat > '%1'").arg(QString::fromStdString(typed.string()))));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(typed); })) << "the xterm runs";
    const auto typedText = [&] {
        std::ifstream in(typed, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    enterMode(0);
    dragAlongRow(700, 350, 550);
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::focusWindow() != nullptr; }))
        << "a window of ours has the keyboard after the stroke";
    enterMode(3);
    // Once the desktop has settled into mouse mode, as a user sees it.
    expectStackingHolds("mouse mode");
    clickAtRoot(QPoint(500, 400));
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }))
        << "the click on the xterm leaves our windows without the keyboard; the focus is on " << focusName();
    for (const std::uint16_t key : {0, 1, 2})
        pressKey(key);
    EXPECT_TRUE(waitUntil([&] { return typedText() == "asd"; }))
        << "typed in mouse mode: \"" << typedText() << "\"; the focus is on " << focusName();
    keepScreen("mouse-mode-typing");
    xterm.kill();
    xterm.waitForFinished(3000);
}

OtherXClient& WindowManagerSmokeTest::otherClient()
{
    if (!m_otherClient)
        m_otherClient = std::make_unique<OtherXClient>();
    return *m_otherClient;
}

void WindowManagerSmokeTest::expectShowsOnlyWhatItDraws(const platform::Window& window, const std::string& name)
{
    // At points along the window's edges (its corners and bands) and its middle, where no other window
    // of ours lies above it: where the window draws nothing the X server's bounding shape leaves the
    // point out and the screen shows the desktop's colour there, never black; where it draws, its
    // bounding and input shapes hold the point, presses there go to the window and the screen shows
    // what it draws.
    QWidget* widget = window.widget();
    ASSERT_NE(widget, nullptr) << name;
    OtherXClient& other = otherClient();
    const std::uint32_t id = nativeId(window);
    const auto in = [](const std::vector<std::uint32_t>& chain, std::uint32_t each) {
        return std::find(chain.begin(), chain.end(), each) != chain.end();
    };
    std::string failures;
    const bool shown = waitUntil([&] {
        failures.clear();
        const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage screen = screenPicture();
        const QRegion bounding = other.boundingShape(id);
        const QRegion input = other.inputShape(id);
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        const int w = own.width();
        const int h = own.height();
        std::vector<QPoint> points;
        for (const int x : {1, 2, w / 2, w - 3, w - 2})
            for (const int y : {1, 2, h / 2, h - 3, h - 2})
                points.emplace_back(x, y);
        for (const QPoint& at : points) {
            const QPoint root = origin + at;
            const std::vector<std::uint32_t> chain = platform::x11::windowsAt(root.x(), root.y());
            const auto& all = platform::WindowSystem::shared().windows();
            if (std::any_of(all.begin(), all.end(),
                    [&](const auto& each) { return each.get() != &window && in(chain, nativeId(*each)); }))
                continue;
            const QColor drawn = own.pixelColor(at);
            const QColor seen = screen.pixelColor(root);
            std::ostringstream point;
            point << " (" << at.x() << "," << at.y() << ": drew " << drawn.name(QColor::HexArgb).toStdString()
                  << ", shows " << seen.name().toStdString() << ")";
            if (drawn.alpha() == 0) {
                if (bounding.contains(at) || in(chain, id) || !nearly(seen, QColor(kDesktopColour), 24))
                    failures += " clear but shown" + point.str();
            } else if (drawn.alpha() == 255) {
                if (!bounding.contains(at) || !input.contains(at) || !in(chain, id) || !nearly(seen, drawn, 24))
                    failures += " drawn but not shown" + point.str();
            }
        }
        return failures.empty();
    });
    EXPECT_TRUE(shown) << name << ":" << failures;
    keepScreen("only-drawn-" + name);
}

void WindowManagerSmokeTest::onlyDrawnPixelsShow()
{
    if (desktopComposites())
        return;
    // The bare desktop in a colour of its own: what a clear part of our windows must show.
    ASSERT_TRUE(otherClient().isConnected());
    otherClient().setDesktopColour(QColor(kDesktopColour));

    // The whiteboard window: its resize bands show (a frame) and take presses.
    enterMode(2);
    expectShowsOnlyWhatItDraws(editWindow().editWindow().window(), "whiteboard-window");
    for (const auto& edge : editWindow().resizeEdges())
        if (edge->type() != ZAMResizeView::Bottom && edge->type() != ZAMResizeView::BottomRight) {
            const QPoint middle = edge->mapToGlobal(edge->rect().center());
            EXPECT_TRUE(pressGoesTo(middle, nativeId(editWindow().editWindow().window())))
                << "the band " << edge->type() << " takes presses at " << middle.x() << "," << middle.y();
        }

    // Over the bare desktop in annotation: the mode's notice, the tool bar, the tool box, the mode
    // menu and the text format bar.
    enterMode(0);
    ZAMNotificationWindowController& notice = ZAMNotificationWindowController::sharedController();
    notice.stopAutoCloseTimer();
    if (!notice.window().window().isVisible())
        notice.showWindow();
    notice.stopAutoCloseTimer();
    expectShowsOnlyWhatItDraws(notice.window().window(), "mode-notice");
    notice.autoClose();
    expectShowsOnlyWhatItDraws(*toolBar().window(), "tool-bar");
    openToolBox();
    expectShowsOnlyWhatItDraws(*toolBar().toolBoxPanelController()->window(), "tool-box");
    toolBar().closeZAMSubPanel();
    ZAMButton& mode = *toolBar().button(ZAMToolBarLayout::kModeButton);
    ZAMModeMenuWindowController* menu = nullptr;
    EXPECT_TRUE(clickUntil(mode, [&] {
        menu = ZAMModeMenuWindowController::existingSharedController();
        return menu && menu->window().window().isVisible();
    })) << "the mode menu opens";
    if (menu && menu->window().window().isVisible()) {
        expectShowsOnlyWhatItDraws(menu->window().window(), "mode-menu");
        menu->close();
    }
    ZAMButton& textButton = *toolBar().button(ZAMToolBarLayout::kTextButton);
    GraphicCanvasView& canvas = *editWindow().graphicCanvasView();
    ZAMTextEditWindowController& textTool = ZAMTextEditWindowController::sharedWindowController();
    ASSERT_TRUE(clickUntil(textButton, [&] { return textButton.state() == 1; })) << "the text tool";
    ASSERT_TRUE(clickUntil([] { return QPoint(400, 500); }, [&] { return canvas.isEditingText(); })) << "a text starts";
    ASSERT_TRUE(waitUntil([&] { return textTool.window().isVisible(); })) << "the text format bar";
    expectShowsOnlyWhatItDraws(textTool.window(), "text-format-bar");
    clickWidgetUntil(textTool.finishButton(), [&] { return !canvas.isEditingText(); });
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the pen again";
}

void WindowManagerSmokeTest::pointerHoldComesBack()
{
    if (desktopComposites())
        return;
    // In annotation the layer holds the pointer (another program's grab is refused), after a text, a
    // menu, an alert and a mode change too; in mouse mode it holds nothing.
    enterMode(0);
    const auto held = [&](const std::string& after) {
        EXPECT_TRUE(waitUntil([&] { return otherClient().grabPointerAnswer() == OtherXClient::kAlreadyGrabbed; }))
            << "the annotation holds the pointer after " << after;
    };
    held("annotation begins");
    // A text, ended by Finish and by the pen.
    ZAMButton& textButton = *toolBar().button(ZAMToolBarLayout::kTextButton);
    GraphicCanvasView& canvas = *editWindow().graphicCanvasView();
    ZAMTextEditWindowController& textTool = ZAMTextEditWindowController::sharedWindowController();
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    // The format bar's shows and hides, told when it is missing.
    struct ShowsAndHides : QObject {
        std::string seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                seen += event->type() == QEvent::Show ? "show " : "hide ";
            return false;
        }
    } barEvents;
    QWidget* bar = textTool.finishButton().QWidget::window();
    bar->installEventFilter(&barEvents);
    for (const bool byFinish : {true, false}) {
        barEvents.seen.clear();
        ASSERT_TRUE(clickUntil(textButton, [&] { return textButton.state() == 1; })) << "the text tool";
        ASSERT_TRUE(
            clickUntil([&] { return QPoint(byFinish ? 400 : 800, 500); }, [&] { return canvas.isEditingText(); }))
            << "a text starts";
        for (const std::uint16_t key : {0, 1, 2})
            pressKey(key);
        waitUntil([] { return false; }, 300);
        if (byFinish) {
            EXPECT_TRUE(waitUntil([&] { return bar->isVisible(); }, 3000))
                << "the format bar shows while a text is typed; editing " << canvas.isEditingText()
                << ", the bar's events: " << barEvents.seen;
            clickWidgetUntil(textTool.finishButton(), [&] { return !canvas.isEditingText(); });
        }
        EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1 && !canvas.isEditingText(); }))
            << "the pen again";
        held(byFinish ? "a text ended by Finish" : "a text ended by the pen");
    }
    bar->removeEventFilter(&barEvents);
    // A stroke beside everything drawn lands on the layer, not on the desktop.
    const std::size_t before = editWindow().currentPage()->graphics().size();
    dragAlongRow(600, 300, 500);
    EXPECT_TRUE(waitUntil([&] { return editWindow().currentPage()->graphics().size() > before; }))
        << "a stroke after the texts draws";
    keepScreen("hold-after-texts");
    // The mode menu, opened and closed.
    ZAMButton& mode = *toolBar().button(ZAMToolBarLayout::kModeButton);
    EXPECT_TRUE(clickUntil(mode, [&] {
        const auto* menu = ZAMModeMenuWindowController::existingSharedController();
        return menu && menu->window().window().isVisible();
    })) << "the mode menu opens";
    if (auto* menu = ZAMModeMenuWindowController::existingSharedController())
        menu->close();
    held("a menu");
    // The clear-all question, cancelled.
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999)
                alert = window;
        return alert != nullptr;
    })) << "the clear-all question";
    QAbstractButton* cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the question closes";
    held("an alert");
    // Mouse mode lets the pointer go; annotation takes it again.
    enterMode(3);
    EXPECT_TRUE(waitUntil([&] { return otherClient().grabPointerAnswer() == OtherXClient::kGrabSuccess; }))
        << "mouse mode leaves the pointer free";
    enterMode(0);
    held("a mode change");
}

// --- Windows the desktop minimises, the whiteboard window's title, and the camera's full screen again and again ---

// What xprop reads of a window's property at the X server: for WM_STATE the window's state ("Normal",
// "Iconic"), else the text in quotes (a name); empty when the window has none.
std::string xProperty(std::uint32_t window, const char* name)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window), QString::fromLatin1(name)});
    if (!xprop.waitForFinished(5000))
        return {};
    const QRegularExpression pattern(
        std::string_view(name) == "WM_STATE" ? QStringLiteral("window state: (\\w+)") : QStringLiteral("= \"(.*)\""));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

// Asks the window manager as a task bar does (xdotool windowminimize, windowactivate).
void desktopAsks(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    EXPECT_TRUE(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0)
        << "xdotool " << arguments.join(' ').toStdString() << ": "
        << QString::fromLocal8Bit(xdotool.readAllStandardError()).toStdString();
}

// How often the roads that went wrong now and then on a busy desktop are taken: many times under xfwm4,
// where they did, twice elsewhere.
// How often the steps that met the window manager's timing are taken again: twice, or as QUILLAN_SMOKE_REPEATS
// says (20 under a busy xfwm4 looks for a fault of its events).
int repeats()
{
    const char* value = std::getenv("QUILLAN_SMOKE_REPEATS");
    const int asked = value ? std::atoi(value) : 0;
    return asked > 0 ? asked : 2;
}

ZAMCameraWindow& WindowManagerSmokeTest::openCamera()
{
    openToolBox();
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    clickUntil(dynamic_cast<ZAMToolBoxPanelController&>(*box).button(ZAMToolBoxPanelController::kCamera),
        [&] { return !box->window()->isVisible(); });
    ZAMCameraWindow* camera = nullptr;
    const bool shown = waitUntil(
        [&] {
            camera = dynamic_cast<ZAMCameraWindow*>(ZAMCameraWindowControlling::sharedWindowController());
            return camera && camera->window() && camera->window()->isVisible();
        },
        15000);
    if (!shown)
        throw std::runtime_error("the camera window does not open");
    return *camera;
}

void WindowManagerSmokeTest::minimisedWindowsComeBack()
{
    // The camera window minimised as a task bar or the window's own button does, then brought back and closed,
    // or closed while minimised: every window of ours shown before shows again (WM_STATE Normal at the X
    // server), in our order, and none is left iconic where no task bar entry could bring it back (each skips
    // the task bar). Without a window manager nothing minimises.
    if (desktopName() == "none")
        return;
    waitUntil([] { return ZAMShieldWindow::windowShowCount() == 0; });
    const std::vector<std::uint32_t> before = ourOrder();
    const auto left = [&] {
        std::vector<std::uint32_t> wrong;
        const std::vector<std::uint32_t> now = ourOrder();
        // Shields (released at their own pace) and windows no longer ours aside.
        std::vector<std::uint32_t> kept;
        for (const auto& window : platform::WindowSystem::shared().windows())
            if (window->role() != platform::WindowRole::Shield && nativeId(*window))
                kept.push_back(nativeId(*window));
        for (const std::uint32_t id : before)
            if (std::find(kept.begin(), kept.end(), id) != kept.end() &&
                std::find(now.begin(), now.end(), id) == now.end())
                wrong.push_back(id);
        for (const auto& window : platform::WindowSystem::shared().windows())
            if (window->role() != platform::WindowRole::Shield && !window->bypassesWindowManager() &&
                nativeId(*window) && (window->isMiniaturized() || xProperty(nativeId(*window), "WM_STATE") == "Iconic"))
                wrong.push_back(nativeId(*window));
        return wrong;
    };
    ASSERT_EQ(names(left()), "") << "iconic before";
    for (const bool restoredFirst : {true, false}) {
        const std::string road = restoredFirst ? "camera-restored" : "camera-closed-minimised";
        SCOPED_TRACE(road);
        ZAMCameraWindow& camera = openCamera();
        const std::shared_ptr<platform::Window> window = camera.window();
        const QString id = QString::number(nativeId(*window));
        ASSERT_TRUE(waitUntil([&] { return xProperty(nativeId(*window), "WM_STATE") == "Normal"; }));
        desktopAsks({"windowminimize", id});
        // A busy xfwm4 may bring the window back by itself; what counts is that nothing stays minimised.
        const bool minimised =
            waitUntil([&] { return window->isMiniaturized() && xProperty(nativeId(*window), "WM_STATE") == "Iconic"; });
        if (!minimised)
            std::printf("%s: the window manager did not keep the camera minimised\n", road.c_str());
        waitUntil([] { return false; }, 300);
        keepScreen(road + "-minimised");
        if (restoredFirst) {
            desktopAsks({"windowactivate", id});
            EXPECT_TRUE(waitUntil([&] {
                return window->isVisible() && xProperty(nativeId(*window), "WM_STATE") == "Normal";
            })) << "the camera back";
        }
        camera.closeCameraWindow();
        answerAlertIfAny("camera-save-question");
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "the camera closes";
        std::vector<std::uint32_t> wrong;
        EXPECT_TRUE(waitUntil([&] {
            wrong = left();
            return wrong.empty();
        })) << "out or iconic: "
            << names(wrong) << "\n shown before " << names(before) << "\n shown now " << names(ourOrder());
        expectStackingHolds(road);
        // The page controls take a press on their page list button again, and the tool bar shows.
        auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
        const Rect button = screenRect(area.pageListOpenButton());
        const QPoint at = rootPoint(Point(button.midX(), button.midY()));
        EXPECT_TRUE(waitUntil([&] { return pressGoesTo(at, nativeId(area.window())); }))
            << "the page controls take presses, not " << windowNameAt(at);
        expectToolBarOnTop(road);
        keepScreen(road);
    }
}

void WindowManagerSmokeTest::whiteboardWindowTitle()
{
    // The whiteboard window's title at the X server (WM_NAME and _NET_WM_NAME, which task bars and window
    // switchers show) is the display name of the document it shows: a new whiteboard's, and after a save as,
    // a new whiteboard and a file opened, each one's own; an IWB copy of the board, imported on its open, shows
    // its name and all its pages.
    ASSERT_TRUE(clickUntil(*editWindow().whiteboardWindowButtonControl(), [] {
        return QuillanApplicationClass::currentZAMMode() == 2;
    })) << "the whiteboard window";
    answerAlertIfAny("window-mode-notice", 2000);
    ZAMDocumentController& documents = *ZAMDocumentController::sharedDocumentController();
    const platform::Window& window = editWindow().editWindow().window();
    const auto expectTitle = [&](const std::string& title, const std::string& state) {
        std::string name;
        std::string netName;
        EXPECT_TRUE(waitUntil([&] {
            name = xProperty(nativeId(window), "WM_NAME");
            netName = xProperty(nativeId(window), "_NET_WM_NAME");
            return name == title && netName == title;
        })) << state
            << ": WM_NAME \"" << name << "\", _NET_WM_NAME \"" << netName << "\", wanted \"" << title << "\"";
    };
    expectTitle(documents.whiteboardDocument()->displayName(), "start");
    const std::filesystem::path first = home() / "first.zam";
    const std::filesystem::path second = home() / "second.zam";
    const std::filesystem::path lesson = home() / "lesson.iwb";
    const auto saveAs = [&](const std::filesystem::path& file) {
        ASSERT_TRUE(
            documents.whiteboardDocument()->saveToURLOfTypeForSaveOperation(file, "ZAM", ZAMSaveAsOperation, nullptr));
    };
    std::uint64_t pages = 0;
    const auto saveIWBCopy = [&] {
        pages = documents.whiteboardDocument()->countPages();
        ASSERT_TRUE(documents.whiteboardDocument()->saveToURLOfTypeForSaveOperation(
            lesson, "IWB", ZAMSaveToOperation, nullptr));
    };
    struct Step {
        const char* name;
        std::function<void()> take;
        std::string title;
    };
    const Step steps[] = {
        {"save-as", [&] { saveAs(first); }, "first.zam"},
        {"save-as-again", [&] { saveAs(second); }, "second.zam"},
        {"new", [&] { documents.openNewWhiteboardDocument(); }, "Untitled"},
        {"open", [&] { documents.openDocumentWithURL(first); }, "first.zam"},
        {"iwb-copy", saveIWBCopy, "first.zam"},
        {"open-iwb", [&] { documents.openDocumentWithURL(lesson); }, "lesson.iwb"},
    };
    for (const Step& step : steps) {
        step.take();
        answerAlertIfAny(std::string("title-") + step.name + "-question", 1000);
        expectTitle(step.title, step.name);
        EXPECT_EQ(documents.whiteboardDocument()->displayName(), step.title) << step.name;
        keepScreen(std::string("title-") + step.name);
    }
    EXPECT_EQ(documents.whiteboardDocument()->countPages(), pages) << "the IWB copy's pages";
    if (QuillanApplicationClass::currentZAMMode() == 2)
        toolBar().whiteboardFullscreen(nullptr);
    ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; }));
    answerAlertIfAny();
}

void WindowManagerSmokeTest::modeMenuAfterAnXterm()
{
    // Each round an xterm of another program maps and takes the focus, in the full-screen whiteboard or in
    // annotation over it, then the tool bar's mode button opens the mode menu: the screen shows the menu as it
    // draws itself (not only mapped at the top of the X server's stack), a click on its row of the current mode
    // closes it, and the mode button opens it again.
    ZAMButton& mode = *toolBar().button(ZAMToolBarLayout::kModeButton);
    const auto menuShown = [] {
        const auto* menu = ZAMModeMenuWindowController::existingSharedController();
        return menu && menu->window().window().isVisible();
    };
    for (int round = 0; round < repeats(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool annotation = round % 2 == 1;
        enterMode(annotation ? 0 : 1);
        QProcess xterm;
        xterm.start("xterm", {"-geometry", "60x10+" + QString::number(200 + 40 * (round % 5)) + "+150"});
        ASSERT_TRUE(xterm.waitForStarted(5000));
        // The xterm's window is mapped (xdotool waits for a viewable window of its process).
        QProcess search;
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(xterm.processId())});
        ASSERT_TRUE(search.waitForFinished(10000) && search.exitCode() == 0) << "the xterm maps";
        // A window manager gives the xterm the focus: the program leaves the active state (a short loss is no
        // resignation).
        if (desktopName() != "none") {
            EXPECT_TRUE(waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }))
                << "the xterm takes the focus; it is on " << focusName();
            waitUntil([] { return false; }, 2 * static_cast<int>(platform::ActivationChanges::kSettleTime.count()));
        }
        for (const char* opening : {"first", "again"}) {
            SCOPED_TRACE(opening);
            ASSERT_TRUE(clickUntil(mode, menuShown)) << "the mode menu opens";
            ZAMModeMenuWindowController& menu = *ZAMModeMenuWindowController::existingSharedController();
            QWidget& widget = *menu.window().window().widget();
            EXPECT_TRUE(waitUntil([&] { return shownOnScreen(widget); }))
                << "the mode menu shows drawn; a press on it goes to "
                << windowNameAt(widget.mapToGlobal(QPoint(20, 20)));
            if (round < 2)
                keepScreen(std::string("mode-menu-after-xterm-") + (annotation ? "annotation" : "whiteboard"));
            // A release within half a second of the showing chooses nothing (it may be the opening click's).
            waitUntil([] { return false; }, 2 * static_cast<int>(ZAMMenuWindowController::kReleaseDelay.count()));
            ZAMSubPanelMenuButton& current = annotation ? menu.annotationButton() : menu.whiteboardButton();
            EXPECT_TRUE(clickUntil(current, [&] { return !menuShown(); })) << "its row of the current mode closes it";
        }
        xterm.kill();
        xterm.waitForFinished(3000);
    }
    enterMode(1);
}

void WindowManagerSmokeTest::cameraFullScreenAndEscape()
{
    // First the mode menu after an xterm, the other road a busy xfwm4 met now and then.
    modeMenuAfterAnXterm();
    // The camera's full screen, taken again and again: it takes the keys each time, and Escape leaves it.
    ZAMCameraWindow& camera = openCamera();
    const auto fullScreen = [&] { return camera.fullScreenWindow() != nullptr; };
    for (int round = 0; round < repeats(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(clickUntil(camera.button(ZAMCameraWindow::kFullScreenButton), fullScreen)) << "full screen";
        EXPECT_TRUE(waitUntil([&] { return hasKeyboardFocus(camera.fullScreenWindow()->widget()); }))
            << "the full-screen window takes the keys, not " << focusName();
        pressKey(53);
        ASSERT_TRUE(waitUntil([&] { return !fullScreen(); }))
            << "Escape leaves full screen; the keys go to " << focusName() << ", the window manager's active window "
            << names({platform::x11::activeWindow()}) << ", the X server's focus " << std::hex
            << platform::x11::inputFocus();
        EXPECT_TRUE(waitUntil([&] { return camera.window()->isVisible(); })) << "the camera window back";
    }
    keepScreen("camera-full-screen-left");
    camera.closeCameraWindow();
    answerAlertIfAny("camera-save-question");
    EXPECT_TRUE(waitUntil([&] { return !camera.window()->isVisible(); })) << "the camera closes";
}

void WindowManagerSmokeTest::quitAsksOnce()
{
    // A stroke on the whiteboard, then the tool bar's exit button: one question at a time, the first about the
    // last document holding unsaved work (the annotation drawn over the xterm, else the whiteboard), which it
    // names by its board; its Cancel keeps the program running with no other question left on the screen.
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 400, page.midY() - 200));
    const auto whiteboard = ZAMDocumentController::sharedDocumentController()->whiteboardDocument();
    ASSERT_NE(whiteboard, nullptr);
    dragAlongRow(from.y(), from.x(), from.x() + 200);
    ASSERT_TRUE(waitUntil([&] { return whiteboard->isDocumentEdited(); })) << "the stroke edits the whiteboard";
    const auto documents = ZAMDocumentController::sharedDocumentController()->documents();
    const auto unsaved = std::find_if(
        documents.rbegin(), documents.rend(), [](const auto& document) { return document->holdsUnsavedWork(); });
    ASSERT_NE(unsaved, documents.rend());
    const QString board = (*unsaved)->docType() == ZAMDocumentTypeAnnotation ? QStringLiteral("the annotation")
                                                                             : QStringLiteral("the whiteboard");
    const auto questions = [] {
        std::vector<std::shared_ptr<platform::Window>> shown;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999)
                shown.push_back(window);
        return shown;
    };
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kExitButton), [&] { return !questions().empty(); }))
        << "the exit button asks";
    const auto asked = questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return asked.front()->widget()->windowHandle()->isExposed(); }));
    bool named = false;
    for (const QLabel* label : asked.front()->widget()->findChildren<QLabel*>())
        named = named || label->text().contains(board);
    EXPECT_TRUE(named) << "the question names " << board.toStdString();
    expectStackingHolds("quit question");
    keepScreen("quit-question");
    QAbstractButton* cancel = alertButton(*asked.front()->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !asked.front()->isVisible(); })) << "the question closes";
    EXPECT_TRUE(questions().empty()) << "asked again";
    EXPECT_FALSE(QuillanApplicationClass::isTerminating());
    EXPECT_TRUE(waitUntil([&] { return toolBar().window()->isVisible(); })) << "the tool bar is back";
    keepScreen("quit-cancelled");
}

void WindowManagerSmokeTest::scenario()
{
    startState();
    if (HasFatalFailure())
        return;
    defaultPlaces();
    strokeAndClicks();
    objectMenu();
    pageListAndChooser();
    alertWithShield();
    savePanel();
    toolBoxPanels();
    loupe();
    camera();
    desktopWindows();
    whiteboardWindowResizing();
    textEndings();
    // Without a compositing manager this step and the keyboard's run in a program of their own
    // (withoutACompositor).
    if (desktopComposites())
        shieldPictures();
    // Windows the desktop minimises, the whiteboard window's title, the camera's full screen and the quit.
    minimisedWindowsComeBack();
    whiteboardWindowTitle();
    cameraFullScreenAndEscape();
    quitAsksOnce();
    if (desktopComposites())
        keyboardInMouseMode();
    screenSizedWindowsOnTheServer();
}

void WindowManagerSmokeTest::withoutACompositor()
{
    startState();
    if (HasFatalFailure())
        return;
    keyboardInMouseMode();
    onlyDrawnPixelsShow();
    pointerHoldComesBack();
    shieldPictures();
}

void WindowManagerSmokeTest::runProgram(const std::function<void()>& steps)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt tells of a widget painted again from inside its own paint: no road of the scenario may do that.
    static int recursiveRepaints = 0;
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(QLatin1String("Recursive repaint")))
            ++recursiveRepaints;
        if (previous)
            previous(type, context, message);
    });
    {
        QuillanProgram program;
        program.run([&steps] {
            steps();
            QCoreApplication::exit(0);
        });
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(recursiveRepaints, 0) << "widgets repainted from inside their own paint";
    // The scenario leaves the program without its termination road, whose end releases the shared
    // windows of the camera and the tool bars before the application object: the process ends here,
    // with the test's verdict.
    std::fflush(nullptr);
    std::_Exit(HasFailure() ? 1 : 0);
}

} // namespace

TEST_F(WindowManagerSmokeTest, EveryWindowStandsWhereItsLevelSaysAndAnswersClicks)
{
    runProgram([this] { scenario(); });
}

// The keyboard in mouse mode, the shapes of windows partly clear, the pointer hold and the pictures under
// shields: checked without a compositing manager (with one the shape and hold steps have nothing to do).
TEST_F(WindowManagerSmokeTest, TheKeyboardShapesHoldAndShieldPicturesHoldWithoutACompositor)
{
    if (desktopComposites())
        GTEST_SKIP() << "a compositing manager runs";
    m_shotNumber = 70;
    runProgram([this] { withoutACompositor(); });
}

TEST_F(WindowManagerSmokeTest, ShieldsOpenAndCloseWhileACompositingManagerComesAndGoes)
{
    if (desktopName() != "openbox-alone")
        GTEST_SKIP() << "starts a compositing manager of its own beside openbox";
    // Its screens numbered apart from the scenario's in the same folder.
    m_shotNumber = 90;
    runProgram([this] {
        startState();
        if (!HasFatalFailure())
            compositorChanges();
    });
}
