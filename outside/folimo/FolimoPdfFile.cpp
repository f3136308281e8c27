/*
 * Turns RGB pictures into a PDF, sharing the work between the caller's thread and the compressing
 * threads. addPage copies a picture into a Page and queues it, compressPages deflates it, and
 * writeReadyPages, back on the caller's thread, takes finished pages from the front and hands them
 * to writePage. Only the queue and the page states in it are shared under m_mutex; the file, the
 * object offsets and m_failed belong to the caller's thread. Once m_failed is set nothing more is
 * written and later calls return false. finish is to be called once, after the last addPage,
 * because it writes the closing tables; the FILE itself is not closed here.
 */
#include "outside/folimo/FolimoPdfFile.h"

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <system_error>

namespace folimo {

namespace {

// The two numbers are fixed so that each page can name its parent before the page tree exists;
// finish writes both objects last.
constexpr std::uint32_t kCatalogObject = 1;
constexpr std::uint32_t kPageTreeObject = 2;

// A number in PDF syntax: fixed point, at most four decimals, no trailing zeros.
std::string number(double value)
{
    // std::to_chars ignores the locale, so the decimal mark is a point. 612 becomes "612.0000" and
    // then "612"; -0.00001 becomes "-0.0000", then "-0", and is returned as "0". A value too long
    // for the buffer also gives "0".
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (error != std::errc())
        return "0";
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

// The code points of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
std::vector<char32_t> codePoints(const std::string& text)
{
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as
        // a continuation byte.
        const std::size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6               ? 2
            : (lead >> 4) == 0xE               ? 3
            : (lead >> 3) == 0x1E              ? 4
                                               : 0;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        bool valid = length > 0 && at + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            valid = (next & 0xC0u) == 0x80u;
            point = (point << 6) | (next & 0x3Fu);
        }
        // Refuses surrogates, values past the last code point and overlong forms: C0 AF would
        // decode to 0x2F, which is below 0x80, so it counts as invalid.
        valid = valid && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF) && !(length == 2 && point < 0x80) &&
            !(length == 3 && point < 0x800) && !(length == 4 && point < 0x10000);
        points.push_back(valid ? point : U'\uFFFD');
        // After a bad byte only that byte is skipped, so a good character right behind it is still
        // read.
        at += valid ? length : 1;
    }
    return points;
}

// A text string: literal when it is printable ASCII, else UTF-16BE with its byte order mark in hex.
std::string textString(const std::string& text)
{
    const std::vector<char32_t> points = codePoints(text);
    // Empty text stays ASCII and gives "()"; a control character such as a line break sends the
    // whole text to the hex form.
    bool ascii = true;
    for (const char32_t point : points)
        ascii = ascii && point >= 0x20 && point < 0x7F;
    std::string out;
    if (ascii) {
        out += '(';
        for (const char32_t point : points) {
            if (point == '(' || point == ')' || point == '\\')
                out += '\\';
            out += static_cast<char>(point);
        }
        out += ')';
        return out;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto unit = [&out](std::uint32_t value) {
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(value >> shift) & 0xFu];
    };
    out += "<FEFF";
    for (const char32_t point : points) {
        if (point >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits give
            // D83D and lower ten bits DE00.
            unit(0xD800u + ((point - 0x10000u) >> 10));
            unit(0xDC00u + ((point - 0x10000u) & 0x3FFu));
        } else {
            unit(point);
        }
    }
    out += '>';
    return out;
}

} // namespace

void PdfFile::CompressorFree::operator()(libdeflate_compressor* compressor) const
{
    libdeflate_free_compressor(compressor);
}

bool PdfFile::Bytes::makeRoom(std::size_t count)
{
    size = 0;
    if (count <= room)
        return true;
    // The old block goes before the new one is requested, so both are never held together. Room is
    // zeroed too, so that after a failed allocation the next call tries again.
    data.reset();
    room = 0;
    try {
        data = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    room = count;
    return true;
}

bool PdfFile::Page::deflate(libdeflate_compressor* compressor, std::size_t expected)
{
    if (!compressor)
        return false;
    // Room for about what the pages before came to: page pictures deflate to a small share of their pixels, and
    // room for the worst case would hold as much as the pixels. Only a page that needs more is deflated again.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, rgb.size);
    // libdeflate returns 0 when the output does not fit, which leads on to the second attempt with
    // the full bound.
    if (expected > 0 && expected < bound && deflated.makeRoom(std::max(deflated.room, expected))) {
        deflated.size =
            libdeflate_zlib_compress(compressor, rgb.data.get(), rgb.size, deflated.data.get(), deflated.room);
        if (deflated.size > 0)
            return true;
    }
    if (!deflated.makeRoom(bound))
        return false;
    deflated.size = libdeflate_zlib_compress(compressor, rgb.data.get(), rgb.size, deflated.data.get(), deflated.room);
    return deflated.size > 0;
}

PdfFile::PdfFile(std::FILE* file, int version, int compressionLevel, Info info, unsigned compressors)
    : m_file(file), m_version(version), m_info(std::move(info)), m_level(compressionLevel), m_offsets(2, 0)
{
    compressors = std::max(compressors, 1u);
    // Room for every thread to deflate a page and one more waiting, so that a thread that finishes finds work;
    // each page queued holds a copy of its pixels.
    m_queueLimit = std::size_t(compressors) + 1;
    for (unsigned k = 0; k < compressors; ++k) {
        // A thread that cannot be started ends the loop, and those already running do the work.
        // The thread function may run before the constructor returns, so the members it uses have
        // to be initialised by now.
        try {
            m_compressors.emplace_back([this](std::stop_token stop) { compressPages(std::move(stop)); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

PdfFile::~PdfFile()
{
    // All threads are asked first so that they wind down together; clear then joins them one by
    // one, each finishing the page it has in hand.
    for (std::jthread& compressor : m_compressors)
        compressor.request_stop();
    m_compressors.clear();
}

void PdfFile::compressPages(std::stop_token stop)
{
    // Each thread has its own compressor, since one cannot serve two threads at once. If
    // allocation fails, deflate returns false and the pages this thread takes become Failed.
    const Compressor compressor(libdeflate_alloc_compressor(m_level));
    std::unique_lock lock(m_mutex);
    while (true) {
        Page* page = nullptr;
        // Runs with the lock held and leaves the oldest waiting page in `page`, so the pointer is
        // set whenever the wait returns true.
        const auto waitingPage = [this, &page] {
            for (const std::unique_ptr<Page>& queued : m_queue)
                if (queued->state == Page::State::Waiting) {
                    page = queued.get();
                    return true;
                }
            return false;
        };
        // Asked to stop, the thread leaves the waiting pages alone.
        if (!m_changed.wait(lock, stop, waitingPage) || stop.stop_requested())
            return;
        // Marking the page before unlocking keeps other threads off it. The pointer stays good
        // without the lock because writeReadyPages removes only pages that are Deflated or Failed.
        page->state = Page::State::Compressing;
        lock.unlock();
        const bool deflated = page->deflate(compressor.get(), m_expectedDeflatedSize.load());
        // A page of 300000 deflated bytes makes the next attempt start with 600000. Threads may
        // overwrite each other's value; it is only a first guess.
        if (deflated)
            m_expectedDeflatedSize.store(2 * page->deflated.size);
        lock.lock();
        page->state = deflated ? Page::State::Deflated : Page::State::Failed;
        // Compressing threads and the caller wait on the same condition, so waking just one could
        // miss the caller.
        m_changed.notify_all();
    }
}

void PdfFile::write(const std::uint8_t* bytes, std::size_t size)
{
    if (m_failed)
        return;
    if (std::fwrite(bytes, 1, size, m_file) != size)
        m_failed = true;
    // Offsets come from this count, not from the file position, so the stream must start out empty
    // at its beginning.
    m_written += static_cast<long>(size);
}

void PdfFile::write(const std::string& text)
{
    write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::uint32_t PdfFile::newObjectNumber()
{
    // The list starts with two entries, so the first number given out is 3. Each number needs a
    // beginObject before finish, which lists every entry as in use.
    m_offsets.push_back(0);
    return static_cast<std::uint32_t>(m_offsets.size());
}

void PdfFile::beginObject(std::uint32_t number)
{
    m_offsets[number - 1] = m_written;
    write(std::to_string(number) + " 0 obj\n");
}

bool PdfFile::addPage(double widthInPoints, double heightInPoints, const std::uint8_t* rgb, int width, int height)
{
    if (m_failed)
        return false;
    std::unique_ptr<Page> page;
    if (!m_spare.empty()) {
        page = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        try {
            page = std::make_unique<Page>();
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Widened before multiplying: 40000 x 40000 x 3 is 4800000000, more than 32 bits hold.
    const std::size_t size = std::size_t(width) * std::size_t(height) * 3u;
    // Failing here drops this page only; m_failed stays unset, so later pages can still be added.
    if (!page->rgb.makeRoom(size))
        return false;
    std::memcpy(page->rgb.data.get(), rgb, size);
    page->rgb.size = size;
    page->widthInPoints = widthInPoints;
    page->heightInPoints = heightInPoints;
    page->width = width;
    page->height = height;
    // A spare page still carries the state of its last use. No lock is needed, as no other thread
    // can see the page yet.
    page->state = Page::State::Waiting;
    // Without threads the page enters the queue already Deflated or Failed, so writeReadyPages has
    // nothing to wait for.
    if (m_compressors.empty()) {
        if (!m_compressor)
            m_compressor.reset(libdeflate_alloc_compressor(m_level));
        page->state = page->deflate(m_compressor.get(), m_expectedDeflatedSize.load()) ? Page::State::Deflated
                                                                                       : Page::State::Failed;
        if (page->state == Page::State::Deflated)
            m_expectedDeflatedSize.store(2 * page->deflated.size);
    }

    // Room in the queue: the pages at its front are written as they come out of the compressing threads.
    if (!writeReadyPages(m_queueLimit - 1))
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(page));
    }
    m_changed.notify_all();
    ++m_pagesAdded;
    return writeReadyPages(m_queueLimit);
}

bool PdfFile::writeReadyPages(std::size_t waitingAtMost)
{
    while (!m_failed) {
        std::unique_ptr<Page> page;
        {
            std::unique_lock lock(m_mutex);
            const auto frontDone = [this] {
                return !m_queue.empty() &&
                    (m_queue.front()->state == Page::State::Deflated || m_queue.front()->state == Page::State::Failed);
            };
            // Only the front page is waited for; a later page that finishes sooner stays queued,
            // which keeps the page order. With 0 the loop drains the queue.
            if (m_queue.size() > waitingAtMost)
                m_changed.wait(lock, frontDone);
            if (!frontDone())
                break;
            // The page leaves the queue under the lock but is written without it, so the threads
            // go on deflating during file output.
            page = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (page->state == Page::State::Failed)
            m_failed = true;
        else
            writePage(*page);
        m_spare.push_back(std::move(page));
    }
    return !m_failed;
}

void PdfFile::writePage(const Page& page)
{
    if (m_pageObjects.empty()) {
        // The header, and a comment of bytes above 127 that marks the file as binary.
        write("%PDF-1." + std::to_string(m_version) + "\n%\xE2\xE3\xCF\xD3\n");
    }

    // Image and contents come before the page object that refers to them. The first page takes
    // objects 3, 4 and 5, the second 6, 7 and 8.
    const std::uint32_t image = newObjectNumber();
    beginObject(image);
    write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
        std::to_string(page.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
        std::to_string(page.deflated.size) + " >>\nstream\n");
    write(page.deflated.data.get(), page.deflated.size);
    write("\nendstream\nendobj\n");

    // An image fills the unit square, so the matrix scales it to the page: 612 by 792 points gives
    // "612 0 0 792 0 0 cm".
    const std::string drawing =
        "q\n" + number(page.widthInPoints) + " 0 0 " + number(page.heightInPoints) + " 0 0 cm\n/Picture Do\nQ\n";
    const std::uint32_t contents = newObjectNumber();
    beginObject(contents);
    write("<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing + "endstream\nendobj\n");

    const std::uint32_t pageObject = newObjectNumber();
    beginObject(pageObject);
    write("<< /Type /Page /Parent " + std::to_string(kPageTreeObject) + " 0 R /MediaBox [0 0 " +
        number(page.widthInPoints) + " " + number(page.heightInPoints) + "] /Resources << /XObject << /Picture " +
        std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n");
    m_pageObjects.push_back(pageObject);
}

bool PdfFile::finish()
{
    if (!writeReadyPages(0))
        return false;
    if (m_pageObjects.empty())
        return !m_failed;
    beginObject(kPageTreeObject);
    std::string kids;
    for (const std::uint32_t page : m_pageObjects)
        kids += (kids.empty() ? "" : " ") + std::to_string(page) + " 0 R";
    write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(m_pageObjects.size()) + " >>\nendobj\n");
    beginObject(kCatalogObject);
    write("<< /Type /Catalog /Pages " + std::to_string(kPageTreeObject) + " 0 R >>\nendobj\n");
    std::uint32_t info = 0;
    if (!m_info.empty()) {
        info = newObjectNumber();
        beginObject(info);
        std::string entries;
        // Keys are written as PDF names without escaping, so they must be plain words; only the
        // texts are encoded.
        for (const auto& [key, text] : m_info)
            entries += "/" + key + " " + textString(text) + " ";
        write("<< " + entries + ">>\nendobj\n");
    }

    const long table = m_written;
    // The count includes the free entry 0: two pages and an information object make nine objects,
    // hence "0 10".
    write("xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const long offset : m_offsets) {
        char entry[32];
        // Every entry must be exactly 20 bytes, because readers find an object's entry by
        // multiplication; offset 1234 becomes "0000001234 00000 n " and a line feed.
        std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offset);
        write(entry);
    }
    write("trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root " + std::to_string(kCatalogObject) +
        " 0 R" + (info != 0 ? " /Info " + std::to_string(info) + " 0 R" : std::string()) + " >>\nstartxref\n" +
        std::to_string(table) + "\n%%EOF\n");
    return !m_failed;
}

} // namespace folimo
