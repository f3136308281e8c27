// Selection presses of several pens, marquees, infinite duplicates and the two-finger gesture.

#include "CanvasTestSupport.h"

#include "04_Quillan/GraphicCanvas/GestureOperator.h"

namespace canvas_test {
namespace {

// Lets several pens press, drag and lift in interleaved order and checks the selection, the page's
// list, the notifications and the undo steps; a second group drives the two-finger gesture object
// directly. The order of the calls is the point of the pen tests: an operation opened by the first
// press stays open until the last pen is lifted, and what the other pens do meanwhile joins it.
// Objects are added to the page's list in the order they are made, and handles are found by asking
// the object point by point.
class SelectionTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        registerBuiltInGraphicClasses();
    }
    std::shared_ptr<ZAMGraphic> shape(const char* className, const Rect& bounds)
    {
        auto made = ZAMGraphicClassRegistry::makeGraphic(className);
        made->setStrokeWidth(2.0);
        made->setBounds(bounds);
        pageGraphics().push_back(made);
        return made;
    }
    // A canvas point where the object reports the part.
    static std::optional<Point> pointOfPart(const ZAMGraphic& graphic, int part)
    {
        // The first match in reading order is the part's upper rim, which is enough for a press.
        for (double y = 0; y < 600; y += 1)
            for (double x = 0; x < 800; x += 1)
                if (graphic.hitTestPart(Point(x, y)) == part)
                    return Point(x, y);
        return std::nullopt;
    }
    std::vector<std::int64_t> clickedTypes;
};

TEST_F(SelectionTest, AnotherPensPressWhileOneMovesHitsNothingYetThatPenDraws)
{
    const auto moved = shape("ZAMRectanglePath", Rect(100, 100, 100, 100));
    const auto other = shape("ZAMRectanglePath", Rect(400, 100, 100, 100));
    std::vector<std::int64_t> types;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        GraphicCanvasClickedNotification, [&](const platform::Notification& notification) {
            types.push_back(notification.userInfo.at("Type").integerValue());
        });

    ZAMVirtualHIDMouse& a = penWithTool(0x1000, "");
    ZAMVirtualHIDMouse& b = penWithTool(0x2000, "");
    // The rectangles are not filled, so the press goes to the left edge, 30 below the corner.
    down(a, Point(100, 130));
    EXPECT_TRUE(canvas->isOperation());
    // Pen a is still down and holds its object, so a press exactly on the other object's edge must
    // not select it.
    stroke(b, {Point(400, 130), Point(400, 130)});
    EXPECT_FALSE(other->isSelected());
    b.setPenClass("ZAMRectanglePath", false);
    stroke(b, {Point(600, 400), Point(650, 450)});
    dragTo(a, Point(150, 130));
    up(a, Point(150, 130));
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // One notification for each of the three presses, in their order: pen a on its object, pen b
    // hitting nothing, pen b drawing.
    EXPECT_EQ(types, (std::vector<std::int64_t> {1, 0, 5}));
    // The drag of 50 to the right goes to the moved object alone; the work of pen b in between
    // does not disturb it.
    EXPECT_EQ(moved->bounds().origin, Point(150, 100));
    EXPECT_EQ(pageGraphics().size(), 3u);
    EXPECT_TRUE(canvas->canChangePage());
}

// Pens working at once share one operation: a shape drawn and a stroke erased while another pen
// moves an object join the move in one undo step, which gives back the page's list and the moved
// object's place as they were before any of them began.
TEST_F(SelectionTest, PensWorkingAtOnceMakeOneUndoStepThatRestoresEverything)
{
    const auto moved = shape("ZAMRectanglePath", Rect(100, 100, 100, 100));
    auto line = ZAMGraphicClassRegistry::makeGraphic("ZAMBezierPath");
    line->setStrokeWidth(2.0);
    line->beginCreating(Point(500, 300));
    line->dragCreating(Point(501, 350));
    line->endCreating(Point(500, 400));
    pageGraphics().push_back(line);
    // A copy of the list holding the same objects, so the comparison after the undo demands these
    // very objects in this order.
    const ZAMGraphicList before = pageGraphics();

    ZAMVirtualHIDMouse& mover = penWithTool(0x1000, "");
    ZAMVirtualHIDMouse& drawer = penWithTool(0x2000, "ZAMRectanglePath");
    ZAMVirtualHIDMouse& eraser = penWithTool(0x3000, ZAMEraser::className, kZAMEraserWidthTable[0]);
    // This pen stays down until the other two have finished, which keeps the shared operation
    // open.
    down(mover, Point(100, 130));
    dragTo(mover, Point(130, 130));
    stroke(drawer, {Point(600, 100), Point(650, 150)});
    // The drawn shape is on the page at once; the operation stays open for the moving pen.
    EXPECT_EQ(pageGraphics().size(), before.size() + 1);
    std::vector<Point> pass;
    // The eraser runs level at y = 350 and so crosses the upright line near x = 500.
    for (double x = 470; x <= 530; x += 5)
        pass.emplace_back(x, 350);
    stroke(eraser, pass);
    EXPECT_EQ(std::count(pageGraphics().begin(), pageGraphics().end(), line), 0);
    dragTo(mover, Point(160, 130));
    up(mover, Point(160, 130));
    // Both drags add up: 30 and another 30 from the starting place at 100.
    EXPECT_EQ(moved->bounds().origin, Point(160, 100));
    // Three pens worked, but the controller hears of one change, when the last of them lifts.
    EXPECT_EQ(controller.changes, 1);

    canvas->undo();
    EXPECT_EQ(pageGraphics(), before);
    EXPECT_EQ(moved->bounds().origin, Point(100, 100));
    // Nothing is left to undo, so the drawing and the erasing did not leave steps of their own.
    EXPECT_FALSE(canvas->canUndo());
    canvas->redo();
    EXPECT_EQ(moved->bounds().origin, Point(160, 100));
    // Of the two objects at the start the line is gone, while the drawn shape and two pieces of
    // the line have come: 2 - 1 + 1 + 2 = 4.
    EXPECT_EQ(pageGraphics().size(), before.size() + 2);
    EXPECT_EQ(std::count(pageGraphics().begin(), pageGraphics().end(), line), 0);
}

TEST_F(SelectionTest, TwoMarqueesSelectTheUnion)
{
    const auto left = shape("ZAMRectanglePath", Rect(100, 100, 50, 50));
    const auto right = shape("ZAMRectanglePath", Rect(500, 100, 50, 50));
    const auto outside = shape("ZAMRectanglePath", Rect(300, 400, 50, 50));
    ZAMVirtualHIDMouse& a = penWithTool(0x1000, "");
    ZAMVirtualHIDMouse& b = penWithTool(0x2000, "");
    down(a, Point(50, 50));
    down(b, Point(450, 50));
    // The first marquee spans 50 to 200 and encloses the left box, the second 450 to 600 and
    // encloses the right one. Neither reaches the third box at (300, 400).
    dragTo(a, Point(200, 200));
    dragTo(b, Point(600, 200));
    // Checked while both pens are down: the second marquee must not undo what the first selected,
    // nor the first give up its own when it ends.
    EXPECT_TRUE(left->isSelected());
    EXPECT_TRUE(right->isSelected());
    up(a, Point(200, 200));
    EXPECT_TRUE(left->isSelected());
    EXPECT_TRUE(right->isSelected());
    EXPECT_FALSE(outside->isSelected());
    up(b, Point(600, 200));
    EXPECT_TRUE(right->isSelected());
    EXPECT_TRUE(canvas->canChangePage());
}

TEST_F(SelectionTest, ACheckedObjectDraggedAwayLeavesACopyBehind)
{
    const auto original = shape("ZAMRectanglePath", Rect(200, 200, 100, 100));
    original->setSelected(true);
    // Looked up after the object was selected, since the check box is pressed on a selected
    // object.
    const auto checkBox = pointOfPart(*original, 11);
    ASSERT_TRUE(checkBox.has_value());
    ZAMVirtualHIDMouse& selector = penWithTool(0x1000, "");
    stroke(selector, {*checkBox, *checkBox});
    // A tap without movement on the check box switches the duplicating on and leaves the object
    // where it is.
    EXPECT_TRUE(original->isInfinityDuplicate());

    stroke(selector, {Point(200, 230), Point(260, 230)});
    ASSERT_EQ(pageGraphics().size(), 2u);
    // The original keeps its place in the list and on the page. The copy is appended, moves by 60
    // and takes over the selection.
    EXPECT_EQ(pageGraphics().front(), original);
    EXPECT_EQ(original->bounds().origin, Point(200, 200));
    EXPECT_EQ(pageGraphics().back()->bounds().origin, Point(260, 200));
    EXPECT_FALSE(original->isSelected());
    EXPECT_TRUE(pageGraphics().back()->isSelected());
}

// Adds two touch contacts to the fixture. The gesture objects are built and called by the tests
// themselves, so no press reaches the canvas here.
class GestureTest : public SelectionTest {
protected:
    // Two contacts of one unit at (100, 100) and (200, 100) on the gesture of the objects.
    void SetUp() override
    {
        SelectionTest::SetUp();
        firstContact = &penWithTool(0x3001, "", 2.0, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
        secondContact = &penWithTool(0x3002, "", 2.0, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    }
    // Begins with a distance of 100 and a level direction; the tests' changes are measured against
    // these.
    void startGesture(GestureOperator& gesture)
    {
        gesture.start(Point(100, 100), *firstContact, 0);
        gesture.start(Point(200, 100), *secondContact, 0);
    }
    ZAMVirtualHIDMouse* firstContact = nullptr;
    ZAMVirtualHIDMouse* secondContact = nullptr;
};

TEST_F(GestureTest, TheFirstChangePastAThresholdDecides)
{
    struct Case {
        Point firstTo;
        std::int32_t type;
    };
    // Apart by 16: resize; apart by exactly 15 (not greater): undecided; a 10-degree turn: rotate.
    const double turned = 100.0 * std::sin(10.0 * std::numbers::pi / 180.0);
    // At 10 degrees the first contact goes to about (101.5, 82.6), still 100 from the second one,
    // so the distance does not change and the turn alone decides.
    for (const Case& test :
        {Case {Point(84, 100), GestureOperator::Resize}, Case {Point(85, 100), GestureOperator::Undecided},
            Case {Point(200 - 100.0 * std::cos(10.0 * std::numbers::pi / 180.0), 100 - turned),
                GestureOperator::Rotate}}) {
        // Each case needs a fresh gesture, because one that has decided keeps its type.
        GestureOperator gesture({shape("ZAMRectanglePath", Rect(50, 50, 200, 100))});
        startGesture(gesture);
        EXPECT_TRUE(gesture.isGestureStart());
        gesture.drag(test.firstTo, *firstContact, 0);
        EXPECT_EQ(gesture.gestureType(), test.type) << mouse_test::describe(test.firstTo);
    }
}

TEST_F(GestureTest, ADecidedResizeNeverRotatesAndTextsKeepTheirSize)
{
    const auto box = shape("ZAMRectanglePath", Rect(50, 50, 200, 100));
    const auto text = shape("ZAMText", Rect(50, 200, 200, 100));
    for (const auto& graphic : {box, text})
        graphic->prepareOperaion();
    GestureOperator resize({box, text});
    startGesture(resize);
    // The distance becomes 120, which is 20 more and past the threshold of 15, so the gesture is
    // now a resize.
    resize.drag(Point(80, 100), *firstContact, 0);
    // From (200, 100) this is 96 to the left and 72 up, again a distance of 120, but turned by
    // about 37 degrees. The turn must have no effect.
    resize.drag(Point(104, 28), *firstContact, 0);
    resize.end(Point(104, 28), *firstContact, 0);
    // The 20 gained in distance are added to width and height alike, 10 on each side, so the
    // centre stays at (150, 100).
    EXPECT_EQ(box->bounds(), Rect(40, 40, 220, 120));
    EXPECT_EQ(text->bounds(), Rect(50, 200, 200, 100));
    EXPECT_EQ(box->rotateDoubleValue(), 0.0);

    GestureOperator rotate({box, text});
    startGesture(rotate);
    // Straight above the second contact at the same distance of 100: a quarter turn without any
    // change of size.
    rotate.drag(Point(200, 0), *firstContact, 0);
    EXPECT_EQ(rotate.gestureType(), GestureOperator::Rotate);
    // A text keeps its size in both gestures, but it does turn.
    EXPECT_NE(text->rotateDoubleValue(), 0.0);
    EXPECT_EQ(text->bounds().size, platform::Size(200, 100));
}

TEST_F(GestureTest, CoincidentContactsKeepTheLastDirection)
{
    GestureOperator gesture({shape("ZAMRectanglePath", Rect(50, 50, 200, 100))});
    // Two equal points have no direction, and none was seen before, so the answer is 0.
    EXPECT_EQ(gesture.calcRotation(Point(5, 5), Point(5, 5)), 0.0);
    EXPECT_EQ(gesture.calcRotation(Point(10, 5), Point(5, 5)), 90.0);
    // The object remembers the 90 from the call before. Falling back to 0 would make a turning
    // object jump when the fingers meet.
    EXPECT_EQ(gesture.calcRotation(Point(5, 5), Point(5, 5)), 90.0);
}

} // namespace
} // namespace canvas_test
