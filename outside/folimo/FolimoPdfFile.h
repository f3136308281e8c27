#pragma once

// The PDF file the plug-in writes: one page per picture, each page an RGB image XObject drawn over the
// whole page, the pictures deflated (libdeflate, a zlib stream at the caller's level). A page's picture is
// copied when the page is added and deflated on one of a few compressing threads while the caller makes the
// next pages; the pages are written in the order they were added, each as soon as it and the pages before it
// are deflated, so only the few pages still being deflated are held. The header goes out with the first
// page: a document without pages leaves its file empty.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct libdeflate_compressor;

namespace folimo {

class PdfFile {
public:
    // The document information entries ("Title", "Creator", ...) and their UTF-8 texts.
    using Info = std::vector<std::pair<std::string, std::string>>;

    // `compressors` threads (at least one) deflate the pictures; when none can be started the caller's thread
    // deflates each picture as it is added.
    PdfFile(std::FILE* file, int version, int compressionLevel, Info info, unsigned compressors = 1);
    // Stops the compressing threads; pages not yet written are dropped.
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Adds a page of the given size in points showing a copy of the RGB picture (rows from the top), and writes
    // the pages before it that are ready. False when the copy could not be made, or a page before it could not
    // be compressed or written.
    bool addPage(double widthInPoints, double heightInPoints, const std::uint8_t* rgb, int width, int height);
    // Writes the pages still waiting, then the page tree, catalogue, information and cross-reference table
    // when there are pages; false when a page could not be compressed or the file not written.
    bool finish();
    // The pages added so far.
    std::uint32_t pageCount() const { return m_pagesAdded; }

private:
    struct CompressorFree {
        void operator()(libdeflate_compressor* compressor) const;
    };
    using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

    // Bytes whose room is kept from page to page and is never cleared: every byte used is written first.
    struct Bytes {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t room = 0;
        std::size_t size = 0;
        // Room for `count` bytes, their values unset; false when it cannot be had.
        bool makeRoom(std::size_t count);
    };

    // A page added and not yet written; handed from the caller to a compressing thread and back.
    struct Page {
        enum class State { Waiting, Compressing, Deflated, Failed };
        double widthInPoints = 0.0;
        double heightInPoints = 0.0;
        int width = 0;
        int height = 0;
        Bytes rgb;
        Bytes deflated;
        State state = State::Waiting;
        // Deflates the RGB bytes into `deflated`, first into room for `expected` bytes (none: 0); false when
        // libdeflate failed.
        bool deflate(libdeflate_compressor* compressor, std::size_t expected);
    };

    // A compressing thread: deflates the waiting pages, oldest first, until it is asked to stop.
    void compressPages(std::stop_token stop);
    // Writes the pages at the front that are deflated, in order, waiting for the front page while more than
    // `waitingAtMost` pages are queued; false once a page failed or the file could not be written.
    bool writeReadyPages(std::size_t waitingAtMost);
    void writePage(const Page& page);
    // Starts object `number` at the present offset.
    void beginObject(std::uint32_t number);
    std::uint32_t newObjectNumber();
    void write(const std::string& text);
    void write(const std::uint8_t* bytes, std::size_t size);

    std::FILE* m_file;
    int m_version;
    Info m_info;
    int m_level;
    // The caller's compressor, made only when no compressing thread could be started.
    Compressor m_compressor;
    // Byte offset of each object by number - 1; objects 1 and 2 are the catalogue and the page tree.
    std::vector<long> m_offsets;
    std::vector<std::uint32_t> m_pageObjects;
    std::uint32_t m_pagesAdded = 0;
    long m_written = 0;
    bool m_failed = false;
    // Pages written and kept for their room; touched by the caller's thread only.
    std::vector<std::unique_ptr<Page>> m_spare;

    // Guards m_queue and the states of its pages.
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    // Pages added and not yet written, in page order.
    std::deque<std::unique_ptr<Page>> m_queue;
    std::size_t m_queueLimit = 2;
    // Room for the next page's deflated bytes: twice what the last one came to.
    std::atomic<std::size_t> m_expectedDeflatedSize {0};
    // Last: the threads stop and are joined before the pages they work on go.
    std::vector<std::jthread> m_compressors;
};

} // namespace folimo
