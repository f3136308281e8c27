/*
 * Runs delayed and repeating work on Qt's event loop, behind a scheduler that can be swapped for
 * the whole process. main() answers the installed scheduler or else a Qt one; its scheduledTimer()
 * hands out a QtTimer that its owner can stop, while performAfterDelay() leaves the work with Qt.
 * The work of a timer may destroy that timer, and the shared flag and firing mark in QtTimer serve
 * that case.
 */
#include "platform/foundation/TimerScheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace platform {

namespace {

std::atomic<TimerScheduler*>& installedScheduler()
{
    static std::atomic<TimerScheduler*> scheduler {nullptr};
    return scheduler;
}

// Whole milliseconds for QTimer, rounded up so that a timer never fires early.
int timerMilliseconds(TimerScheduler::Duration duration)
{
    if (duration <= TimerScheduler::Duration::zero())
        return 0;
    // 1.2 ms becomes 2 ms. The clamp that follows keeps durations beyond about 24.8 days from
    // overflowing QTimer's int.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::min<long long>(milliseconds, std::numeric_limits<int>::max()));
}

class QtTimer : public Timer {
public:
    QtTimer(TimerScheduler::Duration interval, bool repeats, std::function<void()> work)
        : m_timer(std::make_unique<QTimer>()), m_work(std::move(work)), m_alive(std::make_shared<bool>(true))
    {
        // Qt's default coarse timers may be off by about 5 percent, early as well as late.
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeats);
        m_timer->setInterval(timerMilliseconds(interval));
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { fire(); });
        m_timer->start();
    }
    ~QtTimer() override
    {
        *m_alive = false;
        m_timer->stop();
        // A timer destroyed by its own work is deleted once its signal has returned.
        if (m_firing)
            m_timer.release()->deleteLater();
    }
    void invalidate() override { m_timer->stop(); }
    bool isValid() const override { return m_timer->isActive(); }

private:
    void fire()
    {
        // The work may destroy this object: only the shared flag is read after it.
        const std::shared_ptr<bool> alive = m_alive;
        // The copy keeps the callable and its captures alive during the call, since destroying
        // this object destroys m_work.
        const std::function<void()> work = m_work;
        m_firing = true;
        work();
        if (*alive)
            m_firing = false;
    }

    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_work;
    std::shared_ptr<bool> m_alive;
    bool m_firing = false;
};

} // namespace

TimerScheduler& TimerScheduler::main()
{
    if (TimerScheduler* installed = installedScheduler().load())
        return *installed;
    static QtTimerScheduler qtScheduler;
    return qtScheduler;
}

// Only the pointer is stored: the caller keeps ownership and must keep the scheduler alive while
// it is installed.
void TimerScheduler::setMain(TimerScheduler* scheduler)
{
    installedScheduler().store(scheduler);
}

std::unique_ptr<Timer> QtTimerScheduler::scheduledTimer(Duration interval, bool repeats, std::function<void()> work)
{
    return std::make_unique<QtTimer>(interval, repeats, std::move(work));
}

void QtTimerScheduler::performAfterDelay(Duration delay, std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        qWarning("performAfterDelay: no application object, the work is dropped");
        return;
    }
    // With the application as context, the work runs in its thread and is discarded if the
    // application goes first.
    QTimer::singleShot(timerMilliseconds(delay), Qt::PreciseTimer, application, std::move(work));
}

} // namespace platform
