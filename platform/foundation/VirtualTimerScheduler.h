#pragma once

#include "platform/foundation/ScopedInstallation.h"
#include "platform/foundation/TimerScheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace platform {

// A timer scheduler on a virtual clock, for tests: nothing fires until the test moves time on.
// advanceBy fires every timer that falls due within the step in the order of its due time (equal
// times in the order they were scheduled), with the clock showing that due time while the work
// runs; work scheduled meanwhile takes part when it falls due within the step. Work of the next
// turn (delay 0) runs at the current time by runDueWork or by any advance. The thread that uses
// it plays the main thread.
class VirtualTimerScheduler : public TimerScheduler {
public:
    VirtualTimerScheduler();
    ~VirtualTimerScheduler() override;
    VirtualTimerScheduler(const VirtualTimerScheduler&) = delete;
    VirtualTimerScheduler& operator=(const VirtualTimerScheduler&) = delete;

    [[nodiscard]] std::unique_ptr<Timer> scheduledTimer(
        Duration interval, bool repeats, std::function<void()> work) override;
    void performAfterDelay(Duration delay, std::function<void()> work) override;
    const Clock& clock() const override { return m_clock; }
    VirtualClock& virtualClock() { return m_clock; }

    void advanceBy(Duration step);
    // Runs what is due at the current time, including what that work schedules for now.
    void runDueWork() { advanceBy(Duration::zero()); }
    // Timers and delayed work waiting to fire.
    std::size_t pendingCount() const { return m_entries.size(); }

private:
    struct Entry {
        std::uint64_t id = 0;
        Duration interval {};
        bool repeats = false;
        std::function<void()> work;
    };
    class VirtualTimer;
    using Key = std::pair<Clock::SteadyTime, std::uint64_t>;

    std::uint64_t schedule(Duration delay, bool repeats, std::function<void()> work);
    void cancel(std::uint64_t id);
    bool contains(std::uint64_t id) const;

    VirtualClock m_clock;
    std::map<Key, Entry> m_entries;
    std::uint64_t m_nextSequence = 1;
    // Cleared when the scheduler goes, so timers that outlive it do nothing.
    std::shared_ptr<VirtualTimerScheduler*> m_self;
};

// Installs a scheduler as TimerScheduler::main() for the lifetime of the object.
using ScopedMainTimerScheduler = ScopedInstallation<TimerScheduler, &TimerScheduler::setMain>;

} // namespace platform
