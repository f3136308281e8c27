#include "platform/ui/CaptureBackend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <ctime>

namespace {

double threadProcessorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The capture's wait lets the windows below repaint: timers and posted events run meanwhile, it lasts its whole
// time, and it sleeps between events instead of taking the processor the X server and the compositing manager
// repaint with.
TEST(QtCaptureBackendTest, TheWaitRunsTimersForItsWholeTimeAndSleepsBetweenEvents)
{
    platform::QtCaptureBackend backend;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });

    QElapsedTimer clock;
    clock.start();
    const double processorBefore = threadProcessorSeconds();
    backend.waitWithoutUserInput(std::chrono::milliseconds(600));
    const double processor = threadProcessorSeconds() - processorBefore;
    const qint64 waited = clock.elapsed();

    EXPECT_TRUE(posted);
    EXPECT_GE(ticks, 5) << "timers did not run during the wait";
    EXPECT_GE(waited, 600);
    // A spinning wait costs its whole time in processor time; a sleeping one, a few milliseconds.
    EXPECT_LT(processor, 0.2) << "the wait of " << waited << " ms took " << processor << " s of processor time";
}

} // namespace
