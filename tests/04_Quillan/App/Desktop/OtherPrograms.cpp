// Another program's xterm beside ours: strokes over it, clicks and keys reaching it in mouse mode, and the
// mode menu after it took the focus.

#include "DesktopTest.h"

#include <QAbstractNativeEventFilter>

namespace {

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

// Whether the program has handled every event that the other client had the X server send it so far: the
// client marks the root window, and the program sees that change after them.
bool programHandledAllSentBy(OtherXClient& client)
{
    struct MarkWatch : QAbstractNativeEventFilter {
        bool seen = false;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            if (type == "xcb_generic_event_t" &&
                platform::x11::isRootPropertyChange(message, OtherXClient::kMarkProperty))
                seen = true;
            return false;
        }
    } watch;
    QCoreApplication::instance()->installNativeEventFilter(&watch);
    client.markRootWindow();
    const bool seen = waitUntil([&] { return watch.seen; });
    QCoreApplication::instance()->removeNativeEventFilter(&watch);
    // What those events brought the window system's side of the program, delivered in the same turn.
    QCoreApplication::processEvents();
    return seen;
}

} // namespace

void DesktopTest::desktopWindows()
{
    // An xterm of another program on the desktop, with mouse reporting: what it is sent of the
    // mouse goes to a file.
    const std::filesystem::path clicks = home() / "xterm-clicks";
    QProcess xterm;
    ASSERT_TRUE(startColouredXterm(xterm, "80x24+300+200",
        QString("stty raw -echo; printf '\\033[?1000h'; exec cat > '%1'")
            .arg(QString::fromStdString(clicks.string()))));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(clicks); })) << "the xterm runs";
    const auto reported = [&] {
        std::ifstream in(clicks, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("\033[M") != std::string::npos;
    };

    // Annotation: the page is the desktop; a stroke over the xterm draws.
    enterMode(0);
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
    enterMode(3);
    EXPECT_TRUE(clickUntil([] { return QPoint(500, 400); }, reported)) << "the click reaches the xterm";
    EXPECT_TRUE(waitUntil([&] {
        const QImage picture = screenPicture();
        return darkPixelsAlong(picture, row, 370, 730) > 80 && xtermShowsAround(picture, row);
    })) << "the annotation stays visible over the xterm";
    expectStackingHolds("mouse mode");
    keepScreen("mouse-mode-click");
    xterm.kill();
    xterm.waitForFinished(3000);
    enterMode(1);
}

void DesktopTest::keyboardInMouseMode()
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
    EXPECT_TRUE(clickUntil([] { return QPoint(500, 400); }, [] { return QGuiApplication::focusWindow() == nullptr; }))
        << "the click on the xterm leaves our windows without the keyboard; the focus is on " << focusName();
    // Without a window manager the offer to clear the drawing held the focus as mouse mode began: closed, it left
    // the focus on the root window (the X server gives a closed window's focus to its parent), where the keys go
    // to the window under the pointer.
    if (desktopName() == "none") {
        EXPECT_EQ(platform::x11::inputFocus(), otherClient().rootWindow()) << "the X server's focus (1: PointerRoot)";
    }
    for (const std::uint16_t key : {0, 1, 2})
        pressKey(key);
    EXPECT_TRUE(waitUntil([&] { return typedText() == "asd"; }))
        << "typed in mouse mode: \"" << typedText() << "\"; the focus is on " << focusName();
    keepScreen("mouse-mode-typing");
    xterm.kill();
    xterm.waitForFinished(3000);
}

void DesktopTest::modeMenuAfterAnXterm()
{
    // Each round an xterm of another program maps and takes the focus, in the full-screen whiteboard or in
    // annotation over it (an activation request for our window coming back to it leaves the program knowing the
    // xterm has the keyboard), then the tool bar's mode button opens the mode menu: the screen shows the menu as it
    // draws itself (not only mapped at the top of the X server's stack), a click on its row of the current mode
    // closes it, and the mode button opens it again.
    ZAMButton& mode = *toolBar().button(ZAMToolBarLayout::kModeButton);
    const auto menuShown = [] { return shownModeMenu() != nullptr; };
    for (int round = 0; round < repeats(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool annotation = round % 2 == 1;
        enterMode(annotation ? 0 : 1);
        // The mode taken, the program has settled before the xterm starts: the window manager stacks our
        // windows in our order and a window of ours has the keyboard.
        expectStackingHolds("mode taken");
        EXPECT_TRUE(waitUntil([] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
        })) << "a window of ours has the keyboard; it is on "
            << focusName();
        const std::shared_ptr<platform::Window> key = platform::WindowSystem::shared().keyWindow();
        ASSERT_TRUE(key) << "a key window";
        QProcess xterm;
        xterm.start("xterm", {"-geometry", "60x10+" + QString::number(200 + 40 * (round % 5)) + "+150"});
        ASSERT_TRUE(xterm.waitForStarted(5000));
        ASSERT_TRUE(windowOfProcessMaps(xterm)) << "the xterm maps";
        // A window manager gives the xterm the focus: the program resigns, once the loss has lasted (a short
        // one is no resignation). The program counts it by the same rule from the same change, ahead of the
        // count here.
        if (desktopName() != "none") {
            const ResignationWatch resignation;
            EXPECT_TRUE(waitUntil([&] { return resignation.resigned(); }))
                << "the xterm takes the focus; it is on " << focusName();
            // An activation request for our key window that reaches the window itself (the program's own
            // requests come back to it so, also one the window manager answers after the xterm took the
            // keyboard) is no activation: the xterm keeps the keyboard, and the program knows it.
            otherClient().sendActivationToWindow(nativeId(*key));
            ASSERT_TRUE(programHandledAllSentBy(otherClient())) << "the program sees the root window's mark";
            EXPECT_EQ(QGuiApplication::focusWindow(), nullptr)
                << "the program takes " << focusName() << " for active; the X server's focus is on " << std::hex
                << platform::x11::inputFocus() << ", the window manager's active window "
                << platform::x11::activeWindow();
        }
        for (const char* opening : {"first", "again"}) {
            SCOPED_TRACE(opening);
            ASSERT_TRUE(clickUntil(mode, menuShown)) << "the mode menu opens";
            const platform::Clock::SteadyTime shown = platform::TimerScheduler::main().clock().steadyNow();
            ZAMModeMenuWindowController& menu = *ZAMModeMenuWindowController::existingSharedController();
            QWidget& widget = *menu.window().window().widget();
            EXPECT_TRUE(waitUntil([&] { return shownOnScreen(widget); }))
                << "the mode menu shows drawn; a press on it goes to "
                << windowNameAt(widget.mapToGlobal(QPoint(20, 20)));
            if (round < 2)
                keepScreen(std::string("mode-menu-after-xterm-") + (annotation ? "annotation" : "whiteboard"));
            // A release within half a second of the showing chooses nothing (it may be the opening click's): the
            // row is clicked once the menu takes a release, by the menu's own clock.
            EXPECT_TRUE(waitUntil([&] {
                return platform::TimerScheduler::main().clock().steadyNow() - shown >=
                    ZAMMenuWindowController::kReleaseDelay;
            }));
            ZAMSubPanelMenuButton& current = annotation ? menu.annotationButton() : menu.whiteboardButton();
            EXPECT_TRUE(clickUntil(current, [&] { return !menuShown(); })) << "its row of the current mode closes it";
        }
        xterm.kill();
        xterm.waitForFinished(3000);
    }
    enterMode(1);
}
