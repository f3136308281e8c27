// Opening IWB packages that the program saved itself: 10,000, 50,000 and 100,000 pen strokes spread over 30
// pages, each stroke one element of the package. The open is measured as a user meets it (the engine's import
// of the package, then the document's read of the native folder it wrote), the same content saved as ".zam"
// beside it, and the IWB open in its two parts: the engine's import alone, and the application's read of the
// imported folder alone. Time per element must stay the same from 10,000 to 100,000 elements.
//
// Each run prints its wall seconds (the open hands its work to worker threads), the time per element and the
// peak memory (the process's resident high-water mark, set back to what is resident right before the run). The
// packages are saved once and kept for later runs; run one benchmark per process (--benchmark_filter) for
// figures free of what earlier runs left in the heap. Run with QT_QPA_PLATFORM=offscreen.

#include "bench/common/BenchApplication.h"
#include "bench/common/EarlierDocuments.h"
#include "bench/common/LargeWhiteboard.h"
#include "bench/common/PeakMemory.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMFormatConverter.h"
#include "04_Quillan/Document/ZAMPage.h"

#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMToolsMac.h"

#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/TemporaryDirectory.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::earlierDocuments;
using bench::letEarlierDocumentsGo;

constexpr int kPages = 30;
constexpr int kPointsPerStroke = 12;

QGuiApplication& application()
{
    return bench::application<QGuiApplication>("quillan_bench_iwb_open");
}

fs::path benchFolder()
{
    return bench::benchFolder("quillan-bench-iwb-open");
}

// The document of that many strokes saved by the program in the type ("IWB" or "ZAM"), saved once and kept.
fs::path savedFile(int elements, const std::string& type)
{
    const fs::path file = benchFolder() / ("strokes-" + std::to_string(elements) + (type == "IWB" ? ".iwb" : ".zam"));
    std::error_code error;
    if (fs::file_size(file, error) > 0 && !error)
        return file;
    platform::Error saveError;
    if (!bench::whiteboardOfStrokes(kPages, elements, kPointsPerStroke)
             ->saveToURLOfTypeForSaveOperation(file, type, ZAMSaveAsOperation, &saveError))
        return {};
    return file;
}

// Whether the document holds the 30 pages and every stroke.
bool holdsEveryStroke(const ZAMDocument& document, int elements)
{
    if (document.countPages() != kPages)
        return false;
    std::size_t strokes = 0;
    for (const auto& page : document.pages())
        strokes += page->graphics().size();
    return strokes == static_cast<std::size_t>(elements);
}

// The figures of every run by road and element count, printed as one table at the end.
struct Figures {
    double seconds = 0.0;
    double peakMiB = 0.0;
    double faults = 0.0;
};
std::map<std::string, std::map<int, Figures>>& results()
{
    static std::map<std::string, std::map<int, Figures>> table;
    return table;
}

// Runs the road once per iteration after its preparation, times the road by the wall clock and records the
// time and the peak.
template <typename Prepare, typename Road>
void measure(benchmark::State& state, const std::string& name, Prepare prepare, Road road)
{
    application();
    bench::secondsPerFault();
    const int elements = static_cast<int>(state.range(0));
    double peak = 0.0;
    double total = 0.0;
    long faults = 0;
    for (auto _ : state) {
        letEarlierDocumentsGo();
        auto input = prepare(elements);
        bench::resetPeakMemory();
        const long faultsBefore = bench::minorFaults();
        const auto begin = std::chrono::steady_clock::now();
        const bool done = road(input, elements);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        faults += bench::minorFaults() - faultsBefore;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
        peak = std::max(peak, bench::peakMemoryMiB());
        if (!done) {
            state.SkipWithError("the road failed");
            return;
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    const double seconds = total / runs;
    state.counters["us_per_element"] = seconds * 1e6 / elements;
    state.counters["peak_MiB"] = peak;
    state.counters["faults"] = static_cast<double>(faults) / runs;
    results()[name][elements] = {seconds, peak, static_cast<double>(faults) / runs};
}

bool openedWhole(const fs::path& file, const std::string& type, int elements)
{
    auto document = std::make_shared<ZAMDocument>();
    earlierDocuments().push_back(document);
    platform::Error error;
    return !file.empty() && document->initWithContentsOfURLOfType(file, type, &error) &&
        holdsEveryStroke(*document, elements);
}

void BM_OpenIWB(benchmark::State& state)
{
    measure(
        state, "IWB open", [](int elements) { return savedFile(elements, "IWB"); },
        [](const fs::path& package, int elements) { return openedWhole(package, "IWB", elements); });
}

void BM_OpenZAM(benchmark::State& state)
{
    measure(
        state, "ZAM open", [](int elements) { return savedFile(elements, "ZAM"); },
        [](const fs::path& archive, int elements) { return openedWhole(archive, "ZAM", elements); });
}

// The engine with the platform's tools as an open installs them, importing into a working folder of its own.
class Importer {
public:
    Importer()
    {
        ZAMDocument::registerConverters();
        auto tools = std::make_shared<COXMToolsMac>();
        // The application's name, which the native content carries and its read checks.
        tools->setAppName("Tavorin Quillan");
        tools->setWorkingPath((benchFolder() / "work").string());
        tools->setCallback([](std::int32_t, OXMCallbackParams, void*) {});
        tools->setDisplayResolution("1920.000000", "1080.000000");
        COXMTools::initTool(tools);
    }
    ~Importer() { COXMTools::destroyTool(); }
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    bool import(const fs::path& package)
    {
        m_engine = std::make_unique<COXMEngine>();
        m_engine->setReadSrcPath(package.string());
        return m_engine->readProcess();
    }
    fs::path nativeFolder() const { return fs::path(m_engine->getDataPath().string()); }

private:
    std::unique_ptr<COXMEngine> m_engine;
};

void BM_ImportIWB(benchmark::State& state)
{
    // Saved before the importer's tools are installed (a save installs its own), with the application whose
    // event loop the save's progress runs in.
    application();
    savedFile(static_cast<int>(state.range(0)), "IWB");
    Importer importer;
    measure(
        state, "IWB import", [](int elements) { return savedFile(elements, "IWB"); },
        [&](const fs::path& package, int) { return !package.empty() && importer.import(package); });
}

// The application's read of the native folder that the engine imported, the import made before the clock starts.
void BM_ReadImportedIWB(benchmark::State& state)
{
    application();
    savedFile(static_cast<int>(state.range(0)), "IWB");
    Importer importer;
    measure(
        state, "IWB read",
        [&](int elements) {
            const fs::path package = savedFile(elements, "IWB");
            return !package.empty() && importer.import(package) ? importer.nativeFolder() : fs::path();
        },
        [](const fs::path& folder, int elements) {
            if (folder.empty())
                return false;
            auto document = std::make_shared<ZAMDocument>();
            earlierDocuments().push_back(document);
            platform::Error error;
            ZAMFormatConverter converter(std::nullopt, folder, nullptr);
            return converter.convertFromZAMFormat(*document, &error) && holdsEveryStroke(*document, elements);
        });
}

void elementCounts(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(10000)->Arg(50000)->Arg(100000);
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_OpenIWB)->Apply(elementCounts);
BENCHMARK(BM_OpenZAM)->Apply(elementCounts);
BENCHMARK(BM_ImportIWB)->Apply(elementCounts);
BENCHMARK(BM_ReadImportedIWB)->Apply(elementCounts);

void printSummary()
{
    const double faultCost = bench::secondsPerFault();
    std::printf("\nOne first-touch page fault costs %.2f us here.\n", faultCost * 1e6);
    std::printf("%-12s %9s %10s %14s %13s %10s %11s %10s %10s\n", "road", "elements", "wall s", "us per element",
        "x at 10,000", "x ZAM open", "peak MiB", "faults", "faults s");
    const auto zam = results().find("ZAM open");
    for (const auto& [road, byCount] : results()) {
        const auto reference = byCount.find(10000);
        for (const auto& [elements, figures] : byCount) {
            const double perElement = figures.seconds * 1e6 / elements;
            const double referencePerElement =
                reference != byCount.end() ? reference->second.seconds * 1e6 / reference->first : 0.0;
            double againstZAM = 0.0;
            if (road == "IWB open" && zam != results().end())
                if (const auto same = zam->second.find(elements); same != zam->second.end() && same->second.seconds > 0)
                    againstZAM = figures.seconds / same->second.seconds;
            std::printf("%-12s %9d %10.3f %14.2f %13.2f %10.2f %11.1f %10.0f %10.3f\n", road.c_str(), elements,
                figures.seconds, perElement, referencePerElement > 0.0 ? perElement / referencePerElement : 0.0,
                againstZAM, figures.peakMiB, figures.faults, figures.faults * faultCost);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The heap as the programs set it up.
    platform::tuneHeapForLargeDocuments();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    letEarlierDocumentsGo();
    benchmark::Shutdown();
    printSummary();
    // The working folder goes; the saved files stay for the next run.
    std::error_code ignored;
    fs::remove_all(benchFolder() / "work", ignored);
    return 0;
}
