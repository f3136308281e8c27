#include "platform/foundation/QueuedWork.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

bool QueuedWork::post(std::function<void()>& work)
{
    std::lock_guard lock(m_mutex);
    if (!m_receiver)
        return false;
    m_work.push_back(std::move(work));
    // Posted under the lock: the receiver cannot go meanwhile, and when it goes its wake-ups go with it.
    QCoreApplication::postEvent(m_receiver, std::make_unique<QEvent>(QEvent::User).release());
    return true;
}

std::function<void()> QueuedWork::takeNext()
{
    std::lock_guard lock(m_mutex);
    if (m_work.empty())
        return {};
    std::function<void()> next = std::move(m_work.front());
    m_work.pop_front();
    return next;
}

QueuedWorkReceiver::QueuedWorkReceiver(QObject* parent, std::shared_ptr<QueuedWork> queue, std::function<void()> run)
    : QObject(parent), m_queue(std::move(queue)), m_run(std::move(run))
{
    std::lock_guard lock(m_queue->m_mutex);
    m_queue->m_receiver = this;
}

QueuedWorkReceiver::~QueuedWorkReceiver()
{
    std::deque<std::function<void()>> dropped; // goes after the lock, outside it
    std::lock_guard lock(m_queue->m_mutex);
    if (m_queue->m_receiver == this)
        m_queue->m_receiver = nullptr;
    dropped.swap(m_queue->m_work);
}

void QueuedWorkReceiver::customEvent(QEvent* /*wakeUp*/)
{
    m_run();
}

} // namespace platform
