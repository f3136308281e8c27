/*
 * Sends graphics through the pasteboard format and back, and checks which records the reader
 * refuses. One half builds real objects by simulated drags and expects them to return unchanged;
 * the other writes property dictionaries by hand, so that values a graphic would not normally
 * produce reach the reader. A record is a dictionary with the class name as key and the properties
 * as value, and groups nest such records under their items key. A bad record is skipped without
 * disturbing its neighbours, so the tests rely on the order and number of the survivors.
 */
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "GraphicTestSupport.h"

#include "platform/foundation/PropertyList.h"

#include <limits>

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

// Builds a graphic the way a user would: the style is set first, then one press, two drags and a
// release, and the rotation last, so the drag itself runs unrotated. The intermediate points are
// moved off the straight line: from (10, 10) to (200, 120) they are (112, 60) and (152.5, 101.5).
template <class T>
std::shared_ptr<T> created(Point from, Point to, double width, double rotation, bool filled)
{
    auto graphic = std::make_shared<T>();
    graphic->setStrokeWidth(width);
    graphic->setStrokeColor(Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 1));
    // The fill uses a device white with alpha and the stroke a calibrated RGB, so two colour
    // spaces have to survive archiving.
    if (filled)
        graphic->setFillColor(Color::colorWithDeviceWhite(0.5, 0.25));
    graphic->beginCreating(from);
    graphic->dragCreating(Point((from.x + to.x) / 2 + 7, (from.y + to.y) / 2 - 5));
    graphic->dragCreating(Point((from.x + 3 * to.x) / 4, (from.y + 3 * to.y) / 4 + 9));
    graphic->endCreating(to);
    graphic->setRotate(rotation);
    return graphic;
}

// Two objects of every class of this folder, with varied styles.
ZAMGraphicList everyClassTwice()
{
    // The order matters to a caller: the first Bezier path must stay at index 2, where the
    // dictionary test looks for it.
    ZAMGraphicList graphics;
    auto plain = std::make_shared<ZAMGraphic>();
    plain->setBounds(Rect(1, 2, 3, 4));
    plain->setStrokeWidth(1);
    graphics.push_back(plain);
    auto styled = std::make_shared<ZAMGraphic>();
    // A negative origin, a fraction and a zero height must all come back as they were.
    styled->setBounds(Rect(-10, 20.5, 30, 0));
    styled->setStrokeWidth(12.5);
    styled->setStrokeDasharray("4,2");
    styled->setStrokeLinecap("butt");
    styled->setInfinityDuplicate(true);
    styled->setFixedAspect(true);
    graphics.push_back(styled);

    graphics.push_back(created<ZAMBezierPath>({10, 10}, {200, 120}, 2, 0, false));
    graphics.push_back(created<ZAMBezierPath>({-50, 300}, {20, 20}, 30, 123.25, false));
    graphics.push_back(created<ZAMPresetPenBezierPath>({10, 10}, {90, 50}, 10, 0, false));
    graphics.push_back(created<ZAMPresetPenBezierPath>({5, 5}, {6, 6}, 1, 359.5, false));
    auto line = created<ZAMLinePath>({0, 0}, {100, 40}, 4, 0, false);
    // End shapes and the dash pattern are optional properties, so some objects must carry them for
    // their keys to be tested at all.
    line->setStrokeLineshapeStart("arrow");
    line->setStrokeLineshapeEnd("circle");
    graphics.push_back(line);
    graphics.push_back(created<ZAMLinePath>({100, 100}, {0, 0}, 15, 45, false));
    graphics.push_back(created<ZAMCirclePath>({0, 0}, {80, 30}, 2, 0, true));
    graphics.push_back(created<ZAMCirclePath>({10, 10}, {10, 90}, 20, 10.4, false));
    graphics.push_back(created<ZAMRectanglePath>({0, 0}, {80, 30}, 2, 0, true));
    // Dragged from the lower right to the upper left, so the end point has the smaller
    // coordinates.
    graphics.push_back(created<ZAMRectanglePath>({50, 50}, {-20, -20}, 1, 270, false));
    graphics.push_back(created<ZAMTrianglePath>({0, 100}, {100, 0}, 2, 0, true));
    graphics.push_back(created<ZAMTrianglePath>({0, 0}, {60, 40}, 10, 33, false));

    // A rotated group inside another group, so that items are written and read recursively and the
    // inner rotation is kept apart from the outer one.
    auto nested = std::make_shared<ZAMGrouping>(ZAMGraphicList {
        created<ZAMBezierPath>({0, 0}, {50, 50}, 2, 0, false), created<ZAMLinePath>({0, 0}, {9, 9}, 3, 0, false)});
    nested->setRotate(12.5);
    graphics.push_back(std::make_shared<ZAMGrouping>(
        ZAMGraphicList {nested, created<ZAMTrianglePath>({200, 200}, {260, 240}, 2, 5, true)}));
    graphics.push_back(
        std::make_shared<ZAMGrouping>(ZAMGraphicList {created<ZAMCirclePath>({0, 0}, {20, 20}, 2, 0, false),
            created<ZAMRectanglePath>({30, 0}, {40, 10}, 2, 0, false)}));
    graphics.back()->setRotate(200);
    return graphics;
}

TEST(Pasteboard, EveryClassComesBackWithTheSameDictionary)
{
    const ZAMGraphicList graphics = everyClassTwice();
    graphic_test::expectSameAfterPasteboard(graphics, 300, 300);
    const platform::Bytes data = ZAMGraphic::pasteboardDataFromGraphics(graphics);

    // The records are {class name: property}, in order, in a binary property list.
    auto list = platform::PropertyList::propertyListFromData(data, nullptr);
    // The checks below dereference the list, so the test has to stop here if reading failed.
    ASSERT_TRUE(list && list->isArray());
    EXPECT_EQ(list->size(), graphics.size());
    EXPECT_TRUE((*list)[std::size_t(2)].find("ZAMBezierPath"));
    // A binary property list starts with these eight characters. They have no terminating zero,
    // hence the explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()), 8), "bplist00");
}

TEST(Pasteboard, XmlPropertyListsAreReadToo)
{
    const ZAMGraphicList graphics = everyClassTwice();
    auto xml = platform::PropertyList::dataFromPropertyList(
        Value(ZAMGraphic::propertiesFromGraphics(graphics)), platform::PropertyListFormat::XML, nullptr);
    ASSERT_TRUE(xml);
    // The reader is not told the format, so it has to recognise XML by itself. The number of
    // graphics is enough here, as the contents are compared in the test above.
    EXPECT_EQ(ZAMGraphic::graphicsFromPasteboardData(*xml).size(), graphics.size());
}

Value record(const char* className, Value::Dictionary property)
{
    return Value::dictionary({{className, Value(std::move(property))}});
}

ZAMGraphicList pasteRecords(const Value::Array& records)
{
    // Serialises the records directly instead of going through graphics, so wrong types and
    // out-of-range values arrive at the reader untouched.
    auto data =
        platform::PropertyList::dataFromPropertyList(Value(records), platform::PropertyListFormat::Binary, nullptr);
    return ZAMGraphic::graphicsFromPasteboardData(*data);
}

TEST(Pasteboard, RecordsFromOtherProcessesAreCheckedAndSkipped)
{
    auto stroke = created<ZAMBezierPath>({10, 10}, {200, 120}, 2, 0, false);
    const auto good = stroke->property();
    // Starts from a copy of the good properties and replaces the points, so a refusal can be due
    // to the points alone.
    auto withPoints = [&](std::vector<Point> points) {
        auto property = good;
        property[ZAMBezierPathProperty::points] = ZAMGraphicArchiving::archivedPoints(points);
        return record("ZAMBezierPath", property);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto line = created<ZAMLinePath>({0, 0}, {100, 40}, 4, 0, false)->property();
    auto farLine = line;
    farLine[ZAMLinePath_points] = ZAMGraphicArchiving::archivedPoints({{0, 0}, {32768, 0}});

    // Three of these survive: the good stroke, the point at (-32767, 32767) and the plain line. A
    // coordinate of 32768 in either direction is one too far, and a single bad point, such as the
    // NaN, costs the whole record. No points at all and one more than the limit are refused too.
    Value::Array records {
        record("ZAMBezierPath", good),
        withPoints({{0, 0}, {nan, 1}}),
        withPoints({{-32767, 32767}}),
        withPoints({{-32768, 0}}),
        withPoints({}),
        withPoints(std::vector<Point>(ZAMGraphic::kMaxPastedPoints + 1, Point(1, 1))),
        record("ZAMBezierPath", {{ZAMBezierPathProperty::points, Value("not an archive")}}),
        record("ZAMLinePath", line),
        record("ZAMLinePath", farLine),
        record("ZAMEraser", good),
        Value("not a record"),
        Value::dictionary({{"ZAMLinePath", Value(3)}}),
    };
    auto pasted = pasteRecords(records);
    ASSERT_EQ(pasted.size(), 3u);
    EXPECT_EQ(pasted[0]->property(), good);
    // The cast is unchecked, so it depends on the survivors keeping the order of their records.
    EXPECT_EQ(std::static_pointer_cast<ZAMBezierPath>(pasted[1])->points(), std::vector<Point> {Point(-32767, 32767)});
    EXPECT_EQ(pasted[2]->className(), "ZAMLinePath");
}

TEST(Pasteboard, GroupsDropBadMembersAndDeepNesting)
{
    auto member = created<ZAMLinePath>({0, 0}, {100, 40}, 4, 0, false)->property();
    auto badMember = member;
    // A stroke width of 0 makes the line unacceptable, while the group below carries the same
    // width and is still accepted.
    badMember[ZAMGraphicProperty::strokeWidth] = Value(0.0);
    Value::Dictionary group {{ZAMGraphicProperty::strokeWidth, Value(0.0)},
        {ZAMGroupingProperty::items,
            Value(Value::Array {record("ZAMLinePath", member), record("ZAMLinePath", badMember)})}};
    // Once its one bad member is dropped this group would be empty, so the group goes as well.
    Value::Dictionary onlyBad {{ZAMGroupingProperty::items, Value(Value::Array {record("ZAMLinePath", badMember)})}};

    Value::Dictionary deep = group;
    // The innermost group counts as a level. Wrapping it as many times as the limit gives one
    // level too many, and the loop for the allowed group wraps once less to land exactly on the
    // limit.
    for (int depth = 1; depth <= ZAMGraphic::kMaxPastedGroupDepth; ++depth)
        deep = {{ZAMGroupingProperty::items, Value(Value::Array {record("ZAMGrouping", deep)})}};
    Value::Dictionary allowed = group;
    for (int depth = 1; depth < ZAMGraphic::kMaxPastedGroupDepth; ++depth)
        allowed = {{ZAMGroupingProperty::items, Value(Value::Array {record("ZAMGrouping", allowed)})}};

    auto pasted = pasteRecords({record("ZAMGrouping", group), record("ZAMGrouping", onlyBad),
        record("ZAMGrouping", deep), record("ZAMGrouping", allowed)});
    // The first and the last record remain; nothing of the group that is too deep comes back.
    ASSERT_EQ(pasted.size(), 2u);
    auto first = std::static_pointer_cast<ZAMGrouping>(pasted[0]);
    ASSERT_EQ(first->childGraphics().size(), 1u);
    // The group's dictionary has no bounds, so these come from the one member left, a line from
    // (0, 0) to (100, 40).
    EXPECT_EQ(first->bounds(), Rect(0, 0, 100, 40));
}

TEST(Pasteboard, SerialisationFailureLogsAndGivesNoData)
{
    struct Unwritable : ZAMGraphic {
        // An empty Value has no form in a property list, which makes the serialisation fail.
        platform::Value::Dictionary property() const override { return {{"bad", Value()}}; }
    };
    graphic_test::LogCapture log;
    EXPECT_TRUE(ZAMGraphic::pasteboardDataFromGraphics({std::make_shared<Unwritable>()}).empty());
    EXPECT_TRUE(log.contains("NSPropertyListSerialization dataFromPropertyList error : "));
}

} // namespace
