#pragma once

// What a failed write of a user's file means to the user, from the system's answer (an errno value): the disk or
// the user's quota is full, the place may not be written to (no permission, a file system mounted read-only),
// or anything else. Every writer tells its failures by this, so that a save's message says the same for the
// same cause whatever the format.

#include <cerrno>
#include <system_error>

namespace base {

enum class WriteFailure { None, NoSpace, NotWritable, Other };

constexpr WriteFailure writeFailureOfErrno(int error)
{
    switch (error) {
    case 0: return WriteFailure::None;
    case ENOSPC:
    case EDQUOT: return WriteFailure::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS: return WriteFailure::NotWritable;
    default: return WriteFailure::Other;
    }
}

// The same for an error code; only the system's own codes tell a cause.
inline WriteFailure writeFailureOf(const std::error_code& error)
{
    if (!error)
        return WriteFailure::None;
    const std::error_condition condition = error.default_error_condition();
    if (condition.category() != std::generic_category())
        return WriteFailure::Other;
    return writeFailureOfErrno(condition.value());
}

} // namespace base
