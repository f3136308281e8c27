/*
 * Checks how a stroke is made from dragged points, thinned into a drawing path, painted, hit,
 * erased, resized, archived and undone. strokeFrom runs a whole creation for strokes that start as
 * a drag, while longSpiral sets a ready polyline on a stroke too long for that. Several drawing
 * tests compare two pictures and also ask for a minimum of ink, so that two blank pictures cannot
 * pass. A stroke has both points and original points, and the resize tests rely on the second
 * staying put while the first change. Creating, resizing and recording an undo step are brackets
 * of calls that must come in order.
 */
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "GraphicTestSupport.h"

#include "platform/graphics/StrokeOutline.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

using platform::Color;
using platform::Point;
using platform::Rect;
using Kind = platform::BezierPath::ElementKind;

namespace {

// Runs one whole creation: the first point begins it, the inner ones are dragged and the last one
// ends it. The drag must hold at least one point. With exactly one, that point both begins and
// ends the stroke, which is how the one-point case is made.
std::shared_ptr<ZAMBezierPath> strokeFrom(const std::vector<Point>& drag, double width = 2.0)
{
    auto stroke = std::make_shared<ZAMBezierPath>();
    stroke->setStrokeWidth(width);
    stroke->setStrokeColor(Color::colorWithCalibratedRed(0, 0, 0, 1));
    stroke->beginCreating(drag.front());
    // Written as i + 1 < size so that the last point is left for endCreating; with one or two
    // points the loop does not run at all.
    for (std::size_t i = 1; i + 1 < drag.size(); ++i)
        stroke->dragCreating(drag[i]);
    stroke->endCreating(drag.back());
    return stroke;
}

void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected, double tolerance = 1e-9)
{
    // A failed ASSERT leaves only this helper, and keeps the loop below from reading past the
    // shorter list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

// The reference curve for interpolated points, in Bernstein form: p1 and p2 are the ends, c1 and
// c2 the control points. The tests sample it at t = 0.2, 0.4, 0.6 and 0.8, because a curved
// segment is made of five lines.
Point cubic(Point p1, Point c1, Point c2, Point p2, double t)
{
    const double u = 1 - t;
    return {u * u * u * p1.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p2.x,
        u * u * u * p1.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p2.y};
}

TEST(StrokeCreation, CollinearPointsGetCurvePointsOneSegmentBehind)
{
    ZAMBezierPath stroke;
    stroke.beginCreating({0, 0});
    stroke.dragCreating({50, 0});
    stroke.dragCreating({100, 0});
    // The segment from 0 to 50 can be curved only once the point after it is known, so the newest
    // segment stays one straight line. Its second control point lies 0.15 of the chord from 0 to
    // 100 before the joint, at 50 - 15 = 35. At t = 0.2 that gives 3 * 0.8 * 0.04 * 35 + 0.008 *
    // 50 = 3.76.
    expectPoints(stroke.points(), {{0, 0}, {3.76, 0}, {13.28, 0}, {25.92, 0}, {39.04, 0}, {50, 0}, {100, 0}});

    // The next segment starts with the control point (65, 0) left by the previous step.
    stroke.dragCreating({150, 0});
    // The points of the first segment must come out the same as before: a new drag point replaces
    // only the straight tail. The control points of the second segment are 50 + 15 = 65 and 100 -
    // 0.15 * (150 - 50) = 85.
    std::vector<Point> expected = {{0, 0}, {3.76, 0}, {13.28, 0}, {25.92, 0}, {39.04, 0}, {50, 0}};
    for (int i = 1; i < 5; ++i)
        expected.push_back(cubic({50, 0}, {65, 0}, {85, 0}, {100, 0}, i / 5.0));
    expected.push_back({100, 0});
    expected.push_back({150, 0});
    expectPoints(stroke.points(), expected);
    EXPECT_EQ(stroke.bounds(), Rect(0, 0, 150, 0));
}

TEST(StrokeCreation, BentPointsFollowTheTangentParallelToTheChord)
{
    ZAMBezierPath stroke;
    stroke.beginCreating({0, 0});
    stroke.dragCreating({40, 30});
    stroke.dragCreating({80, 0});
    // The chord around the bend runs from (0, 0) to (80, 0), so the control points at (40, 30) lie
    // level with it, 12 to either side: (28, 30) and (52, 30). The first y is 3 * 0.8 * 0.04 * 30
    // + 0.008 * 30 = 3.12.
    expectPoints(
        stroke.points(), {{0, 0}, {3.008, 3.12}, {10.624, 10.56}, {20.736, 19.44}, {31.232, 26.88}, {40, 30}, {80, 0}});
    // The last segment is added at the end with control points (52, 30) and the end point.
    stroke.endCreating({80, 0});
    EXPECT_EQ(stroke.points().size(), 7u) << "repeated end point adds nothing";

    ZAMBezierPath ended;
    ended.beginCreating({0, 0});
    ended.dragCreating({40, 30});
    ended.dragCreating({80, 0});
    ended.endCreating({120, 30});
    // Skips the seven points that the drag had made and the end point itself, which leaves the
    // four inner points of the last segment. The slice needs at least eight points to be valid.
    std::vector<Point> tail(ended.points().begin() + 7, ended.points().end() - 1);
    std::vector<Point> expected;
    for (int i = 1; i < 5; ++i)
        expected.push_back(cubic({80, 0}, {52, 30}, {120, 30}, {120, 30}, i / 5.0));
    expectPoints(tail, expected);
    EXPECT_EQ(*ended.originalPoints(), ended.points());
    EXPECT_EQ(ended.originalBounds(), Rect(0, 0, 120, 30)) << "bounds hold the input points only";
}

TEST(StrokeCreation, ShortSegmentsRepeatsAndTwoPointStrokes)
{
    // The segments are about 11.2, 15.8 and 9.4 long, and none of them gets curve points, unlike
    // the segments of 50 in the tests above. Only the origin of each point is checked here, not
    // their number.
    auto shortStroke = strokeFrom({{0, 0}, {10, 5}, {25, 0}, {30, 8}});
    for (const auto& p : shortStroke->points())
        EXPECT_TRUE(p == Point(0, 0) || p == Point(10, 5) || p == Point(25, 0) || p == Point(30, 8));

    ZAMBezierPath stroke;
    stroke.setStrokeWidth(3);
    stroke.beginCreating({10, 10});
    stroke.dragCreating({10, 10});
    EXPECT_EQ(stroke.points().size(), 1u);
    // The area to redraw reaches a full stroke width, 3, to each side of the point, so it is 6
    // wide and 6 high around (10, 10).
    EXPECT_EQ(stroke.lastDragCreatingBounds(), Rect(7, 7, 6, 6));
    stroke.dragCreating({15, 10});
    stroke.dragCreating({25, 10});
    stroke.endCreating({25, 10});
    expectPoints(stroke.points(), {{10, 10}, {15, 10}, {25, 10}});
    // The end repeats the last point, so the area has shrunk to the box around that point alone,
    // (25, 10) less and plus 3.
    EXPECT_EQ(stroke.lastDragCreatingBounds(), Rect(22, 7, 6, 6));

    // With no third point there is no chord to take a tangent from, so even a segment this long
    // stays a single line.
    auto straight = strokeFrom({{0, 0}, {200, 100}});
    expectPoints(straight->points(), {{0, 0}, {200, 100}});
}

TEST(StrokeDrawingPath, SkipsCloseInputAndSplitsAtReversals)
{
    auto stroke = std::make_shared<ZAMBezierPath>();
    stroke->setStrokeWidth(4);
    // Three points are there to be dropped: (0.3, 0.2), (10.4, 0.4) and (15, 5.2). The second is
    // about 0.57 from the kept (10, 0) and still counts as close. Going from (20, 0) to (15, 5)
    // turns back against the line before it, which is the reversal.
    stroke->setPoints({{0, 0}, {0.3, 0.2}, {10, 0}, {10.4, 0.4}, {20, 0}, {15, 5}, {15, 5.2}});
    auto path = stroke->bezierPathForDrawing();
    ASSERT_TRUE(path);
    std::vector<std::pair<Kind, Point>> elements;
    for (const auto& e : path->elements())
        elements.emplace_back(e.kind, e.points[0]);
    // The path begins with a line to its own start. At the reversal a MoveTo repeats (20, 0), so
    // the two runs touch but are not joined. Comparing only the first point of an element is
    // enough, since moves and lines have no other.
    const std::vector<std::pair<Kind, Point>> expected = {{Kind::MoveTo, {0, 0}}, {Kind::LineTo, {0, 0}},
        {Kind::LineTo, {10, 0}}, {Kind::LineTo, {20, 0}}, {Kind::MoveTo, {20, 0}}, {Kind::LineTo, {15, 5}}};
    EXPECT_EQ(elements, expected);
    EXPECT_EQ(path->lineWidth(), 4);
    EXPECT_EQ(path->lineCapStyle(), platform::BezierPath::LineCap::Round);

    stroke->setStrokeWidth(9);
    EXPECT_EQ(stroke->bezierPathForDrawing()->lineWidth(), 9) << "a new width rebuilds the path";
    EXPECT_FALSE(ZAMBezierPath().bezierPathForDrawing());
}

TEST(StrokeHitTest, BandAroundTheSegments)
{
    auto stroke = strokeFrom({{0, 0}, {100, 0}}, 4);
    // The band reaches the search radius plus half the stroke width, 10 + 4 / 2 = 12, to each side
    // of the line, so 11.9 hits and 12.1 misses. The returned 12 is not that reach: the hit below
    // returns 12 as well, with a radius of 1 and a reach of 3.
    EXPECT_EQ(stroke->hitTestRadius({50, 11.9}, 10), 12);
    EXPECT_EQ(stroke->hitTestRadius({50, 12.1}, 10), 0);
    stroke->setRotate(90);
    // Turned about (50, 0): the stroke now runs from (50, -50) to (50, 50).
    EXPECT_EQ(stroke->hitTestRadius({50, 40}, 1), 12);
    // This point lay on the stroke before it was turned and is now 40 away from it, so the test
    // must go through the rotation.
    EXPECT_EQ(stroke->hitTestRadius({90, 0}, 1), 0);
}

TEST(StrokeErase, PiecesOutsideTheEraserCircle)
{
    // The repeated end point adds no final curve: the stroke runs straight from 0 to 200.
    auto stroke = strokeFrom({{0, 0}, {100, 0}, {200, 0}, {200, 0}}, 2);
    const auto points = stroke->points();

    // The eraser reaches its radius plus half the stroke width, 9 + 2 / 2 = 10. The cuts fall
    // where the line crosses that circle, at 90 and 110, and not at the nearest existing points,
    // so a piece can end in a point the stroke never had.
    auto middle = stroke->erasePrePtRadius({100, 0}, {100, 0}, 9); // R = 10
    ASSERT_TRUE(middle);
    ASSERT_EQ(middle->size(), 2u);
    auto first = std::static_pointer_cast<ZAMBezierPath>((*middle)[0]);
    auto second = std::static_pointer_cast<ZAMBezierPath>((*middle)[1]);
    EXPECT_EQ(first->points().front(), Point(0, 0));
    EXPECT_NEAR(first->points().back().x, 90, 1e-9);
    EXPECT_NEAR(second->points().front().x, 110, 1e-9);
    EXPECT_EQ(second->points().back(), Point(200, 0));
    // A piece has bounds and original points of its own, made from its cut points and not taken
    // over from the whole stroke.
    EXPECT_EQ(first->bounds(), Rect(0, 0, first->points().back().x, 0));
    EXPECT_EQ(*second->originalPoints(), second->points());

    auto start = stroke->erasePrePtRadius({0, 0}, {0, 0}, 9);
    ASSERT_TRUE(start);
    ASSERT_EQ(start->size(), 1u);
    EXPECT_NEAR(std::static_pointer_cast<ZAMBezierPath>((*start)[0])->points().front().x, 10, 1e-9);

    // Callers must tell two results apart: a list with nothing in it means that the stroke is
    // wholly erased, as here with a reach of 151 around the middle, while no list at all means
    // that the eraser did not touch it, as for (100, 50) below.
    auto all = stroke->erasePrePtRadius({100, 0}, {100, 0}, 150);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());

    EXPECT_FALSE(stroke->erasePrePtRadius({100, 50}, {100, 50}, 9));
    EXPECT_EQ(stroke->points(), points) << "erasing leaves the stroke itself unchanged";
}

TEST(StrokeErase, OnePointStrokeDrawsADotAndIsErasedWhole)
{
    auto dot = std::make_shared<ZAMBezierPath>();
    dot->setStrokeWidth(10);
    dot->setStrokeColor(Color::colorWithCalibratedRed(0, 0, 0, 1));
    dot->beginCreating({50, 50});
    dot->endCreating({50, 50});
    auto image = graphic_test::renderGraphics(100, 100, {dot});
    // The dot has a radius of 5 and pixels are judged by their centres: (53.5, 50.5) is about 3.5
    // away and black, (58.5, 50.5) is about 8.5 away and white.
    EXPECT_EQ(qGray(image.pixel(50, 50)), 0);
    EXPECT_EQ(qGray(image.pixel(53, 50)), 0) << "round caps";
    EXPECT_EQ(qGray(image.pixel(58, 50)), 255);

    auto erased = dot->erasePrePtRadius({52, 50}, {52, 50}, 0); // R = 5, distance 2
    ASSERT_TRUE(erased);
    EXPECT_TRUE(erased->empty());
    EXPECT_FALSE(dot->erasePrePtRadius({55, 50}, {55, 50}, 0)) << "on the circle is not within";
}

// A drag of 61 points that runs from x = 20 to x = 320 and swings up to 40 around y = 100, with a
// little over one and a half periods. It fits the 400 by 300 pictures used below.
std::vector<Point> wave()
{
    std::vector<Point> drag;
    for (int i = 0; i <= 60; ++i)
        drag.emplace_back(20 + i * 5, 100 + 40 * std::sin(i / 6.0));
    return drag;
}

// A stroke turns about the middle of its bounds, and a piece has smaller bounds with another
// middle. Cut points given the same angle would therefore land somewhere else, so the pieces have
// to be placed to make up for it. Comparing the ink shows that they are.
TEST(StrokeErase, PiecesOfATurnedStrokeDrawWhereTheStrokeWas)
{
    auto stroke = strokeFrom(wave(), 6);
    stroke->setRotate(30);
    // The eraser at a point of the stroke as seen on the page.
    const Point onStroke = stroke->transform().transformPoint(stroke->points()[stroke->points().size() / 2]);
    const double radius = 12;
    auto pieces = stroke->erasePrePtRadius(onStroke, onStroke, radius);
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 2u);
    for (const auto& piece : *pieces)
        EXPECT_EQ(piece->rotate(), 30);

    // Compare away from the cut, where the pieces end in round caps instead of running on.
    const double keepOut = stroke->strokeWidth() / 2 + radius + stroke->strokeWidth();
    // Paints a white disc of radius 3 + 12 + 6 = 21 over the cut in both pictures. It uses page
    // coordinates after the strokes are drawn, so it relies on draw leaving the painter's
    // transform as it found it.
    auto maskCut = [&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(onStroke.toQPointF(), keepOut, keepOut);
    };
    auto before = graphic_test::render(400, 300, [&](QPainter& p) {
        stroke->draw(p);
        maskCut(p);
    });
    auto after = graphic_test::render(400, 300, [&](QPainter& p) {
        for (const auto& piece : *pieces)
            piece->draw(p);
        maskCut(p);
    });
    // The masked picture must still hold plenty of ink, or the comparison below would prove
    // nothing.
    EXPECT_GT(graphic_test::inkedPixels(before), 1500);
    EXPECT_EQ(graphic_test::differingPixels(before, after, 8), 0);
}

// The stroke never gets endCreating, so it is drawn as one still in progress, against a clone that
// got the same points through setPoints. The clip is set before drawing, which lets the stroke
// draw only what falls into it; a piece left out or drawn twice would show in the translucent
// colour.
TEST(StrokeDrawing, CreationRedrawsOfASmallAreaMatchTheWholeStroke)
{
    auto drag = wave();
    ZAMBezierPath creating;
    creating.setStrokeWidth(8);
    creating.setStrokeColor(Color::colorWithCalibratedRed(0.5, 0, 0, 0.5)); // translucent: no double ink
    creating.beginCreating(drag.front());
    for (std::size_t i = 1; i < drag.size(); ++i)
        creating.dragCreating(drag[i]);
    auto finished = creating.cloneWithNewPoint(creating.points());
    finished->setPoints(creating.points());

    const QRectF clip(150, 60, 60, 80);
    auto clipped = [&](ZAMGraphic& stroke) {
        return graphic_test::render(400, 300, [&](QPainter& p) {
            p.setClipRect(clip);
            stroke.draw(p);
        });
    };
    const QImage partial = clipped(creating);
    const QImage whole = clipped(*finished);
    EXPECT_GT(graphic_test::inkedPixels(whole), 300);
    EXPECT_LE(graphic_test::differingPixels(partial, whole, 3), 4);

    // Also when the stroke is turned.
    creating.setRotate(40);
    finished->setRotate(40);
    EXPECT_LE(graphic_test::differingPixels(clipped(creating), clipped(*finished), 3), 4);
}

// How far the ink of a stroke drawn in black on white is, pixel by pixel, from the share of each pixel that lies
// within half the stroke width of its points (round joins and caps cover exactly that), in levels of 255.
struct InkError {
    double largest = 0;
    // Taken over the pixels that have ink or should have some. Blank background is left out, as it
    // would pull the mean towards zero in a large picture.
    double mean = 0;
};

// Expects black ink on white and points in the picture's own pixel coordinates, at least one of
// them. Each pixel is compared with the share of its area that lies within the radius of the
// polyline.
InkError inkError(const QImage& drawn, const std::vector<Point>& points, double radius)
{
    const auto distance = [&](double x, double y) {
        double nearest = std::hypot(x - points.front().x, y - points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point a = points[i - 1], b = points[i];
            const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
            // Finds the nearest place on the segment as a fraction from a to b, held within 0 and
            // 1 so that the ends act as round caps. A repeated point has no length, and t = 0
            // avoids dividing by zero.
            const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
        }
        return nearest;
    };
    InkError error;
    int counted = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // Pixels wholly inside or outside need no samples: no point of them is nearer or farther than this.
            const double centre = distance(x + 0.5, y + 0.5);
            // 0.71 is just over half the diagonal of a pixel, about 0.707, so it bounds how far
            // any point of a pixel is from its centre. With a radius of 1.5, a centre within 0.79
            // means full ink and one beyond 2.21 none; -1 marks those between, which are sampled.
            double share = centre <= radius - 0.71 ? 1.0 : centre >= radius + 0.71 ? 0.0 : -1.0;
            if (share < 0) {
                // 16 by 16 samples make steps of 1/256 in the share, about one level of ink, which
                // is fine enough for the limits used in the tests.
                constexpr int kSamples = 16;
                int inside = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        inside += distance(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) <= radius;
                share = inside / double(kSamples * kSamples);
            }
            const double ink = 255 - qRed(drawn.pixel(x, y));
            if (share == 0 && ink == 0)
                continue;
            const double off = std::abs(ink - 255 * share);
            error.largest = std::max(error.largest, off);
            error.mean += off;
            ++counted;
        }
    }
    // The count is zero when there is neither ink nor any expected; the mean then stays 0.
    error.mean /= std::max(counted, 1);
    return error;
}

TEST(StrokeDrawing, TheInkCoversWhatLiesWithinHalfTheWidthOfThePath)
{
    struct Case {
        const char* name;
        std::vector<Point> drag;
        double width;
        // The largest error allowed. Where the inner side of a sharp turn is made of lines shorter than half the
        // width, which do not cross, the outline goes through the points and edge pixels there can take ink twice,
        // as they do at every inner turn of Qt's stroker, which drew strokes before: a pixel covered c twice
        // takes c (2 - c) of ink, at most a quarter of full ink too much.
        double largestAtMost;
    };
    // A hand-drawn line as a pen reports it: points 2.5 apart, turning a little at each.
    std::vector<Point> handDrawn {Point(20, 40)};
    // The heading, in radians, changes by between -0.07 and 0.11 at each step, so the line sways
    // and slowly bends one way.
    double heading = 0.3;
    for (int i = 0; i < 60; ++i) {
        heading += 0.09 * std::sin(i * 0.7) + 0.02;
        handDrawn.push_back(
            Point(handDrawn.back().x + 2.5 * std::cos(heading), handDrawn.back().y + 2.5 * std::sin(heading)));
    }
    std::vector<Point> zigzag;
    for (int i = 0; i < 12; ++i)
        zigzag.push_back(Point(20 + i * 6, i % 2 ? 30 : 38));
    // The sharp turns get a limit of their own: a pixel covered half by each of two sides takes
    // 0.5 * (2 - 0.5) = 0.75 of full ink, 0.25 too much, which is 63.75 levels, and 4 more are
    // allowed. In the zigzag the lines are 10 long, against half a width of 3.5.
    const Case cases[] = {
        {"hand-drawn", handDrawn, 3, 12},
        {"wide wave", wave(), 24, 12},
        {"zigzag of short segments", zigzag, 7, 12},
        {"sharp turns of short curve lines", {{20, 20}, {80, 40}, {30, 60}, {90, 80}}, 5, 255 / 4.0 + 4},
        {"one point", {{50, 50}}, 9, 12},
    };
    for (const Case& stroke : cases) {
        auto made = strokeFrom(stroke.drag, stroke.width);
        const std::vector<Point> points = made->points();
        const double radius = stroke.width / 2;
        // Negative insets grow the box, here by half the width and a margin of 2, so that the caps
        // and their soft edges fit into the picture.
        const Rect area = made->bounds().insetBy(-radius - 2, -radius - 2);
        // Shifts by whole pixels only, so that the stroke keeps its place within the pixel grid
        // and its edge pixels their shares. The points in local must be shifted by the same
        // amounts. For the single point (50, 50) of width 9 the area starts at 43.5, the shift is
        // 43, and the point lands on (7, 7) in a picture of 15 by 15.
        const auto shifted = [&](QPainter& painter) {
            painter.translate(-std::floor(area.minX()), -std::floor(area.minY()));
        };
        std::vector<Point> local;
        for (const Point& point : points)
            local.push_back(Point(point.x - std::floor(area.minX()), point.y - std::floor(area.minY())));
        const int width = static_cast<int>(std::ceil(area.width())) + 2,
                  height = static_cast<int>(std::ceil(area.height())) + 2;

        const InkError drawn = inkError(graphic_test::render(width, height,
                                            [&](QPainter& painter) {
                                                shifted(painter);
                                                made->draw(painter);
                                            }),
            local, radius);
        EXPECT_LE(drawn.largest, stroke.largestAtMost) << stroke.name;
        EXPECT_LE(drawn.mean, 1.0) << stroke.name;

        // Qt's stroker of the same drawing path overlaps its sides at inner joins, which darkens edge pixels, and
        // its round parts are coarser: it was further off everywhere.
        const std::optional<platform::BezierPath> path = made->bezierPathForDrawing();
        ASSERT_TRUE(path.has_value());
        QPainterPathStroker stroker(path->penWithStyle(QPen(Qt::black)));
        QPainterPath qtOutline = points.size() == 1 ? QPainterPath() : stroker.createStroke(path->toQPainterPath());
        // A single point is compared with a plain circle of half the width instead of with
        // anything the stroker makes of it.
        if (points.size() == 1)
            qtOutline.addEllipse(points.front().toQPointF(), radius, radius);
        const InkError qt = inkError(graphic_test::render(width, height,
                                         [&](QPainter& painter) {
                                             shifted(painter);
                                             painter.fillPath(qtOutline, Qt::black);
                                         }),
            local, radius);
        // Both limits are measured against the Qt in use when the test runs, so a change in Qt's
        // stroker can make them fail although the strokes are drawn as before.
        EXPECT_LT(drawn.mean, qt.mean) << stroke.name;
        EXPECT_LT(drawn.largest, qt.largest) << stroke.name;
    }
}

TEST(StrokeDrawing, StrokesOutsideTheClipAreSkippedOthersDrawn)
{
    auto stroke = strokeFrom(wave(), 6);
    stroke->setRotate(90);
    // The bounds of the turned stroke on the page, not those of its points. A clip test made with
    // the unturned bounds would look in the wrong place.
    const Rect seen = stroke->rotateBounds(std::nullopt);
    auto inside = graphic_test::render(400, 400, [&](QPainter& p) {
        p.setClipRect(QRectF(seen.midX() - 5, seen.minY(), 10, seen.height()));
        stroke->draw(p);
    });
    EXPECT_GT(graphic_test::inkedPixels(inside), 20);
    // The strip begins 5 to the right of the bounds, more than half the stroke width of 3, so it
    // is free of ink whether or not the bounds include the width.
    auto outside = graphic_test::render(400, 400, [&](QPainter& p) {
        p.setClipRect(QRectF(seen.maxX() + 5, seen.minY(), 10, seen.height()));
        stroke->draw(p);
    });
    EXPECT_EQ(graphic_test::inkedPixels(outside), 0);
}

TEST(StrokeDrawing, MovedStrokeDrawsLikeOneMadeThere)
{
    auto moved = strokeFrom(wave(), 5);
    graphic_test::renderGraphics(400, 300, {moved}); // builds the drawing caches
    // moveTo takes an offset and not a position, as the drag shifted by the same amounts below
    // shows. The offset has fractions, so a drawing cache that moved only by whole pixels would be
    // caught. The move must come after the first drawing, or there would be no cache to go stale.
    moved->moveTo({17.25, 31.5});
    std::vector<Point> drag = wave();
    for (auto& p : drag)
        p = Point(p.x + 17.25, p.y + 31.5);
    auto madeThere = strokeFrom(drag, 5);
    EXPECT_LE(graphic_test::differingPixels(graphic_test::renderGraphics(400, 300, {moved}),
                  graphic_test::renderGraphics(400, 300, {madeThere}), 2),
        2);
}

TEST(StrokeDrawing, DrawingOnceKeepsNoOutlineAndDrawsTheSame)
{
    auto once = strokeFrom(wave(), 5);
    auto kept = strokeFrom(wave(), 5);
    const QImage drawnOnce = graphic_test::render(400, 300, [&](QPainter& p) { once->drawOnce(p); });
    const QImage drawn = graphic_test::render(400, 300, [&](QPainter& p) { kept->draw(p); });
    EXPECT_EQ(drawnOnce, drawn);
    EXPECT_GT(graphic_test::inkedPixels(drawnOnce), 100);
    EXPECT_FALSE(once->hasDrawingCache());
    EXPECT_TRUE(kept->hasDrawingCache());
    // An outline kept from the canvas stays through a picture drawn once.
    graphic_test::render(400, 300, [&](QPainter& p) { kept->drawOnce(p); });
    EXPECT_TRUE(kept->hasDrawingCache());

    // A group's members let theirs go with it.
    auto member = strokeFrom(wave(), 3);
    // The group shares the member with this test, so what the group does to the member's cache can
    // be seen from outside.
    ZAMGrouping group(ZAMGraphicList {member, strokeFrom(wave(), 2)});
    graphic_test::render(400, 300, [&](QPainter& p) { group.drawOnce(p); });
    EXPECT_FALSE(group.hasDrawingCache());
    graphic_test::render(400, 300, [&](QPainter& p) { group.draw(p); });
    EXPECT_TRUE(member->hasDrawingCache());
    group.releaseDrawingCache();
    EXPECT_FALSE(member->hasDrawingCache());
}

// A polyline of another program's file, longer than a pen ever draws: a spiral of rings 8 apart, its points 0.4
// apart, so that every second or third one is more than half a unit from the last one kept.
std::shared_ptr<ZAMBezierPath> longSpiral(double alpha)
{
    // Builds one point more than kLongStrokePoints. The radius starts at 12 and grows by 8 with
    // each full turn, and a step of 0.4 / radius in angle keeps the points 0.4 apart however wide
    // the ring is. Rings 8 apart under a width of 3 leave a gap of 5, so at full scale one ring's
    // ink does not touch the next.
    std::vector<Point> points;
    double angle = 0;
    for (std::size_t index = 0; index <= ZAMBezierPath::kLongStrokePoints; ++index) {
        const double radius = 12 + 8 * angle / (2 * std::numbers::pi);
        points.emplace_back(280 + radius * std::cos(angle), 280 + radius * std::sin(angle));
        angle += 0.4 / radius;
    }
    auto stroke = std::make_shared<ZAMBezierPath>();
    stroke->setStrokeWidth(3);
    stroke->setStrokeColor(Color::colorWithCalibratedRed(0.1, 0.25, 0.8, alpha));
    stroke->setReadPoints(std::move(points));
    return stroke;
}

TEST(StrokeDrawing, ALongStrokeDrawnInPiecesMatchesItDrawnWhole)
{
    struct Case {
        const char* name;
        double alpha;
        // The painter's scale, rotation of the stroke and clip.
        double scale;
        double rotate;
        std::optional<QRectF> clip;
        // Whether the whole stroke drawn as a short one is the reference: a translucent line one pixel wide drawn
        // whole takes ink again wherever its tiny segments overlap, where the pieces' layer gives one coat.
        bool comparedWithWhole;
        // Device pixels a unit of the picture, as on a screen of high density.
        double pixelRatio = 1;
    };
    const Case cases[] = {
        {"opaque", 1, 1, 0, std::nullopt, true},
        {"opaque, turned and clipped", 1, 1, 30, QRectF(100, 150, 200, 120), true},
        {"opaque, narrower than a pixel", 1, 0.25, 0, std::nullopt, true},
        {"translucent", 0.5, 1, 0, std::nullopt, true},
        {"translucent, turned and clipped", 0.5, 1, 30, QRectF(100, 150, 200, 120), true},
        {"translucent, narrower than a pixel", 0.5, 0.25, 0, std::nullopt, false},
        {"opaque, two pixels a unit", 1, 1, 0, std::nullopt, true, 2},
        {"translucent, clipped, two pixels a unit", 0.5, 1, 0, QRectF(100, 150, 200, 120), true, 2},
    };
    for (const Case& test : cases) {
        auto stroke = longSpiral(test.alpha);
        stroke->setRotate(test.rotate);
        const std::optional<platform::BezierPath> path = stroke->bezierPathForDrawing();
        ASSERT_TRUE(path.has_value());
        // Without this a short path would be drawn in one go, and the comparison would say nothing
        // about the joints.
        ASSERT_GT(path->elementCount(), 3 * ZAMBezierPath::kDrawingPiecePoints) << "the stroke makes pieces";
        const double deviceScale = test.scale * test.pixelRatio;
        // The order matters: the pixel ratio is set before the painter starts, so it works in a
        // picture of 560 units at any density, and the clip is set before the scale, so it is not
        // scaled with the stroke.
        const auto render = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(QSize(560, 560) * test.pixelRatio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(test.pixelRatio);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            if (test.clip)
                painter.setClipRect(*test.clip);
            painter.scale(test.scale, test.scale);
            paint(painter);
            return image;
        };
        const QImage pieces = render([&](QPainter& painter) { stroke->draw(painter); });
        // Unlike the shorter strokes in the test before, a long one keeps no outline even after a
        // plain draw.
        EXPECT_FALSE(stroke->hasDrawingCache()) << test.name;
        // The whole stroke as a short one is drawn: its outline, or a line one device pixel wide.
        const QImage whole = render([&](QPainter& painter) {
            // Passing true puts the stroke's transform on top of the painter's scale; replacing it
            // would lose the scale of the narrow cases.
            painter.setWorldTransform(stroke->transform().toQTransform(), true);
            const QColor color = stroke->strokeColor()->toQColor();
            // A width of 3 at a scale of 0.25 is 0.75 device pixels. Pen width 0 makes Qt draw a
            // line one device pixel wide whatever the transform is.
            if (deviceScale * stroke->strokeWidth() < 1) {
                QPen pen = path->penWithStyle(QPen(color));
                pen.setWidthF(0);
                painter.strokePath(path->toQPainterPath(), pen);
            } else {
                // The second argument is in units of the path, so dividing by the scale keeps it
                // at 1/64 of a device pixel, which is 1/128 of a unit at two pixels a unit.
                painter.fillPath(platform::roundStrokeOutline(*path, 1.0 / 64 / deviceScale), color);
            }
        });
        EXPECT_GT(graphic_test::inkedPixels(whole), 2000) << test.name;
        EXPECT_GT(graphic_test::inkedPixels(pieces), 2000) << test.name;

        // No pixel takes more ink than one coat of the colour, as translucent ink given twice where pieces meet
        // would.
        const QImage coat = graphic_test::render(
            1, 1, [&](QPainter& painter) { painter.fillRect(0, 0, 1, 1, stroke->strokeColor()->toQColor()); });
        const int allowed = test.alpha < 1 ? 1 : 0;
        // Red is the weakest part of the colour and so falls the furthest from white. At half
        // alpha one coat leaves red at about 140 and a second would take it to about 83, far
        // beyond the one level allowed.
        for (int y = 0; y < pieces.height(); ++y)
            for (int x = 0; x < pieces.width(); ++x)
                EXPECT_GE(qRed(pieces.pixel(x, y)), qRed(coat.pixel(0, 0)) - allowed)
                    << test.name << ": pixel " << x << ", " << y;
        if (!test.comparedWithWhole)
            continue;

        // Where two pieces meet, edge pixels take ink from both: nowhere else may a pixel change (translucent ink
        // goes on through a layer in 8-bit steps: a level allowed).
        const QTransform toDevice =
            stroke->transform().toQTransform() * QTransform::fromScale(deviceScale, deviceScale);
        // Collects, in device pixels, the points where one piece ends and the next begins. This
        // repeats the way drawing cuts the stroke, after every kDrawingPiecePoints lines, and has
        // to change along with it.
        std::vector<QPointF> seams;
        std::size_t lines = 0;
        // The kind must be tested first: the counter goes up only when that test holds, so a
        // MoveTo is not counted as a line.
        for (const auto& element : path->elements())
            if (element.kind == Kind::LineTo && ++lines % ZAMBezierPath::kDrawingPiecePoints == 0)
                seams.push_back(toDevice.map(element.points[0].toQPointF()));
        // Half the stroke's width in device pixels and 2 more for soft edges: 3.5 at one pixel a
        // unit, 5 at two.
        const double nearSeam = stroke->strokeWidth() * deviceScale / 2 + 2;
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb p = pieces.pixel(x, y), q = whole.pixel(x, y);
                if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))}) <= allowed)
                    continue;
                ++differing;
                const QPointF centre(x + 0.5, y + 0.5);
                EXPECT_TRUE(std::any_of(seams.begin(), seams.end(),
                    [&](QPointF seam) { return std::hypot(seam.x() - centre.x(), seam.y() - centre.y()) <= nearSeam; }))
                    << test.name << ": pixel " << x << ", " << y << " " << std::hex << p << " " << q << std::dec;
            }
        // Being near a seam is not enough: there may also be no more than eight changed pixels for
        // each seam on average.
        EXPECT_LE(differing, 8 * static_cast<int>(seams.size())) << test.name;
    }
}

TEST(StrokeHitTest, ALongStrokeInAMarqueeAsAnyObjectIs)
{
    auto stroke = longSpiral(1);
    stroke->setRotate(30);
    const platform::AffineTransform turn = stroke->transform();
    const platform::BezierPath path = *stroke->bezierPathForDrawing();
    platform::PointBounds box;
    for (const auto& element : path.elements())
        box.add(turn.transformPoint(element.points[0]));
    // The smallest box around the turned points of the drawing path. It just contains the stroke,
    // and taking 0.5 off its sides leaves points outside, which the last two checks pin down.
    const Rect exact = box.rect();
    const Rect marquees[] = {exact, exact.insetBy(-1, -1), exact.insetBy(0.5, 0), exact.insetBy(0, 0.5),
        Rect(exact.minX(), exact.minY(), exact.width() / 2, exact.height()), Rect(900, 900, 50, 50)};
    // The qualified call runs the base class's own version as the reference, so the stroke must
    // give the same answer whether the marquee holds all of it, cuts through it or lies far away.
    for (const Rect& marquee : marquees)
        EXPECT_EQ(stroke->containPathPointInRectTransform(marquee, turn),
            stroke->ZAMGraphic::containPathPointInRectTransform(marquee, turn))
            << marquee.origin.x << ", " << marquee.origin.y << ", " << marquee.size.width << " x "
            << marquee.size.height;
    EXPECT_TRUE(stroke->containPathPointInRectTransform(exact, turn));
    EXPECT_FALSE(stroke->containPathPointInRectTransform(exact.insetBy(0.5, 0), turn));
}

TEST(StrokeResize, FromCreationPointsWithoutDrift)
{
    auto stroke = strokeFrom({{10, 10}, {110, 10}}, 2);
    stroke->beginResizing();
    stroke->resize(Rect(0, 40, 200, 50));
    // The stroke has no height, so there is no vertical factor to scale it by: it moves to the top
    // of the new rectangle, y = 40, and stays flat instead of becoming 50 high.
    EXPECT_EQ(stroke->bounds(), Rect(0, 40, 200, 0));
    expectPoints(stroke->points(), {{0, 40}, {200, 40}});
    stroke->endResizing();
    stroke->resize(Rect(0, 0, 10, 10));
    EXPECT_EQ(stroke->bounds(), Rect(0, 40, 200, 0)) << "no resize outside the bracket";

    auto bent = strokeFrom({{0, 0}, {40, 30}, {80, 0}}, 2);
    // The move and the fifty sizes in between must leave no trace. The last rectangle is twice the
    // original bounds of 80 by 30, so every point must be twice its original, which holds only if
    // each resize starts again from the original points.
    bent->moveTo({5, 5});
    bent->beginResizing();
    for (int i = 0; i < 50; ++i)
        bent->resize(Rect(i, i, 80 + i, 30 + i));
    bent->resize(Rect(0, 0, 160, 60));
    for (std::size_t i = 0; i < bent->points().size(); ++i) {
        EXPECT_NEAR(bent->points()[i].x, (*bent->originalPoints())[i].x * 2, 1e-9);
        EXPECT_NEAR(bent->points()[i].y, (*bent->originalPoints())[i].y * 2, 1e-9);
    }

    // A stroke may become narrower than one unit, here 0.5, where the base class refuses the same
    // rectangle.
    EXPECT_TRUE(bent->isResizePossible(Rect(0, 0, 0.5, 40)));
    EXPECT_FALSE(ZAMGraphic().isResizePossible(Rect(0, 0, 0.5, 40)));
}

TEST(StrokeResize, OriginalPointsStayWhenThePointsChange)
{
    using Change = std::function<void(ZAMBezierPath&)>;
    // Kept as functions so that each change can be made once to a stroke and once to a copy,
    // showing that neither reaches the other.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"move",
            [](ZAMBezierPath& s) {
                s.moveTo({5, 7});
            }},
        {"set points",
            [](ZAMBezierPath& s) {
                s.setPoints({{1, 1}, {2, 2}});
            }},
        {"points property",
            [](ZAMBezierPath& s) {
                s.setProperty({{ZAMBezierPathProperty::points, ZAMGraphicArchiving::archivedPoints({{3, 3}, {4, 4}})}});
            }},
        {"resize",
            [](ZAMBezierPath& s) {
                s.beginResizing();
                s.resize(Rect(0, 0, 300, 90));
                s.endResizing();
            }},
        {"new creation",
            [](ZAMBezierPath& s) {
                // Stops short of endCreating: beginning anew must not by itself replace the
                // original points.
                s.beginCreating({9, 9});
            }},
    };
    const std::vector<Point> read = {{10, 10}, {40, 30}, {80, 0}};
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ZAMBezierPath stroke;
        stroke.setStrokeWidth(2);
        // Sets the points and the original points together, so any difference between them
        // afterwards comes from the change.
        stroke.setCreatedPoints(read);
        // The copy must be taken before the change, since it is checked for still holding the old
        // points.
        const auto copy = std::static_pointer_cast<ZAMBezierPath>(stroke.copyWithZone());
        change(stroke);
        ASSERT_TRUE(stroke.originalPoints());
        EXPECT_EQ(*stroke.originalPoints(), read);
        EXPECT_EQ(stroke.property().at(ZAMBezierPathProperty::originalPoints),
            ZAMGraphicArchiving::archivedOptionalPoints(read));
        EXPECT_EQ(copy->points(), read);
        EXPECT_EQ(*copy->originalPoints(), read);

        // A copy changed after the fact leaves the stroke it came from alone.
        auto drawn = strokeFrom(read, 2);
        const auto drawnPoints = drawn->points();
        auto drawnCopy = std::static_pointer_cast<ZAMBezierPath>(drawn->copyWithZone());
        change(*drawnCopy);
        EXPECT_EQ(*drawnCopy->originalPoints(), drawnPoints);
        EXPECT_EQ(drawn->points(), drawnPoints);
        EXPECT_EQ(*drawn->originalPoints(), drawnPoints);
    }

    // An archive with its own original points keeps them apart from the points.
    ZAMBezierPath archived;
    // The archive carries no points key, so the points already set must stay as they are while the
    // original points are replaced.
    archived.setCreatedPoints(read);
    archived.setProperty({{ZAMBezierPathProperty::originalPoints,
        ZAMGraphicArchiving::archivedOptionalPoints(std::vector<Point> {{0, 0}, {1, 1}})}});
    EXPECT_EQ(*archived.originalPoints(), (std::vector<Point> {{0, 0}, {1, 1}}));
    EXPECT_EQ(archived.points(), read);
}

TEST(StrokeOperation, UndoRecordsOfMoveAndThickness)
{
    auto stroke = strokeFrom({{0, 0}, {40, 30}, {80, 0}}, 2);
    const auto points = stroke->points();
    const auto bounds = stroke->bounds();

    // The record made by endOperation holds the former values of only those properties that
    // changed since this call. A move changes bounds and points but not the original points, so it
    // has two entries.
    stroke->prepareOperaion();
    stroke->moveTo({10, 20});
    auto move = stroke->endOperation();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->values.size(), 2u);
    EXPECT_TRUE(move->values.count(ZAMGraphicProperty::bounds));
    EXPECT_TRUE(move->values.count(ZAMBezierPathProperty::points));

    stroke->prepareOperaion();
    stroke->setStrokeWidth(10);
    auto thickness = stroke->endOperation();
    ASSERT_TRUE(thickness);
    EXPECT_EQ(thickness->values.size(), 1u);
    EXPECT_TRUE(thickness->values.count(ZAMGraphicProperty::strokeWidth));

    // Records are put back last one first. Each carries only its own properties, so the thickness
    // record restores the width and leaves the position to the move record.
    stroke->setUndoProperty(*thickness);
    stroke->setUndoProperty(*move);
    EXPECT_EQ(stroke->points(), points);
    EXPECT_EQ(stroke->bounds(), bounds);
    EXPECT_EQ(stroke->strokeWidth(), 2);
}

TEST(StrokeProperty, RoundTripAndPresetPenClass)
{
    auto stroke = strokeFrom(wave(), 3);
    stroke->setRotate(12.25);
    auto rebuilt = ZAMGraphic::graphicWithClassNameProperty("ZAMBezierPath", stroke->property());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->property(), stroke->property());
    EXPECT_EQ(std::static_pointer_cast<ZAMBezierPath>(rebuilt)->points(), stroke->points());

    auto preset = ZAMGraphic::graphicWithClassNameProperty("ZAMPresetPenBezierPath", stroke->property());
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->className(), "ZAMPresetPenBezierPath");
    // A copy must keep the class name it was made with, or a preset pen stroke would turn into a
    // plain one when copied.
    EXPECT_EQ(preset->copyWithZone()->className(), "ZAMPresetPenBezierPath");

    // The bounds come from the bounds key, not from the points.
    auto property = stroke->property();
    // The text holds the origin and then the size, on purpose at odds with the points, so bounds
    // worked out from the points would fail here.
    property[ZAMGraphicProperty::bounds] = platform::Value("{{1, 2}, {3, 4}}");
    EXPECT_EQ(ZAMGraphic::graphicWithClassNameProperty("ZAMBezierPath", property)->bounds(), Rect(1, 2, 3, 4));
}

TEST(StrokeBounds, CalcBoundsGrowsFromTheFirstPoint)
{
    EXPECT_EQ(ZAMBezierPath::calcBounds({}), Rect());
    // Starting from an empty rectangle at the origin would give (0, 0, 5, 5) here. In the last
    // case x runs from -5 to 10 and y from 0 to 20, hence a size of 15 by 20.
    EXPECT_EQ(ZAMBezierPath::calcBounds({{5, 5}}), Rect(5, 5, 0, 0));
    EXPECT_EQ(ZAMBezierPath::calcBounds({{5, 5}, {-5, 20}, {10, 0}}), Rect(-5, 0, 15, 20));
}

} // namespace
