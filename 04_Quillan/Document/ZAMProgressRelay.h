#pragma once

// Thins out the progress that a worker reports on its way to the main thread. The native reader reports
// at every element end (tens of thousands for a large whiteboard) and each report handed over wakes the
// main loop: the relay lets a few pass at once and then about 30 a second, always lets through the report
// that completes the work (1.0), and drops the others. What it lets pass keeps its order, so progress that
// only grows still only grows on the main thread and ends where the worker's did.

#include <chrono>
#include <functional>
#include <mutex>

class ZAMProgressRelay {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Reports passed on per second once the first few have gone.
    static constexpr double kReportsPerSecond = 30.0;
    // Reports passed on at once, before the rate applies.
    static constexpr double kBurst = 4.0;

    explicit ZAMProgressRelay(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Any thread: whether this report is to be handed to the main thread.
    bool shouldRelay(double rate);
    // The full allowance again, for the next open or save.
    void reset();

private:
    std::mutex m_mutex;
    Clock m_clock;
    double m_allowance = kBurst;
    std::chrono::steady_clock::time_point m_lastRefill;
    bool m_refilled = false;
    double m_lastReported = -1.0;
    double m_lastRelayed = -1.0;
};
