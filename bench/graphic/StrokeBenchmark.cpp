// The free-hand stroke is the hot path: pen input turned into ink while dragging, and pages of
// thousands of strokes drawn every frame. Run with QT_QPA_PLATFORM=offscreen.

#include "04_Quillan/Graphic/ZAMBezierPath.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using platform::Point;

namespace {

// A hand-like drag of `count` input points: a wandering curve with small jitter.
std::vector<Point> dragPoints(std::size_t count, double x0, double y0, unsigned seed)
{
    // The same seed gives the same points, so runs can be compared.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.8, 0.8);
    std::vector<Point> points;
    points.reserve(count);
    double heading = 0.0;
    Point at(x0, y0);
    for (std::size_t i = 0; i < count; ++i) {
        // The sine turns the heading one way for about 126 points (40 times pi) and then back, so
        // the line bends to and fro; the random part adds at most 0.04 radians a step.
        heading += 0.05 * std::sin(static_cast<double>(i) / 40.0) + jitter(random) * 0.05;
        at.x += 2.5 * std::cos(heading) + jitter(random);
        at.y += 2.5 * std::sin(heading) + jitter(random);
        points.push_back(at);
    }
    return points;
}

// Plays the drag through the stroke's creation calls in their order: begin with the first point,
// drag through those between, end with the last. The drag must not be empty, since front() and
// back() are taken unchecked. For 2000 points there are 1998 drag steps.
std::shared_ptr<ZAMBezierPath> strokeFromDrag(const std::vector<Point>& drag, double width)
{
    auto stroke = std::make_shared<ZAMBezierPath>();
    stroke->setStrokeWidth(width);
    stroke->setStrokeColor(platform::Color::colorWithCalibratedRed(0.1, 0.2, 0.8, 1));
    stroke->beginCreating(drag.front());
    for (std::size_t i = 1; i + 1 < drag.size(); ++i)
        stroke->dragCreating(drag[i]);
    stroke->endCreating(drag.back());
    return stroke;
}

void BM_CreateStrokeFromDrag(benchmark::State& state)
{
    // The points are made before the loop; what is timed is building the stroke and freeing it.
    const auto drag = dragPoints(static_cast<std::size_t>(state.range(0)), 100, 100, 1);
    for (auto _ : state) {
        auto stroke = strokeFromDrag(drag, 4);
        benchmark::DoNotOptimize(stroke->points().data());
    }
    // An item is one input point, so the rate reads as points per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateStrokeFromDrag)->Arg(2000);

// Creation as the canvas sees it: after every drag step the stroke is drawn again.
void BM_CreateAndDrawWhileDragging(benchmark::State& state)
{
    const auto drag = dragPoints(static_cast<std::size_t>(state.range(0)), 400, 300, 2);
    // Premultiplied ARGB is a format Qt's raster painter draws to directly, so conversions do not
    // blur the figures.
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ZAMBezierPath stroke;
        stroke.setStrokeWidth(4);
        stroke.setStrokeColor(platform::Color::colorWithCalibratedRed(0, 0, 0, 1));
        stroke.beginCreating(drag.front());
        // Runs to the last point, unlike strokeFromDrag, so that the last one is drawn too: 1999
        // steps and as many draws for 2000 points. endCreating then gets the same point again and
        // is not followed by a draw.
        for (std::size_t i = 1; i < drag.size(); ++i) {
            stroke.dragCreating(drag[i]);
            // Replaces the clip of the step before, so each draw paints only within the bounds the
            // stroke reports for its latest step, although draw() is called on the whole stroke.
            painter.setClipRect(stroke.lastDragCreatingBounds().toQRectF());
            stroke.draw(painter);
        }
        stroke.endCreating(drag.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateAndDrawWhileDragging)->Arg(2000)->Unit(benchmark::kMillisecond);

// A page of varied strokes that start at random places inside a margin. Widths run 2, 5, 8, 11 and
// start over, and the stroke's index seeds its shape, so no two share a seed.
std::vector<std::shared_ptr<ZAMBezierPath>> page(std::size_t strokes, std::size_t points)
{
    std::vector<std::shared_ptr<ZAMBezierPath>> result;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(100, 1180), y(100, 700);
    for (std::size_t i = 0; i < strokes; ++i) {
        auto stroke =
            strokeFromDrag(dragPoints(points, x(random), y(random), static_cast<unsigned>(i)), 2 + (i % 4) * 3);
        // Every fifth stroke is turned by its index in degrees, so that rotated drawing is
        // measured as well: stroke 5 by 5 degrees, stroke 365 by 5 again, strokes 0 and 360 by
        // none.
        if (i % 5 == 0)
            stroke->setRotate(static_cast<double>(i % 360));
        result.push_back(std::move(stroke));
    }
    return result;
}

// Draws every stroke once so that the drawing caches exist, as on a page already shown.
QImage warmedUp(const std::vector<std::shared_ptr<ZAMBezierPath>>& strokes)
{
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (const auto& stroke : strokes)
        stroke->draw(painter);
    return image;
}

void BM_DrawPageOfStrokes(benchmark::State& state)
{
    const auto strokes = page(static_cast<std::size_t>(state.range(0)), 60);
    // Keeps the cost of each stroke's first draw out of the timed rounds.
    QImage image = warmedUp(strokes);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const auto& stroke : strokes)
            stroke->draw(painter);
    }
    // Here an item is a whole stroke of 60 input points, not a point.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawPageOfStrokes)->Arg(2000)->Unit(benchmark::kMillisecond);

// A page redrawn in a small damaged area, as after one eraser step or one stroke update.
void BM_DrawPageOfStrokesClipped(benchmark::State& state)
{
    const auto strokes = page(static_cast<std::size_t>(state.range(0)), 60);
    QImage image = warmedUp(strokes);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The clip covers 1600 of the image's 1024000 pixels, yet draw() is called on all 2000
        // strokes, so the figure includes what strokes outside the damaged area cost.
        painter.setClipRect(QRectF(600, 380, 40, 40));
        // Clears the area first; without it the half-covered pixels at antialiased edges would
        // grow darker with each round.
        painter.fillRect(QRectF(600, 380, 40, 40), Qt::white);
        for (const auto& stroke : strokes)
            stroke->draw(painter);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawPageOfStrokesClipped)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_HitTestPageOfStrokes(benchmark::State& state)
{
    // Not drawn beforehand, unlike the pages above: the hit test works on strokes as their
    // creation left them.
    const auto strokes = page(static_cast<std::size_t>(state.range(0)), 60);
    for (auto _ : state) {
        int hits = 0;
        // Asks every stroke about the middle of the 1280 x 800 page, without stopping at the first
        // hit, so a round costs the same number of tests wherever the strokes lie.
        for (const auto& stroke : strokes)
            hits += stroke->hitTestRadius(Point(640, 400), 5) != 0;
        // Uses the count, so that the compiler cannot drop the loop as having no effect.
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Moving a long stroke: every frame it moves a little and is drawn again.
void BM_MoveAndDrawLongStroke(benchmark::State& state)
{
    // One stroke for all rounds, so what it keeps from one draw is there at the next move.
    auto stroke = strokeFromDrag(dragPoints(static_cast<std::size_t>(state.range(0)), 300, 300, 3), 6);
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    double step = 1.0;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        stroke->moveTo(Point(step, 0));
        // Alternates between 1 and -1, so the stroke is moved before each draw but does not wander
        // off the image however many rounds run.
        step = -step;
        stroke->draw(painter);
    }
}
BENCHMARK(BM_MoveAndDrawLongStroke)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_HitTestPageOfStrokes)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

// No Qt application object is made: painting shapes into a QImage does without one, while drawing
// text would need it.
BENCHMARK_MAIN();
