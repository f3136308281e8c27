#pragma once

// Helpers of the zip tests: a temporary folder, file and tree snapshots, an independent archive listing
// through Python's zipfile, shell commands, and a raw zip writer for archives no honest tool writes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ziptest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view contents);
// Deterministic bytes that do not compress.
std::string noiseBytes(std::size_t size, std::uint32_t seed);
// Sets a file's modification time to the given local date and time; answers the time stamp.
std::time_t setLocalModificationTime(const std::filesystem::path& path, int year, int month, int day, int hour,
                                     int minute, int second);

// Relative path -> contents for files, "<folder>" for folders, "-> target" for symbolic links.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root);
// Relative paths of the regular files below the root.
std::vector<std::string> filesBelow(const std::filesystem::path& root);

std::string shellQuote(const std::string& text);
// Runs a shell command; answers its exit status and leaves its standard output in `output`.
int runCommand(const std::string& command, std::string* output = nullptr);

struct ListedEntry {
    std::string name;
    int method = 0;
    int flags = 0;
    std::string dateTime; // "YYYY-MM-DD hh:mm:ss"
    std::uint64_t size = 0;
};
struct ArchiveListing {
    bool readable = false;
    bool intact = false; // every entry's CRC matches
    std::string comment;
    std::vector<ListedEntry> entries;
};
// Lists an archive with Python's zipfile, a reader independent of minizip.
ArchiveListing listArchive(const std::filesystem::path& archive);

// One entry of a hand-made archive. The header fields are written as given, whatever the payload is.
struct RawEntry {
    std::string name;
    std::string payload; // the bytes after the local header
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t dosDateTime = 0;
};
RawEntry storedEntry(std::string name, std::string_view data);
RawEntry deflatedEntry(std::string name, std::string_view data);
// Encrypts the entry with the traditional zip scheme; the header's check byte is the CRC's high byte.
RawEntry encryptedEntry(RawEntry entry, std::string_view password);
// The random part of the encryption header encryptedEntry uses, for tests that need to predict it.
std::string encryptionHeader(std::uint32_t crc);
std::string rawZipArchive(const std::vector<RawEntry>& entries);

} // namespace ziptest
