// Writing and reading the native document folder: a whiteboard of 100 pages with 500 free-hand
// strokes each, as a save and an open go through it. Run with QT_QPA_PLATFORM=offscreen.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMFormatConverter.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"

#include "platform/foundation/TemporaryDirectory.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>

using platform::Point;

namespace {

constexpr int kPages = 100;
constexpr int kStrokesPerPage = 500;
// Input points per stroke: a short hand-drawn line.
constexpr int kPointsPerStroke = 40;

std::shared_ptr<ZAMBezierPath> stroke(std::mt19937& random)
{
    std::uniform_real_distribution<double> start(50.0, 1200.0);
    std::uniform_real_distribution<double> jitter(-0.8, 0.8);
    auto path = std::make_shared<ZAMBezierPath>();
    path->setStrokeWidth(3);
    path->setStrokeColor(platform::Color::colorWithCalibratedRed(0.1, 0.2, 0.8, 1));
    Point at(start(random), start(random) * 0.6);
    double heading = jitter(random) * 3.0;
    path->beginCreating(at);
    for (int i = 1; i < kPointsPerStroke; ++i) {
        heading += jitter(random) * 0.1;
        at.x += 2.5 * std::cos(heading);
        at.y += 2.5 * std::sin(heading);
        path->dragCreating(at);
    }
    path->endCreating(at);
    return path;
}

std::shared_ptr<ZAMDocument> largeDocument()
{
    std::mt19937 random(7);
    auto document = std::make_shared<ZAMDocument>();
    document->setPageSizePageType(0, platform::Size(1280, 800));
    for (int p = 0; p < kPages; ++p) {
        auto page = std::make_shared<ZAMPage>(document.get());
        for (int s = 0; s < kStrokesPerPage; ++s)
            page->graphics().push_back(stroke(random));
        document->addPage(page);
    }
    return document;
}

std::filesystem::path benchFolder()
{
    return platform::privateTemporaryDirectory(nullptr) / "quillan-bench-document";
}

void BM_WriteNativeFolder(benchmark::State& state)
{
    const auto document = largeDocument();
    const auto folder = benchFolder();
    for (auto _ : state) {
        ZAMFormatConverter converter(std::nullopt, folder, nullptr);
        platform::Error error;
        if (!converter.convertFromZAMDocument(*document, &error))
            state.SkipWithError(error.description.c_str());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder / "content.xml"));
    state.counters["strokes"] = kPages * kStrokesPerPage;
}

void BM_ReadNativeFolder(benchmark::State& state)
{
    const auto folder = benchFolder();
    {
        ZAMFormatConverter converter(std::nullopt, folder, nullptr);
        platform::Error error;
        converter.convertFromZAMDocument(*largeDocument(), &error);
    }
    for (auto _ : state) {
        ZAMDocument document;
        ZAMFormatConverter converter(std::nullopt, folder, nullptr);
        platform::Error error;
        if (!converter.convertFromZAMFormat(document, &error) || document.countPages() != kPages)
            state.SkipWithError("the folder did not read back");
    }
    state.counters["strokes"] = kPages * kStrokesPerPage;
}

BENCHMARK(BM_WriteNativeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadNativeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}
