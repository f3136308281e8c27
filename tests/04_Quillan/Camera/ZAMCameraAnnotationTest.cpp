/*
 * Tests the drawing layer that a camera window lays over its picture: first two size calculations,
 * then the layer's place, its mode switches, the magnifier and the closing. The windowed tests
 * mostly take a camera with a layer from shownWithLayer(), drive it by action calls or simulated
 * pen input, then read the layer, the camera view and a journal of tool bar calls. Pan-tilt and
 * annotation are opposite states: in the first the layer ignores pens, in the second it takes
 * them. The tests that read the journal call launch() and set the application's mode before they
 * show the camera.
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/Camera/ZAMCameraDocument.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

namespace camera_window_test {
namespace {

TEST(CameraAnnotationSizes, ThePageFitsTheImageToTheTargetFrame)
{
    struct Case {
        Size video, target, page;
    };
    // The smaller of the two side ratios decides. 640 x 480 on 1920 x 1080 gives 3 and 2.25, so
    // the page is 1440 x 1080; 1000 x 700 gives 1.92 and about 1.543, and the width 1542.86
    // becomes 1542.
    for (const Case& c : {Case {Size(1280, 720), Size(1920, 1200), Size(1920, 1080)},
             Case {Size(640, 480), Size(1920, 1080), Size(1440, 1080)},
             // The other side is rounded down to a whole number.
             Case {Size(1000, 700), Size(1920, 1080), Size(1542, 1080)}})
        EXPECT_EQ(ZAMCameraWindow::annotationPageSize(c.video, c.target), c.page) << c.video.width;
}

TEST(CameraAnnotationSizes, TheImageAreaIsLetterboxedRoundedAndCentredRoundedDown)
{
    struct Case {
        Size video, background;
        Rect area;
    };
    // Size and origin round differently. In 1000 x 700 the image is 562.5 high, which rounds to
    // 563, and the margin (700 - 563) / 2 = 68.5 drops to 68. In 1400 x 600 the width 1066.67
    // becomes 1067 and the margin 166.5 becomes 166.
    for (const Case& c : {Case {Size(1280, 720), Size(1000, 700), Rect(0, 68, 1000, 563)},
             Case {Size(1280, 720), Size(1400, 600), Rect(166, 0, 1067, 600)},
             Case {Size(800, 450), Size(800, 450), Rect(0, 0, 800, 450)}})
        EXPECT_EQ(ZAMCameraWindow::letterboxedImageRect(c.video, c.background), c.area) << c.background.width;
}

using CameraAnnotationTest = CameraWindowTest;

TEST_F(CameraAnnotationTest, TheAnnotationNotificationIsPostedAlsoWithoutALayer)
{
    ZAMCameraWindow camera(environment);
    ASSERT_EQ(camera.annotationLayer(), nullptr);
    int posted = 0;
    // The observer writes to a local by reference, so it has to be removed before the test
    // returns.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMCameraViewAnnotationDidChangeNotification, [&](const platform::Notification&) { ++posted; });
    camera.setAnnotation(true);
    camera.setAnnotation(false);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 2);
    // Switching annotation off turns pan-tilt on in the camera view, even when there is no layer
    // to switch.
    EXPECT_TRUE(camera.cameraView().pantiltMode());
}

TEST_F(CameraAnnotationTest, TheLayerLiesExactlyOverTheImageAndFollowsResizes)
{
    ZAMCameraWindow& camera = shownWithLayer(0);
    ZAMEditWindowController* layer = camera.annotationLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(camera.annotationDocument(), nullptr);
    EXPECT_EQ(camera.annotationDocument()->docType(), ZAMDocumentTypeCameraAnnotation);
    EXPECT_EQ(camera.annotationDocument()->countPages(), 1u);
    // The synthetic camera's 1280 x 720 fitted to the 1920 x 1080 screen.
    EXPECT_EQ(camera.annotationDocument()->pageSize(), Size(1920, 1080));
    EXPECT_TRUE(layer->isBackgroundTransparent());
    EXPECT_EQ(layer->canvasWindow().window().parentWindow(), camera.window().get());
    EXPECT_TRUE(layer->canvasWindow().window().isVisible());
    EXPECT_EQ(camera.annotationWindowRect(), imageOnScreen(camera));
    // The page is 1920 wide but the image is shown 800 wide, so the layer draws at 800 / 1920,
    // about 0.417.
    EXPECT_NEAR(layer->drawScale(), 800.0 / 1920.0, 1e-9);

    // Only the size changes; the origin is kept, so a wrong layer position after this comes from
    // the resize and not from a move.
    const Rect before = camera.resizableWindow().frame();
    camera.resizableWindow().setFrame(Rect(before.origin, Size(1200, 800)));
    settle();
    EXPECT_EQ(camera.annotationWindowRect(), imageOnScreen(camera));
    // The image keeps 16:9 inside the larger window: 1184 * 9 / 16 = 666.
    EXPECT_EQ(camera.scrollView().frame().size, Size(1184, 666));
}

TEST_F(CameraAnnotationTest, PanTiltLetsPensThroughAndSwitchesTheAnnotationModeToolBarToTheMouse)
{
    launch();
    application->setCurrentZAMMode(0);
    ZAMCameraWindow& camera = shownWithLayer(0);
    ZAMEditWindowController* layer = camera.annotationLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->canvasWindow().ignoreVirtualMouseEvent());
    // Showing the camera may already have written to the journal; from here on the entries come
    // from the two actions below.
    journal.clear();

    camera.pantiltAction(nullptr);
    // Pens have to be let through at the canvas window, at the canvas view and in the layer's
    // controller alike, so each is checked by itself.
    EXPECT_TRUE(layer->canvasWindow().ignoreVirtualMouseEvent());
    EXPECT_TRUE(layer->graphicCanvasView()->ignoreVirtualMouseEvent());
    EXPECT_TRUE(layer->isIgnoreMouseEvents());
    EXPECT_TRUE(camera.cameraView().pantiltMode());
    EXPECT_TRUE(journal.contains("toolbar.mouseModeButton"));

    camera.annotationAction(nullptr);
    EXPECT_FALSE(layer->canvasWindow().ignoreVirtualMouseEvent());
    EXPECT_FALSE(camera.cameraView().pantiltMode());
    EXPECT_TRUE(journal.contains("toolbar.annotationModeButton"));
}

TEST_F(CameraAnnotationTest, TheModeButtonsHandTheToolBarThePressingPenOrTheSystemCursor)
{
    launch();
    application->setCurrentZAMMode(0);
    ZAMCameraWindow& camera = shownWithLayer(0);
    // The system cursor has its own entry among the mice, beside the pen. Without it the system
    // click below would have no device to be matched with in modePen.
    ZAMVirtualHIDMouse& cursor = mice->add(kSystemCursorIdentifier, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    const shell_test::FakeToolBar& toolBar = *factory->toolBar;
    ZAMButton& pantilt = camera.button(ZAMCameraWindow::kPantiltButton);
    ZAMButton& annotation = camera.button(ZAMCameraWindow::kAnnotationButton);

    // The pen works in screen coordinates, so the button's bounds are converted before its middle
    // is taken.
    const Rect pressed = pantilt.convertRectToScreen(pantilt.bounds());
    click(mouse, Point(pressed.midX(), pressed.midY()));
    ASSERT_TRUE(journal.contains("toolbar.mouseModeButton"));
    EXPECT_EQ(toolBar.modeSender, static_cast<ZAMActionSender*>(&pantilt));
    EXPECT_EQ(toolBar.modePen, &mouse);
    EXPECT_TRUE(camera.isPantiltButton(toolBar.modeSender));
    EXPECT_FALSE(camera.isAnnotationButton(toolBar.modeSender));

    systemClick(annotation, QPointF(5, 5));
    ASSERT_TRUE(journal.contains("toolbar.annotationModeButton"));
    EXPECT_EQ(toolBar.modeSender, static_cast<ZAMActionSender*>(&annotation));
    EXPECT_EQ(toolBar.modePen, &cursor);
    EXPECT_TRUE(camera.isAnnotationButton(toolBar.modeSender));
    EXPECT_FALSE(camera.isPantiltButton(toolBar.modeSender));
    // A null sender, as a direct action call passes it, counts as neither button.
    EXPECT_FALSE(camera.isPantiltButton(nullptr));
}

TEST_F(CameraAnnotationTest, InTheWhiteboardModesTheToolBarIsLeftAlone)
{
    launch();
    application->setCurrentZAMMode(1);
    ZAMCameraWindow& camera = shownWithLayer(1);
    // The checks below are for missing entries, so anything written while the camera was being
    // shown has to go first.
    journal.clear();
    camera.pantiltAction(nullptr);
    camera.annotationAction(nullptr);
    EXPECT_FALSE(journal.contains("toolbar.mouseModeButton"));
    EXPECT_FALSE(journal.contains("toolbar.annotationModeButton"));
}

TEST_F(CameraAnnotationTest, APenPressWithTheMagnifierArmedFramesAnAreaOnTheLayerAndDrawsNothing)
{
    ZAMCameraWindow& camera = shownWithLayer(0);
    GraphicCanvasView* canvas = camera.annotationCanvas();
    // An ASSERT, because the canvas is dereferenced all through the test and a null one must end
    // it here.
    ASSERT_NE(canvas, nullptr);
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    mouse.setPenClass("ZAMBezierPath", false);
    // Started in pan-tilt operation: the magnifier takes the layer while it runs.
    camera.pantiltAction(nullptr);
    ASSERT_TRUE(canvas->ignoreVirtualMouseEvent());
    camera.magnifierAction(nullptr);
    EXPECT_TRUE(mouse.execMagnifier());
    EXPECT_TRUE(canvas->canMagnifier());
    EXPECT_FALSE(canvas->ignoreVirtualMouseEvent());
    EXPECT_TRUE(camera.isPantiltMagifier());

    // Screen y grows upwards here, so both points are measured down from the image's upper edge at
    // maxY: the drag runs 200 to the right and 100 down.
    const Rect image = imageOnScreen(camera);
    const Point from(image.minX() + 100, image.maxY() - 100);
    const Point to(image.minX() + 300, image.maxY() - 200);
    press(mouse, from);
    drag(mouse, Point(image.minX() + 200, image.maxY() - 150));
    drag(mouse, to);
    release(mouse, to);
    settle();
    // The framed area in display coordinates: 200 x 100 points of the screen.
    const Rect area = canvas->getCaptureArea();
    EXPECT_NEAR(area.width(), 200, 1.5);
    EXPECT_NEAR(area.height(), 100, 1.5);
    EXPECT_NEAR(area.minX(), from.x, 1.5);
    // Display coordinates count down from the top of the 1080 high screen. The pen started at the
    // upper edge of the area, so its from.y gives minY: a start at y = 700 would give 380.
    EXPECT_NEAR(area.minY(), 1080 - from.y, 1.5);
    // The same drag with a pen class set would otherwise have left a path on the page and an
    // edited document.
    EXPECT_TRUE(camera.annotationDocument()->pageAtIndex(0)->graphics().empty());
    EXPECT_FALSE(camera.isAnnotationDocumentEdited());
    // One framed area uses the magnifier up: pen and canvas are both disarmed at the release, with
    // no call to cancelMagnifier().
    EXPECT_FALSE(mouse.execMagnifier());
    EXPECT_FALSE(canvas->canMagnifier());

    // Without the magnifier a stroke draws, a straight level one too.
    camera.annotationAction(nullptr);
    // Start and end share one y, so the path has no height of its own; code that takes empty
    // bounds for an empty path would lose this stroke.
    const Point level(to.x, from.y);
    press(mouse, from);
    drag(mouse, Point(image.minX() + 200, from.y));
    drag(mouse, level);
    release(mouse, level);
    settle();
    EXPECT_EQ(camera.annotationDocument()->pageAtIndex(0)->graphics().size(), 1u);
    // The layer shows it over the picture.
    const QImage layer = canvas->grab().toImage();
    int drawn = 0;
    // The layer's background is transparent, so pixels more than half opaque belong to the stroke.
    // It is 200 points long, which leaves the limit of 100 well below even a thin line.
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            drawn += layer.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    EXPECT_GT(drawn, 100) << "the stroke shows on the layer";
}

TEST_F(CameraAnnotationTest, TheCameraMagnifierCancelsTheToolBoxMagnifierAndTheToolBoxCancelsTheCameras)
{
    // The whiteboard's edit window and the main tool bar with its tool box, as the program makes them;
    // the application's tool bar hands the tool box's magnifier to this one.
    SharedWhiteboard whiteboard;
    ZAMToolBarWindowController bar;
    // Takes the fake tool bar's pointer to the local bar back at the end of the scope, also when
    // an ASSERT leaves the test early. It is declared after the bar and so destroyed before it,
    // which keeps the pointer from outliving its target.
    struct ToolBoxOf {
        shell_test::FakeToolBar& toolBar;
        ~ToolBoxOf() { toolBar.toolBox = nullptr; }
    } handedOver {*factory->toolBar};
    factory->toolBar->toolBox = &bar;
    // The cast to a reference throws when the panel is of another type, so the test can't go on
    // with a wrong one.
    auto& toolBox = dynamic_cast<ZAMToolBoxPanelController&>(*bar.toolBoxPanelController());
    GraphicCanvasView* board = whiteboard.controller->graphicCanvasView();
    ASSERT_NE(board, nullptr);

    ZAMCameraWindow& camera = shownWithLayer(0);
    GraphicCanvasView* layer = camera.annotationCanvas();
    ASSERT_NE(layer, nullptr);
    toolBox.magnifierButton(nullptr);
    EXPECT_TRUE(board->canMagnifier());
    EXPECT_FALSE(layer->canMagnifier());

    camera.magnifierAction(nullptr);
    // Arming one canvas has to disarm the other: both flags are read after each switch, since two
    // armed canvases would pass a check of the new one alone.
    EXPECT_FALSE(board->canMagnifier());
    EXPECT_TRUE(layer->canMagnifier());

    // And back: the tool box's magnifier cancels the camera's.
    toolBox.magnifierButton(nullptr);
    EXPECT_TRUE(board->canMagnifier());
    EXPECT_FALSE(layer->canMagnifier());
    // The whiteboard and the bar are locals that end with this scope; the camera is closed and its
    // pending work run while they still exist.
    camera.closeCameraWindow();
    settle();
}

TEST_F(CameraAnnotationTest, TheMagnifierFirstClosesTheWhiteboardsLoupeAndTheLayersLoupe)
{
    // Loupes that only know whether they were closed.
    class StandInLoupe : public ZAMLoupeWindowControlling {
    public:
        std::shared_ptr<platform::Window> window() const override { return nullptr; }
        void setScreenRefresh(bool) override {}
        // Closing does nothing here, so the test can't ask the loupe itself and reads
        // existLoupeWindow() of its controller instead.
        void close() override {}
    };
    // The maker is a global setting, so the destructor clears it for the tests that follow. Being
    // declared before the whiteboard, it is cleared only after the whiteboard has gone.
    struct LoupeMaker {
        LoupeMaker()
        {
            ZAMEditWindowServices::setLoupeMaker([](GraphicCanvasView&) -> std::unique_ptr<ZAMLoupeWindowControlling> {
                return std::make_unique<StandInLoupe>();
            });
        }
        ~LoupeMaker() { ZAMEditWindowServices::setLoupeMaker(nullptr); }
    } installed;
    SharedWhiteboard whiteboard;
    ZAMCameraWindow& camera = shownWithLayer(0);
    ZAMEditWindowController* layer = camera.annotationLayer();
    ASSERT_NE(layer, nullptr);

    whiteboard.controller->showLoupeWindow();
    ASSERT_TRUE(whiteboard.controller->existLoupeWindow());
    camera.magnifierAction(nullptr);
    EXPECT_FALSE(whiteboard.controller->existLoupeWindow());
    // Ends the first run, so that the second magnifierAction() again starts with nothing armed.
    camera.cancelMagnifier();

    layer->showLoupeWindow();
    ASSERT_TRUE(layer->existLoupeWindow());
    camera.magnifierAction(nullptr);
    EXPECT_FALSE(layer->existLoupeWindow());
    EXPECT_TRUE(camera.annotationCanvas()->canMagnifier());
}

TEST_F(CameraAnnotationTest, ClosingTheWindowClosesTheLayerAndItsDocument)
{
    ZAMCameraWindow& camera = shownWithLayer(0);
    // Held weakly, because a shared pointer would itself keep the window alive after the close.
    const std::weak_ptr<platform::Window> canvas = camera.annotationLayer()->canvasWindow().platformWindow();
    camera.closeCameraWindow();
    settle();
    EXPECT_EQ(camera.annotationLayer(), nullptr);
    EXPECT_EQ(camera.annotationDocument(), nullptr);
    EXPECT_EQ(camera.annotationWindowRect(), Rect());
    // The window may be gone, which is enough; if something still owns it, it must at least be
    // hidden.
    if (const auto window = canvas.lock()) {
        EXPECT_FALSE(window->isVisible());
    }
}

} // namespace
} // namespace camera_window_test
