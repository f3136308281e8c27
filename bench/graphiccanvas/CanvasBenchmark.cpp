// The canvas on pages of many strokes: one stroke of a pen (press, drags, release with its undo
// step, repaints into an offscreen picture) on 10,000 strokes against an empty page; and an eraser
// step and a selection press away from the strokes, on 10,000 against 100 strokes. The stroke also
// runs with most strokes in the pen's group on top, which the stroke joins. Run with
// QT_QPA_PLATFORM=offscreen and compare medians (--benchmark_repetitions=9): a first touch of fresh
// memory is slow on some machines, so every case warms up first.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "bench/graphiccanvas/CanvasBenchSupport.h"

#include "platform/ui/WindowSystem.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

using platform::Point;
using platform::Rect;

namespace {

using canvas_bench::BenchController;
using canvas_bench::BenchServices;
using canvas_bench::freeStroke;

// A canvas of 1920 x 1080 whose page holds `count` strokes in its right part; when `grouped`, all but
// one in a hundred lie in one group on top, the one the pen's next stroke joins.
struct Bench {
    explicit Bench(std::size_t count, bool grouped = false)
    {
        registerBuiltInGraphicClasses();
        std::mt19937 random(7);
        ZAMGraphicList strokes;
        for (std::size_t index = 0; index < count; ++index)
            strokes.push_back(freeStroke(random, Rect(600, 0, 1300, 1060)));
        if (grouped && count > 0) {
            const auto loose = static_cast<std::ptrdiff_t>(count / 100);
            auto group = std::make_shared<ZAMGrouping>(ZAMGraphicList(strokes.begin() + loose, strokes.end()));
            strokes.erase(strokes.begin() + loose, strokes.end());
            strokes.push_back(group);
        }
        canvas = std::make_unique<GraphicCanvasView>(Rect(0, 0, 1920, 1080), &controller, &services);
        pen.setPenClass("ZAMBezierPath", false);
        pen.setPenSize(2.0, false);
        controller.page->graphics() = strokes;
        canvas->setNeedsDisplay();
        repaint();
        joinGroup(grouped);
    }
    // Makes the group on top the one the pen's next stroke joins.
    void joinGroup(bool grouped)
    {
        if (grouped && !controller.page->graphics().empty())
            canvas->setGroupingGraphicForPen(pen.identifierValue(), controller.page->graphics().back());
    }
    // One stroke of the pen with its repaints.
    void stroke(Point from)
    {
        const Point screen = canvas->convertPointToScreen(from);
        canvas->penLeftDown(pen, screen, 0);
        repaint();
        for (int index = 1; index <= 20; ++index) {
            canvas->penLeftDrag(pen, Point(screen.x + index * 3, screen.y - index), 0);
            repaint();
        }
        canvas->penLeftUp(pen, Point(screen.x + 60, screen.y - 20), 0);
        repaint();
    }
    void repaint()
    {
        QPainter painter(&picture);
        for (const Rect& rect : canvas->takeNeedsDisplayRects())
            canvas->drawRect(painter, rect);
    }

    platform::InMemoryWindowSystem windowSystem;
    platform::ScopedWindowSystem installed {windowSystem};
    BenchController controller;
    BenchServices services;
    std::unique_ptr<GraphicCanvasView> canvas;
    ZAMVirtualHIDMouse pen {0x1000};
    QImage picture {1920, 1080, QImage::Format_ARGB32_Premultiplied};
};

void BM_OneStroke(benchmark::State& state)
{
    const bool grouped = state.range(1) != 0;
    Bench bench(static_cast<std::size_t>(state.range(0)), grouped);
    // Keeps the page as it was: the stroke's undo step is undone and dropped, what the undo changed
    // repainted and the pen's group restored, outside the timing. The dropped step is the one drawing on would
    // drop: left waiting for a redo, its group would hold the place on top of the group below,
    // which the next stroke would then have to copy (a pen never joins that group after an undo).
    const auto restore = [&] {
        bench.canvas->undo();
        bench.controller.page->undoManager().removeAllActions();
        bench.repaint();
        bench.joinGroup(grouped);
    };
    canvas_bench::timeStrokes(
        state, 50, [&](int row) { bench.stroke(Point(20, 20 + (row % 40) * 12)); }, restore);
}
BENCHMARK(BM_OneStroke)
    ->ArgNames({"strokes", "grouped"})
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_EraserStep(benchmark::State& state)
{
    Bench bench(static_cast<std::size_t>(state.range(0)));
    bench.canvas->beginOperation();
    double x = 50;
    for (auto _ : state) {
        bench.canvas->eraseGraphic(Point(x + 1, 300), Point(x, 300), 17.5);
        x = x > 400 ? 50 : x + 1;
    }
    bench.canvas->endOperation();
}
BENCHMARK(BM_EraserStep)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SelectionPress(benchmark::State& state)
{
    Bench bench(static_cast<std::size_t>(state.range(0)));
    ZAMVirtualHIDMouse selector(0x2000);
    bench.canvas->beginOperation();
    for (auto _ : state) {
        std::shared_ptr<ZAMGraphic> hit;
        benchmark::DoNotOptimize(bench.canvas->beginSelectOrEditGraphic(Point(100, 300), selector, 0, &hit));
        bench.canvas->clearGraphicInfoForPen(selector.identifierValue());
    }
    bench.canvas->endOperation();
}
BENCHMARK(BM_SelectionPress)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
