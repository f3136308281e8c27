#pragma once

// Builds zip archives for tests byte by byte, independently of the packing code under test: stored or
// deflated entries, folder entries, entries locked with the traditional zip password scheme, and an
// archive comment. Also lists the entries of an archive on disk.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace testkit {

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
    struct Entry {
        std::string name;
        std::string payload;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
    };
    std::vector<Entry> m_entries;
    std::string m_comment;
};

// The entry names of an archive in the order of its central directory; throws when it cannot be opened.
std::vector<std::string> zipEntryNames(const boost::filesystem::path& archive);

} // namespace testkit
