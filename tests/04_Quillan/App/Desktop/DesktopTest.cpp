// The desktop scenarios' shared helpers: the screen, input over XTest, stacking, alerts and the windows
// the scenarios open.

#include "DesktopTest.h"

// Drives the real desktop as a person would and checks the result on the screen itself. Input is
// posted at X root coordinates, and almost every check goes through waitUntil, which keeps the
// application's events running until a condition holds or time runs out. Application points, whose
// y grows upward, become root pixels in rootPoint before anything is clicked or sampled. Two
// comparisons decide most results: the pixels a widget draws against those on the screen, and the
// application's wished window order against the one the X server reports. The click helpers build
// on these, and the methods that open a tool box, a camera or a mode build on the click helpers.
bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    return testkit::processEventsUntil(condition, milliseconds);
}

std::string desktopName()
{
    // An unset variable gives a null pointer, from which no std::string may be built.
    const char* name = std::getenv("QUILLAN_WINDOW_MANAGER");
    return name ? name : "";
}

bool desktopComposites()
{
    return desktopName() == "openbox" || desktopName() == "xfwm4";
}

// The command is passed to sh as one string, so it may hold several shell commands. Success means
// a visible window and not just a started process. The caller must keep the QProcess alive as long
// as the xterm is needed, since its destructor kills the program.
bool startColouredXterm(QProcess& xterm, const QString& geometry, const QString& command)
{
    xterm.start("xterm",
        {"-geometry", geometry, "+sb", "-bg", QString::fromLatin1(kXtermBackground), "-e", "sh", "-c", command});
    return xterm.waitForStarted(5000) && windowOfProcessMaps(xterm);
}

bool windowOfProcessMaps(const QProcess& program)
{
    QProcess search;
    // With --sync, xdotool itself waits for a matching window, so the 10 s limit is what ends a
    // search for one that never maps. Waiting blocks this thread without running the event loop,
    // so our own windows do not repaint meanwhile.
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(program.processId())});
    return search.waitForFinished(10000) && search.exitCode() == 0;
}

std::vector<std::uint32_t> otherProgramsWindows(OtherXClient& desktop)
{
    // The client list is kept by a window manager. With none running, the order of the root's
    // children takes its place.
    const std::vector<std::uint32_t> candidates =
        desktopName() == "none" ? platform::x11::rootStackingOrder() : platform::x11::clientStackingOrder();
    std::vector<std::uint32_t> found;
    for (const std::uint32_t window : candidates) {
        // A window that does not tell its process counts as process 0 and is left out, just like
        // our own windows.
        const std::int64_t process = platform::x11::windowProcessIdentifier(window).value_or(0);
        if (process > 0 && process != static_cast<std::int64_t>(QCoreApplication::applicationPid()) &&
            desktop.isViewable(window))
            found.push_back(window);
    }
    return found;
}

// The list in before must be taken before the other program starts, or its window already counts
// as known. The result is 0, which is no valid X window, when nothing new shows in time. If
// several are new, the last in the stacking list wins.
std::uint32_t newOtherProgramsWindow(OtherXClient& desktop, const std::vector<std::uint32_t>& before, int milliseconds)
{
    std::uint32_t found = 0;
    waitUntil(
        [&] {
            for (const std::uint32_t window : otherProgramsWindows(desktop))
                if (std::find(before.begin(), before.end(), window) == before.end())
                    found = window;
            return found != 0;
        },
        milliseconds);
    return found;
}

QImage screenPicture()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Each channel is judged by itself and alpha is ignored: with a tolerance of 12, red 100 against
// 113 fails even if green and blue are equal.
bool nearly(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
        std::abs(a.blue() - b.blue()) <= tolerance;
}

// Compares up to 49 points, at the eighths of the width and height without the edges: for a widget
// of 80 by 40, x runs from 10 to 70 and y from 5 to 35. One differing point is enough to fail, so
// a partly covered widget does not pass.
bool shownOnScreen(QWidget& widget, int tolerance)
{
    const QImage drawn = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage screen = screenPicture();
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    int compared = 0;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const QPoint at(drawn.width() * i / 8, drawn.height() * j / 8);
            const QColor own = drawn.pixelColor(at);
            // Where the widget is not opaque, the screen shows a mix with what lies behind, so the
            // point proves nothing.
            if (own.alpha() < 255)
                continue;
            if (!nearly(own, screen.pixelColor(origin + at), tolerance))
                return false;
            ++compared;
        }
    // A widget without a single opaque sample counts as not shown, rather than passing with
    // nothing compared.
    return compared > 0;
}

int toleranceThrough(const platform::Window& window)
{
    // What lies behind can shift a channel by up to 255 times the missing opacity, on top of a
    // base of 12. An opaque window gets 12; one at 0.8 gets 12 + 51 = 63.
    return 12 + static_cast<int>(std::lround(255 * (1.0 - window.alphaValue())));
}

bool windowShownOnScreen(const platform::Window& window)
{
    return window.widget() && shownOnScreen(*window.widget(), toleranceThrough(window));
}

// Asks the X server through xwininfo instead of trusting Qt's own idea of the geometry. A timeout
// gives a null rectangle, and a label missing from the output gives -1 for that value alone.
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

// A property that is absent, one in another format and a timeout all give the same empty string.
std::string xProperty(std::uint32_t window, const char* name)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window), QString::fromLatin1(name)});
    if (!xprop.waitForFinished(5000))
        return {};
    // xprop prints WM_STATE as a named state and text properties in quotes. The quoted pattern is
    // greedy and runs to the last quote on the line, so a property printed as "a", "b" comes back
    // as a", "b with the inner quotes kept.
    const QRegularExpression pattern(
        std::string_view(name) == "WM_STATE" ? QStringLiteral("window state: (\\w+)") : QStringLiteral("= \"(.*)\""));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

int repeats()
{
    const char* value = std::getenv("QUILLAN_SMOKE_REPEATS");
    // Unset, non-numeric, zero and negative values all end at the default: "5" gives 5, while
    // "abc" parses as 0 and gives 2.
    const int asked = value ? std::atoi(value) : 0;
    return asked > 0 ? asked : 2;
}

namespace {

// Points to the run without owning it. The constructor sets it and the destructor clears it, so
// current() may be called only while a DesktopRun exists.
DesktopRun* theRun = nullptr;

} // namespace

DesktopRun::DesktopRun()
{
    theRun = this;
    if (const char* folder = std::getenv("QUILLAN_SCREENSHOTS"))
        shots = folder;
}

DesktopRun::~DesktopRun()
{
    theRun = nullptr;
}

DesktopRun& DesktopRun::current()
{
    return *theRun;
}

void DesktopTest::keepScreen(const std::string& state)
{
    // Counted even when no pictures are kept, so a given step has the same number in either case.
    ++m_shotNumber;
    if (m_shots.empty())
        return;
    std::filesystem::create_directories(m_shots);
    char number[8];
    // Padded to two digits so that the files sort in the order they were taken, as in
    // openbox-03-tool-box.png. The state becomes part of the file name and must not hold a slash.
    std::snprintf(number, sizeof number, "%02d", m_shotNumber);
    screenPicture().save(
        QString::fromStdString((m_shots / (desktopName() + "-" + number + "-" + state + ".png")).string()));
}

// Fractions are cut off, not rounded, because the root has whole pixels only.
QPoint DesktopTest::rootPoint(Point screen) const
{
    const Point global = platform::ScreenProvider::shared().displaySpace().globalPointFromScreen(screen);
    return QPoint(static_cast<int>(global.x), static_cast<int>(global.y));
}

QRect DesktopTest::rootRect(const Rect& screen) const
{
    // With y growing upward, the upper edge is maxY: a rectangle from y 100 with height 50 has its
    // top at 150. Starting from minY would place the result one height too low.
    const QPoint topLeft = rootPoint(Point(screen.minX(), screen.maxY()));
    return QRect(topLeft, QSize(static_cast<int>(screen.width()), static_cast<int>(screen.height())));
}

QColor DesktopTest::colourAt(const QImage& picture, Point screen) const
{
    const QPoint at = rootPoint(screen);
    // A point on the far edge lies one past the last pixel, so it is pulled back: in a picture
    // 1920 wide, x 1920 reads column 1919. The picture must not be empty, as the clamp needs an
    // upper bound of at least 0.
    return picture.pixelColor(std::clamp(at.x(), 0, picture.width() - 1), std::clamp(at.y(), 0, picture.height() - 1));
}

void DesktopTest::handPause(int milliseconds)
{
    testkit::processEventsFor(milliseconds);
}

// At a hand's pace the pauses run the event loop, so the application handles the move, the press
// and the release one by one, and its handlers may run before this returns. At the other pace all
// three are posted in one go.
void DesktopTest::clickAtRoot(QPoint at, Pace pace)
{
    const bool hand = pace == Pace::Hand;
    m_input.postMouseEvent(MouseEventType::Moved, at.x(), at.y());
    if (hand)
        handPause(60);
    m_input.postMouseEvent(MouseEventType::LeftDown, at.x(), at.y());
    if (hand)
        handPause(100);
    m_input.postMouseEvent(MouseEventType::LeftUp, at.x(), at.y());
    if (hand)
        handPause(300);
}

bool DesktopTest::pressGoesTo(QPoint at, std::uint32_t window)
{
    // The window may stand anywhere in the chain, since a window manager can put a frame of its
    // own around it.
    const std::vector<std::uint32_t> chain = platform::x11::windowsAt(at.x(), at.y());
    return std::find(chain.begin(), chain.end(), window) != chain.end();
}

// Presses once, however long it then waits for done. The place is asked for anew at each use,
// because the window may still be moving while it maps. A window of 0 skips the check that the
// press arrives there.
bool DesktopTest::clickUntil(const std::function<QPoint()>& where, const std::function<bool()>& done,
    std::uint32_t window, const std::string& what, Pace pace)
{
    if (window && !waitUntil([&] { return pressGoesTo(where(), window); })) {
        const auto origin = platform::x11::windowOrigin(window);
        keepScreen("click-missed");
        ADD_FAILURE() << what << ": the window does not take presses at " << where().x() << "," << where().y() << " ("
                      << windowNameAt(where()) << " does); the X server has it at " << (origin ? origin->first : -1)
                      << "," << (origin ? origin->second : -1);
        return false;
    }
    clickAtRoot(where(), pace);
    return waitUntil(done);
}

bool DesktopTest::clickUntil(const platform::PenAwareNode& view, const std::function<bool()>& done)
{
    return clickUntil(
        view, [&] { return middleOnRoot(view); }, done);
}

bool DesktopTest::clickUntil(
    const platform::PenAwareNode& view, const std::function<QPoint()>& where, const std::function<bool()>& done)
{
    const platform::Window* window = view.window();
    // A view that is in no window passes 0, and is then clicked without asking who takes the
    // press.
    return clickUntil(where, done, window ? platform::QtWindowSystem::nativeWindowId(*window) : 0,
        window ? window->className() : std::string());
}

bool DesktopTest::clickWidgetUntil(const QWidget& widget, const std::function<bool()>& done, Pace pace)
{
    const QWidget* top = widget.window();
    const QRect g = top->geometry();
    // Qt's geometry goes into the failure text so that it can be set against the X server's
    // origin, which shows when the two disagree about where the window is.
    const std::string what = std::string(top->metaObject()->className()) + " (Qt: " + std::to_string(g.x()) + "," +
        std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) +
        (top->isVisible() ? " visible" : " hidden") + ")";
    // The existing window handle is preferred, since asking a widget for its winId creates a
    // native window if it has none.
    return clickUntil([&] { return widget.mapToGlobal(widget.rect().center()); }, done,
        static_cast<std::uint32_t>(top->windowHandle() ? top->windowHandle()->winId() : top->winId()), what, pace);
}

// The condition holds at once, so the result tells only whether the window takes the press.
// Callers must wait for the effect themselves.
bool DesktopTest::clickOn(const platform::PenAwareNode& view, const std::function<QPoint()>& where)
{
    return clickUntil(view, where, [] { return true; });
}

bool DesktopTest::hasKeyboardFocus(const QWidget* widget)
{
    // The focus is compared by window: another widget in the same window passes too. The middle
    // test keeps a missing focus window from matching a widget whose window has no handle, both
    // being null.
    return widget && QGuiApplication::focusWindow() &&
        QGuiApplication::focusWindow() == widget->window()->windowHandle();
}

std::string DesktopTest::focusName()
{
    const QWindow* focus = QGuiApplication::focusWindow();
    if (!focus) {
        std::ostringstream text;
        text << "no window of ours (active " << names({platform::x11::activeWindow()}) << ", focus " << std::hex
             << platform::x11::inputFocus() << ")";
        return text.str();
    }
    // The cast is unchecked and relies on the shared window system being the Qt one. A focused Qt
    // window it does not know falls through to its object name.
    if (const auto window =
            static_cast<platform::QtWindowSystem&>(platform::WindowSystem::shared()).windowForQWindow(focus))
        return window->className() + "/" + std::to_string(window->level());
    return focus->objectName().toStdString();
}

std::string DesktopTest::windowNameAt(QPoint at)
{
    const std::vector<std::uint32_t> chain = platform::x11::windowsAt(at.x(), at.y());
    for (const auto& window : platform::WindowSystem::shared().windows())
        if (std::find(chain.begin(), chain.end(), platform::QtWindowSystem::nativeWindowId(*window)) != chain.end())
            return window->className() + "/" + std::to_string(window->level());
    return chain.empty() ? "the root window" : "another window";
}

// Gives the first window in the ordered list that is not in before, or null. Cursors and tool tips
// never count, as they can appear without being what was opened; shields count only if asked for.
std::shared_ptr<platform::Window> DesktopTest::newWindow(
    const std::vector<std::shared_ptr<platform::Window>>& before, bool shields)
{
    for (const auto& window : platform::WindowSystem::shared().orderedWindows())
        if (std::find(before.begin(), before.end(), window) == before.end() &&
            window->role() != platform::WindowRole::Cursor && window->role() != platform::WindowRole::ToolTip &&
            (shields || window->role() != platform::WindowRole::Shield))
            return window;
    return nullptr;
}

void DesktopTest::drag(QPoint from, QPoint to)
{
    // A hand's drag: a step every 15 ms, the hand resting 0.25 s after the release.
    const auto step = [] { handPause(15); };
    m_input.postMouseEvent(MouseEventType::Moved, from.x(), from.y());
    step();
    m_input.postMouseEvent(MouseEventType::LeftDown, from.x(), from.y());
    step();
    // About one step for every 10 pixels of the longer axis, and at least one, so that a short
    // drag still moves and the division below never meets zero.
    const int steps = std::max(1, std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())) / 10);
    for (int index = 1; index <= steps; ++index) {
        // Multiplying before dividing makes the last step land exactly on the target. From 0,0 to
        // 95,30 there are 9 steps: the first is at 10,3 and the ninth at 95,30.
        m_input.postMouseEvent(MouseEventType::LeftDragged, from.x() + (to.x() - from.x()) * index / steps,
            from.y() + (to.y() - from.y()) * index / steps);
        step();
    }
    m_input.postMouseEvent(MouseEventType::LeftUp, to.x(), to.y());
    handPause(250);
}

void DesktopTest::pressKey(std::uint16_t keyCode)
{
    m_input.postKeyEvent(keyCode, true, 0);
    m_input.postKeyEvent(keyCode, false, 0);
}

void DesktopTest::typeAsd(const GraphicCanvasView& canvas)
{
    // Keys go to whatever has the keyboard, so the text must have it first. A failure here is
    // recorded but the keys are still sent.
    EXPECT_TRUE(waitUntil([&] { return canvas.textEditView() && canvas.textEditView()->hasFocus(); }))
        << "the text has the keyboard, not " << focusName();
    for (const std::uint16_t key : {0, 1, 2})
        pressKey(key);
}

std::string DesktopTest::textTyped(const GraphicCanvasView& canvas)
{
    // A missing text view and one that is no QTextEdit both cast to null, so both read as having
    // no text.
    const auto* text = qobject_cast<const QTextEdit*>(canvas.textEditView());
    return text ? text->toPlainText().toStdString() : "(no text)";
}

// The order the application wants, from back to front. Windows that bypass the window manager are
// not in its client list, so keeping them here would make every comparison with shownOrder fail.
std::vector<std::uint32_t> DesktopTest::ourOrder()
{
    std::vector<std::uint32_t> ids;
    for (platform::Window* window : platform::WindowSystem::shared().stackingBackToFront())
        if (!window->bypassesWindowManager() && window->role() != platform::WindowRole::Menu &&
            window->role() != platform::WindowRole::ToolTip && window->role() != platform::WindowRole::Cursor)
            ids.push_back(platform::QtWindowSystem::nativeWindowId(*window));
    return ids;
}

// Keeps the server's order but only our windows. One that is not stacked yet is simply missing, so
// comparing with the wished order checks presence as well as order: wanted A, B, C against a stack
// of X, A, C leaves A, C and fails.
std::vector<std::uint32_t> DesktopTest::shownOrder(const std::vector<std::uint32_t>& ours) const
{
    const std::vector<std::uint32_t> stack =
        desktopName() == "none" ? platform::x11::rootStackingOrder() : platform::x11::clientStackingOrder();
    std::vector<std::uint32_t> shown;
    for (const std::uint32_t id : stack)
        if (std::find(ours.begin(), ours.end(), id) != ours.end())
            shown.push_back(id);
    return shown;
}

std::string DesktopTest::names(const std::vector<std::uint32_t>& ids)
{
    std::ostringstream text;
    for (const std::uint32_t id : ids) {
        // The mark stays for an id that belongs to none of our windows. The number in angle
        // brackets is the window this one is transient for.
        std::string name = "#";
        for (const auto& window : platform::WindowSystem::shared().windows())
            if (platform::QtWindowSystem::nativeWindowId(*window) == id)
                name = window->className() + "/" + std::to_string(window->level());
        text << name << "<" << platform::x11::transientFor(id) << ">" << ' ';
    }
    return text.str();
}

std::string DesktopTest::wholeStacking()
{
    std::ostringstream text;
    for (const std::uint32_t id : platform::x11::clientStackingOrder()) {
        std::string name = "other";
        for (const auto& window : platform::WindowSystem::shared().windows())
            if (platform::QtWindowSystem::nativeWindowId(*window) == id)
                name = window->className() + "/" + std::to_string(window->level());
        // Only names still unresolved are looked up here, so that the application's own name for a
        // window wins over the toolkit's.
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            if (name == "other" && window->winId() == id)
                name = window->objectName().toStdString() + "(toolkit)";
        text << std::hex << id << std::dec << ":" << name << "<" << std::hex << platform::x11::transientFor(id)
             << std::dec << ">";
        // Drops the common prefix, turning _NET_WM_STATE_ABOVE into ABOVE. Each state has to be at
        // least as long as the prefix, or substr throws.
        for (const std::string& state : platform::x11::windowStates(id))
            text << "," << state.substr(std::string("_NET_WM_STATE_").size());
        text << ' ';
    }
    return text.str();
}

void DesktopTest::expectStackingHolds(const std::string& state)
{
    std::vector<std::uint32_t> ours;
    std::vector<std::uint32_t> shown;
    // Both orders are read again on each try, as either may still be changing. They live outside
    // the lambda so that the failure text shows the last pair compared.
    const bool held = waitUntil([&] {
        ours = ourOrder();
        shown = shownOrder(ours);
        return shown == ours;
    });
    EXPECT_TRUE(held) << state << ": wanted " << names(ours) << "\n shown  " << names(shown)
                      << "\n the window manager's whole stacking: " << wholeStacking();
}

bool DesktopTest::showsOwnPixelAt(const platform::Window& window, Point screen, QColor& drawn, QColor& seen) const
{
    QWidget* widget = window.widget();
    if (!widget)
        return false;
    // The window anew each time (it may still be painting), the point in it by its frame.
    const QImage own = widget->grab().toImage();
    const Rect frame = window.frame();
    // The distance from the frame's top left corner, in pixels of the grabbed picture. A point 30
    // right and 20 down is at 60,40 when the pixel ratio is 2.
    const QPoint local = (rootPoint(screen) - rootPoint(Point(frame.minX(), frame.maxY()))) * own.devicePixelRatio();
    if (!own.rect().contains(local))
        return false;
    drawn = own.pixelColor(local);
    seen = colourAt(screenPicture(), screen);
    // The window must be opaque at that point, as a translucent pixel would mix with what is below
    // and tell nothing about the order.
    return drawn.alpha() == 255 && nearly(seen, drawn, toleranceThrough(window));
}

void DesktopTest::expectOnTopAt(const platform::Window& window, Point screen, const std::string& state)
{
    ASSERT_NE(window.widget(), nullptr);
    QColor drawn;
    QColor seen;
    const bool shows = waitUntil([&] { return showsOwnPixelAt(window, screen, drawn, seen); });
    // Where the X server sends a press at the point tells a window stacked wrong from a compositing manager that
    // paints the windows in an order of its own.
    EXPECT_TRUE(shows) << state << ": " << window.className() << " drew " << drawn.name(QColor::HexArgb).toStdString()
                       << ", the screen shows " << seen.name().toStdString() << "; a press there goes to "
                       << windowNameAt(rootPoint(screen));
}

void DesktopTest::expectToolBarOnTop(const std::string& state)
{
    const platform::Window& bar = *toolBar().window();
    expectOnTopAt(bar, Point(bar.frame().minX() + 6, bar.frame().midY()), state);
}

// For clicks that may not return until what they open is answered. The timer still fires inside
// such a nested event loop, so the handler can run while clicker is waiting.
void DesktopTest::clickThenHandle(
    const std::function<void()>& clicker, const std::function<bool()>& ready, const std::function<void()>& handler)
{
    bool done = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ready())
            return;
        // Stopped before the handler runs, since the handler may process events itself and a
        // further tick would start it a second time.
        poll.stop();
        handler();
        // Set last, so that the wait below ends only after the handler has finished.
        done = true;
    });
    poll.start();
    clicker();
    EXPECT_TRUE(waitUntil([&] { return done; }, 20000)) << "nothing came up";
    poll.stop();
}

void DesktopTest::answerAlert(const std::string& state)
{
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(waitUntil([&] {
        // An alert is known by its level, and it must be exposed, so one that is created but not
        // yet on the screen is waited for. With several, the last in the list is taken.
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999 && window->widget()->windowHandle()->isExposed())
                alert = window;
        return alert != nullptr;
    })) << state
        << ": no alert shows";
    expectStackingHolds(state);
    keepScreen(state);
    // The second button from the right is tried first. An alert with a single button has none
    // there and is closed by the rightmost.
    QAbstractButton* cancel = alertButton(*alert->widget(), 1);
    if (!cancel)
        cancel = alertButton(*alert->widget(), 0);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << state << " closes";
}

std::shared_ptr<platform::Window> DesktopTest::frontWindowOfClass(const std::string& name)
{
    for (const auto& window : platform::WindowSystem::shared().orderedWindows())
        if (window->isKindOfClass(name))
            return window;
    return nullptr;
}

ZAMToolBarWindowController& DesktopTest::toolBar()
{
    // The controller must already exist, and one of another type makes the cast throw
    // std::bad_cast.
    return dynamic_cast<ZAMToolBarWindowController&>(*QuillanApplicationClass::toolbarWindowController());
}

ZAMEditWindowController& DesktopTest::editWindow()
{
    return dynamic_cast<ZAMEditWindowController&>(*ZAMDocument::sharedDocumentWindowController());
}

QAbstractButton* DesktopTest::buttonWithText(QWidget& root, const QString& text)
{
    // The ampersand marks a keyboard shortcut and is not seen by the user, so "&Save" matches
    // "Save". It is removed from a copy, which leaves the button as it was.
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text().remove('&') == text)
            return button;
    return nullptr;
}

// Counts from 0 at the right and gives null past the end of the row. The first pass finds the
// lowest button edge, the second collects the buttons that share it exactly. Those 40 pixels wide
// or less are passed over.
QAbstractButton* DesktopTest::alertButton(QWidget& root, std::size_t fromRight)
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

ZAMButton& DesktopTest::openToolBox()
{
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    // Open once it shows on the screen, where a person picks from it (picked the moment it maps, it comes and goes
    // before a compositing manager may have seen it).
    EXPECT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kToolboxButton), [&] {
        return box->window() && box->window()->isVisible() && windowShownOnScreen(*box->window());
    })) << "the tool box opens";
    // Returned even if the box failed to open, since the expectation above only records the
    // failure.
    return dynamic_cast<ZAMToolBoxPanelController&>(*box).button(ZAMToolBoxPanelController::kSettings);
}

// The state names the pictures and messages, but the value "tool-box" also asks for the box itself
// to be checked and kept first. Gives null if nothing opened.
std::shared_ptr<platform::Window> DesktopTest::openFromToolBox(int item, const std::string& state)
{
    openToolBox();
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    auto& items = dynamic_cast<ZAMToolBoxPanelController&>(*box);
    if (state == "tool-box") {
        expectStackingHolds(state);
        EXPECT_TRUE(waitUntil([&] { return windowShownOnScreen(*box->window()); })) << "the tool box shows drawn";
        keepScreen(state);
    }
    // Taken with the box already open, so that only what the click brings up counts as new.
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
        // What it opened shows drawn in front (a shield below a dialog draws little of its own).
        EXPECT_TRUE(waitUntil([&] {
            // Looked up again without shields, so this may be another window than the one
            // returned.
            const auto front = newWindow(before, false);
            return front && windowShownOnScreen(*front);
        })) << state
            << " shows drawn";
        keepScreen(state);
    }
    return opened;
}

ZAMCameraWindow& DesktopTest::openCamera()
{
    openToolBox();
    ZAMToolBarSubPanel* box = toolBar().toolBoxPanelController();
    // The box closing shows that the press was taken. The camera window is waited for separately
    // because it gets a longer limit of 15 s.
    EXPECT_TRUE(clickUntil(dynamic_cast<ZAMToolBoxPanelController&>(*box).button(ZAMToolBoxPanelController::kCamera),
        [&] { return !box->window()->isVisible(); }))
        << "the tool box's camera button is taken";
    ZAMCameraWindow* camera = nullptr;
    const bool shown = waitUntil(
        [&] {
            // Asked for on each try, since the controller may not exist yet when the wait begins.
            camera = dynamic_cast<ZAMCameraWindow*>(ZAMCameraWindowControlling::sharedWindowController());
            return camera && camera->window() && camera->window()->isVisible() &&
                windowShownOnScreen(*camera->window());
        },
        15000);
    if (!shown)
        throw std::runtime_error("the camera window does not open");
    return *camera;
}

// A single look without waiting, so callers that expect a change must poll it. The application's
// own visible flag is checked against WM_STATE, which the window manager keeps and which tells a
// minimised window from a shown one. The annotation layer counts only if there is one.
bool DesktopTest::cameraUp(ZAMCameraWindow& camera)
{
    const auto normal = [](const platform::Window& window) {
        return window.isVisible() && xProperty(nativeId(window), "WM_STATE") == "Normal";
    };
    const ZAMEditWindowController* layer = camera.annotationLayer();
    return camera.window() && normal(*camera.window()) && (!layer || normal(layer->canvasWindow().window())) &&
        windowShownOnScreen(*camera.window());
}

void DesktopTest::enterMode(int mode)
{
    const int before = QuillanApplicationClass::currentZAMMode();
    if (before == mode)
        return;
    // The whiteboard window is the full-screen whiteboard's button's; its one-drawer notice comes up as it opens.
    if (mode == 2) {
        // Goes through the full-screen whiteboard, where the button is. A fatal failure in this
        // inner call returns only from it, and the click below is still tried.
        enterMode(1);
        ASSERT_TRUE(clickUntil(*editWindow().whiteboardWindowButtonControl(), [] {
            return QuillanApplicationClass::currentZAMMode() == 2;
        })) << "the whiteboard window";
        answerAlert("window-mode-notice");
        return;
    }
    // The whiteboard comes as the user last had it: as a window after one, then full screen again.
    if (mode != 1 || before != 2) {
        // Asking for mode 1 may end in mode 2, so both are accepted here and the step after this
        // one brings 2 to 1. From mode 2 this switch is left out and that step does all the work.
        QuillanApplicationClass::switchZAMMode(mode, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            const int now = QuillanApplicationClass::currentZAMMode();
            return now == mode || (mode == 1 && now == 2);
        })) << "mode "
            << mode;
        // Mouse mode begun from annotation offers to clear the drawing.
        if (mode == 3 && before == 0)
            answerAlert("mode-change-offer");
    }
    if (mode == 1 && QuillanApplicationClass::currentZAMMode() == 2) {
        toolBar().whiteboardFullscreen(nullptr);
        ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 1; })) << "full screen";
    }
    // A person goes on once the mode's notice shows: a press the moment it maps closes it again, before a
    // compositing manager may have seen it (xcompmgr then paints the windows stacked next to it at the bottom).
    if (ZAMNotificationWindowController* notice = ZAMNotificationWindowController::existingSharedController()) {
        platform::Window& window = notice->window().window();
        // A notice that has already gone also ends the wait, as there is nothing left to be seen.
        EXPECT_TRUE(waitUntil([&] { return !window.isVisible() || shownOnScreen(*window.widget()); }))
            << "the mode's notice shows";
    }
}
