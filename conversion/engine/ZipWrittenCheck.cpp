// Reading a packed archive back before it replaces anything.

#include "conversion/engine/Zip.h"
#include "conversion/engine/ZipArchiveCheck.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// std::unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches
// unzClose.
struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};

// Each read takes at most 65536 bytes, so memory use does not grow with the entry. An entry of
// 150000 bytes needs at least three reads with data and a last one that returns 0.
constexpr std::size_t kCheckReadSize = std::size_t {1} << 16;

// The name and information of the archive's current entry; false when its directory record cannot be read.
bool currentEntry(unzFile archive, unz_file_info64& info, std::string& name)
{
    // The first call passes no name buffer and learns only the name's length; the second fetches
    // the name into a string of that size.
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    name.assign(info.size_filename, '\0');
    return unzGetCurrentFileInfo64(
               archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) == UNZ_OK;
}

// Whether the current entry's data reads back through its local header to the size, and minizip's check of the
// CRC at the end passes.
bool readsBack(unzFile archive, std::uint64_t size, std::vector<unsigned char>& buffer)
{
    if (unzOpenCurrentFile(archive) != UNZ_OK) {
        return false;
    }
    std::uint64_t total = 0;
    int got = 0;
    // The loop ends on 0 at the end of the data or on a negative error code, and got keeps which
    // of the two it was.
    while ((got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        total += static_cast<std::uint64_t>(got);
    }
    // The entry is closed even after a failed read. minizip reports a CRC mismatch from this call,
    // so its result counts as much as the reads.
    const int closed = unzCloseCurrentFile(archive);
    return got == 0 && closed == UNZ_OK && total == size;
}

} // namespace

// Walks the directory and the written list in step, so order and duplicates must match too. The
// answer is the first difference found, or an empty string when there is none.
std::string ZipCheckWritten(const char* archivePath, const ZipWrittenEntries& written)
{
    if (written.empty()) {
        return UnzipIsEmptyArchive(archivePath) ? std::string() : "not an archive without entries";
    }
    const std::unique_ptr<void, ArchiveCloser> archive {unzOpen64(archivePath)};
    if (!archive) {
        return "the archive cannot be opened";
    }
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        return "the archive's directory cannot be read";
    }
    // With equal counts the walk below covers the whole directory; without this test, a third
    // entry behind two written ones would go unnoticed.
    if (global.number_entry != written.size()) {
        return std::to_string(global.number_entry) + " entries listed, " + std::to_string(written.size()) + " written";
    }
    std::vector<unsigned char> buffer(kCheckReadSize);
    unz_file_info64 info {};
    std::string name;
    int status = unzGoToFirstFile(archive.get());
    for (const ZipWrittenEntry& entry : written) {
        // The status comes from the previous step of the walk, so the end of the list reached
        // after the last entry is never taken for an error.
        if (status != UNZ_OK || !currentEntry(archive.get(), info, name)) {
            return "the directory ends before " + entry.name;
        }
        if (name != entry.name) {
            return name + " listed where " + entry.name + " was written";
        }
        if (info.uncompressed_size != entry.size || info.crc != entry.crc) {
            return entry.name + " is listed with another size or CRC";
        }
        if (!readsBack(archive.get(), entry.size, buffer)) {
            return entry.name + " does not read back";
        }
        status = unzGoToNextFile(archive.get());
    }
    return {};
}
