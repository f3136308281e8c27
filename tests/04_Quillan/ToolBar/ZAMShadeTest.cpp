// The screen shade: its resizable borderless window's drag kinds, resizes and moves by pens and
// the mouse, the snap back after foreign moves, its picture and its closing.

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/PresentationToolTestSupport.h"
#include "04_Quillan/ToolBar/ZAMShadeWindowController.h"

namespace presentation_test {
namespace {

class ShadeTest : public PresentationToolTest {
protected:
    void SetUp() override
    {
        PresentationToolTest::SetUp();
        controller = std::make_unique<ZAMShadeWindowController>(services);
        controller->showWindow(nullptr);
    }
    void TearDown() override
    {
        controller.reset();
        PresentationToolTest::TearDown();
    }

    ZAMResizableBorderlessWindow& shade() const { return controller->windowObject(); }
    Rect frame() const { return controller->window().frame(); }

    // A pen press at the first screen point, drags through the others, release at the last.
    void penDrag(ZAMVirtualHIDMouse& pen, std::vector<Point> points, bool release = true)
    {
        ASSERT_TRUE(shade().hitTestLocation(pen, points.front()));
        shade().penLeftDown(pen, points.front(), 0);
        for (std::size_t index = 1; index < points.size(); ++index)
            shade().penLeftDrag(pen, points[index], 0);
        if (release)
            shade().penLeftUp(pen, points.back(), 0);
    }
    // The shade placed at the frame, as after its own drags.
    void place(const Rect& placed)
    {
        shade().setLatestFrame(placed);
        shade().setFrame(placed);
    }

    std::unique_ptr<ZAMShadeWindowController> controller;
};

TEST_F(ShadeTest, ItOpensOverTheWholeTargetFrame)
{
    EXPECT_EQ(frame(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(shade().latestFrame(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(controller->window().level(), 31);
    EXPECT_DOUBLE_EQ(controller->window().alphaValue(), 0.9);
    EXPECT_TRUE(shade().isNoCapture());
    EXPECT_TRUE(controller->window().isKindOfClass(ZAMResizableBorderlessWindow::kClassName));
    EXPECT_EQ(entriesStartingWith("usage."), std::vector<std::string> {"usage.single 19"});
}

TEST_F(ShadeTest, ThePressPointChoosesTheDragKind)
{
    place(Rect(500, 300, 800, 500));
    const struct {
        Point press;
        std::int32_t kind;
    } cases[] = {
        {Point(510, 310), 3}, // 10 in from the left and the bottom
        {Point(510, 790), 4}, {Point(1290, 310), 1}, {Point(1290, 790), 2}, {Point(510, 500), 8}, {Point(1290, 500), 7},
        {Point(900, 310), 5}, {Point(900, 790), 6}, {Point(900, 500), 9},
        {Point(1280, 500), 7}, // the bands include their inner edges
        {Point(520, 320), 9}, // the inside includes its lower edges
    };
    ZAMVirtualHIDMouse& first = pen(0x1000);
    for (const auto& each : cases) {
        shade().penLeftDown(first, each.press, 0);
        EXPECT_EQ(shade().direction(), each.kind) << each.press.x << "," << each.press.y;
        shade().penLeftUp(first, each.press, 0);
    }
}

TEST_F(ShadeTest, BordersResizeWithTheOppositeEdgeKeptWithinMinimumAndScreen)
{
    ZAMVirtualHIDMouse& first = pen(0x1000);
    penDrag(first, {Point(10, 500), Point(310, 500)});
    EXPECT_EQ(frame(), Rect(300, 0, 1620, 1080));
    EXPECT_EQ(shade().latestFrame(), frame());

    // To within 100 of the right edge and beyond: the width stops at 100, the right edge stays.
    penDrag(first, {Point(310, 500), Point(1900, 500)});
    EXPECT_EQ(frame(), Rect(1820, 0, 100, 1080));

    // A corner dragged outward past the screen stops at the screen's size.
    place(Rect(500, 300, 800, 500));
    penDrag(first, {Point(505, 305), Point(-2000, -2000)});
    EXPECT_EQ(frame().size, platform::Size(1920, 1080));
    EXPECT_EQ(frame().maxX(), 1300);
    EXPECT_EQ(frame().maxY(), 800);
}

TEST_F(ShadeTest, MovesKeepTheCentreOnTheFrame)
{
    place(Rect(500, 300, 800, 500));
    ZAMVirtualHIDMouse& first = pen(0x1000);
    penDrag(first, {Point(900, 500), Point(1000, 450)}, false);
    EXPECT_EQ(frame(), Rect(600, 250, 800, 500));
    shade().penLeftDrag(first, Point(3000, -2000), 0);
    EXPECT_EQ(frame(), Rect(1520, -250, 800, 500));
    shade().penLeftUp(first, Point(3000, -2000), 0);
    EXPECT_EQ(shade().latestFrame(), Rect(1520, -250, 800, 500));
}

TEST_F(ShadeTest, TheCloseButtonStaysOnTheScreenWhereverTheShadeGoes)
{
    const auto buttonOnScreen = [this] {
        return controller->closeButton().frame().offsetBy(frame().minX(), frame().minY());
    };
    // Whole shade on the screen: the button 28 in from its top right corner.
    EXPECT_EQ(buttonOnScreen(), Rect(1920 - 60, 1080 - 60, 32, 32));
    ZAMVirtualHIDMouse& first = pen(0x1000);
    const struct {
        Rect placed;
        Point to;
        Rect button;
    } cases[] = {
        {Rect(500, 300, 800, 500), Point(3000, -2000), Rect(1860, 190, 32, 32)}, // over the bottom right corner
        {Rect(500, 300, 800, 500), Point(-3000, 3000), Rect(340, 1020, 32, 32)}, // over the top left corner
        // The smallest shade half off the right edge: the shown part is narrower than the margin.
        {Rect(1000, 500, 100, 100), Point(3000, 550), Rect(1870, 540, 32, 32)},
    };
    for (const auto& each : cases) {
        place(each.placed);
        penDrag(first, {Point(each.placed.midX(), each.placed.midY()), each.to});
        EXPECT_EQ(buttonOnScreen(), each.button) << each.to.x << "," << each.to.y;
    }
}

TEST_F(ShadeTest, OnlyThePenThatPressedFirstSteersAndAnyReleaseEndsTheDragging)
{
    ZAMVirtualHIDMouse& first = pen(0x1000);
    ZAMVirtualHIDMouse& second = pen(0x2000);
    penDrag(first, {Point(10, 500), Point(110, 500)}, false);
    penDrag(second, {Point(1910, 500), Point(1500, 500)}, false);
    EXPECT_EQ(frame(), Rect(100, 0, 1820, 1080));
    shade().penLeftUp(second, Point(1500, 500), 0);
    EXPECT_FALSE(shade().isDragging());
    EXPECT_EQ(second.trackingTarget(), nullptr);
    // The first pen still steers its own drag, which is not undone as a foreign move.
    shade().penLeftDrag(first, Point(210, 500), 0);
    EXPECT_TRUE(shade().isDragging());
    EXPECT_EQ(frame(), Rect(200, 0, 1720, 1080));
    shade().penLeftUp(first, Point(210, 500), 0);
    EXPECT_EQ(first.trackingTarget(), nullptr);
}

TEST_F(ShadeTest, AMoveByOtherMeansSnapsBackToTheLatestFrame)
{
    place(Rect(500, 300, 800, 500));
    shade().setFrameOrigin(Point(40, 40));
    EXPECT_EQ(frame(), Rect(500, 300, 800, 500));
    // While dragging the window goes where it is put.
    shade().setIsDragging(true);
    shade().setFrameOrigin(Point(40, 40));
    EXPECT_EQ(frame().origin, Point(40, 40));
}

TEST_F(ShadeTest, TheMouseDragsOnlyWhileThePensAreNotInUseOrTheApplicationIsInactive)
{
    shade().mouseDown(Point(10, 500));
    shade().mouseDragged(Point(110, 500));
    shade().mouseUp();
    EXPECT_EQ(frame(), Rect(0, 0, 1920, 1080));

    services->pens = 0;
    shade().mouseDown(Point(10, 500));
    EXPECT_TRUE(shade().isDragging());
    shade().mouseDragged(Point(110, 500));
    shade().mouseUp();
    EXPECT_FALSE(shade().isDragging());
    EXPECT_EQ(frame(), Rect(100, 0, 1820, 1080));
    EXPECT_EQ(shade().latestFrame(), frame());

    // A press on the inactive application activates it a turn later: the drag it began goes on
    // to its release.
    services->pens = 2;
    services->active = false;
    shade().mouseDown(Point(110, 500));
    services->active = true;
    shade().mouseDragged(Point(210, 500));
    shade().mouseUp();
    EXPECT_FALSE(shade().isDragging());
    EXPECT_EQ(frame(), Rect(200, 0, 1720, 1080));
    EXPECT_EQ(shade().latestFrame(), frame());
}

TEST_F(ShadeTest, TheCoverIsBlackInsideADarkGreyBorder)
{
    const QImage picture = controller->shadeView().grab().toImage();
    ASSERT_EQ(picture.size(), QSize(1920, 1080));
    EXPECT_EQ(rgba(picture, 5, 500), "85,85,85,255");
    EXPECT_EQ(rgba(picture, 1915, 1075), "85,85,85,255");
    EXPECT_EQ(rgba(picture, 25, 500), "0,0,0,255");
}

TEST_F(ShadeTest, TheCloseButtonAndAScreenChangeCloseItAndTheNextShowingCoversAllAgain)
{
    place(Rect(500, 300, 800, 500));
    controller->closeButtonAction(nullptr);
    EXPECT_FALSE(controller->isVisible());
    controller->showWindow(nullptr);
    EXPECT_EQ(frame(), Rect(0, 0, 1920, 1080));
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);
    EXPECT_FALSE(controller->isVisible());
}

} // namespace
} // namespace presentation_test
