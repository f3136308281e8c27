// Creating objects, merging one pen's strokes into one group, erasing, and their undo steps.

#include "CanvasTestSupport.h"

#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include <algorithm>

namespace canvas_test {
namespace {

// An object whose eraser answer is set by the test; it records the radius it was asked with.
class ErasableGraphic : public ZAMGraphic {
public:
    // No answer: the eraser leaves it whole.
    ErasableGraphic() { setBounds(Rect(10, 10, 20, 20)); }
    // The list is the answer to the first erase call. An empty list is still an answer and makes
    // the object vanish, unlike the missing answer of the default constructor.
    explicit ErasableGraphic(ZAMGraphicList answer) : m_answer(std::move(answer)) { setBounds(Rect(10, 10, 20, 20)); }
    std::optional<ZAMGraphicList> erasePrePtRadius(Point, Point, double radius) override
    {
        radii.push_back(radius);
        // The exchange leaves nullopt behind, so the prepared pieces are handed out once and a
        // second call on the same object reports that it stays whole.
        return std::exchange(m_answer, std::nullopt);
    }
    // One entry per call, so an empty vector proves that the eraser did not ask this object at
    // all.
    std::vector<double> radii;

private:
    std::optional<ZAMGraphicList> m_answer;
};

class CreationTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // The tests name graphic classes by text, such as "ZAMBezierPath", so the classes are
        // registered before a pen draws or makeGraphic is called.
        registerBuiltInGraphicClasses();
    }
    // A scribble of the pen from the point, about 40 x 30.
    void scribble(ZAMVirtualHIDMouse& pen, Point from)
    {
        // From (50, 50) the points are (50, 50), (70, 60) and (90, 80).
        stroke(pen, {from, Point(from.x + 20, from.y + 10), Point(from.x + 40, from.y + 30)});
    }
};

TEST_F(CreationTest, StrokesOfOnePenFormOneGroupOnTopUntilAToolBarButtonIsPressed)
{
    // An unrelated object at the bottom of the page: it must neither join the pen's group nor lose
    // its place.
    auto other = std::make_shared<ErasableGraphic>();
    pageGraphics().push_back(other);
    ZAMVirtualHIDMouse& pen = penWithTool(0x1000, "ZAMBezierPath");
    for (const double y : {50.0, 150.0, 250.0})
        scribble(pen, Point(50, y));

    // Unmerged strokes would give four objects here; two means the older object plus one group.
    ASSERT_EQ(pageGraphics().size(), 2u);
    EXPECT_EQ(pageGraphics().front(), other);
    ASSERT_EQ(pageGraphics().back()->className(), "ZAMGrouping");
    // The cast is unchecked and relies on the class name assertion above, which ends the test on
    // another type.
    EXPECT_EQ(static_cast<ZAMGrouping&>(*pageGraphics().back()).childGraphics().size(), 3u);

    // A press on a main-tool-bar button: the next stroke starts a new object.
    mouse_test::FakeView button("button", journal, Rect(0, 0, 10, 10));
    services->buttonTarget = &button;
    services->buttonKind = GraphicCanvasButtonWindow::ToolBar;
    // The pointer is converted to the observer base before it becomes a number, because the
    // address of a base subobject can differ from that of the whole view.
    const auto buttonAddress =
        static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(static_cast<ZAMVirtualHIDMouseObserving*>(&button)));
    platform::Value::Dictionary userInfo;
    userInfo.emplace(PenTarget, platform::Value(buttonAddress));
    // The notification is posted by hand and the button gets no press, so the end of the merging
    // comes from this notification alone.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ZAMVirtualHIDMouseWillPenLeftDownNotification, &pen, userInfo);
    scribble(pen, Point(300, 50));
    ASSERT_EQ(pageGraphics().size(), 3u);
    // A single stroke stays a plain path; the group appears when a second stroke joins it.
    EXPECT_EQ(pageGraphics().back()->className(), "ZAMBezierPath");
    EXPECT_TRUE(canvas->canChangePage());
}

TEST_F(CreationTest, EveryStrokeIsOneUndoStepAndUndoForgetsTheMerge)
{
    ZAMVirtualHIDMouse& pen = penWithTool(0x1000, "ZAMBezierPath");
    scribble(pen, Point(50, 50));
    // Kept to compare identity later: the undo has to bring back this very object, not an equal
    // copy.
    const auto first = pageGraphics().back();
    scribble(pen, Point(50, 150));
    ASSERT_EQ(pageGraphics().size(), 1u);
    EXPECT_EQ(pageGraphics().back()->className(), "ZAMGrouping");
    // The page still holds one object after the second stroke, but the controller has been told of
    // a change for both strokes.
    EXPECT_EQ(controller.changes, 2);

    canvas->undo();
    ASSERT_EQ(pageGraphics().size(), 1u);
    EXPECT_EQ(pageGraphics().back(), first);
    // The pen's link to its group is dropped by the undo, so the next scribble becomes a second
    // object instead of joining the first stroke.
    EXPECT_EQ(canvas->groupingGraphicForPen(pen.identifierValue()), nullptr);

    scribble(pen, Point(50, 250));
    EXPECT_EQ(pageGraphics().size(), 2u);
}

// A pen's merged strokes share their group's children with the groups before them: undo and redo
// across the merges and an eraser pass through the group give back every step's page, children
// included; the pen joining an older group again after an undo leaves the undone steps alone.
TEST_F(CreationTest, UndoRedoAndErasingGiveBackEveryMergedStepExactly)
{
    // The page list alone is not enough for a snapshot, because an eraser can change a group's
    // children while the page keeps the same group object.
    struct Step {
        ZAMGraphicList page;
        std::vector<ZAMGraphicList> children;
        bool operator==(const Step&) const = default;
    };
    const auto snapshot = [&] {
        Step step {pageGraphics(), {}};
        // Plain objects add no entry, so the snapshot after the first stroke has one object on its
        // page and an empty children list.
        for (const auto& graphic : pageGraphics())
            if (const auto* group = dynamic_cast<const ZAMGrouping*>(graphic.get()))
                step.children.push_back(group->childGraphics().list());
        return step;
    };
    ZAMVirtualHIDMouse& pen = penWithTool(0x1000, "ZAMBezierPath");
    // The index equals the number of undo steps: steps[0] is the empty page, steps[1] to steps[4]
    // follow the strokes and steps[5] follows the eraser.
    std::vector<Step> steps {snapshot()};
    for (const double y : {50.0, 120.0, 190.0, 260.0}) {
        scribble(pen, Point(50, y));
        steps.push_back(snapshot());
    }
    ASSERT_EQ(steps.back().page.size(), 1u);
    ASSERT_EQ(steps.back().children.size(), 1u);
    ASSERT_EQ(steps.back().children.front().size(), 4u);
    ZAMVirtualHIDMouse& eraser = penWithTool(0x2000, ZAMEraser::className, kZAMEraserWidthTable[0]);
    std::vector<Point> pass;
    // The pass runs down x = 70 from y = 100 to 230. It crosses the second and third scribbles, at
    // y 120 to 150 and 190 to 220, while the first ends at 80 and the fourth starts at 260.
    for (double y = 100; y <= 230; y += 5)
        pass.emplace_back(70, y);
    stroke(eraser, pass);
    steps.push_back(snapshot());
    // Same group object on the page, different children inside it: this is the case that a
    // snapshot of the page list would miss.
    ASSERT_EQ(steps.back().page, steps[4].page);
    ASSERT_NE(steps.back().children, steps[4].children);

    // The condition compares first and then decrements: with six steps the body runs for index 4,
    // 3, 2, 1 and 0, one undo for each.
    for (std::size_t index = steps.size() - 1; index-- > 0;) {
        canvas->undo();
        EXPECT_EQ(snapshot(), steps[index]) << "undone to step " << index;
    }
    for (std::size_t index = 1; index < steps.size(); ++index) {
        canvas->redo();
        EXPECT_EQ(snapshot(), steps[index]) << "redone to step " << index;
    }

    // Back at the second stroke, the pen joins its group again while the third stroke's group
    // waits for a redo; undo and redo of the new stroke keep both exact.
    for (int undo = 0; undo < 3; ++undo)
        canvas->undo();
    // Three undos from steps[5] lead to steps[2].
    ASSERT_EQ(snapshot(), steps[2]);
    // Undo makes the canvas forget the pen's group, so the test links them again; otherwise the
    // stroke would become an object of its own.
    canvas->setGroupingGraphicForPen(pen.identifierValue(), pageGraphics().back());
    scribble(pen, Point(200, 300));
    const Step drawnAgain = snapshot();
    ASSERT_EQ(drawnAgain.children.size(), 1u);
    // The expected children are the two of step 2 and the new stroke. A child left over from the
    // undone third stroke would make the lists differ.
    ZAMGraphicList expected = steps[2].children.front();
    expected.push_back(drawnAgain.children.front().back());
    EXPECT_EQ(drawnAgain.children.front(), expected);
    canvas->undo();
    EXPECT_EQ(snapshot(), steps[2]);
    canvas->redo();
    EXPECT_EQ(snapshot(), drawnAgain);
}

TEST_F(CreationTest, TwoFingersOfOneTouchUnitDrawOneGroup)
{
    ZAMVirtualHIDMouse& first =
        penWithTool(0x3001, "ZAMBezierPath", 2.0, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& second =
        penWithTool(0x3002, "ZAMBezierPath", 2.0, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    scribble(first, Point(50, 50));
    scribble(second, Point(250, 50));
    // The first finger draws again after the second. With a group for each finger the page would
    // end with two objects, not one.
    scribble(first, Point(50, 250));
    ASSERT_EQ(pageGraphics().size(), 1u);
    ASSERT_EQ(pageGraphics().back()->className(), "ZAMGrouping");
    EXPECT_EQ(static_cast<ZAMGrouping&>(*pageGraphics().back()).childGraphics().size(), 3u);
}

TEST_F(CreationTest, ARightClickFlushedReleaseDropsOnlyObjectsUnderThreeByThree)
{
    struct Case {
        Point to;
        std::size_t kept;
    };
    // From (50, 50) the first drag spans 2 x 2 and is dropped. The second spans 2 x 4 and stays,
    // so one side below three is not enough to drop an object.
    for (const Case& test : {Case {Point(52, 52), 0u}, Case {Point(52, 54), 1u}}) {
        pageGraphics().clear();
        // The expected count also serves to give the two cases different pens, 0x1000 and 0x1001.
        ZAMVirtualHIDMouse& pen = penWithTool(0x1000 + static_cast<std::uint64_t>(test.kept), "ZAMRectanglePath");
        down(pen, Point(50, 50));
        dragTo(pen, test.to);
        up(pen, test.to, ZAMPenModifierRightClick);
        EXPECT_EQ(pageGraphics().size(), test.kept) << mouse_test::describe(test.to);
        // The press has to be closed in both cases, also when its object was dropped.
        EXPECT_TRUE(canvas->canChangePage());
    }
}

TEST_F(CreationTest, APressThatChangesNothingAddsNoUndoStep)
{
    ZAMVirtualHIDMouse& selector = penWithTool(0x1000, "");
    // The page is empty, so this short drag has no object to change.
    stroke(selector, {Point(400, 400), Point(405, 405)});
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_EQ(controller.changes, 0);
}

TEST_F(CreationTest, TheEraserReplacesAnObjectByItsPiecesAtItsPlaceAndSparesSelectedObjects)
{
    // The objects share the bounds (10, 10, 20, 20), whose centre is the press point (20, 20).
    // What happens to them therefore depends on their answers and the selected flag, not on their
    // position.
    auto below = std::make_shared<ErasableGraphic>();
    auto pieceA = std::make_shared<ErasableGraphic>();
    auto pieceB = std::make_shared<ErasableGraphic>();
    auto cut = std::make_shared<ErasableGraphic>(ZAMGraphicList {pieceA, pieceB});
    auto vanishing = std::make_shared<ErasableGraphic>(ZAMGraphicList {});
    // Its empty answer would remove it if it were asked, so its survival shows that the eraser
    // passed it over.
    auto selected = std::make_shared<ErasableGraphic>(ZAMGraphicList {});
    selected->setSelected(true);
    auto above = std::make_shared<ErasableGraphic>();
    pageGraphics() = {below, cut, vanishing, selected, above};

    ZAMVirtualHIDMouse& eraser = penWithTool(0x1000, ZAMEraser::className, kZAMEraserWidthTable[0]);
    // Press and release at one point, without a drag: a single touch has to be enough to erase.
    down(eraser, Point(20, 20));
    up(eraser, Point(20, 20));

    EXPECT_EQ(pageGraphics(), (ZAMGraphicList {below, pieceA, pieceB, selected, above}));
    EXPECT_TRUE(selected->radii.empty());
    ASSERT_FALSE(above->radii.empty());
    // The object may be asked more than once during the press, so the test checks the first radius
    // and leaves the number of calls open.
    EXPECT_DOUBLE_EQ(above->radii.front(), 17.5);
    EXPECT_EQ(controller.changes, 1);
}

// A press prepares only the objects it touches: an eraser pass across many strokes and a group,
// undone, still gives back every stroke, the group's children and the page's order; a stroke
// drawn next to them adds one step that leaves them alone.
TEST_F(CreationTest, UndoingAnEraserPassAcrossManyObjectsRestoresThemAll)
{
    // Builds a nearly straight line from (x, 100) to (x, 200) without a pen, so it adds no undo
    // step. The calls follow the order of a stroke: begin, drag, end.
    const auto upright = [](double x) {
        auto line = ZAMGraphicClassRegistry::makeGraphic("ZAMBezierPath");
        line->setStrokeWidth(2.0);
        line->beginCreating(Point(x, 100));
        line->dragCreating(Point(x + 1, 150));
        line->endCreating(Point(x, 200));
        return line;
    };
    ZAMGraphicList strokes;
    // Thirteen strokes, from x = 60 to x = 300.
    for (double x = 60; x <= 300; x += 20)
        strokes.push_back(upright(x));
    const ZAMGraphicList children {upright(340), upright(360)};
    auto group = std::make_shared<ZAMGrouping>(children);
    ZAMGraphicList page = strokes;
    page.push_back(group);
    // The page is filled directly, so the undo history is still empty and the two strokes below
    // are its only steps.
    pageGraphics() = page;
    // Equal lists prove that the same objects are back, not that they are unchanged; the bounds
    // reveal an object that was altered in place.
    const Rect strokeBounds = strokes.front()->bounds();

    stroke(penWithTool(0x2000, "ZAMBezierPath"), {Point(500, 400), Point(520, 420), Point(540, 410)});
    ASSERT_EQ(pageGraphics().size(), page.size() + 1);
    ZAMVirtualHIDMouse& eraser = penWithTool(0x1000, ZAMEraser::className, kZAMEraserWidthTable[0]);
    std::vector<Point> pass;
    for (double x = 40; x <= 380; x += 5)
        pass.emplace_back(x, 150);
    // The pass at y = 150 crosses the uprights at half height, including the group's two children
    // at x = 340 and 360, and stays away from the pen's stroke near y = 400.
    stroke(eraser, pass);
    ASSERT_EQ(std::count(pageGraphics().begin(), pageGraphics().end(), strokes.front()), 0);
    ASSERT_NE(group->childGraphics(), children);

    canvas->undo();
    ZAMGraphicList restored = page;
    // The test holds no pointer to the pen's stroke, so it takes it from the end of the page; the
    // comparison then covers the older objects and their order.
    restored.push_back(pageGraphics().back());
    EXPECT_EQ(pageGraphics(), restored);
    EXPECT_EQ(group->childGraphics(), children);
    EXPECT_EQ(strokes.front()->bounds(), strokeBounds);
    canvas->undo();
    EXPECT_EQ(pageGraphics(), page);
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CreationTest, TheFirstAnnotationCreationMarksUsageRecordFourOnce)
{
    auto& manager = ZAMGAUsageDataManager::sharedManager();
    ZAMGAUsageRecord record = manager.referUsageData(GraphicCanvasView::kDrawingUsageRecord);
    // The part before the slash belongs to mode 0 and the part after it to mode 1. The manager is
    // shared, so the test writes its own starting value.
    record["event_action"] = "0/0";
    manager.collectUsageData(record, GraphicCanvasView::kDrawingUsageRecord);
    services->mode = 0;

    ZAMVirtualHIDMouse& pen = penWithTool(0x1000, "ZAMBezierPath");
    scribble(pen, Point(50, 50));
    EXPECT_EQ(manager.referUsageData(GraphicCanvasView::kDrawingUsageRecord)["event_action"], "1/0");
    EXPECT_TRUE(canvas->isMeasuredWithMode(0));

    record = manager.referUsageData(GraphicCanvasView::kDrawingUsageRecord);
    record["event_action"] = "0/0";
    // The record goes back to "0/0" while the canvas still counts mode 0 as measured, so a second
    // marking would show up as "1/0".
    manager.collectUsageData(record, GraphicCanvasView::kDrawingUsageRecord);
    scribble(pen, Point(50, 150));
    EXPECT_EQ(manager.referUsageData(GraphicCanvasView::kDrawingUsageRecord)["event_action"], "0/0");

    // A use another canvas recorded counts as measured here too: later presses leave the record.
    record["event_action"] = "0/1";
    manager.collectUsageData(record, GraphicCanvasView::kDrawingUsageRecord);
    services->mode = 1;
    scribble(pen, Point(50, 250));
    EXPECT_TRUE(canvas->isMeasuredWithMode(1));
    // Clearing the record once more shows that the canvas remembers the use itself: the last
    // stroke must not write "0/1".
    record["event_action"] = "0/0";
    manager.collectUsageData(record, GraphicCanvasView::kDrawingUsageRecord);
    scribble(pen, Point(50, 350));
    EXPECT_EQ(manager.referUsageData(GraphicCanvasView::kDrawingUsageRecord)["event_action"], "0/0");
}

} // namespace
} // namespace canvas_test
