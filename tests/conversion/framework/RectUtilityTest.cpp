/*
 * Checks the rectangle arithmetic of the conversion by comparing exact texts: a computed
 * coordinate must carry six decimals with a point, while a rectangle handed through keeps its own
 * spelling. Some helpers write into the maps they receive, so the cases also look at those maps
 * after the call. The fixture is parameterised, and its bodies run through the suite set up at the
 * end.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/OXMRectUtility.h"

namespace {

using frameworktest::LocaleTest;

OXMAttrMap rectMap(const char* x, const char* y, const char* width, const char* height)
{
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

class RectHelpers : public LocaleTest {};

TEST_P(RectHelpers, BoundingBoxOfAPointList)
{
    struct Case {
        const char* points;
        OXMNumberMap expected;
    };
    // In the third case x spans -3 to 2 and y spans 2 to 4.5, giving width 5 and height 2.5.
    // Pieces that are not numbers count as 0 instead of failing.
    const Case cases[] = {
        {"10,20,30,5", {{"x", 10}, {"y", 5}, {"width", 20}, {"height", 15}}},
        {"5,6", {{"x", 5}, {"y", 6}, {"width", 0}, {"height", 0}}},
        {"1,2,-3,4.5,2,3", {{"x", -3}, {"y", 2}, {"width", 5}, {"height", 2.5}}},
        {"a,b", {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}}},
    };
    for (const auto& c : cases) {
        OXMNumberMap rect;
        EXPECT_TRUE(convertRectWithPoints(c.points, rect)) << c.points;
        EXPECT_EQ(rect, c.expected) << c.points;
    }

    for (const char* odd : {"1,2,3", ""}) {
        OXMNumberMap rect {{"x", 1}};
        EXPECT_FALSE(convertRectWithPoints(odd, rect)) << odd;
        EXPECT_EQ(rect, (OXMNumberMap {{"x", 1}}));
    }

    // Keys already present win over computed ones, so a caller needs an empty map to get the whole
    // box.
    OXMNumberMap kept {{"x", 99}};
    EXPECT_TRUE(convertRectWithPoints("10,20,30,5", kept));
    EXPECT_EQ(kept["x"], 99);
    EXPECT_EQ(kept["width"], 20);
}

TEST_P(RectHelpers, EllipseBoxes)
{
    EXPECT_EQ(convertEllipseX("5", "20"), "15.000000");
    EXPECT_EQ(convertEllipseY("2.5", "10"), "7.500000");
    EXPECT_EQ(convertEllipseWidth("5"), "10.000000");
    EXPECT_EQ(convertEllipseHeight("0.25"), "0.500000");
    EXPECT_THROW(convertEllipseX("r", "20"), std::invalid_argument);
    EXPECT_THROW(convertEllipseWidth(""), std::invalid_argument);
}

TEST_P(RectHelpers, ZeroRectanglesAndUnions)
{
    EXPECT_EQ(zeroRect(), rectMap("0.0", "0.0", "0.0", "0.0"));

    // The lookups add the missing keys to the caller's map, and their empty texts count as zero.
    OXMAttrMap empty;
    EXPECT_TRUE(isZeroRect(empty));
    EXPECT_EQ(empty, rectMap("", "", "", ""));
    OXMAttrMap tiny = rectMap("1e-17", "0", "0", "0");
    EXPECT_TRUE(isZeroRect(tiny));
    OXMAttrMap notZero = rectMap("0", "0", "0", "1e-10");
    EXPECT_FALSE(isZeroRect(notZero));

    OXMAttrMap zero = zeroRect();
    OXMAttrMap other = rectMap("1", "2", "3", "4");
    other["extra"] = "kept";
    // A zero operand adds nothing: the other map comes back whole, extra key included.
    EXPECT_EQ(unionRect(zero, other), other);
    EXPECT_EQ(unionRect(other, zero), other);

    OXMAttrMap a = rectMap("0", "0", "10", "10");
    OXMAttrMap b = rectMap("5", "5", "10", "10");
    EXPECT_EQ(unionRect(a, b), rectMap("0.000000", "0.000000", "15.000000", "15.000000"));
    OXMAttrMap c = rectMap("-2.5", "4", "1", "1");
    EXPECT_EQ(unionRect(a, c), rectMap("-2.500000", "0.000000", "12.500000", "10.000000"));
}

TEST_P(RectHelpers, RotationAngles)
{
    struct Case {
        const char* transform;
        double angle;
    };
    const Case cases[] = {{"", 0.0}, {"rotate(30.000000)", 30.0}, {"45", 45.0}, {"rotate(-90)", -90.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(rotateFromZAM(c.transform), c.angle) << c.transform;
    }
    EXPECT_THROW(rotateFromZAM("matrix(1,0,0,1,0,0)"), std::invalid_argument);

    double dx = 0.0;
    double dy = 0.0;
    // The outputs are the shift, not the new position: (10, 0) turns to (0, 10), which lies -10
    // and 10 away.
    translateWithRotate(10, 0, {{"CenterX", 0}, {"CenterY", 0}}, 90, dx, dy);
    EXPECT_NEAR(dx, -10.0, 1e-9);
    EXPECT_NEAR(dy, 10.0, 1e-9);
    // Missing centre keys count as 0, and old values in dx and dy are replaced.
    translateWithRotate(3, 4, {}, 180, dx, dy);
    EXPECT_NEAR(dx, -6.0, 1e-9);
    EXPECT_NEAR(dy, -8.0, 1e-9);
}

TEST_P(RectHelpers, BoxOfARotatedElement)
{
    OXMAttrMap element = rectMap("0", "0", "10", "20");
    element["transform"] = "rotate(90.000000)";
    // The centre (5, 10) stays while the sides swap, so x is 5 - 10 and y is 10 - 5.
    EXPECT_EQ(convertRotateRect(element), rectMap("-5.000000", "5.000000", "20.000000", "10.000000"));

    OXMAttrMap unrotated = rectMap("1", "2", "3", "4");
    OXMAttrMap expected = unrotated;
    expected["transform"] = "";
    EXPECT_EQ(convertRotateRect(unrotated), expected);
    EXPECT_EQ(unrotated, expected); // the lookup added the missing key

    OXMAttrMap zeroAngle = rectMap("1", "2", "3", "4");
    zeroAngle["transform"] = "rotate(0)";
    EXPECT_EQ(convertRotateRect(zeroAngle), zeroAngle);

    // With a circumscribed rectangle that one is turned about its own centre after its centre has been
    // carried round the element's centre.
    OXMAttrMap framed = rectMap("0", "0", "10", "10");
    framed["transform"] = "rotate(90)";
    framed["circumscribedX"] = "0";
    framed["circumscribedY"] = "0";
    framed["circumscribedWidth"] = "20";
    framed["circumscribedHeight"] = "10";
    // The frame's centre (10, 5) lies 5 right of the element's centre (5, 5); a quarter turn
    // carries it to (5, 10), and the swapped 10 by 20 box starts at (0, 0).
    EXPECT_EQ(convertRotateRect(framed), rectMap("0.000000", "0.000000", "10.000000", "20.000000"));
    framed["transform"] = "rotate(0)";
    EXPECT_EQ(convertRotateRect(framed), rectMap("0", "0", "20", "10"));

    OXMAttrMap matrix = rectMap("0", "0", "1", "1");
    matrix["transform"] = "matrix(1,0,0,1,0,0)";
    EXPECT_THROW(convertRotateRect(matrix), std::invalid_argument);
}

FRAMEWORK_LOCALE_SUITE(RectHelpers);

} // namespace
