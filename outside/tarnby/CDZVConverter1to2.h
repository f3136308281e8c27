#pragma once

// The outside conversion library libTarnby as the batch converter sees it: one class that converts an
// old-format whiteboard file (".dzv") into a new-format one (".dzv2").

#include <cstdint>
#include <filesystem>
#include <string>

#define TARNBY_EXPORT __attribute__((visibility("default")))

class TARNBY_EXPORT CDZVConverter1to2 {
public:
    CDZVConverter1to2();
    ~CDZVConverter1to2();
    CDZVConverter1to2(const CDZVConverter1to2&) = delete;
    CDZVConverter1to2& operator=(const CDZVConverter1to2&) = delete;

    // Reads `source` with `password` (UTF-8; empty: none) and writes `destination`, which must not
    // exist yet. Nothing else is written outside a private working folder that is gone afterwards.
    // Answers 1 on success, otherwise the failure's code:
    //   -203 the file needs a password and none was given, -204 the given password is wrong;
    //   -301 the source is missing or not a file, -102 it may not be read;
    //   -201 the source is not a zip package or holds no page;
    //   -303 the destination cannot be written, -302 it may not be written;
    //   -202 anything else.
    // No exception leaves the call.
    std::int32_t convertDZV(std::filesystem::path source, std::filesystem::path destination, std::string password);
};
