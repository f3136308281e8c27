/*
 * Tests the behaviour that the base graphic gives to its subclasses: rotation, handles and hit
 * testing, undo records, property dictionaries, copying, the class registry and pasteboard checks.
 * Most tests start from one plain graphic with known bounds and stroke width, so the expected
 * coordinates can be worked out by hand. State passes between objects through property
 * dictionaries, which serve the factory, the copies and the pasteboard alike. The menu controller
 * and the class registry are shared beyond a single graphic, so a test that changes them affects
 * what runs after it.
 */
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMGraphicImages.h"
#include "GraphicTestSupport.h"

#include "conversion/testkit/CaseNames.h"
#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <limits>

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

std::shared_ptr<ZAMGraphic> makeGraphic(Rect bounds, double strokeWidth = 2.0)
{
    auto graphic = std::make_shared<ZAMGraphic>();
    graphic->setBounds(bounds);
    graphic->setStrokeWidth(strokeWidth);
    graphic->setStrokeColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    return graphic;
}

// One input angle with the exact value kept and the whole degrees reported. The two can differ:
// 359.5 is kept, but 360 is reported.
struct RotateCase {
    double input;
    double stored;
    long rounded;
};

class RotateNormalising : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateNormalising, StoresInRangeAndRoundsHalvesAway)
{
    ZAMGraphic graphic;
    graphic.setRotate(GetParam().input);
    EXPECT_DOUBLE_EQ(graphic.rotateDoubleValue(), GetParam().stored);
    // A remainder such as std::fmod(-360, 360) is -0.0, which compares equal to 0, so the sign
    // needs its own check.
    EXPECT_FALSE(std::signbit(graphic.rotateDoubleValue()));
    EXPECT_EQ(graphic.rotate(), GetParam().rounded);
}

// The stored range includes both 0 and 360. Positive full turns end at 360 (720 gives 360),
// negative ones at 0 (-720 gives 0), and infinity and NaN become 0. Rounding comes after the
// reduction: 720.5 is stored as 0.5 and rounds to 1.
INSTANTIATE_TEST_SUITE_P(Cases, RotateNormalising,
    ::testing::Values(RotateCase {360, 360, 360}, RotateCase {720.5, 0.5, 1}, RotateCase {-0.5, 359.5, 360},
        RotateCase {725, 5, 5}, RotateCase {-30, 330, 330}, RotateCase {720, 360, 360}, RotateCase {-360, 0, 0},
        RotateCase {-720, 0, 0}, RotateCase {10.4, 10.4, 10}, RotateCase {3600000.25, 0.25, 0},
        RotateCase {-3600000.25, 359.75, 360}, RotateCase {1e300, 360, 360},
        RotateCase {std::numeric_limits<double>::infinity(), 0, 0},
        RotateCase {std::numeric_limits<double>::quiet_NaN(), 0, 0}),
    [](const auto& info) { return testkit::caseName(info.index, info.param.input); });

TEST(GraphicTransform, UsesWholeDegreesAboutTheCentre)
{
    // The centre is (50, 25), so the point (100, 25) lies 50 to its right and must end up 50 below
    // it. Turning by the full 90.4 degrees would move x by about 0.35, far beyond the tolerance of
    // 1e-9.
    auto graphic = makeGraphic(Rect(0, 0, 100, 50));
    graphic->setRotate(90.4);
    const Point turned = graphic->transform().transformPoint(Point(100, 25));
    EXPECT_NEAR(turned.x, 50, 1e-9);
    EXPECT_NEAR(turned.y, 75, 1e-9); // y grows downward: 90 degrees turns right onto down
    const Point back = graphic->counterTransform().transformPoint(turned);
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 25, 1e-9);
    // The fraction is dropped for drawing only; the saved property keeps it.
    EXPECT_DOUBLE_EQ(graphic->property().at(ZAMGraphicProperty::rotate).doubleValue(), 90.4);
}

TEST(GraphicHandles, PartsFollowHandleSquaresHalfOpen)
{
    // At scale 2 the handle sizes are halved. The bounds run from (100, 100) to (300, 200), and
    // growing them by 8 gives (92, 92) to (308, 208).
    auto graphic = makeGraphic(Rect(100, 100, 200, 100), 4.0);
    graphic->setDrawScale(2.0);
    EXPECT_EQ(graphic->hitTestPart(Point(200, 150)), 0) << "unselected objects have no parts";
    graphic->setSelected(true);

    ZAMGraphic::HandlePoints points;
    graphic->transformHandlePoint(points);
    // Handle rectangle: grown by 4/2 + 12/2 = 8.
    EXPECT_EQ(points[0], Point(92, 92));
    EXPECT_EQ(points[4], Point(308, 208));
    EXPECT_EQ(points[8], Point(200, 92 - 18.5));
    EXPECT_EQ(points[10], Point(308 + 12.5, 208 + 12.5));
    EXPECT_EQ(points[11], Point(308 + 12.5, 92 - 12.5));

    // Part numbers are not simply the point index plus one. Indexes 0 and 8 answer as parts 1 and
    // 9, but indexes 10 and 11 answer as 10 and 11, and the move square in the centre is part 12.
    // A part of 0 means that nothing was hit.
    struct Case {
        Point point;
        int part;
    } cases[] = {
        {{92 - 4, 92 - 4}, 1}, // left/top edge of the top-left square hits
        {{92 + 4, 92}, 0}, // right edge of the top-left square is out; top-middle is far
        {{200, 92}, 2},
        {{308, 150}, 4},
        {{200, 150 - 10}, 12}, // move square of half-size 20 / 2
        {{200, 150 + 10}, 0}, // its bottom edge is out
        {{200 - 10, 150}, 12},
        {{200 + 10, 150}, 0},
        {{200, 73.5}, 9},
        {{320.5, 220.5}, 10},
        {{320.5, 79.5}, 11},
        {{0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graphic->hitTestPart(c.point), c.part) << c.point.x << "," << c.point.y;
}

TEST(GraphicHandles, TopLeftSquareRightEdgeExcluded)
{
    // Without a stroke and at scale 1 the growth is 0 / 2 + 12 = 12, and the top-left square runs
    // from -20 to -4 in both directions.
    auto graphic = makeGraphic(Rect(0, 0, 400, 400), 0.0);
    graphic->setDrawScale(1.0);
    graphic->setSelected(true);
    // Top-left handle at (-12, -12), half-size 8.
    EXPECT_EQ(graphic->hitTestPart(Point(-20, -20)), 1);
    // The closest step inside the excluded edge, to show that the limit is at -4 itself and not
    // somewhat before it.
    EXPECT_EQ(graphic->hitTestPart(Point(-4.0000001, -12)), 1);
    EXPECT_EQ(graphic->hitTestPart(Point(-4, -12)), 0);
    EXPECT_EQ(graphic->hitTestPart(Point(-12, -4)), 0);
}

TEST(GraphicHitTest, CoarseHitTakesZeroSizesAsOne)
{
    // The width of 0 is taken as 1, so the object covers x from 10 up to but not including 11. A
    // radius of 1 moves that limit to 12, which brings 11.5 in. The answer is the move part, 12,
    // and unlike hitTestPart this works on an unselected object.
    auto graphic = makeGraphic(Rect(10, 10, 0, 50), 0.0);
    EXPECT_EQ(graphic->hitTestRadius(Point(10.5, 30), 0), 12);
    EXPECT_EQ(graphic->hitTestRadius(Point(11, 30), 0), 0);
    EXPECT_EQ(graphic->hitTestRadius(Point(11.5, 30), 1), 12);
    EXPECT_TRUE(graphic->ptInContent(Point(10, 10)));
    EXPECT_FALSE(graphic->ptInContent(Point(9.9, 10)));
}

TEST(GraphicOperation, UndoRecordsRestoreMoveResizeAndRotation)
{
    auto graphic = makeGraphic(Rect(10, 20, 30, 40));
    graphic->setRotate(10.4);

    // An operation is bracketed by prepareOperaion and endOperation, which compares the two states
    // and gives a record only if something differs.
    graphic->prepareOperaion();
    EXPECT_FALSE(graphic->endOperation().has_value()) << "nothing changed";

    graphic->prepareOperaion();
    // The argument is an offset, not a target: (10, 20) becomes (15, 15).
    graphic->moveTo(Point(5, -5));
    auto record = graphic->endOperation();
    ASSERT_TRUE(record);
    // The record holds the old value of what changed and nothing else, here the bounds before the
    // move.
    EXPECT_EQ(record->values.size(), 1u);
    EXPECT_EQ(*record->values.at(ZAMGraphicProperty::bounds).asString(), "{{10, 20}, {30, 40}}");

    graphic->prepareOperaion();
    graphic->beginResizing();
    graphic->resize(Rect(0, 0, 100, 100));
    graphic->endResizing();
    graphic->setRotate(45);
    graphic->setStrokeWidth(8);
    auto all = graphic->endOperation();
    ASSERT_TRUE(all);
    // Records have to be applied newest first. This one leads back to the state after the move,
    // (15, 15), and the older one then to (10, 20). The rotation returns as 10.4, not as whole
    // degrees.
    graphic->setUndoProperty(*all);
    EXPECT_EQ(graphic->bounds(), Rect(15, 15, 30, 40));
    EXPECT_DOUBLE_EQ(graphic->rotateDoubleValue(), 10.4);
    EXPECT_DOUBLE_EQ(graphic->strokeWidth(), 2.0);
    graphic->setUndoProperty(*record);
    EXPECT_EQ(graphic->bounds(), Rect(10, 20, 30, 40));

    double saved = 0;
    // Once the operation and the resizing have ended, their saved start values are gone and both
    // queries answer false.
    EXPECT_FALSE(graphic->preOperateRotateValue(saved));
    Rect pre;
    EXPECT_FALSE(graphic->preResizingBounds(pre));
}

TEST(GraphicProperty, OptionalKeysAndMissingKeys)
{
    auto graphic = makeGraphic(Rect(1, 2, 3, 4));
    auto property = graphic->property();
    // Optional properties that are not set have no key at all, so the dictionary stays at seven
    // entries.
    EXPECT_FALSE(property.count(ZAMGraphicProperty::strokeDasharray));
    EXPECT_FALSE(property.count(ZAMGraphicProperty::strokeLineshapeEnd));
    EXPECT_EQ(property.size(), 7u);

    graphic->setFillColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    // setProperty merges instead of replacing: the fill has no key here and must survive, and
    // neither a value of the wrong type nor an unknown key may keep the stroke width from being
    // taken over.
    Value::Dictionary partial {{ZAMGraphicProperty::strokeWidth, Value(7.0)},
        {ZAMGraphicProperty::rotate, Value("not a number")}, {"Unknown.key", Value(1)}};
    graphic->setProperty(partial);
    EXPECT_TRUE(graphic->fillColor().has_value());
    EXPECT_DOUBLE_EQ(graphic->strokeWidth(), 7.0);

    graphic->setStrokeDasharray("4,2");
    graphic->setStrokeLineshapeStart("arrow");
    // A graphic built from nothing but the class name and the dictionary must produce the same
    // dictionary again.
    auto rebuilt = ZAMGraphic::graphicWithClassNameProperty("ZAMGraphic", graphic->property());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->property(), graphic->property());
    EXPECT_EQ(rebuilt->strokeDasharray(), std::optional<std::string>("4,2"));

    // A colour archive of no object clears the colour; undecodable data leaves it.
    Value::Dictionary noFill {{ZAMGraphicProperty::fillColor, ZAMGraphicArchiving::archivedColor(std::nullopt)}};
    // Three bytes that are no archive must not be mistaken for an archived absence of colour, or
    // damaged data would erase the stroke colour.
    Value::Dictionary garbage {{ZAMGraphicProperty::strokeColor, Value(platform::Bytes {1, 2, 3})}};
    rebuilt->setProperty(garbage);
    EXPECT_TRUE(rebuilt->strokeColor().has_value());
    rebuilt->setProperty(noFill);
    EXPECT_FALSE(rebuilt->fillColor().has_value());
}

TEST(GraphicCopy, CopyWithZoneAndThroughProperties)
{
    auto graphic = makeGraphic(Rect(1, 2, 3, 4));
    graphic->setRotate(10.6);
    graphic->setFixedAspect(true);
    graphic->setDrawScale(2);
    graphic->setInfinityDuplicate(true);

    // The two ways of copying keep different things. This one rounds the rotation (10.6 becomes
    // 11), loses the fixed aspect and the draw scale, but keeps the infinity duplicate flag.
    auto copy = graphic->copyWithZone();
    EXPECT_NE(copy.get(), graphic.get());
    EXPECT_DOUBLE_EQ(copy->rotateDoubleValue(), 11);
    EXPECT_FALSE(copy->isFixedAspect());
    EXPECT_EQ(copy->drawScale(), 0);
    EXPECT_TRUE(copy->isInfinityDuplicate());
    EXPECT_EQ(copy->strokeColor(), graphic->strokeColor());

    // Copying through properties does the opposite: exact rotation, fixed aspect and draw scale
    // are kept, the infinity duplicate flag is cleared, and the copies come out selected although
    // the original was not.
    auto copies = ZAMGraphic::graphicsFromGraphics({graphic});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_DOUBLE_EQ(copies[0]->rotateDoubleValue(), 10.6);
    EXPECT_TRUE(copies[0]->isFixedAspect());
    EXPECT_EQ(copies[0]->drawScale(), 2);
    EXPECT_TRUE(copies[0]->isSelected());
    EXPECT_FALSE(copies[0]->isInfinityDuplicate());
}

// Stands in for the menu and counts how often it is closed. Closing also clears the owner, so
// deselecting the same object again would not count twice.
class RecordingMenu : public ZAMGraphicMenuControlling {
public:
    const ZAMGraphic* owner = nullptr;
    int closes = 0;
    const ZAMGraphic* ownerGraphic() const override { return owner; }
    void close() override
    {
        owner = nullptr;
        ++closes;
    }
};

TEST(GraphicSelection, DeselectingTheMenuOwnerClosesTheMenu)
{
    RecordingMenu menu;
    ZAMGraphicMenuControlling::setSharedController(&menu);
    auto owner = makeGraphic(Rect(0, 0, 1, 1));
    auto other = makeGraphic(Rect(0, 0, 1, 1));
    menu.owner = owner.get();
    // Neither deselecting an object that does not own the menu nor selecting the owner may close
    // it.
    other->setSelected(false);
    owner->setSelected(true);
    EXPECT_EQ(menu.closes, 0);
    owner->setSelected(false);
    EXPECT_EQ(menu.closes, 1);
    // The shared controller is a plain pointer to a local object, so it has to be reset before
    // that object goes out of scope.
    ZAMGraphicMenuControlling::setSharedController(nullptr);
}

TEST(GraphicFactory, UnknownAndNonGraphicClassesGiveNothing)
{
    EXPECT_FALSE(ZAMGraphic::graphicWithClassNameProperty("NSString", {}));
    // The eraser has a class name like the others but is not a graphic, so the factory must refuse
    // it too.
    EXPECT_FALSE(ZAMGraphic::graphicWithClassNameProperty(ZAMEraser::className, {}));
    EXPECT_TRUE(ZAMGraphic::graphicWithClassNameProperty("ZAMGraphic", {}));

    // Classes of other folders register themselves in the same registry.
    struct Custom : ZAMGraphic {
        std::string_view className() const override { return "TestCustomGraphic"; }
    };
    // The factory finds a class by this string and not by its C++ type, so it has to equal what
    // className() returns.
    ZAMGraphicClassRegistry::registerClass("TestCustomGraphic", [] { return std::make_shared<Custom>(); });
    auto custom = ZAMGraphic::graphicWithClassNameProperty("TestCustomGraphic", {});
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->className(), "TestCustomGraphic");

    // An unknown class and a bare number surround one valid record, and just that one becomes a
    // graphic.
    Value::Array records {Value::dictionary({{"NoSuchClass", Value(Value::Dictionary {})}}),
        Value::dictionary({{"ZAMGraphic", makeGraphic(Rect(1, 1, 1, 1))->property()}}), Value(3)};
    EXPECT_EQ(ZAMGraphic::graphicsFromProperties(records).size(), 1u);
}

TEST(GraphicPasteboard, GarbageGivesNothingAndLogs)
{
    graphic_test::LogCapture log;
    // The data begins with a correct binary header, so the failure comes from the contents behind
    // it and not from an unknown format.
    const platform::Bytes garbage {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xff, 0x00, 0x13};
    EXPECT_TRUE(ZAMGraphic::graphicsFromPasteboardData(garbage).empty());
    EXPECT_TRUE(log.contains("NSPropertyListSerialization propertyListFromData error : "));

    graphic_test::LogCapture log2;
    // This is a well-formed property list, but its top level is a dictionary where an array of
    // records is expected. It is reported like unreadable data.
    auto notAList = platform::PropertyList::dataFromPropertyList(
        Value::dictionary({{"a", 1}}), platform::PropertyListFormat::Binary, nullptr);
    EXPECT_TRUE(ZAMGraphic::graphicsFromPasteboardData(*notAList).empty());
    EXPECT_TRUE(log2.contains("propertyListFromData error"));
}

TEST(GraphicPasteboard, OutOfRangeRecordsAreSkipped)
{
    auto good = makeGraphic(Rect(1, 2, 3, 4));
    auto property = good->property();
    // Both helpers change one key in a copy of valid properties, so a refused record can be traced
    // to that key.
    auto withBounds = [&](const char* text) {
        auto copy = property;
        copy[ZAMGraphicProperty::bounds] = Value(text);
        return Value::dictionary({{"ZAMGraphic", Value(copy)}});
    };
    auto withWidth = [&](double width) {
        auto copy = property;
        copy[ZAMGraphicProperty::strokeWidth] = Value(width);
        return Value::dictionary({{"ZAMGraphic", Value(copy)}});
    };
    // Two records survive: the first, and the one with a width of exactly 1000. Origins of 40000
    // and -40000, a negative height, widths of 0.5, 1001 and infinity, and the unknown class are
    // each refused.
    Value::Array records {withBounds("{{1, 2}, {3, 4}}"), withBounds("{{40000, 2}, {3, 4}}"),
        withBounds("{{1, 2}, {3, -4}}"), withBounds("{{-40000, 2}, {3, 4}}"), withWidth(0.5), withWidth(1000),
        withWidth(1001), withWidth(std::numeric_limits<double>::infinity()),
        Value::dictionary({{"NoSuchClass", Value(property)}})};
    auto data =
        platform::PropertyList::dataFromPropertyList(Value(records), platform::PropertyListFormat::Binary, nullptr);
    ASSERT_TRUE(data);
    auto pasted = ZAMGraphic::graphicsFromPasteboardData(*data);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->property(), property);
    EXPECT_DOUBLE_EQ(pasted[1]->strokeWidth(), 1000);
}

TEST(GraphicHandles, HandlePicturesAreResources)
{
    for (const char* name : {"Graphic_Resize.png", "Graphic_Rotate.png", "Graphic_Move.png", "Graphic_Menu.png",
             "Graphic_Checkbox_On.png", "Graphic_Checkbox_Off.png"})
        EXPECT_FALSE(ZAMGraphicImageNamed(name).isNull()) << name;
    // An unknown name gives a null image instead of an error, so a misspelt resource would go
    // unnoticed without the list above.
    EXPECT_TRUE(ZAMGraphicImageNamed("Graphic_Missing.png").isNull());
}

TEST(GraphicHandles, SelectedObjectsDrawHandlesUnselectedDoNot)
{
    // With a stroke of 2 and scale 1 the frame grows by 1 + 12 = 13 and runs from (47, 47) to
    // (153, 113), with its centre at (100, 80).
    auto graphic = makeGraphic(Rect(60, 60, 80, 40));
    graphic->setDrawScale(1);
    auto unselected = graphic_test::render(200, 200, [&](QPainter& p) { graphic->drawHandles(p); });
    EXPECT_EQ(graphic_test::inkedPixels(unselected), 0);
    graphic->setSelected(true);
    auto selected = graphic_test::render(200, 200, [&](QPainter& p) { graphic->drawHandles(p); });
    ZAMGraphic::HandlePoints points;
    graphic->transformHandlePoint(points);
    // The move picture sits on the centre, the check box picture on its corner.
    EXPECT_NE(selected.pixel(95, 75), qRgb(255, 255, 255));
    EXPECT_NE(selected.pixel(int(points[11].x) + 9, int(points[11].y)), qRgb(255, 255, 255));
    // The frame runs along the handle rectangle (dashed: some of its pixels are inked).
    int framePixels = 0;
    // Scans the top edge from the top-left to the top-right handle, x from 47 to 152. The dashes
    // leave gaps, so a minimum count is required and not a full line.
    for (int x = int(points[0].x); x < int(points[2].x); ++x)
        framePixels += selected.pixel(x, int(points[0].y)) != qRgb(255, 255, 255);
    EXPECT_GT(framePixels, 20);
}

} // namespace
