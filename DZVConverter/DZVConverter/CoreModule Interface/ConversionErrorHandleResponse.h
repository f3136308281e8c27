#pragma once

#include <string>

// The answer to a failed conversion attempt: convert the file again with a password, leave the file,
// or end the run.
struct ConversionErrorHandleResponse {
    enum class Kind { Retry, Skip, Abort };

    Kind kind = Kind::Skip;
    std::string password; // of Retry; may be empty

    static ConversionErrorHandleResponse Retry(std::string password) { return {Kind::Retry, std::move(password)}; }
    static ConversionErrorHandleResponse Skip() { return {Kind::Skip, {}}; }
    static ConversionErrorHandleResponse Abort() { return {Kind::Abort, {}}; }
};
