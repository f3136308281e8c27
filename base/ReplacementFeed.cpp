#include "base/ReplacementFeed.h"

#include <cerrno>
#include <fcntl.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace base {

namespace {

// Room of the pipe asked for (a writer's large writes go through in few steps); the system may give less.
constexpr int kPipeRoom = 1 << 20;
constexpr std::size_t kChunk = 256 * 1024;

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        ::close(std::exchange(descriptor, -1));
}

} // namespace

ReplacementFeed::ReplacementFeed(FileReplacement& replacement)
    : m_replacement(replacement), m_path(replacement.temporaryPath())
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    m_reading = ends[0];
    m_writing = ends[1];
    ::fcntl(m_writing, F_SETPIPE_SZ, kPipeRoom);
    const std::filesystem::path pipePath = std::filesystem::path("/proc/self/fd") / std::to_string(m_writing);
    struct stat status {};
    bool started = false;
    if (::stat(pipePath.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
        try {
            m_buffer.resize(kChunk);
            m_thread = std::thread([this] { feed(); });
            started = true;
        } catch (...) {
            // No memory or thread: the writer writes the new file itself.
        }
    }
    if (started) {
        m_path = pipePath;
    } else {
        closeDescriptor(m_writing);
        closeDescriptor(m_reading);
    }
}

ReplacementFeed::~ReplacementFeed()
{
    finish();
}

void ReplacementFeed::feed()
{
    for (;;) {
        const ssize_t got = ::read(m_reading, m_buffer.data(), m_buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // A pipe's read fails only when interrupted; any other failure ends the feed as its end does.
        if (got < 0 && !m_failed.load(std::memory_order_relaxed)) {
            m_error = std::error_code(errno, std::generic_category());
            m_failed.store(true, std::memory_order_release);
        }
        if (got <= 0)
            return;
        if (m_failed.load(std::memory_order_relaxed))
            continue;
        if (std::error_code error = m_replacement.write(std::span(m_buffer.data(), static_cast<std::size_t>(got)))) {
            m_error = error;
            m_failed.store(true, std::memory_order_release);
        }
    }
}

std::error_code ReplacementFeed::finish()
{
    // Without this process's own end the pipe ends once the writers have closed theirs.
    closeDescriptor(m_writing);
    if (m_thread.joinable())
        m_thread.join();
    closeDescriptor(m_reading);
    return m_error;
}

} // namespace base
