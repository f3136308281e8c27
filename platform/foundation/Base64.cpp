/*
 * Turns bytes into Base64 text and back, in groups of three bytes to four characters. Both ways of
 * decoding first pass the text through decodedSize(), which checks every character and gives the
 * exact length, and then share groupAt(), which relies on that check. One decodes the whole text
 * at once; Base64Bytes keeps a single decoded group and replaces it as reading moves on.
 */
#include "platform/foundation/Base64.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// The first 64 characters are the digits. The "=" after them is out of reach of a six-bit index.
constexpr char base64table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

constexpr std::array<std::int8_t, 256> decodingTable()
{
    std::array<std::int8_t, 256> table {};
    // -1 marks whatever is no digit, "=" included.
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(base64table[i])] = static_cast<std::int8_t>(i);
    return table;
}

} // namespace

std::string stringByBase64Encode(std::span<const std::uint8_t> data)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t left = data.size() - i;
        // Missing bytes count as zero: "ab" makes 0x616200, whose sextets 24, 22 and 8 give "YWI",
        // and "=" takes the fourth place.
        const std::uint32_t group = (std::uint32_t(data[i]) << 16) | (left > 1 ? std::uint32_t(data[i + 1]) << 8 : 0) |
            (left > 2 ? std::uint32_t(data[i + 2]) : 0);
        text.push_back(base64table[(group >> 18) & 0x3F]);
        text.push_back(base64table[(group >> 12) & 0x3F]);
        text.push_back(left > 1 ? base64table[(group >> 6) & 0x3F] : '=');
        text.push_back(left > 2 ? base64table[group & 0x3F] : '=');
    }
    return text;
}

namespace {

constexpr auto kDecoding = decodingTable();

// The number of bytes a Base64 text holds; none when it is not Base64 (see dataWithBase64String).
std::optional<std::size_t> decodedSize(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::size_t fill = 0;
    // The length is at least four here, so looking at the last two characters stays inside the
    // text.
    if (text.back() == '=')
        fill = text[text.size() - 2] == '=' ? 2 : 1;
    // Only the trailing fill is left out of the check. "A===" has a fill of 2, so its second
    // character is checked as a digit and refused.
    const std::size_t digits = text.size() - fill;
    for (std::size_t i = 0; i < digits; ++i)
        if (kDecoding[static_cast<unsigned char>(text[i])] < 0)
            return std::nullopt; // outside the alphabet, a misplaced "=" or not ASCII
    // "YWI=" gives 4 / 4 * 3 - 1 = 2 bytes.
    return text.size() / 4 * 3 - fill;
}

// The three bytes of the group of four characters at `at` ("=" reads as zero bits).
std::uint32_t groupAt(std::string_view text, std::size_t at)
{
    std::uint32_t group = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const std::int8_t sextet = kDecoding[static_cast<unsigned char>(text[i])];
        group = (group << 6) | static_cast<std::uint32_t>(std::max<std::int8_t>(sextet, 0));
    }
    return group;
}

} // namespace

std::optional<Bytes> dataWithBase64String(std::string_view text)
{
    const std::optional<std::size_t> size = decodedSize(text);
    if (!size)
        return std::nullopt;
    Bytes data;
    data.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const std::uint32_t group = groupAt(text, at);
        data.push_back(static_cast<std::uint8_t>(group >> 16));
        data.push_back(static_cast<std::uint8_t>(group >> 8));
        data.push_back(static_cast<std::uint8_t>(group));
    }
    // Each group gave three bytes; this cuts off the one or two that came from "=".
    data.resize(*size);
    return data;
}

std::optional<Base64Bytes> Base64Bytes::of(std::string_view text)
{
    const std::optional<std::size_t> size = decodedSize(text);
    if (!size)
        return std::nullopt;
    return Base64Bytes(text, *size);
}

void Base64Bytes::decodeGroup(std::size_t group) const
{
    // In a filled last group the surplus bytes are zero and lie at or past size().
    const std::uint32_t bits = groupAt(m_text, group * 4);
    m_bytes[0] = static_cast<std::uint8_t>(bits >> 16);
    m_bytes[1] = static_cast<std::uint8_t>(bits >> 8);
    m_bytes[2] = static_cast<std::uint8_t>(bits);
    // Remembering the group lets the next reads within it skip decoding. The cache changes inside
    // a const method, so threads must not share one view without a lock.
    m_group = group;
}

} // namespace platform
