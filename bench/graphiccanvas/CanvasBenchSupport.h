#pragma once

// What the canvas benchmarks share: a window controller holding one page, services in a mode,
// and free-hand strokes made at random.

#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace canvas_bench {

class BenchController : public GraphicCanvasWindowControlling {
public:
    ZAMPage* currentPage() const override { return page.get(); }
    ZAMDocument* document() const override { return nullptr; }
    double drawScale() const override { return 1.0; }
    std::unique_ptr<ZAMPage> page = std::make_unique<ZAMPage>(nullptr);
};

class BenchServices : public GraphicCanvasServices {
public:
    std::int32_t currentZAMMode() const override { return mode; }
    void closeGraphicMenu() override {}
    std::int32_t mode = 1;
};

// A stroke of 2 points' width and 9 points, starting anywhere in the area.
inline std::shared_ptr<ZAMGraphic> freeStroke(std::mt19937& random, platform::Rect area)
{
    std::uniform_real_distribution<double> x(area.minX(), area.maxX()), y(area.minY(), area.maxY()), step(-15, 15);
    auto stroke = ZAMGraphicClassRegistry::makeGraphic("ZAMBezierPath");
    stroke->setStrokeWidth(2.0);
    platform::Point at(x(random), y(random));
    stroke->beginCreating(at);
    for (int index = 0; index < 8; ++index) {
        at = platform::Point(at.x + step(random), at.y + step(random));
        stroke->dragCreating(at);
    }
    stroke->endCreating(at);
    return stroke;
}

// Draws a stroke a round, each row in turn, after `warmUps` untimed ones; the page is restored after
// each outside the timing.
template <class Stroke, class Restore>
void timeStrokes(benchmark::State& state, int warmUps, Stroke stroke, Restore restore)
{
    int row = 0;
    for (int warmUp = 0; warmUp < warmUps; ++warmUp) {
        stroke(row++);
        restore();
    }
    for (auto _ : state) {
        stroke(row++);
        state.PauseTiming();
        restore();
        state.ResumeTiming();
    }
}

} // namespace canvas_bench
