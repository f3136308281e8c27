#pragma once

// Chooses the names under which the files of a folder go into the save folder without clashing with
// anything there: one number n for all of them ("plan.dzv2", "plan(1).dzv2", ...), the smallest from
// the first one tried up to the limit at which no name exists yet.

#include "DZVConverter/DZVConverter/Output Path Validator/AlternateFileNameGenerationError.h"

#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class AlternateFileNameGenerator {
public:
    // (item of the source folder, its place in the save folder), in the order of the listing.
    using PathPair = std::pair<std::filesystem::path, std::filesystem::path>;

    explicit AlternateFileNameGenerator(std::uint64_t limit) : counterLimit(limit) {}

    // The pairs for every item of `sourceDir`, with the smallest n from `firstNumber` on (stored in
    // `*number` when given); nothing when either is not an existing folder's file URL, the source
    // folder is empty or unreadable, a name is empty, or no n up to the limit is free of clashes.
    std::optional<std::vector<PathPair>> generateAlternatePaths(const QUrl& sourceDir, const QUrl& saveDir,
        std::uint64_t firstNumber = 0, std::uint64_t* number = nullptr) const;

    // The names carrying n: "base(n).extension" ("base.extension" for n 0; "notes" gives "notes.").
    static std::variant<std::vector<std::string>, AlternateFileNameGenerationError> addBracket(
        const std::vector<std::string>& names, std::uint64_t number);
    // Whether none of the names exists in the folder (as an item of any kind).
    static bool isPlacable(const std::vector<std::string>& fileNames, const std::filesystem::path& folder);

    const std::uint64_t counterLimit;
};
