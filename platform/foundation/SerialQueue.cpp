/*
 * Runs queued functions one by one on a dedicated thread. Callers append under the mutex and
 * signal the condition variable; the loop in run() takes the oldest entry and releases the mutex
 * before calling it, so work may queue more work. Destruction sets a flag that ends the loop once
 * the queue is empty.
 */
#include "platform/foundation/SerialQueue.h"

#include <future>

#include <pthread.h>

namespace platform {

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)), m_thread([this] { run(); })
{
    // Thread names are at most 15 characters on Linux.
    pthread_setname_np(m_thread.native_handle(), m_label.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

bool SerialQueue::sync(std::function<void()> work)
{
    if (isCurrent())
        return false;
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // Capturing by reference relies on this frame waiting until the promise is set.
    async([&work, &done] {
        work();
        done.set_value();
    });
    finished.wait();
    return true;
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            // Tests the queue, not the flag: with two entries left at shutdown, both still run
            // before the thread returns.
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

} // namespace platform
