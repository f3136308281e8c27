// Writing and reading the native document folder: a whiteboard of 100 pages with 500 free-hand
// strokes each, as a save and an open go through it. Run with QT_QPA_PLATFORM=offscreen.

#include "04_Quillan/Document/ZAMFormatConverter.h"

#include "bench/common/LargeWhiteboard.h"

#include "platform/foundation/TemporaryDirectory.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kPages = 100;
constexpr int kStrokesPerPage = 500;
// Input points per stroke: a short hand-drawn line.
constexpr int kPointsPerStroke = 40;

std::shared_ptr<ZAMDocument> largeDocument()
{
    // 100 pages of 500 strokes of 40 points: 50000 strokes and 2000000 input points.
    return bench::largeWhiteboard(kPages, kStrokesPerPage, kPointsPerStroke);
}

std::filesystem::path benchFolder()
{
    return platform::privateTemporaryDirectory(nullptr) / "quillan-bench-document";
}

void BM_WriteNativeFolder(benchmark::State& state)
{
    // Built before the loop, so that the time is the converter's alone and not that of drawing the
    // strokes.
    const auto document = largeDocument();
    const auto folder = benchFolder();
    for (auto _ : state) {
        // A new converter each round, but the same folder: from the second round on, the save
        // meets the files of the round before.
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
    // Writes its own folder instead of relying on the write benchmark, so that it also runs alone
    // under a benchmark filter.
    const auto folder = benchFolder();
    {
        ZAMFormatConverter converter(std::nullopt, folder, nullptr);
        platform::Error error;
        converter.convertFromZAMDocument(*largeDocument(), &error);
    }
    for (auto _ : state) {
        // Made inside the loop, so every round reads into an empty document; freeing the 50000
        // strokes at the end of the round is timed as well.
        ZAMDocument document;
        ZAMFormatConverter converter(std::nullopt, folder, nullptr);
        platform::Error error;
        // A read that reports success but gives a page count other than 100 counts as a failure
        // too.
        if (!converter.convertFromZAMFormat(document, &error) || document.countPages() != kPages)
            state.SkipWithError("the folder did not read back");
    }
    state.counters["strokes"] = kPages * kStrokesPerPage;
}

// Exactly three rounds, instead of as many as the library would choose to fill its minimum time.
BENCHMARK(BM_WriteNativeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadNativeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Comes before the benchmark library's setup: Qt takes its own options out of argc and argv,
    // and the library parses what is left.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both benchmarks share the folder, so it is removed only after the last has run; a failed
    // removal does not change the exit status.
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}
