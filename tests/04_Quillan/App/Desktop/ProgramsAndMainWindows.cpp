// The converter asked for from the menu comes up in front, the camera minimises alone, only the main
// windows and dialogs are offered to task switchers, and the whiteboard window's title strip names its
// document.

#include "DesktopTest.h"

#include <csignal>

namespace {

// Whether the screen shows the window as it draws itself, on a grid of points, where the screen showed
// something else before the window came (a window's own picture may be read from the screen, so a covered
// window's can match the screen: the change from before tells it shows).
bool screenShowsWindow(std::uint32_t window, const QRect& area, const QImage& before, std::string& seen)
{
    const QImage own =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage screen = screenPicture();
    if (own.isNull() || own.size() != area.size()) {
        seen = "no picture of the window";
        return false;
    }
    int differing = 0;
    int light = 0;
    int changed = 0;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j) {
            const QPoint at(own.width() * i / 10, own.height() * j / 10);
            const QColor drawn = own.pixelColor(at);
            differing += nearly(drawn, screen.pixelColor(area.topLeft() + at)) ? 0 : 1;
            light += qGray(drawn.rgb()) > 128 ? 1 : 0;
            changed += nearly(screen.pixelColor(area.topLeft() + at), before.pixelColor(area.topLeft() + at)) ? 0 : 1;
        }
    seen = std::to_string(differing) + " of 81 points differ from the window's picture, " + std::to_string(changed) +
        " from the screen before it came, " + std::to_string(light) + " light";
    // A dialog is mostly light: a black screen fails as a covered window does.
    return differing <= 4 && light > 40 && changed > 40;
}

// A window's title as task switchers show it: readable, not one of our own windows' internal names
// ("EditWindow", "PageListWindow", "ZAMInfoPanel").
bool readableTitle(const std::string& title, const platform::Window& window)
{
    static const QRegularExpression internal(QStringLiteral("^(ZAM)?[A-Z][A-Za-z]*(Window|Panel)$"));
    return !title.empty() && title != window.className() && !internal.match(QString::fromStdString(title)).hasMatch();
}

} // namespace

void DesktopTest::converterComesUpInFront()
{
    // The full-screen whiteboard floats above other programs; the converter asked for from the menu
    // (openDZVConverter:) comes up in front of it: its first window (the privacy statement) is viewable at the
    // X server with no window above it, and the screen shows it as it draws itself.
    enterMode(1);
    OtherXClient desktop;
    const std::vector<std::uint32_t> before = otherProgramsWindows(desktop);
    const QImage screenBefore = screenPicture();
    askForTheConverter();
    const std::uint32_t converter = newOtherProgramsWindow(desktop, before);
    ASSERT_NE(converter, 0u) << "the converter's window maps";
    std::vector<std::string> covering;
    std::string seen;
    const bool inFront = waitUntil([&] {
        covering = desktop.coveringWindows(converter);
        const bool shows = screenShowsWindow(converter, desktop.geometry(converter), screenBefore, seen);
        return covering.empty() && desktop.isViewable(converter) && shows;
    });
    keepScreen("converter-in-front");
    EXPECT_TRUE(inFront) << "the converter's window \"" << xProperty(converter, "WM_NAME") << "\" is covered by "
                         << covering.size() << " windows (first " << (covering.empty() ? "" : covering.front())
                         << "); on the screen " << seen << "; the window manager's stacking: " << wholeStacking();
    // Something other than the user stands it below our windows, keeping their order and its focus, as xfwm4
    // does when it raises a window we restack with the windows transient for it: it comes in front again. Under
    // xfwm4 our back-most window is raised above it; openbox raises a window alone, so there it is lowered.
    // Without a window manager nothing restacks windows but the programs that own them.
    if (desktopName() != "none") {
        const std::vector<std::uint32_t> ours = ourOrder();
        ASSERT_FALSE(ours.empty());
        const std::uint32_t active = platform::x11::activeWindow();
        desktop.watchTopLevels();
        const bool raiseOurs = desktopName() == "xfwm4";
        if (raiseOurs)
            desktop.restack(ours.front(), converter, true);
        else
            desktop.restack(converter, ours.front(), false);
        const std::uint32_t moved = desktop.topLevel(raiseOurs ? ours.front() : converter);
        ASSERT_TRUE(waitUntil([&] { return desktop.sawConfigured(moved); }))
            << "the window manager stands the converter's window below ours";
        EXPECT_TRUE(waitUntil([&] { return desktop.coveringWindows(converter).empty(); }))
            << "the converter's window comes in front again (active before " << names({active}) << ", now "
            << names({platform::x11::activeWindow()}) << "): covered by " << desktop.coveringWindows(converter).size()
            << " windows; the window manager's stacking: " << wholeStacking();
    }
    // The converter ends; our windows stand in our order again.
    const std::int64_t process = platform::x11::windowProcessIdentifier(converter).value_or(0);
    ASSERT_GT(process, 0);
    ::kill(static_cast<pid_t>(process), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !desktop.isViewable(converter); })) << "the converter ends";
    expectStackingHolds("converter ended");
}

void DesktopTest::expectOfferedToTaskSwitchers(const std::string& state)
{
    // Each shown window of ours that the window manager manages tells it at the X server: the main windows
    // (whiteboard, camera) and dialogs are offered to task bars, switchers and pagers under readable titles,
    // every other one asks to be skipped.
    std::string wrong;
    const bool held = waitUntil([&] {
        wrong.clear();
        for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
            const platform::WindowRole role = window->role();
            if (window->bypassesWindowManager() || role == platform::WindowRole::Menu ||
                role == platform::WindowRole::ToolTip || role == platform::WindowRole::Cursor)
                continue;
            const std::uint32_t id = nativeId(*window);
            const std::vector<std::string> states = platform::x11::windowStates(id);
            const auto has = [&](const char* name) {
                return std::find(states.begin(), states.end(), name) != states.end();
            };
            const bool offered =
                !window->parentWindow() && (role == platform::WindowRole::Main || role == platform::WindowRole::Dialog);
            const std::string title = xProperty(id, "WM_NAME");
            // xfwm4 keeps a window transient for another off its task bar itself (it lists it with that
            // window) and sets _NET_WM_STATE_SKIP_TASKBAR for it; the pager's state stays ours.
            const bool taskBarOwn = desktopName() == "xfwm4" && platform::x11::transientFor(id) != 0;
            const bool right = offered ? (taskBarOwn || !has("_NET_WM_STATE_SKIP_TASKBAR")) &&
                    !has("_NET_WM_STATE_SKIP_PAGER") && readableTitle(title, *window)
                                       : has("_NET_WM_STATE_SKIP_TASKBAR") && has("_NET_WM_STATE_SKIP_PAGER");
            if (!right) {
                std::string held;
                for (const std::string& each : states)
                    held += " " + each;
                wrong += window->className() + "/" + std::to_string(window->level()) + " \"" + title + "\" " +
                    (offered ? "not offered" : "not skipped") + " (states:" + held + "); ";
            }
        }
        return wrong.empty();
    });
    EXPECT_TRUE(held) << state << ": " << wrong;
}

void DesktopTest::cameraMinimisesAlone()
{
    // The full-screen whiteboard with its page list, and the camera: the task switchers are offered the
    // whiteboard, the camera and the about panel, nothing else. The camera minimised as a task bar does goes
    // alone: the tool bar, the page list and the page controls stay Normal and viewable and show.
    if (desktopName() == "none")
        GTEST_SKIP() << "nothing minimises without a window manager";
    enterMode(1);
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    std::shared_ptr<platform::Window> list = frontWindowOfClass("ZAMPageListWindow");
    if (!list) {
        ASSERT_TRUE(clickUntil(area.pageListOpenButton(), [&] {
            list = frontWindowOfClass("ZAMPageListWindow");
            return list != nullptr;
        })) << "the page list opens";
    }
    ZAMCameraWindow& camera = openCamera();
    const std::shared_ptr<platform::Window> window = camera.window();
    ASSERT_TRUE(waitUntil([&] { return xProperty(nativeId(*window), "WM_STATE") == "Normal"; }));
    expectOfferedToTaskSwitchers("whiteboard, page list and camera");
    QuillanApplication::sharedApplication()->performAction("orderFrontStandardAboutPanel:", nullptr);
    std::shared_ptr<platform::Window> about;
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& shown : platform::WindowSystem::shared().orderedWindows())
            if (shown->role() == platform::WindowRole::Dialog)
                about = shown;
        return about != nullptr;
    })) << "the about panel opens";
    EXPECT_TRUE(waitUntil([&] { return about && shownOnScreen(*about->widget()); })) << "the about panel shows";
    expectOfferedToTaskSwitchers("the about panel");
    keepScreen("task-switcher-windows");
    QuillanApplication::sharedApplication()->closeZAMInfoPanel();
    EXPECT_TRUE(waitUntil([&] { return !about || !about->isVisible(); })) << "the about panel closes";

    // Minimised as a person would, once the camera has the keyboard again: the program gives it back to the key
    // window as the panel closes, and a window manager answers that activation by showing the window.
    ASSERT_TRUE(waitUntil([&] { return window->isKeyWindow() && hasKeyboardFocus(window->widget()); }))
        << "the camera has the keyboard again; it is on " << focusName();
    OtherXClient desktop;
    desktop.minimise(nativeId(*window));
    std::string state;
    ASSERT_TRUE(waitUntil([&] {
        state = xProperty(nativeId(*window), "WM_STATE");
        return window->isMiniaturized() && state == "Iconic";
    })) << "the camera minimised: WM_STATE "
        << state << ", miniaturised " << window->isMiniaturized() << ", the keyboard on " << focusName();
    // The window manager minimises a window with the windows it takes along in one go: they are iconic now
    // or never.
    const std::pair<const char*, std::shared_ptr<platform::Window>> shown[] = {{"the tool bar", toolBar().window()},
        {"the page list", list}, {"the page controls", area.window().shared_from_this()}};
    for (const auto& [name, each] : shown) {
        EXPECT_EQ(xProperty(nativeId(*each), "WM_STATE"), "Normal") << name;
        EXPECT_TRUE(desktop.isViewable(nativeId(*each))) << name;
        EXPECT_FALSE(each->isMiniaturized()) << name;
    }
    keepScreen("camera-minimised-alone");
    EXPECT_EQ(xProperty(nativeId(*window), "WM_STATE"), "Iconic") << "the camera stays minimised";
    expectToolBarOnTop("camera minimised");
    const Rect page = list->frame();
    expectOnTopAt(*list, Point(page.minX() + 3, page.midY()), "camera minimised: the page list");

    desktop.activate(nativeId(*window));
    // Back with its annotation layer, and on the screen before the user closes it: closed the moment the layer
    // maps, the layer comes and goes before a compositing manager may have seen it.
    EXPECT_TRUE(waitUntil([&] { return cameraUp(camera); })) << "the camera back";
    // Nothing drawn on it, the camera closes without a question.
    camera.closeCameraWindow();
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "the camera closes";
    EXPECT_TRUE(clickUntil(area.pageListCloseButton(), [&] { return !list->isVisible(); })) << "the page list closes";
    expectStackingHolds("camera closed");
}

void DesktopTest::titleStripNamesTheDocument()
{
    // In window mode the whiteboard window's own title strip shows the name of the document it shows, centred
    // on the strip's colour as a standard title bar does, after each open, save as, new and board switch.
    enterMode(2);
    ZAMDocumentController& documents = *ZAMDocumentController::sharedDocumentController();
    ZAMWindow& edit = editWindow().editWindow();
    const auto expectStripShows = [&](const std::string& name, const std::string& state) {
        ZAMTitleStrip* strip = edit.titleStrip();
        ASSERT_NE(strip, nullptr);
        QFont font = QGuiApplication::font();
        font.setPixelSize(ZAMTitleStrip::kFontPixelSize);
        const int textWidth = QFontMetrics(font).boundingRect(QString::fromStdString(name)).width();
        std::string seen;
        const bool shows = waitUntil([&] {
            const QRect window = xGeometry(nativeId(edit.window()));
            const QImage screen = screenPicture();
            const int height = static_cast<int>(ZAMWindow::kTitleStripHeight);
            // The strip's own colour beyond the buttons at both ends, and the title's ink in between.
            const int left = window.x() + ZAMTitleStrip::kButtonRoom - 4;
            const int right = window.x() + window.width() - 8;
            const QColor atLeft = screen.pixelColor(left, window.y() + 3);
            const QColor atRight = screen.pixelColor(right, window.y() + 3);
            // The strip's colour as the screen shows it: light, and the same at both ends.
            const QColor background = atLeft;
            int first = -1;
            int last = -1;
            for (int x = window.x() + ZAMTitleStrip::kButtonRoom;
                 x < window.x() + window.width() - ZAMTitleStrip::kButtonRoom; ++x)
                for (int y = window.y() + 2; y < window.y() + height - 2; ++y)
                    if (qGray(screen.pixel(x, y)) < qGray(background.rgb()) - 80) {
                        first = first < 0 ? x : first;
                        last = x;
                    }
            const double centre = (first + last) / 2.0;
            std::ostringstream text;
            text << "strip ends " << atLeft.name().toStdString() << " " << atRight.name().toStdString() << ", ink "
                 << first << ".." << last << " (" << (last - first + 1) << " wide, centre " << centre << "; the window "
                 << window.x() << "," << window.y() << " " << window.width() << " wide), drawn \""
                 << strip->drawnTitle().toStdString() << "\"";
            seen = text.str();
            return qGray(background.rgb()) > 160 && nearly(atRight, background, 6) && first >= 0 &&
                std::abs((last - first + 1) - textWidth) <= 3 &&
                std::abs(centre - (window.x() + window.width() / 2.0)) <= 3 &&
                strip->drawnTitle().toStdString() == name;
        });
        keepScreen("title-strip-" + state);
        EXPECT_TRUE(shows) << state << ": the strip does not show \"" << name << "\" (" << textWidth
                           << " wide): " << seen;
    };
    expectStripShows(documents.whiteboardDocument()->displayName(), "start");
    const std::filesystem::path lesson = home() / "strip lesson.zam";
    struct Step {
        const char* name;
        std::function<void()> take;
        std::string title;
    };
    const Step steps[] = {
        {"save-as",
            [&] {
                ASSERT_TRUE(documents.whiteboardDocument()->saveToURLOfTypeForSaveOperation(
                    lesson, "ZAM", ZAMSaveAsOperation, nullptr));
            },
            "strip lesson.zam"},
        {"new", [&] { documents.openNewWhiteboardDocument(); }, "Untitled"},
        {"open", [&] { documents.openDocumentWithURL(lesson); }, "strip lesson.zam"},
        // Annotation shows the annotation board; back in the whiteboard window, the whiteboard's name again.
        {"board-switch",
            [&] {
                enterMode(0);
                enterMode(2);
            },
            "strip lesson.zam"},
    };
    for (const Step& step : steps) {
        step.take();
        enterMode(2);
        expectStripShows(step.title, step.name);
    }
    enterMode(1);
}
