#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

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
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        qWarning("postToMainThread: no application object, the work is dropped");
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

bool postToMainThreadAndWait(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        qWarning("postToMainThreadAndWait: no application object, the work is dropped");
        return false;
    }
    if (isMainThread()) {
        qWarning("postToMainThreadAndWait: refused on the main thread");
        return false;
    }
    auto rendezvous = std::make_shared<Rendezvous>();
    {
        auto release = std::make_shared<RendezvousRelease>(rendezvous);
        QMetaObject::invokeMethod(
            application,
            [release, rendezvous, work = std::move(work)] {
                work();
                std::lock_guard lock(rendezvous->mutex);
                rendezvous->ran = true;
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(rendezvous->mutex);
    rendezvous->finished.wait(lock, [&] { return rendezvous->done; });
    return rendezvous->ran;
}

} // namespace platform
