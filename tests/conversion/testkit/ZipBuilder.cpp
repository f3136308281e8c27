/*
 * Builds zip archives in memory and reads entries back from disk for checking. The entry makers
 * fill a RawZipEntry with a payload and header fields that agree, and tests may then change those
 * fields before the archive is written. rawZipArchive writes a local header and payload per entry
 * while gathering the matching directory records in a second string, which is appended last
 * because it must follow the data. ZipBuilder is a chained front over the same functions. The two
 * reading functions at the end use minizip instead of the writing code above them.
 */
#include "conversion/testkit/ZipBuilder.h"

#include <stdexcept>

#include <minizip/unzip.h>
#include <zlib.h>

#include "conversion/engine/ZipCrypto.h"
#include "conversion/testkit/TestFiles.h"

namespace testkit {

namespace {

// Writes the low byte first, as zip fields require, whatever the byte order of the machine: 0x0304
// becomes 04 03. Bits above the sixteenth are dropped.
void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFFU);
    out += static_cast<char>((value >> 8) & 0xFFU);
}

// The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" signature of a local
// header.
void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFFU);
    put16(out, value >> 16);
}

// The inner call with a null pointer yields the CRC's start value. crc32_z takes a size_t length,
// so the size is not narrowed.
std::uint32_t crcOf(std::string_view data)
{
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// The data as raw deflate data: a whole stream (Z_FINISH), or one flushed to a byte boundary that more data may
// follow (Z_FULL_FLUSH, which also refers to nothing before it).
std::string rawDeflate(std::string_view data, int flush = Z_FINISH)
{
    // The zeroed stream has null allocator pointers, which makes zlib use its own.
    z_stream stream {};
    // Negative window bits ask for raw deflate data without zlib's header and checksum, which is
    // the form a zip entry holds.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string compressed(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    const int result = deflate(&stream, flush);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    // A finished stream ends with Z_STREAM_END, a flushed one with Z_OK. Input left over means the
    // output buffer was too small, so the data would be cut.
    if (result != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || stream.avail_in != 0) {
        throw std::runtime_error("deflate failed");
    }
    return compressed;
}

} // namespace

RawZipEntry storedZipEntry(std::string name, std::string_view data)
{
    RawZipEntry entry;
    entry.name = std::move(name);
    entry.payload = std::string(data);
    entry.crc = crcOf(data);
    entry.compressedSize = static_cast<std::uint32_t>(data.size());
    // Stored data is its own payload, so both sizes agree; the method keeps its default of 0.
    entry.uncompressedSize = entry.compressedSize;
    return entry;
}

RawZipEntry deflatedZipEntry(std::string name, std::string_view data)
{
    RawZipEntry entry;
    entry.name = std::move(name);
    entry.payload = rawDeflate(data);
    entry.method = Z_DEFLATED;
    // The CRC covers the data before compression, because a reader checks it against what it has
    // unpacked.
    entry.crc = crcOf(data);
    entry.compressedSize = static_cast<std::uint32_t>(entry.payload.size());
    entry.uncompressedSize = static_cast<std::uint32_t>(data.size());
    return entry;
}

RawZipEntry zeroBombZipEntry(std::string name, std::uint32_t mebibytes)
{
    // One MiB of zeros deflated from an empty history and flushed to a byte boundary refers to nothing before
    // it, so copies of it follow each other as one stream; an empty final block (fixed codes) ends it.
    const std::string zeros(std::size_t {1} << 20, '\0');
    const std::string block = rawDeflate(zeros, Z_FULL_FLUSH);
    // The length is given because the second byte is zero and would otherwise end the string after
    // one byte.
    const std::string end("\x03\x00", 2);
    RawZipEntry entry;
    entry.name = std::move(name);
    entry.method = Z_DEFLATED;
    const uLong blockCrc = crcOf(zeros);
    uLong crc = crc32(0, nullptr, 0);
    entry.payload.reserve(block.size() * mebibytes + end.size());
    for (std::uint32_t i = 0; i < mebibytes; ++i) {
        entry.payload += block;
        // Joins the CRC so far with that of one more block from the two values and the block's
        // length, so the zeros are summed once and not again for each copy.
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(zeros.size()));
    }
    entry.payload += end;
    entry.crc = static_cast<std::uint32_t>(crc);
    entry.compressedSize = static_cast<std::uint32_t>(entry.payload.size());
    // Converts MiB to bytes: 1024 becomes 1073741824. The count must stay below 4096, since 4096
    // MiB is 2^32 and does not fit the 32-bit field.
    entry.uncompressedSize = mebibytes << 20;
    return entry;
}

std::string zipEncryptionHeader(std::uint32_t crc)
{
    // Eleven fixed bytes and the check byte, the high byte of the CRC.
    std::string header = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb";
    header += static_cast<char>(crc >> 24);
    return header;
}

// Expects a finished entry: encryption comes after compression, so the payload must already be in
// its final form. The CRC and the uncompressed size stay those of the plain data.
RawZipEntry encryptedZipEntry(RawZipEntry entry, std::string_view password)
{
    // The header is encrypted in one run with the payload, because the cipher's keys advance with
    // each byte and the payload has to continue from where the header left them.
    std::string locked = zipEncryptionHeader(entry.crc) + entry.payload;
    CZipCrypto crypto(password);
    crypto.encrypt({reinterpret_cast<std::uint8_t*>(locked.data()), locked.size()});
    entry.payload = std::move(locked);
    // Bit 0 of the flags marks the entry as encrypted; without it a reader would take the locked
    // bytes for plain data.
    entry.flags |= 1U;
    // The compressed size counts the encryption header too. Adding to the field, instead of
    // measuring the payload, keeps a size that was set wrong on purpose wrong by the same amount.
    entry.compressedSize += static_cast<std::uint32_t>(CZipCrypto::kHeaderSize);
    return entry;
}

namespace {

// The local header (central == false) or the central directory record of the entry.
void putHeader(std::string& out, const RawZipEntry& entry, bool central, std::uint32_t offset)
{
    put32(out, central ? 0x02014b50U : 0x04034b50U);
    // Both records share the fields from the version needed to the extra field's length. The
    // central one has one more field before them and five after them, ahead of the name.
    if (central) {
        put16(out, 20); // version made by
    }
    put16(out, 20); // version needed
    put16(out, entry.flags);
    put16(out, entry.method);
    // Low half first puts the time before the date, which is the order of the two 16-bit fields in
    // the header.
    put32(out, entry.dosDateTime);
    put32(out, entry.crc);
    put32(out, entry.compressedSize);
    put32(out, entry.uncompressedSize);
    put16(out, static_cast<std::uint32_t>(entry.name.size()));
    put16(out, 0); // extra field
    if (central) {
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, offset);
    }
    out += entry.name;
}

// Appends the central directory and the end record.
void putDirectory(std::string& archive, const std::string& directory, std::size_t count, std::string_view comment)
{
    // Has to be taken before the directory is appended, while the archive's size is still the
    // directory's start.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50U);
    put16(archive, 0); // this disk
    put16(archive, 0); // disk of the directory
    // The entry count is written twice, for this disk and for the whole archive; they are equal
    // because there is a single disk.
    put16(archive, static_cast<std::uint32_t>(count));
    put16(archive, static_cast<std::uint32_t>(count));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, static_cast<std::uint32_t>(comment.size()));
    archive += comment;
}

} // namespace

std::string rawZipArchive(const std::vector<RawZipEntry>& entries, std::string_view comment)
{
    std::string archive;
    std::string directory;
    for (const RawZipEntry& entry : entries) {
        // Read before the local header is appended, so it points at that header. The header is 30
        // bytes plus the name: after a first entry with a 5-byte name and a 10-byte payload, the
        // second starts at 45.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        putHeader(archive, entry, false, offset);
        putHeader(directory, entry, true, offset);
        // The payload goes in whole, whatever compressedSize says, so a false size shifts none of
        // the offsets.
        archive += entry.payload;
    }
    putDirectory(archive, directory, entries.size(), comment);
    return archive;
}

std::string rawZipArchiveSharingData(const RawZipEntry& entry, const std::vector<std::string>& names)
{
    std::string archive;
    putHeader(archive, entry, false, 0);
    archive += entry.payload;
    std::string directory;
    for (const std::string& name : names) {
        RawZipEntry named = entry;
        named.name = name;
        // Each directory record points at offset 0, the one local header, which carries the
        // entry's own name and not the one listed here.
        putHeader(directory, named, true, 0);
    }
    putDirectory(archive, directory, names.size(), {});
    return archive;
}

std::vector<ZipBombPackage> zipBombPackages(const std::string& entryName, std::string_view content)
{
    std::vector<ZipBombPackage> packages;

    // Names of the entry's length, so that the archive library takes them for the one local header.
    std::vector<std::string> names {entryName};
    for (int i = 0; i < 100; ++i) {
        std::string name = entryName;
        // Swaps the last three characters for 100 to 199, keeping the length: "page.xml" gives
        // "page.100", "page.101" and so on. A name under three characters would make the position
        // wrap and replace throw.
        name.replace(name.size() - 3, 3, std::to_string(100 + i));
        names.push_back(name);
    }
    packages.push_back({"one deflated stream named by many entries",
        rawZipArchiveSharingData(deflatedZipEntry(entryName, content), names)});

    packages.push_back({"an entry that unpacks to a gigabyte from a megabyte",
        rawZipArchive({deflatedZipEntry(entryName, content), zeroBombZipEntry("white.bmp", 1024)})});

    // Eight entries of 4 GiB less one byte and one of eight bytes: 32 GiB.
    std::vector<RawZipEntry> bound {deflatedZipEntry(entryName, content)};
    // Fills up the byte that each of the eight parts lacks: 8 * 4294967295 + 8 = 34359738368,
    // which is 2^35.
    bound.front().uncompressedSize = 8;
    for (int i = 0; i < 8; ++i) {
        RawZipEntry part = deflatedZipEntry("part" + std::to_string(i), content);
        part.uncompressedSize = 0xffffffffU;
        bound.push_back(part);
    }
    packages.push_back({"entries declaring exactly the total bound", rawZipArchive(bound)});

    RawZipEntry lying = deflatedZipEntry(entryName, content);
    // Content of 100 bytes is declared as 50, while the CRC and the compressed size still describe
    // all of it.
    lying.uncompressedSize /= 2;
    packages.push_back({"an entry that inflates to more than it declares", rawZipArchive({lying})});
    return packages;
}

ZipBuilder& ZipBuilder::addFile(std::string name, std::string_view data, const EntryOptions& options)
{
    RawZipEntry entry =
        options.deflate ? deflatedZipEntry(std::move(name), data) : storedZipEntry(std::move(name), data);
    if (!options.password.empty()) {
        entry = encryptedZipEntry(std::move(entry), options.password);
    }
    m_entries.push_back(std::move(entry));
    return *this;
}

ZipBuilder& ZipBuilder::addFolder(std::string name)
{
    // The empty check must come first, since back() needs a character. An empty name becomes "/".
    if (name.empty() || name.back() != '/') {
        name += '/';
    }
    m_entries.push_back(storedZipEntry(std::move(name), {}));
    return *this;
}

ZipBuilder& ZipBuilder::setComment(std::string comment)
{
    m_comment = std::move(comment);
    return *this;
}

std::string ZipBuilder::bytes() const
{
    return rawZipArchive(m_entries, m_comment);
}

void ZipBuilder::writeTo(const boost::filesystem::path& archive) const
{
    writeFile(archive, bytes());
}

std::vector<std::string> zipEntryNames(const boost::filesystem::path& archive)
{
    unzFile file = unzOpen64(archive.c_str());
    if (file == nullptr) {
        throw std::runtime_error("cannot open archive " + archive.string());
    }
    std::vector<std::string> names;
    for (int result = unzGoToFirstFile(file); result == UNZ_OK; result = unzGoToNextFile(file)) {
        unz_file_info64 info {};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            // The handle is a plain pointer that nothing closes by itself, so it is closed before
            // the exception leaves.
            unzClose(file);
            throw std::runtime_error("cannot list archive " + archive.string());
        }
        names.emplace_back(name);
    }
    unzClose(file);
    return names;
}

std::string zipEntryBytes(const boost::filesystem::path& archive, const std::string& entry)
{
    unzFile file = unzOpen64(archive.c_str());
    if (file == nullptr) {
        return {};
    }
    std::string bytes;
    // The 1 asks for a case-sensitive match of the name.
    if (unzLocateFile(file, entry.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(file) == UNZ_OK) {
        char buffer[1 << 16];
        int got = 0;
        while ((got = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        // The close comes first in the condition so that it runs after a failed read too. It
        // reports a CRC mismatch once the data has been read to its end; either failure discards
        // what was collected.
        if (unzCloseCurrentFile(file) != UNZ_OK || got < 0) {
            bytes.clear();
        }
    }
    unzClose(file);
    return bytes;
}

} // namespace testkit
