#pragma once

// Work handed to the event loop of one thread (the main thread's hand-off, a thread context). The work waits
// in this queue under its own mutex, and Qt's event queue only wakes the receiver on that thread with an
// event that carries nothing, one event per piece of work. So what a thread did before it handed work over
// happens before the work runs, visibly to ThreadSanitizer as well, which cannot see Qt's own locking; and the
// work runs in the order it came, also from a nested event loop. Internal to platform/foundation.

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class QueuedWork {
public:
    // Appends the work and wakes the receiver; false (the work untouched) while none is attached.
    bool post(std::function<void()>& work);
    // The next piece of work, or an empty function.
    std::function<void()> takeNext();

private:
    friend class QueuedWorkReceiver;
    std::mutex m_mutex;
    QObject* m_receiver = nullptr;
    std::deque<std::function<void()>> m_work;
};

// The receiver of a queue's wake-ups, on the thread that runs the work: attached while it lives, it calls
// `run` with each wake-up. When it goes, the work not run yet is dropped with it.
class QueuedWorkReceiver : public QObject {
public:
    QueuedWorkReceiver(QObject* parent, std::shared_ptr<QueuedWork> queue, std::function<void()> run);
    ~QueuedWorkReceiver() override;
    QueuedWorkReceiver(const QueuedWorkReceiver&) = delete;
    QueuedWorkReceiver& operator=(const QueuedWorkReceiver&) = delete;

protected:
    void customEvent(QEvent* wakeUp) override;

private:
    std::shared_ptr<QueuedWork> m_queue;
    std::function<void()> m_run;
};

} // namespace platform
