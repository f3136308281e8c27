#pragma once

// Extraction that hands chosen entries' bytes to a listener while it writes them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/engine/Zip.h"

// Hears the bytes of chosen entries while Unzip extracts them: each block as it is written, in order.
class UnzipEntryListener {
public:
    virtual ~UnzipEntryListener() = default;
    // Whether the bytes of the entry of this name (as the archive stores it) are to be heard.
    virtual bool hearsEntry(std::string_view name) = 0;
    virtual void entryBytes(const std::uint8_t* data, std::size_t size) = 0;
    // After the last byte of a heard entry whose sizes and CRC matched.
    virtual void entryEnd() = 0;
};

// Unzip that also hands the chosen entries' bytes to the listener (none when null).
int Unzip(const char* archivePath, const char* destination, ZipProgressCallback progress, void* userData,
    const char* password, const UnzipLimits& limits, UnzipEntryListener* listener);
