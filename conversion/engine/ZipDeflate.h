#pragma once

// Deflating a file's data ahead of packing it: the data is cut into pieces of a megabyte that owned threads
// deflate side by side with libdeflate while more data comes. The pieces follow each other as one raw deflate
// stream: each piece that another follows has the final mark of its last block taken off and ends with an empty
// stored block, byte-aligned, as a zlib sync flush ends one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The deflated data of a file and the CRC-32 and size of the data.
struct ZipDeflatedData {
    struct Piece {
        // Left uninitialised beyond size: only what the compressor writes is touched.
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
    };
    std::vector<Piece> pieces;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// What tells a file apart when its data was deflated ahead: its device, inode number, size and modification time.
// A file written again after it was deflated has another.
struct ZipFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const ZipFileStamp&) const = default;
};

// The stamp of the file at the path as it is now; none when it cannot be read.
std::optional<ZipFileStamp> zipFileStamp(const char* path);

// A file of a folder to pack whose data was deflated ahead at the level, while it was written.
struct ZipDeflatedFile {
    ZipFileStamp stamp;
    int level = -1;
    ZipDeflatedData data;
};

// Deflates data handed over in order at the level (zlib's default for a level below 0). Pieces are deflated on up
// to eight threads of its own, joined by finish or the destructor; data of one piece only never starts a thread.
class ZipDeflater {
public:
    explicit ZipDeflater(int level);
    ~ZipDeflater();
    ZipDeflater(const ZipDeflater&) = delete;
    ZipDeflater& operator=(const ZipDeflater&) = delete;

    // Adds data after what came before; waits while many pieces are waiting for a thread. False once the
    // deflating has failed (memory short, no compressor).
    bool write(const void* data, std::size_t size);
    // The deflated data of everything written; none when a piece failed. No data can be written afterwards.
    std::optional<ZipDeflatedData> finish();

private:
    class Workers;
    std::unique_ptr<Workers> m_workers;
};
