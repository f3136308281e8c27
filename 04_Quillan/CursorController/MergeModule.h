#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The arrangers' lock: answers whether it was taken. Time-outs run on the steady clock.
class MergeModuleLock {
public:
    // 0 waits until locked; otherwise gives up after the given milliseconds.
    bool Lock(std::uint32_t milliseconds = 0);
    void Unlock();

private:
    std::timed_mutex m_mutex;
};

// A two-state event that resets itself when a waiter takes the signal; not signalled at creation.
class MergeModuleEventFlag {
public:
    // Whether the flag was signalled within the time; takes the signal.
    bool Wait(std::uint32_t milliseconds);
    void Set();

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_signalled = false;
};

// The calendar clock, as seconds and nanoseconds.
void MergeModuleCurrentTime(std::int64_t* seconds, std::int64_t* nanoseconds);
// Takes the mutex unless the deadline passes first; answers whether it was taken.
bool MergerModuleMutexTimedLock(std::timed_mutex& mutex, std::chrono::steady_clock::time_point deadline);
