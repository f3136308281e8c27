#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Sets (or, with no value, removes) one environment variable for the lifetime of the object and
// puts back what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_previous)
            ::setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// How many bytes the longest name in the folder may have: 255 on most file systems, fewer on some
// (fuse-overlayfs keeps room for its own prefixes: 251). Tests of the longest names shorten theirs by
// what the folder's names lack of 255 bytes.
inline std::size_t longestNameIn(const std::filesystem::path& folder)
{
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix = "quillan-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "cannot create scratch folder");
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Runs `body` in a child process that, when this process is the superuser, first becomes the user
// "nobody", so that file permissions bind it as they bind every other user (tests of permission
// failures run as the superuser in CI too). The folder, which must lie where every user can reach it
// (below the system's temporary folder), is given to that user with everything in it beforehand. The
// body answers an empty text when all its checks held, else what failed; so does the verdict.
inline ::testing::AssertionResult runAsUnprivilegedUser(
    const std::filesystem::path& folder, const std::function<std::string()>& body)
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const bool superuser = ::geteuid() == 0;
    if (superuser) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (::lchown(it->path().c_str(), uid, gid) != 0)
                return ::testing::AssertionFailure() << "cannot hand " << it->path() << " to nobody";
        }
        if (error || ::chown(folder.c_str(), uid, gid) != 0)
            return ::testing::AssertionFailure() << "cannot hand " << folder << " to nobody";
    }
    int channel[2];
    if (::pipe(channel) != 0)
        return ::testing::AssertionFailure() << "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "no child process";
    if (child == 0) {
        ::close(channel[0]);
        std::string failure;
        if (superuser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            failure = "cannot become nobody";
        } else {
            try {
                failure = body();
            } catch (const std::exception& exception) {
                failure = std::string("exception: ") + exception.what();
            }
        }
        const ssize_t written = ::write(channel[1], failure.data(), failure.size());
        ::_exit(failure.empty() && written == 0 ? 0 : 1);
    }
    ::close(channel[1]);
    std::string failure;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << (failure.empty() ? "the child process failed" : failure);
    return ::testing::AssertionSuccess();
}
