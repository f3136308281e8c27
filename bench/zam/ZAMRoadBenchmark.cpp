// Saves and opens a document of 100 pages with 500 strokes each as a ".zam" archive through the
// document's roads and the conversion engine; reports the times and the peak memory of the process.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"

#include "platform/foundation/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 100;
constexpr int kStrokesPerPage = 500;

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "quillan_bench_zam";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

std::shared_ptr<ZAMDocument> largeDocument()
{
    auto document = std::make_shared<ZAMDocument>();
    document->setDocType(ZAMDocumentTypeWhiteboard);
    document->setPageSizePageType(0, platform::Size(1920, 1080));
    for (int pageIndex = 0; pageIndex < kPages; ++pageIndex) {
        auto page = std::make_shared<ZAMPage>(document.get());
        for (int stroke = 0; stroke < kStrokesPerPage; ++stroke) {
            std::vector<platform::Point> points;
            const double x = (stroke * 37) % 1800;
            const double y = (stroke * 53) % 1000;
            for (int point = 0; point < 20; ++point)
                points.emplace_back(x + point * 3.5, y + (point % 5) * 2.25);
            auto path = std::make_shared<ZAMBezierPath>();
            path->setStrokeWidth(3);
            for (std::size_t index = 0; index < points.size(); ++index) {
                if (index == 0)
                    path->beginCreating(points[index]);
                else
                    path->dragCreating(points[index]);
            }
            path->endCreating(points.back());
            page->graphics().push_back(path);
        }
        document->addPage(page);
    }
    return document;
}

long peakMemoryKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

fs::path archivePath()
{
    platform::Error error;
    return platform::privateTemporaryDirectory(&error) / "bench-road.zam";
}

void BM_SaveZAM(benchmark::State& state)
{
    application();
    auto document = largeDocument();
    const fs::path target = archivePath();
    for (auto _ : state) {
        platform::Error error;
        if (!document->saveToURLOfTypeForSaveOperation(target, "ZAM", ZAMSaveAsOperation, &error))
            state.SkipWithError("save failed");
    }
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(target));
    state.counters["peak_rss_KiB"] = static_cast<double>(peakMemoryKiB());
}
BENCHMARK(BM_SaveZAM)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenZAM(benchmark::State& state)
{
    application();
    const fs::path source = archivePath();
    if (!fs::exists(source)) {
        platform::Error error;
        largeDocument()->saveToURLOfTypeForSaveOperation(source, "ZAM", ZAMSaveAsOperation, &error);
    }
    for (auto _ : state) {
        auto document = std::make_shared<ZAMDocument>();
        platform::Error error;
        if (!document->initWithContentsOfURLOfType(source, "ZAM", &error) || document->countPages() != kPages)
            state.SkipWithError("open failed");
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(peakMemoryKiB());
}
BENCHMARK(BM_OpenZAM)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak memory: %ld KiB\n", peakMemoryKiB());
    return 0;
}
