#pragma once

#include "platform/foundation/Value.h"

#include <chrono>
#include <mutex>

namespace platform {

// The time as the program reads it: a steady clock for intervals and time-outs, and the wall clock
// for dates. Code that measures or compares times reads them from a Clock (the timer scheduler's,
// see TimerScheduler::clock()), so tests can drive time with a VirtualClock instead of waiting.
class Clock {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    virtual SteadyTime steadyNow() const = 0;
    virtual WallTime wallNow() const = 0;

    // wallNow() as seconds since the reference date 2001-01-01 00:00:00 UTC.
    Date now() const;
    // Seconds from the reference date of the wall time.
    static Date dateFromWallTime(WallTime time);

    // The system's clocks.
    static const Clock& system();
};

// A clock that stands still until it is moved. It starts at a fixed steady time and at the wall time
// 2024-01-01 00:00:00 UTC unless told otherwise; both move together. Safe to read from any thread.
class VirtualClock : public Clock {
public:
    VirtualClock();
    SteadyTime steadyNow() const override;
    WallTime wallNow() const override;

    void advanceBy(Duration step);
    // Moves the steady time to `time` (never backwards) and the wall time by as much.
    void advanceTo(SteadyTime time);
    void setWallNow(WallTime time);

private:
    mutable std::mutex m_mutex;
    SteadyTime m_steady;
    WallTime m_wall;
};

} // namespace platform
