#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// The work handed to the main thread and not run yet. It is handed over under this mutex, and Qt's event queue
// only wakes the main thread with an event that carries nothing, one event per piece of work. So what a thread
// did before it handed work over happens before the work runs, visibly to ThreadSanitizer as well, which
// cannot see Qt's own locking; and the work runs in the order it came, also from a nested event loop.
struct MainThreadQueue {
    std::mutex mutex;
    QObject* receiver = nullptr; // the application's receiver while it lives
    std::deque<std::function<void()>> work;
};

std::shared_ptr<MainThreadQueue> mainThreadQueue()
{
    static const auto queue = std::make_shared<MainThreadQueue>();
    return queue;
}

// A child of the application object, on the main thread: runs one piece of work per wake-up. When the
// application goes, the work not run yet is dropped with it.
class MainThreadReceiver : public QObject {
public:
    MainThreadReceiver(QCoreApplication* application, std::shared_ptr<MainThreadQueue> queue)
        : QObject(application), m_queue(std::move(queue))
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->receiver = this;
    }
    ~MainThreadReceiver() override
    {
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(m_queue->mutex);
        m_queue->receiver = nullptr;
        dropped.swap(m_queue->work);
    }
    MainThreadReceiver(const MainThreadReceiver&) = delete;
    MainThreadReceiver& operator=(const MainThreadReceiver&) = delete;

protected:
    void customEvent(QEvent* /*wakeUp*/) override
    {
        std::function<void()> next;
        {
            std::lock_guard lock(m_queue->mutex);
            if (m_queue->work.empty())
                return;
            next = std::move(m_queue->work.front());
            m_queue->work.pop_front();
        }
        next();
    }

private:
    std::shared_ptr<MainThreadQueue> m_queue;
};

// Every application object gets its receiver while it is made, on the main thread.
void makeMainThreadReceiver()
{
    // Owned by the application object, its parent.
    std::make_unique<MainThreadReceiver>(QCoreApplication::instance(), mainThreadQueue()).release();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(makeMainThreadReceiver)

namespace {

// The state of one post-and-wait: done once the queued work has run or has been dropped unrun.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ran = false;
};

// Owned by the queued work only: when the work object goes (after running, or dropped with the
// application object), the waiting thread is released.
class RendezvousRelease {
public:
    explicit RendezvousRelease(std::shared_ptr<Rendezvous> rendezvous) : m_rendezvous(std::move(rendezvous)) {}
    ~RendezvousRelease()
    {
        std::lock_guard lock(m_rendezvous->mutex);
        m_rendezvous->done = true;
        m_rendezvous->finished.notify_all();
    }
    RendezvousRelease(const RendezvousRelease&) = delete;
    RendezvousRelease& operator=(const RendezvousRelease&) = delete;

private:
    std::shared_ptr<Rendezvous> m_rendezvous;
};

} // namespace

bool isMainThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void postToMainThread(std::function<void()> work)
{
    const std::shared_ptr<MainThreadQueue> queue = mainThreadQueue();
    std::unique_lock lock(queue->mutex);
    if (!queue->receiver) {
        lock.unlock();
        qWarning("postToMainThread: no application object, the work is dropped");
        return; // the work goes here, outside the lock
    }
    queue->work.push_back(std::move(work));
    // Posted under the lock: the receiver cannot go meanwhile, and when it goes its wake-ups go with it.
    QCoreApplication::postEvent(queue->receiver, std::make_unique<QEvent>(QEvent::User).release());
}

bool postToMainThreadAndWait(std::function<void()> work)
{
    if (isMainThread()) {
        qWarning("postToMainThreadAndWait: refused on the main thread");
        return false;
    }
    auto rendezvous = std::make_shared<Rendezvous>();
    {
        auto release = std::make_shared<RendezvousRelease>(rendezvous);
        postToMainThread([release, rendezvous, work = std::move(work)] {
            work();
            std::lock_guard lock(rendezvous->mutex);
            rendezvous->ran = true;
        });
    }
    std::unique_lock lock(rendezvous->mutex);
    rendezvous->finished.wait(lock, [&] { return rendezvous->done; });
    return rendezvous->ran;
}

} // namespace platform
