#include "platform/foundation/MainThread.h"

#include "platform/foundation/QueuedWork.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// The work handed to the main thread and not run yet (see QueuedWork).
std::shared_ptr<QueuedWork> mainThreadQueue()
{
    static const auto queue = std::make_shared<QueuedWork>();
    return queue;
}

// Every application object gets its receiver while it is made, on the main thread: a child of the application
// object that runs one piece of work per wake-up. When the application goes, the work not run yet is dropped
// with it.
void makeMainThreadReceiver()
{
    const std::shared_ptr<QueuedWork> queue = mainThreadQueue();
    // Owned by the application object, its parent.
    std::make_unique<QueuedWorkReceiver>(QCoreApplication::instance(), queue, [queue] {
        if (const std::function<void()> next = queue->takeNext())
            next();
    }).release();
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
    if (!mainThreadQueue()->post(work))
        qWarning("postToMainThread: no application object, the work is dropped");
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
