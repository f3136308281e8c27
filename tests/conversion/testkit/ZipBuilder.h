#pragma once

// Builds zip archives for tests byte by byte, independently of the packing code under test: stored or
// deflated entries, folder entries, entries locked with the traditional zip password scheme, and an
// archive comment. Raw entries, whose header fields are written as given, make archives no honest tool
// writes (lying sizes, cut data, climbing names). Also lists the entries of an archive on disk.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace testkit {

// 2020-01-02 03:04:06 as DOS date (high half) and time (low half).
inline constexpr std::uint32_t kZipDosDateTime =
    ((2020U - 1980U) << 25) | (1U << 21) | (2U << 16) | (3U << 11) | (4U << 5) | 3U;

// One entry of a hand-made archive. The header fields are written as given, whatever the payload is.
struct RawZipEntry {
    std::string name;
    std::string payload; // the bytes after the local header
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t dosDateTime = kZipDosDateTime;
};
RawZipEntry storedZipEntry(std::string name, std::string_view data);
RawZipEntry deflatedZipEntry(std::string name, std::string_view data);
// An honest deflated entry of `mebibytes` MiB of zero bytes (a zip bomb's entry: about a thousand times
// smaller than its data), made without deflating all of it.
RawZipEntry zeroBombZipEntry(std::string name, std::uint32_t mebibytes);
// Encrypts the entry with the traditional zip scheme; the header's check byte is the CRC's high byte.
RawZipEntry encryptedZipEntry(RawZipEntry entry, std::string_view password);
// The unencrypted encryption header encryptedZipEntry uses, for tests that need to predict it.
std::string zipEncryptionHeader(std::uint32_t crc);
// The archive of the entries in their order, with a central directory and the comment.
std::string rawZipArchive(const std::vector<RawZipEntry>& entries, std::string_view comment = {});
// An archive that holds the entry's data once and names it under every name in its central directory, as
// zip bombs of overlapping entries do. minizip takes a name of the entry's length for the entry.
std::string rawZipArchiveSharingData(const RawZipEntry& entry, const std::vector<std::string>& names);

// Packages made the way zip bombs are made around one entry name (of at least three characters), each with
// a label: one deflated stream named by many entries, an entry that unpacks to a gigabyte from a megabyte,
// entries that declare exactly the default total bound of the extraction, and an entry holding `content`
// that inflates to more than it declares.
struct ZipBombPackage {
    std::string label;
    std::string bytes;
};
std::vector<ZipBombPackage> zipBombPackages(const std::string& entryName, std::string_view content);

class ZipBuilder {
public:
    struct EntryOptions {
        bool deflate = true;
        std::string password; // non-empty: encrypted with the traditional zip scheme
    };

    ZipBuilder& addFile(std::string name, std::string_view data, const EntryOptions& options);
    ZipBuilder& addFile(std::string name, std::string_view data) { return addFile(std::move(name), data, {}); }
    // A folder entry: the name gets a trailing "/" when it lacks one.
    ZipBuilder& addFolder(std::string name);
    ZipBuilder& setComment(std::string comment);

    std::string bytes() const;
    void writeTo(const boost::filesystem::path& archive) const;

private:
    std::vector<RawZipEntry> m_entries;
    std::string m_comment;
};

// The entry names of an archive in the order of its central directory; throws when it cannot be opened.
std::vector<std::string> zipEntryNames(const boost::filesystem::path& archive);
// The data of one entry of an archive; empty when it cannot be read whole (its CRC checked).
std::string zipEntryBytes(const boost::filesystem::path& archive, const std::string& entry);

} // namespace testkit
