#pragma once

// Zip packing and extraction of the package formats (".zam", ".dzv", ".dzv2", ".iwb") over minizip.
// Paths are plain byte strings; every function answers an integer result (0 success) and never throws.
//
// Result codes: 0 success; UNZ_BADZIPFILE (-103) the archive to extract cannot be opened;
// UNZ_INTERNALERROR / ZIP_INTERNALERROR (-104) a general failure (bad source path, an archive or file that
// cannot be created or read, an entry name that would leave the destination, an archive beyond the
// extraction limits or whose entries share data, a file that cannot be written completely); -1 (ZIP_ERRNO) a read
// error of a file to pack, or a write of the archive being packed that failed, errno then holding the system's
// error (ENOSPC on a full disk);
// Z_DATA_ERROR (-3) data that cannot be inflated, which is what a wrong or missing password gives;
// any other value is a code of minizip or zlib passed on unchanged.

#include <cstdint>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "conversion/engine/ZipDeflate.h"

// Progress of packing and extraction: (entry number counted from 1, number of entries, entry name,
// user data). While packing, a non-zero result stops the packing and becomes its result; extraction
// ignores the result.
using ZipProgressCallback = int (*)(int current, int total, const char* name, void* userData);

// The deflate level of the packages other than ".dzv": zlib's default (6).
inline constexpr int kZipDefaultLevel = -1;

// Files of the folder to pack whose data was deflated ahead: such a file, unchanged since and deflated at the
// level of the packing, is not read again.
using ZipDeflatedFiles = std::vector<ZipDeflatedFile>;

// One entry as a packing wrote it: its name, the size of its data and the data's CRC-32 (both 0 for a folder).
struct ZipWrittenEntry {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool operator==(const ZipWrittenEntry&) const = default;
};
// The entries of one packing in the order they were written.
using ZipWrittenEntries = std::vector<ZipWrittenEntry>;

// Kinds of entries added by ZipAppendFile.
inline constexpr int kZipEntryFolder = 4;
inline constexpr int kZipEntryFile = 8;

// Bounds of one extraction, checked on the archive's directory before anything is written: an archive
// beyond them fails with UNZ_INTERNALERROR and leaves nothing unpacked.
struct UnzipLimits {
    std::uint64_t maxEntries = 100000;
    // The declared sizes of all entries together must stay below this. A whiteboard holds at most 999 pages,
    // each with up to two screen-sized background pictures besides its objects; two 16 MiB pictures a page
    // (a 4K screen capture as PNG stays below that) come to about 32 GiB, the largest package a save writes.
    std::uint64_t maxTotalBytes = std::uint64_t {32} << 30;
    // The compression ratio counts only where the unpacked size matters for the disk: an archive whose entries
    // declare ratioFloorBytes or more together must not unpack to more than maxRatio times its own size. Below
    // that the total bound and the free space alone limit an archive, so that a single-colour picture (which
    // deflates about 1000 to 1, near deflate's limit) or a whiteboard of many is never refused for its ratio.
    // Deflated XML stays below 300 even when whole pages repeat, pictures in their own formats near 1. 0: no
    // ratio check.
    std::uint64_t maxRatio = 500;
    std::uint64_t ratioFloorBytes = std::uint64_t {1} << 30;
    // Space that must stay free on the destination's file system beside the declared total.
    std::uint64_t reserveBytes = std::uint64_t {16} << 20;
};

// Extracts every entry of the archive below the destination folder (the entry name alone when the
// destination is empty or null). A non-empty password opens the entries marked as encrypted with the
// traditional zip password scheme; an encrypted entry without password, or one whose password check
// byte, data, size or CRC does not match, gives Z_DATA_ERROR. Every entry's data must match its declared
// sizes and CRC (UNZ_CRCERROR otherwise). Stops at the first failing entry and then removes every file
// and folder it made, so that a failed extraction leaves nothing unpacked.
int Unzip(const char* archivePath, const char* destination, ZipProgressCallback progress, void* userData,
    const char* password);
int Unzip(const char* archivePath, const char* destination, ZipProgressCallback progress, void* userData,
    const char* password, const UnzipLimits& limits);

// Packs the source folder into a new archive. With folderNameFlag == 1 the entry names begin with the
// folder's own name ("data/..."); with folderEntriesFlag == 1 every folder gets an entry of its own. The entries
// of files deflated ahead take their data from `deflated`. Each entry written is added to `written`.
int Zip(const char* sourceFolder, const char* archivePath, ZipProgressCallback progress, void* userData,
    int folderNameFlag, int folderEntriesFlag, const ZipDeflatedFiles* deflated = nullptr,
    ZipWrittenEntries* written = nullptr);

// Packs the folder's contents, names relative to the folder, no folder entries, default level, no comment.
int ZipForCFF(const char* sourceFolder, const char* archivePath, ZipProgressCallback progress, void* userData,
    ZipWrittenEntries* written = nullptr);

// As ZipForCFF, at deflate level 1 and with the archive comment "version2.0_0.0".
int ZipForDZV(const char* sourceFolder, const char* archivePath, ZipProgressCallback progress, void* userData,
    ZipWrittenEntries* written = nullptr);

// Raises the error of a packing that answered `result` (not 0), `error` being errno right after it: for a full
// disk or quota or a folder that may not be written (ZIP_ERRNO with ENOSPC, EDQUOT, EACCES, EPERM or EROFS) a
// std::system_error of that code, so that the engine reports the cause; otherwise a runtime error with the text.
[[noreturn]] void ZipRaisePackingFailure(int result, int error, const std::string& text);

// What differs between the archive and the entries its packing wrote, read back before the archive replaces
// anything: its central directory must list exactly those entries, in that order, with their names, sizes and
// CRC-32s, and each entry's data must read back (local header, inflated size and CRC) as listed. Empty when
// nothing differs.
std::string ZipCheckWritten(const char* archivePath, const ZipWrittenEntries& written);

// Walks baseFolder/relativeFolder depth first in listing order, skipping names that begin with "." and
// anything that is neither a regular file nor a folder. With an archive it adds each file (and, with
// folderEntriesFlag == 1, each folder); with a counter it counts the entries and reports progress.
int ZipEnumerate(const char* baseFolder, const char* relativeFolder, zipFile archive, int* counter, int total,
    ZipProgressCallback progress, void* userData, int folderEntriesFlag, int level,
    const ZipDeflatedFiles* deflated = nullptr, ZipWrittenEntries* written = nullptr);

// Adds one deflated entry dated with the file's modification time (local time): a folder entry
// (kZipEntryFolder, no data) or the contents of the file (kZipEntryFile). A written entry is added to
// `written`.
int ZipAppendFile(zipFile archive, const char* filePath, const char* entryName, int kind, int level,
    const ZipDeflatedFiles* deflated = nullptr, ZipWrittenEntries* written = nullptr);
