// The camera window's live picture: what one frame costs from the camera's bytes to the window's pixels
// (decoding, conversion to screen pixels, drawing into the image area), for a 1920 x 1080 camera shown in the
// window's image area at its base size (800 x 450), at 1280 x 720 and full screen (1920 x 1080).
//
// Two cameras: a Motion-JPEG camera (a picture of the synthetic camera's quarters and counter, encoded once as
// JPEG and decoded for every frame, as from a camera's buffer) and the synthetic camera of the running
// program, which draws its pictures itself. Each runs two roads:
// - "whole": today's before: the picture made at the camera's size, copied once more for the view, and scaled
//   while it is drawn;
// - "shown": the view's road: the picture made at the size the view asks for and copied to the image area as
//   it is.
// The headline is the wall time of one frame; "core at 30 fps" is the share of one processor a camera sending
// 30 frames a second costs. Run with QT_QPA_PLATFORM=offscreen, pinned to the cores to compare
// (taskset -c 0,1).

#include "bench/common/BenchApplication.h"

#include "04_Quillan/Camera/ZAMCameraView.h"

#include "platform/media/SyntheticMediaDevices.h"
#include "platform/media/V4L2Formats.h"
#include "platform/media/VideoFrameConverter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <functional>

namespace {

constexpr int kCameraWidth = 1920;
constexpr int kCameraHeight = 1080;
constexpr double kFramesPerSecond = 30.0;

QApplication& application()
{
    return bench::application<QApplication>("quillan_bench_camera");
}

// Tasks for the main thread, run when the benchmark says.
class BenchMainThread : public ZAMCameraMainThread {
public:
    void post(std::function<void()> task) override { m_tasks.push_back(std::move(task)); }
    void postAfter(double, std::function<void()>) override {}
    void drain()
    {
        while (!m_tasks.empty()) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            task();
        }
    }

private:
    std::deque<std::function<void()>> m_tasks;
};

// The synthetic camera's picture of frame 1234 as a Motion-JPEG camera sends it.
const platform::Bytes& cameraJPEG()
{
    static const platform::Bytes bytes = platform::renderSyntheticJPEG(kCameraWidth, kCameraHeight, 1234, 85);
    return bytes;
}

// The camera view in an image area of the shown size, with the session it shows.
struct ViewBench {
    explicit ViewBench(int width, int height) : app(application())
    {
        scroll.setGeometry(0, 0, width, height);
        view = std::make_unique<ZAMCameraView>(scroll, mainThread, ZAMCameraViewContext {});
        view->setDefault();
        view->attachPreview(&session);
        clip = QImage(width, height, QImage::Format_RGB32);
    }
    ~ViewBench() { view.reset(); }

    platform::WantedVideoSize wanted() const { return session.outputs().front()->wantedVideoSize(); }

    // Hands the frame to the view and paints the image area as its paint event does.
    void show(const platform::VideoFrame& frame)
    {
        session.outputs().front()->deliverVideo(frame);
        mainThread.drain();
        QPainter painter(&clip);
        painter.fillRect(clip.rect(), Qt::black);
        view->drawInClip(painter, clip.height());
    }

    QApplication& app;
    BenchMainThread mainThread;
    ZAMCameraScrollView scroll;
    platform::CaptureSession session;
    std::unique_ptr<ZAMCameraView> view;
    QImage clip;
};

// Today's before: the preview kept a copy of every frame.
platform::VideoFrame copied(platform::VideoFrame frame)
{
    frame.pixels = std::make_shared<platform::Bytes>(*frame.pixels);
    return frame;
}

void report(benchmark::State& state, const ViewBench& bench, int madeWidth, std::chrono::duration<double> wall)
{
    const double frames = static_cast<double>(state.iterations());
    state.counters["made width"] = madeWidth;
    state.counters["shown width"] = bench.clip.width();
    state.counters["frames/s"] = frames / wall.count();
    // The share of a core at 30 frames a second: 30 times the seconds one frame takes.
    state.counters["core % at 30 fps"] = 100.0 * kFramesPerSecond * wall.count() / frames;
}

// Arguments: shown width (the height keeps 16:9), road (0 whole, 1 shown).
void BM_CameraViewMJPEG(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const bool shownSize = state.range(1) == 1;
    ViewBench bench(width, width * 9 / 16);
    const platform::Bytes& jpeg = cameraJPEG();
    platform::VideoFrameConverter converter(platform::V4L2PixelMJPG, kCameraWidth, kCameraHeight);
    int madeWidth = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::optional<platform::VideoFrame> frame =
            converter.convert(jpeg.data(), jpeg.size(), shownSize ? bench.wanted() : platform::WantedVideoSize());
        if (!frame) {
            state.SkipWithError("the picture did not decode");
            return;
        }
        madeWidth = frame->width;
        bench.show(shownSize ? *frame : copied(*frame));
        benchmark::DoNotOptimize(bench.clip.constBits());
    }
    report(state, bench, madeWidth, std::chrono::steady_clock::now() - begin);
}

void BM_CameraViewSynthetic(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const bool shownSize = state.range(1) == 1;
    ViewBench bench(width, width * 9 / 16);
    const platform::VideoPixelSize camera {kCameraWidth, kCameraHeight};
    int madeWidth = 0;
    std::uint64_t counter = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const platform::VideoPixelSize size = shownSize ? platform::wantedPictureSize(camera, bench.wanted()) : camera;
        platform::VideoFrame frame = platform::renderSyntheticFrame(size.width, size.height, counter++);
        if (shownSize)
            frame.sourceSize = camera;
        madeWidth = frame.width;
        bench.show(shownSize ? frame : copied(frame));
        benchmark::DoNotOptimize(bench.clip.constBits());
    }
    report(state, bench, madeWidth, std::chrono::steady_clock::now() - begin);
}

void shownSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"shown", "road"});
    for (int width : {800, 1280, 1920})
        for (int road : {0, 1})
            benchmark->Args({width, road});
    benchmark->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CameraViewMJPEG)->Apply(shownSizes);
BENCHMARK(BM_CameraViewSynthetic)->Apply(shownSizes);

} // namespace

BENCHMARK_MAIN();
