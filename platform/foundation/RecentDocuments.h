#pragma once

#include "platform/foundation/Error.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <vector>

namespace platform {

// The user's recent documents: absolute file paths, newest first, each at most once, at most
// `maximumCount` of them. The list is read from its file when the store is made and written
// back (atomically, as an XML property list holding an array of path strings) after every
// change, so it survives a restart. A missing, unreadable or malformed file reads as an empty
// list; entries that are not absolute path strings are dropped. Paths that are not UTF-8 are
// listed for the session only, since the file holds UTF-8 text. A change that cannot be written
// still holds in memory. Any thread may use the store.
class RecentDocuments {
public:
    static constexpr std::size_t kDefaultMaximumCount = 10;
    static constexpr const char* kFileName = "RecentDocuments.plist";

    // The list's file in the user's data folder: $XDG_DATA_HOME when it names an absolute path,
    // else ".local/share" in the home folder; then the product's bundle identifier.
    static std::filesystem::path defaultFilePath();

    explicit RecentDocuments(
        std::filesystem::path filePath = defaultFilePath(), std::size_t maximumCount = kDefaultMaximumCount);
    RecentDocuments(const RecentDocuments&) = delete;
    RecentDocuments& operator=(const RecentDocuments&) = delete;

    // Puts the file first (moving it there when it is listed already) and drops the oldest beyond
    // the maximum. A relative path is taken from the current folder; an empty one is ignored.
    // False (and `*error` set) when the list could not be written.
    bool noteDocumentPath(const std::filesystem::path& path, Error* error = nullptr);
    bool clear(Error* error = nullptr);
    std::vector<std::filesystem::path> paths() const;
    bool isEmpty() const;

    const std::filesystem::path& filePath() const { return m_filePath; }
    std::size_t maximumCount() const { return m_maximumCount; }

private:
    void read();
    bool write(Error* error) const;

    const std::filesystem::path m_filePath;
    const std::size_t m_maximumCount;
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_paths;
};

} // namespace platform
