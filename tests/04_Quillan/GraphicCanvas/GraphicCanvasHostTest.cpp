// The canvas as a widget and with the system mouse, the capture area, the spatial index behind
// erasing and hit tests, and presses that reach the menu mark, a text, a handle or a gesture.

#include "CanvasTestSupport.h"

#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMVideo.h"
#include "04_Quillan/GraphicCanvas/GestureOperator.h"

#include <QImage>

#include <random>

namespace canvas_test {
namespace {

// Puts drawing objects straight onto the page, then acts on the canvas as pens, fingers and the
// system mouse do, and checks the objects, the selection, the undo steps and the journal of calls
// to the canvas's surroundings. The fixture's helpers make the objects and scan for the point
// where an object reports a wanted part, so that a test can press a handle without knowing its
// place. Canvas, services, controller and journal come from the base fixture. Some tests call
// canvas methods directly, where a return value or the list of candidates is what counts.
class HostTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // The helpers below make objects by class name, so the classes have to be registered
        // before a test calls them.
        registerBuiltInGraphicClasses();
    }
    // Appends to the page's list, so the order of the calls is the stacking order: an object made
    // later lies above an earlier one. The page and the caller share the object, which lets a test
    // go on looking at it after the page has dropped it.
    std::shared_ptr<ZAMGraphic> shape(const char* className, const Rect& bounds, bool selected = false)
    {
        auto made = ZAMGraphicClassRegistry::makeGraphic(className);
        made->setStrokeWidth(2.0);
        made->setBounds(bounds);
        made->setSelected(selected);
        pageGraphics().push_back(made);
        return made;
    }
    // Builds a stroke by the calls a pen would cause, without adding it to the page. The list of
    // points must not be empty, because its front and back are read unchecked.
    static std::shared_ptr<ZAMGraphic> freeStroke(const std::vector<Point>& points, double width)
    {
        auto made = ZAMGraphicClassRegistry::makeGraphic("ZAMBezierPath");
        made->setStrokeWidth(width);
        made->beginCreating(points.front());
        for (std::size_t index = 1; index < points.size(); ++index)
            made->dragCreating(points[index]);
        // The last point is given twice, as a drag and as the end. With a single point the loop
        // does not run and the stroke begins and ends there.
        made->endCreating(points.back());
        return made;
    }
    // A canvas point where the object reports the part.
    static std::optional<Point> pointOfPart(const ZAMGraphic& graphic, int part)
    {
        // Whole-number points are tried row by row from the top, so the answer is the part's
        // topmost point and, in that row, its leftmost. The ranges are those of the 800 by 600
        // canvas.
        for (double y = 0; y < 600; y += 1)
            for (double x = 0; x < 800; x += 1)
                if (graphic.hitTestPart(Point(x, y)) == part)
                    return Point(x, y);
        // A part that covers no whole point of the canvas gives no answer, which is why callers
        // assert the value before they use it.
        return std::nullopt;
    }
    // The journal keeps growing during a test, so a test that compares the whole list clears the
    // journal between its steps.
    std::vector<std::string> around() const { return entriesStartingWith("around."); }
};

TEST_F(HostTest, TheWidgetPaintsThePageThroughDrawRect)
{
    const auto box = shape("ZAMRectanglePath", Rect(100, 100, 200, 100));
    box->setStrokeWidth(6.0);
    QImage picture(800, 600, QImage::Format_ARGB32_Premultiplied);
    // The picture starts white so that the transparent pixel checked below can come from nothing
    // but the widget's own painting.
    picture.fill(Qt::white);
    canvas->canvasWidget()->render(&picture);
    // The value of a colour is its largest channel, so 0 means pure black.
    EXPECT_EQ(QColor(picture.pixel(100, 150)).value(), 0) << "the left edge of the rectangle is drawn where it lies";
    EXPECT_EQ(picture.pixel(200, 150), QColor(Qt::transparent).rgba()) << "the canvas is clear elsewhere";
    EXPECT_EQ(canvas->canvasWidget()->geometry(), QRect(0, 0, 800, 600));
}

TEST_F(HostTest, TheSystemMouseBreaksOffOperationsOnlyInMouseMode)
{
    // In this pen mode the press is not passed on, and the empty journal shows that nothing was
    // broken off either.
    services->penModeValue = 1;
    EXPECT_FALSE(canvas->mouseDown());
    canvas->mouseUp();
    EXPECT_TRUE(around().empty());

    services->penModeValue = 0;
    EXPECT_TRUE(canvas->mouseDown()) << "the press goes on to the views behind";
    canvas->mouseUp();
    // The whole list is compared: one press and release tell the surroundings exactly once.
    EXPECT_EQ(around(), (std::vector<std::string> {"around.breakEditWindows"}));

    journal.clear();
    // The pen mode is still 0 here. Camera annotation alone changes the outcome: the press is kept
    // back, and the document window is broken off instead of the edit windows.
    controller.cameraAnnotation = true;
    services->cameraAnnotationMode = true;
    EXPECT_FALSE(canvas->mouseDown());
    canvas->mouseUp();
    EXPECT_EQ(around(), (std::vector<std::string> {"around.breakDocumentWindow"}));
    ASSERT_EQ(canvas->trackingAreas().size(), 1u);
    EXPECT_EQ(canvas->trackingAreas().front().rect, Rect(0, 0, 800, 600));
    EXPECT_EQ(canvas->trackingAreas().front().options, 0x81u);
}

TEST_F(HostTest, TheCaptureAreaIsTheMagnifierAreaFromTheTopOfTheScreen)
{
    // Equal corners span nothing, yet the bounds come out 70 by 70 from that point. Corners
    // further apart are taken as they are, as in the magnifier test below, where 200 by 200
    // results.
    canvas->setMagnifierBounds(Point(10, 20), Point(10, 20));
    EXPECT_EQ(canvas->magnifierBounds(), Rect(10, 20, 70, 70));
    // The window's top lies 380 below the top of the 1080-high screen.
    EXPECT_EQ(canvas->getCaptureArea(), Rect(110, 400, 70, 70));
    EXPECT_EQ(canvas->getCaptureFrom(), Point(10, 20));
    EXPECT_EQ(canvas->getCaptureAreaScreen(), Rect(0, 0, 1920, 1080));
    // The flip counts from the other end of the screen: 1080 - 0 - 80 = 1000. Applying it to the
    // result gives the first rectangle back.
    EXPECT_EQ(canvas->rectOriginLowerleftToUpperleft(Rect(5, 0, 10, 80)), Rect(5, 1000, 10, 80));
}

// The index may name too many objects but must not miss one. Each query therefore walks over the
// whole list and demands that whatever is hit or erased is among the candidates; a needless
// candidate is no failure.
TEST_F(HostTest, TheSpatialIndexFindsEveryObjectTheFullWalkHits)
{
    // A fixed seed makes a failing query come back on the next run.
    std::mt19937 random(29);
    // Starting points lie on the canvas, but four steps of up to 60 can carry a stroke past its
    // border, so objects partly outside are indexed too.
    std::uniform_real_distribution<double> x(0, 780), y(0, 580), step(-60, 60), width(1, 30);
    ZAMGraphicList strokes;
    for (int index = 0; index < 400; ++index) {
        std::vector<Point> points {Point(x(random), y(random))};
        for (int more = 0; more < 4; ++more)
            points.push_back(Point(points.back().x + step(random), points.back().y + step(random)));
        auto made = freeStroke(points, width(random));
        // Indexes 0, 7, 14 and so on are turned, since a turned object covers other places than
        // its unturned bounds.
        if (index % 7 == 0)
            made->setRotate(std::uniform_int_distribution<int>(0, 359)(random));
        strokes.push_back(made);
    }
    // Twenty groups are added over the pairs 0 and 1 up to 38 and 39, whose members stay in the
    // list as well. That makes 420 objects.
    for (int index = 0; index < 20; ++index)
        strokes.push_back(std::make_shared<ZAMGrouping>(ZAMGraphicList {strokes[index * 2], strokes[index * 2 + 1]}));
    // The page gets a copy in the same order, so a candidate's number can be used as an index into
    // strokes.
    pageGraphics() = strokes;

    // Captures strokes by reference, so the second call checks against the shortened list.
    const auto everyHitIsACandidate = [&](const char* when) {
        for (int query = 0; query < 300; ++query) {
            const Point point(x(random), y(random));
            const double radius = query % 2 ? 5.0 : 17.5;
            // The square around the circle of the radius: it holds every point the hit test or the
            // eraser can reach from here.
            const Rect reach(point.x - radius, point.y - radius, 2 * radius, 2 * radius);
            const std::vector<std::size_t> candidates = canvas->candidatesInRect(reach);
            // The candidates come in ascending order, so the last is the largest; the binary
            // search below relies on that order too. After the rebuild a leftover number of 150 or
            // more would fail here.
            ASSERT_TRUE(candidates.empty() || candidates.back() < strokes.size()) << when;
            for (std::size_t index = 0; index < strokes.size(); ++index) {
                const bool candidate = std::binary_search(candidates.begin(), candidates.end(), index);
                if (strokes[index]->hitTestRadius(point, radius)) {
                    EXPECT_TRUE(candidate) << when << ": hit " << index << " at " << mouse_test::describe(point);
                }
                // Erasing alters the object, so it is tried on a copy. Otherwise an early query
                // would change what the later ones find.
                auto copy = ZAMGraphic::graphicsFromGraphics({strokes[index]}).front();
                if (copy->erasePrePtRadius(point, point, radius)) {
                    EXPECT_TRUE(candidate) << when << ": erased " << index << " at " << mouse_test::describe(point);
                }
            }
        }
    };
    everyHitIsACandidate("first index");

    // A rebuild over a shorter list of objects that moved reuses the cells of the first: none may answer
    // for an object no longer there.
    strokes.resize(150);
    // Shuffling gives most numbers another object, so an entry left over from the first index
    // would point to the wrong one.
    std::shuffle(strokes.begin(), strokes.end(), random);
    // Every second object goes to a place between -180 and 180 on both axes, partly off the
    // canvas.
    for (std::size_t index = 0; index < strokes.size(); index += 2)
        strokes[index]->moveTo(Point(step(random) * 3, step(random) * 3));
    pageGraphics() = strokes;
    // The list was exchanged without a canvas operation, so the canvas has to hear of it before
    // the next query.
    canvas->setNeedsDisplay();
    everyHitIsACandidate("rebuilt index");
}

TEST_F(HostTest, PressesOnACrowdedPageFollowTheSelectionAsItChanges)
{
    // A row of boxes, each 30 wide with 10 between them, and one more box lying on the fifth.
    for (int index = 0; index < 19; ++index)
        shape("ZAMRectanglePath", Rect(10 + index * 40, 100, 30, 30))->setFillColor(platform::Color::blackColor());
    // Same place as the fifth box, 10 + 4 * 40 = 170, but last in the list and so number 19. The
    // boxes are filled because the clicks aim at their middles.
    const auto cover = shape("ZAMRectanglePath", Rect(170, 100, 30, 30));
    cover->setFillColor(platform::Color::blackColor());
    // A copy of the list, so the numbers used below do not depend on what the presses do to the
    // page.
    const ZAMGraphicList boxes = pageGraphics();
    ZAMVirtualHIDMouse& selector = penWithTool(0x1000, "");
    const auto click = [&](Point point) {
        down(selector, point);
        up(selector, point);
    };
    const auto selected = [&] {
        std::vector<std::size_t> positions;
        for (std::size_t index = 0; index < boxes.size(); ++index)
            if (boxes[index]->isSelected())
                positions.push_back(index);
        return positions;
    };

    // The first press builds the index; the selection changes after it.
    click(Point(25, 115));
    EXPECT_EQ(selected(), (std::vector<std::size_t> {0}));
    // Selected outside the canvas and redrawn, as the commands do.
    boxes[2]->setSelected(true);
    // Just the area of the object with its handles is redrawn here, not the whole canvas.
    canvas->setNeedsDisplayInRect(boxes[2]->operationBounds());
    // The body of another object selects it alone; the topmost one is hit.
    click(Point(185, 115));
    // Boxes 4 and 19 both cover (185, 115). The answer 19 shows that the upper one was hit and
    // that box 2 lost its selection.
    EXPECT_EQ(selected(), (std::vector<std::size_t> {19}));
    // A handle of the selected object, where no body lies, keeps it selected.
    const std::optional<Point> handle = pointOfPart(*cover, 9);
    ASSERT_TRUE(handle.has_value());
    click(*handle);
    EXPECT_EQ(selected(), (std::vector<std::size_t> {19}));
    // A press on an empty place deselects it.
    click(Point(400, 400));
    EXPECT_TRUE(selected().empty());
}

TEST_F(HostTest, AnEraserPassLeavesPicturesLinksAndVideosWhereTheyAre)
{
    std::vector<Point> line;
    for (double x = 50; x <= 750; x += 5)
        line.push_back(Point(x, 300));
    const auto stroke = freeStroke(line, 4.0);
    auto picture =
        std::make_shared<ZAMImage>(platform::Image(QImage(40, 40, QImage::Format_ARGB32)), platform::Size(800, 600));
    picture->setBounds(Rect(100, 280, 40, 40));
    auto link = std::make_shared<ZAMLink>();
    link->setBounds(Rect(300, 280, 60, 40));
    auto video = std::make_shared<ZAMVideo>();
    video->setBounds(Rect(500, 280, 60, 40));
    // The stroke lies between the other objects in the list, so the eraser meets media both below
    // and above it.
    pageGraphics() = {picture, link, stroke, video};

    ZAMVirtualHIDMouse& eraser = penWithTool(0x1000, ZAMEraser::className, kZAMEraserWidthTable[0]);
    // Down through each object in steps of 5, as a pen reports them.
    std::vector<Point> pass;
    // x = 120 runs through the picture, 330 through the link and 530 through the video. Each run
    // from 250 to 350 crosses the stroke at y = 300.
    for (const double x : {120.0, 330.0, 530.0})
        for (double y = 250; y <= 350; y += 5)
            pass.push_back(Point(x, y));
    this->stroke(eraser, pass);

    const ZAMGraphicList& after = pageGraphics();
    for (const auto& media : ZAMGraphicList {picture, link, video})
        EXPECT_NE(std::find(after.begin(), after.end(), media), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), stroke), after.end()) << "the stroke was cut";
    // Three media remain, so a list longer than four means that at least two pieces of the stroke
    // are left.
    EXPECT_GT(after.size(), 4u);
}

TEST_F(HostTest, TheFirstPenToPressTakesAnAllPensMagnifier)
{
    ZAMVirtualHIDMouse& a = penWithTool(0x1000, "");
    ZAMVirtualHIDMouse& b = penWithTool(0x2000, "");
    ZAMVirtualHIDMouse& c = penWithTool(0x4000, "");
    for (ZAMVirtualHIDMouse* pen : {&a, &b, &c})
        pen->setExecMagnifier(true);
    canvas->setCanMagnifier(true);
    services->allPenMagnifier = true;

    // The press alone settles it: this pen keeps the magnifier, the others lose it, and the flag
    // for all pens goes out before the pen is lifted.
    down(b, Point(100, 100));
    EXPECT_TRUE(b.execMagnifier());
    EXPECT_FALSE(a.execMagnifier());
    EXPECT_FALSE(c.execMagnifier());
    EXPECT_FALSE(services->allPenMagnifier);
    up(b, Point(300, 300));
    EXPECT_EQ(controller.loupeShown, 1);
    EXPECT_EQ(canvas->magnifierBounds(), Rect(100, 100, 200, 200));
}

TEST_F(HostTest, APressOnTheMenuMarkEndsThePressAndOpensTheMenuThere)
{
    const auto box = shape("ZAMRectanglePath", Rect(200, 200, 150, 100), true);
    const auto mark = pointOfPart(*box, 10);
    ASSERT_TRUE(mark.has_value());
    std::vector<std::int64_t> types;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        GraphicCanvasClickedNotification, [&](const platform::Notification& notification) {
            types.push_back(notification.userInfo.at("Type").integerValue());
        });
    ZAMVirtualHIDMouse& selector = penWithTool(0x1000, "");
    journal.clear();
    down(selector, *mark);
    // The observer writes into a local list, so it is removed before the checks begin.
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_EQ(types, (std::vector<std::int64_t> {3}));
    // No release was sent: the canvas let go of the pen by itself.
    EXPECT_TRUE(canvas->canChangePage()) << "the press ended at once";
    EXPECT_FALSE(canvas->isPenDown(selector.identifierValue()));
    EXPECT_EQ(selector.trackingTarget(), nullptr);
    EXPECT_EQ(services->menuOwner, box);
    const std::vector<std::string> told = around();
    ASSERT_FALSE(told.empty());
    // The entry names the pen by its number in hexadecimal, 1000 for 0x1000, and the place in
    // screen coordinates.
    EXPECT_EQ(told.back(), "around.showGraphicMenu 1000 " + mouse_test::describe(screen(*mark)));
}

TEST_F(HostTest, AHandleOfASelectedObjectWinsOverTheBodyAboveIt)
{
    const auto below = shape("ZAMRectanglePath", Rect(200, 200, 100, 100), true);
    const auto handle = pointOfPart(*below, 8);
    ASSERT_TRUE(handle.has_value());
    // Centred on the handle, filled and added later, so its body covers the handle completely.
    const auto above = shape("ZAMRectanglePath", Rect(handle->x - 50, handle->y - 50, 100, 100));
    above->setFillColor(platform::Color::blackColor());
    ZAMVirtualHIDMouse& selector = penWithTool(0x1000, "");
    std::shared_ptr<ZAMGraphic> hit;
    // The method is called directly to see its result and the object hit, so the test itself opens
    // and closes the operation that a press would.
    canvas->beginOperation();
    EXPECT_EQ(canvas->beginSelectOrEditGraphic(*handle, selector, 0, &hit), 2);
    canvas->endOperation();
    EXPECT_EQ(hit, below);
    EXPECT_FALSE(above->isSelected());
}

TEST_F(HostTest, ResizingATurnedObjectKeepsTheOppositeCornerOnTheScreen)
{
    const auto box = shape("ZAMRectanglePath", Rect(300, 200, 200, 100), true);
    box->setRotate(90);
    const Rect before = box->rotateBounds(std::nullopt);
    // The handle nearest to the screen's top left of the turned object.
    std::optional<Point> handle;
    // A part's number belongs to the unturned object and does not tell where the handle appears
    // after a turn, so the nearest one is picked by distance.
    for (int part = 1; part <= 8; ++part)
        if (const auto point = pointOfPart(*box, part); point &&
            (!handle ||
                std::hypot(point->x - before.minX(), point->y - before.minY()) <
                    std::hypot(handle->x - before.minX(), handle->y - before.minY())))
            handle = point;
    ASSERT_TRUE(handle.has_value());
    ZAMVirtualHIDMouse& selector = penWithTool(0x1000, "");
    // The pen is lifted where the last drag ended, so the whole change is the step of (-30, -30).
    stroke(selector, {*handle, Point(handle->x - 30, handle->y - 30), Point(handle->x - 30, handle->y - 30)});

    const Rect after = box->rotateBounds(std::nullopt);
    EXPECT_NEAR(after.maxX(), before.maxX(), 1.0);
    EXPECT_NEAR(after.maxY(), before.maxY(), 1.0);
    EXPECT_NEAR(after.minX(), before.minX() - 30, 1.0);
    EXPECT_NEAR(after.minY(), before.minY() - 30, 1.0);
    EXPECT_EQ(box->rotate(), 90);
}

TEST_F(HostTest, ADoubleClickOnASelectedTextOpensItsEditorButNotOnARectangle)
{
    const auto text = shape("ZAMText", Rect(100, 100, 180, 80), true);
    static_cast<ZAMText&>(*text).setContents(platform::AttributedString("words"));
    const auto box = shape("ZAMRectanglePath", Rect(400, 100, 180, 80));
    ZAMVirtualHIDMouse& selector = pen(0x1000);
    selector.setPenClass("", false);
    const auto doubleClick = [&](Point at) {
        // The second press comes 150 ms after the first release, at the same place.
        for (int click = 0; click < 2; ++click) {
            selector.leftDown(display(screen(at)), 0);
            selector.leftUp(display(screen(at)), 0);
            advance(150ms);
        }
    };
    box->setSelected(true);
    text->setSelected(false);
    // This point lies on the rectangle's left edge; the one used for the text lies 4 inside its
    // bounds.
    doubleClick(Point(400, 110));
    EXPECT_FALSE(canvas->isEditingText());

    box->setSelected(false);
    text->setSelected(true);
    doubleClick(Point(104, 110));
    ASSERT_TRUE(canvas->isEditingText());
    EXPECT_EQ(canvas->editingTextGraphic(), text);
    EXPECT_FALSE(canvas->canChangePage());
    canvas->breakUserOperation(false);
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_TRUE(canvas->canChangePage());
}

TEST_F(HostTest, TwoFingersOnASelectionResizeItAsOneUndoStep)
{
    const auto box = shape("ZAMRectanglePath", Rect(100, 100, 300, 200), true);
    box->setFillColor(platform::Color::blackColor());
    ZAMVirtualHIDMouse& first = penWithTool(0x3001, "", 2.0, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& second = penWithTool(0x3002, "", 2.0, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    down(first, Point(200, 200));
    down(second, Point(300, 200));
    // The contacts move from 100 apart to 140 and then 180. Their direction stays level, so the
    // gesture can become a resize but not a turn.
    dragTo(second, Point(340, 200));
    dragTo(second, Point(380, 200));
    up(second, Point(380, 200));
    up(first, Point(200, 200));

    EXPECT_GT(box->bounds().width(), 300.0);
    EXPECT_EQ(box->rotateDoubleValue(), 0.0);
    EXPECT_TRUE(canvas->canChangePage());
    ASSERT_TRUE(canvas->canUndo());
    // A single undo must bring back the bounds from before the first contact, although two drags
    // changed them.
    canvas->undo();
    EXPECT_EQ(box->bounds(), Rect(100, 100, 300, 200));
}

} // namespace
} // namespace canvas_test
