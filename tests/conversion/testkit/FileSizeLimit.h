#pragma once

// Makes every write that would grow a file of this process beyond a size fail (RLIMIT_FSIZE, EFBIG), for
// the object's lifetime: a disk-full failure that no user, root included, is exempt from. The signal such
// a write raises is ignored meanwhile. Header only, standard library and POSIX:
//   testkit::FileSizeLimit limit(16); // writes past the 16th byte of any file fail

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

namespace testkit {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
            throw std::runtime_error("cannot read the file size limit");
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            throw std::runtime_error("cannot set the file size limit");
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous {};
    void (*m_previousSignal)(int) = SIG_DFL;
};

} // namespace testkit
