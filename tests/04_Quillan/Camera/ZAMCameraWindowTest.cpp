/*
 * Drives the resizable window and the camera window through simulated pens, screens, processes and
 * camera controls, then checks frames, levels, button states and the bytes sent to the device. The
 * three fixtures share one base: the first owns a bare resizable window, the second opens the
 * camera window in its modes, and the third first loads control ranges into the simulated camera.
 * The camera window is one shared controller that outlives its closing, so a reference taken at
 * the first showing stays in use after a close and a reopening. Showing, closing and menu choices
 * finish in deferred work, so tests mostly call settle, sometimes after advancing the clock,
 * before they look at the result. Screen coordinates grow upwards: the bottom edge has the smaller
 * y.
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Camera/VykDeviceInfo.h"
#include "04_Quillan/Camera/ZAMCameraDocument.h"
#include "04_Quillan/Camera/ZAMCameraWindowClasses.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMPopUpButton.h"

#include <QApplication>

#include <algorithm>

namespace camera_window_test {
namespace {

using namespace std::chrono_literals;

// ---- Resizable window --------------------------------------------------------------------------------

class ResizableWindowTest : public CameraWindowTest {
protected:
    // Gives each test a visible window spanning x 100 to 500 and y 100 to 400. The minimum of 300
    // by 200 leaves 100 points of shrinking in each direction, and the expected frames below are
    // worked out from these numbers.
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        window = std::make_unique<ZAMResizableWindow>(Rect(100, 100, 400, 300), 0);
        window->setMinWidth(300);
        window->setMinHeight(200);
        window->window().orderFront();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is taken down, the reverse of the order in
        // SetUp, so it is destroyed while the simulated environment it was created in still
        // stands.
        window.reset();
        CameraWindowTest::TearDown();
    }
    // A pen's drag from one point to another, released there.
    void dragWith(ZAMVirtualHIDMouse& mouse, Point from, Point to)
    {
        // The single drag event carries the whole distance, so the window sees one jump and no
        // intermediate positions. The release is at the same point and adds no movement.
        press(mouse, from);
        drag(mouse, to);
        release(mouse, to);
    }

    std::unique_ptr<ZAMResizableWindow> window;
};

// Checks the grip by distance from the border of the frame 100..500 by 100..400. Points 2 or 3
// inside an edge grip it, and near two edges they grip the corner; 20 inside the left edge counts
// as the inside, and 2 outside it grips nothing.
TEST_F(ResizableWindowTest, ThePressPointGripsAnEdgeACornerTheInsideOrNothing)
{
    struct Case {
        Point at;
        std::int32_t direction;
    };
    const Case cases[] = {
        {Point(497, 250), ZAMResizableWindow::kRight},
        {Point(103, 103), ZAMResizableWindow::kLeftBottom},
        {Point(497, 397), ZAMResizableWindow::kRightTop},
        {Point(300, 102), ZAMResizableWindow::kBottom},
        {Point(120, 250), ZAMResizableWindow::kInside},
        {Point(98, 250), ZAMResizableWindow::kNone},
    };
    ZAMVirtualHIDMouse& mouse = pen();
    for (const Case& c : cases) {
        press(mouse, c.at);
        EXPECT_EQ(window->direction(), c.direction) << c.at.x << "," << c.at.y;
        // Ends the grip before the next case, so that each press is judged afresh and not as part
        // of a drag still running.
        release(mouse, c.at);
    }
}

TEST_F(ResizableWindowTest, GripsInsideOrOnNothingMoveNothing)
{
    ZAMVirtualHIDMouse& mouse = pen();
    for (Point from : {Point(120, 250), Point(98, 250)}) {
        // The pen travels 60 left and 40 up. A window that followed it would land at (40, 140), so
        // an unchanged frame shows that neither press started a move or a resize.
        dragWith(mouse, from, Point(from.x - 60, from.y + 40));
        EXPECT_EQ(window->frame(), Rect(100, 100, 400, 300));
    }
}

// Each drag overshoots its limit by far, so the expected numbers come from the clamp. The edge
// opposite the held one must stay in place, which means the origin has to be worked out from the
// clamped size and not from the pen's position.
TEST_F(ResizableWindowTest, EdgesStopAtTheMinimumAndTheTargetFrame)
{
    ZAMVirtualHIDMouse& mouse = pen();
    // The left edge dragged far right stops at the minimum width; the right edge stays.
    dragWith(mouse, Point(102, 250), Point(450, 250));
    // The pen moves 348 right, which would leave a width of 52. The minimum of 300 applies, and
    // with the right edge held at 500 the origin becomes 200.
    EXPECT_EQ(window->frame(), Rect(200, 100, 300, 300));
    // The right edge never makes the window wider than the target frame (1920).
    dragWith(mouse, Point(497, 250), Point(5000, 250));
    // The right edge is still at 500 after the first drag, so a press at 497 grips it again. The
    // 4503 points of travel would give a width of 4803, which is cut to 1920.
    EXPECT_EQ(window->frame().width(), 1920);
    EXPECT_EQ(window->frame().minX(), 200);
    // The bottom edge dragged up stops at the minimum height, the top edge stays.
    window->setFrame(Rect(100, 100, 400, 300));
    // Needs the starting frame back, since the earlier drags changed both origin and width. Moving
    // up 278 would leave a height of 22; the minimum of 200 under a top edge at 400 puts the
    // origin at y 200.
    dragWith(mouse, Point(300, 102), Point(300, 380));
    EXPECT_EQ(window->frame(), Rect(100, 200, 400, 200));
}

// A drag belongs to the pen that began it. Presses, moves and releases of another pen must neither
// change the frame nor end the drag, and the mouse registered under the system cursor's identifier
// starts none at all.
TEST_F(ResizableWindowTest, TheSystemCursorsVirtualMouseResizesNothingAndOtherPensCannotTakeTheDrag)
{
    ZAMVirtualHIDMouse& cursor = mice->add(kSystemCursorIdentifier, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    dragWith(cursor, Point(497, 250), Point(600, 250));
    EXPECT_EQ(window->frame(), Rect(100, 100, 400, 300));
    EXPECT_FALSE(window->isDragging());

    ZAMVirtualHIDMouse& first = pen(0x1000);
    ZAMVirtualHIDMouse& second = pen(0x2000);
    press(first, Point(497, 250));
    // This point would grip the left edge if no drag were running, so the unchanged frame below
    // comes from the drag's ownership and not from a press that missed.
    press(second, Point(102, 250));
    drag(second, Point(50, 250));
    EXPECT_EQ(window->frame(), Rect(100, 100, 400, 300)) << "the second pen does not drive the drag";
    drag(first, Point(547, 250));
    // The first pen moved from 497 to 547, so the right edge follows by 50 and the width becomes
    // 450. The second pen's 52 points to the left leave no trace in the origin.
    EXPECT_EQ(window->frame(), Rect(100, 100, 450, 300));
    release(second, Point(50, 250));
    // A release by a pen that does not hold the drag must not end it; it takes the first pen's own
    // release to do so.
    EXPECT_TRUE(window->isDragging());
    release(first, Point(547, 250));
    EXPECT_FALSE(window->isDragging());
}

TEST_F(ResizableWindowTest, APensResizeIsTheDelegatesAnswerWithTheUnheldEdgesInPlace)
{
    // Answers a width of 350 whatever is proposed.
    struct FixedWidth : ZAMWindowResizing {
        // Keeps each proposal, so the test can check what the window asked for separately from
        // what it did with the answer.
        Size windowWillResizeToSize(ZAMWindow&, Size proposed) override
        {
            proposals.push_back(proposed);
            return Size(350, proposed.height);
        }
        std::vector<Size> proposals;
    } delegate;
    window->setResizeDelegate(&delegate);
    ZAMVirtualHIDMouse& mouse = pen();
    // The left edge dragged 100 to the left proposes 500 wide; the right edge stays at 500.
    dragWith(mouse, Point(102, 250), Point(2, 250));
    // One entry is expected, because the helper sends one drag event and then releases at the same
    // point. A second proposal would mean that the release resizes too.
    EXPECT_EQ(delegate.proposals, (std::vector<Size> {Size(500, 300)}));
    // The answer of 350 replaces the proposed 500. The pen holds the left edge, so the right edge
    // stays at 500 and the origin is 500 - 350 = 150, not the 0 that the pen's travel alone would
    // give.
    EXPECT_EQ(window->frame(), Rect(150, 100, 350, 300));
    // The delegate is a local of this test while the window lives until TearDown, so the pointer
    // is withdrawn before the delegate goes out of scope.
    window->setResizeDelegate(nullptr);
}

TEST_F(ResizableWindowTest, TheFullScreenWindowHasNoTitleCloseMiniaturizeOrResizeBits)
{
    // The extra bit 0x100 is none of the named masks. It shows whether a constructor filters out
    // certain bits or drops the whole request.
    const std::uint64_t asked =
        ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask | ZAMWindow::kResizableWindowMask | 0x100;
    ZAMCameraFullScreenWindow onScreen(Rect(0, 0, 300, 200), asked, ZAMCameraFullScreenWindow::OnScreen {});
    // The on-screen variant strips the title, close and resize bits and lets the unrelated bit
    // through, while the plain one below ends with no bits at all, 0x100 included.
    EXPECT_EQ(onScreen.styleMask(), 0x100u);
    ZAMCameraFullScreenWindow plain(Rect(0, 0, 300, 200), asked);
    EXPECT_EQ(plain.styleMask(), 0u);
    EXPECT_TRUE(plain.canBecomeMainWindow());
}

// ---- Modes and lifecycle -----------------------------------------------------------------------------

class CameraLifecycleTest : public CameraWindowTest {
protected:
    // Turns the size of the image area into the size of the whole window: a margin on both sides,
    // plus the controller bar and the title strip in height. By the numbers used in the
    // showing-again test (16 for both margins, 22 and 56 for the rest), 800 by 450 becomes 816 by
    // 544.
    static Size framed(Size base)
    {
        return Size(base.width + 2 * ZAMCameraWindow::kMargin,
            base.height + 2 * ZAMCameraWindow::kMargin + ZAMCameraWindow::kControllerBarHeight +
                ZAMWindow::kTitleStripHeight);
    }
};

// Fixes what a first showing in mode 0 sets up. The frame equals the minimum size, so the user can
// enlarge the window from here but not shrink it.
TEST_F(CameraLifecycleTest, CameraModeZeroOpensAtLevel29WithTheBaseSizeAsMinimumAndAnnotationOn)
{
    ZAMCameraWindow& camera = show(0);
    EXPECT_TRUE(camera.isVisible());
    EXPECT_EQ(camera.cameraMode(), 0);
    EXPECT_EQ(camera.window()->level(), 29);
    EXPECT_EQ(camera.window()->title(), "Camera");
    EXPECT_EQ(camera.resizableWindow().frame().size, framed(Size(800, 450)));
    EXPECT_EQ(camera.resizableWindow().minSize(), framed(Size(800, 450)));
    EXPECT_EQ(camera.scrollViewBackgroundView().frame().size, Size(800, 450));
    EXPECT_TRUE(camera.isAnnotation());
    EXPECT_TRUE(camera.resizableWindow().styleMask() & ZAMWindow::kMiniaturizableWindowMask);
    EXPECT_TRUE(ZAMCameraWindow::isShowWindowShared());
    EXPECT_EQ(ZAMCameraWindowControlling::sharedWindowController(), &camera);
    // No camera chosen yet: the message stands in place of the image.
    EXPECT_FALSE(camera.message().isHidden());
    EXPECT_TRUE(camera.scrollView().isHidden());
}

// Mode 2 differs from mode 0 in level, style bits and starting tool: annotation is off and the
// camera view is in pan/tilt mode. A camera is chosen first, so the disabled buttons below cannot
// be put down to a missing picture.
TEST_F(CameraLifecycleTest, BackgroundSelectionOpensAt103WithoutMiniaturizeAndWithoutRecordingOrAnnotation)
{
    ZAMCameraWindow& camera = show(2, "Background");
    chooseCamera(camera);
    EXPECT_EQ(camera.window()->level(), 103);
    EXPECT_FALSE(camera.resizableWindow().styleMask() & ZAMWindow::kMiniaturizableWindowMask);
    EXPECT_FALSE(camera.isAnnotation());
    EXPECT_TRUE(camera.cameraView().pantiltMode());
    for (int button : {ZAMCameraWindow::kFullScreenButton, ZAMCameraWindow::kSaveButton,
             ZAMCameraWindow::kStartRecButton, ZAMCameraWindow::kTimeLapseButton, ZAMCameraWindow::kStopRecButton,
             ZAMCameraWindow::kPantiltButton, ZAMCameraWindow::kAnnotationButton})
        EXPECT_FALSE(camera.button(button).isEnabled()) << button;
}

// A second showing reuses the open window: mode, title and size are set anew, while the origin,
// the chosen camera and its selection survive.
TEST_F(CameraLifecycleTest, ShowingAgainResizesToTheBaseSizeAndKeepsTheCameraAndTheLevel)
{
    ZAMCameraWindow& camera = show(0);
    chooseCamera(camera);
    ASSERT_TRUE(camera.controller().selectedVideoDeviceUniqueID());
    EXPECT_FALSE(camera.scrollView().isHidden());
    const auto chosen = *camera.controller().selectedVideoDeviceUniqueID();
    const Rect before = camera.resizableWindow().frame();
    camera.resizableWindow().setFrame(Rect(before.origin, Size(1200, 800)));
    // The image area follows a resize at once, without settle: 1200 - 16 = 1184 wide and 800 - 94
    // = 706 high.
    EXPECT_EQ(camera.scrollViewBackgroundView().frame().size, Size(1200 - 16, 800 - 22 - 56 - 16));

    ZAMCameraWindow::showCameraWindowWithModeTitle(1, "Whiteboard camera");
    settle();
    // The origin is the one from before the enlargement; only the size goes back to the base, so
    // the window does not jump across the screen.
    EXPECT_EQ(camera.resizableWindow().frame(), Rect(before.origin, framed(Size(800, 450))));
    EXPECT_EQ(camera.controller().selectedVideoDeviceUniqueID(), chosen);
    EXPECT_EQ(camera.cameraMode(), 1);
    EXPECT_EQ(camera.window()->title(), "Whiteboard camera");
}

TEST_F(CameraLifecycleTest, TheFourByThreeSettingChangesTheBaseSizeAtTheNextShowing)
{
    ZAMCameraWindow& camera = show(0);
    // Changed after the window is open, so the new base size has to come from the showing that
    // follows and not from the first one.
    preferences->setCameraAspectRatio(1);
    ZAMCameraWindow::showCameraWindowWithModeTitle(0, "Camera");
    settle();
    EXPECT_EQ(camera.resizableWindow().minSize(), framed(Size(640, 480)));
}

// The aspect setting shapes the window, but with no camera chosen the picture keeps its own 16:9
// shape and is fitted into the 4:3 area.
TEST_F(CameraLifecycleTest, WithoutACameraThePictureIsSixteenByNineWhateverTheAspectSetting)
{
    preferences->setCameraAspectRatio(1);
    ZAMCameraWindow& camera = show(0);
    EXPECT_EQ(camera.resizableWindow().minSize(), framed(Size(640, 480)));
    EXPECT_EQ(camera.videoDimensions(), Size(800, 450));
    // A 16:9 picture 640 wide is 360 high. Centred in the 480 points of the area it leaves (480 -
    // 360) / 2 = 60 above and below.
    EXPECT_EQ(camera.message().geometry(), QRect(0, 60, 640, 360));
    // The annotation document is looked at after the delayed main-thread work has run and settled;
    // its page is 16:9 as well, not 4:3.
    mainThread.runDelayed();
    settle();
    ASSERT_NE(camera.annotationDocument(), nullptr);
    EXPECT_EQ(camera.annotationDocument()->pageSize(), Size(1920, 1080));
}

// A refusal of the camera answered through the live shell and the whiteboard's edit window.
TEST_F(CameraLifecycleTest, ARefusedCameraClosesTheBackgroundChooserOrLeavesTheFullScreenWhiteboard)
{
    SharedWhiteboard whiteboard;
    provider.syntheticAuthorization().setStatus(platform::MediaType::Video, platform::MediaAuthorization::Denied);
    // Looks the chooser up among Qt's top-level widgets by object name and asks for visibility
    // too, since a closed window may still exist as a widget.
    const auto chooserShown = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "BGSelectWindow" && window->isVisible())
                return true;
        return false;
    };
    // Presses the first button of the alert now open and lets its effects finish. A failed ASSERT
    // inside a lambda leaves just the lambda, so the test itself would go on to its next
    // expectation.
    const auto answerTheAlert = [this] {
        ZAMAlert* alert = ZAMAlert::existAlertWindow();
        ASSERT_NE(alert, nullptr);
        // A match of rfind at position 0 means the message starts with this text; whatever follows
        // it is left open.
        EXPECT_EQ(alert->message().rfind(ZAMAlert::localized("STR_ALERT_MEDIA_PERMISSION_ERROR"), 0), 0u);
        alert->firstButtonAction();
        advance(100ms);
        settle();
    };
    // The static showing calls below take no environment as an argument, so it is set before the
    // first of them.
    ZAMCameraWindow::setSharedEnvironment(environment);

    // Over the background chooser: the alert's OK closes the chooser; the camera window stays closed.
    whiteboard.controller->selectBGButton(nullptr);
    settle();
    ASSERT_TRUE(chooserShown());
    ZAMCameraWindow::showCameraWindowWithModeTitle(2, "Background");
    settle();
    answerTheAlert();
    EXPECT_FALSE(chooserShown());
    EXPECT_FALSE(ZAMCameraWindow::sharedWindowController()->isVisible());

    // In the full-screen whiteboard: the edit window's whiteboard-window button leaves full screen.
    application->setCurrentZAMMode(1);
    // Empties the record, so that the toolbar entry checked below can come from this showing
    // alone.
    journal.clear();
    ZAMCameraWindow::showCameraWindowWithModeTitle(1, "Camera");
    settle();
    // The mode switch has to wait for the answer to the alert; the refusal by itself must not
    // leave full screen.
    EXPECT_FALSE(journal.contains("toolbar.switchWhiteboardMode"));
    answerTheAlert();
    EXPECT_TRUE(journal.contains("toolbar.switchWhiteboardMode"));
    EXPECT_FALSE(ZAMCameraWindow::sharedWindowController()->isVisible());
    // The refusal was judged on no camera in particular: none was chosen yet.
    EXPECT_EQ(provider.syntheticAuthorization().chosenVideoDevice(), std::nullopt);
}

// Two rules of the permission question: the shield sits one level above the whiteboard, and the
// request names the camera chosen before the last close even though the window is not showing a
// camera yet.
TEST_F(CameraLifecycleTest, TheQuestionsShieldLiesAboveTheWhiteboardAndAccessIsAskedForTheCameraUsedLast)
{
    SharedWhiteboard whiteboard;
    const int whiteboardLevel = whiteboard.controller->window()->level();
    ZAMCameraWindow& camera = show(0);
    chooseCamera(camera);
    const auto chosen = camera.controller().selectedVideoDeviceUniqueID();
    ASSERT_TRUE(chosen);
    // The window must be closed and shown again with the status undetermined, because the first
    // showing went through without a question.
    camera.closeCameraWindow();
    settle();

    provider.syntheticAuthorization().setStatus(
        platform::MediaType::Video, platform::MediaAuthorization::NotDetermined);
    ZAMCameraWindow::showCameraWindowWithModeTitle(0, "Camera");
    settle();
    EXPECT_EQ(provider.syntheticAuthorization().chosenVideoDevice(), chosen);
    const auto windows = windowSystem.windows();
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(),
        [&](const auto& window) { return window->isVisible() && window->level() == whiteboardLevel + 1; }))
        << "no shield at level " << whiteboardLevel + 1;
    // Grants the pending request. The window appears as a consequence of the answer, with no
    // further showing call.
    ASSERT_TRUE(provider.syntheticAuthorization().answerRequest(platform::MediaType::Video, true));
    settle();
    EXPECT_TRUE(camera.isVisible());
}

// The two ways of closing leave different states. The close button keeps the last mode, here 1,
// while closeCameraWindow resets it to -1. After the close button the selection is empty, yet the
// camera is remembered for the next showing.
TEST_F(CameraLifecycleTest, TheCameraModeIsMinusOneAfterCloseCameraWindowAndTheLastModeAfterTheCloseButton)
{
    ZAMCameraWindow& camera = show(1);
    chooseCamera(camera);
    const auto chosen = camera.controller().selectedVideoDeviceUniqueID();
    bool closedNotified = false;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMCameraViewWillCloseNotification, [&](const platform::Notification&) { closedNotified = true; });

    camera.resizableWindow().performClose();
    settle();
    EXPECT_FALSE(camera.isVisible());
    EXPECT_EQ(camera.cameraMode(), 1);
    EXPECT_TRUE(closedNotified);
    EXPECT_FALSE(camera.controller().selectedVideoDeviceUniqueID());

    // The next showing chooses the camera used last.
    ZAMCameraWindow::showCameraWindowWithModeTitle(0, "Camera");
    settle();
    EXPECT_TRUE(camera.isVisible());
    EXPECT_EQ(camera.controller().selectedVideoDeviceUniqueID(), chosen);

    camera.closeCameraWindow();
    settle();
    EXPECT_FALSE(camera.isVisible());
    EXPECT_EQ(camera.cameraMode(), -1);
    EXPECT_FALSE(ZAMCameraWindow::isShowWindowShared());
    // The observer refers to a local flag, so it has to be removed before the test returns; the
    // notification center is shared and outlasts it.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// The pending flag stops a showing in two states: before any controller exists, where none may be
// created, and after a close, where the existing one must stay hidden.
TEST_F(CameraLifecycleTest, AShowIsIgnoredWhileARecordingCloseIsPending)
{
    ZAMCameraWindow::setCameraWindowClosing(true);
    ZAMCameraWindow::setSharedEnvironment(environment);
    ZAMCameraWindow::showCameraWindowWithModeTitle(0, "Camera");
    settle();
    EXPECT_EQ(ZAMCameraWindow::sharedWindowController(), nullptr);
    // The flag has to be cleared before the normal showing, or the window needed for the second
    // half would not appear.
    ZAMCameraWindow::setCameraWindowClosing(false);

    ZAMCameraWindow& camera = show(0);
    camera.closeCameraWindow();
    ZAMCameraWindow::setCameraWindowClosing(true);
    ZAMCameraWindow::showCameraWindowWithModeTitle(0, "Camera");
    settle();
    EXPECT_FALSE(camera.isVisible());
}

// Width and height are limited separately: 2500 is cut to the screen's 1920, while 700 is below
// 1080 and stays. The notification is handled directly, so no settle is needed before the checks.
TEST_F(CameraLifecycleTest, AfterAScreenChangeATooWideWindowGetsTheFramesWidth)
{
    ZAMCameraWindow& camera = show(0);
    camera.resizableWindow().setFrame(Rect(300, 100, 2500, 700));
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ZAMDidChangeScreenParametersNotification, nullptr);
    EXPECT_EQ(camera.resizableWindow().frame().width(), 1920);
    EXPECT_EQ(camera.resizableWindow().frame().height(), 700);
    EXPECT_EQ(camera.resizableWindow().maxSize(), Size(1920, 1080));
}

TEST_F(CameraLifecycleTest, RightAfterTheWindowChangedScreensAResizeToTheVisibleFrameIsRefusedOnce)
{
    // Two screens side by side: the first covers x 0 to 1920, the second starts at 1920. Moving
    // the origin to x 2000 therefore changes screens, and returning to 100 changes them again.
    screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1),
        platform::ScriptedScreenProvider::screen(Rect(1920, 0, 1280, 1024), 2)});
    ZAMCameraWindow& camera = show(0);
    platform::Window& window = camera.resizableWindow().window();
    // Read once before the moves and used for each later request, so it is the same size that is
    // taken, refused and taken again.
    const Size visible = ZAMScreenManager::sharedManager().visibleFrame().size;
    // Before any screen change the window manager's resize is taken.
    camera.resizableWindow().setFrameOrigin(Point(0, 0));
    const Rect shown = window.frame();
    windowSystem.setFrameBySystem(window, Rect(shown.origin, visible));
    EXPECT_EQ(window.frame().size, visible);
    // Goes back to the ordinary size, so that a refused resize can later be told from an accepted
    // one by the size alone.
    windowSystem.setFrameBySystem(window, shown);
    ASSERT_EQ(window.frame(), shown);

    // Onto the second screen: the same resize is refused once, then taken.
    camera.resizableWindow().setFrameOrigin(Point(2000, 100));
    EXPECT_TRUE(camera.isWindowDidChangeScreen());
    const Rect moved = window.frame();
    windowSystem.setFrameBySystem(window, Rect(moved.origin, visible));
    EXPECT_EQ(window.frame().size, moved.size);
    // The refusal clears the flag as it is used. That is why the identical request on the next
    // line goes through.
    EXPECT_FALSE(camera.isWindowDidChangeScreen());
    windowSystem.setFrameBySystem(window, Rect(moved.origin, visible));
    EXPECT_EQ(window.frame().size, visible);

    // Any other resize after a change is taken, and spends the refusal.
    camera.resizableWindow().setFrame(Rect(100, 100, moved.width(), moved.height()));
    EXPECT_TRUE(camera.isWindowDidChangeScreen());
    // A size of 1000 by 700 does not match the visible frame, so it is taken although the flag is
    // set, and it clears the flag. The full-size request after it is then accepted at the first
    // attempt.
    windowSystem.setFrameBySystem(window, Rect(100, 100, 1000, 700));
    EXPECT_EQ(window.frame().size, Size(1000, 700));
    windowSystem.setFrameBySystem(window, Rect(100, 100, visible.width, visible.height));
    EXPECT_EQ(window.frame().size, visible);
    EXPECT_EQ(camera.scrollViewBackgroundView().frame().width(), visible.width - 2 * ZAMCameraWindow::kMargin)
        << "the views follow the system's resize";
}

// Covers both ways of losing key status: another window of the application takes it, or no window
// of the application has it. The panel is opened anew in each round because the round before
// closed it.
TEST_F(CameraLifecycleTest, ThePictureQualityPanelClosesWhenItStopsBeingKey)
{
    ZAMCameraWindow& camera = show(0);
    for (const bool byTheDesktop : {false, true}) {
        camera.uvcAction(&camera.button(ZAMCameraWindow::kUVCButton));
        ASSERT_TRUE(camera.uvcWindowController().isVisible());
        EXPECT_TRUE(camera.uvcWindowController().window().window().isKeyWindow()) << "the panel takes the focus";
        if (byTheDesktop)
            windowSystem.focusBySystem(nullptr); // another program becomes active
        else
            camera.makeKeyAndOrderFront(); // the camera window is clicked
        EXPECT_FALSE(camera.uvcWindowController().isVisible()) << byTheDesktop;
    }
    EXPECT_TRUE(QuillanApplicationClass::hasCameraWindowFocus()) << "the camera window became key";
}

TEST_F(CameraLifecycleTest, MovingTheWindowClosesThePictureQualityPanel)
{
    ZAMCameraWindow& camera = show(0);
    camera.uvcAction(&camera.button(ZAMCameraWindow::kUVCButton));
    ASSERT_TRUE(camera.uvcWindowController().isVisible());
    // One above the camera window's level of 29 in mode 0, so the panel stays in front of the
    // window it belongs to.
    EXPECT_EQ(camera.uvcWindowController().window().window().level(), 30);
    camera.resizableWindow().setFrameOrigin(Point(40, 60));
    EXPECT_FALSE(camera.uvcWindowController().isVisible());
}

TEST_F(CameraLifecycleTest, TheFocusFrameIsLightBlueWithFocusAndGreyWithout)
{
    ZAMCameraWindow& camera = show(0);
    ZAMCameraWindowContentView& content = camera.contentView();
    const Rect background = camera.scrollViewBackgroundView().frame();
    // A point on the 4-point frame 2 points outside the image area's left edge.
    const QPoint onFrame(static_cast<int>(background.minX() - 2), content.height() / 2 - 40);
    for (bool focus : {false, true}) {
        QuillanApplicationClass::setHasCameraWindowFocus(focus);
        const QImage picture = content.grab().toImage();
        // The widget's point is used directly as a pixel position, which fits as long as the
        // grabbed picture has a device pixel ratio of 1.
        EXPECT_EQ(picture.pixelColor(onFrame), focus ? QColor(50, 175, 255) : QColor(127, 127, 127)) << focus;
    }
    // The focus flag is static and would otherwise carry over into whatever runs next.
    QuillanApplicationClass::setHasCameraWindowFocus(false);
}

TEST_F(CameraLifecycleTest, ThePopUpButtonListsTheCamerasAndAPensChoiceShowsThePicture)
{
    ZAMCameraWindow& camera = show(0);
    const QString noCamera = camera.message().text();
    EXPECT_FALSE(noCamera.isEmpty());
    // A text equal to the key would mean that the lookup of the localized string had failed.
    EXPECT_NE(noCamera, "STR_ALERT_CAMERA_ERROR") << "the message has a text";
    ASSERT_TRUE(camera.scrollView().isHidden());

    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    ZAMPopUpButton& popUp = camera.devicesPopUpButton();
    const Rect button = popUp.convertRectToScreen(popUp.bounds());
    click(mouse, Point(button.midX(), button.midY()));
    settle();
    ASSERT_TRUE(popUp.menuController().window().window().isVisible()) << "the button opens its menu";
    std::vector<std::string> titles;
    for (const ZAMPopUpMenuButton* row : popUp.itemArray())
        titles.push_back(row->title());
    // The list starts with an untitled row, so the first camera is at index 1, the row clicked
    // below.
    EXPECT_THAT(titles, testing::ElementsAre("", "Document Camera"));

    advance(600ms);
    // The row's screen position is taken while the menu is open, since the click has to land where
    // the row is shown.
    const Rect row = popUp.itemArray()[1]->convertRectToScreen(popUp.itemArray()[1]->bounds());
    click(mouse, Point(row.midX(), row.midY()));
    advance(140ms); // the chosen row blinks before its action runs
    settle();
    EXPECT_FALSE(popUp.menuController().window().window().isVisible());
    EXPECT_EQ(camera.controller().selectedVideoDeviceUniqueID(),
        provider.devicesWithMediaType(platform::MediaType::Video).at(0)->uniqueID());
    EXPECT_FALSE(camera.scrollView().isHidden());
    EXPECT_TRUE(camera.message().isHidden());
    EXPECT_EQ(popUp.selectedItem(), popUp.itemArray()[1]);
}

// ---- Actions -----------------------------------------------------------------------------------------

class CameraActionsTest : public CameraWindowTest {
protected:
    // Loads the ranges that the actions read. Roll starts at 0 between -180 and 180; zoom starts
    // at its maximum of 500, with a minimum and default of 100 and steps of 10, so a first zoom in
    // already stands at the limit.
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        uvc.set(kRoll, UVC_GET_MIN, int16Bytes(-180));
        uvc.set(kRoll, UVC_GET_MAX, int16Bytes(180));
        uvc.set(kRoll, UVC_GET_CUR, int16Bytes(0));
        uvc.set(kPrivacy, UVC_GET_CUR, {0});
        uvc.set(kZoom, UVC_GET_MIN, int16Bytes(100));
        uvc.set(kZoom, UVC_GET_MAX, int16Bytes(500));
        uvc.set(kZoom, UVC_GET_RES, int16Bytes(10));
        uvc.set(kZoom, UVC_GET_DEF, int16Bytes(100));
        uvc.set(kZoom, UVC_GET_CUR, int16Bytes(500));
    }
    ZAMCameraWindow& shownWithCamera()
    {
        ZAMCameraWindow& camera = show(0);
        chooseCamera(camera);
        // Opening the window and choosing the camera may send control values too. Dropping them
        // here means that the recorded sets belong to the action under test.
        uvc.sets.clear();
        return camera;
    }
};

// Each action picks its target from the present state: 0 goes to 180 and back to 0 for the roll, 0
// to 1 and back for the freeze.
TEST_F(CameraActionsTest, RollTogglesBetweenZeroAndOneEightyAndFreezeBetweenZeroAndOne)
{
    ZAMCameraWindow& camera = shownWithCamera();
    camera.rollAction(nullptr);
    camera.rollAction(nullptr);
    EXPECT_EQ(uvc.setsOf(kRoll), (std::vector<platform::Bytes> {int16Bytes(180), int16Bytes(0)}));
    camera.freezeAction(nullptr);
    camera.freezeAction(nullptr);
    EXPECT_EQ(uvc.setsOf(kPrivacy), (std::vector<platform::Bytes> {{1}, {0}}));
    // The control tool bar's notification runs the same action.
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMCameraViewWillRollNotification, nullptr);
    // Two rolls have brought the value back to 0, so a third one, now triggered by the
    // notification, has to send 180 again.
    EXPECT_EQ(uvc.setsOf(kRoll).back(), int16Bytes(180));
}

// At a hardware limit the action sends the limit value again and does not switch to software zoom:
// the magnification stays 1.0 and no zoom notification is posted. Software zoom takes over when
// the preference asks for it.
TEST_F(CameraActionsTest, HardwareZoomStaysAtTheLimitsAndForciblySoftzoompanZoomsInSoftware)
{
    ZAMCameraWindow& camera = shownWithCamera();
    int zoomNotifications = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMCameraZoomingChangedNotification, [&](const platform::Notification&) { ++zoomNotifications; });

    camera.zoomInAction(nullptr);
    EXPECT_EQ(uvc.setsOf(kZoom), std::vector<platform::Bytes> {int16Bytes(500)});
    uvc.set(kZoom, UVC_GET_CUR, int16Bytes(100));
    camera.zoomOutAction(nullptr);
    EXPECT_EQ(uvc.setsOf(kZoom).back(), int16Bytes(100));
    EXPECT_EQ(camera.cameraView().magnification(), 1.0);
    EXPECT_EQ(zoomNotifications, 0);

    preferences->setForciblySoftzoompanImmediateSave(1, false);
    uvc.sets.clear();
    camera.zoomInAction(nullptr);
    // With the preference on, the device receives nothing. One step in raises the magnification
    // from 1.0 to 1.25 and is announced once.
    EXPECT_TRUE(uvc.setsOf(kZoom).empty());
    EXPECT_EQ(camera.cameraView().magnification(), 1.25);
    EXPECT_EQ(zoomNotifications, 1);
    camera.zoomDefaultAction(nullptr);
    EXPECT_EQ(camera.cameraView().magnification(), 1.0);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// The magnifier needs annotation, so from pan/tilt it switches annotation on for a while and
// remembers that it did. Both ending and cancelling then return to pan/tilt.
TEST_F(CameraActionsTest, AMagnifierFromPanTiltTurnsAnnotationOnUntilTheLoupeOpensOrItIsCancelled)
{
    ZAMCameraWindow& camera = shownWithCamera();
    camera.pantiltAction(nullptr);
    ASSERT_FALSE(camera.isAnnotation());
    EXPECT_TRUE(camera.cameraView().pantiltMode());

    camera.magnifierAction(nullptr);
    EXPECT_TRUE(camera.isAnnotation());
    EXPECT_TRUE(camera.isPantiltMagifier());
    camera.endMagnifier();
    EXPECT_FALSE(camera.isAnnotation());

    camera.magnifierAction(nullptr);
    EXPECT_TRUE(camera.isAnnotation());
    camera.cancelMagnifier();
    EXPECT_FALSE(camera.isAnnotation());
    EXPECT_FALSE(camera.isPantiltMagifier());

    // Started while annotating, the magnifier leaves annotation on.
    camera.annotationAction(nullptr);
    camera.magnifierAction(nullptr);
    EXPECT_FALSE(camera.isPantiltMagifier());
    camera.cancelMagnifier();
    EXPECT_TRUE(camera.isAnnotation());
}

TEST_F(CameraActionsTest, ALoupeOverTheBackgroundSelectionGivesThePensBackToTheMouse)
{
    // The loupe's end of the magnifier: over the background selection without annotation the pens give way to
    // the mouse; in the other modes the pen mode stays.
    const struct {
        std::int32_t mode;
        int penModeAfter;
    } cases[] = {{2, 0}, {0, 2}};
    for (const auto& c : cases) {
        ZAMCameraWindow& camera = show(c.mode);
        chooseCamera(camera);
        // Mode 0 opens with annotation on and mode 2 without it. Turning it off here gives both
        // cases the same start, so the camera mode alone decides the result.
        if (camera.isAnnotation())
            camera.pantiltAction(nullptr);
        ASSERT_FALSE(camera.isAnnotation()) << "camera mode " << c.mode;
        // Set just before the call, so the value read afterwards shows what endMagnifier did: 0 in
        // mode 2, and an untouched 2 in mode 0.
        mice->mode = 2;
        camera.endMagnifier();
        EXPECT_EQ(mice->mode, c.penModeAfter) << "camera mode " << c.mode;
        camera.closeCameraWindow();
        settle();
    }
}

TEST_F(CameraActionsTest, HeadButtonsZoomOnlyTheCameraShown)
{
    ZAMCameraWindow& camera = shownWithCamera();
    EXPECT_TRUE(camera.controller().isButtonMonitorRunning());
    // Posts what the button monitor would report for a camera head. The name hides the fixture's
    // pen press within this test. Status 1 zooms in, 2 zooms out and 3 is the record button; the
    // location tells which camera was touched.
    const auto press = [](std::int64_t status, std::uint32_t location) {
        platform::NotificationCenter::defaultCenter().postNotificationName(VykButtonStatusDidChangeNotification,
            nullptr,
            {{"buttonStatus", platform::Value(status)}, {"locationID", platform::Value(std::int64_t(location))},
                {"venderID", platform::Value(std::int64_t(platform::MakerUsbIdentity::VendorID))},
                {"productID", platform::Value(std::int64_t(0x0104))}});
    };
    // The chosen camera must have the same location, vendor and product as the posted
    // notifications, or the presses below would be ignored for the wrong reason.
    ASSERT_EQ(camera.controller().selectedVideoDeviceUniqueID(),
        platform::usbVideoUniqueID(kCameraLocation, platform::MakerUsbIdentity::VendorID, 0x0104));

    press(1, kCameraLocation + 0x1000); // another camera
    press(3, kCameraLocation); // the record button
    EXPECT_TRUE(uvc.setsOf(kZoom).empty());
    // Rebuilds the value from two bytes, low byte first: 0xF4 and 0x01 give 244 + 256 = 500. An
    // index that does not exist throws, so the number of sets is asserted before each use.
    const auto zoomSet = [&](std::size_t index) {
        const platform::Bytes bytes = uvc.setsOf(kZoom).at(index);
        return std::int16_t(bytes.at(0) | bytes.at(1) << 8);
    };
    press(2, kCameraLocation); // zoom out from the maximum
    ASSERT_EQ(uvc.setsOf(kZoom).size(), 1u);
    EXPECT_LT(zoomSet(0), 500);
    // Moves the simulated camera to its minimum, so that a zoom in has room and must send more
    // than 100.
    uvc.set(kZoom, UVC_GET_CUR, int16Bytes(100));
    press(1, kCameraLocation); // zoom in from the minimum
    ASSERT_EQ(uvc.setsOf(kZoom).size(), 2u);
    EXPECT_GT(zoomSet(1), 100);

    camera.closeCameraWindow();
    settle();
    // Closing stops the monitor, and a press posted afterwards must not reach the camera even
    // though the controller object still exists.
    EXPECT_FALSE(camera.controller().isButtonMonitorRunning());
    uvc.sets.clear();
    press(1, kCameraLocation);
    EXPECT_TRUE(uvc.setsOf(kZoom).empty());
}

// Follows the companion programs through several showings. Those ended at a showing are remembered
// and started again at the close, and while the window stays open a further showing ends no more.
TEST_F(CameraLifecycleTest, ButtonCompanionsEndOnceWhileTheWindowIsOpenAndStartAgainAtTheClose)
{
    companions = {"/opt/maker/companion"};
    // Process 20 alone qualifies: 21 runs another program, and 22 runs the right one under a
    // different user.
    processes.processes = {{20, processes.user, "/opt/maker/companion"}, {21, processes.user, "/usr/bin/other"},
        {22, processes.user + 1, "/opt/maker/companion"}};
    ZAMCameraWindow& camera = show(0);
    EXPECT_EQ(processes.signalled, std::vector<pid_t> {20});
    processes.processes.push_back({23, processes.user, "/opt/maker/companion"});
    show(0); // a second showing while open ends none
    EXPECT_EQ(processes.signalled, std::vector<pid_t> {20});
    EXPECT_TRUE(processes.launched.empty());
    camera.closeCameraWindow();
    settle();
    EXPECT_EQ(processes.launched, std::vector<std::filesystem::path> {"/opt/maker/companion"});

    // A showing that found none looks again at the next one; a close with none ended starts none.
    processes.processes = {};
    processes.launched.clear();
    show(0);
    camera.closeCameraWindow();
    settle();
    EXPECT_TRUE(processes.launched.empty());
    processes.processes = {{24, processes.user, "/opt/maker/companion"}};
    show(0);
    // The list of signalled processes was not emptied since the first showing, so 20 is still in
    // it and 24 is the new entry. Process 23, added while the window was open, was not signalled.
    EXPECT_EQ(processes.signalled, (std::vector<pid_t> {20, 24}));

    // An empty list touches nothing.
    camera.closeCameraWindow();
    settle();
    // Both records are cleared together with the list, so the empty results below speak for this
    // last showing and close alone.
    companions.clear();
    processes.signalled.clear();
    processes.launched.clear();
    show(0);
    camera.closeCameraWindow();
    settle();
    EXPECT_TRUE(processes.signalled.empty());
    EXPECT_TRUE(processes.launched.empty());
}

} // namespace
} // namespace camera_window_test
