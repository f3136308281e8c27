#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "GraphicTestSupport.h"

#include <atomic>
#include <cmath>
#include <future>
#include <random>
#include <thread>

using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

std::shared_ptr<ZAMBezierPath> stroke(
    std::vector<Point> drag, double width = 4, Color colour = Color::colorWithCalibratedRed(0, 0, 0, 1))
{
    auto s = std::make_shared<ZAMBezierPath>();
    s->setStrokeWidth(width);
    s->setStrokeColor(colour);
    s->beginCreating(drag.front());
    for (std::size_t i = 1; i + 1 < drag.size(); ++i)
        s->dragCreating(drag[i]);
    s->endCreating(drag.back());
    return s;
}

std::vector<Point> zigzag(double x0, double y0)
{
    std::vector<Point> drag;
    for (int i = 0; i <= 20; ++i)
        drag.emplace_back(x0 + i * 6, y0 + ((i % 2) ? 12 : 0));
    return drag;
}

std::shared_ptr<ZAMLinePath> line(Point from, Point to, double width = 4)
{
    auto l = std::make_shared<ZAMLinePath>();
    l->setStrokeWidth(width);
    l->setStrokeColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    l->beginCreating(from);
    l->endCreating(to);
    return l;
}

std::shared_ptr<ZAMRectanglePath> box(Rect bounds, double width = 2)
{
    auto b = std::make_shared<ZAMRectanglePath>();
    b->setStrokeWidth(width);
    b->setStrokeColor(Color::colorWithCalibratedRed(0, 0.5, 0, 1));
    b->beginCreating(bounds.origin);
    b->endCreating(Point(bounds.maxX(), bounds.maxY()));
    return b;
}

QImage renderPage(const ZAMGraphicList& graphics)
{
    return graphic_test::renderGraphics(300, 300, graphics);
}

// Bounds of every child as seen on the page.
std::vector<Rect> seenBounds(const ZAMGrouping& group)
{
    std::vector<Rect> boxes;
    for (const auto& child : group.childGraphics())
        boxes.push_back(child->rotateBounds(group.transform()));
    return boxes;
}

void expectNear(const Rect& a, const Rect& b, double tolerance)
{
    EXPECT_NEAR(a.minX(), b.minX(), tolerance);
    EXPECT_NEAR(a.minY(), b.minY(), tolerance);
    EXPECT_NEAR(a.width(), b.width(), tolerance);
    EXPECT_NEAR(a.height(), b.height(), tolerance);
}

TEST(GroupBounds, BoxOfTheTurnedChildren)
{
    auto a = box(Rect(10, 10, 40, 20));
    a->setRotate(90);
    auto b = box(Rect(100, 50, 10, 10));
    a->setSelected(true);
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b});
    EXPECT_FALSE(a->isSelected());
    expectNear(group->bounds(), Rect(20, 0, 90, 60), 1e-9);
    EXPECT_EQ(group->actualBounds(), group->bounds());
    EXPECT_EQ(group->strokeWidth(), 2);

    ZAMGrouping empty;
    EXPECT_EQ(empty.bounds(), Rect());
    EXPECT_EQ(empty.strokeWidth(), 0);
    EXPECT_FALSE(empty.property().count(ZAMGroupingProperty::items));
    EXPECT_FALSE(empty.ungrouping());
}

TEST(GroupUngrouping, TurnedGroupDissolvesWhereItWasSeen)
{
    auto a = stroke(zigzag(60, 80));
    a->setRotate(350);
    auto b = line({80, 160}, {200, 200});
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b});
    EXPECT_EQ(graphic_test::differingPixels(renderPage({group}), renderPage({a, b}), 0), 0);

    group->prepareOperaion();
    group->setRotate(30);
    auto turnRecord = group->endOperation();
    ASSERT_TRUE(turnRecord);
    const QImage turned = renderPage({group});
    const auto seen = seenBounds(*group);

    group->prepareOperaion();
    auto children = group->ungrouping();
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 2u);
    group->endOperation();
    EXPECT_EQ((*children)[0]->rotate(), 20) << "350 + 30";
    EXPECT_EQ((*children)[1]->rotate(), 30);
    for (std::size_t i = 0; i < children->size(); ++i)
        expectNear((*children)[i]->rotateBounds(std::nullopt), seen[i], 1e-9);
    EXPECT_LE(graphic_test::differingPixels(renderPage(*children), turned, 24), 2);
}

TEST(GroupUngrouping, FractionalRotationIsDrawnWholeButFoldedExactly)
{
    auto a = box(Rect(10, 10, 40, 20));
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a});
    group->setRotate(0.4);
    EXPECT_TRUE(group->transform().isIdentity());
    group->prepareOperaion();
    group->ungrouping();
    group->endOperation();
    EXPECT_DOUBLE_EQ(a->rotateDoubleValue(), 0.4);
    EXPECT_EQ(a->bounds(), Rect(10, 10, 40, 20));
}

TEST(GroupErase, SurvivorsOfATurnedGroupStayWhereTheyWereSeen)
{
    auto a = box(Rect(40, 40, 60, 30));
    auto b = stroke({{150, 60}, {250, 60}, {250, 60}});
    auto c = line({60, 200}, {160, 240});
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b, c});
    group->setRotate(25);

    const QImage before = renderPage({group});
    const auto seen = seenBounds(*group);
    // Erase the whole stroke b where it is seen.
    const Point bMiddle = group->transform().transformPoint(Point(200, 60));

    group->prepareOperaion();
    auto result = group->erasePrePtRadius(bMiddle, bMiddle, 80);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ((*result)[0].get(), group.get());
    ASSERT_EQ(group->childGraphics().size(), 2u);
    expectNear(group->childGraphics()[0]->rotateBounds(group->transform()), seen[0], 1e-9);
    expectNear(group->childGraphics()[1]->rotateBounds(group->transform()), seen[2], 1e-9);
    auto undo = group->endOperation();
    ASSERT_TRUE(undo);
    ASSERT_TRUE(undo->order);
    EXPECT_EQ(undo->order->size(), 3u);

    EXPECT_GT(graphic_test::differingPixels(renderPage({group}), before, 0), 0);

    // The undo record brings back all three children where they were.
    group->setUndoProperty(*undo);
    ASSERT_EQ(group->childGraphics().size(), 3u);
    EXPECT_EQ(group->childGraphics()[1].get(), b.get());
    EXPECT_EQ(graphic_test::differingPixels(renderPage({group}), before, 8), 0);
}

TEST(GroupErase, ErasingEverythingAndProtectedChildren)
{
    struct Picture : ZAMRectanglePath {
        bool isProtectedFromEraser() const override { return true; }
    };
    auto picture = std::make_shared<Picture>();
    picture->setStrokeWidth(1);
    picture->setBounds(Rect(0, 0, 20, 20));
    auto a = line({0, 10}, {20, 10});
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {picture, a});
    auto result = group->erasePrePtRadius({10, 10}, {10, 10}, 30);
    ASSERT_TRUE(result);
    ASSERT_EQ(group->childGraphics().size(), 1u);
    EXPECT_EQ(group->childGraphics()[0].get(), picture.get());
    EXPECT_FALSE(group->erasePrePtRadius({10, 10}, {10, 10}, 30)) << "nothing left that can be erased";

    auto lines = std::make_shared<ZAMGrouping>(ZAMGraphicList {line({0, 0}, {10, 0}), line({0, 5}, {10, 5})});
    auto all = lines->erasePrePtRadius({5, 2}, {5, 2}, 10);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());
}

TEST(GroupHitTest, OnlyChildrenHitInsideTheGrownBounds)
{
    auto a = line({0, 0}, {100, 0}, 4);
    auto b = line({0, 100}, {100, 100}, 10);
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b});
    EXPECT_EQ(group->hitTestRadius({50, 50}, 1), 0) << "inside the bounds, on no child";
    EXPECT_EQ(group->hitTestRadius({50, 2}, 1), 12);
    EXPECT_EQ(group->hitTestRadius({50, 105}, 1), 12);
    // Grown by 10 / 2 + 1 + 12 = 18 (the group's width is its widest child's).
    EXPECT_EQ(group->hitTestRadius({-17.9, 0}, 100), 12) << "the child answers with the same radius";
    EXPECT_EQ(group->hitTestRadius({-18.1, 0}, 1), 0);
    group->setRotate(90);
    // Turned about (50, 50): line a now runs along x = 100.
    EXPECT_EQ(group->hitTestRadius({100, 50}, 1), 12);
}

TEST(GroupResize, ChildrenAcrossSwapTheirScales)
{
    auto across = line({40, 50}, {60, 50}, 2); // bounds (40, 50, 20, 0), turned to stand upright
    across->setRotate(90);
    auto upright = box(Rect(0, 0, 100, 100));
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {across, upright});
    ASSERT_EQ(group->bounds(), Rect(0, 0, 100, 100));

    group->beginResizing();
    const Rect target(0, 0, 200, 50); // x scale 2, y scale 0.5
    ASSERT_TRUE(group->isResizePossible(target));
    group->resize(target);
    group->endResizing();
    // The line lies across: its own width scales by the vertical scale.
    EXPECT_NEAR(across->bounds().width(), 10, 1e-9);
    EXPECT_NEAR(across->bounds().midX(), 100, 1e-9);
    EXPECT_NEAR(across->bounds().midY(), 25, 1e-9);
    EXPECT_EQ(upright->bounds(), Rect(0, 0, 200, 50));
    EXPECT_EQ(group->actualBounds(), target);
}

TEST(GroupResize, RefusedAsAWholeWhenAChildCannotFollow)
{
    auto wide = box(Rect(0, 0, 100, 100));
    auto narrow = std::make_shared<ZAMTrianglePath>();
    narrow->setStrokeWidth(2);
    narrow->beginCreating({0, 0});
    narrow->endCreating({100, 2});
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {wide, narrow});
    group->beginResizing();
    const Rect groupBounds = group->bounds();
    Rect squeezed = groupBounds;
    squeezed.size.height *= 0.4;
    EXPECT_FALSE(group->isResizePossible(squeezed)) << "the triangle would be 0.8 high";
    group->resize(squeezed);
    EXPECT_EQ(wide->bounds(), Rect(0, 0, 100, 100));
    EXPECT_EQ(narrow->bounds(), Rect(0, 0, 100, 2));
    EXPECT_FALSE(group->isResizePossible(Rect(0, 0, 0.5, 100)));
    group->endResizing();
    EXPECT_FALSE(group->isResizePossible(Rect(0, 0, 50, 50))) << "outside the resize bracket";
}

TEST(GroupOperation, UndoOfMoveRotateAndResize)
{
    auto a = stroke(zigzag(20, 20));
    auto b = line({20, 100}, {150, 120});
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b});
    const auto before = renderPage({group});
    const auto property = group->property();

    group->prepareOperaion();
    group->moveTo({30, 40});
    group->setRotate(45);
    group->beginResizing();
    Rect target = group->bounds();
    target.size.width *= 1.5;
    ASSERT_TRUE(group->isResizePossible(target));
    group->resize(target);
    group->endResizing();
    auto record = group->endOperation();
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->items);
    EXPECT_EQ(record->items->size(), 2u);
    EXPECT_FALSE(record->order);

    group->setUndoProperty(*record);
    EXPECT_EQ(graphic_test::differingPixels(renderPage({group}), before, 0), 0);
    EXPECT_EQ(group->property(), property);
}

TEST(GroupOperation, NestedChangeRecordsTheUnchangedOrder)
{
    auto inner = std::make_shared<ZAMGrouping>(ZAMGraphicList {line({0, 0}, {10, 10}), line({20, 0}, {30, 10})});
    auto other = line({100, 100}, {120, 100});
    auto outer = std::make_shared<ZAMGrouping>(ZAMGraphicList {inner, other});
    outer->prepareOperaion();
    inner->childGraphics()[0]->setStrokeWidth(9);
    auto record = outer->endOperation();
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->order);
    EXPECT_EQ(*record->order, (ZAMGraphicList {inner, other}));
    ASSERT_TRUE(record->items);
    ASSERT_EQ(record->items->size(), 1u);
    EXPECT_EQ((*record->items)[0].graphic.get(), inner.get());

    outer->setUndoProperty(*record);
    EXPECT_EQ(inner->childGraphics()[0]->strokeWidth(), 4);
}

TEST(GroupProperty, NestedGroupsRoundTripAndBoundsComeFromChildren)
{
    auto inner = std::make_shared<ZAMGrouping>(ZAMGraphicList {stroke(zigzag(10, 10)), box(Rect(50, 50, 20, 30))});
    inner->setRotate(15);
    auto outer = std::make_shared<ZAMGrouping>(ZAMGraphicList {inner, line({0, 200}, {100, 250})});
    outer->setRotate(300.5);
    auto property = outer->property();
    property[ZAMGraphicProperty::bounds] = platform::Value("{{1, 2}, {3, 4}}");
    auto rebuilt =
        std::static_pointer_cast<ZAMGrouping>(ZAMGraphic::graphicWithClassNameProperty("ZAMGrouping", property));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->bounds(), outer->bounds());
    EXPECT_EQ(rebuilt->property(), outer->property());
    ASSERT_EQ(rebuilt->childGraphics().size(), 2u);
    EXPECT_EQ(rebuilt->childGraphics()[0]->className(), "ZAMGrouping");
    EXPECT_EQ(graphic_test::differingPixels(renderPage({rebuilt}), renderPage({outer}), 0), 0);

    // Children of unknown classes are skipped.
    auto items = *property.at(ZAMGroupingProperty::items).asArray();
    items.push_back(platform::Value::dictionary({{"NoSuchClass", platform::Value(platform::Value::Dictionary {})}}));
    property[ZAMGroupingProperty::items] = platform::Value(items);
    EXPECT_EQ(std::static_pointer_cast<ZAMGrouping>(ZAMGraphic::graphicWithClassNameProperty("ZAMGrouping", property))
                  ->childGraphics()
                  .size(),
        2u);

    // The copy holds copies of the children.
    auto copy = std::static_pointer_cast<ZAMGrouping>(outer->copyWithZone());
    EXPECT_NE(copy->childGraphics()[0].get(), inner.get());
    EXPECT_EQ(copy->childGraphics()[0]->property(), inner->copyWithZone()->property());
}

TEST(GroupProperty, UndoPropertyRestoresThePresentState)
{
    auto a = line({0, 0}, {50, 50});
    auto b = box(Rect(60, 60, 20, 20));
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b});
    group->setRotate(10);
    auto present = group->undoProperty();
    ASSERT_TRUE(present);
    ASSERT_TRUE(present->items);
    EXPECT_FALSE(present->values.count(ZAMGroupingProperty::items));
    const auto property = group->property();

    a->moveTo({5, 5});
    group->setRotate(80);
    group->setUndoProperty(*present);
    EXPECT_EQ(group->property(), property);
}

TEST(GroupMarks, DrawScaleAndInfinityReachTheChildren)
{
    auto a = line({0, 0}, {50, 50});
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a});
    group->setDrawScale(2);
    group->setInfinityDuplicate(true);
    EXPECT_EQ(a->drawScale(), 2);
    EXPECT_TRUE(a->isInfinityDuplicate());
}

TEST(GroupMarquee, ChildrenTestedThroughTheirOwnAndTheGroupTransform)
{
    auto a = line({10, 10}, {50, 10});
    auto b = line({200, 200}, {250, 200});
    auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b});
    EXPECT_TRUE(group->containPathPointInRectTransform(Rect(0, 0, 60, 20), group->transform()));
    EXPECT_FALSE(group->containPathPointInRectTransform(Rect(0, 0, 40, 20), group->transform()));
}

// Groups made by adding on top share their children with the group they come from. Whatever the
// order of adding to new and old groups (drawing on, or again after an undo while the undone group
// waits for a redo), changing groups (an undo record, an eraser pass) and letting groups go, every
// group reads exactly its own children.
TEST(GroupSharing, EveryGroupKeepsExactlyItsOwnChildren)
{
    struct Live {
        std::shared_ptr<ZAMGrouping> group;
        ZAMGraphicList children;
    };
    std::mt19937 random(29);
    const ZAMGraphicList start {line({0, 0}, {10, 10}), line({20, 0}, {30, 10})};
    std::vector<Live> live {{std::make_shared<ZAMGrouping>(start), start}};
    for (int step = 0; step < 1500; ++step) {
        Live& picked = live[random() % live.size()];
        const auto action = random() % 10;
        if (action < 6) {
            const double x = static_cast<double>(step % 200);
            auto added = line({x, 50}, {x + 5, 60});
            ZAMGraphicList children = picked.children;
            children.push_back(added);
            live.push_back({picked.group->groupingByAdding(added), std::move(children)});
        } else if (action < 8) {
            // An undo record puts back another order: the first child goes to the top.
            ZAMGraphicList order = picked.children;
            std::rotate(order.begin(), order.begin() + 1, order.end());
            ZAMUndoRecord record;
            record.order = order;
            picked.group->setUndoProperty(record);
            picked.children = order;
        } else if (action < 9) {
            // An eraser pass over the top child of a prepared group takes it away.
            picked.group->prepareOperaion();
            const auto erased = picked.group->erasePrePtRadius(
                picked.children.back()->bounds().origin, picked.children.back()->bounds().origin, 1.0);
            picked.group->endOperation();
            if (erased)
                picked.children = picked.group->childGraphics().list();
        }
        if (live.size() > 40 || (action == 9 && live.size() > 1))
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(random() % live.size()));
        for (const Live& each : live)
            ASSERT_EQ(each.group->childGraphics(), each.children) << "step " << step;
    }
}

// An eraser pass through the group below a merged stroke, and its undo, leave the merged group as
// it was; drawing on the older group again then gives a third group beside the other two.
TEST(GroupSharing, ChangingTheOlderGroupLeavesTheNewerOneAlone)
{
    auto a = stroke(zigzag(20, 20));
    auto b = stroke(zigzag(20, 80));
    auto c = stroke(zigzag(20, 140));
    auto older = std::make_shared<ZAMGrouping>(ZAMGraphicList {a, b});
    const auto newer = older->groupingByAdding(c);
    const QImage newerPicture = renderPage({newer});

    older->prepareOperaion();
    ASSERT_TRUE(older->erasePrePtRadius(Point(20, 80), Point(140, 92), 6.0));
    const auto record = older->endOperation();
    ASSERT_TRUE(record);
    EXPECT_EQ(std::count(older->childGraphics().begin(), older->childGraphics().end(), b), 0);
    EXPECT_EQ(newer->childGraphics(), (ZAMGraphicList {a, b, c}));
    EXPECT_EQ(graphic_test::differingPixels(renderPage({newer}), newerPicture, 0), 0);

    older->setUndoProperty(*record);
    EXPECT_EQ(older->childGraphics(), (ZAMGraphicList {a, b}));
    auto d = stroke(zigzag(20, 200));
    const auto third = older->groupingByAdding(d);
    EXPECT_EQ(third->childGraphics(), (ZAMGraphicList {a, b, d}));
    EXPECT_EQ(newer->childGraphics(), (ZAMGraphicList {a, b, c}));
    EXPECT_EQ(older->childGraphics(), (ZAMGraphicList {a, b}));
}

// The save walks a page's groups on its own thread. Meanwhile the main thread adds strokes on top
// of the group read (filling and outgrowing the shared children) and lets groups go again, as
// drawing, undoing and drawing anew do: the group read keeps its children throughout.
TEST(GroupSharing, AGroupReadOnAnotherThreadKeepsItsChildrenWhileStrokesAreAddedOnTop)
{
    ZAMGraphicList children;
    for (int index = 0; index < 40; ++index)
        children.push_back(line({index * 5.0, 0}, {index * 5.0 + 4, 10}));
    const auto read = std::make_shared<ZAMGrouping>(children);
    std::atomic<bool> drawn {false};
    std::promise<void> reading;
    std::future<int> mismatches = std::async(std::launch::async, [&] {
        int wrong = 0;
        reading.set_value();
        do {
            wrong += read->childGraphics() == children ? 0 : 1;
        } while (!drawn.load());
        return wrong;
    });
    reading.get_future().wait();
    std::shared_ptr<ZAMGrouping> top = read;
    for (int index = 0; index < 400; ++index) {
        const double x = index % 100;
        // A stroke undone and dropped: its slot is filled and freed again.
        std::shared_ptr<ZAMGrouping> undone = top->groupingByAdding(line({x, 20}, {x + 3, 30}));
        undone.reset();
        top = top->groupingByAdding(line({x, 40}, {x + 3, 50}));
        // Drawing on the group read after an undo: its next slot is taken, so the children are copied.
        if (index % 50 == 0)
            undone = read->groupingByAdding(line({x, 60}, {x + 3, 70}));
    }
    drawn = true;
    EXPECT_EQ(mismatches.get(), 0);
    EXPECT_EQ(read->childGraphics(), children);
    EXPECT_EQ(top->childGraphics().size(), children.size() + 400);
}

} // namespace
