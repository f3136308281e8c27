#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

// Lets a log line through at most once per period (one second unless given), so that input from outside (a
// device, a peer) cannot flood the log. Safe to use from any thread.
class LogThrottle {
public:
    explicit LogThrottle(std::chrono::steady_clock::duration period = std::chrono::seconds(1)) : m_period(period) {}

    bool allow()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        auto last = m_last.load(std::memory_order_relaxed);
        while (last == kNever || now - last >= m_period.count()) {
            if (m_last.compare_exchange_weak(last, now, std::memory_order_relaxed))
                return true;
        }
        return false;
    }

private:
    static constexpr std::int64_t kNever = INT64_MIN;
    std::chrono::steady_clock::duration m_period;
    std::atomic<std::int64_t> m_last {kNever};
};

} // namespace platform
