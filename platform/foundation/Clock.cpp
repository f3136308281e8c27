/*
 * Supplies the real clocks of the system and a clock that moves only when told to. Dates are
 * worked out from the wall time alone, through the same conversion for either clock. The movable
 * clock guards both of its times with one mutex, so an advance changes them as one step.
 */
#include "platform/foundation/Clock.h"

namespace platform {

namespace {

// 2001-01-01 00:00:00 UTC in Unix time.
constexpr std::chrono::seconds kReferenceDateSinceEpoch {978307200};
// 2024-01-01 00:00:00 UTC in Unix time.
constexpr std::chrono::seconds kVirtualWallStart {1704067200};

class SystemClock : public Clock {
public:
    SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

} // namespace

Date Clock::now() const
{
    return dateFromWallTime(wallNow());
}

Date Clock::dateFromWallTime(WallTime time)
{
    // Counts in double seconds, so fractions survive and times before 2001 come out negative.
    // 2024-01-01 gives 1704067200 - 978307200 = 725760000.
    const std::chrono::duration<double> sinceEpoch = time.time_since_epoch();
    return Date {sinceEpoch.count() - std::chrono::duration<double>(kReferenceDateSinceEpoch).count()};
}

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}

VirtualClock::VirtualClock() : m_steady(std::chrono::hours(1)), m_wall(kVirtualWallStart)
{
}

Clock::SteadyTime VirtualClock::steadyNow() const
{
    std::lock_guard lock(m_mutex);
    return m_steady;
}

Clock::WallTime VirtualClock::wallNow() const
{
    std::lock_guard lock(m_mutex);
    return m_wall;
}

void VirtualClock::advanceBy(Duration step)
{
    // Zero and negative steps are ignored, which keeps the steady time from running backwards.
    if (step <= Duration::zero())
        return;
    std::lock_guard lock(m_mutex);
    m_steady += step;
    m_wall += std::chrono::duration_cast<WallTime::duration>(step);
}

void VirtualClock::advanceTo(SteadyTime time)
{
    std::lock_guard lock(m_mutex);
    if (time <= m_steady)
        return;
    // The wall step is measured from the old steady time, so it must come before the assignment
    // below.
    m_wall += std::chrono::duration_cast<WallTime::duration>(time - m_steady);
    m_steady = time;
}

void VirtualClock::setWallNow(WallTime time)
{
    std::lock_guard lock(m_mutex);
    m_wall = time;
}

} // namespace platform
