/*
 * Keeps pending work in a map ordered by due time and then sequence number, and runs it from
 * advanceBy as the virtual clock moves. Plain delays and timers both go through schedule, whose id
 * a timer handle uses later to cancel or find its entry. Handles reach the scheduler through a
 * shared cell that its destructor sets to null.
 */
#include "platform/foundation/VirtualTimerScheduler.h"

#include <algorithm>

namespace platform {

class VirtualTimerScheduler::VirtualTimer : public Timer {
public:
    VirtualTimer(std::weak_ptr<VirtualTimerScheduler*> scheduler, std::uint64_t id)
        : m_scheduler(std::move(scheduler)), m_id(id)
    {
    }
    ~VirtualTimer() override { invalidate(); }
    void invalidate() override
    {
        if (auto scheduler = m_scheduler.lock(); scheduler && *scheduler)
            (*scheduler)->cancel(m_id);
    }
    bool isValid() const override
    {
        auto scheduler = m_scheduler.lock();
        return scheduler && *scheduler && (*scheduler)->contains(m_id);
    }

private:
    std::weak_ptr<VirtualTimerScheduler*> m_scheduler;
    std::uint64_t m_id;
};

VirtualTimerScheduler::VirtualTimerScheduler() : m_self(std::make_shared<VirtualTimerScheduler*>(this))
{
}

VirtualTimerScheduler::~VirtualTimerScheduler()
{
    *m_self = nullptr;
}

std::unique_ptr<Timer> VirtualTimerScheduler::scheduledTimer(
    Duration interval, bool repeats, std::function<void()> work)
{
    return std::make_unique<VirtualTimer>(m_self, schedule(interval, repeats, std::move(work)));
}

void VirtualTimerScheduler::performAfterDelay(Duration delay, std::function<void()> work)
{
    schedule(delay, false, std::move(work));
}

std::uint64_t VirtualTimerScheduler::schedule(Duration delay, bool repeats, std::function<void()> work)
{
    const Duration interval = std::max(delay, Duration::zero());
    const std::uint64_t id = m_nextSequence++;
    // A repeating timer of interval 0 would fire forever within one step: it waits at least 1 ns.
    const Duration firstDelay = repeats ? std::max(interval, Duration(1)) : interval;
    m_entries.emplace(Key {m_clock.steadyNow() + firstDelay, id}, Entry {id, interval, repeats, std::move(work)});
    return id;
}

void VirtualTimerScheduler::cancel(std::uint64_t id)
{
    // Matches the entry's id and not its key: a re-armed timer has a newer sequence number in its
    // key than the id its handle holds.
    std::erase_if(m_entries, [id](const auto& entry) { return entry.second.id == id; });
}

bool VirtualTimerScheduler::contains(std::uint64_t id) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [id](const auto& entry) { return entry.second.id == id; });
}

void VirtualTimerScheduler::advanceBy(Duration step)
{
    const Clock::SteadyTime end = m_clock.steadyNow() + std::max(step, Duration::zero());
    while (!m_entries.empty() && m_entries.begin()->first.first <= end) {
        auto first = m_entries.begin();
        const Clock::SteadyTime due = first->first.first;
        // Taken out of the map before the work runs, as the work may itself schedule or cancel. A
        // one-shot timer is therefore no longer valid inside its own work.
        Entry entry = std::move(first->second);
        m_entries.erase(first);
        m_clock.advanceTo(due);
        if (entry.repeats) {
            // Re-armed before it runs under the same id, so the work can invalidate its own timer.
            const Duration next = std::max(entry.interval, Duration(1));
            // Counted from the due time, not the end of the step: from 0, an interval of 10 and a
            // step of 25 fire at 10 and 20 and leave 30 waiting. The work is copied, so cancelling
            // the timer doesn't destroy the function being run.
            m_entries.emplace(Key {due + next, m_nextSequence++}, Entry {entry.id, entry.interval, true, entry.work});
        }
        entry.work();
    }
    m_clock.advanceTo(end);
}

} // namespace platform
