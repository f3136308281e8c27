// The loupe over a real canvas: its place and size, the mapping of its points to the framed area,
// the pens it relays, its picture and its refresh on the virtual clock.

#include "04_Quillan/ToolBar/LoupeWindowController.h"
#include "04_Quillan/GraphicCanvas/CanvasTestSupport.h"
#include "04_Quillan/ToolBar/PresentationToolTestSupport.h"

#include <QPainter>

namespace presentation_test {
namespace {

using namespace std::chrono_literals;

// A picture of one colour (its right half another when given); notes what it was asked for. Like the
// canvas below a real loupe, it can draw while it is pictured.
class FakeCapture : public WindowBelowCapture {
public:
    void prepare(const Rect& area) override { prepared.push_back(area); }
    std::optional<platform::Image> captureBelow(const platform::Window& window, const Rect& area) override
    {
        ++captures;
        below = &window;
        QImage picture(static_cast<int>(area.width()), static_cast<int>(area.height()), QImage::Format_ARGB32);
        picture.fill(colour);
        if (rightHalf.isValid())
            QPainter(&picture).fillRect(picture.width() / 2, 0, picture.width(), picture.height(), rightHalf);
        if (drawsWhilePictured)
            platform::NotificationCenter::defaultCenter().postNotificationName(
                GraphicCanvasViewDidEndDrawingNotification, nullptr);
        return platform::Image(std::move(picture));
    }
    std::vector<Rect> prepared;
    int captures = 0;
    const platform::Window* below = nullptr;
    QColor colour {0, 128, 255};
    QColor rightHalf;
    bool drawsWhilePictured = false;
};

// The canvas noting what reaches its pen entry points before it acts on them.
class NotingCanvas : public GraphicCanvasView {
public:
    using GraphicCanvasView::GraphicCanvasView;
    void penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier) override
    {
        note("down", location, modifier);
        GraphicCanvasView::penLeftDown(pen, location, modifier);
    }
    void penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier) override
    {
        note("drag", location, modifier);
        GraphicCanvasView::penLeftDrag(pen, location, modifier);
    }
    void penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier) override
    {
        note("up", location, modifier);
        GraphicCanvasView::penLeftUp(pen, location, modifier);
    }
    std::vector<std::string> received;

private:
    void note(const std::string& what, Point location, std::uint64_t modifier)
    {
        received.push_back(what + " " + mouse_test::describe(location) + " m" + mouse_test::hex(modifier));
    }
};

class LoupeTest : public canvas_test::CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        auto made = std::make_unique<NotingCanvas>(Rect(0, 0, 800, 600), &controller, services.get());
        noting = made.get();
        canvas = std::move(made);
        canvasWindow->frameView().addSubview(*canvas);
        toolServices = std::make_shared<FakePresentationServices>(journal);
        capture = std::make_shared<FakeCapture>();
    }
    void TearDown() override
    {
        loupe.reset();
        CanvasTest::TearDown();
    }

    // Frames the canvas area between the canvas points and opens the loupe over it.
    void openLoupe(Point from, Point to, bool refresh = true)
    {
        canvas->setMagnifierBounds(from, to);
        loupe = std::make_unique<LoupeWindowController>(*canvas, nullptr, refresh, capture, toolServices);
    }
    // The screen point of a point of the loupe view (origin at its bottom left).
    Point onLoupe(Point viewPoint) const { return loupe->loupeView().convertPointToScreen(viewPoint); }

    NotingCanvas* noting = nullptr;
    std::shared_ptr<FakePresentationServices> toolServices;
    std::shared_ptr<FakeCapture> capture;
    std::unique_ptr<LoupeWindowController> loupe;
};

TEST_F(LoupeTest, TheEnlargementFillsEightyFivePercentOfTheScreenInItsLimitingDirection)
{
    // 200 x 100 canvas points at the canvas window's (200, 500) on the screen.
    openLoupe(Point(100, 100), Point(300, 200));
    EXPECT_EQ(canvas->getCaptureArea(), Rect(200, 480, 200, 100));
    EXPECT_EQ(loupe->loupeView().frame().size, platform::Size(1632, 816));
    EXPECT_EQ(loupe->loupeWindowBounds(), Rect(144, 132, 1632, 816 + ZAMWindow::kTitleStripHeight));
    EXPECT_EQ(loupe->window()->frame(), loupe->loupeWindowBounds());
    EXPECT_TRUE(loupe->window()->isVisible());
    EXPECT_EQ(loupe->window()->level(), 33);
    EXPECT_TRUE(loupe->window()->isKindOfClass("LoupeWindow"));
    EXPECT_EQ(capture->prepared, std::vector<Rect> {Rect(200, 480, 200, 100)});

    loupe.reset();
    openLoupe(Point(100, 100), Point(200, 500));
    EXPECT_DOUBLE_EQ(loupe->loupeView().frame().height(), 918);
    EXPECT_NEAR(loupe->loupeView().frame().width(), 229.5, 0.5);
}

TEST_F(LoupeTest, TheViewsCornersMapToTheFramedAreasCorners)
{
    openLoupe(Point(100, 100), Point(300, 200));
    const LoupeView& view = loupe->loupeView();
    EXPECT_EQ(view.mapPoint(onLoupe(Point(0, 0))), Point(200, 500));
    EXPECT_EQ(view.mapPoint(onLoupe(Point(1632, 816))), Point(400, 600));
    EXPECT_EQ(view.mapPoint(onLoupe(Point(1632, 0))), Point(400, 500));
    EXPECT_EQ(view.mapPoint(onLoupe(Point(816, 408))), Point(300, 550));
}

TEST_F(LoupeTest, APenWithAToolDrawsThroughTheLoupeMarkedAsRelayed)
{
    openLoupe(Point(100, 100), Point(300, 200));
    LoupeView& view = loupe->loupeView();
    ZAMVirtualHIDMouse& drawing = penWithTool(0x1000, "ZAMBezierPath");
    ASSERT_TRUE(view.hitTestLocation(drawing, onLoupe(Point(816, 408))));
    view.penLeftDown(drawing, onLoupe(Point(816, 408)), 0);
    EXPECT_EQ(drawing.trackingTarget(), &view);
    view.penLeftDrag(drawing, onLoupe(Point(1224, 408)), 0);
    view.penLeftUp(drawing, onLoupe(Point(1224, 612)), 0);
    EXPECT_EQ(noting->received,
        (std::vector<std::string> {"down 300,550 m10000000", "drag 350,550 m10000000", "up 350,575 m10000000"}));
    EXPECT_EQ(drawing.trackingTarget(), nullptr);
    // The stroke lies on the page at the framed area's points (canvas y runs down from 700).
    ASSERT_EQ(pageGraphics().size(), 1u);
    const Rect stroke = pageGraphics().front()->bounds();
    EXPECT_NEAR(stroke.minX(), 200, 3);
    EXPECT_NEAR(stroke.maxX(), 250, 3);
    EXPECT_NEAR(stroke.minY(), 125, 3);
    EXPECT_NEAR(stroke.maxY(), 150, 3);
    EXPECT_EQ(controller.loupeShown, 0);

    // The selection tool reaches nothing, yet the release ends its tracking as well.
    noting->received.clear();
    ZAMVirtualHIDMouse& selecting = penWithTool(0x2000, "");
    view.penLeftDown(selecting, onLoupe(Point(100, 100)), 0);
    view.penLeftDrag(selecting, onLoupe(Point(200, 100)), 0);
    view.penLeftUp(selecting, onLoupe(Point(200, 100)), 0);
    EXPECT_TRUE(noting->received.empty());
    EXPECT_EQ(selecting.trackingTarget(), nullptr);
    EXPECT_FALSE(view.hitTestLocation(selecting, Point(10, 10)));
}

TEST_F(LoupeTest, ThePictureFillsTheViewAndAnEmptyAreaDrawsNothing)
{
    openLoupe(Point(100, 100), Point(300, 200));
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        loupe->loupeView().drawPicture(painter, QRectF(0, 0, 200, 100));
    }
    EXPECT_EQ(capture->below, loupe->window().get());
    EXPECT_EQ(rgba(picture, 0, 0), "0,128,255,255");
    EXPECT_EQ(rgba(picture, 199, 99), "0,128,255,255");

    // A canvas without a magnifier area.
    loupe.reset();
    NotingCanvas bare(Rect(0, 0, 800, 600), &controller, services.get());
    canvasWindow->frameView().addSubview(bare);
    loupe = std::make_unique<LoupeWindowController>(bare, nullptr, true, capture, toolServices);
    picture.fill(Qt::transparent);
    const int before = capture->captures;
    {
        QPainter painter(&picture);
        loupe->loupeView().drawPicture(painter, QRectF(0, 0, 200, 100));
    }
    EXPECT_EQ(capture->captures, before);
    EXPECT_EQ(rgba(picture, 100, 50), "0,0,0,0");
    loupe.reset();
}

TEST_F(LoupeTest, TheEnlargedPictureIsSmoothed)
{
    capture->colour = Qt::black;
    capture->rightHalf = Qt::white;
    openLoupe(Point(100, 100), Point(300, 200));
    QImage picture(800, 400, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        loupe->loupeView().drawPicture(painter, QRectF(0, 0, 800, 400));
    }
    // Four times enlarged: the edge between the halves is a ramp of greys, not a step.
    EXPECT_EQ(qGray(picture.pixel(300, 200)), 0);
    EXPECT_EQ(qGray(picture.pixel(500, 200)), 255);
    const int edge = qGray(picture.pixel(399, 200));
    EXPECT_GT(edge, 20);
    EXPECT_LT(edge, 235);
}

TEST_F(LoupeTest, TheAreaIsPicturedTenTimesASecondAndAfterCanvasDrawingButRedrawnOnlyWhenItChanged)
{
    openLoupe(Point(100, 100), Point(300, 200));
    const LoupeView& view = loupe->loupeView();
    const int start = view.needsDisplayCount();
    const int pictured = capture->captures;
    advance(300ms);
    EXPECT_EQ(capture->captures, pictured + 3);
    EXPECT_EQ(view.needsDisplayCount(), start) << "nothing changed below";
    capture->colour = Qt::red;
    advance(300ms);
    EXPECT_EQ(capture->captures, pictured + 6);
    EXPECT_EQ(view.needsDisplayCount(), start + 1);

    loupe->setScreenRefresh(false);
    advance(300ms);
    EXPECT_EQ(capture->captures, pictured + 6);
    capture->colour = Qt::green;
    // The canvas tells from inside its paint, where picturing it would paint it again: the area is
    // pictured on the next turn, once for the drawings until then.
    for (int drawing = 0; drawing < 3; ++drawing) {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            GraphicCanvasViewDidEndDrawingNotification, canvas.get());
    }
    EXPECT_EQ(capture->captures, pictured + 6);
    advance(0ms);
    EXPECT_EQ(capture->captures, pictured + 7);
    EXPECT_EQ(view.needsDisplayCount(), start + 2);
    advance(0ms);
    EXPECT_EQ(capture->captures, pictured + 7);

    loupe->setScreenRefresh(true);
    loupe->close();
    EXPECT_FALSE(loupe->window()->isVisible());
    EXPECT_FALSE(loupe->hasRefreshTimer());
    platform::NotificationCenter::defaultCenter().postNotificationName(
        GraphicCanvasViewDidEndDrawingNotification, canvas.get());
    advance(1s);
    EXPECT_EQ(capture->captures, pictured + 7);
}

TEST_F(LoupeTest, DrawingThatThePicturingCausesPicturesNothingAgain)
{
    // The canvas below draws into the loupe's picture, which ends in a drawing notification.
    capture->drawsWhilePictured = true;
    openLoupe(Point(100, 100), Point(300, 200));
    const int pictured = capture->captures;
    advance(500ms);
    EXPECT_EQ(capture->captures, pictured + 5);
    loupe->setScreenRefresh(false);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        GraphicCanvasViewDidEndDrawingNotification, canvas.get());
    advance(500ms);
    EXPECT_EQ(capture->captures, pictured + 6);
}

TEST_F(LoupeTest, WithoutRefreshOnlyCanvasDrawingPicturesTheArea)
{
    openLoupe(Point(100, 100), Point(300, 200), false);
    EXPECT_FALSE(loupe->hasRefreshTimer());
    const int pictured = capture->captures;
    advance(1s);
    EXPECT_EQ(capture->captures, pictured);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        GraphicCanvasViewDidEndDrawingNotification, canvas.get());
    advance(0ms);
    EXPECT_EQ(capture->captures, pictured + 1);
}

} // namespace
} // namespace presentation_test

namespace presentation_test {
namespace {

TEST_F(LoupeTest, OpeningOverAShownCameraWindowEndsItsMagnifierAndRisesOverItsBackgroundSelection)
{
    const struct {
        std::int32_t mode;
        bool shown;
        bool fullScreen;
        int level;
        int magnifierEnds;
    } cases[] = {
        {2, true, false, 105, 1}, // the background selection
        {0, true, false, 33, 1}, {1, false, true, 33, 1}, // annotation in a window, whiteboard in full screen
        {-1, false, false, 33, 0}, // closed
    };
    for (const auto& c : cases) {
        shell_test::FakeCameraShell camera;
        camera.mode = c.mode;
        camera.shown = c.shown;
        camera.fullScreen = c.fullScreen;
        loupe.reset();
        openLoupe(Point(100, 100), Point(300, 200));
        loupe->meetCameraWindow(&camera);
        EXPECT_EQ(loupe->window()->level(), c.level) << "mode " << c.mode;
        EXPECT_EQ(camera.magnifierEnds, c.magnifierEnds) << "mode " << c.mode;
    }
    loupe.reset();
    openLoupe(Point(100, 100), Point(300, 200));
    loupe->meetCameraWindow(nullptr);
    EXPECT_EQ(loupe->window()->level(), 33);
}

} // namespace
} // namespace presentation_test
