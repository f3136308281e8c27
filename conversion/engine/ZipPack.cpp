// Packing of folder trees into the package formats' archives.

#include "conversion/engine/Zip.h"
#include "conversion/engine/ZipDeflate.h"

#include "base/WriteFailure.h"
#include "base/WriteFaults.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t kPackBlockSize = 8192;
constexpr std::size_t kMaxSourcePathLength = 1022;
constexpr int kMemoryLevel = 8;
constexpr int kDefaultLevel = kZipDefaultLevel;
constexpr int kDZVLevel = 1;
constexpr const char* kDZVComment = "version2.0_0.0";
// Entries of at least this size need the 64-bit extension; smaller ones are written without extra fields.
constexpr std::uint64_t kZip64Threshold = 0xffffffffULL;
// DOS dates begin in 1980; earlier times are written as its first second.
constexpr int kFirstDosYear = 1980;
// Files up to this size are deflated ahead in memory (far above any "content.xml" the conversion core
// reads); larger ones are streamed through zlib.
constexpr std::uint64_t kWholeFileDeflateLimit = std::uint64_t {512} << 20;
// The part of a file read at a time for deflating ahead.
constexpr std::size_t kReadSize = std::size_t {1} << 20;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool isAcceptedSourcePath(const char* path)
{
    return path != nullptr && *path != '\0' && std::strlen(path) <= kMaxSourcePathLength;
}

std::string joinPath(const std::string& folder, const char* name)
{
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

int reportEntry(int* counter, int total, ZipProgressCallback progress, void* userData, const char* name)
{
    if (counter == nullptr) {
        return ZIP_OK;
    }
    ++*counter;
    return progress != nullptr ? progress(*counter, total, name, userData) : ZIP_OK;
}

zip_fileinfo entryInfo(std::time_t modified)
{
    std::tm local {};
    localtime_r(&modified, &local);
    zip_fileinfo info {};
    if (local.tm_year + 1900 < kFirstDosYear) {
        info.tmz_date = tm_zip {0, 0, 0, 1, 0, static_cast<uInt>(kFirstDosYear)};
        return info;
    }
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

// Streams the file into the open entry; `copied` gets the size and CRC-32 of what was written.
int copyFileIntoEntry(zipFile archive, const char* filePath, ZipWrittenEntry& copied)
{
    const std::unique_ptr<std::FILE, FileCloser> file {std::fopen(filePath, "rb")};
    if (!file) {
        return ZIP_INTERNALERROR;
    }
    std::vector<unsigned char> buffer(kPackBlockSize);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (count < buffer.size() && std::ferror(file.get()) != 0) {
            return ZIP_ERRNO;
        }
        if (count > 0) {
            const int written = zipWriteInFileInZip(archive, buffer.data(), static_cast<unsigned>(count));
            if (written != ZIP_OK) {
                return written;
            }
            crc = crc32(crc, buffer.data(), static_cast<uInt>(count));
            copied.crc = static_cast<std::uint32_t>(crc);
            copied.size += count;
        }
        if (count < buffer.size()) {
            return ZIP_OK;
        }
    }
}

// The whole file deflated at the level, its CRC-32 and size; none when the file cannot be read whole or memory
// is short. Larger files are deflated piece by piece on several threads while they are read.
std::optional<ZipDeflatedData> deflateWholeFile(const char* filePath, std::uint64_t size, int level)
{
    if (size > kWholeFileDeflateLimit) {
        return std::nullopt;
    }
    const std::unique_ptr<std::FILE, FileCloser> file {std::fopen(filePath, "rb")};
    if (!file) {
        return std::nullopt;
    }
    try {
        ZipDeflater deflater(level);
        std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, kReadSize)));
        std::uint64_t total = 0;
        for (;;) {
            const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
            if (std::ferror(file.get()) != 0 || (count > 0 && !deflater.write(buffer.data(), count))) {
                return std::nullopt;
            }
            total += count;
            if (count < buffer.size()) {
                break;
            }
        }
        // A file that changed size since it was listed is streamed instead.
        if (total != size) {
            return std::nullopt;
        }
        return deflater.finish();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The data of the file deflated ahead at the level, when the file has not changed since.
const ZipDeflatedData* deflatedAhead(const ZipDeflatedFiles* files, const char* filePath, int level)
{
    if (files == nullptr || files->empty()) {
        return nullptr;
    }
    const std::optional<ZipFileStamp> stamp = zipFileStamp(filePath);
    if (!stamp) {
        return nullptr;
    }
    const auto found = std::find_if(files->begin(), files->end(),
        [&](const ZipDeflatedFile& file) { return file.stamp == *stamp && file.level == level; });
    return found != files->end() ? &found->data : nullptr;
}

// Writes the already deflated bytes as the entry's data.
int writeDeflatedEntry(zipFile archive, const ZipDeflatedData& deflated)
{
    for (const auto& piece : deflated.pieces) {
        std::size_t offset = 0;
        while (offset < piece.size) {
            const std::size_t count = std::min<std::size_t>(piece.size - offset, 1U << 30);
            const int written = zipWriteInFileInZip(archive, piece.bytes.get() + offset, static_cast<unsigned>(count));
            if (written != ZIP_OK) {
                return written;
            }
            offset += count;
        }
    }
    return ZIP_OK;
}

// The archive's file as minizip writes it: the C library's functions, with the system's error of the first
// write or close that failed kept, so that the packing can tell why it failed (a full disk, say).
class ArchiveOutput {
public:
    explicit ArchiveOutput(const char* path) : m_path(path)
    {
        fill_fopen64_filefunc(&m_system);
        m_functions = m_system;
        m_functions.opaque = this;
        m_functions.zwrite_file = &ArchiveOutput::write;
        m_functions.zclose_file = &ArchiveOutput::close;
    }
    ArchiveOutput(const ArchiveOutput&) = delete;
    ArchiveOutput& operator=(const ArchiveOutput&) = delete;

    zlib_filefunc64_def* functions() { return &m_functions; }
    // errno of the first failed write or close; 0 when none failed.
    int error() const { return m_error; }

private:
    static uLong ZCALLBACK write(voidpf opaque, voidpf stream, const void* data, uLong size)
    {
        auto& output = *static_cast<ArchiveOutput*>(opaque);
        if (const std::error_code fault = base::writeFault(base::WritePoint::ArchiveData, output.m_path)) {
            output.keep(fault.value());
            return 0;
        }
        errno = 0;
        const uLong done = output.m_system.zwrite_file(output.m_system.opaque, stream, data, size);
        if (done != size) {
            output.keep(errno);
        }
        return done;
    }
    static int ZCALLBACK close(voidpf opaque, voidpf stream)
    {
        auto& output = *static_cast<ArchiveOutput*>(opaque);
        errno = 0;
        const int result = output.m_system.zclose_file(output.m_system.opaque, stream);
        if (result != 0) {
            output.keep(errno);
        }
        return result;
    }
    void keep(int error)
    {
        if (m_error == 0) {
            m_error = error != 0 ? error : EIO;
        }
    }

    std::string m_path;
    zlib_filefunc64_def m_system {};
    zlib_filefunc64_def m_functions {};
    int m_error = 0;
};

// Creates the archive, walks the folder (first only counting, when progress is reported) and closes the
// archive with the comment. A failure to close counts as a failure of the whole packing. When writing the
// archive failed, the answer is ZIP_ERRNO with errno set to the system's error.
int packFolder(const std::string& baseFolder, const char* relativeFolder, const char* archivePath,
    ZipProgressCallback progress, void* userData, int folderEntriesFlag, int level, const char* comment,
    const ZipDeflatedFiles* deflated, ZipWrittenEntries* written)
{
    ArchiveOutput output(archivePath);
    const zipFile archive = zipOpen2_64(archivePath, APPEND_STATUS_CREATE, nullptr, output.functions());
    if (archive == nullptr) {
        return ZIP_INTERNALERROR;
    }
    int result = ZIP_OK;
    int total = 0;
    if (progress != nullptr) {
        result = ZipEnumerate(
            baseFolder.c_str(), relativeFolder, nullptr, &total, 0, nullptr, nullptr, folderEntriesFlag, level);
    }
    if (result == ZIP_OK) {
        int counter = 0;
        result = ZipEnumerate(baseFolder.c_str(), relativeFolder, archive, &counter, total, progress, userData,
            folderEntriesFlag, level, deflated, written);
    }
    const int closed = zipClose(archive, comment);
    if (output.error() != 0) {
        errno = output.error();
        return ZIP_ERRNO;
    }
    return result != ZIP_OK ? result : closed;
}

} // namespace

int ZipAppendFile(zipFile archive, const char* filePath, const char* entryName, int kind, int level,
    const ZipDeflatedFiles* ahead, ZipWrittenEntries* written)
{
    std::time_t modified = 0;
    std::uint64_t size = 0;
    if (filePath != nullptr && std::strcmp(filePath, "-") != 0) {
        std::string path = filePath;
        if (!path.empty() && path.back() == '/') {
            path.pop_back();
        }
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            modified = status.st_mtime;
            size = static_cast<std::uint64_t>(status.st_size);
        }
    }
    const zip_fileinfo info = entryInfo(modified);
    const int zip64 = kind == kZipEntryFile && size >= kZip64Threshold ? 1 : 0;
    // File data is deflated here whole when it can be and handed to the archive as it is (raw); the entry's
    // header names the same method and level either way.
    const ZipDeflatedData* deflated = nullptr;
    std::optional<ZipDeflatedData> deflatedNow;
    if (kind == kZipEntryFile && filePath != nullptr && level != 0) {
        deflated = deflatedAhead(ahead, filePath, level);
        if (deflated == nullptr && (deflatedNow = deflateWholeFile(filePath, size, level))) {
            deflated = &*deflatedNow;
        }
    }
    const int raw = deflated != nullptr ? 1 : 0;
    int result = zipOpenNewFileInZip3_64(archive, entryName, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level,
        raw, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY, nullptr, 0, zip64);
    ZipWrittenEntry entry {entryName != nullptr ? entryName : ""};
    if (result == ZIP_OK && kind == kZipEntryFile) {
        if (deflated != nullptr) {
            result = writeDeflatedEntry(archive, *deflated);
            entry.size = deflated->size;
            entry.crc = deflated->crc;
        } else {
            result = filePath != nullptr ? copyFileIntoEntry(archive, filePath, entry) : ZIP_INTERNALERROR;
        }
    }
    const int closed = deflated != nullptr ? zipCloseFileInZipRaw64(archive, deflated->size, deflated->crc)
                                           : zipCloseFileInZip(archive);
    result = result != ZIP_OK ? result : closed;
    if (result == ZIP_OK && written != nullptr) {
        written->push_back(std::move(entry));
    }
    return result;
}

int ZipEnumerate(const char* baseFolder, const char* relativeFolder, zipFile archive, int* counter, int total,
    ZipProgressCallback progress, void* userData, int folderEntriesFlag, int level, const ZipDeflatedFiles* deflated,
    ZipWrittenEntries* written)
{
    if (baseFolder == nullptr) {
        return ZIP_INTERNALERROR;
    }
    const std::string relative = relativeFolder != nullptr ? relativeFolder : "";
    const std::string folder = relativeFolder != nullptr ? joinPath(baseFolder, relativeFolder) : baseFolder;

    int result = ZIP_OK;
    if (relativeFolder != nullptr) {
        if (archive != nullptr && folderEntriesFlag == 1) {
            result = ZipAppendFile(archive, folder.c_str(), relativeFolder, kZipEntryFolder, level, nullptr, written);
            if (result != ZIP_OK) {
                return result;
            }
        }
        result = reportEntry(counter, total, progress, userData, relativeFolder);
        if (result != ZIP_OK) {
            return result;
        }
    }

    const std::unique_ptr<DIR, DirCloser> dir {::opendir(folder.c_str())};
    if (!dir) {
        return result;
    }
    while (const dirent* item = ::readdir(dir.get())) {
        if (item->d_name[0] == '.') {
            continue;
        }
        const std::string path = joinPath(folder, item->d_name);
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            const std::string childFolder = relative + item->d_name + "/";
            result = ZipEnumerate(baseFolder, childFolder.c_str(), archive, counter, total, progress, userData,
                folderEntriesFlag, level, deflated, written);
        } else if (S_ISREG(status.st_mode)) {
            const std::string entryName = relative + item->d_name;
            if (archive != nullptr) {
                result =
                    ZipAppendFile(archive, path.c_str(), entryName.c_str(), kZipEntryFile, level, deflated, written);
                if (result != ZIP_OK) {
                    return result;
                }
            }
            result = reportEntry(counter, total, progress, userData, entryName.c_str());
        }
        if (result != ZIP_OK) {
            return result;
        }
    }
    return result;
}

int Zip(const char* sourceFolder, const char* archivePath, ZipProgressCallback progress, void* userData,
    int folderNameFlag, int folderEntriesFlag, const ZipDeflatedFiles* deflated, ZipWrittenEntries* written)
{
    if (!isAcceptedSourcePath(sourceFolder)) {
        return ZIP_INTERNALERROR;
    }
    std::string baseFolder = sourceFolder;
    std::string relativeFolder;
    if (folderNameFlag == 1) {
        // "/path/to/data" becomes the base "/path/to" and the first relative folder "data/". A path of
        // one component has no base and is refused before the archive is created.
        if (baseFolder.back() == '\\') {
            baseFolder.back() = '/';
        } else if (baseFolder.back() != '/') {
            baseFolder += '/';
        }
        if (baseFolder.size() < 2) {
            return ZIP_INTERNALERROR;
        }
        const std::size_t separator = baseFolder.find_last_of('/', baseFolder.size() - 2);
        if (separator == std::string::npos || separator == 0) {
            return ZIP_INTERNALERROR;
        }
        relativeFolder = baseFolder.substr(separator + 1);
        baseFolder.resize(separator);
    }
    return packFolder(baseFolder, folderNameFlag == 1 ? relativeFolder.c_str() : nullptr, archivePath, progress,
        userData, folderEntriesFlag, kDefaultLevel, nullptr, deflated, written);
}

int ZipForCFF(const char* sourceFolder, const char* archivePath, ZipProgressCallback progress, void* userData,
    ZipWrittenEntries* written)
{
    if (!isAcceptedSourcePath(sourceFolder)) {
        return ZIP_INTERNALERROR;
    }
    return packFolder(
        sourceFolder, nullptr, archivePath, progress, userData, 0, kDefaultLevel, nullptr, nullptr, written);
}

int ZipForDZV(const char* sourceFolder, const char* archivePath, ZipProgressCallback progress, void* userData,
    ZipWrittenEntries* written)
{
    if (!isAcceptedSourcePath(sourceFolder)) {
        return ZIP_INTERNALERROR;
    }
    return packFolder(
        sourceFolder, nullptr, archivePath, progress, userData, 0, kDZVLevel, kDZVComment, nullptr, written);
}

void ZipRaisePackingFailure(int result, int error, const std::string& text)
{
    if (result == ZIP_ERRNO && base::writeFailureOfErrno(error) != base::WriteFailure::Other) {
        throw std::system_error(error, std::generic_category(), text);
    }
    throw std::runtime_error(text);
}
