/*
 * Tests the control bar that appears when a camera window goes full screen. The bar learns of its
 * camera only through notifications: the posted object goes through a resolver, which yields the
 * controls to ask and to act on, and a close notification lets go of them again. A fake stands in
 * for the camera window, and the tests change its answers, press the bar's actions and count the
 * notifications that follow. Delays are checked by moving the time on with advance().
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"
#include "04_Quillan/Window/ZAMButton.h"

namespace camera_window_test {
namespace {

using namespace std::chrono_literals;

// The camera window as the bar sees it.
class FakeControls : public ControlsInfo {
public:
    bool canUVC() const override { return uvc; }
    bool canRoll() const override { return true; }
    bool canZoomIn() const override { return true; }
    bool canZoomOut() const override { return false; }
    bool canAutoFocus() const override { return true; }
    bool canFreeze() const override { return true; }
    bool canCapture() const override { return capture; }
    bool canRecording() const override { return true; }
    bool isRecording() const override { return recording; }
    bool isAnnotation() const override { return true; }
    bool isPantiltMagifier() const override { return false; }
    void uvcAction(ZAMButton*) override {}
    void closeSubPanel() override { ++subPanelCloses; }
    void closeTextEditWindow() override {}
    Rect cameraWindowScreenFrame() const override { return screen; }
    bool timeLapse() const override { return lapse; }
    void setTimeLapse(bool timeLapse) override { lapse = timeLapse; }
    bool annotation() const override { return true; }
    void setAnnotation(bool) override {}

    // The answers that tests change. A change here tells the bar nothing by itself; it sees the
    // new value when it next asks.
    bool uvc = true;
    bool capture = true;
    bool recording = false;
    bool lapse = false;
    int subPanelCloses = 0;
    Rect screen = Rect(0, 0, 1920, 1080);
};

class ControlBarTest : public CameraWindowTest {
protected:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        bar = std::make_unique<ZAMCameraControllerWindowController>();
        bar->setControlsResolver([this](const void* object) -> ControlsInfo* {
            // The notification carries a bare address, so both sides cast to ControlsInfo first
            // and compare the same pointer. Any other object resolves to null.
            return object == static_cast<const void*>(static_cast<ControlsInfo*>(&controls)) ? &controls : nullptr;
        });
    }
    void TearDown() override
    {
        // The bar goes first, while the fixture it was set up in is still whole.
        bar.reset();
        CameraWindowTest::TearDown();
    }
    void enterFullScreen(const void* object)
    {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            ZAMCameraViewWillFullScreenNotification, object);
        // Runs the work that is already due without letting time pass.
        advance(0ms);
    }
    // Counts the posts of a notification while it lives.
    struct Counter {
        explicit Counter(const char* name, std::function<void()> each = {})
            : token(platform::NotificationCenter::defaultCenter().addObserver(
                  name, [this, each](const platform::Notification&) {
                      // The observer holds the address of this object, so a Counter must not be
                      // copied or moved. The extra function runs inside the post, after the count
                      // has gone up.
                      ++count;
                      if (each)
                          each();
                  }))
        {
        }
        ~Counter() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
        // Declared before the token and so set to zero before the observer is registered.
        int count = 0;
        platform::NotificationCenter::Token token;
    };

    FakeControls controls;
    std::unique_ptr<ZAMCameraControllerWindowController> bar;
};

TEST_F(ControlBarTest, TheBarIsCentredThirtyPointsAboveTheCameraScreensBottom)
{
    int other = 0;
    enterFullScreen(&other);
    EXPECT_EQ(bar->controls(), nullptr) << "an object that is no camera window is not taken";

    // A screen to the right of the first one, so a bar placed without the screen's origin would
    // show up. A bar 400 wide, for example, would start at 1920 + (1280 - 400) / 2 = 2360.
    controls.screen = Rect(1920, 0, 1280, 1024);
    enterFullScreen(static_cast<ControlsInfo*>(&controls));
    EXPECT_EQ(bar->controls(), &controls);
    const Rect frame = bar->window().frame();
    EXPECT_EQ(frame.minX(), 1920 + (1280 - frame.width()) / 2);
    EXPECT_EQ(frame.minY(), 30);
    EXPECT_TRUE(bar->window().window().isVisible());
    EXPECT_EQ(bar->window().window().level(), 31);
    // The fake reports isAnnotation() as true, and the bar takes this over when it appears.
    EXPECT_TRUE(bar->button(ZAMCameraControllerWindowController::kAnnotationButton).state() == 1);

    // The close is posted without an object and still counts for the camera being shown.
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMCameraViewWillCloseNotification, nullptr);
    EXPECT_EQ(bar->controls(), nullptr);
    EXPECT_FALSE(bar->window().window().isVisible());
}

TEST_F(ControlBarTest, RecordAndTimeLapseDoNothingWhileRecording)
{
    enterFullScreen(static_cast<ControlsInfo*>(&controls));
    // Set after the bar has appeared, so the actions have to ask for the state at the moment of
    // the press.
    controls.recording = true;
    Counter started(ZAMCameraViewWillStartRecordingNotification);
    bar->startRecordingAction(nullptr);
    bar->timeLapseAction(nullptr);
    EXPECT_EQ(started.count, 0);
    EXPECT_FALSE(controls.lapse);
}

TEST_F(ControlBarTest, TimeLapseSetsItsFlagBeforeTheRecordNotification)
{
    enterFullScreen(static_cast<ControlsInfo*>(&controls));
    bool lapseWhenPosted = false;
    // The flag is read while the notification is being posted. Read afterwards, it would be true
    // in either order.
    Counter started(ZAMCameraViewWillStartRecordingNotification, [&] { lapseWhenPosted = controls.lapse; });
    bar->timeLapseAction(nullptr);
    EXPECT_EQ(started.count, 1);
    EXPECT_TRUE(lapseWhenPosted);
}

TEST_F(ControlBarTest, CaptureWithoutCanCapturePostsNothingButRefreshesTheButton)
{
    enterFullScreen(static_cast<ControlsInfo*>(&controls));
    ZAMButton& capture = bar->button(ZAMCameraControllerWindowController::kCaptureButton);
    ASSERT_TRUE(capture.isEnabled());
    // The button still shows the old answer at this point; the action asks again, posts nothing
    // and brings the button up to date.
    controls.capture = false;
    Counter captured(ZAMCameraImageWillCaptureNotification);
    bar->captureAction(nullptr);
    advance(0ms);
    EXPECT_EQ(captured.count, 0);
    EXPECT_FALSE(capture.isEnabled());
}

TEST_F(ControlBarTest, ADeviceChangeDisablesPictureQualityForOneSecond)
{
    enterFullScreen(static_cast<ControlsInfo*>(&controls));
    ZAMButton& quality = bar->button(ZAMCameraControllerWindowController::kUVCButton);
    ASSERT_TRUE(quality.isEnabled());
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ZAMCameraViewDeviceDidChangeNotification, nullptr);
    advance(0ms);
    EXPECT_FALSE(quality.isEnabled());
    // 900 ms after the change is still within the second; the next step reaches 1100 ms and is
    // past it.
    advance(900ms);
    EXPECT_FALSE(quality.isEnabled());
    advance(200ms);
    EXPECT_TRUE(quality.isEnabled());
}

TEST_F(ControlBarTest, DraggedOffTheScreenTheBarReturnsAFifthOfASecondLater)
{
    enterFullScreen(static_cast<ControlsInfo*>(&controls));
    platform::Window& window = bar->window().window();
    window.setFrameOrigin(Point(-300, 500));
    EXPECT_GT(controls.subPanelCloses, 0);
    advance(100ms);
    EXPECT_EQ(window.frame().minX(), -300);
    window.setFrameOrigin(Point(-320, 500)); // still moving: the 0.2 s start again
    // This is 250 ms after the first move but only 150 ms after the second, so a wait that had not
    // started again would already have moved the bar back.
    advance(150ms);
    EXPECT_EQ(window.frame().minX(), -320);
    advance(100ms);
    // Now 250 ms after the last move. Only x is corrected, to the screen's left edge; y stays at
    // 500.
    EXPECT_EQ(window.frame().origin, Point(0, 500));
}

TEST_F(ControlBarTest, OnlyTheRecordingAndOperationButtonsShowAnOnState)
{
    using Bar = ZAMCameraControllerWindowController;
    for (int index = 0; index < Bar::kButtonCount; ++index) {
        SCOPED_TRACE(index);
        ZAMButton& button = bar->button(index);
        // Every button is given the on state, so the difference below comes from the cell alone.
        // No camera is needed for this.
        button.setState(1);
        EXPECT_EQ(button.cell().isOn(),
            index == Bar::kStartRecButton || index == Bar::kTimeLapseButton || index == Bar::kPantiltButton ||
                index == Bar::kAnnotationButton);
    }
}

} // namespace
} // namespace camera_window_test
