// The spotlight: the default spot, moves and resizes by pens and the mouse, the pens over the
// spot, the window's shape, its picture and its closing.

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/PresentationToolTestSupport.h"
#include "04_Quillan/ToolBar/ZAMSpotlightWindowController.h"

namespace presentation_test {
namespace {

class SpotlightTest : public PresentationToolTest {
protected:
    void SetUp() override
    {
        PresentationToolTest::SetUp();
        controller = std::make_unique<ZAMSpotlightWindowController>(services);
    }
    void TearDown() override
    {
        controller.reset();
        PresentationToolTest::TearDown();
    }

    ZAMSpotlightView& view() const { return controller->spotlightView(); }
    // The screen point of a point of the flipped view (the window covers the 1080-high frame).
    static Point screen(Point viewPoint) { return Point(viewPoint.x, 1080 - viewPoint.y); }

    // A pen drag on the view from the first point through the others, in view points.
    void penDrag(ZAMVirtualHIDMouse& pen, std::vector<Point> points, bool release = true)
    {
        ASSERT_TRUE(view().hitTestLocation(pen, screen(points.front())));
        view().penLeftDown(pen, screen(points.front()), 0);
        for (std::size_t index = 1; index < points.size(); ++index)
            view().penLeftDrag(pen, screen(points[index]), 0);
        if (release)
            view().penLeftUp(pen, screen(points.back()), 0);
    }

    std::unique_ptr<ZAMSpotlightWindowController> controller;
};

TEST_F(SpotlightTest, EachShowingStartsWithTheDefaultSpotCentredInTheTargetFrame)
{
    controller->showWindow(nullptr);
    EXPECT_EQ(controller->window().frame(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(view().spotRect(), Rect(790, 370, 340, 340));
    EXPECT_EQ(view().spotInnerRect(), Rect(810, 390, 300, 300));
    EXPECT_EQ(controller->window().level(), 31);
    EXPECT_DOUBLE_EQ(controller->window().alphaValue(), 0.9);
    EXPECT_TRUE(controller->windowObject().isNoCapture());
    EXPECT_TRUE(controller->windowObject().ignoreVirtualMouseEvent());
    EXPECT_EQ(entriesStartingWith("usage."), std::vector<std::string> {"usage.single 20"});

    // A second show while visible keeps the spot and counts nothing; after a close it starts again.
    view().moveSpotBy(100, 0);
    controller->showWindow(nullptr);
    EXPECT_EQ(view().spotRect(), Rect(890, 370, 340, 340));
    controller->closeButtonAction(nullptr);
    EXPECT_FALSE(controller->isVisible());
    controller->showWindow(nullptr);
    EXPECT_EQ(view().spotRect(), Rect(790, 370, 340, 340));
    EXPECT_EQ(entriesStartingWith("usage.").size(), 2u);
}

TEST_F(SpotlightTest, BothScreensSideBySideCentreTheSpotOnTheTargetScreen)
{
    services->target = Rect(0, 0, 3840, 1080);
    services->arrangement = 2;
    services->targetScreenRect = Rect(1920, 0, 1920, 1080);
    controller->showWindow(nullptr);
    EXPECT_EQ(view().spotRect(), Rect(2710, 370, 340, 340));
}

TEST_F(SpotlightTest, TheRimResizesAboutTheOppositeCornerDownToOneHundred)
{
    services->shape = ZAMSpotlightView::kRectangle;
    controller->showWindow(nullptr);
    ZAMVirtualHIDMouse& first = pen(0x1000);

    // The rim's upper-left quadrant anchors the bottom-right corner.
    penDrag(first, {Point(800, 380), Point(850, 430)}, false);
    EXPECT_EQ(view().direction(), 4);
    EXPECT_EQ(view().spotRect(), Rect(840, 420, 290, 290));
    EXPECT_EQ(view().spotRect().maxX(), 1130);
    EXPECT_EQ(view().spotRect().maxY(), 710);
    // Each axis stops at 100 on its own.
    view().penLeftDrag(first, screen(Point(1400, 430)), 0);
    EXPECT_EQ(view().spotRect(), Rect(1030, 420, 100, 290));
    view().penLeftDrag(first, screen(Point(1400, 1400)), 0);
    EXPECT_EQ(view().spotRect(), Rect(1030, 610, 100, 100));
    EXPECT_EQ(view().spotInnerRect().size, platform::Size(60, 60));
    view().penLeftUp(first, screen(Point(1400, 1400)), 0);
    EXPECT_FALSE(view().isDragging());
    EXPECT_EQ(first.trackingTarget(), nullptr);
}

TEST_F(SpotlightTest, TheOvalRimFollowsThePointWhereThePressMeetsTheOval)
{
    const Rect outer(790, 370, 340, 340);
    const struct {
        Point press;
        Point expected;
    } cases[] = {
        {Point(1000, 540), Point(1130, 540)}, // level with the centre, right of it
        {Point(900, 540), Point(790, 540)}, {Point(960, 600), Point(960, 710)}, {Point(960, 300), Point(960, 370)},
        {Point(960, 540), Point(0, 0)}, // the centre itself
    };
    for (const auto& each : cases)
        EXPECT_EQ(ZAMSpotlightView::getOvalPosPoint(each.press, outer), each.expected)
            << each.press.x << "," << each.press.y;
    const Point diagonal = ZAMSpotlightView::getOvalPosPoint(Point(1060, 640), outer);
    EXPECT_NEAR(diagonal.x, 960 + 170 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(diagonal.y, 540 + 170 / std::sqrt(2.0), 1e-9);

    // Pressed on the rim right of the centre, the oval grows with the pen from its left edge.
    controller->showWindow(nullptr);
    ZAMVirtualHIDMouse& first = pen(0x1000);
    penDrag(first, {Point(1120, 545), Point(1220, 545)});
    EXPECT_EQ(view().direction(), 1);
    EXPECT_NEAR(view().spotRect().width(), (1220 - 790) * 340.0 / (1129.9 - 790), 2.0);
    EXPECT_DOUBLE_EQ(view().spotRect().minX(), 790);
}

TEST_F(SpotlightTest, TheDarkAreaMovesTheSpotWhileItsCentreStaysInTheFrame)
{
    controller->showWindow(nullptr);
    ZAMVirtualHIDMouse& first = pen(0x1000);
    penDrag(first, {Point(200, 200), Point(300, 250), Point(2000, 250), Point(2100, 260)}, false);
    EXPECT_EQ(view().direction(), ZAMSpotlightView::kMove);
    // The second offset would take the centre out: refused, and the third measures from there.
    EXPECT_EQ(view().spotRect(), Rect(990, 430, 340, 340));
    view().penLeftDrag(first, screen(Point(2050, 160)), 0);
    EXPECT_EQ(view().spotRect(), Rect(940, 330, 340, 340));
}

TEST_F(SpotlightTest, PensOverTheSpotAreNotTakenAndTheSpotIsCutOutOfTheWindow)
{
    controller->showWindow(nullptr);
    ZAMVirtualHIDMouse& first = pen(0x1000);
    EXPECT_FALSE(view().hitTestLocation(first, screen(Point(960, 540))));
    EXPECT_FALSE(view().changeToArrow(first));
    EXPECT_TRUE(view().hitTestLocation(first, screen(Point(100, 100))));
    EXPECT_TRUE(view().changeToArrow(first));
    // The rim is covered too.
    EXPECT_TRUE(view().hitTestLocation(first, screen(Point(800, 540))));

    const QRegion cover = view().coverRegion();
    EXPECT_FALSE(cover.contains(QPoint(960, 540)));
    EXPECT_FALSE(cover.contains(QPoint(815, 540)));
    EXPECT_TRUE(cover.contains(QPoint(800, 540)));
    EXPECT_TRUE(cover.contains(QPoint(815, 395))); // the oval's corner stays covered
    EXPECT_TRUE(cover.contains(QPoint(10, 10)));
    services->shape = ZAMSpotlightView::kRectangle;
    controller->loadShape();
    EXPECT_FALSE(view().coverRegion().contains(QPoint(815, 395)));
}

TEST_F(SpotlightTest, ASecondPenNeitherTakesOverNorMovesTheSpot)
{
    controller->showWindow(nullptr);
    ZAMVirtualHIDMouse& first = pen(0x1000);
    ZAMVirtualHIDMouse& second = pen(0x2000);
    penDrag(first, {Point(200, 200), Point(210, 200)}, false);
    penDrag(second, {Point(400, 400), Point(600, 600)}, false);
    EXPECT_EQ(view().spotRect(), Rect(800, 370, 340, 340));
    view().penLeftUp(second, screen(Point(600, 600)), 0);
    EXPECT_TRUE(view().isDragging());
    view().penLeftDrag(first, screen(Point(220, 200)), 0);
    EXPECT_EQ(view().spotRect(), Rect(810, 370, 340, 340));
}

TEST_F(SpotlightTest, TheMouseDragsOnlyWhileThePensAreNotInUseOrTheApplicationIsInactive)
{
    controller->showWindow(nullptr);
    view().mouseDown(Point(100, 100));
    view().mouseDragged(Point(150, 100));
    view().mouseUp();
    EXPECT_EQ(view().spotRect(), Rect(790, 370, 340, 340));

    services->pens = 0;
    view().mouseDown(Point(100, 100));
    view().mouseDragged(Point(150, 100));
    view().mouseUp();
    view().mouseDragged(Point(300, 100));
    EXPECT_EQ(view().spotRect(), Rect(840, 370, 340, 340));

    services->pens = 2;
    services->active = false;
    view().mouseDown(Point(100, 100));
    view().mouseDragged(Point(100, 150));
    EXPECT_EQ(view().spotRect(), Rect(840, 420, 340, 340));
    EXPECT_EQ(entriesStartingWith("app.closeZAMSubPanel").size(), 3u);
}

TEST_F(SpotlightTest, TheSystemCursorsVirtualMouseMovesAndResizesTheSpot)
{
    services->shape = ZAMSpotlightView::kRectangle;
    controller->showWindow(nullptr);
    ZAMVirtualHIDMouse& cursor = mice->add(kSystemCursorIdentifier, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    // Pressed, dragged and released as the system mouse's events reach the virtual mouse, in display
    // coordinates (the view's own coordinates here: both are flipped over the 1080-high frame).
    const auto drag = [&](Point from, Point to) {
        cursor.leftDown(from, 0);
        cursor.leftDrag(Point((from.x + to.x) / 2, (from.y + to.y) / 2), 0);
        cursor.leftDrag(to, 0);
        cursor.leftUp(to, 0);
        advance(std::chrono::seconds(1));
    };

    drag(Point(200, 200), Point(300, 250));
    EXPECT_EQ(view().spotRect(), Rect(890, 420, 340, 340));
    EXPECT_EQ(cursor.trackingTarget(), nullptr);
    EXPECT_FALSE(view().isDragging());

    // The rim's upper-left quadrant anchors the bottom-right corner.
    drag(Point(900, 430), Point(950, 480));
    EXPECT_EQ(view().spotRect(), Rect(940, 470, 290, 290));
    EXPECT_EQ(cursor.trackingTarget(), nullptr);

    // Inside the spot the virtual mouse reaches what lies below.
    drag(Point(1085, 615), Point(1185, 615));
    EXPECT_EQ(view().spotRect(), Rect(940, 470, 290, 290));
}

TEST_F(SpotlightTest, TheSpotIsTransparentTheRimDarkGreyTheRestBlack)
{
    services->shape = ZAMSpotlightView::kRectangle;
    controller->showWindow(nullptr);
    const QImage picture = view().grab().toImage();
    ASSERT_EQ(picture.size(), QSize(1920, 1080));
    EXPECT_EQ(rgba(picture, 960, 540), "0,0,0,0");
    EXPECT_EQ(rgba(picture, 800, 540), "85,85,85,255");
    EXPECT_EQ(rgba(picture, 100, 100), "0,0,0,255");
    EXPECT_EQ(rgba(picture, 1900, 1070), "0,0,0,255");

    // A shape the setting does not know draws nothing at all.
    services->shape = 7;
    controller->loadShape();
    EXPECT_EQ(rgba(view().grab().toImage(), 100, 100), "0,0,0,0");
}

TEST_F(SpotlightTest, AScreenChangeClosesAVisibleSpotlightAndAMoveIsUndone)
{
    controller->showWindow(nullptr);
    controller->windowObject().setFrameOrigin(Point(50, 60));
    EXPECT_EQ(controller->window().frame().origin, Point(0, 0));
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);
    EXPECT_FALSE(controller->isVisible());
}

} // namespace
} // namespace presentation_test
