// One stroke of a pen on the canvas in a clear window of the desktop (press, 20 drags, release; each
// step repainted through the window's paint events as the event loop does it), with the window's
// shape following the drawing (no compositing manager) and without (a compositing manager shows the
// window's alpha), on an empty page and on 10,000 strokes, whose pixels the shape then holds. Run
// with QT_QPA_PLATFORM=offscreen and compare medians (--benchmark_repetitions=9); wall time.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "bench/graphiccanvas/CanvasBenchSupport.h"

#include "platform/ui/DrawnWindowShape.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <random>

using platform::Point;
using platform::Rect;

namespace {

using canvas_bench::BenchController;
using canvas_bench::BenchServices;
using canvas_bench::freeStroke;

// A clear 1920 x 1080 window with the canvas, its page holding `count` strokes in its right part.
struct Bench {
    Bench(std::size_t count, bool shaped)
    {
        registerBuiltInGraphicClasses();
        services.mode = 0;
        system.setCompositingOverride(!shaped);
        auto description = platform::WindowDescription::make({"ZAMCanvasWindow"}, Rect(0, 0, 1920, 1080), 0);
        description.clear = true;
        window = system.createWindow(description);
        std::mt19937 random(7);
        for (std::size_t index = 0; index < count; ++index)
            controller.page->graphics().push_back(freeStroke(random, Rect(600, 0, 1300, 1060)));
        canvas = std::make_unique<GraphicCanvasView>(Rect(0, 0, 1920, 1080), &controller, &services);
        window->frameView().addSubview(*canvas);
        shape = platform::DrawnWindowShape::follow(*window);
        pen.setPenClass("ZAMBezierPath", false);
        pen.setPenSize(2.0, false);
        window->orderFront();
        canvas->setNeedsDisplay();
        turn();
    }
    ~Bench()
    {
        shape.reset();
        canvas.reset();
        window->orderOut();
    }
    // One turn of the event loop: the paint of what changed, then the shape's look at it.
    void turn()
    {
        QApplication::processEvents();
        shape->updateNow();
    }
    void stroke(Point from)
    {
        const Point screen = canvas->convertPointToScreen(from);
        canvas->penLeftDown(pen, screen, 0);
        turn();
        for (int index = 1; index <= 20; ++index) {
            canvas->penLeftDrag(pen, Point(screen.x + index * 3, screen.y - index), 0);
            turn();
        }
        canvas->penLeftUp(pen, Point(screen.x + 60, screen.y - 20), 0);
        turn();
    }

    platform::NotificationCenter center;
    platform::QtScreenProvider screens;
    platform::ScopedScreenProvider screensInstalled {screens};
    platform::QtWindowSystem system {screens, center};
    platform::ScopedWindowSystem installed {system};
    std::shared_ptr<platform::Window> window;
    BenchController controller;
    BenchServices services;
    std::unique_ptr<GraphicCanvasView> canvas;
    std::unique_ptr<platform::DrawnWindowShape> shape;
    ZAMVirtualHIDMouse pen {0x1000};
};

void BM_StrokeInClearWindow(benchmark::State& state)
{
    Bench bench(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    // The page stays as it was: the stroke is undone and its step dropped outside the timing.
    const auto restore = [&] {
        bench.canvas->undo();
        bench.controller.page->undoManager().removeAllActions();
        bench.turn();
    };
    canvas_bench::timeStrokes(
        state, 20, [&](int row) { bench.stroke(Point(20, 40 + (row % 40) * 24)); }, restore);
}
BENCHMARK(BM_StrokeInClearWindow)
    ->ArgNames({"strokes", "shaped"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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
