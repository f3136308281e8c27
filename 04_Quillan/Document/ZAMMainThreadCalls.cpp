/*
 * Queues calls under a mutex and posts one event when the queue stops being empty; the handler
 * takes the whole batch and runs it in order.
 */
#include "04_Quillan/Document/ZAMMainThreadCalls.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <utility>

void ZAMMainThreadCalls::post(Call call)
{
    if (!QCoreApplication::instance())
        return;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // One wake-up is pending as long as calls are waiting.
        wake = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    if (wake)
        QCoreApplication::postEvent(this, std::make_unique<QEvent>(QEvent::User).release());
}

void ZAMMainThreadCalls::customEvent(QEvent* /*event*/)
{
    std::vector<Call> calls;
    {
        std::lock_guard lock(m_mutex);
        // Taken out so the calls run unlocked: one that posts again would otherwise deadlock, and
        // now triggers a fresh wake-up.
        calls.swap(m_calls);
    }
    for (const Call& call : calls)
        call(m_document);
}
