/*
 * Checks paths built from move, line, curve and close elements: stored order, bounds, flattening,
 * hit tests, and what they hand to Qt for painting. Expected numbers come from small shapes worked
 * out by hand, above all one arch whose curve lies far from its control points, so confusing the
 * two changes the answer. Flattened curves are compared with points computed straight from the
 * Bernstein formula. Several tests read a result, change the path and read again, so bounds or a
 * Qt path kept from before the change would fail.
 */
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierTestSupport.h"
#include "platform/graphics/StrokeOutline.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>

using namespace platform;
using Kind = BezierPath::ElementKind;

namespace {

// An arch from (0, 100) up to y = 25 and back down to (100, 100).
BezierPath arch()
{
    BezierPath path;
    path.moveTo({0, 100});
    // The end point comes first, then the two control points. At t = 0.5 the height is (100 + 3 *
    // 0 + 3 * 0 + 100) / 8 = 25, well clear of the control points at y = 0.
    path.curveTo({100, 100}, {0, 0}, {100, 0});
    return path;
}

TEST(RoundStrokeOutline, RoundPartsStayWithinTheToleranceOfTheCircle)
{
    // A lone point (repeated) is a disc: every corner on the circle, no chord further than the tolerance inside.
    for (const double tolerance : {0.5, 1.0 / 64, 1.0 / 1024}) {
        const QPainterPath disc =
            roundStrokeOutline(std::vector<std::vector<Point>> {{Point(10, 20), Point(10, 20)}}, 6.0, tolerance);
        // Without this an empty path would skip the loop below and pass its checks.
        ASSERT_GT(disc.elementCount(), 8);
        for (int index = 0; index < disc.elementCount(); ++index) {
            const QPainterPath::Element corner = disc.elementAt(index);
            EXPECT_NEAR(std::hypot(corner.x - 10, corner.y - 20), 3.0, 1e-9) << index;
            if (index > 0) {
                const QPainterPath::Element before = disc.elementAt(index - 1);
                const double halfChord = std::hypot(corner.x - before.x, corner.y - before.y) / 2;
                // For a chord of half length h on a circle of radius 3, the middle lies sqrt(9 - h
                // * h) from the centre, and the rest of the radius is the gap to the arc; h = 1
                // would give about 0.172.
                EXPECT_LE(3.0 - std::sqrt(9.0 - halfChord * halfChord), tolerance + 1e-12) << index;
            }
        }
        EXPECT_NEAR(std::abs(disc.boundingRect().width() - 6.0), 0.0, 2 * tolerance);
    }
    EXPECT_TRUE(roundStrokeOutline(std::vector<std::vector<Point>> {{Point(0, 0), Point(5, 0)}}, 0.0, 0.1).isEmpty());
    EXPECT_TRUE(roundStrokeOutline(std::vector<std::vector<Point>> {{}}, 2.0, 0.1).isEmpty());
}

TEST(RoundStrokeOutline, ASubPathStartingWhereTheOneBeforeEndedContinuesIt)
{
    BezierPath broken;
    broken.setLineWidth(4);
    broken.moveTo(Point(0, 0));
    broken.lineTo(Point(10, 0));
    broken.moveTo(Point(10, 0));
    broken.lineTo(Point(10, 10));
    broken.moveTo(Point(30, 30));
    broken.lineTo(Point(40, 30));
    // The second move lands where the first line ended, so those two sub-paths must give the same
    // outline as one three-point run. The third starts elsewhere and stays a run of its own.
    const QPainterPath outline = roundStrokeOutline(broken, 0.05);
    const QPainterPath runs = roundStrokeOutline(
        std::vector<std::vector<Point>> {{Point(0, 0), Point(10, 0), Point(10, 10)}, {Point(30, 30), Point(40, 30)}}, 4,
        0.05);
    EXPECT_EQ(outline, runs);
    EXPECT_EQ(outline.fillRule(), Qt::WindingFill);
    // The corner's outer side goes round the point (no mitre); its inner side meets where the sides cross.
    EXPECT_TRUE(outline.contains(QPointF(11.3, -1.3)));
    // With half width 2 round (10, 0), (11.3, -1.3) is 1.84 away and inside, while (11.5, -1.5) is
    // 2.12 away and outside. A mitred corner would reach (12, -2) and cover both.
    EXPECT_FALSE(outline.contains(QPointF(11.5, -1.5)));
    EXPECT_TRUE(outline.contains(QPointF(8.1, 1.9)));
    // The inner sides y = 2 and x = 8 cross at (8, 2), so this point lies just beyond both.
    EXPECT_FALSE(outline.contains(QPointF(7.9, 2.1)));
}

TEST(BezierPathElements, KeepsKindsAndPointOrder)
{
    BezierPath path;
    path.moveTo({1, 2});
    path.lineTo({3, 4});
    path.curveTo({9, 9}, {5, 6}, {7, 8});
    path.closePath();
    ASSERT_EQ(path.elementCount(), 4u);
    EXPECT_EQ(path.elementAt(0).kind, Kind::MoveTo);
    EXPECT_EQ(path.elementAt(1).points[0], Point(3, 4));
    const auto& curve = path.elementAt(2);
    EXPECT_EQ(curve.kind, Kind::CurveTo);
    EXPECT_EQ(curve.points[0], Point(5, 6)); // control point 1
    EXPECT_EQ(curve.points[1], Point(7, 8)); // control point 2
    EXPECT_EQ(curve.points[2], Point(9, 9)); // end point
    EXPECT_EQ(path.elementAt(3).kind, Kind::ClosePath);
    // Closing takes the current point back to where the sub-path began.
    EXPECT_EQ(path.currentPoint(), Point(1, 2));

    BezierPath other;
    other.moveTo({0, 0});
    other.appendBezierPath(path);
    // One move plus the four appended elements; the two moves are not merged.
    EXPECT_EQ(other.elementCount(), 5u);
    path.removeAllPoints();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(path.currentPoint().has_value());
}

TEST(BezierPathGeometry, BoundsAreTightAroundCurves)
{
    const BezierPath path = arch();
    const Rect b = path.bounds();
    EXPECT_NEAR(b.minX(), 0, 1e-9);
    EXPECT_NEAR(b.maxX(), 100, 1e-9);
    EXPECT_NEAR(b.minY(), 25, 1e-9);
    EXPECT_NEAR(b.maxY(), 100, 1e-9);
    // The control points at y = 0 count here, so this box is 100 high where the tight one is 75.
    EXPECT_EQ(path.controlPointBounds(), Rect(0, 0, 100, 100));
    EXPECT_EQ(BezierPath().bounds(), Rect());
}

TEST(BezierPathGeometry, BoundsFollowChangesAndLineWidthIsNotIncluded)
{
    BezierPath path;
    path.setLineWidth(20);
    path.moveTo({10, 10});
    path.lineTo({20, 10});
    // A flat path still has a box, 10 wide and 0 high, and the line width of 20 adds nothing to
    // it.
    EXPECT_EQ(path.bounds(), Rect(10, 10, 10, 0));
    path.lineTo({20, 40});
    EXPECT_EQ(path.bounds(), Rect(10, 10, 10, 30));
    path.transformUsingAffineTransform(AffineTransform(1, 0, 0, 1, 5, 5));
    EXPECT_EQ(path.bounds(), Rect(15, 15, 10, 30));
}

TEST(BezierPathGeometry, OvalAndRectHelpers)
{
    const Rect r(10, 20, 40, 20);
    const BezierPath oval = BezierPath::bezierPathWithOvalInRect(r);
    EXPECT_EQ(oval.elementCount(), 6u);
    const Rect ob = oval.bounds();
    EXPECT_NEAR(ob.minX(), 10, 1e-9);
    EXPECT_NEAR(ob.maxY(), 40, 1e-9);
    EXPECT_NEAR(ob.width(), 40, 1e-9);
    EXPECT_NEAR(ob.height(), 20, 1e-9);
    const BezierPath rect = BezierPath::bezierPathWithRect(r);
    EXPECT_EQ(rect.bounds(), r);
    EXPECT_EQ(rect.elementAt(2).points[0], Point(50, 40));
}

TEST(BezierPathGeometry, FlatteningStaysWithinFlatness)
{
    const BezierPath path = arch();
    for (double flatness : {0.6, 0.1, 2.0}) {
        // The same path object is flattened at each value in turn, finer and then coarser, so the
        // result has to follow the flatness passed and not an earlier call.
        const BezierPath flat = path.bezierPathByFlatteningPath(flatness);
        ASSERT_GE(flat.elementCount(), 3u);
        EXPECT_EQ(flat.elementAt(0).kind, Kind::MoveTo);
        for (std::size_t i = 1; i < flat.elementCount(); ++i)
            ASSERT_EQ(flat.elementAt(i).kind, Kind::LineTo);
        EXPECT_EQ(flat.elementAt(flat.elementCount() - 1).points[0], Point(100, 100));
        // Every curve point lies within `flatness` of some chord.
        for (int k = 0; k <= 400; ++k) {
            const Point c = test::bezierPointAt({0, 100}, {0, 0}, {100, 0}, {100, 100}, k / 400.0);
            double best = 1e9;
            for (std::size_t i = 1; i < flat.elementCount(); ++i) {
                const Point a = flat.elementAt(i - 1).points[0], b = flat.elementAt(i).points[0];
                const double dx = b.x - a.x, dy = b.y - a.y;
                // Projects c onto the line through a and b as a fraction of the chord; the clamp
                // then picks the nearer end when the foot falls outside it. A chord of zero length
                // would give 0 / 0, and std::min would keep the old best because comparing with
                // NaN is false.
                double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy);
                t = std::clamp(t, 0.0, 1.0);
                best = std::min(best, std::hypot(a.x + t * dx - c.x, a.y + t * dy - c.y));
            }
            ASSERT_LE(best, flatness) << "flatness " << flatness << " at t " << k / 400.0;
        }
    }
    // Finer flatness gives more pieces.
    EXPECT_GT(path.bezierPathByFlatteningPath(0.1).elementCount(), path.bezierPathByFlatteningPath(2.0).elementCount());
}

TEST(BezierPathHitTest, FillUsesWindingRule)
{
    BezierPath path;
    path.appendRect(Rect(0, 0, 100, 100));
    path.appendRect(Rect(25, 25, 50, 50)); // same direction: non-zero fills the middle
    EXPECT_TRUE(path.containsPoint({50, 50}));
    EXPECT_TRUE(path.containsPoint({10, 10}));
    EXPECT_FALSE(path.containsPoint({150, 50}));
    path.setWindingRule(BezierPath::WindingRule::EvenOdd);
    // The middle lies in both rectangles, an even count, so this rule leaves a hole there; (10,
    // 10) lies in only one.
    EXPECT_FALSE(path.containsPoint({50, 50}));
    EXPECT_TRUE(path.containsPoint({10, 10}));

    const BezierPath oval = BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 100, 100));
    EXPECT_TRUE(oval.containsPoint({50, 50}));
    EXPECT_FALSE(oval.containsPoint({5, 5})); // inside the box, outside the circle

    // An open sub-path is filled as if closed.
    BezierPath open;
    open.moveTo({0, 0});
    open.lineTo({100, 0});
    open.lineTo({100, 100});
    // The implied closing side is the diagonal from (100, 100) to (0, 0), with (90, 10) on the
    // triangle's side of it and (10, 90) on the other.
    EXPECT_TRUE(open.containsPoint({90, 10}));
    EXPECT_FALSE(open.containsPoint({10, 90}));
}

TEST(BezierPathHitTest, StrokeHitUsesHalfWidthPlusTolerance)
{
    BezierPath line;
    line.setLineWidth(10);
    line.moveTo({0, 0});
    line.lineTo({100, 0});
    // Half the width is 5, and a point exactly at that distance still counts. A tolerance of 1
    // extends the reach to 6, enough for 5.5.
    EXPECT_TRUE(line.strokeContainsPoint({50, 5}));
    EXPECT_FALSE(line.strokeContainsPoint({50, 5.5}));
    EXPECT_TRUE(line.strokeContainsPoint({50, 5.5}, 1.0));
    EXPECT_TRUE(line.strokeContainsPoint({104, 0})); // round end
    EXPECT_FALSE(line.strokeContainsPoint({106, 0}));

    // An open path is not hit along its missing closing side.
    BezierPath corner;
    corner.setLineWidth(2);
    corner.moveTo({0, 0});
    corner.lineTo({100, 0});
    corner.lineTo({100, 100});
    EXPECT_FALSE(corner.strokeContainsPoint({50, 50}));
    corner.closePath();
    // Closing adds the diagonal side, which runs through (50, 50).
    EXPECT_TRUE(corner.strokeContainsPoint({50, 50}));

    // Curves are hit along the curve, not the control polygon.
    BezierPath curve = arch();
    curve.setLineWidth(2);
    // The top of the arch is at (50, 25), so this point is 0.5 away against a half width of 1.
    EXPECT_TRUE(curve.strokeContainsPoint({50, 25.5}));
    EXPECT_FALSE(curve.strokeContainsPoint({50, 10}));
    EXPECT_FALSE(curve.strokeContainsPoint({0, 10})); // a control point

    // A tap (move-to only) can be hit as a dot.
    BezierPath dot;
    dot.setLineWidth(6);
    dot.moveTo({10, 10});
    // Half the width is 3: (12, 12) is 2.83 from the dot and (14, 14) is 5.66.
    EXPECT_TRUE(dot.strokeContainsPoint({12, 12}));
    EXPECT_FALSE(dot.strokeContainsPoint({14, 14}));
}

TEST(BezierPathDrawing, QtPathMatchesElementsAndRule)
{
    BezierPath path = arch();
    path.closePath();
    const QPainterPath& q = path.toQPainterPath();
    EXPECT_EQ(q.fillRule(), Qt::WindingFill);
    EXPECT_EQ(q.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_EQ(q.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(q.elementAt(1).x, 0.0);
    // Qt stores a curve as three elements, two control points and then the end, so index 3 is the
    // end point (100, 100).
    EXPECT_EQ(q.elementAt(3).x, 100.0);
    path.setWindingRule(BezierPath::WindingRule::EvenOdd);
    EXPECT_EQ(path.toQPainterPath().fillRule(), Qt::OddEvenFill);
    path.lineTo({5, 5});
    EXPECT_EQ(path.toQPainterPath().elementAt(path.toQPainterPath().elementCount() - 1).x, 5.0);
}

TEST(BezierPathDrawing, PenCarriesStyleInQtUnits)
{
    BezierPath path;
    path.setLineWidth(4);
    path.setLineCapStyle(BezierPath::LineCap::Round);
    path.setLineJoinStyle(BezierPath::LineJoin::Bevel);
    path.setLineDash({10}, 2); // one value: equal dash and gap
    const QPen pen = path.penWithStyle(QPen(Qt::red));
    EXPECT_EQ(pen.color(), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(pen.widthF(), 4.0);
    EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    // Qt measures dashes in pen widths, so 10 / 4 = 2.5 and the offset is 2 / 4 = 0.5. Its
    // patterns need an even number of entries, so the single value appears twice.
    EXPECT_EQ(pen.dashPattern(), (QList<qreal> {2.5, 2.5}));
    EXPECT_DOUBLE_EQ(pen.dashOffset(), 0.5);
}

TEST(BezierPathDrawing, StrokeAndFillPaintWhereExpected)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setPen(QPen(Qt::blue));
        painter.setBrush(Qt::red);
        BezierPath square = BezierPath::bezierPathWithRect(Rect(5, 5, 10, 10));
        square.fill(painter);
        BezierPath line;
        line.setLineWidth(4);
        line.moveTo({20, 30});
        line.lineTo({38, 30});
        line.stroke(painter);
        EXPECT_EQ(painter.pen().widthF(), 1.0); // the painter's pen is left alone
    }
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    // The stroke takes its colour from the painter's pen but its width from the path: 4 around y =
    // 30 covers 28 to 32, so y = 25 stays clear.
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(30, 25).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
}

} // namespace
