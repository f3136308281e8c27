/*
 * Turns a QImage into the bytes of a GIF in three stages: pixels become palette indexes, the
 * indexes are LZW-compressed, and header, palette and data blocks are appended in file order.
 * encodeGif first tries a palette of the picture's own colours and falls back to a fixed colour
 * cube when there are too many. Both ways fill an Indexed, whose pixel list compress reads as one
 * run, row after row. During compression CodeTable finds known pixel strings, while BitWriter
 * packs codes of varying width into bytes.
 */
#include "platform/graphics/GifEncoder.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::detail {

namespace {

constexpr int kMaxDimension = 65535;
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kMaxCode = 4095;

struct Indexed {
    std::vector<std::uint8_t> pixels;
    std::array<QRgb, 256> palette {};
    // Stays -1 while no transparent pixel is met; encodeGif then leaves out the graphic control
    // block.
    int transparentIndex = -1;
};

bool isTransparent(QRgb pixel)
{
    return qAlpha(pixel) < 128;
}

// Exact palette when the picture has at most 256 colours.
bool indexExactly(const QImage& argb, Indexed& out)
{
    std::unordered_map<QRgb, std::uint8_t> lookup;
    int count = 0;
    out.pixels.resize(static_cast<std::size_t>(argb.width()) * argb.height());
    std::size_t n = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Transparent pixels share the key 0, whatever colour they carry. No opaque pixel can
            // collide with it, since its alpha is forced to 255: opaque black is 0xFF000000.
            const QRgb key = isTransparent(line[x]) ? 0u : (line[x] | 0xFF000000u);
            auto it = lookup.find(key);
            if (it == lookup.end()) {
                // A 257th distinct key ends the attempt and leaves a part-filled result, which the
                // caller must discard.
                if (count == 256)
                    return false;
                it = lookup.emplace(key, static_cast<std::uint8_t>(count)).first;
                out.palette[count] = key;
                if (key == 0u)
                    out.transparentIndex = count;
                ++count;
            }
            out.pixels[n++] = it->second;
        }
    }
    return true;
}

// 6 levels of red, 7 of green, 6 of blue (252 colours); index 252 is transparent.
void indexByCube(const QImage& argb, Indexed& out)
{
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                out.palette[r * 42 + g * 6 + b] = qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5);
    std::size_t n = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            if (isTransparent(p)) {
                out.transparentIndex = 252;
                out.pixels[n++] = 252;
                continue;
            }
            // Adding 127 before dividing rounds to the nearest level. A grey of 128 gives r = 767
            // / 255 = 3, g = 895 / 255 = 3 and b = 3, so index 3 * 42 + 3 * 6 + 3 = 147, whose
            // palette entry is (153, 127, 153).
            const int r = (qRed(p) * 5 + 127) / 255;
            const int g = (qGreen(p) * 6 + 127) / 255;
            const int b = (qBlue(p) * 5 + 127) / 255;
            out.pixels[n++] = static_cast<std::uint8_t>(r * 42 + g * 6 + b);
        }
    }
}

class BitWriter {
public:
    void write(int code, int size)
    {
        // Codes are packed from the lowest bit up. At most 7 bits wait from earlier writes and a
        // code has at most 12, so 32 bits are enough.
        m_bits |= static_cast<std::uint32_t>(code) << m_count;
        m_count += size;
        while (m_count >= 8) {
            bytes.push_back(static_cast<char>(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void flush()
    {
        if (m_count > 0)
            bytes.push_back(static_cast<char>(m_bits & 0xFF));
        m_bits = 0;
        m_count = 0;
    }
    QByteArray bytes;

private:
    std::uint32_t m_bits = 0;
    int m_count = 0;
};

// Open-addressing table from (prefix code, next index) to code.
class CodeTable {
public:
    static constexpr int kSize = 5003; // prime, comfortably above 4096 entries
    // Must run before the first use: -1 marks a free slot, while the zeros the array starts with
    // would read as the valid key 0 (index 0 after code 0).
    void clear() { m_keys.fill(-1); }
    int find(std::int32_t key) const
    {
        for (int slot = key % kSize;; slot = slot + 1 == kSize ? 0 : slot + 1) {
            if (m_keys[slot] == key)
                return m_codes[slot];
            if (m_keys[slot] == -1)
                return -1;
        }
    }
    void insert(std::int32_t key, int code)
    {
        int slot = key % kSize;
        while (m_keys[slot] != -1)
            slot = slot + 1 == kSize ? 0 : slot + 1;
        m_keys[slot] = key;
        m_codes[slot] = static_cast<std::int16_t>(code);
    }

private:
    std::array<std::int32_t, kSize> m_keys {};
    std::array<std::int16_t, kSize> m_codes {};
};

QByteArray compress(const std::vector<std::uint8_t>& pixels)
{
    BitWriter writer;
    CodeTable table;
    table.clear();
    int codeSize = 9;
    int lastCode = kEndCode;
    writer.write(kClearCode, codeSize);
    int current = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int next = pixels[i];
        // A code has at most 12 bits and an index 8, so each pair has its own non-negative key.
        // Pixels 5 5 5 write 5, add key 1285 as code 258, then match it and write 258.
        const std::int32_t key = (current << 8) | next;
        const int found = table.find(key);
        if (found >= 0) {
            current = found;
            continue;
        }
        writer.write(current, codeSize);
        table.insert(key, ++lastCode);
        // A decoder adds each entry one code later than this loop, so the width grows only when
        // the new code itself needs the extra bit: adding 512 moves from 9 to 10 bits.
        if (lastCode >= (1 << codeSize))
            ++codeSize;
        if (lastCode == kMaxCode) {
            writer.write(kClearCode, codeSize);
            table.clear();
            codeSize = 9;
            lastCode = kEndCode;
        }
        current = next;
    }
    writer.write(current, codeSize);
    writer.write(kEndCode, codeSize);
    writer.flush();
    return writer.bytes;
}

void put16(QByteArray& out, int v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

} // namespace

std::optional<QByteArray> encodeGif(const QImage& image)
{
    if (image.isNull() || image.width() > kMaxDimension || image.height() > kMaxDimension)
        return std::nullopt;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Indexed indexed;
    if (!indexExactly(argb, indexed)) {
        indexed = Indexed();
        // indexByCube stores by position and does not grow the list, so it must have its full size
        // here.
        indexed.pixels.resize(static_cast<std::size_t>(argb.width()) * argb.height());
        indexByCube(argb, indexed);
    }

    QByteArray out("GIF89a");
    put16(out, argb.width());
    put16(out, argb.height());
    out.append(static_cast<char>(0xF7)); // global table of 256 entries, 8-bit colour resolution
    out.append('\0'); // background colour index
    out.append('\0'); // no aspect ratio
    for (QRgb c : indexed.palette) {
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    if (indexed.transparentIndex >= 0) {
        out.append("\x21\xF9\x04\x01", 4); // graphic control: transparent colour given
        put16(out, 0); // no delay
        out.append(static_cast<char>(indexed.transparentIndex));
        out.append('\0');
    }
    out.append(static_cast<char>(0x2C)); // image descriptor
    put16(out, 0);
    put16(out, 0);
    put16(out, argb.width());
    put16(out, argb.height());
    out.append('\0'); // no local table, not interlaced
    out.append(static_cast<char>(8)); // minimum code size
    const QByteArray data = compress(indexed.pixels);
    // Data goes out in blocks that each start with a length byte, hence at most 255 bytes: 600
    // bytes make blocks of 255, 255 and 90. The zero length after the loop ends the sequence.
    for (qsizetype offset = 0; offset < data.size(); offset += 255) {
        const qsizetype length = std::min<qsizetype>(255, data.size() - offset);
        out.append(static_cast<char>(length));
        out.append(data.constData() + offset, length);
    }
    out.append('\0');
    out.append(static_cast<char>(0x3B)); // trailer
    return out;
}

} // namespace platform::detail
