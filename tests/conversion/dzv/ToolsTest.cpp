/*
 * Checks the text-based helpers that turn SVG transforms, points, colours and stroke settings into
 * native attribute values. Numbers go in and come out as strings, so the expected values also fix
 * rounding, the six decimals and the letter case of colours. Most transform helpers start from the
 * matrix text between the parentheses and need six values; the point helpers work on flat lists of
 * alternating x and y. The last test repeats a few calls under a German locale to show that the
 * decimal point does not depend on it.
 */
#include <clocale>
#include <locale>
#include <stdexcept>

#include <gtest/gtest.h>

#include "conversion/dzv/CDZVTools.h"

namespace {

using StringList = CDZVTools::StringList;
using StringMap = CDZVTools::StringMap;

std::string rotation(const std::string& transform)
{
    std::string result;
    CDZVTools::rotateFromTransform(transform, result);
    return result;
}

// The anchor is taken by value because transformPoints may add keys to the map it is given; the
// caller's map stays as it was.
StringList transformed(const std::string& transform, StringMap anchor, const StringList& points)
{
    StringList result;
    CDZVTools::transformPoints(transform, anchor, points, result);
    return result;
}

TEST(DZVToolsTest, MatrixIsTheTextBetweenTheFirstParenthesesOrTheIdentity)
{
    const StringList identity {"1", "0", "0", "1", "0", "0"};
    EXPECT_EQ(CDZVTools::matrixFromTransform(""), identity);
    EXPECT_EQ(CDZVTools::matrixFromTransform("none"), identity);
    EXPECT_EQ(CDZVTools::matrixFromTransform("matrix(1,2"), identity);
    // Only the first pair of parentheses is read, so the scale(2) after it has no effect.
    EXPECT_EQ(
        CDZVTools::matrixFromTransform("matrix(1,0,0,1,5,7) scale(2)"), (StringList {"1", "0", "0", "1", "5", "7"}));
    // Values are split at commas alone. With blanks the whole text stays one value, which the
    // functions that need six then reject.
    EXPECT_EQ(CDZVTools::matrixFromTransform("matrix(1 0 0 1 5 7)"), StringList {"1 0 0 1 5 7"});
}

TEST(DZVToolsTest, AngleOfTheMatrixFromZeroUpToBelow360)
{
    EXPECT_EQ(rotation(""), "rotate(0.000000)");
    EXPECT_EQ(rotation("matrix(0,1,-1,0,0,0)"), "rotate(90.000000)");
    // The angle is that of the matrix's first two values, (0, -1) here. It would be -90 degrees
    // and is written as 270, which keeps results from 0 up to below 360.
    EXPECT_EQ(rotation("matrix(0,-1,1,0,0,0)"), "rotate(270.000000)");
    EXPECT_EQ(rotation("matrix(-1,0,0,-1,0,0)"), "rotate(180.000000)");
}

TEST(DZVToolsTest, TransformsWithTooFewMatrixValuesFailInsteadOfReadingPastThem)
{
    StringMap anchor {{"x", "0"}, {"y", "0"}};
    StringList target;
    std::string text;
    double x = 0;
    double y = 0;
    // The word before the parenthesis is not checked, so rotate(30) is taken for a matrix with the
    // single value 30. It is not treated like text without parentheses, which gives the identity.
    EXPECT_THROW(CDZVTools::rotateFromTransform("rotate(30)", text), std::invalid_argument);
    EXPECT_THROW(CDZVTools::transformPoints("translate(10,20)", anchor, {"1", "2"}, target), std::invalid_argument);
    EXPECT_THROW(CDZVTools::transformRotate("matrix(1 0 0 1 5 7)", anchor, {"1", "2"}, target), std::invalid_argument);
    EXPECT_THROW(CDZVTools::affineTransformPoint("matrix(1,0,0,1)", &x, &y), std::invalid_argument);
    StringMap rect {{"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}};
    // Empty parentheses are not the identity either; they count as a matrix with too few values.
    EXPECT_THROW(CDZVTools::transformRect("matrix()", anchor, rect), std::invalid_argument);
}

// A point keeps its offset from the anchor, and that offset is added to the anchor's image. In the
// quarter turn below, (30, 20) lies 20 to the right of the anchor, whose image is (-20, 10), so it
// lands on (0, 10); the full matrix would send it to (-20, 30).
TEST(DZVToolsTest, PointsAreMovedAndScaledButNotTurned)
{
    StringMap anchor {{"x", "10"}, {"y", "20"}};
    // Identity: every value is re-written.
    EXPECT_EQ(transformed("", anchor, {"10", "20.5"}), (StringList {"10.000000", "20.500000"}));
    EXPECT_EQ(transformed("matrix(1,0,0,1,5,7)", anchor, {"0", "0", "10", "10"}),
        (StringList {"5.000000", "7.000000", "15.000000", "17.000000"}));
    // Scaling is about the origin, not the anchor.
    EXPECT_EQ(transformed("matrix(2,0,0,3,0,0)", anchor, {"1", "1"}), (StringList {"2.000000", "3.000000"}));
    // A quarter turn: taken about the anchor and put at the anchor's image (-20, 10), unturned.
    EXPECT_EQ(transformed("matrix(0,1,-1,0,0,0)", anchor, {"10", "20", "30", "20"}),
        (StringList {"-20.000000", "10.000000", "0.000000", "10.000000"}));

    // Looking up x and y in an anchor without them inserts both as empty strings, a side effect
    // that the caller sees.
    StringMap empty;
    StringList target;
    CDZVTools::transformPoints("matrix(2,0,0,3,0,0)", empty, {"1", "1"}, target);
    EXPECT_EQ(empty, (StringMap {{"x", ""}, {"y", ""}}));
}

TEST(DZVToolsTest, RectanglesFollowThePointRule)
{
    StringMap anchor {{"x", "0"}, {"y", "0"}};
    StringMap rect {{"x", "1"}, {"y", "2"}, {"width", "10"}, {"height", "20"}};
    CDZVTools::transformRect("matrix(1,0,0,1,5,7)", anchor, rect);
    EXPECT_EQ(
        rect, (StringMap {{"x", "6.000000"}, {"y", "9.000000"}, {"width", "10.000000"}, {"height", "20.000000"}}));

    // Width and height take the scale of their own axis, 10 * 2 = 20 and 20 * 0.5 = 10, while a
    // mere shift as above leaves them unchanged.
    StringMap scaled {{"x", "1"}, {"y", "2"}, {"width", "10"}, {"height", "20"}};
    CDZVTools::transformRect("matrix(2,0,0,0.5,0,0)", anchor, scaled);
    EXPECT_EQ(
        scaled, (StringMap {{"x", "2.000000"}, {"y", "1.000000"}, {"width", "20.000000"}, {"height", "10.000000"}}));

    // Absent entries count as 0 and are written back, so the map holds all four keys afterwards.
    StringMap missing;
    CDZVTools::transformRect("", anchor, missing);
    EXPECT_EQ(
        missing, (StringMap {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "0.000000"}, {"height", "0.000000"}}));
}

TEST(DZVToolsTest, TurningBackRotatesAboutTheAnchor)
{
    StringMap anchor {{"x", "5"}, {"y", "5"}};
    StringList upright;
    CDZVTools::transformRotate("matrix(0,1,-1,0,0,0)", anchor, {"5", "0", "10", "5", "7"}, upright);
    // (5,0) turned by -90 degrees about (5,5) is (0,5); (10,5) is (5,0); the unpaired 7 is lost.
    ASSERT_EQ(upright.size(), 4U);
    // The values come out of a rotation, so they are compared as numbers with a tolerance; as
    // text, a tiny error could already turn 0.000000 into -0.000000.
    EXPECT_NEAR(std::stod(upright[0]), 0.0, 1e-5);
    EXPECT_NEAR(std::stod(upright[1]), 5.0, 1e-5);
    EXPECT_NEAR(std::stod(upright[2]), 5.0, 1e-5);
    EXPECT_NEAR(std::stod(upright[3]), 0.0, 1e-5);
}

TEST(DZVToolsTest, PointListHelpers)
{
    // Moving and scaling treat an unpaired last value as an x: 1 + 1 = 2 here, and 3 * 2 = 6
    // below.
    StringList points {"1", "1", "1"};
    CDZVTools::translatePoints(1, 2, points);
    EXPECT_EQ(points, (StringList {"2.000000", "3.000000", "2.000000"}));
    StringList scaled {"1", "2", "3"};
    CDZVTools::scalePoints(2, 3, scaled);
    EXPECT_EQ(scaled, (StringList {"2.000000", "6.000000", "6.000000"}));
    // The first argument is the sine and the second the cosine: (0, 1) leaves (1, 1) in place,
    // whereas the other order would turn it to (-1, 1). An unpaired value cannot be rotated and is
    // dropped.
    StringList turned {"1", "1", "1"};
    CDZVTools::rotatePoints(0, 1, turned);
    EXPECT_EQ(turned, (StringList {"1.000000", "1.000000"}));
    StringList bad {"1", "x"};
    EXPECT_THROW(CDZVTools::rotatePoints(0, 1, bad), std::invalid_argument);
}

TEST(DZVToolsTest, BoundingRectangleOfCompletePairsInSinglePrecision)
{
    const auto rect = [](const StringList& points) { return CDZVTools::convertRectFromPoints(points); };
    EXPECT_EQ(
        rect({}), (StringMap {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "0.000000"}, {"height", "0.000000"}}));
    // The 9 has no y and is ignored, so one point remains and the box has no extent.
    EXPECT_EQ(rect({"0.1", "3", "9"}),
        (StringMap {{"x", "0.100000"}, {"y", "3.000000"}, {"width", "0.000000"}, {"height", "0.000000"}}));
    EXPECT_EQ(rect({"5", "5", "-5", "10", "0", "-2"}),
        (StringMap {{"x", "-5.000000"}, {"y", "-2.000000"}, {"width", "10.000000"}, {"height", "12.000000"}}));
    // A float has 24 bits of precision, so 2^24 + 1 = 16777217 cannot be held and becomes
    // 16777216.
    EXPECT_EQ(rect({"16777217", "0"}).at("x"), "16777216.000000");
    EXPECT_THROW(rect({"1", "2", "abc", "4"}), std::invalid_argument);
    // 1e39 is a valid double but lies beyond the largest float, about 3.4e38, so it is an error
    // and does not become infinity.
    EXPECT_THROW(rect({"1e39", "0"}), std::out_of_range);
    EXPECT_THROW(rect({"nan", "0"}), std::invalid_argument);
}

struct ColourCase {
    std::string colour;
    std::string opacity;
    std::string expected;
};

TEST(DZVToolsTest, NativeColours)
{
    // The alpha digits differ in case by origin: an empty opacity gives a fixed "FF", a given one
    // is computed in lower case. Channels are rounded, so 50% is 127.5 and becomes 128, or 80 in
    // hex, and 30% is 76.5 and becomes 77, or 4d. A colour name or a wrong number of components
    // gives black, still with the requested opacity.
    const ColourCase cases[] = {
        {"rgb(100%,50%,0%)", "1", "#ffff8000"},
        {"rgb(100%,50%,0%)", "", "#FFff8000"},
        {"rgb(30%,0%,30%)", "0.5", "#804d004d"},
        {"red", "1", "#ff000000"},
        {"rgb(1%,2%)", "", "#FF000000"},
        {"rgb(1%,2%,3%,4%)", "", "#FF000000"},
        // Components without "%" name 0 to 255.
        {"rgb(255,0,0)", "1", "#ffff0000"},
        {"rgb(255,128,0)", "", "#FFff8000"},
        {"rgb(100%,0,51)", "", "#FFff0033"},
        // Values beyond the channel range are kept within it.
        {"rgb(200%,-5%,300)", "2", "#ffff00ff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDZVTools::convertARGBColor(c.colour, c.opacity), c.expected) << c.colour << " " << c.opacity;
    }
    // A component or opacity that is no number throws, unlike a wrong number of components.
    EXPECT_THROW(CDZVTools::convertARGBColor("rgb(a,0,0)", ""), std::invalid_argument);
    EXPECT_THROW(CDZVTools::convertARGBColor("rgb(0,0,0)", "half"), std::invalid_argument);
}

TEST(DZVToolsTest, FillStrokeAndWidth)
{
    // Only the fill rule "nonzero" lets a colour through; an empty rule means no fill, just as
    // evenodd does.
    EXPECT_EQ(CDZVTools::convertFill("evenodd", "rgb(1%,1%,1%)", ""), "none");
    EXPECT_EQ(CDZVTools::convertFill("", "rgb(1%,1%,1%)", ""), "none");
    EXPECT_EQ(CDZVTools::convertFill("nonzero", "none", ""), "none");
    EXPECT_EQ(CDZVTools::convertFill("nonzero", "rgb(100%,0%,0%)", ""), "#FFff0000");
    EXPECT_EQ(CDZVTools::convertStroke("none", "1"), "none");
    // An empty stroke is not "none": it falls back to opaque black.
    EXPECT_EQ(CDZVTools::convertStroke("", ""), "#FF000000");
    EXPECT_EQ(CDZVTools::convertStrokeWidth("2", 1.5), "3.000000");
    EXPECT_EQ(CDZVTools::convertStrokeWidth("3", 0.5), "2.000000");
    // An unreadable width becomes 0 without an exception, unlike unreadable colours.
    EXPECT_EQ(CDZVTools::convertStrokeWidth("wide", 2), "0.000000");
}

TEST(DZVToolsTest, TriangleDirection)
{
    // The two base corners need not be level: 100 and 100.5 still count as one side. Nor is their
    // place in the list fixed, since the third case has its apex in the middle.
    EXPECT_EQ(CDZVTools::convertTriangleUpperFromPoints({"0", "100", "100", "100.5", "50", "0"}), "upper");
    EXPECT_EQ(CDZVTools::convertTriangleUpperFromPoints({"0", "0", "100", "0.9", "50", "100"}), "lower");
    EXPECT_EQ(CDZVTools::convertTriangleUpperFromPoints({"0", "10", "50", "90", "100", "10.5"}), "lower");
    EXPECT_THROW(CDZVTools::convertTriangleUpperFromPoints({"0", "10", "50", "90", "100"}), std::invalid_argument);
    EXPECT_THROW(CDZVTools::convertTriangleUpperFromPoints({"0", "y", "50", "90", "100", "1"}), std::invalid_argument);
}

TEST(DZVToolsTest, NumbersDoNotFollowTheProcessLocale)
{
    // A failed setlocale changes nothing, so the test can be skipped here without restoring a
    // locale.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    std::locale::global(std::locale("de_DE.UTF-8"));
    StringMap anchor {{"x", "0.5"}, {"y", "0.5"}};
    const auto points = transformed("matrix(1.5,0,0,1.5,0.25,0)", anchor, {"1.5", "2"});
    const auto rect = CDZVTools::convertRectFromPoints({"0.5", "0.25", "1.75", "1"});
    const auto colour = CDZVTools::convertARGBColor("rgb(50.5%,0%,0%)", "0.5");
    // The results are only collected under the German locale and compared after the classic one is
    // back, so the checks and later tests do not run under it.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(points, (StringList {"2.500000", "3.000000"}));
    EXPECT_EQ(rect.at("width"), "1.250000");
    // 50.5% of 255 is 128.8, which rounds to 129, or 81 in hex. If reading stopped at the point,
    // 50% would give 80.
    EXPECT_EQ(colour, "#80810000");
}

} // namespace
