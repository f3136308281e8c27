/*
 * Runs the camera settings panel on a real ZAMUVCController whose camera replies are scripted
 * through uvc. The fixture first scripts ranges and current values, then builds the controller,
 * gives it to the panel and lets updateControls fill the sliders. Tests move a slider, call its
 * action and read back what reached the camera with setsOf. Tests that depend on time step it with
 * advance, and the last one sends pen presses to the slider itself.
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/Camera/ZAMUVCWindowController.h"
#include "04_Quillan/Window/ZAMButton.h"

namespace camera_window_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kUnit = 5;
constexpr std::uint8_t kBrightness = 0x02;
constexpr std::uint8_t kContrast = 0x03;
constexpr std::uint8_t kWhiteBalance = 0x0A;
// Selectors are numbered per entity, which is why the scripted replies are registered together
// with kUnit.
constexpr std::uint8_t kWhiteBalanceAuto = 0x0B;

class UVCPanelTest : public CameraWindowTest {
protected:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        const auto range = [this](std::uint8_t selector, int min, int max, int def, int cur) {
            uvc.set(selector, UVC_GET_MIN, int16Bytes(min), kUnit);
            uvc.set(selector, UVC_GET_MAX, int16Bytes(max), kUnit);
            uvc.set(selector, UVC_GET_DEF, int16Bytes(def), kUnit);
            uvc.set(selector, UVC_GET_RES, int16Bytes(1), kUnit);
            uvc.set(selector, UVC_GET_CUR, int16Bytes(cur), kUnit);
        };
        // Each current value differs from its default, so a reset can be told apart from an
        // untouched control.
        range(kContrast, 0, 100, 50, 40);
        range(kBrightness, -64, 64, 0, 10);
        range(kWhiteBalance, 2800, 6500, 4600, 5000);
        uvc.set(kWhiteBalanceAuto, UVC_GET_CUR, {1}, kUnit);
        controller = std::make_unique<ZAMUVCController>(kCameraLocation, uvc.usb);
        panel = std::make_unique<ZAMUVCWindowController>();
        panel->setUVCController(controller.get());
        panel->updateControls();
        // Forgets writes made while setting up, so setsOf reports just those of the test.
        uvc.sets.clear();
    }
    void TearDown() override
    {
        // The panel holds a plain pointer to the controller and must go first.
        panel.reset();
        controller.reset();
        CameraWindowTest::TearDown();
    }

    std::unique_ptr<ZAMUVCController> controller;
    std::unique_ptr<ZAMUVCWindowController> panel;
};

TEST_F(UVCPanelTest, SlidersTakeTheControlsRangesAndAutomaticWhiteBalanceDisablesItsSlider)
{
    EXPECT_EQ(panel->contrastSlider().minimum(), 0);
    EXPECT_EQ(panel->contrastSlider().maximum(), 100);
    EXPECT_EQ(panel->contrastSlider().value(), 40);
    EXPECT_TRUE(panel->contrastSlider().isEnabled());
    EXPECT_EQ(panel->brightnessSlider().value(), 10);
    EXPECT_EQ(panel->whiteBalanceAutoButton().state(), 1);
    EXPECT_FALSE(panel->whiteBalanceSlider().isEnabled());
    EXPECT_TRUE(panel->whiteBalanceImagesNormal());

    // Returns the panel to its state without a camera: disabled sliders with the placeholder range
    // -1 to 1.
    panel->initControls();
    EXPECT_FALSE(panel->contrastSlider().isEnabled());
    EXPECT_EQ(panel->contrastSlider().minimum(), -1);
    EXPECT_EQ(panel->contrastSlider().maximum(), 1);
    EXPECT_FALSE(panel->whiteBalanceAutoButton().isEnabled());
}

TEST_F(UVCPanelTest, AValueOutsideTheControlsRangeIsClampedBeforeItIsSentAndStored)
{
    ZAMSlider& slider = panel->contrastSlider();
    // Widened past the control's 0 to 100 so that the slider lets 150 and -20 through and the
    // panel has to do the clamping.
    slider.setRange(-50, 200);
    for (auto [value, sent] : {std::pair {150, 100}, {-20, 0}, {70, 70}}) {
        slider.setValue(value);
        panel->contrastSliderAction();
        EXPECT_EQ(uvc.setsOf(kContrast).back(), int16Bytes(sent)) << value;
        EXPECT_EQ(panel->contrastValue(), sent);
    }
}

TEST_F(UVCPanelTest, ResetWithAutomaticWhiteBalanceOnResetsContrastAndBrightnessOnly)
{
    panel->resetButtonAction();
    EXPECT_EQ(uvc.setsOf(kContrast), std::vector<platform::Bytes> {int16Bytes(50)});
    EXPECT_EQ(uvc.setsOf(kBrightness), std::vector<platform::Bytes> {int16Bytes(0)});
    EXPECT_TRUE(uvc.setsOf(kWhiteBalance).empty());
    EXPECT_TRUE(uvc.setsOf(kWhiteBalanceAuto).empty());
    EXPECT_EQ(panel->contrastValue(), 50);

    // Only the camera's reply changes here; the panel is not told. The reset must therefore read
    // the automatic mode again before it decides to send 4600.
    uvc.set(kWhiteBalanceAuto, UVC_GET_CUR, {0}, kUnit);
    panel->resetButtonAction();
    EXPECT_EQ(uvc.setsOf(kWhiteBalance), std::vector<platform::Bytes> {int16Bytes(4600)});
    EXPECT_TRUE(panel->whiteBalanceSlider().isEnabled());
}

// Checks come at whole seconds after showing. The action is at 0.6 s, so the check at 1.0 s is too
// early to act on the brightness change, while the one at 2.0 s comes 1.4 s after it and closes
// the panel.
TEST_F(UVCPanelTest, AnOutsideChangeClosesThePanelOneSecondAfterTheLastAction)
{
    panel->showWindow();
    EXPECT_TRUE(panel->isVisible());
    advance(600ms);
    panel->contrastSlider().setValue(30);
    panel->contrastSliderAction();
    // The camera changes its brightness by itself.
    uvc.set(kBrightness, UVC_GET_CUR, int16Bytes(-20), kUnit);
    advance(800ms); // the check at 1.0 s comes 0.4 s after the action
    EXPECT_TRUE(panel->isVisible());
    advance(1000ms); // the check at 2.0 s
    EXPECT_FALSE(panel->isVisible());
    // Closing also lets go of the controller, so code using the panel afterwards must expect null.
    EXPECT_EQ(panel->UVCController(), nullptr);
}

// Five seconds span several checks, and none may take the panel's own contrast write for a change
// from outside.
TEST_F(UVCPanelTest, ThePanelsOwnChangesDoNotCloseIt)
{
    panel->showWindow();
    panel->contrastSlider().setValue(90);
    panel->contrastSliderAction();
    advance(5s);
    EXPECT_TRUE(panel->isVisible());
}

// The second pen is refused while the first still holds the slider. Once the first lets go, the
// same pen is accepted without any advance of time, so the release ends the refusal early.
TEST_F(UVCPanelTest, ASecondPenPressWithinTwoSecondsIsIgnored)
{
    panel->window().window().setFrameOrigin(Point(400, 400));
    panel->showWindow();
    ZAMSlider& slider = panel->contrastSlider();
    // Computed after the window has been moved, since pens press at screen coordinates.
    const Rect onScreen = slider.convertRectToScreen(slider.bounds());
    const Point middle(onScreen.midX(), onScreen.midY());
    ZAMVirtualHIDMouse& first = pen(0x1000);
    ZAMVirtualHIDMouse& second = pen(0x2000);
    press(first, middle);
    EXPECT_EQ(first.trackingTarget(), &slider);
    press(second, middle);
    EXPECT_EQ(second.trackingTarget(), nullptr);
    release(second, middle);
    release(first, middle);
    EXPECT_FALSE(slider.isRejectingSecondClick());
    press(second, middle);
    EXPECT_EQ(second.trackingTarget(), &slider);
    release(second, middle);

    // A system press that takes the drag over while the application is inactive acts alone; the pen's release
    // still ends its hold.
    mice->mode = 2;
    windowSystem.setActive(false);
    application->sendEvent(platform::Event {});
    press(first, middle);
    systemClick(slider, QPointF(slider.width() / 2.0, slider.height() / 2.0));
    release(first, middle);
    EXPECT_FALSE(slider.isRejectingSecondClick());
}

} // namespace
} // namespace camera_window_test
