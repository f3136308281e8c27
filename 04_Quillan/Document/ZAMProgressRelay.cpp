/*
 * Decides under one mutex which reports pass, using an allowance that refills with elapsed time
 * and loses one for each report let through.
 */
#include "04_Quillan/Document/ZAMProgressRelay.h"

#include <algorithm>

ZAMProgressRelay::ZAMProgressRelay(Clock clock) : m_clock(std::move(clock))
{
}

bool ZAMProgressRelay::shouldRelay(double rate)
{
    const std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    if (m_refilled) {
        const std::chrono::duration<double> elapsed = now - m_lastRefill;
        // A pause of 0.1 s adds 3 reports, capped at 4; a clock that steps back adds nothing.
        m_allowance = std::min(kBurst, m_allowance + std::max(0.0, elapsed.count()) * kReportsPerSecond);
    }
    m_lastRefill = now;
    m_refilled = true;

    const double previous = m_lastReported;
    m_lastReported = rate;
    bool relay = false;
    if (rate >= 1.0) {
        // The report that completes the work always reaches the window, once.
        relay = previous < 1.0;
    } else if (rate != m_lastRelayed && m_allowance >= 1.0) {
        relay = true;
    }
    if (relay) {
        // The completing report may pass with less than 1 left, so 0.4 becomes 0 and not -0.6.
        m_allowance = std::max(0.0, m_allowance - 1.0);
        m_lastRelayed = rate;
    }
    return relay;
}

void ZAMProgressRelay::reset()
{
    const std::lock_guard lock(m_mutex);
    m_allowance = kBurst;
    m_refilled = false;
    m_lastReported = -1.0;
    m_lastRelayed = -1.0;
}
