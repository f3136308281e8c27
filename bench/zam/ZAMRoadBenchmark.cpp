// Large whiteboards through the document's roads: save as ".zam", open, and open then export every page
// as PDF, for 25, 50, 100 and 200 pages of 500 pen strokes (35 points each) on 1280 x 800 pages; and the
// import of a generated 12-page IWB package whose pages have 2560 x 1498 pictures as backgrounds, which
// the import redraws as page pictures that the open then reads.
//
// The roads hand their work to worker threads, so the times are wall times; the processor time of a run
// is that of every thread of the process. The peak memory of each
// run is the process's resident high-water mark, set back to what is resident right before the run
// (for a save that includes the document being saved), once the documents of earlier runs are gone.
// Run with QT_QPA_PLATFORM=offscreen; the PDF plug-in is loaded from the "resources" folder beside the
// program. For peaks free of what earlier runs left in the heap, run each benchmark in a process of its
// own (--benchmark_filter).
//
// Each run also counts the pages the kernel had to map on first touch. Where a first touch is dear (in some
// virtual machines it costs tens of microseconds instead of a fraction of one), the table adds the time
// those faults took, at the cost per fault measured at start, and the wall time without them.

#include "bench/common/BenchApplication.h"
#include "bench/common/EarlierDocuments.h"
#include "bench/common/LargeWhiteboard.h"
#include "bench/common/PeakMemory.h"

#include "conversion/engine/Zip.h"
#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::earlierDocuments;
using bench::letEarlierDocumentsGo;
using bench::minorFaults;
using bench::peakMemoryMiB;
using bench::resetPeakMemory;
using bench::secondsPerFault;

constexpr int kStrokesPerPage = 500;
constexpr int kPointsPerStroke = 35;

QGuiApplication& application()
{
    return bench::application<QGuiApplication>("quillan_bench_zam");
}

std::shared_ptr<ZAMDocument> largeDocument(int pages)
{
    auto document = bench::largeWhiteboard(pages, kStrokesPerPage, kPointsPerStroke);
    earlierDocuments().push_back(document);
    return document;
}

fs::path benchFolder()
{
    return bench::benchFolder("quillan-bench-zam");
}

fs::path archiveOf(int pages)
{
    return benchFolder() / ("whiteboard-" + std::to_string(pages) + ".zam");
}

// The ".zam" of the generated document, saved once per page count and kept for later runs: a run of one
// benchmark alone then measures the open without the memory that making the document left behind.
fs::path archiveFor(int pages)
{
    const fs::path archive = archiveOf(pages);
    std::error_code error;
    if (fs::file_size(archive, error) > 0 && !error)
        return archive;
    platform::Error saveError;
    largeDocument(pages)->saveToURLOfTypeForSaveOperation(archive, "ZAM", ZAMSaveAsOperation, &saveError);
    letEarlierDocumentsGo();
    return archive;
}

// The processor time of every thread of the process so far, in seconds.
double processorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The figures of every run, printed as one table at the end.
struct Figures {
    double seconds = 0.0;
    double processorSeconds = 0.0;
    double peakMiB = 0.0;
    double faults = 0.0;
    int runs = 0;
};
std::map<std::string, std::map<int, Figures>>& results()
{
    static std::map<std::string, std::map<int, Figures>> table;
    return table;
}

// Runs the operation once per iteration, timed by the wall clock, and records the time and peak.
template <typename Prepare, typename Operation>
void measure(benchmark::State& state, const char* road, Prepare prepare, Operation operation)
{
    application();
    const int pages = static_cast<int>(state.range(0));
    secondsPerFault();
    double peak = 0.0;
    double total = 0.0;
    double processor = 0.0;
    long faults = 0;
    for (auto _ : state) {
        letEarlierDocumentsGo();
        auto input = prepare(pages);
        resetPeakMemory();
        const long faultsBefore = minorFaults();
        const double processorBefore = processorSeconds();
        const auto begin = std::chrono::steady_clock::now();
        const bool done = operation(input, pages);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        processor += processorSeconds() - processorBefore;
        faults += minorFaults() - faultsBefore;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
        peak = std::max(peak, peakMemoryMiB());
        if (!done) {
            state.SkipWithError("the road failed");
            return;
        }
    }
    state.counters["peak_MiB"] = peak;
    state.counters["pages"] = pages;
    const auto runs = static_cast<double>(state.iterations());
    state.counters["faults"] = static_cast<double>(faults) / runs;
    state.counters["cpu_s"] = processor / runs;
    Figures& figures = results()[road][pages];
    figures.seconds = total / runs;
    figures.processorSeconds = processor / runs;
    figures.faults = static_cast<double>(faults) / runs;
    figures.peakMiB = peak;
    figures.runs = static_cast<int>(state.iterations());
}

std::shared_ptr<ZAMDocument> openedDocument(const fs::path& archive, int pages)
{
    auto document = std::make_shared<ZAMDocument>();
    earlierDocuments().push_back(document);
    platform::Error error;
    if (!document->initWithContentsOfURLOfType(archive, "ZAM", &error) ||
        document->countPages() != static_cast<std::uint64_t>(pages))
        return nullptr;
    return document;
}

void BM_SaveZAM(benchmark::State& state)
{
    measure(
        state, "save", [](int pages) { return largeDocument(pages); },
        [](const std::shared_ptr<ZAMDocument>& document, int pages) {
            platform::Error error;
            return document->saveToURLOfTypeForSaveOperation(
                benchFolder() / ("saved-" + std::to_string(pages) + ".zam"), "ZAM", ZAMSaveAsOperation, &error);
        });
}

void BM_OpenZAM(benchmark::State& state)
{
    measure(
        state, "open", [](int pages) { return archiveFor(pages); },
        [](const fs::path& archive, int pages) { return openedDocument(archive, pages) != nullptr; });
}

void BM_OpenZAMAndExportPDF(benchmark::State& state)
{
    measure(
        state, "open+PDF", [](int pages) { return archiveFor(pages); },
        [](const fs::path& archive, int pages) {
            const auto document = openedDocument(archive, pages);
            if (!document)
                return false;
            platform::Error error;
            const fs::path target = benchFolder() / ("exported-" + std::to_string(pages) + ".pdf");
            return document->saveToURLOfTypeForSaveOperation(target, "PDF", ZAMSaveToOperation, &error);
        });
}

void pageCounts(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(25)->Arg(50)->Arg(100)->Arg(200);
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_SaveZAM)->Apply(pageCounts);
BENCHMARK(BM_OpenZAM)->Apply(pageCounts);
BENCHMARK(BM_OpenZAMAndExportPDF)->Apply(pageCounts);

// --- IWB package with picture backgrounds -------------------------------------------------------------

constexpr int kIWBPictureWidth = 2560;
constexpr int kIWBPictureHeight = 1498;

// A lesson slide as another maker's software keeps it behind a page: a coloured gradient with shapes,
// captions and a photograph-like area of fine texture. The same index gives the same picture.
QImage slidePicture(int index)
{
    QImage picture(kIWBPictureWidth, kIWBPictureHeight, QImage::Format_RGB32);
    std::mt19937 random(static_cast<std::uint32_t>(index) + 11);
    std::uniform_int_distribution<int> x(0, kIWBPictureWidth), y(0, kIWBPictureHeight), side(40, 500), hue(0, 359),
        noise(-24, 24);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient gradient(0, 0, kIWBPictureWidth, kIWBPictureHeight);
        gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 60, 250));
        gradient.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 110, 170));
        painter.fillRect(picture.rect(), gradient);
        for (int shape = 0; shape < 60; ++shape) {
            painter.setBrush(QColor::fromHsv(hue(random), 160, 220, 170));
            painter.setPen(QPen(QColor::fromHsv(hue(random), 200, 90), 6));
            const QRectF box(x(random), y(random), side(random), side(random));
            if (shape % 2)
                painter.drawEllipse(box);
            else
                painter.drawRoundedRect(box, 24, 24);
        }
        QFont font = painter.font();
        font.setPixelSize(64);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int line = 0; line < 6; ++line)
            painter.drawText(
                QPointF(160, 180 + line * 110), QStringLiteral("Lesson %1, point %2").arg(index).arg(line));
    }
    // The photograph: every pixel of a third of the picture varies a little.
    for (int row = 300; row < 1200; ++row) {
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int column = 1400; column < 2400; ++column) {
            const QRgb pixel = pixels[column];
            const auto vary = [&](int channel) { return std::clamp(channel + noise(random), 0, 255); };
            pixels[column] = qRgb(vary(qRed(pixel)), vary(qGreen(pixel)), vary(qBlue(pixel)));
        }
    }
    return picture;
}

constexpr int kIWBPages = 12;

// The generated package, made once and kept for later runs: 12 pages, each with a picture background
// placed over the whole page.
fs::path iwbPackage(int pages)
{
    const fs::path package = benchFolder() / ("backgrounds-" + std::to_string(pages) + ".iwb");
    std::error_code error;
    if (fs::file_size(package, error) > 0 && !error)
        return package;
    const fs::path folder = benchFolder() / "iwb-package";
    fs::remove_all(folder, error);
    fs::create_directories(folder / "images", error);
    std::string pageElements;
    std::string records;
    for (int page = 1; page <= pages; ++page) {
        const std::string picture = "images/slide" + std::to_string(page) + ".png";
        slidePicture(page).save(QString::fromStdString((folder / picture).string()), "PNG");
        const std::string id = "background" + std::to_string(page);
        pageElements += "<svg:page id=\"page" + std::to_string(page) +
            "\" width=\"2560\" height=\"1498\">"
            "<svg:image id=\"" +
            id + "\" xlink:href=\"" + picture + "\" x=\"0\" y=\"0\" width=\"2560\" height=\"1498\"/></svg:page>";
        records += "<iwb:element ref=\"" + id + "\" background=\"true\"/>";
    }
    std::ofstream(folder / "content.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<iwb version=\"1.0\" xmlns:iwb=\"http://www.becta.org.uk/iwb\""
           " xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
           "<svg:svg width=\"2560\" height=\"1498\" viewbox=\"0 0 2560 1498\"><svg:pageset>"
        << pageElements << "</svg:pageset></svg:svg>" << records << "</iwb>\n";
    const int zipped = ZipForCFF(folder.c_str(), package.c_str(), nullptr, nullptr);
    fs::remove_all(folder, error);
    return zipped == 0 ? package : fs::path();
}

void BM_OpenIWBBackgrounds(benchmark::State& state)
{
    measure(
        state, "IWB open", [](int pages) { return iwbPackage(pages); },
        [](const fs::path& package, int pages) {
            auto document = std::make_shared<ZAMDocument>();
            earlierDocuments().push_back(document);
            platform::Error error;
            if (package.empty() || !document->initWithContentsOfURLOfType(package, "IWB", &error) ||
                document->countPages() != static_cast<std::uint64_t>(pages))
                return false;
            // Every page shows its picture.
            for (std::uint64_t index = 0; index < document->countPages(); ++index) {
                const ZAMBGImageListRef images = document->pageAtIndex(index)->backgroundImages();
                if (!images || images->empty() || images->front().bitmap().width() != kIWBPictureWidth)
                    return false;
            }
            return true;
        });
}

BENCHMARK(BM_OpenIWBBackgrounds)->Arg(kIWBPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void printSummary()
{
    const double faultCost = secondsPerFault();
    std::printf("\nOne first-touch page fault costs %.2f us here.\n", faultCost * 1e6);
    std::printf("%-10s %6s %10s %10s %10s %10s %10s %14s %16s\n", "road", "pages", "wall s", "cpu s", "peak MiB",
        "faults", "faults s", "wall-faults s", "s per 100 pages");
    for (const auto& [road, byPages] : results()) {
        for (const auto& [pages, figures] : byPages) {
            const double faultSeconds = figures.faults * faultCost;
            std::printf("%-10s %6d %10.3f %10.3f %10.1f %10.0f %10.3f %14.3f %16.3f\n", road.c_str(), pages,
                figures.seconds, figures.processorSeconds, figures.peakMiB, figures.faults, faultSeconds,
                figures.seconds - faultSeconds, figures.seconds * 100.0 / pages);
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
    // The saved and exported files go; the archives and packages to open stay for the next run.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(benchFolder(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("whiteboard-", 0) != 0 && name.rfind("backgrounds-", 0) != 0)
            fs::remove(entry.path(), ignored);
    }
    return 0;
}
