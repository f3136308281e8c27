#pragma once

// A path for a writer that takes only a file name (a plug-in told "write the file at this path"), whose bytes
// reach a replacement's new file through this process's own writes (FileReplacement::write). A write that fails
// fails here, with the file system's answer (a full disk or quota, a read-only file system), which a writer
// that opens the new file by its name keeps to itself: its status says at most that the file could not be
// written, and by then the space it used is allocated, so a later probe of the file may well succeed.
//
// The path is that of a pipe ("/proc/self/fd/<n>"), which a thread of the feed reads to its end, writing the
// bytes into the new file in order. After a failed write it goes on reading and drops the rest, so the writer
// is never held up. Where no pipe or thread can be had, or the pipe cannot be reached by a path, the path is
// the new file's own and the writer's failures are not seen here.
//
// C++ standard library and POSIX (Linux) only.

#include "base/FileReplacement.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

class ReplacementFeed {
public:
    // Starts feeding the new file of `replacement`, which outlives the feed and is not written otherwise until
    // finish() has answered.
    explicit ReplacementFeed(FileReplacement& replacement);
    // Waits as finish() does, when it was not called.
    ~ReplacementFeed();
    ReplacementFeed(const ReplacementFeed&) = delete;
    ReplacementFeed& operator=(const ReplacementFeed&) = delete;

    // The path to hand to the writer.
    const std::filesystem::path& path() const { return m_path; }
    // A write into the new file has failed: what comes after it is dropped, and the writer may as well stop.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // Waits until the writers that opened the path have closed it and what they wrote is in the new file (or
    // dropped after a failure); the file system's answer to the first failed write, none when all was written.
    // The writers must have closed the path or be about to.
    std::error_code finish();

private:
    // The thread's work: reads the pipe to its end and writes what comes into the new file.
    void feed();

    FileReplacement& m_replacement;
    std::filesystem::path m_path;
    int m_reading = -1;
    // This process's own end for writing, which keeps the path open until finish().
    int m_writing = -1;
    std::vector<std::uint8_t> m_buffer;
    std::atomic<bool> m_failed {false};
    // Set by the thread; read after it was joined.
    std::error_code m_error;
    std::thread m_thread;
};

} // namespace base
