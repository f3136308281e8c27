/*
 * Keeps one hook for the whole process behind a mutex, with an atomic flag beside it so that a
 * write answers without taking the lock while no hook is installed.
 */
#include "base/WriteFaults.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace base {

namespace {

// The hook of the process: tests install it, every write asks it.
struct WriteFaults {
    std::mutex mutex;
    WriteFaultHook hook;
    std::atomic<bool> installed {false};
};

WriteFaults& faults()
{
    static WriteFaults instance;
    return instance;
}

} // namespace

void setWriteFaultHook(WriteFaultHook hook)
{
    WriteFaults& state = faults();
    std::lock_guard lock(state.mutex);
    // Taken before the move below, which may leave `hook` empty.
    state.installed = static_cast<bool>(hook);
    state.hook = std::move(hook);
}

std::error_code writeFault(WritePoint point, const std::filesystem::path& file, std::uintmax_t size)
{
    WriteFaults& state = faults();
    if (!state.installed.load(std::memory_order_relaxed))
        return {};
    // The hook runs on a copy, after the lock is released, so it may itself install or remove a
    // hook without deadlock.
    WriteFaultHook hook;
    {
        std::lock_guard lock(state.mutex);
        hook = state.hook;
    }
    // The hook can be removed between the flag's check and the lock, and calling an empty
    // std::function would throw.
    return hook ? hook(point, file, size) : std::error_code();
}

} // namespace base
