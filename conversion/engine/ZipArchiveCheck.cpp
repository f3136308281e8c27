// Checks of an archive's central directory, made before any entry is unpacked.

#include "conversion/engine/ZipArchiveCheck.h"
#include "conversion/engine/ZipCrypto.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The bytes of one entry's data in the archive file, [begin, end).
struct DataRange {
    std::uint64_t begin;
    std::uint64_t end;
};

bool addWithoutOverflow(std::uint64_t& sum, std::uint64_t value)
{
    if (value > std::numeric_limits<std::uint64_t>::max() - sum) {
        return false;
    }
    sum += value;
    return true;
}

// Far more than `compressed` bytes can honestly become: beyond the ratio, at a size that matters for the disk.
bool isAbsurdlyCompressed(std::uint64_t size, std::uint64_t compressed, const UnzipLimits& limits)
{
    return size >= limits.ratioFloorBytes && limits.maxRatio > 0 && size / limits.maxRatio > compressed;
}

// A stored entry holds its bytes as they are (after the encryption header); a deflated one needs at least
// the two bytes of an empty deflate stream for data of its own.
bool sizesAgree(const unz_file_info64& info)
{
    const bool encrypted = (info.flag & CZipCrypto::kFlagEncrypted) != 0;
    const std::uint64_t header = encrypted ? CZipCrypto::kHeaderSize : 0;
    if (info.compressed_size < header) {
        return false;
    }
    const std::uint64_t data = info.compressed_size - header;
    if (info.compression_method == 0) {
        return data == info.uncompressed_size;
    }
    return info.uncompressed_size == 0 || data >= 2;
}

// Bytes that unprivileged writers may still use on the file system that holds the destination (its
// nearest existing folder); none when that cannot be told.
std::optional<std::uint64_t> availableBytes(const char* destination)
{
    std::string folder = destination != nullptr && *destination != '\0' ? destination : ".";
    for (;;) {
        struct statvfs status {};
        if (::statvfs(folder.c_str(), &status) == 0) {
            return static_cast<std::uint64_t>(status.f_bavail) * static_cast<std::uint64_t>(status.f_frsize);
        }
        const std::size_t slash = folder.find_last_of('/');
        const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
        if (parent == folder) {
            return std::nullopt;
        }
        folder = parent;
    }
}

// Where the current entry's data begins in the archive file: opened raw, nothing is inflated or decrypted.
int currentDataStart(unzFile archive, std::uint64_t& start)
{
    const int opened = unzOpenCurrentFile2(archive, nullptr, nullptr, 1);
    if (opened != UNZ_OK) {
        return opened;
    }
    start = unzGetCurrentFileZStreamPos64(archive);
    return unzCloseCurrentFile(archive);
}

// Minizip's opening of a file, over the descriptor that `opaque` points to: a stream on a duplicate of it, which
// reads the file the descriptor was opened on (the stream's offset is its own as long as the descriptor is only
// read with pread). The stream's other functions are the standard ones.
voidpf ZCALLBACK openDescriptor(voidpf opaque, const void*, int)
{
    const int file = ::fcntl(*static_cast<const int*>(opaque), F_DUPFD_CLOEXEC, 0);
    if (file < 0) {
        return nullptr;
    }
    FILE* stream = ::fdopen(file, "rb");
    if (stream == nullptr) {
        ::close(file);
    }
    return stream;
}

bool isEmptyArchiveFile(int file)
{
    constexpr std::size_t kEndRecordSize = 22;
    std::array<std::uint8_t, kEndRecordSize> record {};
    struct stat status {};
    if (::fstat(file, &status) != 0 ||
        ::pread(file, record.data(), record.size(), 0) != static_cast<ssize_t>(kEndRecordSize)) {
        return false;
    }
    const auto field = [&](std::size_t offset) { return record[offset] | (record[offset + 1] << 8); };
    return record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6 && field(8) == 0 &&
        field(10) == 0 && static_cast<std::size_t>(status.st_size) == kEndRecordSize + field(20);
}

} // namespace

UnzipArchive::UnzipArchive(const char* archivePath)
{
    if (archivePath == nullptr) {
        return;
    }
    m_file = ::open(archivePath, O_RDONLY | O_CLOEXEC);
    if (m_file < 0) {
        return;
    }
    zlib_filefunc64_def functions {};
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = &openDescriptor;
    functions.opaque = &m_file;
    m_archive = unzOpen2_64(archivePath, &functions);
}

UnzipArchive::~UnzipArchive()
{
    if (m_archive != nullptr) {
        unzClose(m_archive);
    }
    if (m_file >= 0) {
        ::close(m_file);
    }
}

std::optional<std::uint64_t> UnzipArchive::fileSize() const
{
    struct stat status {};
    if (m_file < 0 || ::fstat(m_file, &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool UnzipArchive::isEmptyArchive() const
{
    return m_file >= 0 && isEmptyArchiveFile(m_file);
}

bool UnzipIsEmptyArchive(const char* archivePath)
{
    const int file = ::open(archivePath, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool empty = isEmptyArchiveFile(file);
    ::close(file);
    return empty;
}

bool UnzipIsContainedEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view component = name.substr(start, end - start);
        if (component == "." || component == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

int UnzipCheckArchive(const UnzipArchive& opened, const char* destination, const UnzipLimits& limits)
{
    unzFile archive = opened.get();
    // The size of the file minizip reads, not of whatever the path names by now.
    const std::optional<std::uint64_t> openedSize = opened.fileSize();
    if (archive == nullptr || !openedSize) {
        return UNZ_BADZIPFILE;
    }
    const std::uint64_t archiveSize = *openedSize;
    unz_global_info64 global {};
    int result = unzGetGlobalInfo64(archive, &global);
    if (result != UNZ_OK) {
        return result;
    }
    if (global.number_entry > limits.maxEntries) {
        return UNZ_INTERNALERROR;
    }
    std::vector<DataRange> ranges;
    ranges.reserve(static_cast<std::size_t>(global.number_entry));
    std::uint64_t total = 0;
    std::string name;
    result = unzGoToFirstFile(archive);
    for (std::uint64_t index = 0; index < global.number_entry; ++index) {
        if (result != UNZ_OK) {
            return result;
        }
        unz_file_info64 info {};
        result = unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (result != UNZ_OK) {
            return result;
        }
        name.assign(info.size_filename, '\0');
        result = unzGetCurrentFileInfo64(
            archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0);
        if (result != UNZ_OK) {
            return result;
        }
        if (!UnzipIsContainedEntryName(name)) {
            return UNZ_INTERNALERROR;
        }
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
            return UNZ_BADZIPFILE;
        }
        const bool folder = name.back() == '/';
        if (!folder) {
            if (!sizesAgree(info) || !addWithoutOverflow(total, info.uncompressed_size)) {
                return UNZ_INTERNALERROR;
            }
        }
        std::uint64_t start = 0;
        result = currentDataStart(archive, start);
        if (result != UNZ_OK) {
            return result;
        }
        std::uint64_t end = start;
        if (!addWithoutOverflow(end, info.compressed_size) || end > archiveSize) {
            return UNZ_INTERNALERROR;
        }
        if (end > start) {
            ranges.push_back({start, end});
        }
        result = unzGoToNextFile(archive);
    }

    // One stream named by many entries, or entries whose data lies inside each other's, unpack far more
    // than the archive holds.
    std::sort(ranges.begin(), ranges.end(), [](const DataRange& a, const DataRange& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].begin < ranges[i - 1].end) {
            return UNZ_INTERNALERROR;
        }
    }
    if (total >= limits.maxTotalBytes || isAbsurdlyCompressed(total, archiveSize, limits)) {
        return UNZ_INTERNALERROR;
    }
    if (const auto available = availableBytes(destination)) {
        std::uint64_t needed = total;
        if (!addWithoutOverflow(needed, limits.reserveBytes) || needed > *available) {
            return UNZ_INTERNALERROR;
        }
    }
    return UNZ_OK;
}
