// Extraction of a whole archive into a folder.

#include "conversion/engine/Zip.h"
#include "conversion/engine/UnzipListening.h"
#include "conversion/engine/ZipArchiveCheck.h"
#include "conversion/engine/ZipCrypto.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Blocks of read and inflated bytes: large ones keep the file system calls of a large entry few.
constexpr std::size_t kUnzipBlockSize = std::size_t {256} << 10;
constexpr mode_t kFolderMode = 0775;

// The files and folders one extraction made, removed again when it fails.
class ExtractedPaths {
public:
    ExtractedPaths() = default;
    ExtractedPaths(const ExtractedPaths&) = delete;
    ExtractedPaths& operator=(const ExtractedPaths&) = delete;
    ~ExtractedPaths()
    {
        if (m_keep) {
            return;
        }
        for (const std::string& file : m_files) {
            ::unlink(file.c_str());
        }
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder) {
            ::rmdir(folder->c_str());
        }
    }

    void addFile(std::string path) { m_files.push_back(std::move(path)); }
    void addFolder(std::string path) { m_folders.push_back(std::move(path)); }
    void keep() { m_keep = true; }

private:
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;
    bool m_keep = false;
};

// Creates every folder of the path, parents first, and notes those it made. Existing folders and failures
// are ignored; whoever needs the folder finds out when using it.
void makeFolders(const std::string& path, ExtractedPaths& made)
{
    const auto make = [&made](std::string folder) {
        if (::mkdir(folder.c_str(), kFolderMode) == 0) {
            made.addFolder(std::move(folder));
        }
    };
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            make(path.substr(0, i));
        }
    }
    make(path);
}

void setFileTime(const std::string& path, const tm_unz& date)
{
    std::tm local {};
    local.tm_sec = static_cast<int>(date.tm_sec);
    local.tm_min = static_cast<int>(date.tm_min);
    local.tm_hour = static_cast<int>(date.tm_hour);
    local.tm_mday = static_cast<int>(date.tm_mday);
    local.tm_mon = static_cast<int>(date.tm_mon);
    local.tm_year = static_cast<int>(date.tm_year > 1900 ? date.tm_year - 1900 : date.tm_year);
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    const std::array<timespec, 2> times {timespec {seconds, 0}, timespec {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times.data(), 0);
}

// The file an entry is extracted into. Unless committed, it is removed again when it goes away, so a
// failed entry leaves no partial file behind.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.c_str());
        }
    }

    bool create(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        m_path = path;
        return m_fd >= 0;
    }

    bool write(const std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    bool commit()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            ::unlink(m_path.c_str());
            return false;
        }
        return true;
    }

private:
    int m_fd = -1;
    std::string m_path;
};

// Reads the current entry's data block by block: minizip hands over the raw bytes, which are decrypted
// here when the entry is encrypted and inflated when it is deflated. The entry must hold exactly its
// declared sizes and CRC: no byte beyond the declared size reaches the caller. A mismatch is UNZ_CRCERROR,
// or Z_DATA_ERROR for an encrypted entry, where it is what a wrong password looks like.
class EntryReader {
public:
    // input holds the compressed bytes of a deflated entry; one buffer serves every entry of an archive.
    EntryReader(unzFile archive, const unz_file_info64& info, const char* password, std::vector<std::uint8_t>& input)
        : m_archive(archive), m_info(info), m_input(input)
    {
        if ((info.flag & CZipCrypto::kFlagEncrypted) != 0) {
            m_crypto.emplace(password);
        }
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    ~EntryReader()
    {
        if (m_inflating) {
            inflateEnd(&m_stream);
        }
        if (m_open) {
            unzCloseCurrentFile(m_archive);
        }
    }

    int open()
    {
        int method = 0;
        int level = 0;
        const int opened = unzOpenCurrentFile2(m_archive, &method, &level, 1);
        if (opened != UNZ_OK) {
            return opened;
        }
        m_open = true;
        if (method != 0 && method != Z_DEFLATED) {
            return UNZ_BADZIPFILE;
        }
        if (m_crypto) {
            std::array<std::uint8_t, CZipCrypto::kHeaderSize> header {};
            const int count = readRaw(header.data(), header.size());
            if (count < 0) {
                return count;
            }
            if (static_cast<std::size_t>(count) != header.size()) {
                return Z_DATA_ERROR;
            }
            const auto expected = CZipCrypto::headerCheckByte(static_cast<std::uint32_t>(m_info.flag),
                static_cast<std::uint32_t>(m_info.crc), static_cast<std::uint32_t>(m_info.dosDate));
            if (header.back() != expected) {
                return Z_DATA_ERROR;
            }
        }
        if (method == Z_DEFLATED) {
            if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK) {
                return UNZ_INTERNALERROR;
            }
            m_inflating = true;
            if (m_input.size() < kUnzipBlockSize) {
                m_input.resize(kUnzipBlockSize);
            }
        }
        return UNZ_OK;
    }

    // Bytes written into the buffer, 0 at the end of the entry, or a negative error code.
    int read(std::uint8_t* buffer, std::size_t size)
    {
        // One byte beyond the declared size is asked for, so that data longer than declared shows.
        const std::uint64_t declared = m_info.uncompressed_size;
        const std::uint64_t remaining = m_produced < declared ? declared - m_produced : 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining + 1));
        const int count = m_inflating ? inflateInto(buffer, wanted) : readRaw(buffer, wanted);
        if (count <= 0) {
            return count;
        }
        m_crc = libdeflate_crc32(m_crc, buffer, static_cast<std::size_t>(count));
        m_produced += static_cast<std::uint64_t>(count);
        if (m_produced > declared) {
            return mismatch();
        }
        return count;
    }

    // Verifies the entry after its last byte was read and closes it.
    int finish()
    {
        if ((m_inflating && (!m_streamEnded || m_stream.avail_in != 0)) || m_produced != m_info.uncompressed_size ||
            m_crc != m_info.crc) {
            return mismatch();
        }
        // The compressed data must end where the stream ends.
        std::uint8_t extra = 0;
        const int left = unzReadCurrentFile(m_archive, &extra, 1);
        if (left != 0) {
            return left < 0 ? left : mismatch();
        }
        m_open = false;
        return unzCloseCurrentFile(m_archive);
    }

private:
    int mismatch() const { return m_crypto ? Z_DATA_ERROR : UNZ_CRCERROR; }

    // The entry's next raw bytes, decrypted.
    int readRaw(std::uint8_t* buffer, std::size_t size)
    {
        const int count = unzReadCurrentFile(m_archive, buffer, static_cast<unsigned>(size));
        if (count > 0 && m_crypto) {
            m_crypto->decrypt({buffer, static_cast<std::size_t>(count)});
        }
        return count;
    }

    int inflateInto(std::uint8_t* buffer, std::size_t size)
    {
        m_stream.next_out = buffer;
        m_stream.avail_out = static_cast<uInt>(size);
        while (m_stream.avail_out == size && !m_streamEnded) {
            if (m_stream.avail_in == 0) {
                const int count = readRaw(m_input.data(), m_input.size());
                if (count < 0) {
                    return count;
                }
                if (count == 0) {
                    return Z_DATA_ERROR; // the entry's data ends inside the deflate stream
                }
                m_stream.next_in = m_input.data();
                m_stream.avail_in = static_cast<uInt>(count);
            }
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                m_streamEnded = true;
            } else if (status == Z_MEM_ERROR) {
                return UNZ_INTERNALERROR;
            } else if (status != Z_OK) {
                return Z_DATA_ERROR;
            }
        }
        return static_cast<int>(size - m_stream.avail_out);
    }

    unzFile m_archive;
    const unz_file_info64& m_info;
    std::optional<CZipCrypto> m_crypto;
    bool m_open = false;
    z_stream m_stream {};
    bool m_inflating = false;
    bool m_streamEnded = false;
    std::vector<std::uint8_t>& m_input;
    std::uint64_t m_produced = 0;
    std::uint32_t m_crc = 0;
};

// The blocks through which the entries of one archive pass: made once, not once per entry (zero-filling a
// block for every entry would dominate an archive of many small files).
struct EntryBuffers {
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output = std::vector<std::uint8_t>(kUnzipBlockSize);
};

int copyEntry(EntryReader& reader, OutputFile& output, UnzipEntryListener* listener, std::vector<std::uint8_t>& buffer)
{
    for (;;) {
        const int count = reader.read(buffer.data(), buffer.size());
        if (count < 0) {
            return count;
        }
        if (count == 0) {
            break;
        }
        if (!output.write(buffer.data(), static_cast<std::size_t>(count))) {
            return UNZ_INTERNALERROR;
        }
        if (listener != nullptr) {
            listener->entryBytes(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    const int result = reader.finish();
    if (result == UNZ_OK && listener != nullptr) {
        listener->entryEnd();
    }
    return result;
}

// Extracts the archive's current entry; its name is left in `name` for the progress report. The archive
// was checked before, names and sizes included.
int extractCurrentEntry(unzFile archive, const char* destination, const char* password, ExtractedPaths& made,
    std::string& name, UnzipEntryListener* listener, EntryBuffers& buffers)
{
    unz_file_info64 info {};
    int result = unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        return result;
    }
    name.assign(info.size_filename, '\0');
    result =
        unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        return result;
    }
    if (!UnzipIsContainedEntryName(name)) {
        return UNZ_INTERNALERROR;
    }
    const std::string target =
        destination != nullptr && *destination != '\0' ? std::string(destination) + "/" + name : name;

    if (name.back() == '/') {
        makeFolders(target, made);
        return UNZ_OK;
    }
    const bool hasPassword = password != nullptr && *password != '\0';
    if ((info.flag & CZipCrypto::kFlagEncrypted) != 0 && !hasPassword) {
        return Z_DATA_ERROR;
    }
    EntryReader reader(archive, info, password, buffers.input);
    result = reader.open();
    if (result != UNZ_OK) {
        return result;
    }

    OutputFile output;
    if (!output.create(target)) {
        const std::size_t slash = target.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            return UNZ_INTERNALERROR;
        }
        makeFolders(target.substr(0, slash), made);
        if (!output.create(target)) {
            return UNZ_INTERNALERROR;
        }
    }
    result = copyEntry(
        reader, output, listener != nullptr && listener->hearsEntry(name) ? listener : nullptr, buffers.output);
    if (result != UNZ_OK) {
        return result;
    }
    if (!output.commit()) {
        return UNZ_INTERNALERROR;
    }
    made.addFile(target);
    setFileTime(target, info.tmu_date);
    return UNZ_OK;
}

} // namespace

int Unzip(const char* archivePath, const char* destination, ZipProgressCallback progress, void* userData,
    const char* password)
{
    return Unzip(archivePath, destination, progress, userData, password, UnzipLimits {});
}

int Unzip(const char* archivePath, const char* destination, ZipProgressCallback progress, void* userData,
    const char* password, const UnzipLimits& limits)
{
    return Unzip(archivePath, destination, progress, userData, password, limits, nullptr);
}

int Unzip(const char* archivePath, const char* destination, ZipProgressCallback progress, void* userData,
    const char* password, const UnzipLimits& limits, UnzipEntryListener* listener)
{
    if (archivePath == nullptr) {
        return UNZ_BADZIPFILE;
    }
    // The checks and the extraction read the one file opened here.
    const UnzipArchive opened(archivePath);
    unzFile archive = opened.get();
    if (archive == nullptr) {
        return opened.isEmptyArchive() ? UNZ_OK : UNZ_BADZIPFILE;
    }
    unz_global_info64 global {};
    int result = unzGetGlobalInfo64(archive, &global);
    if (result != UNZ_OK) {
        return result;
    }
    if (global.number_entry == 0) {
        return UNZ_OK;
    }
    result = UnzipCheckArchive(opened, destination, limits);
    if (result != UNZ_OK) {
        return result;
    }
    result = unzGoToFirstFile(archive);
    if (result != UNZ_OK) {
        return result;
    }
    ExtractedPaths made;
    std::string name;
    EntryBuffers buffers;
    for (std::uint64_t index = 0;;) {
        result = extractCurrentEntry(archive, destination, password, made, name, listener, buffers);
        if (result != UNZ_OK) {
            return result;
        }
        if (progress != nullptr) {
            progress(static_cast<int>(index + 1), static_cast<int>(global.number_entry), name.c_str(), userData);
        }
        if (++index >= global.number_entry) {
            made.keep();
            return UNZ_OK;
        }
        result = unzGoToNextFile(archive);
        if (result != UNZ_OK) {
            return result;
        }
    }
}
