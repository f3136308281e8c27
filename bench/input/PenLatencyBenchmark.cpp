// Report-to-action latency of pen and touch input: simulated units play reports, which are read on the
// device-watch thread, go through the seam arrangers' worker threads and the event handlers, and reach the
// owner as actions. Two pens and one touch unit each send 200 reports a second, off the seam; every report moves
// its contact, so it makes exactly one move action. Reported: the 50th, 95th and 99th percentile of the latency
// (microseconds) and the number of reports that made no action.
#include "04_Quillan/CursorController/CHIDArranger.h"
#include "04_Quillan/CursorController/HIDArrangerCallback.h"
#include "04_Quillan/CursorController/HIDDevice.h"
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/SimulatedHidBackend.h"

#include "platform/input/TestDescriptors.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace testdescriptors;

namespace {

constexpr int kReportsPerSecond = 200;

// Stamps the time of every move action; other actions are left out.
class StampingOwner final : public HIDArrangerPenDevice {
public:
    explicit StampingOwner(std::size_t capacity) { m_times.reserve(capacity); }

    void contactMoveMouseToXY(std::uint32_t, std::int32_t, std::int32_t) override
    {
        const auto now = Clock::now();
        std::lock_guard lock(m_mutex);
        m_times.push_back(now);
        m_changed.notify_all();
    }
    void contactLeftMouseDownXY(std::uint32_t, std::int32_t, std::int32_t) override {}
    void contactLeftMouseUpXY(std::uint32_t, std::int32_t, std::int32_t) override {}
    void contactLeftDragMouseToXY(std::uint32_t, std::int32_t, std::int32_t) override {}
    void contactRightMouseDownXY(std::uint32_t, std::int32_t, std::int32_t) override {}
    void contactRightMouseUpXY(std::uint32_t, std::int32_t, std::int32_t) override {}
    void contactRightDragMouseToXY(std::uint32_t, std::int32_t, std::int32_t) override {}
    void contactProximityXYVendorIDProductInRange(
        std::uint32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t, bool) override
    {
    }
    bool isSystemMouseMode() override { return false; }
    bool isDriverPause() override { return false; }
    HIDDevice* hidDevice() const override { return device; }

    // Waits until `count` moves came or the time is up; answers the times of those that came.
    std::vector<Clock::time_point> waitFor(std::size_t count, Clock::duration timeout)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_times.size() >= count; });
        return m_times;
    }

    HIDDevice* device = nullptr;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_times;
};

struct Unit {
    const char* key;
    Bytes descriptor;
    std::uint8_t reportId;
    Bytes (*report)(int sequence);
};

// Positions walk across the left half of one display, far from the seam.
std::uint16_t walk(int sequence)
{
    return static_cast<std::uint16_t>(0x1000 + (sequence % 1000) * 16);
}

Bytes firstPenReport(int sequence)
{
    return vendorReport(16, {penRecord(0, walk(sequence), 0x2000, 1, 1)}, 7);
}

Bytes secondPenReport(int sequence)
{
    return vendorReport(17, {penRecord(0, walk(sequence), 0x3000, 1, 1)}, 7);
}

Bytes touchReport(int sequence)
{
    return vendorReport(18, {touchRecord({{1, kHIDFingerInRange, walk(sequence), 0x4000}}, 1, 1)}, 39);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5))];
}

void BM_ReportToActionLatency(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "quillan_bench_input";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);

    const int seconds = static_cast<int>(state.range(0));
    const int reports = kReportsPerSecond * seconds;
    HIDDisplayGeometry geometry;
    geometry.mainDisplay = {0, 0, 0x7FFF, 0x7FFF};
    publishHIDDisplayGeometry(geometry);

    std::vector<double> latencies;
    std::int64_t dropped = 0;
    for (auto _ : state) {
        platform::SimulatedHidBackend backend;
        platform::RunLoopThread watch("device watch");
        watch.start();
        CHIDArranger arranger;
        PublishedPenDeviceList devices;
        arranger.SetCallback([&devices](_HID hid) { HIDArrangerCallback(hid, devices); });
        arranger.Start();

        const std::vector<Unit> units {
            {"first pen", penDigitizer({16}, 7), 16, &firstPenReport},
            {"second pen", penDigitizer({17}, 7), 17, &secondPenReport},
            {"touch", touchScreen(1, 10, true, 39), 18, &touchReport},
        };
        std::vector<std::unique_ptr<StampingOwner>> owners;
        std::vector<std::unique_ptr<HIDDevice>> hidDevices;
        HIDArrangerPenDeviceList listed;
        for (const Unit& unit : units) {
            owners.push_back(std::make_unique<StampingOwner>(reports));
            const auto service = backend.addDevice(unit.key, unit.descriptor);
            watch.postAndWait([&] {
                hidDevices.push_back(
                    HIDDevice::initWithServiceOwnerHidArranger(backend, service, owners.back().get(), &arranger));
            });
            owners.back()->device = hidDevices.back().get();
            listed.push_back(std::shared_ptr<HIDArrangerPenDevice>(owners.back().get(), [](auto*) {}));
        }
        devices.publish(listed);

        // 200 reports a second per unit, the three units in step.
        std::vector<std::vector<Clock::time_point>> sent(units.size());
        auto next = Clock::now();
        for (int sequence = 0; sequence < reports; ++sequence) {
            std::this_thread::sleep_until(next);
            for (std::size_t u = 0; u < units.size(); ++u) {
                sent[u].push_back(Clock::now());
                backend.play(units[u].key, units[u].report(sequence));
            }
            next += std::chrono::microseconds(1000000 / kReportsPerSecond);
        }
        for (std::size_t u = 0; u < units.size(); ++u) {
            const auto moves = owners[u]->waitFor(reports, std::chrono::seconds(2));
            dropped += reports - static_cast<std::int64_t>(moves.size());
            for (std::size_t i = 0; i < moves.size(); ++i)
                latencies.push_back(std::chrono::duration<double, std::micro>(moves[i] - sent[u][i]).count());
        }
        arranger.Abort();
        hidDevices.clear();
    }
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p95_us"] = percentile(latencies, 0.95);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["reports"] = static_cast<double>(latencies.size() + dropped);
}

} // namespace

BENCHMARK(BM_ReportToActionLatency)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
