// Extraction of a whole archive into a folder.

#include "conversion/engine/Zip.h"
#include "conversion/engine/ZipCrypto.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 8192;
constexpr mode_t kFolderMode = 0775;
constexpr std::uint32_t kFlagEncrypted = 0x0001;

struct UnzipCloser {
    void operator()(void* archive) const { unzClose(archive); }
};
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

// An entry name stays inside the destination when it is relative, uses "/" only and has no "." or ".."
// component. An empty component is harmless except at the start (an absolute name).
bool isContainedEntryName(std::string_view name)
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

// Creates every folder of the path, parents first. Existing folders and failures are ignored; whoever
// needs the folder finds out when using it.
void makeFolders(const std::string& path)
{
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            ::mkdir(path.substr(0, i).c_str(), kFolderMode);
        }
    }
    ::mkdir(path.c_str(), kFolderMode);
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

// The data of the current entry, read block by block and checked at the end.
class EntryReader {
public:
    virtual ~EntryReader() = default;
    virtual int open() = 0;
    // Bytes written into the buffer, 0 at the end of the entry, or a negative error code.
    virtual int read(std::uint8_t* buffer, std::size_t size) = 0;
    // Verifies the entry after its last byte was read and closes it.
    virtual int finish() = 0;
};

// An entry without encryption, inflated by minizip, which also checks the CRC when the entry is closed.
class PlainEntryReader final : public EntryReader {
public:
    PlainEntryReader(unzFile archive, const unz_file_info64& info) : m_archive(archive), m_info(info) {}

    int open() override { return unzOpenCurrentFile(m_archive); }

    int read(std::uint8_t* buffer, std::size_t size) override
    {
        const int count = unzReadCurrentFile(m_archive, buffer, static_cast<unsigned>(size));
        if (count > 0) {
            m_produced += static_cast<std::uint64_t>(count);
        }
        return count;
    }

    int finish() override
    {
        // minizip checks the CRC only when the declared size was reached, so data that ends early would
        // otherwise pass as a shorter file.
        if (m_produced != m_info.uncompressed_size) {
            return UNZ_CRCERROR;
        }
        return unzCloseCurrentFile(m_archive);
    }

private:
    unzFile m_archive;
    const unz_file_info64& m_info;
    std::uint64_t m_produced = 0;
};

// An entry with the traditional zip encryption. minizip reads its raw bytes; they are decrypted here and
// then inflated (raw deflate) or copied. Any mismatch of the check byte, the data, the size or the CRC
// is reported as Z_DATA_ERROR: with this scheme that is what a wrong password looks like.
class EncryptedEntryReader final : public EntryReader {
public:
    EncryptedEntryReader(unzFile archive, const unz_file_info64& info, std::string_view password)
        : m_archive(archive), m_info(info), m_crypto(password)
    {
    }

    ~EncryptedEntryReader() override
    {
        if (m_inflating) {
            inflateEnd(&m_stream);
        }
    }

    int open() override
    {
        int method = 0;
        int level = 0;
        const int opened = unzOpenCurrentFile2(m_archive, &method, &level, 1);
        if (opened != UNZ_OK) {
            return opened;
        }
        if (method != 0 && method != Z_DEFLATED) {
            return UNZ_BADZIPFILE;
        }
        std::array<std::uint8_t, CZipCrypto::kHeaderSize> header {};
        const int count = unzReadCurrentFile(m_archive, header.data(), static_cast<unsigned>(header.size()));
        if (count < 0) {
            return count;
        }
        if (static_cast<std::size_t>(count) != header.size()) {
            return Z_DATA_ERROR;
        }
        m_crypto.decrypt(header);
        const auto expected = CZipCrypto::headerCheckByte(static_cast<std::uint32_t>(m_info.flag),
            static_cast<std::uint32_t>(m_info.crc), static_cast<std::uint32_t>(m_info.dosDate));
        if (header.back() != expected) {
            return Z_DATA_ERROR;
        }
        if (method == Z_DEFLATED) {
            if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK) {
                return UNZ_INTERNALERROR;
            }
            m_inflating = true;
            m_input.resize(kBlockSize);
        }
        return UNZ_OK;
    }

    int read(std::uint8_t* buffer, std::size_t size) override
    {
        // One byte beyond the declared size is allowed in, so that data longer than declared shows.
        const std::uint64_t declared = m_info.uncompressed_size;
        const std::uint64_t remaining = m_produced < declared ? declared - m_produced : 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining + 1));
        const int count = m_inflating ? inflateInto(buffer, wanted) : copyInto(buffer, wanted);
        if (count <= 0) {
            return count;
        }
        m_crc = crc32_z(m_crc, buffer, static_cast<std::size_t>(count));
        m_produced += static_cast<std::uint64_t>(count);
        if (m_produced > m_info.uncompressed_size) {
            return Z_DATA_ERROR;
        }
        return count;
    }

    int finish() override
    {
        if ((m_inflating && !m_streamEnded) || m_produced != m_info.uncompressed_size || m_crc != m_info.crc) {
            return Z_DATA_ERROR;
        }
        return unzCloseCurrentFile(m_archive);
    }

private:
    int copyInto(std::uint8_t* buffer, std::size_t size)
    {
        const int count = unzReadCurrentFile(m_archive, buffer, static_cast<unsigned>(size));
        if (count > 0) {
            m_crypto.decrypt({buffer, static_cast<std::size_t>(count)});
        }
        return count;
    }

    int inflateInto(std::uint8_t* buffer, std::size_t size)
    {
        m_stream.next_out = buffer;
        m_stream.avail_out = static_cast<uInt>(size);
        while (m_stream.avail_out == size && !m_streamEnded) {
            if (m_stream.avail_in == 0) {
                const int count = unzReadCurrentFile(m_archive, m_input.data(), static_cast<unsigned>(m_input.size()));
                if (count < 0) {
                    return count;
                }
                if (count == 0) {
                    return Z_DATA_ERROR; // the entry's data ends inside the deflate stream
                }
                m_crypto.decrypt({m_input.data(), static_cast<std::size_t>(count)});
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
    CZipCrypto m_crypto;
    z_stream m_stream {};
    bool m_inflating = false;
    bool m_streamEnded = false;
    std::vector<std::uint8_t> m_input;
    std::uint64_t m_produced = 0;
    uLong m_crc = crc32_z(0, nullptr, 0);
};

// minizip cannot open an archive whose end record is its only content (it takes the record's offset 0
// for "not found"); such an archive is recognised here as one without entries.
bool isEmptyArchive(const char* archivePath)
{
    constexpr std::size_t kEndRecordSize = 22;
    std::array<std::uint8_t, kEndRecordSize> record {};
    const int fd = ::open(archivePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    const bool read = ::fstat(fd, &status) == 0 && ::read(fd, record.data(), record.size()) == kEndRecordSize;
    ::close(fd);
    const auto field = [&](std::size_t offset) { return record[offset] | (record[offset + 1] << 8); };
    return read && record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6 && field(8) == 0 &&
        field(10) == 0 && static_cast<std::size_t>(status.st_size) == kEndRecordSize + field(20);
}

int copyEntry(EntryReader& reader, OutputFile& output, std::uint64_t& budget)
{
    std::vector<std::uint8_t> buffer(kBlockSize);
    for (;;) {
        const int count = reader.read(buffer.data(), buffer.size());
        if (count < 0) {
            return count;
        }
        if (count == 0) {
            break;
        }
        if (static_cast<std::uint64_t>(count) > budget) {
            return UNZ_INTERNALERROR;
        }
        budget -= static_cast<std::uint64_t>(count);
        if (!output.write(buffer.data(), static_cast<std::size_t>(count))) {
            return UNZ_INTERNALERROR;
        }
    }
    return reader.finish();
}

// Extracts the archive's current entry; its name is left in `name` for the progress report.
int extractCurrentEntry(
    unzFile archive, const char* destination, const char* password, std::uint64_t& budget, std::string& name)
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
    if (!isContainedEntryName(name)) {
        return UNZ_INTERNALERROR;
    }
    const std::string target =
        destination != nullptr && *destination != '\0' ? std::string(destination) + "/" + name : name;

    if (name.back() == '/') {
        makeFolders(target);
        return UNZ_OK;
    }
    if (info.uncompressed_size > budget) {
        return UNZ_INTERNALERROR;
    }

    const bool hasPassword = password != nullptr && *password != '\0';
    std::unique_ptr<EntryReader> reader;
    if ((info.flag & kFlagEncrypted) != 0) {
        if (!hasPassword) {
            return Z_DATA_ERROR;
        }
        reader = std::make_unique<EncryptedEntryReader>(archive, info, password);
    } else {
        reader = std::make_unique<PlainEntryReader>(archive, info);
    }
    result = reader->open();
    if (result != UNZ_OK) {
        return result;
    }

    OutputFile output;
    if (!output.create(target)) {
        const std::size_t slash = target.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            return UNZ_INTERNALERROR;
        }
        makeFolders(target.substr(0, slash));
        if (!output.create(target)) {
            return UNZ_INTERNALERROR;
        }
    }
    result = copyEntry(*reader, output, budget);
    if (result != UNZ_OK) {
        return result;
    }
    if (!output.commit()) {
        return UNZ_INTERNALERROR;
    }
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
    if (archivePath == nullptr) {
        return UNZ_BADZIPFILE;
    }
    const UnzipHandle archive {unzOpen64(archivePath)};
    if (!archive) {
        return isEmptyArchive(archivePath) ? UNZ_OK : UNZ_BADZIPFILE;
    }
    unz_global_info64 global {};
    int result = unzGetGlobalInfo64(archive.get(), &global);
    if (result != UNZ_OK) {
        return result;
    }
    if (global.number_entry == 0) {
        return UNZ_OK;
    }
    if (global.number_entry > limits.maxEntries) {
        return UNZ_INTERNALERROR;
    }
    result = unzGoToFirstFile(archive.get());
    if (result != UNZ_OK) {
        return result;
    }
    std::uint64_t budget = limits.maxTotalBytes;
    std::string name;
    for (std::uint64_t index = 0;;) {
        result = extractCurrentEntry(archive.get(), destination, password, budget, name);
        if (result != UNZ_OK) {
            return result;
        }
        if (progress != nullptr) {
            progress(static_cast<int>(index + 1), static_cast<int>(global.number_entry), name.c_str(), userData);
        }
        if (++index >= global.number_entry) {
            return UNZ_OK;
        }
        result = unzGoToNextFile(archive.get());
        if (result != UNZ_OK) {
            return result;
        }
    }
}
