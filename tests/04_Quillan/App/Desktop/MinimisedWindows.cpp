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
        const Rect button = screenRect(area.pageListOpenButton());
        const QPoint at = rootPoint(Point(button.midX(), button.midY()));
        EXPECT_TRUE(waitUntil([&] { return pressGoesTo(at, nativeId(area.window())); }))
            << "the page controls take presses, not " << windowNameAt(at);
        expectToolBarOnTop(road);
        keepScreen(road);
    }
}
