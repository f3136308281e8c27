// Windows the desktop minimises.

#include "DesktopTest.h"

void DesktopTest::minimisedWindowsComeBack()
{
    // The camera window minimised as a task bar or the window's own button does, then brought back and closed,
    // or closed while minimised: every window of ours shown before shows again (WM_STATE Normal at the X
    // server), in our order, and none is left iconic where no task bar entry could bring it back (each skips
    // the task bar).
    if (desktopName() == "none")
        GTEST_SKIP() << "without a window manager nothing minimises";
    EXPECT_TRUE(waitUntil([] { return ZAMShieldWindow::windowShowCount() == 0; })) << "no shield left up";
    const std::vector<std::uint32_t> before = ourOrder();
    const auto left = [&] {
        std::vector<std::uint32_t> wrong;
        const std::vector<std::uint32_t> now = ourOrder();
        // Shields and notices (they go at their own pace) and windows no longer ours aside.
        std::vector<std::uint32_t> kept;
        for (const auto& window : platform::WindowSystem::shared().windows())
            if (window->role() != platform::WindowRole::Shield &&
                window->role() != platform::WindowRole::Notification && nativeId(*window))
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
    // Asks the window manager as a task bar does.
    OtherXClient desktop;
    for (const bool restoredFirst : {true, false}) {
        const std::string road = restoredFirst ? "camera-restored" : "camera-closed-minimised";
        SCOPED_TRACE(road);
        ZAMCameraWindow& camera = openCamera();
        const std::shared_ptr<platform::Window> window = camera.window();
        // Minimised as a person would, once the camera came up with its annotation layer and took the keyboard:
        // the program's own activation of a window it opens, and of the camera as its layer is set up, asks the
        // window manager to show it.
        ASSERT_TRUE(waitUntil([&] {
            return cameraUp(camera) && window->isKeyWindow() && hasKeyboardFocus(window->widget());
        })) << "the camera comes up as the key window with the keyboard; it is on "
            << focusName();
        desktop.minimise(nativeId(*window));
        std::string state;
        EXPECT_TRUE(waitUntil([&] {
            state = xProperty(nativeId(*window), "WM_STATE");
            return window->isMiniaturized() && state == "Iconic";
        })) << "the window manager keeps the camera minimised: WM_STATE "
            << state << ", miniaturised " << window->isMiniaturized();
        EXPECT_TRUE(waitUntil([&] { return !windowShownOnScreen(*window); }))
            << "the minimised camera leaves the screen";
        keepScreen(road + "-minimised");
        if (restoredFirst) {
            desktop.activate(nativeId(*window));
            EXPECT_TRUE(waitUntil([&] { return cameraUp(camera); })) << "the camera back";
        }
        camera.closeCameraWindow();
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
        const QPoint at = middleOnRoot(area.pageListOpenButton());
        EXPECT_TRUE(waitUntil([&] { return pressGoesTo(at, nativeId(area.window())); }))
            << "the page controls take presses, not " << windowNameAt(at);
        expectToolBarOnTop(road);
        keepScreen(road);
    }
}

void DesktopTest::cameraIconifiedByTheWindowManagerStaysDown()
{
    // The camera iconified by the window manager's own action, as its user takes it: openbox's client menu (Alt+Space,
    // then its Iconify row by its key, n) or xfwm4's Alt+F9. The camera stays minimised (miniaturised, WM_STATE Iconic
    // at the X server) until the user brings it back, and the tool bar and the page controls stay shown.
    const bool openbox = desktopName() == "openbox" || desktopName() == "openbox-alone";
    if (!openbox && desktopName() != "xfwm4")
        GTEST_SKIP() << "no window manager whose own iconify the test knows";
    enterMode(1);
    ZAMCameraWindow& camera = openCamera();
    const std::shared_ptr<platform::Window> window = camera.window();
    const std::uint32_t id = nativeId(*window);
    // The window manager's action takes the window with the keyboard.
    ASSERT_TRUE(waitUntil([&] {
        return cameraUp(camera) && window->isKeyWindow() && hasKeyboardFocus(window->widget());
    })) << "the camera comes up as the key window with the keyboard; it is on "
        << focusName();
    const auto keyWithAlt = [&](std::uint16_t keyCode) {
        m_input.postKeyEvent(keyCode, true, platform::EventModifierFlag::Alternate);
        m_input.postKeyEvent(keyCode, false, 0);
    };
    // The activation requests the program sends the window manager, as the window manager hears them: one for the
    // camera that reaches the window manager after it iconified the camera brings the camera back (openbox comes to
    // it late when it is busy). Counted once the program has sent what it had to (a round trip of its own).
    OtherXClient requests;
    requests.watchActivationRequests();
    const auto cameraActivations = [&] {
        platform::x11::inputFocus();
        const std::vector<std::uint32_t> asked = requests.activationRequests();
        return std::count(asked.begin(), asked.end(), id);
    };
    // Openbox's client menu comes up over the window, which it acts on, and the user reads it as long as the program
    // takes the menu's hold on the keyboard for a resignation.
    const auto openClientMenu = [&] {
        const std::vector<std::string> before = otherClient().coveringWindows(id);
        const ResignationWatch resignation;
        keyWithAlt(49); // space
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<std::string> covering = otherClient().coveringWindows(id);
            return std::any_of(covering.begin(), covering.end(),
                [&](const std::string& each) { return std::find(before.begin(), before.end(), each) == before.end(); });
        })) << "openbox's client menu opens over the camera";
        ASSERT_TRUE(waitUntil([&] { return resignation.resigned(); }))
            << "the menu holds the keyboard; it is on " << focusName();
    };
    if (openbox) {
        // The menu closed by Escape gives the keyboard back to the camera: the program, active again, asks the window
        // manager for nothing, as it must not when the menu's Iconify row closes it.
        openClientMenu();
        if (HasFatalFailure())
            return;
        keepScreen("camera-client-menu");
        pressKey(53); // Escape
        EXPECT_TRUE(waitUntil([&] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive && hasKeyboardFocus(window->widget());
        })) << "the camera has the keyboard back; it is on "
            << focusName();
        EXPECT_EQ(cameraActivations(), 0) << "the program asked the window manager to activate the camera, which had "
                                             "the keyboard already, as openbox's menu closed";
        openClientMenu();
        if (HasFatalFailure())
            return;
        pressKey(45); // n
    } else {
        keyWithAlt(101); // F9
    }
    std::string state;
    EXPECT_TRUE(waitUntil([&] {
        state = xProperty(id, "WM_STATE");
        return window->isMiniaturized() && state == "Iconic" && !otherClient().isViewable(id);
    })) << "the window manager minimises the camera: WM_STATE "
        << state << ", miniaturised " << window->isMiniaturized();
    // The board's controls stay shown and take presses meanwhile.
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    for (const auto& [name, each] :
        {std::pair<const char*, platform::Window*> {"the tool bar", toolBar().window().get()},
            std::pair<const char*, platform::Window*> {"the page controls", &area.window()}}) {
        EXPECT_TRUE(each->isVisible()) << name;
        EXPECT_EQ(xProperty(nativeId(*each), "WM_STATE"), "Normal") << name;
        EXPECT_TRUE(otherClient().isViewable(nativeId(*each))) << name;
    }
    expectToolBarOnTop("camera iconified by the window manager");
    const QPoint at = middleOnRoot(area.pageListOpenButton());
    EXPECT_TRUE(waitUntil([&] { return pressGoesTo(at, nativeId(area.window())); }))
        << "the page controls take presses, not " << windowNameAt(at);
    keepScreen("camera-iconified-by-the-window-manager");
    state = xProperty(id, "WM_STATE");
    EXPECT_TRUE(window->isMiniaturized() && state == "Iconic")
        << "the camera stays minimised: WM_STATE " << state << ", miniaturised " << window->isMiniaturized();
    EXPECT_EQ(cameraActivations(), 0) << "the program asked the window manager to activate the camera it iconified";

    // Brought back as a task bar does, then closed.
    OtherXClient desktop;
    desktop.activate(id);
    EXPECT_TRUE(waitUntil([&] { return cameraUp(camera); })) << "the camera back";
    camera.closeCameraWindow();
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "the camera closes";
    expectStackingHolds("camera closed after the window manager's iconify");
}
