/*
 * Archives colours, point lists and whole property dictionaries, reads them back and compares the
 * two, then feeds in damaged input and expects a refusal with an error. Complete archives are read
 * from bytes by unarchivedObjectOfClass. Nodes assembled by hand with objectNode go straight to
 * decode, so that a single field can be wrong while the rest stays valid. Both routes report
 * failure as an empty optional and describe it through the Error passed in.
 */
#include "platform/graphics/GraphicsArchiving.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/ArchiveRoundTrip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace platform;

TEST(GraphicsArchiving, ColoursKeepTheirSpaceAndComponents)
{
    // Covers calibrated and device colours, each with red, green and blue or with a single white
    // component, plus the clear colour.
    const Color colours[] = {
        Color::colorWithCalibratedRed(1.0, 0.5, 0.25, 0.75),
        Color::colorWithDeviceRed(0.1, 0.2, 0.3, 1.0),
        Color::colorWithCalibratedWhite(0.5, 0.5),
        Color::colorWithDeviceWhite(1.0, 1.0),
        Color::clearColor(),
    };
    for (const Color& colour : colours) {
        Error error;
        const auto back = roundTrip(colour, &error);
        ASSERT_TRUE(back) << error.description;
        EXPECT_EQ(back->colorSpace(), colour.colorSpace());
        EXPECT_TRUE(back->isEqual(colour));
    }
}

TEST(GraphicsArchiving, NoColourIsTheArchiveOfNoObject)
{
    const Bytes none = KeyedArchiver::archivedDataWithRootObject(std::optional<Color>());
    Error error;
    // The result has two layers: the outer optional says whether decoding worked, the inner one
    // whether there is a colour. No colour must therefore be a success with an empty inner value.
    const auto back = KeyedUnarchiver::unarchivedObjectOfClass<std::optional<Color>>(none, &error);
    ASSERT_TRUE(back) << error.description;
    EXPECT_FALSE(back->has_value());
}

TEST(GraphicsArchiving, WrongClassOrBadFieldsAreRefused)
{
    Error error;
    // A point list read as a colour.
    const Bytes points = KeyedArchiver::archivedDataWithRootObject(std::vector<Point> {{1, 2}});
    // The archive itself is well formed; only the class asked for differs from the class stored.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClass<Color>(points, &error));
    EXPECT_EQ(error.domain, KeyedArchiver::kErrorDomain);

    // A colour whose component is not a number, one with an unknown space, and one that is not finite.
    const Value badFields[] = {
        KeyedArchiver::objectNode("Color",
            {{"space", Value(std::int64_t {0})}, {"alpha", Value(1.0)}, {"red", Value("x")}, {"green", Value(0.0)},
                {"blue", Value(0.0)}}),
        KeyedArchiver::objectNode("Color", {{"space", Value(std::int64_t {9})}, {"alpha", Value(1.0)}}),
        KeyedArchiver::objectNode("Color",
            {{"space", Value(std::int64_t {2})}, {"alpha", Value(std::numeric_limits<double>::infinity())},
                {"white", Value(0.0)}}),
    };
    for (const Value& node : badFields) {
        // Cleared on each pass, so that a description left by the previous node cannot satisfy the
        // check below.
        error = {};
        EXPECT_FALSE(KeyedUnarchiver::decode<Color>(node, &error));
        EXPECT_FALSE(error.description.empty());
    }
}

// The shape of a drawing object's property dictionary: archived colours and points, a rectangle
// text, numbers and a nested list of one-entry records, through both property-list forms.
TEST(GraphicsArchiving, PropertyDictionaryRoundTripsThroughBothPlistForms)
{
    // Mixes signs and magnitudes; 12.000001 would shrink to 12 if it were written with six
    // significant digits.
    const std::vector<Point> points {{0.5, 1.25}, {-3, 1e6}, {12.000001, 7}};
    const Value::Dictionary child {
        {"ZAMGraphicProperty.bounds", Value(stringFromRect({{1, 2}, {3, 4}}))},
        {"ZAMGraphicProperty.strokeColor",
            Value(KeyedArchiver::archivedDataWithRootObject(Color::colorWithCalibratedRed(1, 0, 0, 1)))},
    };
    const Value::Dictionary dictionary {
        {"ZAMGraphicProperty.bounds", Value(stringFromRect({{10.5, -2}, {300.25, 0.1}}))},
        {"ZAMGraphicProperty.rotate", Value(10.4)},
        {"ZAMGraphicProperty.strokeWidth", Value(3.0)},
        {"ZAMGraphicProperty.fixedAspect", Value(false)},
        {"ZAMGraphicProperty.strokeColor",
            Value(KeyedArchiver::archivedDataWithRootObject(Color::colorWithCalibratedRed(0, 0.47, 1, 1)))},
        {"ZAMGraphicProperty.fillColor", Value(KeyedArchiver::archivedDataWithRootObject(std::optional<Color>()))},
        {"ZAMBezierPathProperty.points", Value(KeyedArchiver::archivedDataWithRootObject(points))},
        {"ZAMGroupingProperty.items",
            Value(Value::Array {Value(Value::Dictionary {{"ZAMRectanglePath", Value(child)}}),
                Value(Value::Dictionary {{"ZAMCirclePath", Value(child)}})})},
    };
    for (const auto format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        Error error;
        const std::optional<Bytes> bytes = PropertyList::dataFromPropertyList(Value(dictionary), format, &error);
        ASSERT_TRUE(bytes) << error.description;
        const std::optional<Value> back = PropertyList::propertyListFromData(*bytes, &error);
        ASSERT_TRUE(back) << error.description;
        // This compares the archives inside the dictionary as plain bytes; the point list and the
        // rectangle are decoded separately below.
        EXPECT_EQ(*back, Value(dictionary));

        const auto pointsBack = KeyedUnarchiver::unarchivedObjectOfClass<std::vector<Point>>(
            *(*back)["ZAMBezierPathProperty.points"].asData(), &error);
        ASSERT_TRUE(pointsBack) << error.description;
        ASSERT_EQ(pointsBack->size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ((*pointsBack)[i].x, points[i].x);
            EXPECT_EQ((*pointsBack)[i].y, points[i].y);
        }
        // The rectangle travels as text, so its numbers must survive the way to characters and
        // back, 0.1 included, which has no exact binary form.
        EXPECT_EQ(rectFromString(*(*back)["ZAMGraphicProperty.bounds"].asString()), (Rect {{10.5, -2}, {300.25, 0.1}}));
    }
}

// A point list is one packed field: its archive stays a few bytes per coordinate and keeps every value bit for
// bit; coordinates that make no whole point or are not finite are refused.
TEST(GraphicsArchiving, PointListsArePackedAndExact)
{
    std::vector<Point> points;
    for (int i = 0; i < 100000; ++i)
        points.emplace_back(i * 0.1 - 5000.0, -i / 3.0);
    // Negative zero and the smallest denormal are values that a detour through text or a flush to
    // zero could change.
    points.emplace_back(-0.0, std::numeric_limits<double>::denorm_min());
    points.emplace_back(std::numeric_limits<double>::max(), 1e-300);
    const Bytes archive = KeyedArchiver::archivedDataWithRootObject(points);
    // Two doubles take 16 bytes a point, so 100002 points need 1600032 bytes, and 256 more are
    // allowed for everything around them.
    EXPECT_LT(archive.size(), points.size() * 16 + 256);
    Error error;
    const auto back = KeyedUnarchiver::unarchivedObjectOfClass<std::vector<Point>>(archive, &error);
    ASSERT_TRUE(back) << error.description;
    ASSERT_EQ(back->size(), points.size());
    // Compares bits, since == would accept 0.0 in place of -0.0. The size check above keeps the
    // comparison inside both buffers.
    EXPECT_EQ(std::memcmp(back->data(), points.data(), points.size() * sizeof(Point)), 0);

    // An empty list must decode successfully to no points, which is different from a failed
    // decode.
    const auto empty = roundTrip(std::vector<Point> {}, &error);
    ASSERT_TRUE(empty) << error.description;
    EXPECT_TRUE(empty->empty());

    // Sixteen bytes hold one point. Bytes 6 and 7 are the top of the first little-endian double,
    // giving 0x7ff0 followed by zeros, while y stays 0.
    Bytes notFinite(16);
    notFinite[6] = 0xf0;
    notFinite[7] = 0x7f; // x is +infinity
    // In order: 24 bytes, which is one and a half points; a point that is not finite; and a number
    // where bytes are expected.
    const Value badNodes[] = {
        KeyedArchiver::objectNode("PointList", {{"coordinates", Value(Bytes(24))}}),
        KeyedArchiver::objectNode("PointList", {{"coordinates", Value(notFinite)}}),
        KeyedArchiver::objectNode("PointList", {{"coordinates", Value(1.0)}}),
    };
    for (const Value& node : badNodes) {
        error = {};
        EXPECT_FALSE(KeyedUnarchiver::decode<std::vector<Point>>(node, &error));
        EXPECT_FALSE(error.description.empty());
    }
}
