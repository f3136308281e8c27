#pragma once

// The checks Unzip makes on an archive's central directory before it unpacks anything, so that a refused
// archive leaves nothing behind: entry names that stay inside the destination, data that every entry owns
// alone, declared sizes that fit their method, a total below the bound and space enough for it on the
// destination's file system, and for archives that unpack to a size that matters, a compression ratio that real
// documents reach.

#include "conversion/engine/Zip.h"

#include <string_view>

// Whether an entry name stays inside the destination: relative, "/" as the only separator, no "." or ".."
// component, no NUL. An empty component is harmless except at the start (an absolute name).
bool UnzipIsContainedEntryName(std::string_view name);

// Whether the file is an archive without entries: its end record and nothing else. minizip cannot open such
// an archive (it takes the record's offset 0 for "not found").
bool UnzipIsEmptyArchive(const char* archivePath);

// UNZ_OK when every entry of the open archive may be unpacked below the destination within the limits;
// UNZ_INTERNALERROR for a refused archive, UNZ_BADZIPFILE for an entry of a method other than stored or
// deflated, or minizip's code when the directory cannot be read. Moves the archive's current entry.
int UnzipCheckArchive(unzFile archive, const char* archivePath, const char* destination, const UnzipLimits& limits);
