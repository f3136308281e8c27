#pragma once

// Helpers of the zip and package tests: incompressible bytes, file times, an independent archive listing
// through Python's zipfile, and shell commands. Folders, files and hand-made archives are in TestFiles.h
// and ZipBuilder.h.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace testkit {

// Deterministic bytes that do not compress.
std::string noiseBytes(std::size_t size, std::uint32_t seed);
// Sets a file's modification time to the given local date and time; answers the time stamp.
std::time_t setLocalModificationTime(
    const boost::filesystem::path& path, int year, int month, int day, int hour, int minute, int second);

// Relative paths of the regular files below the root.
std::vector<std::string> filesBelow(const boost::filesystem::path& root);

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
ArchiveListing listArchive(const boost::filesystem::path& archive);

} // namespace testkit
