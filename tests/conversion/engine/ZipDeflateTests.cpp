// Deflating ahead of packing: the pieces made on several threads must inflate, one after the other, to exactly
// the data written, whatever the sizes of the writes and wherever the piece boundaries fall.

#include "conversion/engine/ZipDeflate.h"
#include "conversion/testkit/ZipListing.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t {1} << 20;

// Text like a whiteboard's content: it shrinks to a small part.
std::string strokeText(std::size_t size)
{
    std::string text;
    for (int row = 0; text.size() < size; ++row) {
        text += "<zam:polyline points=\"" + std::to_string(row % 1280) + ".125000," + std::to_string(row * 7 % 800) +
            ".500000\" stroke-width=\"3.000000\"/>\n";
    }
    text.resize(size);
    return text;
}

// The pieces joined and inflated as one raw deflate stream; "<broken>" when they do not end as one stream.
std::string inflateJoined(const ZipDeflatedData& deflated)
{
    std::vector<unsigned char> joined;
    for (const auto& piece : deflated.pieces) {
        joined.insert(joined.end(), piece.bytes.get(), piece.bytes.get() + piece.size);
    }
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return "<broken>";
    }
    std::string out(static_cast<std::size_t>(deflated.size) + 1, '\0');
    stream.next_in = joined.data();
    stream.avail_in = static_cast<uInt>(joined.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return whole ? out : "<broken>";
}

TEST(ZipDeflateTest, PiecesInflateToTheDataWrittenWithItsCrcAndSize)
{
    struct Case {
        const char* label;
        std::string data;
        // The size of each write; 0 writes nothing.
        std::size_t writeSize;
    };
    const std::string text = strokeText(5 * kMiB + kMiB / 2);
    const std::vector<Case> cases {
        {"nothing written", "", 0},
        {"a few bytes", "<zam/>", 3},
        {"exactly one piece", text.substr(0, kMiB), kMiB},
        {"one byte beyond a piece, odd writes", text.substr(0, kMiB + 1), 4093},
        {"several pieces of text", text, 65536},
        {"several pieces that do not shrink", testkit::noiseBytes(3 * kMiB + 17, 5), 3 * kMiB + 17},
        {"text then noise", text.substr(0, 2 * kMiB - 5) + testkit::noiseBytes(kMiB + 9, 6), 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipDeflater deflater(-1);
        for (std::size_t at = 0; at < c.data.size(); at += c.writeSize) {
            const std::size_t count = std::min(c.writeSize, c.data.size() - at);
            ASSERT_TRUE(deflater.write(c.data.data() + at, count));
        }
        const auto deflated = deflater.finish();
        ASSERT_TRUE(deflated.has_value());
        EXPECT_EQ(deflated->size, c.data.size());
        EXPECT_EQ(
            deflated->crc, crc32(0, reinterpret_cast<const Bytef*>(c.data.data()), static_cast<uInt>(c.data.size())));
        EXPECT_EQ(deflated->pieces.size(), std::max<std::size_t>(1, (c.data.size() + kMiB - 1) / kMiB));
        EXPECT_TRUE(inflateJoined(*deflated) == c.data);
        // Nothing more once finished.
        EXPECT_FALSE(deflater.write("x", 1));
        EXPECT_FALSE(deflater.finish().has_value());
    }
}

TEST(ZipDeflateTest, ADeflaterLeftUnfinishedEndsItsThreads)
{
    // Pieces are under way on the threads when it goes; its end joins them (a thread left waiting would hang here).
    const std::string text = strokeText(6 * kMiB);
    ZipDeflater deflater(-1);
    ASSERT_TRUE(deflater.write(text.data(), text.size()));
}

} // namespace
