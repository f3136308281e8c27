#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Work posted to one thread's event loop. A context is bound to the thread that creates it, which must run a
// Qt event loop (the application's main thread or a RunLoopThread; the application object must exist).
// Posting may happen on any thread. Destroying the context, on any thread, waits for a posted call that runs at
// that moment and drops the ones not yet run.
class ThreadContext {
public:
    ThreadContext();
    ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    void post(std::function<void()> work);
    // Runs `work` on the bound thread and returns when it ran: at once when called there, or when that thread no
    // longer runs its loop. Answers false when the work was dropped (the context or its loop went away first).
    bool performAndWait(std::function<void()> work);
    bool isCurrentThread() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// A thread with its own event loop, for the work that runs on a loop of its own (device watching,
// report reading, keep-alive timers). Socket watches and timers made on the thread run there. The owner stops
// it (or destroys it), which quits the loop and joins the thread.
class RunLoopThread {
public:
    explicit RunLoopThread(std::string name);
    ~RunLoopThread();
    RunLoopThread(const RunLoopThread&) = delete;
    RunLoopThread& operator=(const RunLoopThread&) = delete;

    // Starts the thread and returns once its loop runs. Starting a running thread does nothing.
    void start();
    // Quits the loop and joins the thread; posted work not yet run is dropped. Refused on the thread itself.
    void stop();
    bool isRunning() const;
    bool isCurrentThread() const;

    // Runs `work` on the thread; false when the thread does not run.
    bool post(std::function<void()> work);
    // Runs `work` on the thread and waits for it; refused (false) on the thread itself, false when it was dropped.
    bool postAndWait(std::function<void()> work);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Calls `readable` on the current thread's loop whenever the file descriptor has data to read. Made and
// destroyed on the same thread; the descriptor stays the caller's.
class SocketWatch {
public:
    SocketWatch(int fd, std::function<void()> readable);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;
    void setEnabled(bool enabled);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A repeating timer on the current thread's loop: `fire` runs every `interval` until the timer is destroyed.
// Made and destroyed on the same thread.
class RepeatingTimer {
public:
    RepeatingTimer(std::chrono::milliseconds interval, std::function<void()> fire);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Whether the current thread can run event-loop work (it has Qt's event dispatcher).
bool currentThreadHasEventLoop();

} // namespace platform
