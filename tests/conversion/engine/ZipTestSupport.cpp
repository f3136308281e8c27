#include "conversion/engine/ZipTestSupport.h"

#include "conversion/engine/ZipCrypto.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace ziptest {

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "quillan-zip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void writeFile(const fs::path& path, std::string_view contents)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string noiseBytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (char& byte : bytes) {
        state = state * 1664525U + 1013904223U;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::time_t setLocalModificationTime(const fs::path& path, int year, int month, int day, int hour, int minute,
                                     int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&local);
    const std::array<timespec, 2> times{timespec{stamp, 0}, timespec{stamp, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
    return stamp;
}

std::map<std::string, std::string> treeOf(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) {
        return tree;
    }
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(item.path(), root).generic_string();
        if (item.is_symlink()) {
            tree[relative] = "-> " + fs::read_symlink(item.path()).string();
        } else if (item.is_directory()) {
            tree[relative] = "<folder>";
        } else {
            tree[relative] = readFile(item.path());
        }
    }
    return tree;
}

std::vector<std::string> filesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file()) {
            files.push_back(fs::relative(item.path(), root).generic_string());
        }
    }
    return files;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

int runCommand(const std::string& command, std::string* output)
{
    struct PipeCloser {
        int* status;
        void operator()(std::FILE* pipe) const { *status = ::pclose(pipe); }
    };
    int status = -1;
    {
        const std::unique_ptr<std::FILE, PipeCloser> pipe{::popen(command.c_str(), "r"), PipeCloser{&status}};
        if (!pipe) {
            return -1;
        }
        std::array<char, 4096> buffer{};
        std::size_t count = 0;
        while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
            if (output != nullptr) {
                output->append(buffer.data(), count);
            }
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ArchiveListing listArchive(const fs::path& archive)
{
    static constexpr const char* kScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print("comment\t" + z.comment.hex())
    print("intact\t" + ("yes" if z.testzip() is None else "no"))
    for i in z.infolist():
        print("%s\t%d\t%d\t%04d-%02d-%02d %02d:%02d:%02d\t%d" % ((i.filename, i.compress_type, i.flag_bits) + i.date_time + (i.file_size,)))
)";
    ArchiveListing listing;
    std::string output;
    if (runCommand("python3 -c " + shellQuote(kScript) + " " + shellQuote(archive.string()), &output) != 0) {
        return listing;
    }
    listing.readable = true;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t')) {
            fields.push_back(field);
        }
        if (fields.size() == 2 && fields[0] == "comment") {
            for (std::size_t i = 0; i + 1 < fields[1].size(); i += 2) {
                listing.comment += static_cast<char>(std::stoi(fields[1].substr(i, 2), nullptr, 16));
            }
        } else if (fields.size() == 2 && fields[0] == "intact") {
            listing.intact = fields[1] == "yes";
        } else if (fields.size() == 5) {
            listing.entries.push_back(
                {fields[0], std::stoi(fields[1]), std::stoi(fields[2]), fields[3], std::stoull(fields[4])});
        }
    }
    return listing;
}

namespace {

// 2021-03-04 05:06:08 as DOS date (high half) and time (low half).
constexpr std::uint32_t kDosDateTime = ((((2021U - 1980U) << 9) | (3U << 5) | 4U) << 16) |
                                       ((5U << 11) | (6U << 5) | (8U / 2U));

std::uint32_t crcOf(std::string_view data)
{
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xffU);
    out += static_cast<char>((value >> 8) & 0xffU);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffffU);
    put16(out, value >> 16);
}

} // namespace

RawEntry storedEntry(std::string name, std::string_view data)
{
    const auto size = static_cast<std::uint32_t>(data.size());
    return RawEntry{std::move(name), std::string(data), 0, 0, crcOf(data), size, size, kDosDateTime};
}

RawEntry deflatedEntry(std::string name, std::string_view data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string compressed(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    return RawEntry{std::move(name),
                    compressed,
                    Z_DEFLATED,
                    0,
                    crcOf(data),
                    static_cast<std::uint32_t>(compressed.size()),
                    static_cast<std::uint32_t>(data.size()),
                    kDosDateTime};
}

std::string encryptionHeader(std::uint32_t crc)
{
    std::string header = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb";
    header += static_cast<char>(crc >> 24);
    return header;
}

RawEntry encryptedEntry(RawEntry entry, std::string_view password)
{
    std::string data = encryptionHeader(entry.crc) + entry.payload;
    CZipCrypto crypto(password);
    crypto.encrypt({reinterpret_cast<std::uint8_t*>(data.data()), data.size()});
    entry.payload = data;
    entry.flags |= 1U;
    entry.compressedSize += CZipCrypto::kHeaderSize;
    return entry;
}

std::string rawZipArchive(const std::vector<RawEntry>& entries)
{
    std::string archive;
    std::string directory;
    for (const RawEntry& entry : entries) {
        const auto offset = static_cast<std::uint32_t>(archive.size());
        for (std::string* header : {&archive, &directory}) {
            const bool central = header == &directory;
            put32(*header, central ? 0x02014b50U : 0x04034b50U);
            if (central) {
                put16(*header, 20); // version made by
            }
            put16(*header, 20); // version needed
            put16(*header, entry.flags);
            put16(*header, entry.method);
            put32(*header, entry.dosDateTime);
            put32(*header, entry.crc);
            put32(*header, entry.compressedSize);
            put32(*header, entry.uncompressedSize);
            put16(*header, static_cast<std::uint32_t>(entry.name.size()));
            put16(*header, 0); // extra field
            if (central) {
                put16(*header, 0); // comment
                put16(*header, 0); // disk
                put16(*header, 0); // internal attributes
                put32(*header, 0); // external attributes
                put32(*header, offset);
            }
            *header += entry.name;
        }
        archive += entry.payload;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50U);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

} // namespace ziptest
