#pragma once

// The PDF file the plug-in writes: one page per picture, each page an RGB image XObject drawn over the
// whole page, the pictures deflated (libdeflate, a zlib stream at the caller's level) and written at once,
// so no page is held after its call. The header goes out with the first page: a document without pages
// leaves its file empty.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct libdeflate_compressor;

namespace folimo {

class PdfFile {
public:
    // The document information entries ("Title", "Creator", ...) and their UTF-8 texts.
    using Info = std::vector<std::pair<std::string, std::string>>;

    PdfFile(std::FILE* file, int version, int compressionLevel, Info info);
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Adds a page of the given size in points showing the RGB picture (rows from the top); false when the
    // picture could not be compressed or the file not written.
    bool addPage(double widthInPoints, double heightInPoints, const std::uint8_t* rgb, int width, int height);
    // Writes the page tree, catalogue, information and cross-reference table when there are pages; false
    // when the file could not be written.
    bool finish();
    std::uint32_t pageCount() const { return static_cast<std::uint32_t>(m_pageObjects.size()); }

private:
    // Deflates the bytes into m_deflated; false when libdeflate failed.
    bool deflate(const std::uint8_t* bytes, std::size_t size);
    // Starts object `number` at the present offset.
    void beginObject(std::uint32_t number);
    std::uint32_t newObjectNumber();
    void write(const std::string& text);
    void write(const std::uint8_t* bytes, std::size_t size);

    struct CompressorFree {
        void operator()(libdeflate_compressor* compressor) const;
    };

    std::FILE* m_file;
    int m_version;
    Info m_info;
    int m_level;
    // Made with the first page and kept, as is the room of the deflated picture, for the pages after it.
    std::unique_ptr<libdeflate_compressor, CompressorFree> m_compressor;
    std::vector<std::uint8_t> m_deflated;
    // Byte offset of each object by number - 1; objects 1 and 2 are the catalogue and the page tree.
    std::vector<long> m_offsets;
    std::vector<std::uint32_t> m_pageObjects;
    long m_written = 0;
    bool m_failed = false;
};

} // namespace folimo
