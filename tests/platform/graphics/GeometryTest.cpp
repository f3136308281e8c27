/*
 * Pins the rules for rectangles, their text form and affine transforms. Rectangles are half-open
 * and those without area count as empty, which decides the results of containment, intersection
 * and union alike. Text must bring back the exact doubles whatever the process locale, while the
 * parsers accept loose input and fill gaps with zero. Transform tests fix the order in which
 * combined steps act on a point, compare it with Qt, and use a small tolerance where sines and
 * cosines bring rounding.
 */
#include "platform/graphics/Geometry.h"

#include <QTransform>

#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>

using namespace platform;

namespace {

struct PointCase {
    Point p;
    bool inside;
};

// Left and top edges belong to the rectangle, right and bottom edges do not, so two rectangles
// side by side never both claim a point on their shared edge.
TEST(RectPredicates, PointInRectIsHalfOpen)
{
    const Rect r(10, 20, 30, 40); // x 10..40, y 20..60
    const PointCase cases[] = {
        {{10, 20}, true}, // top-left corner belongs
        {{39.999, 59.999}, true},
        {{40, 30}, false}, // right edge excluded
        {{20, 60}, false}, // bottom edge excluded
        {{9.999, 30}, false},
        {{25, 19.999}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    // With zero width the left edge is also the excluded right edge, so no point fits.
    EXPECT_FALSE(Rect(0, 0, 0, 10).containsPoint({0, 5}));
}

struct RectPairCase {
    Rect a, b;
    bool contains, intersects;
};

TEST(RectPredicates, ContainsAndIntersects)
{
    const Rect outer(0, 0, 100, 50);
    // Touching edges share no area and so do not intersect. A zero or negative size counts as
    // empty, which is why an empty rectangle does not even contain itself.
    const RectPairCase cases[] = {
        {outer, outer, true, true}, // same rectangle: edges coincide
        {outer, Rect(10, 10, 20, 20), true, true},
        {outer, Rect(90, 10, 20, 20), false, true}, // sticks out on the right
        {outer, Rect(100, 10, 20, 20), false, false}, // only touches the right edge
        {outer, Rect(10, 50, 20, 20), false, false}, // only touches the bottom edge
        {outer, Rect(10, 10, 0, 20), false, false}, // zero width never contained/intersecting
        {outer, Rect(10, 10, 20, -5), false, false},
        {Rect(0, 0, 0, 0), Rect(0, 0, 0, 0), false, false},
        {Rect(0, 0, 10, 0), Rect(2, 0, 3, 0), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.containsRect(c.b), c.contains) << stringFromRect(c.b);
        EXPECT_EQ(c.a.intersectsRect(c.b), c.intersects) << stringFromRect(c.b);
        // Intersection must give the same answer both ways round; containment is asked of a about
        // b only.
        EXPECT_EQ(c.b.intersectsRect(c.a), c.intersects) << stringFromRect(c.b);
    }
}

TEST(RectOperations, UnionSkipsEmptyRectangles)
{
    const Rect a(0, 0, 10, 10), b(20, -5, 5, 5);
    // x runs from 0 to 25 and y from -5 to 10, hence 25 by 15.
    EXPECT_EQ(a.unionWith(b), Rect(0, -5, 25, 15));
    EXPECT_EQ(a.unionWith(Rect(100, 100, 0, 30)), a);
    EXPECT_EQ(Rect(100, 100, 0, 30).unionWith(a), a);
    // With both sides empty the result is the zero rectangle, not either input.
    EXPECT_EQ(Rect(5, 5, 0, 0).unionWith(Rect(1, 1, 0, 3)), Rect());
}

TEST(RectOperations, InsetOffsetIntersectionIntegral)
{
    const Rect r(10, 10, 20, 30);
    // The inset is taken off both sides: 20 - 2 * 2 = 16 and 30 - 2 * 3 = 24.
    EXPECT_EQ(r.insetBy(2, 3), Rect(12, 13, 16, 24));
    EXPECT_EQ(r.insetBy(-1, -1), Rect(9, 9, 22, 32));
    EXPECT_EQ(r.offsetBy(-10, 5), Rect(0, 15, 20, 30));
    // x 10 to 30 meets 25 to 125 in 25 to 30, and y 10 to 40 meets 0 to 15 in 10 to 15.
    EXPECT_EQ(r.intersectionWith(Rect(25, 0, 100, 15)), Rect(25, 10, 5, 5));
    EXPECT_EQ(r.intersectionWith(Rect(30, 10, 5, 5)), Rect());
    // Grows outwards to whole numbers: x 0.5 to 1.7 becomes 0 to 2, and y -0.5 to 0.5 becomes -1
    // to 1.
    EXPECT_EQ(Rect(0.5, -0.5, 1.2, 1.0).integral(), Rect(0, -1, 2, 2));
    EXPECT_EQ(Rect(0.5, 0.5, 0, 1).integral(), Rect());
    EXPECT_EQ(rectWithCorners({10, 5}, {2, 8}), Rect(2, 5, 8, 3));
}

TEST(RectText, WritesPlatformForm)
{
    EXPECT_EQ(stringFromRect(Rect(1, 2.5, 300, -4)), "{{1, 2.5}, {300, -4}}");
    EXPECT_EQ(stringFromPoint({0, -0.25}), "{0, -0.25}");
    EXPECT_EQ(stringFromSize({1e21, 0.1}), "{1e+21, 0.1}");
}

TEST(RectText, RoundTripIsExact)
{
    const double values[] = {0.0, -0.0, 0.1, 1.0 / 3.0, -123456.789012345, 1e-300,
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(), 6.02214076e23, std::numbers::pi};
    for (double x : values) {
        for (double y : values) {
            const Rect r(x, y, y, x);
            const Rect back = rectFromString(stringFromRect(r));
            // 0.0 == -0.0 is true, so the comparison below cannot notice a lost minus sign.
            EXPECT_EQ(std::signbit(back.origin.x), std::signbit(x));
            EXPECT_EQ(back, r) << stringFromRect(r);
            EXPECT_EQ(pointFromString(stringFromPoint({x, y})), Point(x, y));
            EXPECT_EQ(sizeFromString(stringFromSize({x, y})), Size(x, y));
        }
    }
}

TEST(RectText, ParsersReadNumbersInOrderAndFillWithZero)
{
    EXPECT_EQ(rectFromString("{{1, 2}, {3, 4}}"), Rect(1, 2, 3, 4));
    EXPECT_EQ(rectFromString("{{1,2},{3}}"), Rect(1, 2, 3, 0));
    // Braces and commas are not required, and numbers after the fourth are ignored.
    EXPECT_EQ(rectFromString("1 2 3 4 5"), Rect(1, 2, 3, 4));
    EXPECT_EQ(rectFromString("{{-1.5e2, +2}, {.5, -.25}}"), Rect(-150, 2, 0.5, -0.25));
    EXPECT_EQ(rectFromString(""), Rect());
    EXPECT_EQ(rectFromString("garbage"), Rect());
    EXPECT_EQ(pointFromString("{7}"), Point(7, 0));
    EXPECT_EQ(sizeFromString("{ 3 , 9 }"), Size(3, 9));
    // A number too large for a double keeps its place as 0 rather than shifting the others.
    EXPECT_EQ(rectFromString("{{1e999, 2}, {3, 4}}"), Rect(0, 2, 3, 4));
}

TEST(RectText, IgnoresProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that was returned.
    const std::string saved = previous ? previous : "C";
    // German writes 1.5 as 1,5, which would clash with the commas between numbers. A failed call
    // leaves the locale as it was, so skipping needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::string text = stringFromRect(Rect(1.5, -2.25, 3.125, 4));
    const Rect back = rectFromString(text);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "{{1.5, -2.25}, {3.125, 4}}");
    EXPECT_EQ(back, Rect(1.5, -2.25, 3.125, 4));
}

void expectNear(Point a, Point b)
{
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(AffineTransformTest, RotationAboutCentreFollowsScreenFormula)
{
    const double cx = 50, cy = 30, deg = 30;
    // The call made last acts on the point first: shift the centre to the origin, rotate, shift
    // back. (70, 10) is (20, -20) from the centre and lands near (77.32, 22.68).
    AffineTransform t;
    t.translate(cx, cy);
    t.rotateByDegrees(deg);
    t.translate(-cx, -cy);
    const double a = deg * std::numbers::pi / 180.0;
    const Point p(70, 10);
    expectNear(t.transformPoint(p),
        {cx + (p.x - cx) * std::cos(a) - (p.y - cy) * std::sin(a),
            cy + (p.x - cx) * std::sin(a) + (p.y - cy) * std::cos(a)});
    // Qt builds the same matrix with the same calls.
    QTransform q;
    q.translate(cx, cy);
    q.rotate(deg);
    q.translate(-cx, -cy);
    expectNear(Point::fromQPointF(q.map(p.toQPointF())), t.transformPoint(p));
    const AffineTransform back = AffineTransform::fromQTransform(t.toQTransform());
    EXPECT_EQ(back, t);
}

TEST(AffineTransformTest, AppendAndPrependOrder)
{
    AffineTransform scale;
    scale.scale(2, 3);
    AffineTransform move;
    move.translate(10, 20);

    AffineTransform scaleThenMove = scale;
    scaleThenMove.appendTransform(move);
    // Appending acts afterwards: (1, 1) scales to (2, 3), then moves to (12, 23).
    expectNear(scaleThenMove.transformPoint({1, 1}), {12, 23});

    AffineTransform moveThenScale = scale;
    moveThenScale.prependTransform(move);
    // Prepending acts first: (1, 1) moves to (11, 21), then scales to (22, 63).
    expectNear(moveThenScale.transformPoint({1, 1}), {22, 63});

    EXPECT_EQ(scaleThenMove.transformSize({1, 1}), Size(2, 3)); // no translation for sizes
}

TEST(AffineTransformTest, InvertUndoesAndRefusesSingular)
{
    AffineTransform t;
    t.translate(5, -7);
    t.rotateByDegrees(37);
    t.scale(2, 0.5);
    AffineTransform inv = t;
    ASSERT_TRUE(inv.invert());
    expectNear(inv.transformPoint(t.transformPoint({3, 4})), {3, 4});

    AffineTransform singular;
    // Scaling x by 0 drops every point onto one line, which no matrix can undo.
    singular.scale(0, 1);
    const AffineTransform before = singular;
    EXPECT_FALSE(singular.invert());
    // A refused invert must leave the matrix untouched.
    EXPECT_EQ(singular, before);
    EXPECT_FALSE(before.inverted().has_value());
}

} // namespace
