#pragma once

#include <string>

namespace platform {

// Describes why an operation failed: a domain naming the family of failures, a code within that
// domain and a text for logs. Operations that can fail take an `Error*` (which may be null) and fill
// it only when they fail.
struct Error {
    std::string domain;
    long code = 0;
    std::string description;

    friend bool operator==(const Error&, const Error&) = default;
};

// Domain of failures that come from the operating system; the code is the errno value.
inline constexpr const char* kPOSIXErrorDomain = "POSIX";

inline Error makeError(std::string domain, long code, std::string description)
{
    return Error {std::move(domain), code, std::move(description)};
}

// Stores `value` in `*out` when the caller asked for the error (out is not null).
inline void setError(Error* out, Error value)
{
    if (out)
        *out = std::move(value);
}

} // namespace platform
