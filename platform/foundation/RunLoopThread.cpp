#include "platform/foundation/RunLoopThread.h"

#include "platform/foundation/QueuedWork.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <future>
#include <mutex>

namespace platform {

namespace {

// Tells a waiting thread that posted work ran or was dropped: the guard's copies travel with the work, and the
// last one to go (after the run, or with the dropped work) signals.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool ran = false;

    bool wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return finished; });
        return ran;
    }
};

struct CompletionGuard {
    std::shared_ptr<Completion> completion = std::make_shared<Completion>();
    ~CompletionGuard()
    {
        std::lock_guard lock(completion->mutex);
        completion->finished = true;
        completion->changed.notify_all();
    }
};

std::function<void()> tracked(std::function<void()> work, std::shared_ptr<Completion>& completion)
{
    auto guard = std::make_shared<CompletionGuard>();
    completion = guard->completion;
    return [guard, work = std::move(work)] {
        work();
        std::lock_guard lock(guard->completion->mutex);
        guard->completion->ran = true;
    };
}

} // namespace

struct ThreadContext::Impl {
    // The work posted to the context, run by the receiver on the bound thread (the main thread's pattern).
    std::shared_ptr<QueuedWork> queue = std::make_shared<QueuedWork>();
    QueuedWorkReceiver* receiver = nullptr;
    QPointer<QThread> thread;
    std::recursive_mutex mutex; // held while posted work runs; the owner takes it to end the context
    bool alive = true;

    // Runs the next piece of posted work while the context lives; the work goes after the lock.
    void runNext()
    {
        const std::function<void()> next = queue->takeNext();
        if (!next)
            return;
        std::lock_guard lock(mutex);
        if (alive)
            next();
    }
};

ThreadContext::ThreadContext() : m_impl(std::make_shared<Impl>())
{
    // Deleted on its own thread after the context ends; the work it did not run yet goes with it.
    m_impl->receiver = new QueuedWorkReceiver(nullptr, m_impl->queue, [impl = m_impl] { impl->runNext(); });
    m_impl->thread = QThread::currentThread();
}

ThreadContext::~ThreadContext()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->alive = false;
    }
    // Deferred even on its own thread: the context may end inside one of its own calls, which Qt is still
    // delivering to the receiver. Calls still queued find the context ended and do nothing.
    if (!m_impl->thread || m_impl->thread->isFinished())
        delete m_impl->receiver;
    else
        m_impl->receiver->deleteLater();
}

void ThreadContext::post(std::function<void()> work)
{
    m_impl->queue->post(work);
}

bool ThreadContext::performAndWait(std::function<void()> work)
{
    if (isCurrentThread() || !m_impl->thread || !m_impl->thread->isRunning()) {
        work();
        return true;
    }
    std::shared_ptr<Completion> completion;
    post(tracked(std::move(work), completion));
    return completion->wait();
}

bool ThreadContext::isCurrentThread() const
{
    return QThread::currentThread() == m_impl->thread;
}

struct RunLoopThread::Impl {
    class Thread : public QThread {
    public:
        explicit Thread(Impl& owner) : m_owner(owner) {}

    protected:
        void run() override
        {
            ThreadContext context;
            {
                std::lock_guard lock(m_owner.mutex);
                m_owner.context = &context;
            }
            m_owner.started.set_value();
            exec();
            std::lock_guard lock(m_owner.mutex);
            m_owner.context = nullptr;
        }

    private:
        Impl& m_owner;
    };

    explicit Impl(std::string threadName) : name(std::move(threadName)), thread(*this) {}

    std::string name;
    Thread thread;
    mutable std::mutex mutex;
    ThreadContext* context = nullptr; // the thread's own context while its loop may run
    std::promise<void> started;
};

RunLoopThread::RunLoopThread(std::string name) : m_impl(std::make_unique<Impl>(std::move(name)))
{
}

RunLoopThread::~RunLoopThread()
{
    stop();
}

void RunLoopThread::start()
{
    if (m_impl->thread.isRunning())
        return;
    m_impl->started = std::promise<void>();
    auto started = m_impl->started.get_future();
    m_impl->thread.setObjectName(QString::fromStdString(m_impl->name));
    m_impl->thread.start();
    started.wait();
}

void RunLoopThread::stop()
{
    if (isCurrentThread())
        return;
    m_impl->thread.quit();
    m_impl->thread.wait();
    // The thread's last step took this mutex; taking it here orders that step before whatever follows the stop
    // also for ThreadSanitizer, which cannot see Qt's own join.
    const std::lock_guard lock(m_impl->mutex);
}

bool RunLoopThread::isRunning() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->context != nullptr;
}

bool RunLoopThread::isCurrentThread() const
{
    return QThread::currentThread() == &m_impl->thread;
}

bool RunLoopThread::post(std::function<void()> work)
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->context)
        return false;
    m_impl->context->post(std::move(work));
    return true;
}

bool RunLoopThread::postAndWait(std::function<void()> work)
{
    if (isCurrentThread())
        return false;
    std::shared_ptr<Completion> completion;
    if (!post(tracked(std::move(work), completion)))
        return false;
    return completion->wait();
}

struct SocketWatch::Impl {
    std::unique_ptr<QSocketNotifier> notifier;
};

SocketWatch::SocketWatch(int fd, std::function<void()> readable) : m_impl(std::make_unique<Impl>())
{
    m_impl->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(
        m_impl->notifier.get(), &QSocketNotifier::activated, [readable = std::move(readable)] { readable(); });
}

SocketWatch::~SocketWatch() = default;

void SocketWatch::setEnabled(bool enabled)
{
    m_impl->notifier->setEnabled(enabled);
}

struct RepeatingTimer::Impl {
    QTimer timer;
};

RepeatingTimer::RepeatingTimer(std::chrono::milliseconds interval, std::function<void()> fire)
    : m_impl(std::make_unique<Impl>())
{
    QObject::connect(&m_impl->timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    m_impl->timer.start(interval);
}

RepeatingTimer::~RepeatingTimer() = default;

bool currentThreadHasEventLoop()
{
    return QCoreApplication::instance() && QAbstractEventDispatcher::instance(QThread::currentThread());
}

} // namespace platform
