// The camera window: its picture, a stroke on its annotation layer, its full screen in and out.

#include "DesktopTest.h"

namespace {

// The places along a row between two columns where two pictures differ (a stroke drawn between them).
int changedPixelsAlong(const QImage& before, const QImage& after, int y, int fromX, int toX)
{
    int changed = 0;
    for (int x = fromX; x <= toX; x += 4)
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor a = before.pixelColor(x, y + dy);
            const QColor b = after.pixelColor(x, y + dy);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 90) {
                ++changed;
                break;
            }
        }
    return changed;
}

// Whether the synthetic camera's picture fills the middle of the area (root coordinates), as the camera
// view fits it: red top left, green top right, blue bottom left, yellow bottom right.
bool syntheticPictureShows(const QImage& picture, const QRect& area)
{
    const auto at = [&](double x, double y) {
        return picture.pixelColor(
            area.x() + static_cast<int>(area.width() * x), area.y() + static_cast<int>(area.height() * y));
    };
    const auto is = [](QColor colour, bool red, bool green, bool blue) {
        return (colour.red() > 150) == red && (colour.green() > 150) == green && (colour.blue() > 150) == blue;
    };
    return is(at(0.3, 0.2), true, false, false) && is(at(0.7, 0.2), false, true, false) &&
        is(at(0.3, 0.8), false, false, true) && is(at(0.7, 0.8), true, true, false);
}

} // namespace

void DesktopTest::camera()
{
    ZAMCameraWindow* camera = &openCamera();
    const auto window = camera->window();
    // The synthetic camera, chosen in the device list, shows its picture.
    EXPECT_TRUE(waitUntil([&] {
        for (int index = 0; index < camera->devicesPop().numberOfItems(); ++index)
            if (camera->devicesPop().itemAtIndex(index).representedObject) {
                if (camera->devicesPop().indexOfSelectedItem() != index)
                    camera->devicesPop().pick(index);
                return true;
            }
        return false;
    })) << "the synthetic camera in the device list";
    // The area is asked for anew while waiting: the layer takes its place as the picture comes.
    const auto pictureShows = [&](const std::function<Rect()>& area) {
        return waitUntil([&] { return syntheticPictureShows(screenPicture(), rootRect(area())); });
    };
    const auto layerArea = [&] { return camera->annotationWindowRect(); };
    expectStackingHolds("camera");

    // The camera window opens with its annotation layer over the picture: a red stroke drawn there shows on it.
    EXPECT_TRUE(camera->isAnnotation()) << "annotation on the camera picture";
    ASSERT_NE(camera->annotationLayer(), nullptr);
    EXPECT_TRUE(pictureShows(layerArea)) << "the camera's picture under the layer";
    keepScreen("camera");
    ZAMButton& red = *toolBar().button(ZAMToolBarLayout::kColorButton2);
    EXPECT_TRUE(clickUntil(red, [&] { return red.state() == 1; })) << "the second colour";
    const Rect layer = camera->annotationWindowRect();
    const QPoint strokeFrom = rootPoint(Point(layer.minX() + 60, layer.maxY() - layer.height() * 0.3));
    const std::uint32_t layerId =
        platform::QtWindowSystem::nativeWindowId(camera->annotationLayer()->canvasWindow().window());
    // Without a compositing manager the layer takes presses on its drawing only; the camera window
    // below it is ours, and the pens find the layer above it by its frame.
    const std::uint32_t cameraId = platform::QtWindowSystem::nativeWindowId(*window);
    EXPECT_TRUE(waitUntil([&] {
        return pressGoesTo(strokeFrom, layerId) || (!desktopComposites() && pressGoesTo(strokeFrom, cameraId));
    })) << "the annotation layer takes the stroke, not "
        << windowNameAt(strokeFrom);
    const QImage beforeStroke = screenPicture();
    dragAlongRow(strokeFrom.y(), strokeFrom.x(), strokeFrom.x() + 300);
    QImage afterStroke;
    EXPECT_TRUE(waitUntil([&] {
        afterStroke = screenPicture();
        return changedPixelsAlong(
                   beforeStroke, afterStroke, strokeFrom.y(), strokeFrom.x() + 20, strokeFrom.x() + 280) > 50;
    })) << "the stroke shows on the camera picture: "
        << changedPixelsAlong(beforeStroke, afterStroke, strokeFrom.y(), strokeFrom.x() + 20, strokeFrom.x() + 280);
    EXPECT_TRUE(pictureShows(layerArea)) << "the camera's picture beside the stroke";
    keepScreen("camera-stroke");
    ZAMButton& black = *toolBar().button(ZAMToolBarLayout::kColorButton1);
    EXPECT_TRUE(clickUntil(black, [&] { return black.state() == 1; })) << "the first colour";

    // Full screen with its control bar above it; Escape leaves it.
    auto& bar = ZAMCameraControllerWindowController::sharedWindowController();
    const auto fullScreen = [&] { return camera->fullScreenWindow() != nullptr; };
    EXPECT_TRUE(clickUntil(camera->button(ZAMCameraWindow::kFullScreenButton), fullScreen)) << "full screen";
    EXPECT_TRUE(waitUntil([&] { return bar.window().window().isVisible(); })) << "the control bar";
    // The full-screen window covers the page with the picture, the control bar stands above it.
    const Rect screen = editWindow().canvasWindow().frame();
    EXPECT_TRUE(pictureShows([&] { return screen; })) << "the camera's picture in full screen";
    if (!desktopComposites()) {
        const platform::DrawnWindowShape* layerShape = camera->annotationLayer()->canvasWindowShape();
        EXPECT_TRUE(layerShape && layerShape->isShaping() && !layerShape->shape().isEmpty())
            << "the layer over the full-screen picture shows the stroke";
    }
    expectStackingHolds("camera full screen");
    keepScreen("camera-full-screen");
    EXPECT_TRUE(waitUntil([&] { return hasKeyboardFocus(camera->fullScreenWindow()->widget()); }))
        << "the full-screen window takes the keys, not " << focusName();
    pressKey(53);
    EXPECT_TRUE(waitUntil([&] { return !fullScreen(); })) << "Escape leaves full screen";
    // Again, and the control bar's button leaves it.
    EXPECT_TRUE(clickUntil(camera->button(ZAMCameraWindow::kFullScreenButton), fullScreen)) << "full screen";
    EXPECT_TRUE(waitUntil([&] { return bar.window().window().isVisible(); })) << "the control bar";
    EXPECT_TRUE(clickUntil(bar.button(ZAMCameraControllerWindowController::kNormalWindowButton), [&] {
        return !fullScreen();
    })) << "the control bar leaves full screen";
    keepScreen("camera-back");
    // The stroke taken back, the camera's annotation closes without a question.
    camera->annotationLayer()->graphicCanvasView()->undo();
    camera->closeCameraWindow();
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "the camera closes";
}

void DesktopTest::cameraFullScreenAndEscape()
{
    // The camera's full screen, taken again and again: it takes the keys each time, and Escape leaves it.
    ZAMCameraWindow& camera = openCamera();
    const auto fullScreen = [&] { return camera.fullScreenWindow() != nullptr; };
    for (int round = 0; round < repeats(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(clickUntil(camera.button(ZAMCameraWindow::kFullScreenButton), fullScreen)) << "full screen";
        EXPECT_TRUE(waitUntil([&] { return hasKeyboardFocus(camera.fullScreenWindow()->widget()); }))
            << "the full-screen window takes the keys, not " << focusName();
        pressKey(53);
        ASSERT_TRUE(waitUntil([&] { return !fullScreen(); }))
            << "Escape leaves full screen; the keys go to " << focusName() << ", the window manager's active window "
            << names({platform::x11::activeWindow()}) << ", the X server's focus " << std::hex
            << platform::x11::inputFocus();
        EXPECT_TRUE(waitUntil([&] { return camera.window()->isVisible(); })) << "the camera window back";
    }
    keepScreen("camera-full-screen-left");
    // Nothing drawn on it, the camera closes without a question.
    camera.closeCameraWindow();
    EXPECT_TRUE(waitUntil([&] { return !camera.window()->isVisible(); })) << "the camera closes";
}
