#pragma once

// The checks Unzip makes on an archive's central directory before it unpacks anything, so that a refused
// archive leaves nothing behind: entry names that stay inside the destination, data that every entry owns
// alone, declared sizes that fit their method, a total below the bound and space enough for it on the
// destination's file system, and for archives that unpack to a size that matters, a compression ratio that real
// documents reach.

#include "conversion/engine/Zip.h"

#include <cstdint>
#include <optional>
#include <string_view>

// An archive opened for reading. The file is opened once and minizip reads it through that descriptor, so that
// the checks and the extraction see the file that was opened, whatever another process puts at the path
// meanwhile (a save replaces a file by renaming a new one over it).
class UnzipArchive {
public:
    explicit UnzipArchive(const char* archivePath);
    ~UnzipArchive();
    UnzipArchive(const UnzipArchive&) = delete;
    UnzipArchive& operator=(const UnzipArchive&) = delete;

    // Minizip's handle; null when the file could not be opened or holds no archive minizip can open.
    unzFile get() const { return m_archive; }
    // The size of the opened file; none when it could not be opened.
    std::optional<std::uint64_t> fileSize() const;
    // Whether the opened file is an archive without entries (see UnzipIsEmptyArchive).
    bool isEmptyArchive() const;

private:
    int m_file = -1;
    unzFile m_archive = nullptr;
};

// Whether an entry name stays inside the destination: relative, "/" as the only separator, no "." or ".."
// component, no NUL. An empty component is harmless except at the start (an absolute name).
bool UnzipIsContainedEntryName(std::string_view name);

// Whether the file is an archive without entries: its end record and nothing else. minizip cannot open such
// an archive (it takes the record's offset 0 for "not found").
bool UnzipIsEmptyArchive(const char* archivePath);

// UNZ_OK when every entry of the opened archive may be unpacked below the destination within the limits;
// UNZ_INTERNALERROR for a refused archive, UNZ_BADZIPFILE for an entry of a method other than stored or
// deflated, UNZ_BADZIPFILE when it is not open, or minizip's code when the directory cannot be read. Moves the
// archive's current entry.
int UnzipCheckArchive(const UnzipArchive& archive, const char* destination, const UnzipLimits& limits);
