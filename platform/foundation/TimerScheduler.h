#pragma once

#include "platform/foundation/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// An armed timer. It stops when invalidated or destroyed, so the object that owns the timer owns
// its firing: a timer held by a member never fires after its owner has gone.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    // Armed: not invalidated, and a one-shot timer has not fired yet.
    virtual bool isValid() const = 0;
};

// Timers of the main thread's run loop. The work of every timer runs on the main thread; all
// operations are for the main thread too (other threads hand work over with postToMainThread).
//
// The scheduler in use is TimerScheduler::main(): the Qt one (QTimer, so timers also fire inside
// nested event loops such as modal dialogs) unless a test installs a VirtualTimerScheduler, whose
// clock and timers move only when the test advances them. Code that schedules work or reads the
// time should go through main() and its clock(), so that it runs on the virtual clock in tests.
class TimerScheduler {
public:
    using Duration = Clock::Duration;

    virtual ~TimerScheduler() = default;

    // Fires `work` after `interval`, once or (with `repeats`) every `interval` until stopped.
    [[nodiscard]] virtual std::unique_ptr<Timer> scheduledTimer(
        Duration interval, bool repeats, std::function<void()> work) = 0;
    // Runs `work` once after the delay. It cannot be cancelled: work that may outlive its object
    // must check that the object still exists (hold a weak reference).
    virtual void performAfterDelay(Duration delay, std::function<void()> work) = 0;
    // Runs `work` on the next turn of the run loop, after the events already waiting.
    void performOnNextTurn(std::function<void()> work) { performAfterDelay(Duration::zero(), std::move(work)); }

    // The clock the timers run on.
    virtual const Clock& clock() const = 0;

    // The scheduler in use. setMain(nullptr) brings back the Qt one.
    static TimerScheduler& main();
    static void setMain(TimerScheduler* scheduler);
};

// Timers on QTimer in the main thread's event loop, on the system clock. Work scheduled while no
// application object exists is dropped (a warning is logged).
class QtTimerScheduler : public TimerScheduler {
public:
    [[nodiscard]] std::unique_ptr<Timer> scheduledTimer(
        Duration interval, bool repeats, std::function<void()> work) override;
    void performAfterDelay(Duration delay, std::function<void()> work) override;
    const Clock& clock() const override { return Clock::system(); }
};

} // namespace platform
