#pragma once

// The one wait of the tests on the main thread's event loop, and the pause that lets time pass with the loop
// running. Both sleep until the next event, 10 ms at most, instead of spinning: processEvents(AllEvents, N)
// returns at once when nothing is queued, and a test that spins takes the processor, the X server and the
// compositing manager from the programs it waits for. A condition is checked again no sooner than 10 ms after
// its last check began, nor sooner than four times as long as that check took: one that grabs the screen or
// asks the X server (a few milliseconds, more on a loaded machine) takes at most a fifth of the time, while a
// cheap one is still seen within 10 ms. Without an event loop (no application object) they sleep instead.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace testkit {

namespace event_loop_waits {

using Clock = std::chrono::steady_clock;

// Runs the event loop, sleeping between events, until the time; returns at once when it has passed.
inline void runUntil(Clock::time_point end)
{
    constexpr auto kLongestSleep = std::chrono::milliseconds(10);
    if (!QAbstractEventDispatcher::instance()) {
        std::this_thread::sleep_until(end);
        return;
    }
    // Wakes the loop when no event comes, so that the time is looked at.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        wake.start(std::min<std::chrono::milliseconds>(left, kLongestSleep));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace event_loop_waits

// Runs the main thread's event loop until the condition holds; false when it still does not after the given
// time (5 s unless told), checked once more at its end.
inline bool processEventsUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
    using namespace event_loop_waits;
    const auto limit = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        const auto checked = Clock::now();
        if (condition())
            return true;
        const auto now = Clock::now();
        if (now >= limit)
            return false;
        const auto spacing = std::max<Clock::duration>(std::chrono::milliseconds(10), 4 * (now - checked));
        runUntil(std::min(checked + spacing, limit));
    }
}

// Lets the time pass with the event loop running (a hand's pace between two inputs), sleeping between events.
inline void processEventsFor(int milliseconds)
{
    event_loop_waits::runUntil(event_loop_waits::Clock::now() + std::chrono::milliseconds(milliseconds));
}

} // namespace testkit
