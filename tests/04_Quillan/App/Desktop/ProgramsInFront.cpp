// Programs the user asks for from ours (the converter from the menu, a file opened with its default
// application) come in front as they come; the user's press on a window of ours brings ours in front of them,
// their activation brings them in front again, and nothing of ours stays on their windows.

#include "DesktopTest.h"

#include "04_Quillan/Document/ZAMControllerServices.h"

#include <QScopeGuard>

#include <csignal>

namespace {

// The states that put a window in a layer of its own: a program that asks for none of them itself keeps none.
std::string layerStates(std::uint32_t window)
{
    std::string found;
    for (const std::string& state : platform::x11::windowStates(window))
        if (state == "_NET_WM_STATE_ABOVE" || state == "_NET_WM_STATE_STAYS_ON_TOP" || state == "_NET_WM_STATE_BELOW")
            found += (found.empty() ? "" : " ") + state;
    return found;
}

// Where the window's top-level window stands among the root window's children, back to front; -1: nowhere.
std::ptrdiff_t stackedAt(OtherXClient& desktop, std::uint32_t window)
{
    const std::vector<std::uint32_t> children = platform::x11::rootStackingOrder();
    const auto found = std::find(children.begin(), children.end(), desktop.topLevel(window));
    return found == children.end() ? -1 : found - children.begin();
}

} // namespace

void DesktopTest::expectProgramYieldsToTheUser(const std::function<void()>& ask, const std::string& name)
{
    enterMode(1);
    OtherXClient desktop;
    const bool windowManager = desktopName() != "none";
    const std::vector<std::uint32_t> before = otherProgramsWindows(desktop);
    ask();
    const std::uint32_t other = newOtherProgramsWindow(desktop, before);
    ASSERT_NE(other, 0u) << name << ": its window maps";
    const std::int64_t process = platform::x11::windowProcessIdentifier(other).value_or(0);
    ASSERT_GT(process, 0);
    // It ends on every way out, and its window is gone before the next scenario looks for new windows (the X
    // server may give its id to the next program's window).
    const auto end = qScopeGuard([&] {
        ::kill(static_cast<pid_t>(process), SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return platform::x11::windowProcessIdentifier(other) != process; }))
            << name << " ends";
    });

    // In front: nothing stands over its window, and a press at its middle goes to it.
    const auto middle = [&] { return desktop.geometry(other).center(); };
    const auto inFront = [&] {
        return desktop.isViewable(other) && desktop.coveringWindows(other).empty() &&
            windowNameAt(middle()) == "another window";
    };
    // Ours in front: a press at its middle goes to a window of ours, and over its area the screen shows what our
    // front-most window drawing an opaque pixel there drew.
    const auto oursInFront = [&](std::string& seen) {
        const QRect area = desktop.geometry(other);
        const std::string pressed = windowNameAt(area.center());
        seen = "a press at its middle goes to " + pressed;
        bool shown = true;
        for (int i = 1; i < 4; ++i)
            for (int j = 1; j < 4; ++j) {
                const QPoint at(area.left() + area.width() * i / 4, area.top() + area.height() * j / 4);
                const Point screen =
                    platform::ScreenProvider::shared().displaySpace().screenPointFromGlobal(Point(at.x(), at.y()));
                bool ours = false;
                for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
                    if (!window->frame().containsPoint(screen))
                        continue;
                    QColor drawn = Qt::transparent;
                    QColor on;
                    const bool shows = showsOwnPixelAt(*window, screen, drawn, on);
                    if (drawn.alpha() < 255)
                        continue;
                    ours = shows;
                    if (!shows)
                        seen += "; at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " " +
                            window->className() + " drew " + drawn.name().toStdString() + ", the screen shows " +
                            on.name().toStdString();
                    break;
                }
                shown = shown && ours;
            }
        return pressed != "another window" && pressed != "the root window" && shown;
    };
    const auto expectNoMarkOfOurs = [&](const std::string& when) {
        EXPECT_EQ(layerStates(other), "") << name << ", " << when << ": its states hold a layer";
    };

    std::vector<std::string> covering;
    EXPECT_TRUE(waitUntil([&] {
        covering = desktop.coveringWindows(other);
        return inFront();
    })) << name
        << " comes up in front: covered by " << covering.size() << " windows; a press at its middle goes to "
        << windowNameAt(middle()) << "; the window manager's stacking: " << wholeStacking();
    keepScreen(name + "-in-front");
    expectNoMarkOfOurs("in front");

    // The user presses a window of ours once, and looks 1 s and 3 s after the press.
    const auto pressOursAndLook = [&](QPoint at, std::uint32_t window, const std::string& what) {
        ASSERT_TRUE(waitUntil([&] { return pressGoesTo(at, window); }))
            << name << ": " << what << " takes no press at " << at.x() << "," << at.y() << " (" << windowNameAt(at)
            << " does)";
        QElapsedTimer since;
        since.start();
        clickAtRoot(at);
        for (const int second : {1, 3}) {
            handPause(static_cast<int>(std::max<qint64>(0, second * 1000 - since.elapsed())));
            std::string seen;
            EXPECT_TRUE(oursInFront(seen)) << name << ", " << second << " s after a click on " << what << ": " << seen
                                           << "; the window manager's stacking: " << wholeStacking();
            keepScreen(name + "-" + what + "-" + std::to_string(second) + "s");
        }
        expectNoMarkOfOurs("after a click on " + what);
    };
    // The tool bar's grip (its drag strip), a window that takes no keyboard focus.
    const platform::Window& bar = *toolBar().window();
    pressOursAndLook(rootPoint(Point(bar.frame().minX() + 6, bar.frame().midY())), nativeId(bar), "the-grip");
    // The page, where neither the other window nor the tool bar stands.
    const platform::Window& canvas = editWindow().canvasWindow().window();
    const Rect page = canvas.frame();
    QPoint onPage;
    for (const Point corner : {Point(page.minX() + 150, page.maxY() - 150), Point(page.maxX() - 150, page.maxY() - 150),
             Point(page.minX() + 150, page.minY() + 150), Point(page.maxX() - 150, page.minY() + 150)}) {
        const QPoint at = rootPoint(corner);
        if (!desktop.geometry(desktop.topLevel(other)).adjusted(-20, -20, 20, 20).contains(at) &&
            !bar.frame().containsPoint(corner)) {
            onPage = at;
            break;
        }
    }
    pressOursAndLook(onPage, nativeId(canvas), "the-page");

    // Activated as a task bar does (without a window manager, raised and given the keyboard as a pager can): in
    // front, and it stays there.
    if (windowManager)
        desktop.activate(other);
    else
        desktop.raiseAndFocus(other);
    EXPECT_TRUE(waitUntil(inFront)) << name << " activated comes in front: covered by "
                                    << desktop.coveringWindows(other).size()
                                    << " windows; the window manager's stacking: " << wholeStacking();
    handPause(3000);
    EXPECT_TRUE(inFront()) << name << " activated stays in front 3 s: covered by "
                           << desktop.coveringWindows(other).size()
                           << " windows; the window manager's stacking: " << wholeStacking();
    keepScreen(name + "-activated-3s");
    expectNoMarkOfOurs("activated");

    // Our windows gone, as when the program ends: its states hold nothing of ours, and an xterm the user clicks
    // comes over it.
    const std::vector<std::uint32_t> ours = ourOrder();
    platform::WindowSystem::shared().hide();
    const auto unhide = qScopeGuard([] { platform::WindowSystem::shared().unhide(); });
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(ours.begin(), ours.end(), [&](std::uint32_t window) { return desktop.isViewable(window); });
    })) << "our windows go";
    expectNoMarkOfOurs("our windows gone");
    if (windowManager) {
        const QRect area = desktop.geometry(desktop.topLevel(other));
        const bool right = area.right() + 200 < 1920;
        const int x = right ? area.right() - 100 : area.left() - 150;
        const std::vector<std::uint32_t> others = otherProgramsWindows(desktop);
        QProcess xterm;
        ASSERT_TRUE(startColouredXterm(
            xterm, QString("40x8+%1+%2").arg(std::max(0, x)).arg(area.top() + 30), QStringLiteral("exec cat")));
        const auto endXterm = qScopeGuard([&] {
            xterm.kill();
            xterm.waitForFinished(3000);
        });
        const std::uint32_t over = newOtherProgramsWindow(desktop, others);
        ASSERT_NE(over, 0u) << "the xterm's window";
        // The other program's window activated, above the xterm; then a click on the xterm where it stands beside.
        desktop.activate(other);
        EXPECT_TRUE(waitUntil([&] { return stackedAt(desktop, other) > stackedAt(desktop, over); }))
            << name << " activated comes over the xterm";
        const QRect beside = desktop.geometry(desktop.topLevel(over));
        const QPoint at(right ? beside.right() - 15 : beside.left() + 15, beside.center().y());
        ASSERT_TRUE(waitUntil([&] { return pressGoesTo(at, over); })) << "the xterm takes a press beside it";
        clickAtRoot(at);
        EXPECT_TRUE(waitUntil([&] { return stackedAt(desktop, over) > stackedAt(desktop, other); }))
            << "the xterm clicked comes over " << name << " (states: " << layerStates(other)
            << "); the window manager's stacking: " << wholeStacking();
        keepScreen(name + "-xterm-over-it");
    }
}

void DesktopTest::askForTheConverter()
{
    QuillanApplication& application = *QuillanApplication::sharedApplication();
    application.setProgramFolder(QUILLAN_BATCH_CONVERTER_FOLDER);
    // The converter runs once per user, by a lock in the temporary folder: this run's own folder keeps a converter
    // of another run on the machine from standing for this one.
    ScopedEnvironment temporary("TMPDIR", home().string());
    ASSERT_TRUE(application.performAction("openDZVConverter:", nullptr));
}

void DesktopTest::converterYieldsToTheUser()
{
    expectProgramYieldsToTheUser([&] { askForTheConverter(); }, "converter");
    enterMode(1);
    expectStackingHolds("the converter gone");
}

void DesktopTest::openedFileYieldsToTheUser()
{
    // The desktop's opener is the stand-in, which starts the stand-in application as openers start a file's own.
    const std::filesystem::path folder = home() / "opener";
    std::filesystem::create_directories(folder);
    std::error_code ignored;
    std::filesystem::remove(folder / "xdg-open", ignored);
    std::filesystem::create_symlink(QUILLAN_OPENER_STANDIN, folder / "xdg-open");
    const char* path = std::getenv("PATH");
    ScopedEnvironment opener("PATH", folder.string() + ":" + (path ? path : "/usr/bin:/bin"));
    const std::filesystem::path file = home() / "lesson.pdf";
    std::ofstream(file) << "%PDF-1.4\n";
    expectProgramYieldsToTheUser(
        [&] { ASSERT_TRUE(ZAMControllerServices().openURLWithDefaultApplication(file)); }, "opened-file");
    enterMode(1);
    expectStackingHolds("the application gone");
}
