/*
 * Thin helpers over the standard mutexes, condition variable and clocks; Lock passes its time-out
 * on as a deadline to MergerModuleMutexTimedLock.
 */
#include "04_Quillan/CursorController/MergeModule.h"

bool MergeModuleLock::Lock(std::uint32_t milliseconds)
{
    if (milliseconds == 0) {
        m_mutex.lock();
        return true;
    }
    return MergerModuleMutexTimedLock(
        m_mutex, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
}

void MergeModuleLock::Unlock()
{
    m_mutex.unlock();
}

bool MergeModuleEventFlag::Wait(std::uint32_t milliseconds)
{
    std::unique_lock lock(m_mutex);
    // The predicate ignores spurious wake-ups and lets a Set made before the wait count at once.
    const bool signalled =
        m_signal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; });
    m_signalled = false;
    return signalled;
}

void MergeModuleEventFlag::Set()
{
    std::lock_guard lock(m_mutex);
    // The flag doesn't count: two Sets before a Wait release one waiter.
    m_signalled = true;
    m_signal.notify_one();
}

void MergeModuleCurrentTime(std::int64_t* seconds, std::int64_t* nanoseconds)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Whole seconds are split off first, so 12.5 s gives 12 and 500000000. Either pointer may be
    // null.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(now);
    if (seconds)
        *seconds = whole.count();
    if (nanoseconds)
        *nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - whole).count();
}

bool MergerModuleMutexTimedLock(std::timed_mutex& mutex, std::chrono::steady_clock::time_point deadline)
{
    return mutex.try_lock_until(deadline);
}
