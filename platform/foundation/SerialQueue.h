#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// A serial work queue: one thread of its own runs the work handed to it, one piece at a time, in
// the order it was given. The queue owns its thread; destroying the queue runs the work still
// waiting and then joins the thread.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }
    // Queues `work` and returns at once; any thread.
    void async(std::function<void()> work);
    // Queues `work` and waits until it has run. Refused (false, nothing runs) on the queue's own
    // thread, where waiting for itself would never end.
    bool sync(std::function<void()> work);
    // Whether the caller runs on this queue's thread.
    bool isCurrent() const;

private:
    void run();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace platform
