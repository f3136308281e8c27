// Programs the user asks for from ours (the converter from the menu, a file opened with its default
// application) come in front as they come; the user's press on a window of ours brings ours in front of them,
// their activation brings them in front again, and nothing of ours stays on their windows.

#include "DesktopTest.h"

#include "04_Quillan/Document/ZAMControllerServices.h"
#include "04_Quillan/Utility/PrivacyStatementButton.h"

#include <QScopeGuard>

#include <csignal>
#include <unistd.h>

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

// The top-level windows that stand over the window's own and overlap it, other than our cursor windows (a pen's
// cursor picture, which follows the pointer above everything and lets every press through).
std::vector<std::uint32_t> coveringWindows(OtherXClient& desktop, std::uint32_t window)
{
    std::vector<std::uint32_t> cursors;
    for (const auto& ours : platform::WindowSystem::shared().windows())
        if (ours->role() == platform::WindowRole::Cursor)
            cursors.push_back(desktop.topLevel(platform::QtWindowSystem::nativeWindowId(*ours)));
    std::vector<std::uint32_t> covering;
    for (const std::string& text : desktop.coveringWindows(window)) {
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(text.substr(0, text.find(':')), nullptr, 16));
        if (std::find(cursors.begin(), cursors.end(), id) == cursors.end())
            covering.push_back(id);
    }
    return covering;
}

// While it lives, the desktop's opener is the stand-in, which starts the stand-in application as openers start a
// file's own, for this program and the programs it starts.
class StandInOpener {
public:
    explicit StandInOpener(const std::filesystem::path& home)
    {
        const std::filesystem::path folder = home / "opener";
        std::filesystem::create_directories(folder);
        std::error_code ignored;
        std::filesystem::remove(folder / "xdg-open", ignored);
        std::filesystem::create_symlink(QUILLAN_OPENER_STANDIN, folder / "xdg-open");
        const char* path = std::getenv("PATH");
        m_path.emplace("PATH", folder.string() + ":" + (path ? path : "/usr/bin:/bin"));
    }

private:
    std::optional<ScopedEnvironment> m_path;
};

// Ends the program of the window on every way out, once its window is gone (the X server may give its id to the
// next program's window, which the next step looks for).
auto endsWithItsWindow(std::uint32_t window, std::int64_t process, const std::string& name)
{
    return qScopeGuard([=] {
        ::kill(static_cast<pid_t>(process), SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return platform::x11::windowProcessIdentifier(window) != process; }))
            << name << " ends";
    });
}

} // namespace

void DesktopTest::expectProgramYieldsToTheUser(const std::function<void()>& ask, const std::string& name)
{
    enterMode(1);
    OtherXClient desktop;
    const bool windowManager = desktopName() != "none";
    // The pointer rests on our page as the program is asked for (from the menu bar's keys, say), so the pointer's
    // picture of ours stands shown and nothing of ours changes as the program comes or as the hand goes on to ours.
    const Rect rest = editWindow().canvasWindow().frame();
    const QPoint restAt = rootPoint(Point(rest.minX() + 60, rest.maxY() - 260));
    m_input.postMouseEvent(MouseEventType::Moved, restAt.x(), restAt.y());
    handPause(500);
    const std::vector<std::uint32_t> before = otherProgramsWindows(desktop);
    ask();
    const std::uint32_t other = newOtherProgramsWindow(desktop, before);
    ASSERT_NE(other, 0u) << name << ": its window maps";
    const std::int64_t process = platform::x11::windowProcessIdentifier(other).value_or(0);
    ASSERT_GT(process, 0);
    const auto end = endsWithItsWindow(other, process, name);

    // In front: nothing stands over its window, and a press at its middle goes to it.
    const auto middle = [&] { return desktop.geometry(other).center(); };
    const auto inFront = [&] {
        return desktop.isViewable(other) && coveringWindows(desktop, other).empty() &&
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

    std::vector<std::uint32_t> covering;
    EXPECT_TRUE(waitUntil([&] {
        covering = coveringWindows(desktop, other);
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
                                    << coveringWindows(desktop, other).size()
                                    << " windows; the window manager's stacking: " << wholeStacking();
    handPause(3000);
    EXPECT_TRUE(inFront()) << name << " activated stays in front 3 s: covered by "
                           << coveringWindows(desktop, other).size()
                           << " windows; the window manager's stacking: " << wholeStacking();
    keepScreen(name + "-activated-3s");
    expectNoMarkOfOurs("activated");

    // The user switches back to ours with Alt+Tab: the window of ours that takes the keyboard comes in front with it.
    if (windowManager) {
        const std::vector<std::uint32_t> ours = ourOrder();
        const auto oursActive = [&] {
            return std::find(ours.begin(), ours.end(), platform::x11::activeWindow()) != ours.end();
        };
        QElapsedTimer since;
        since.start();
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+Tab")}), 0);
        ASSERT_TRUE(waitUntil(oursActive))
            << "Alt+Tab makes a window of ours active: the active window is " << names({platform::x11::activeWindow()});
        for (const int second : {1, 3}) {
            handPause(static_cast<int>(std::max<qint64>(0, second * 1000 - since.elapsed())));
            std::string seen;
            EXPECT_TRUE(oursActive() && oursInFront(seen))
                << name << ", " << second << " s after Alt+Tab to ours: " << seen << "; the active window is "
                << names({platform::x11::activeWindow()}) << "; the window manager's stacking: " << wholeStacking();
            keepScreen(name + "-alt-tab-" + std::to_string(second) + "s");
        }
        expectNoMarkOfOurs("after Alt+Tab to ours");
    }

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
    const StandInOpener opener(home());
    const std::filesystem::path file = home() / "lesson.pdf";
    std::ofstream(file) << "%PDF-1.4\n";
    expectProgramYieldsToTheUser(
        [&] { ASSERT_TRUE(ZAMControllerServices().openURLWithDefaultApplication(file)); }, "opened-file");
    enterMode(1);
    expectStackingHolds("the application gone");
}

void DesktopTest::settingsStatementYieldsToTheDialog()
{
    enterMode(1);
    const StandInOpener opener(home());
    const auto settings = openFromToolBox(ZAMToolBoxPanelController::kSettings, "settings-for-the-statement");
    ASSERT_NE(settings, nullptr);
    std::shared_ptr<platform::Window> dialog;
    for (const auto& window : platform::WindowSystem::shared().orderedWindows())
        if (window->level() == 103 && window->isVisible() && !dialog)
            dialog = window;
    ASSERT_NE(dialog, nullptr);
    const auto closeDialog = qScopeGuard([&] {
        if (QAbstractButton* cancel = buttonWithText(*dialog->widget(), "Cancel")) {
            EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !dialog->isVisible(); }))
                << "the settings dialog closes";
        }
    });
    PrivacyStatementButton* shownLink = nullptr;
    for (PrivacyStatementButton* link : dialog->widget()->findChildren<PrivacyStatementButton*>())
        if (link->isVisible() && !shownLink)
            shownLink = link;
    ASSERT_NE(shownLink, nullptr) << "the settings dialog's privacy statement link";
    PrivacyStatementButton& link = *shownLink;
    OtherXClient desktop;
    const std::vector<std::uint32_t> before = otherProgramsWindows(desktop);
    ASSERT_TRUE(clickWidgetUntil(link, [] { return true; })) << "the privacy statement link";
    const std::uint32_t viewer = newOtherProgramsWindow(desktop, before);
    ASSERT_NE(viewer, 0u) << "the privacy statement's viewer maps";
    const std::int64_t process = platform::x11::windowProcessIdentifier(viewer).value_or(0);
    ASSERT_GT(process, 0);
    const auto end = endsWithItsWindow(viewer, process, "the statement's viewer");
    EXPECT_TRUE(waitUntil([&] { return desktop.isViewable(viewer) && coveringWindows(desktop, viewer).empty(); }))
        << "the viewer comes up in front: covered by " << coveringWindows(desktop, viewer).size()
        << " windows; the window manager's stacking: " << wholeStacking();
    keepScreen("statement-viewer-in-front");

    // A press on the dialog where the viewer does not stand: the dialog comes over the viewer, 1 s and 3 s after.
    const std::uint32_t dialogId = nativeId(*dialog);
    const QRect area = xGeometry(dialogId);
    const QRect viewerArea = desktop.geometry(desktop.topLevel(viewer)).adjusted(-20, -20, 20, 20);
    QPoint at;
    for (const QPoint corner : {area.topLeft() + QPoint(12, 12), area.topRight() + QPoint(-12, 12),
             area.bottomLeft() + QPoint(12, -12), area.bottomRight() + QPoint(-12, -12)})
        if (!viewerArea.contains(corner) && at.isNull())
            at = corner;
    ASSERT_FALSE(at.isNull()) << "the viewer covers the whole dialog";
    ASSERT_TRUE(waitUntil([&] { return pressGoesTo(at, dialogId); }))
        << "the dialog takes no press at " << at.x() << "," << at.y() << " (" << windowNameAt(at) << " does)";
    QElapsedTimer since;
    since.start();
    clickAtRoot(at);
    for (const int second : {1, 3}) {
        handPause(static_cast<int>(std::max<qint64>(0, second * 1000 - since.elapsed())));
        const std::vector<std::uint32_t> covering = coveringWindows(desktop, dialogId);
        EXPECT_TRUE(std::find(covering.begin(), covering.end(), desktop.topLevel(viewer)) == covering.end())
            << second << " s after a press on the settings dialog, the viewer stands over it; the window manager's "
            << "stacking: " << wholeStacking();
        keepScreen("settings-pressed-" + std::to_string(second) + "s");
    }
}

std::uint32_t DesktopTest::converterInFront(OtherXClient& desktop)
{
    const std::vector<std::uint32_t> before = otherProgramsWindows(desktop);
    askForTheConverter();
    const std::uint32_t window = newOtherProgramsWindow(desktop, before);
    if (window == 0 || platform::x11::windowProcessIdentifier(window).value_or(0) <= 0) {
        ADD_FAILURE() << "the converter's window maps, telling its process";
        return 0;
    }
    EXPECT_TRUE(waitUntil([&] { return desktop.isViewable(window) && coveringWindows(desktop, window).empty(); }))
        << "the converter comes up in front; the window manager's stacking: " << wholeStacking();
    return window;
}

void DesktopTest::converterStatementViewerBelongsToTheConverter()
{
    enterMode(1);
    const StandInOpener opener(home());
    OtherXClient desktop;
    // The converter's first question: its consent to the privacy statement, with the statement's link.
    const std::uint32_t question = converterInFront(desktop);
    ASSERT_NE(question, 0u);
    const auto endConverter =
        endsWithItsWindow(question, platform::x11::windowProcessIdentifier(question).value_or(0), "the converter");
    // The link is the text drawn in the link colour.
    const QColor linkColour = QColor::fromRgbF(0.254f, 0.61f, 1.0f);
    QPoint link;
    ASSERT_TRUE(waitUntil([&] {
        const QImage screen = screenPicture();
        const QRect area = desktop.geometry(question) & screen.rect();
        QRect found;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (nearly(screen.pixelColor(x, y), linkColour, 24))
                    found |= QRect(x, y, 1, 1);
        link = found.center();
        return found.width() > 20;
    })) << "the question shows its privacy statement link";
    const std::vector<std::uint32_t> beforeViewer = otherProgramsWindows(desktop);
    ASSERT_TRUE(waitUntil([&] { return pressGoesTo(link, question); }))
        << "the link takes no press at " << link.x() << "," << link.y();
    clickAtRoot(link);
    const std::uint32_t viewer = newOtherProgramsWindow(desktop, beforeViewer);
    ASSERT_NE(viewer, 0u) << "the statement's viewer maps";
    const std::int64_t process = platform::x11::windowProcessIdentifier(viewer).value_or(0);
    ASSERT_GT(process, 0);
    const auto endViewer = endsWithItsWindow(viewer, process, "the statement's viewer");
    // The viewer belongs to what the user asked for: it stays in front, and ours do not come over the question.
    const std::vector<std::uint32_t> ours = ourOrder();
    const auto coveredByOurs = [&](std::uint32_t window) {
        std::string found;
        const std::vector<std::uint32_t> covering = coveringWindows(desktop, window);
        for (const std::uint32_t id : ours)
            if (std::find(covering.begin(), covering.end(), desktop.topLevel(id)) != covering.end())
                found += " " + names({id});
        return found;
    };
    EXPECT_TRUE(waitUntil([&] { return desktop.isViewable(viewer) && coveringWindows(desktop, viewer).empty(); }))
        << "the viewer comes up in front; the window manager's stacking: " << wholeStacking();
    QElapsedTimer since;
    since.start();
    for (const int second : {1, 3}) {
        handPause(static_cast<int>(std::max<qint64>(0, second * 1000 - since.elapsed())));
        EXPECT_EQ(coveredByOurs(viewer), "") << second << " s after the viewer came, ours cover it; the window "
                                             << "manager's stacking: " << wholeStacking();
        EXPECT_EQ(coveredByOurs(question), "") << second << " s after the viewer came, ours cover the converter's "
                                               << "question; the window manager's stacking: " << wholeStacking();
        keepScreen("converter-statement-" + std::to_string(second) + "s");
    }
}

void DesktopTest::quitQuestionComesOverTheProgramInFront()
{
    enterMode(1);
    // A stroke, so that the quit asks whether to save the whiteboard.
    strokeOnTheWhiteboard();
    if (HasFatalFailure())
        return;
    OtherXClient desktop;
    const std::uint32_t other = converterInFront(desktop);
    ASSERT_NE(other, 0u);
    const auto end =
        endsWithItsWindow(other, platform::x11::windowProcessIdentifier(other).value_or(0), "the converter");
    // The user works in the converter: a click on its text, which takes the click and changes nothing. Window managers
    // keep a window that maps without a click of the user's below the one the user last clicked.
    const QRect area = desktop.geometry(other);
    const QPoint onText(area.left() + area.width() / 3, area.top() + area.height() / 4);
    ASSERT_TRUE(waitUntil([&] { return pressGoesTo(onText, other); }))
        << "the converter takes no press at " << onText.x() << "," << onText.y() << " (" << windowNameAt(onText)
        << " does)";
    clickAtRoot(onText);
    handPause(500);

    // The session asks the program to end, as a logout does: the question comes up on its own, over the converter.
    const auto questions = [] {
        std::vector<std::shared_ptr<platform::Window>> shown;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999 && window->isVisible())
                shown.push_back(window);
        return shown;
    };
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return !questions().empty(); })) << "the quit asks";
    const std::shared_ptr<platform::Window> question = questions().front();
    QAbstractButton* no = nullptr;
    for (std::size_t fromRight = 0; QAbstractButton* button = alertButton(*question->widget(), fromRight); ++fromRight)
        no = button;
    QAbstractButton* cancel = alertButton(*question->widget(), 1);
    ASSERT_NE(no, nullptr);
    ASSERT_NE(cancel, nullptr);
    const std::uint32_t questionId = nativeId(*question);
    const QPoint atNo = no->mapToGlobal(no->rect().center());
    EXPECT_TRUE(waitUntil([&] { return pressGoesTo(atNo, questionId) && shownOnScreen(*no); }))
        << "the question's No takes a press where it shows (" << windowNameAt(atNo)
        << " does); the window manager's stacking: " << wholeStacking();
    keepScreen("quit-question-over-the-converter");
    // One click on its Cancel, where it shows, answers it; the program goes on.
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !question->isVisible(); })) << "the question closes";
    EXPECT_TRUE(waitUntil([] { return !QuillanApplicationClass::isTerminating(); })) << "the quit is cancelled";
}

void DesktopTest::runningConverterComesInFrontWhenAskedFor()
{
    enterMode(1);
    OtherXClient desktop;
    const std::vector<std::uint32_t> before = otherProgramsWindows(desktop);
    // Started on its own, as from the desktop's menu: not asked for from ours, so ours float over it. Its instance
    // lock is in this run's own folder, where the converter asked for from the menu looks for it.
    QProcess started;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(home().string()));
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    environment.remove(QString::fromLatin1(platform::kAskedForVariable));
    started.setProcessEnvironment(environment);
    started.start(
        QStringLiteral(QUILLAN_BATCH_CONVERTER_FOLDER "/") + QuillanApplication::kBatchConverterProgram, QStringList());
    ASSERT_TRUE(started.waitForStarted()) << "the converter starts";
    const std::uint32_t running = newOtherProgramsWindow(desktop, before);
    ASSERT_NE(running, 0u) << "the converter's window maps";
    const std::int64_t process = platform::x11::windowProcessIdentifier(running).value_or(0);
    ASSERT_EQ(process, started.processId());
    const auto end = endsWithItsWindow(running, process, "the converter started on its own");
    const auto reaped = qScopeGuard([&] { started.waitForFinished(5000); });
    // Ours over it: a press on our page, where it does not stand, makes sure of it.
    const Rect page = editWindow().canvasWindow().frame();
    const QRect area = desktop.geometry(desktop.topLevel(running)).adjusted(-20, -20, 20, 20);
    QPoint onPage;
    for (const Point corner : {Point(page.minX() + 150, page.maxY() - 150), Point(page.maxX() - 150, page.maxY() - 150),
             Point(page.minX() + 150, page.minY() + 150), Point(page.maxX() - 150, page.minY() + 150)})
        if (const QPoint at = rootPoint(corner); !area.contains(at) && onPage.isNull())
            onPage = at;
    ASSERT_FALSE(onPage.isNull());
    ASSERT_TRUE(waitUntil([&] { return pressGoesTo(onPage, nativeId(editWindow().canvasWindow().window())); }));
    clickAtRoot(onPage);
    ASSERT_TRUE(waitUntil([&] { return !coveringWindows(desktop, running).empty(); }))
        << "ours stand over the converter started on its own; the window manager's stacking: " << wholeStacking();

    // Asked for from the menu while it runs: the running one comes in front, the second start ends.
    askForTheConverter();
    std::vector<std::uint32_t> covering;
    EXPECT_TRUE(waitUntil([&] {
        covering = coveringWindows(desktop, running);
        return desktop.isViewable(running) && covering.empty() &&
            windowNameAt(desktop.geometry(running).center()) == "another window";
    })) << "the running converter comes in front: covered by "
        << covering.size() << " windows; the window manager's stacking: " << wholeStacking();
    keepScreen("running-converter-in-front");
    EXPECT_TRUE(otherProgramsWindows(desktop).size() == before.size() + 1) << "the second start shows no window";
}
