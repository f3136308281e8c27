// Windows, screens and synthesized keys on a real X server: the private Xvfb of the test fixture.

#include "platform/foundation/VirtualTimerScheduler.h"
#include "platform/input/XTestInputInjector.h"
#include "platform/ui/ActivationChanges.h"
#include "platform/ui/DrawnWindowShape.h"
#include "platform/ui/ProgramsAskedFor.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/PressCounter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using platform::Rect;
using platform::WindowDescription;

using testkit::PressCounter;
using testkit::processEventsUntil;

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("platform_ui_x11_tests");

// Clicks with the left button at a point of the root window, through XTest.
void clickAt(QPoint root)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, root.x(), root.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XCloseDisplay(display);
}

class X11WindowsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::x11::isAvailable()) << "the tests need Qt on X11"; }

    std::shared_ptr<platform::Window> shownWindow(platform::WindowDescription description)
    {
        auto window = system.createWindow(std::move(description));
        window->orderFront();
        EXPECT_TRUE(processEventsUntil([&] { return window->widget()->windowHandle()->isExposed(); }));
        return window;
    }

    platform::NotificationCenter center;
    platform::QtScreenProvider screens;
    platform::QtWindowSystem system {screens, center};
};

} // namespace

TEST_F(X11WindowsTest, ProviderGivesXvfbsScreenInScreenCoordinates)
{
    const auto all = screens.screens();
    ASSERT_EQ(all.size(), 1u);
    // The fixture's server has one 1280 x 1024 screen.
    EXPECT_EQ(all.front().frame, Rect(0, 0, 1280, 1024));
    EXPECT_NE(all.front().displayID, 0u);
    EXPECT_EQ(screens.displaySpace().screenPointFromGlobal(platform::Point(0, 0)), platform::Point(0, 1024));
}

TEST_F(X11WindowsTest, WindowsMadeInAnyOrderStackByLevel)
{
    auto cursor = shownWindow(WindowDescription::make({}, Rect(0, 0, 50, 50), 1999));
    auto panel = shownWindow(WindowDescription::make({}, Rect(0, 0, 50, 50), 26));
    auto normal = shownWindow(WindowDescription::make({}, Rect(0, 0, 50, 50), 0));
    normal->orderFront();
    std::vector<std::uint32_t> stack = platform::x11::rootStackingOrder();
    const auto position = [&](const std::shared_ptr<platform::Window>& window) {
        const std::uint32_t id = platform::QtWindowSystem::nativeWindowId(*window);
        return std::find(stack.begin(), stack.end(), id) - stack.begin();
    };
    ASSERT_LT(position(cursor), static_cast<long>(stack.size()));
    EXPECT_LT(position(normal), position(panel));
    EXPECT_LT(position(panel), position(cursor));

    // A level raised later stacks by its new level.
    normal->setLevel(2000);
    ASSERT_TRUE(processEventsUntil([&] { return normal->widget()->windowHandle()->isExposed(); }));
    stack = platform::x11::rootStackingOrder();
    ASSERT_LT(position(normal), static_cast<long>(stack.size()));
    EXPECT_LT(position(cursor), position(normal));
}

TEST_F(X11WindowsTest, ClickReachesTheWindowBelowAClickThroughOne)
{
    auto below = system.createWindowWithWidget(
        WindowDescription::make({}, Rect(100, 100, 300, 300)), std::make_unique<PressCounter>());
    below->orderFront();
    auto* counter = static_cast<PressCounter*>(below->widget());
    auto above = system.createWindowWithWidget(
        WindowDescription::make({}, Rect(100, 100, 300, 300), 26), std::make_unique<PressCounter>());
    above->orderFront();
    auto* cover = static_cast<PressCounter*>(above->widget());
    ASSERT_TRUE(processEventsUntil(
        [&] { return below->widget()->windowHandle()->isExposed() && above->widget()->windowHandle()->isExposed(); }));
    const QPoint centre = below->widget()->geometry().center();

    // Without click-through the upper window takes the click: the test can tell them apart.
    clickAt(centre);
    ASSERT_TRUE(processEventsUntil([&] { return cover->presses == 1; }));
    EXPECT_EQ(counter->presses, 0);

    above->setIgnoresMouseEvents(true);
    QApplication::processEvents();
    clickAt(centre);
    EXPECT_TRUE(processEventsUntil([&] { return counter->presses == 1; }));
    EXPECT_EQ(cover->presses, 1);
}

TEST_F(X11WindowsTest, AWindowExactlyTheScreenStandsAsItsFrameSaysWithoutAWindowManager)
{
    // Only a window manager that takes a window exactly a screen for a full-screen one has it made
    // larger (tested with the rule's screen layouts on their own): here, with none, every window
    // stands on the server as its frame says.
    ASSERT_FALSE(platform::x11::windowManagerName().has_value());
    const Rect screen(0, 0, 1280, 1024);
    struct Case {
        const char* name;
        Rect frame;
        bool fullScreen;
        bool bypasses;
        int wanted;
    };
    const Case cases[] = {
        {"exactly the screen", screen, false, false, 1280},
        {"asks for full screen", screen, true, false, 1280},
        {"bypasses the window manager", screen, false, true, 1280},
        {"smaller than the screen", Rect(0, 0, 1280, 1000), false, false, 1280},
    };
    for (const Case& c : cases) {
        auto description = WindowDescription::make({}, c.frame);
        description.fullScreen = c.fullScreen;
        description.bypassesWindowManager = c.bypasses;
        auto window = shownWindow(description);
        // The server's configure notice comes back: the frame stays what the window was given.
        testkit::processEventsFor(100);
        EXPECT_EQ(window->widget()->geometry().width(), c.wanted) << c.name;
        EXPECT_EQ(window->widget()->geometry().height(), static_cast<int>(c.frame.height())) << c.name;
        EXPECT_EQ(window->frame(), c.frame) << c.name;
    }
}

TEST_F(X11WindowsTest, WindowsOnAllDesktopsCarryTheDesktopProperty)
{
    auto description = WindowDescription::make({}, Rect(0, 0, 50, 50));
    description.joinsAllSpaces = true;
    auto window = shownWindow(description);
    const std::uint32_t id = platform::QtWindowSystem::nativeWindowId(*window);
    EXPECT_EQ(platform::x11::desktopOfWindow(id), 0xFFFFFFFFu);
    window->setJoinsAllSpaces(false);
    EXPECT_FALSE(platform::x11::desktopOfWindow(id));
}

namespace {

// The first picture of the window's _NET_WM_ICON: its size and the colour at its centre (none without
// the property).
std::optional<std::pair<QSize, QColor>> netWmIcon(std::uint32_t id)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::pair<QSize, QColor>> icon;
    if (XGetWindowProperty(display, id, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 22, False, XA_CARDINAL,
            &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 2) {
        // Format 32 comes as longs: width, height, then the ARGB pixels row by row.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        const auto width = static_cast<int>(values[0]);
        const auto height = static_cast<int>(values[1]);
        const unsigned long centre = 2 + static_cast<unsigned long>(height / 2 * width + width / 2);
        if (centre < count)
            icon = std::pair {QSize(width, height), QColor::fromRgba(static_cast<QRgb>(values[centre]))};
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return icon;
}

} // namespace

TEST_F(X11WindowsTest, AMiniaturisedWindowsIconIsItsMiniatureAndTheProgramsIconOnceRestored)
{
    const QIcon before = QApplication::windowIcon();
    QPixmap programPicture(32, 32);
    programPicture.fill(Qt::blue);
    QApplication::setWindowIcon(QIcon(programPicture));
    QImage miniature(512, 512, QImage::Format_ARGB32);
    miniature.fill(Qt::red);
    auto window = shownWindow(WindowDescription::make({"ZAMWindow"}, Rect(0, 0, 200, 100)));
    const std::uint32_t id = platform::QtWindowSystem::nativeWindowId(*window);
    window->setMiniwindowImage(platform::Image(miniature));

    window->miniaturize();
    EXPECT_TRUE(processEventsUntil([&] {
        return netWmIcon(id) == std::pair {QSize(512, 512), QColor(Qt::red)};
    })) << (netWmIcon(id) ? netWmIcon(id)->first.width() : 0);
    window->deminiaturize();
    EXPECT_TRUE(processEventsUntil([&] {
        return netWmIcon(id) == std::pair {QSize(32, 32), QColor(Qt::blue)};
    })) << (netWmIcon(id) ? netWmIcon(id)->first.width() : 0);
    QApplication::setWindowIcon(before);
}

TEST_F(X11WindowsTest, InjectedKeysReachTheFocusedWindow)
{
    auto content = std::make_unique<QWidget>();
    auto* field = new QLineEdit(content.get());
    (new QVBoxLayout(content.get()))->addWidget(field);
    auto window =
        system.createWindowWithWidget(WindowDescription::make({}, Rect(200, 200, 300, 60)), std::move(content));
    window->makeKeyAndOrderFront();
    field->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == window->widget()->windowHandle(); }));

    platform::XTestInputInjector keys;
    // "a" with Shift held, then "b" alone.
    EXPECT_TRUE(keys.postKeyEvent(0, true, platform::EventModifierFlag::Shift));
    EXPECT_TRUE(keys.postKeyEvent(0, false, platform::EventModifierFlag::Shift));
    EXPECT_TRUE(keys.postKeyEvent(11, true, 0));
    EXPECT_TRUE(keys.postKeyEvent(11, false, 0));
    EXPECT_TRUE(processEventsUntil([&] { return field->text() == QStringLiteral("Ab"); }))
        << field->text().toStdString();
    // The Fn key has no counterpart.
    EXPECT_FALSE(keys.postKeyEvent(63, true, 0));
}

TEST_F(X11WindowsTest, ACompositingManagerIsSeenToArriveAndLeave)
{
    // The fixture's Xvfb runs none.
    EXPECT_FALSE(system.isCompositing());
    int changes = 0;
    const auto token = center.addObserver(
        platform::kWindowSystemCompositingDidChangeNotification, [&](const platform::Notification& note) {
            EXPECT_EQ(note.object, &system);
            ++changes;
        });
    QProcess compositor;
    compositor.start("xcompmgr", {});
    ASSERT_TRUE(compositor.waitForStarted());
    EXPECT_TRUE(processEventsUntil([&] { return system.isCompositing(); }));
    compositor.kill();
    compositor.waitForFinished();
    EXPECT_TRUE(processEventsUntil([&] { return !system.isCompositing(); }));
    EXPECT_EQ(changes, 2);
    // Tests stand for the desktop with an override, which holds whatever the server says.
    system.setCompositingOverride(true);
    EXPECT_TRUE(system.isCompositing());
    EXPECT_EQ(changes, 3);
    center.removeObserver(token);
}

namespace {

// Draws one diagonal stroke and counts the presses it gets.
class StrokeView : public PressCounter {
public:
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::red, 8));
        painter.drawLine(20, 20, 180, 180);
    }
};

// A clear window 200 x 200 at the screen's corner with a stroke across it, its shape following what
// it draws.
struct StrokeWindow {
    explicit StrokeWindow(platform::QtWindowSystem& system)
    {
        auto description = platform::WindowDescription::make({"ZAMCanvasWindow"}, Rect(0, 0, 200, 200), 0);
        description.clear = true;
        window = system.createWindow(description);
        // Owned by the window's widget.
        view = new StrokeView;
        view->setParent(window->widget());
        view->setGeometry(0, 0, 200, 200);
        shape = std::make_unique<platform::DrawnWindowShape>(*window->widget(), system);
        window->orderFront();
    }
    std::shared_ptr<platform::Window> window;
    StrokeView* view = nullptr;
    std::unique_ptr<platform::DrawnWindowShape> shape;
};

} // namespace

TEST_F(X11WindowsTest, WithoutACompositingManagerAClearWindowTakesOnlyWhatItDraws)
{
    StrokeWindow stroke(system);
    ASSERT_TRUE(processEventsUntil([&] { return stroke.window->widget()->windowHandle()->isExposed(); }));
    const auto& window = stroke.window;
    StrokeView* view = stroke.view;
    platform::DrawnWindowShape& shape = *stroke.shape;
    const std::uint32_t id = platform::QtWindowSystem::nativeWindowId(*window);
    const QPoint origin = window->widget()->mapToGlobal(QPoint());
    const auto takes = [&](QPoint at) {
        const std::vector<std::uint32_t> chain = platform::x11::windowsAt(origin.x() + at.x(), origin.y() + at.y());
        return std::find(chain.begin(), chain.end(), id) != chain.end();
    };
    // The X server has the window only where it draws: on the stroke, not beside it.
    EXPECT_TRUE(processEventsUntil([&] { return takes(QPoint(100, 100)) && !takes(QPoint(150, 50)); }));
    EXPECT_FALSE(takes(QPoint(60, 140)));
    // Held, the pointer's presses beside the stroke come to the window all the same.
    shape.setHoldsPointer(true);
    EXPECT_TRUE(processEventsUntil([&] { return shape.isHoldingPointer(); }));
    clickAt(origin + QPoint(150, 50));
    EXPECT_TRUE(processEventsUntil([&] { return view->presses == 1; }));
    shape.setHoldsPointer(false);
    // A compositing manager shows the window whole again.
    system.setCompositingOverride(true);
    EXPECT_TRUE(processEventsUntil([&] { return takes(QPoint(150, 50)); }));
    system.setCompositingOverride(std::nullopt);
}

TEST_F(X11WindowsTest, AHeldPointerTakenAwayIsHeldAgainOnceTheWindowDraws)
{
    StrokeWindow stroke(system);
    ASSERT_TRUE(processEventsUntil([&] { return stroke.window->widget()->windowHandle()->isExposed(); }));
    StrokeView* view = stroke.view;
    platform::DrawnWindowShape& shape = *stroke.shape;
    // Another program's grab of the pointer: refused while the window holds it.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const auto otherGrab = [&] {
        const int answer = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
            GrabModeAsync, None, None, CurrentTime);
        if (answer == GrabSuccess)
            XUngrabPointer(other, CurrentTime);
        XSync(other, False);
        return answer;
    };
    shape.setHoldsPointer(true);
    EXPECT_TRUE(processEventsUntil([&] { return otherGrab() == AlreadyGrabbed; }));
    // The program's own connection ends every grab of the pointer, as the toolkit does when a pop-up
    // of its own closes.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    XUngrabPointer(x11->display(), CurrentTime);
    XSync(x11->display(), False);
    EXPECT_EQ(otherGrab(), GrabSuccess) << "the hold has ended";
    // The window draws: it holds the pointer again. The paint and the shape's turn run here, with no event
    // loop in between, so that the hold taken again every little while cannot stand in for the drawing's.
    view->repaint();
    shape.updateNow();
    EXPECT_EQ(otherGrab(), AlreadyGrabbed) << "the drawing takes the hold again";
    // Given up, the pointer is free.
    shape.setHoldsPointer(false);
    EXPECT_TRUE(processEventsUntil([&] { return otherGrab() == GrabSuccess; }));
    XCloseDisplay(other);
}

TEST_F(X11WindowsTest, WithoutAWindowManagerAWindowThatLetsClicksThroughGivesTheKeyboardBack)
{
    ASSERT_FALSE(platform::x11::windowManagerName().has_value());
    auto window = shownWindow(WindowDescription::make({}, Rect(100, 100, 300, 200)));
    const std::uint32_t id = platform::QtWindowSystem::nativeWindowId(*window);
    platform::x11::setInputFocus(id);
    ASSERT_TRUE(processEventsUntil([&] { return platform::x11::inputFocus() == id; }));
    // Clicks go through it to the programs below, and so do the keys: the focus follows the pointer
    // (PointerRoot) as before any program took it.
    window->setIgnoresMouseEvents(true);
    EXPECT_EQ(platform::x11::inputFocus(), static_cast<std::uint32_t>(PointerRoot));
    // A window that takes clicks again keeps the focus it is given.
    window->setIgnoresMouseEvents(false);
    platform::x11::setInputFocus(id);
    EXPECT_TRUE(processEventsUntil([&] { return platform::x11::inputFocus() == id; }));
    // A window made key after the focus went to PointerRoot (later than the toolkit's last event)
    // takes the keyboard, the toolkit's focus with it.
    auto key = shownWindow(WindowDescription::make({}, Rect(100, 400, 300, 200)));
    platform::x11::giveFocusToPointerRootFrom(id);
    ASSERT_TRUE(processEventsUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
    key->makeKeyWindow();
    EXPECT_TRUE(processEventsUntil([&] {
        return platform::x11::inputFocus() == platform::QtWindowSystem::nativeWindowId(*key) &&
            QGuiApplication::focusWindow() == key->widget()->windowHandle();
    })) << "made key";
    platform::x11::setInputFocus(id);
    ASSERT_TRUE(processEventsUntil([&] { return platform::x11::inputFocus() == id; }));
    // Another window letting clicks through leaves the focus where it is.
    auto other = shownWindow(WindowDescription::make({}, Rect(500, 100, 300, 200)));
    other->setIgnoresMouseEvents(true);
    EXPECT_EQ(platform::x11::inputFocus(), id);
}

namespace {

// The root window's child whose name (WM_NAME) is the title; 0 while there is none that is viewable. Asked
// again and again on one connection: a new connection each time keeps the X server from the programs that
// are starting.
std::uint32_t viewableWindowNamed(Display* display, const char* title)
{
    std::uint32_t found = 0;
    for (const std::uint32_t window : platform::x11::rootStackingOrder()) {
        char* name = nullptr;
        XWindowAttributes attributes {};
        if (XFetchName(display, window, &name) && name && std::string(name) == title &&
            XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            found = window;
        if (name)
            XFree(name);
    }
    return found;
}

} // namespace

// Without a window manager the X server keeps the order we give, and we raise our windows in turn
// after every change: a window of a program the user asked for from ours stays in front of them, a
// window of another program does not.
TEST_F(X11WindowsTest, WithoutAWindowManagerAProgramAskedForStaysInFrontOfOurWindows)
{
    ASSERT_FALSE(platform::x11::windowManagerName().has_value());
    platform::ScopedWindowSystem installed(system);
    auto ours = shownWindow(WindowDescription::make({}, Rect(0, 0, 600, 400), 26));
    // The program asked for writes its process number before it becomes the xterm, so that the test
    // can end it whatever happens; neither xterm keeps the test's output open.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString processFile = folder.filePath("asked-for");
    QProcess otherProgram;
    otherProgram.setStandardOutputFile(QProcess::nullDevice());
    otherProgram.setStandardErrorFile(QProcess::nullDevice());
    const auto endXterms = qScopeGuard([&] {
        QFile file(processFile);
        if (file.open(QIODevice::ReadOnly))
            if (const qint64 process = file.readAll().trimmed().toLongLong(); process > 0)
                ::kill(static_cast<pid_t>(process), SIGTERM);
        otherProgram.kill();
        otherProgram.waitForFinished(5000);
    });
    ASSERT_TRUE(platform::startProgramAskedFor("/bin/sh",
        {"-c", "echo $$ > \"$0\"; exec /usr/bin/xterm -title asked-for -geometry 40x10+50+50 >/dev/null 2>&1",
            processFile.toStdString()}));
    otherProgram.start("/usr/bin/xterm", {"-title", "other-program", "-geometry", "40x10+100+100"});
    ASSERT_TRUE(otherProgram.waitForStarted(5000));
    // Starting a program can take seconds on a busy machine.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(display);
    std::uint32_t askedFor = 0;
    std::uint32_t other = 0;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            askedFor = viewableWindowNamed(display.get(), "asked-for");
            other = viewableWindowNamed(display.get(), "other-program");
            return askedFor && other;
        },
        30000))
        << "the xterms map";
    EXPECT_GT(platform::x11::windowProcessIdentifier(askedFor).value_or(0), 0);
    // Another window of ours comes: ours are raised in turn.
    auto second = shownWindow(WindowDescription::make({}, Rect(700, 0, 200, 200), 0));
    const std::vector<std::uint32_t> stack = platform::x11::rootStackingOrder();
    const auto position = [&](std::uint32_t window) {
        return std::find(stack.begin(), stack.end(), window) - stack.begin();
    };
    const std::uint32_t ourId = platform::QtWindowSystem::nativeWindowId(*ours);
    EXPECT_LT(position(ourId), position(askedFor)) << "the program asked for stands in front";
    EXPECT_LT(position(other), position(ourId)) << "another program's window stays below ours";
}

// Without a window manager a program asked for stands in front of ours until the user presses a window of
// ours; once it has ended, the next program asked for comes in front though the X server gave its window the
// id of the ended one's.
TEST_F(X11WindowsTest, WithoutAWindowManagerAPressOnOursWinsAndAWindowInTheIdOfAnEndedOneIsNew)
{
    ASSERT_FALSE(platform::x11::windowManagerName().has_value());
    platform::ScopedWindowSystem installed(system);
    auto ours = shownWindow(WindowDescription::make({}, Rect(0, 0, 600, 400), 26));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(display);
    // Each program asked for writes its process number before it becomes the xterm, so that the test can end
    // it whatever happens.
    std::vector<QString> processFiles;
    const auto processOf = [](const QString& file) -> pid_t {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? static_cast<pid_t>(in.readAll().trimmed().toLongLong()) : 0;
    };
    const auto endXterms = qScopeGuard([&] {
        for (const QString& file : processFiles)
            if (const pid_t process = processOf(file); process > 0)
                ::kill(process, SIGTERM);
    });
    const auto startAskedFor = [&](const char* title) -> std::uint32_t {
        processFiles.push_back(folder.filePath(title));
        if (!platform::startProgramAskedFor("/bin/sh",
                {"-c",
                    std::string("echo $$ > \"$0\"; exec /usr/bin/xterm -title ") + title +
                        " -geometry 40x10+50+50 >/dev/null 2>&1",
                    processFiles.back().toStdString()}))
            return 0;
        std::uint32_t window = 0;
        processEventsUntil([&] { return (window = viewableWindowNamed(display.get(), title)) != 0; }, 30000);
        return window;
    };
    const std::uint32_t ourId = platform::QtWindowSystem::nativeWindowId(*ours);
    const auto inFrontOfOurs = [&](std::uint32_t window) {
        const std::vector<std::uint32_t> stack = platform::x11::rootStackingOrder();
        return std::find(stack.begin(), stack.end(), window) > std::find(stack.begin(), stack.end(), ourId);
    };
    const std::uint32_t first = startAskedFor("first-asked-for");
    ASSERT_NE(first, 0u) << "the first xterm maps";
    // Another window of ours comes: ours are raised in turn, the program asked for above them.
    auto second = shownWindow(WindowDescription::make({}, Rect(700, 0, 200, 200), 0));
    EXPECT_TRUE(inFrontOfOurs(first)) << "the program asked for stands in front";
    // The user presses our window where the xterm does not cover it: ours come in front, and stay there as
    // ours are raised again.
    const QRect area = ours->widget()->geometry();
    clickAt(QPoint(area.right() - 20, area.bottom() - 20));
    EXPECT_TRUE(processEventsUntil([&] { return !inFrontOfOurs(first); })) << "ours come in front after the press";
    auto third = shownWindow(WindowDescription::make({}, Rect(700, 300, 200, 200), 0));
    EXPECT_FALSE(inFrontOfOurs(first)) << "the xterm is lifted again after the press";
    // The first program ends, and nothing of ours changes until the next one shows.
    ::kill(processOf(processFiles.back()), SIGTERM);
    ASSERT_TRUE(processEventsUntil([&] {
        const std::vector<std::uint32_t> stack = platform::x11::rootStackingOrder();
        return std::find(stack.begin(), stack.end(), first) == stack.end();
    })) << "the first xterm goes";
    const std::uint32_t next = startAskedFor("next-asked-for");
    ASSERT_NE(next, 0u) << "the next xterm maps";
    EXPECT_EQ(next, first) << "the X server gives the ended program's window id to the next program";
    auto fourth = shownWindow(WindowDescription::make({}, Rect(700, 600, 200, 200), 0));
    EXPECT_TRUE(inFrontOfOurs(next)) << "the next program asked for stands in front";
}

// Without a window manager nothing of ours changes as a program asked for comes, goes or is raised: the program
// sees it through the root window's children. A press on ours right after it came brings ours in front; a program
// that the program asked for starts in turn, in a session of its own, belongs to it; a question of ours that comes
// up on its own comes in front of them.
TEST_F(X11WindowsTest, WithoutAWindowManagerProgramsAskedForAreSeenAsTheyComeAndOurQuestionsComeInFront)
{
    ASSERT_FALSE(platform::x11::windowManagerName().has_value());
    platform::ScopedWindowSystem installed(system);
    auto ours = shownWindow(WindowDescription::make({}, Rect(0, 0, 600, 400), 26));
    const std::uint32_t ourId = platform::QtWindowSystem::nativeWindowId(*ours);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(display);
    // The program asked for writes its process number, and the program it starts its own, so that the test can end
    // them whatever happens. It starts that program once the test writes to a pipe: in a session of its own, from a
    // shell that ends at once, as detached starts do.
    const QString askedForFile = folder.filePath("asked-for");
    const QString startedFile = folder.filePath("started-by-it");
    const QString go = folder.filePath("go");
    ASSERT_EQ(::mkfifo(go.toLocal8Bit().constData(), 0600), 0);
    const QString script = folder.filePath("asked-for.sh");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "echo $$ > \"$1\"\n"
            "( read line < \"$2\"; setsid /bin/sh -c 'echo $$ > \"$0\"; exec /usr/bin/xterm -title started-by-it "
            "-geometry 40x10+300+50' \"$3\" & ) >/dev/null 2>&1 &\n"
            "exec /usr/bin/xterm -title asked-for -geometry 40x10+50+50 >/dev/null 2>&1\n");
    }
    const auto processOf = [](const QString& file) -> pid_t {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? static_cast<pid_t>(in.readAll().trimmed().toLongLong()) : 0;
    };
    const auto endXterms = qScopeGuard([&] {
        for (const QString& file : {askedForFile, startedFile})
            if (const pid_t process = processOf(file); process > 0)
                ::kill(process, SIGTERM);
    });
    const auto stack = [] { return platform::x11::rootStackingOrder(); };
    const auto inFrontOfOurs = [&](std::uint32_t window) {
        const std::vector<std::uint32_t> order = stack();
        return std::find(order.begin(), order.end(), window) > std::find(order.begin(), order.end(), ourId);
    };
    ASSERT_TRUE(platform::startProgramAskedFor(
        "/bin/sh", {script.toStdString(), askedForFile.toStdString(), go.toStdString(), startedFile.toStdString()}));
    std::uint32_t askedFor = 0;
    ASSERT_TRUE(
        processEventsUntil([&] { return (askedFor = viewableWindowNamed(display.get(), "asked-for")) != 0; }, 30000))
        << "the xterm asked for maps";
    ASSERT_TRUE(processEventsUntil([&] { return inFrontOfOurs(askedFor); })) << "the program asked for stands in front";

    // A press on ours where the xterm does not stand, with nothing of ours changed since it came: ours in front.
    const QRect area = ours->widget()->geometry();
    clickAt(QPoint(area.right() - 20, area.bottom() - 20));
    EXPECT_TRUE(processEventsUntil([&] { return !inFrontOfOurs(askedFor); })) << "ours come in front after the press";

    // The program asked for starts its program: it belongs to what the user asked for and comes in front.
    {
        QFile pipe(go);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.write("go\n");
    }
    std::uint32_t startedByIt = 0;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (startedByIt = viewableWindowNamed(display.get(), "started-by-it")) != 0; }, 30000))
        << "the xterm it started maps";
    EXPECT_TRUE(processEventsUntil([&] { return inFrontOfOurs(startedByIt); }))
        << "the program started by the program asked for stands in front";

    // A question of ours comes up on its own: it comes in front of them.
    auto description = WindowDescription::make({}, Rect(200, 100, 300, 150), 999);
    description.role = platform::WindowRole::Dialog;
    auto question = shownWindow(std::move(description));
    const std::uint32_t questionId = platform::QtWindowSystem::nativeWindowId(*question);
    EXPECT_TRUE(processEventsUntil([&] {
        const std::vector<std::uint32_t> order = stack();
        const auto at = std::find(order.begin(), order.end(), questionId);
        return at > std::find(order.begin(), order.end(), startedByIt) &&
            at > std::find(order.begin(), order.end(), askedFor);
    })) << "the question stands in front of the programs asked for: the root window's children back to front are "
        << [&] {
               std::string text;
               for (const std::uint32_t window : platform::x11::viewableWindows(stack()))
                   text += (window == questionId   ? " question"
                           : window == ourId       ? " ours"
                           : window == askedFor    ? " asked-for"
                           : window == startedByIt ? " started-by-it"
                                                   : " " + std::to_string(window));
               return text;
           }();
}

TEST_F(X11WindowsTest, ActivationLeavesTheKeyboardWhereAKeyWindowLettingClicksThroughPutItWithoutAWindowManager)
{
    ASSERT_FALSE(platform::x11::windowManagerName().has_value());
    auto window = shownWindow(WindowDescription::make({}, Rect(100, 100, 300, 200)));
    const std::uint32_t id = platform::QtWindowSystem::nativeWindowId(*window);
    window->makeKeyWindow();
    ASSERT_TRUE(processEventsUntil([&] { return platform::x11::inputFocus() == id; }));
    window->setIgnoresMouseEvents(true);
    ASSERT_TRUE(processEventsUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
    // A click on a window of the program that takes no focus (as the tool bar), which activates the
    // program: the key window passes the keys on to the programs below and does not take them back.
    auto bar = system.createWindowWithWidget(
        WindowDescription::make({}, Rect(500, 100, 300, 50), 27), std::make_unique<PressCounter>());
    bar->setRole(platform::WindowRole::ToolBar);
    bar->orderFront();
    ASSERT_TRUE(processEventsUntil([&] { return bar->widget()->windowHandle()->isExposed(); }));
    clickAt(bar->widget()->geometry().center());
    ASSERT_TRUE(processEventsUntil([&] { return static_cast<PressCounter*>(bar->widget())->presses == 1; }));
    system.activateIgnoringOtherApps();
    EXPECT_EQ(platform::x11::inputFocus(), static_cast<std::uint32_t>(PointerRoot));
    // Taking clicks again, the key window takes the keyboard as the program is activated.
    window->setIgnoresMouseEvents(false);
    system.activateIgnoringOtherApps();
    EXPECT_TRUE(processEventsUntil([&] {
        return platform::x11::inputFocus() == id && QGuiApplication::focusWindow() == window->widget()->windowHandle();
    }));
}

TEST_F(X11WindowsTest, WithoutAWindowManagerOnlyAnotherProgramTakingTheKeyboardEndsTheActivation)
{
    ASSERT_FALSE(platform::x11::windowManagerName().has_value());
    platform::VirtualTimerScheduler scheduler;
    platform::ScopedMainTimerScheduler installed {scheduler};
    std::vector<std::string> heard;
    platform::ActivationChanges changes {[&](bool active) { heard.push_back(active ? "active" : "resigned"); },
        [&] { return system.keyboardWentToAnotherProgram(); }};
    QObject context;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &context,
        [&](Qt::ApplicationState state) { changes.noteActive(state == Qt::ApplicationActive); });
    // The state as it changes, with the time a loss takes to settle.
    const auto settled = [&](bool active) {
        const bool reached = processEventsUntil([&] { return system.isActive() == active; });
        scheduler.advanceBy(platform::ActivationChanges::kSettleTime);
        return reached;
    };
    auto window = shownWindow(WindowDescription::make({}, Rect(100, 100, 300, 200)));
    const std::uint32_t id = platform::QtWindowSystem::nativeWindowId(*window);
    platform::x11::setInputFocus(id);
    ASSERT_TRUE(settled(true));
    EXPECT_EQ(heard, std::vector<std::string> {"active"});
    heard.clear();
    // Our focused window goes: the X server puts the focus on the root window, no program's.
    window->orderOut();
    ASSERT_TRUE(settled(false));
    EXPECT_TRUE(platform::x11::focusIsWithNoWindow());
    EXPECT_FALSE(system.keyboardWentToAnotherProgram());
    // So does the focus a window that lets clicks through gives up (PointerRoot).
    window->orderFront();
    ASSERT_TRUE(processEventsUntil([&] { return window->widget()->windowHandle()->isExposed(); }));
    platform::x11::setInputFocus(id);
    ASSERT_TRUE(settled(true));
    window->setIgnoresMouseEvents(true);
    ASSERT_TRUE(settled(false));
    EXPECT_EQ(platform::x11::inputFocus(), static_cast<std::uint32_t>(PointerRoot));
    EXPECT_EQ(heard, std::vector<std::string>()) << "as the focus went to no program";
    // Another program takes the keyboard for its window: that loss ends the activation.
    window->setIgnoresMouseEvents(false);
    platform::x11::setInputFocus(id);
    ASSERT_TRUE(settled(true));
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window otherWindow = XCreateSimpleWindow(other, DefaultRootWindow(other), 600, 100, 200, 200, 0, 0, 0);
    XMapWindow(other, otherWindow);
    XSync(other, False);
    ASSERT_TRUE(processEventsUntil([&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(other, otherWindow, &attributes) && attributes.map_state == IsViewable;
    }));
    XSetInputFocus(other, otherWindow, RevertToParent, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(settled(false));
    EXPECT_TRUE(system.keyboardWentToAnotherProgram());
    EXPECT_EQ(heard, std::vector<std::string> {"resigned"});
    XCloseDisplay(other);
}
