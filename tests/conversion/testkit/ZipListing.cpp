/*
 * Gives the archive tests their input bytes and time stamps and a second opinion on the archives
 * they produce. listArchive hands a small Python script to runCommand, quoted by shellQuote, and
 * parses the tab-separated lines it prints. The other functions stand alone and keep no state
 * between calls.
 */
#include "conversion/testkit/ZipListing.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = boost::filesystem;

namespace testkit {

std::string noiseBytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (char& byte : bytes) {
        state = state * 1664525U + 1013904223U;
        // Takes the top byte because the low bits of such a generator repeat in very short cycles,
        // which would compress. The arithmetic wraps at 32 bits, so a seed gives the same bytes on
        // any platform.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::time_t setLocalModificationTime(
    const fs::path& path, int year, int month, int day, int hour, int minute, int second)
{
    std::tm local {};
    // std::tm counts years from 1900 and months from 0: January 2020 is 120 and 0.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&local);
    // The first element is the access time, the second the modification time; both get the same
    // stamp.
    const std::array<timespec, 2> times {timespec {stamp, 0}, timespec {stamp, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
    return stamp;
}

std::vector<std::string> filesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    // The directory iterator would throw on a missing root, so that case answers an empty list.
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // status() follows links, so a link to a regular file is listed too. The order is that of
        // the directory iteration, which is unspecified.
        if (fs::is_regular_file(item.status())) {
            files.push_back(fs::relative(item.path(), root).generic_string());
        }
    }
    return files;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote cannot be escaped inside single quotes, so the quoting is closed, an
        // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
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
    // The inner block makes the pipe close, and the deleter store the status, before the status is
    // read below.
    int status = -1;
    {
        const std::unique_ptr<std::FILE, PipeCloser> pipe {::popen(command.c_str(), "r"), PipeCloser {&status}};
        if (!pipe) {
            return -1;
        }
        std::array<char, 4096> buffer {};
        std::size_t count = 0;
        // The output is drained even when nobody wants it, so the command cannot block on a full
        // pipe.
        while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
            if (output != nullptr) {
                output->append(buffer.data(), count);
            }
        }
    }
    // A command ended by a signal has no exit status and answers -1, like one that could not be
    // started.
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
    // Any failure of the script leaves readable false and the rest at its defaults. That includes
    // an encrypted entry, since testzip raises when it has no password.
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
        // An empty comment prints as "comment" and a tab, which splits into one field, so the line
        // matches no branch and the comment stays empty.
        if (fields.size() == 2 && fields[0] == "comment") {
            // The comment travels as hex so that tabs and line breaks in it cannot upset the
            // parsing; "6869" is read back as "hi".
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

} // namespace testkit
