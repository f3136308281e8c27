/*
 * Holds one of two causes in a variant, each with the value that its message shows.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// The failures of choosing collision-free names.
struct AlternateFileNameGenerationError {
    struct internalCounterOverflow {
        std::uint64_t limit;
    };
    struct invalidSourceFile {
        std::string name;
    };
    std::variant<internalCounterOverflow, invalidSourceFile> reason;

    std::string localizedDescription() const
    {
        if (const auto* overflow = std::get_if<internalCounterOverflow>(&reason))
            return "Internal counter overflow! Limit: " + std::to_string(overflow->limit);
        // std::get throws on any other alternative, so a third cause would need its own branch
        // before this line.
        return "Invalid source file name: '" + std::get<invalidSourceFile>(reason).name + "'";
    }
};
