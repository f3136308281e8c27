#include "conversion/engine/ZipDeflate.h"

#include "base/ProcessorCount.h"

#include <libdeflate.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kPieceSize = std::size_t {1} << 20;
constexpr unsigned kMostThreads = 8;
// Pieces that may wait for a thread, per thread, before the writer waits.
constexpr std::size_t kWaitingPiecesPerThread = 2;
constexpr int kLevelOfDefault = 6;
// The end of a piece that another follows: after the three zero header bits of an empty stored block, from the
// next byte boundary on, its length 0 and that length's complement.
constexpr std::array<unsigned char, 4> kEmptyStoredBlockLengths {0x00, 0x00, 0xff, 0xff};
// Room for that block after the compressed piece: a byte more for its header bits at most, then its lengths.
constexpr std::size_t kContinuationRoom = 1 + kEmptyStoredBlockLengths.size();
// The input of an empty piece.
constexpr unsigned char kNoData = 0;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

struct Input {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;

    const unsigned char* data() const { return bytes ? bytes.get() : &kNoData; }
};

// A deflated piece with the CRC-32 and size of its data.
struct Deflated {
    ZipDeflatedData::Piece piece;
    std::uint32_t crc = 0;
    std::size_t size = 0;
};

// Makes a complete raw deflate stream one that more blocks can follow. zlib inflates it, stopping at every block
// boundary, which gives where its last block begins and where the stream ends; the inflated data must be the input.
// The last block loses its final mark, and an empty stored block follows the stream's last bit. The stream's
// buffer has kContinuationRoom bytes beyond its size. False when the stream does not give the input back.
bool makeContinuable(unsigned char* stream, std::size_t& size, const unsigned char* input, std::size_t inputSize)
{
    z_stream inflater {};
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
        return false;
    }
    std::array<unsigned char, std::size_t {1} << 15> inflated;
    inflater.next_in = stream;
    inflater.avail_in = static_cast<uInt>(size);
    std::uint64_t lastBlockBit = 0;
    std::optional<std::uint64_t> endBit;
    std::size_t checked = 0;
    bool same = true;
    int result = Z_OK;
    while (result == Z_OK && same) {
        inflater.next_out = inflated.data();
        inflater.avail_out = static_cast<uInt>(inflated.size());
        result = inflate(&inflater, Z_BLOCK);
        const std::size_t produced = inflated.size() - inflater.avail_out;
        same = produced <= inputSize - checked && std::memcmp(inflated.data(), input + checked, produced) == 0;
        checked += produced;
        // Stopped right after a block (before the stream's end skips to a byte boundary): the next bit begins
        // another block, or follows the last one.
        if (result == Z_OK && (inflater.data_type & 128) != 0) {
            const std::uint64_t bit =
                std::uint64_t {inflater.total_in} * 8 - static_cast<unsigned>(inflater.data_type & 7);
            if ((inflater.data_type & 64) != 0) {
                endBit = bit;
            } else {
                lastBlockBit = bit;
            }
        }
    }
    const bool whole = result == Z_STREAM_END && same && checked == inputSize && inflater.avail_in == 0 && endBit;
    inflateEnd(&inflater);
    if (!whole) {
        return false;
    }
    stream[lastBlockBit / 8] &= static_cast<unsigned char>(~(1U << (lastBlockBit % 8)));
    const std::size_t lengths = static_cast<std::size_t>((*endBit + 3 + 7) / 8);
    if (*endBit % 8 != 0) {
        stream[*endBit / 8] &= static_cast<unsigned char>((1U << (*endBit % 8)) - 1);
    }
    for (auto byte = static_cast<std::size_t>((*endBit + 7) / 8); byte < lengths; ++byte) {
        stream[byte] = 0;
    }
    std::memcpy(stream + lengths, kEmptyStoredBlockLengths.data(), kEmptyStoredBlockLengths.size());
    size = lengths + kEmptyStoredBlockLengths.size();
    return true;
}

std::optional<Deflated> deflatePiece(libdeflate_compressor* compressor, const Input& input, bool last)
{
    if (compressor == nullptr) {
        return std::nullopt;
    }
    try {
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor, input.size);
        auto bytes = std::make_unique_for_overwrite<unsigned char[]>(bound + kContinuationRoom);
        std::size_t size = libdeflate_deflate_compress(compressor, input.data(), input.size, bytes.get(), bound);
        if (size == 0 || (!last && !makeContinuable(bytes.get(), size, input.data(), input.size))) {
            return std::nullopt;
        }
        const auto crc = static_cast<std::uint32_t>(libdeflate_crc32(0, input.data(), input.size));
        return Deflated {{std::move(bytes), size}, crc, input.size};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace

// The pieces handed to the threads and what they made of them. A full piece is handed over only once more data
// comes, so that the piece held at the end is the last of the stream.
class ZipDeflater::Workers {
public:
    explicit Workers(int level) : m_level(level < 0 ? kLevelOfDefault : level) {}
    ~Workers()
    {
        // Pieces still waiting are not deflated for nobody.
        {
            std::lock_guard lock(m_mutex);
            m_failed = true;
        }
        stop();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    bool write(const unsigned char* data, std::size_t size)
    {
        if (m_finished || failed()) {
            return false;
        }
        while (size > 0) {
            if (m_current.size == kPieceSize && !handOrFail(std::exchange(m_current, Input {}))) {
                return false;
            }
            if (!m_current.bytes && !takeBuffer()) {
                return false;
            }
            const std::size_t count = std::min(size, kPieceSize - m_current.size);
            std::memcpy(m_current.bytes.get() + m_current.size, data, count);
            m_current.size += count;
            data += count;
            size -= count;
        }
        return true;
    }

    std::optional<ZipDeflatedData> finish()
    {
        if (m_finished) {
            return std::nullopt;
        }
        m_finished = true;
        // The last piece is deflated here while the threads end theirs.
        std::optional<Deflated> last = deflatePiece(compressor(), m_current, true);
        m_current = Input {};
        stop();
        if (!last || m_failed) {
            return std::nullopt;
        }
        ZipDeflatedData data;
        uLong crc = 0;
        for (std::optional<Deflated>& done : m_done) {
            if (!done) {
                return std::nullopt;
            }
            crc = crc32_combine(crc, done->crc, static_cast<z_off_t>(done->size));
            data.size += done->size;
            data.pieces.push_back(std::move(done->piece));
        }
        crc = crc32_combine(crc, last->crc, static_cast<z_off_t>(last->size));
        data.size += last->size;
        data.pieces.push_back(std::move(last->piece));
        data.crc = static_cast<std::uint32_t>(crc);
        m_done.clear();
        return data;
    }

private:
    bool failed()
    {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }

    libdeflate_compressor* compressor()
    {
        if (!m_compressor) {
            m_compressor.reset(libdeflate_alloc_compressor(m_level));
        }
        return m_compressor.get();
    }

    // A buffer for the current piece: one that a thread is done with, or a new one.
    bool takeBuffer()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_spare.empty()) {
                m_current.bytes = std::move(m_spare.back());
                m_spare.pop_back();
                return true;
            }
        }
        try {
            m_current.bytes = std::make_unique_for_overwrite<unsigned char[]>(kPieceSize);
            return true;
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(m_mutex);
            m_failed = true;
            return false;
        }
    }

    // hand(), failing the deflating when memory is short.
    bool handOrFail(Input input)
    {
        try {
            return hand(std::move(input));
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(m_mutex);
            m_failed = true;
            return false;
        }
    }

    // Hands a full piece that another follows to the threads, starting one more while there are fewer than
    // pieces; without any thread the piece is deflated here.
    bool hand(Input input)
    {
        std::unique_lock lock(m_mutex);
        const std::size_t index = m_done.size();
        m_done.emplace_back();
        if (m_threads.size() < std::min(m_threadLimit, m_done.size())) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // The pieces are shared among the threads that started.
            }
        }
        if (m_threads.empty()) {
            lock.unlock();
            std::optional<Deflated> deflated = deflatePiece(compressor(), input, false);
            lock.lock();
            m_failed = m_failed || !deflated;
            m_done[index] = std::move(deflated);
            return !m_failed;
        }
        m_changed.wait(
            lock, [this] { return m_failed || m_waiting.size() < m_threads.size() * kWaitingPiecesPerThread; });
        if (m_failed) {
            return false;
        }
        m_waiting.emplace_back(index, std::move(input));
        m_changed.notify_all();
        return true;
    }

    void work()
    {
        const Compressor compressor {libdeflate_alloc_compressor(m_level)};
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_closing || !m_waiting.empty(); });
            if (m_waiting.empty()) {
                return;
            }
            auto [index, input] = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_changed.notify_all();
            std::optional<Deflated> deflated;
            if (!m_failed) {
                lock.unlock();
                deflated = deflatePiece(compressor.get(), input, false);
                lock.lock();
            }
            m_failed = m_failed || !deflated;
            m_done[index] = std::move(deflated);
            try {
                m_spare.push_back(std::move(input.bytes));
            } catch (const std::bad_alloc&) {
                // The buffer goes; the writer makes another.
            }
            m_changed.notify_all();
        }
    }

    // Lets the threads end the pieces they have and joins them.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_threads.clear();
    }

    const int m_level;
    // The threads one stream may start: one a processor the process may use.
    const std::size_t m_threadLimit = std::min<std::size_t>(base::usableProcessorCount(), kMostThreads);
    Compressor m_compressor;
    Input m_current;
    bool m_finished = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::size_t, Input>> m_waiting;
    std::vector<std::unique_ptr<unsigned char[]>> m_spare;
    std::vector<std::optional<Deflated>> m_done;
    bool m_failed = false;
    bool m_closing = false;
    // Last: the threads end before what they use goes.
    std::vector<std::jthread> m_threads;
};

std::optional<ZipFileStamp> zipFileStamp(const char* path)
{
    struct stat status {};
    if (path == nullptr || ::stat(path, &status) != 0) {
        return std::nullopt;
    }
    return ZipFileStamp {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
        static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

ZipDeflater::ZipDeflater(int level) : m_workers(std::make_unique<Workers>(level))
{
}

ZipDeflater::~ZipDeflater() = default;

bool ZipDeflater::write(const void* data, std::size_t size)
{
    return m_workers->write(static_cast<const unsigned char*>(data), size);
}

std::optional<ZipDeflatedData> ZipDeflater::finish()
{
    return m_workers->finish();
}
