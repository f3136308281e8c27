// Importing IWB packages of other programs. The engine's import of generated packages whose "content.xml"
// holds 8, 16, 32, 64 and 128 MiB in four shapes: one long token (a comment as long as the file, before a page
// of one stroke), many pages of pen strokes, one page of one polyline as long as the file, and one page of one
// text area whose one span is as long as the file (read whole where its rich text is no longer than the
// application reads, else refused at once with the partial-read notice); the application's whole open (the
// engine's import, then the document's reading of the native folder) of the long text span at 8, 16, 32, 44 (the
// longest whose rich text the application reads) and 60 MiB and of the long polyline at 128 MiB, measured against
// the size of that one span or line (the last column tells whether it was kept or refused); and the
// application's whole open of a package of one stroke of 1.8 million points, and the whiteboard's redraws of
// it. The text is random, so that the packages compress as real ones do.
//
// Each run prints its wall seconds and its peak memory: the process's resident high-water mark, set back to what
// is resident right before the run. Time must grow with the size of the text alone and the peak stay within four
// times the text and 100 MiB. Beside the wall time stand the pages the kernel mapped on first touch and the time
// they took at the cost per fault measured at start (in some virtual machines a first touch is dear). The packages are made once and kept for later runs; run one benchmark per process
// (--benchmark_filter) for peaks free of what earlier runs left in the heap. Run with QT_QPA_PLATFORM=offscreen.

#include "bench/common/BenchApplication.h"
#include "bench/common/PeakMemory.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMText.h"

#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/engine/Zip.h"

#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/TemporaryDirectory.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

enum Shape { LongToken, ManyPages, LongPolyline, LongText };
const char* const kShapeNames[] = {"token", "pages", "polyline", "text"};

constexpr std::uintmax_t kMiB = std::uintmax_t {1} << 20;
constexpr int kPolylinePoints = 1800000;

QGuiApplication& application()
{
    return bench::application<QGuiApplication>("quillan_bench_iwb");
}

fs::path benchFolder()
{
    return bench::benchFolder("quillan-bench-iwb");
}

// Writes the text of a "content.xml" in large pieces.
class ContentText {
public:
    explicit ContentText(const fs::path& file) : m_file(file, std::ios::binary) {}
    ~ContentText() { flush(); }

    void add(std::string_view text)
    {
        m_text += text;
        if (m_text.size() >= (std::size_t {4} << 20))
            flush();
    }
    // A coordinate with two decimals.
    void addNumber(double value)
    {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2).ptr;
        add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    std::uintmax_t size() const { return m_written + m_text.size(); }

private:
    void flush()
    {
        m_file.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        m_written += m_text.size();
        m_text.clear();
    }

    std::ofstream m_file;
    std::string m_text;
    std::uintmax_t m_written = 0;
};

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<iwb version=\"1.0\" xmlns:svg=\"http://www.w3.org/2000/svg\" "
    "xmlns:iwb=\"http://www.imsglobal.org/xsd/iwb_v1p0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
constexpr std::string_view kPagesStart = "<svg:svg viewbox=\"0 0 1280 800\"><svg:pageset>";
constexpr std::string_view kPageStart = "<svg:page width=\"1280\" height=\"800\">";
constexpr std::string_view kPagesEnd = "</svg:pageset></svg:svg></iwb>";

// A pen stroke of points 2.5 apart that wanders a little, from a random start; answers the bytes of its points.
std::uintmax_t addStroke(ContentText& text, std::mt19937& random, int points, int& id)
{
    std::uniform_real_distribution<double> start(50.0, 1200.0);
    std::uniform_real_distribution<double> jitter(-0.8, 0.8);
    text.add("<svg:polyline id=\"annotation." + std::to_string(++id) + "\" points=\"");
    const std::uintmax_t first = text.size();
    double x = start(random);
    double y = start(random) * 0.6;
    double heading = jitter(random) * 3.0;
    for (int i = 0; i < points; ++i) {
        heading += jitter(random) * 0.1;
        x = std::clamp(x + 2.5 * std::cos(heading), 0.0, 1280.0);
        y = std::clamp(y + 2.5 * std::sin(heading), 0.0, 800.0);
        text.addNumber(x);
        text.add(",");
        text.addNumber(y);
        text.add(" ");
    }
    const std::uintmax_t bytes = text.size() - first;
    text.add("\" stroke=\"#1E3FCC\" stroke-width=\"3\" fill=\"none\"/>");
    return bytes;
}

// The "content.xml" of one shape and size (for the long polyline with a size of 0: 1.8 million points); answers
// the bytes of its longest item (the comment, the polyline's points, the text span; 0 for many pages).
std::uintmax_t writeContent(const fs::path& file, Shape shape, std::uintmax_t size)
{
    std::uintmax_t longest = 0;
    std::mt19937 random(11);
    ContentText text(file);
    text.add(kHead);
    int id = 0;
    switch (shape) {
    case LongToken: {
        std::uniform_int_distribution<int> letter(0, 61);
        const std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        text.add("<!--");
        longest = text.size();
        std::string piece(4096, ' ');
        while (text.size() + 512 < size) {
            const std::size_t count = std::min<std::uintmax_t>(piece.size(), size - 512 - text.size());
            for (std::size_t i = 0; i < count; ++i)
                piece[i] = letters[static_cast<std::size_t>(letter(random))];
            text.add(std::string_view(piece).substr(0, count));
        }
        longest = text.size() - longest;
        text.add("-->");
        text.add(kPagesStart);
        text.add(kPageStart);
        addStroke(text, random, 10, id);
        text.add("</svg:page>");
        break;
    }
    case ManyPages:
        text.add(kPagesStart);
        while (text.size() + 64 * 1024 < size) {
            text.add(kPageStart);
            for (int stroke = 0; stroke < 20; ++stroke)
                addStroke(text, random, 100, id);
            text.add("</svg:page>");
        }
        break;
    case LongPolyline: {
        text.add(kPagesStart);
        text.add(kPageStart);
        // Points of about 14 bytes each.
        const int points = size == 0 ? kPolylinePoints : static_cast<int>((size - 1024) / 14);
        longest = addStroke(text, random, points, id);
        text.add("</svg:page>");
        break;
    }
    case LongText: {
        // Words of letters and blanks, with a line break now and then; a word in six of accented Latin letters and
        // one in eight of Japanese, as lessons in other languages hold them.
        std::uniform_int_distribution<int> letter(0, 25);
        std::uniform_int_distribution<int> wordLength(1, 9);
        const std::string_view accented[] = {"caf\xc3\xa9", "na\xc3\xafve", "\xc3\xa9t\xc3\xa9",
            "Stra\xc3\x9f"
            "e"};
        const std::string_view japanese[] = {
            "\xe6\xbc\xa2\xe5\xad\x97", "\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88"};
        text.add(kPagesStart);
        text.add(kPageStart);
        text.add("<svg:textarea x=\"40\" y=\"40\" width=\"1200\" height=\"720\" font-size=\"18\">"
                 "<svg:tspan fill=\"#1E3FCC\">");
        longest = text.size();
        std::string piece;
        int words = 0;
        while (text.size() + piece.size() + 512 < size) {
            ++words;
            if (words % 8 == 0)
                piece += japanese[static_cast<std::size_t>(words / 8) % 2];
            else if (words % 6 == 0)
                piece += accented[static_cast<std::size_t>(words / 6) % 4];
            else
                for (int count = wordLength(random); count > 0; --count)
                    piece += static_cast<char>('a' + letter(random));
            piece += words % 12 == 0 ? '\n' : ' ';
            if (piece.size() >= 4096) {
                text.add(piece);
                piece.clear();
            }
        }
        text.add(piece);
        longest = text.size() - longest;
        text.add("</svg:tspan></svg:textarea></svg:page>");
        break;
    }
    }
    text.add(kPagesEnd);
    return longest;
}

// A generated package and the bytes of its longest item.
struct Package {
    fs::path path;
    std::uintmax_t longest = 0;
};

// The package of one shape and size, made once and kept with the size of its longest item beside it; an empty
// path when it could not be made.
Package packageFor(Shape shape, std::uintmax_t mebibytes)
{
    const std::string name = std::string(kShapeNames[shape]) + "-" + std::to_string(mebibytes);
    Package made {benchFolder() / (name + ".iwb")};
    const fs::path longestFile = benchFolder() / (name + ".longest");
    std::error_code error;
    if (fs::file_size(made.path, error) > 0 && !error && (std::ifstream(longestFile) >> made.longest))
        return made;
    const fs::path folder = benchFolder() / name;
    fs::create_directories(folder, error);
    made.longest = writeContent(folder / "content.xml", shape, mebibytes * kMiB);
    const int packed = ZipForCFF(folder.c_str(), made.path.c_str(), nullptr, nullptr);
    fs::remove_all(folder, error);
    if (packed != 0)
        return {};
    std::ofstream(longestFile) << made.longest;
    return made;
}

// The figures of every run, printed as one table at the end.
struct Figures {
    double seconds = 0.0;
    double peakMiB = 0.0;
    double contentMiB = 0.0;
    double faults = 0.0;
    // What became of the long item in an open: "kept", or "refused" where it is longer than the application reads.
    const char* note = "";
};
std::map<std::string, std::map<std::uintmax_t, Figures>>& results()
{
    static std::map<std::string, std::map<std::uintmax_t, Figures>> table;
    return table;
}

// Runs the road once per iteration, timed by the wall clock, and records the time and the peak.
template <typename Road>
void measure(benchmark::State& state, const std::string& name, std::uintmax_t mebibytes, double contentMiB, Road road)
{
    bench::secondsPerFault();
    double peak = 0.0;
    double total = 0.0;
    long faults = 0;
    for (auto _ : state) {
        bench::resetPeakMemory();
        const long faultsBefore = bench::minorFaults();
        const auto begin = std::chrono::steady_clock::now();
        const bool done = road();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        faults += bench::minorFaults() - faultsBefore;
        state.SetIterationTime(elapsed.count());
        total += elapsed.count();
        peak = std::max(peak, bench::peakMemoryMiB());
        if (!done) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["peak_MiB"] = peak;
    state.counters["content_MiB"] = contentMiB;
    state.counters["faults"] = static_cast<double>(faults) / runs;
    results()[name][mebibytes] = {total / runs, peak, contentMiB, static_cast<double>(faults) / runs, ""};
}

// The engine's import of the package into its working folder, as an open runs it before the application reads
// the native folder.
void BM_ImportIWB(benchmark::State& state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    const auto mebibytes = static_cast<std::uintmax_t>(state.range(1));
    const fs::path package = packageFor(shape, mebibytes).path;
    if (package.empty()) {
        state.SkipWithError("the package could not be made");
        return;
    }
    ZAMDocument::registerConverters();
    auto tools = std::make_shared<COXMTools>();
    tools->setWorkingPath((benchFolder() / "work").string());
    tools->setCallback([](std::int32_t, OXMCallbackParams, void*) {});
    tools->setDisplayResolution("1920.000000", "1080.000000");
    COXMTools::initTool(tools);
    measure(state, kShapeNames[shape], mebibytes, static_cast<double>(mebibytes), [&] {
        COXMEngine engine;
        engine.setReadSrcPath(package.string());
        return engine.readProcess();
    });
    COXMTools::destroyTool();
}

// The application's whole open of a package of one long text span or one long polyline: the engine's import,
// then the document's reading of the native folder. The bound is that of the span or line alone.
void BM_OpenIWB(benchmark::State& state)
{
    application();
    const auto shape = static_cast<Shape>(state.range(0));
    const auto mebibytes = static_cast<std::uintmax_t>(state.range(1));
    const Package package = packageFor(shape, mebibytes);
    if (package.path.empty()) {
        state.SkipWithError("the package could not be made");
        return;
    }
    const double longestMiB = static_cast<double>(package.longest) / static_cast<double>(kMiB);
    const std::string name = std::string("open ") + kShapeNames[shape];
    bool kept = false;
    measure(state, name, mebibytes, longestMiB, [&] {
        auto document = std::make_shared<ZAMDocument>();
        platform::Error error;
        if (!document->initWithContentsOfURLOfType(package.path, "IWB", &error) || document->countPages() != 1)
            return false;
        const auto& graphics = document->pages().front()->graphics();
        if (shape == LongText) {
            // A text whose RTF is longer than the application reads is left out with the partial-read notice.
            if (graphics.empty())
                return error.code == 3010;
            // Every letter of the span arrived (its line breaks and multi-byte letters are fewer UTF-16 units).
            auto* text = graphics.size() == 1 ? dynamic_cast<ZAMText*>(graphics.front().get()) : nullptr;
            kept = text != nullptr && text->hasContents() &&
                static_cast<double>(text->contents().length()) > 0.5 * static_cast<double>(package.longest);
            return kept;
        }
        const auto* stroke = graphics.size() == 1 ? dynamic_cast<ZAMBezierPath*>(graphics.front().get()) : nullptr;
        kept = stroke != nullptr && stroke->points().size() > package.longest / 16;
        return kept;
    });
    results()[name][mebibytes].note = kept ? "kept" : "refused";
}

// The application's open of the package of one stroke of 1.8 million points: the engine's import, then the
// document's reading of the native folder; with the page drawn once as the whiteboard shows it.
void openStroke(benchmark::State& state, bool draw)
{
    application();
    const fs::path package = packageFor(LongPolyline, 0).path;
    if (package.empty()) {
        state.SkipWithError("the package could not be made");
        return;
    }
    measure(state, draw ? "open+draw stroke" : "open stroke", 0, 0.0, [&] {
        auto document = std::make_shared<ZAMDocument>();
        platform::Error error;
        if (!document->initWithContentsOfURLOfType(package, "IWB", &error) || document->countPages() != 1)
            return false;
        const auto& graphics = document->pages().front()->graphics();
        const auto* stroke = graphics.size() == 1 ? dynamic_cast<ZAMBezierPath*>(graphics.front().get()) : nullptr;
        if (stroke == nullptr || stroke->points().size() != kPolylinePoints)
            return false;
        return !draw || document->documentImageAtIndex(0).has_value();
    });
}

void BM_OpenIWBStroke(benchmark::State& state)
{
    openStroke(state, false);
}

void BM_OpenAndDrawIWBStroke(benchmark::State& state)
{
    openStroke(state, true);
}

// The whiteboard's redraws of the page with the stroke, as the canvas draws it: once whole (its drawing caches
// kept), then again and again in a small area, as around a pen drawing beside it; in the stroke's own opaque ink
// (argument 0) and in a highlighter's translucent ink (1). The peak is that of the page shown.
void BM_RedrawIWBStroke(benchmark::State& state)
{
    application();
    const fs::path package = packageFor(LongPolyline, 0).path;
    auto document = std::make_shared<ZAMDocument>();
    platform::Error error;
    if (package.empty() || !document->initWithContentsOfURLOfType(package, "IWB", &error) ||
        document->countPages() != 1 || document->pages().front()->graphics().size() != 1) {
        state.SkipWithError("the package could not be opened");
        return;
    }
    ZAMGraphic& stroke = *document->pages().front()->graphics().front();
    if (state.range(0) == 1)
        stroke.setStrokeColor(platform::Color::colorWithCalibratedRed(1.0, 0.9, 0.0, 0.5));
    QImage page(1280, 800, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    bench::resetPeakMemory();
    const auto begin = std::chrono::steady_clock::now();
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing, true);
        stroke.draw(painter);
    }
    const std::chrono::duration<double> whole = std::chrono::steady_clock::now() - begin;
    for (auto _ : state) {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipRect(QRect(600, 380, 64, 48));
        stroke.draw(painter);
    }
    state.counters["whole_ms"] = whole.count() * 1000.0;
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int shape : {LongToken, ManyPages, LongPolyline, LongText})
        for (const int mebibytes : {8, 16, 32, 64, 128})
            benchmark->Args({shape, mebibytes});
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_ImportIWB)->Apply(sizes);
BENCHMARK(BM_OpenIWB)
    ->Args({LongText, 8})
    ->Args({LongText, 16})
    ->Args({LongText, 32})
    ->Args({LongText, 44})
    ->Args({LongText, 60})
    ->Args({LongPolyline, 128})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OpenIWBStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenAndDrawIWBStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RedrawIWBStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void printSummary()
{
    const double faultCost = bench::secondsPerFault();
    std::printf("\nOne first-touch page fault costs %.2f us here.\n", faultCost * 1e6);
    std::printf("%-16s %6s %10s %10s %10s %10s %12s %8s %14s %8s\n", "shape", "MiB", "wall s", "faults s", "peak MiB",
        "faults", "limit MiB", "within", "x 16 MiB time", "item");
    for (const auto& [shape, bySize] : results()) {
        const auto reference = bySize.find(16);
        for (const auto& [mebibytes, figures] : bySize) {
            const bool bounded = figures.contentMiB > 0.0;
            const double limit = 4.0 * figures.contentMiB + 100.0;
            std::printf("%-16s %6ju %10.3f %10.3f %10.1f %10.0f %12.1f %8s %14.2f %8s\n", shape.c_str(), mebibytes,
                figures.seconds, figures.faults * faultCost, figures.peakMiB, figures.faults, bounded ? limit : 0.0,
                !bounded                       ? "-"
                    : figures.peakMiB <= limit ? "yes"
                                               : "NO",
                reference != bySize.end() && reference->second.seconds > 0.0
                    ? figures.seconds / reference->second.seconds
                    : 0.0,
                figures.note);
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
    benchmark::Shutdown();
    printSummary();
    // The working folder goes; the packages stay for the next run.
    std::error_code ignored;
    fs::remove_all(benchFolder() / "work", ignored);
    return 0;
}
