/*
 * Converts between UTF-8 bytes and code points. Decoding and validation both step through the text
 * with nextUtf8CodePoint(), so they accept exactly the same input and stop at the first malformed
 * sequence.
 */
#include "platform/foundation/Utf8.h"

namespace platform {

// The caller must ensure that `at` is below text.size(), as the first byte is read unchecked. On
// failure `at` stays put, but `code` may hold a partial value.
bool nextUtf8CodePoint(std::string_view text, std::size_t& at, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    int extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
        return false;
    }
    if (text.size() - at - 1 < static_cast<std::size_t>(extra))
        return false;
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        // Each byte adds six bits: E2 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // `minimum` catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes require.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    at += 1 + extra;
    return true;
}

std::optional<std::u32string> decodeUtf8(std::string_view text)
{
    std::u32string result;
    // A code point takes at least one byte, so this never needs to grow.
    result.reserve(text.size());
    std::size_t at = 0;
    char32_t code = 0;
    while (at < text.size()) {
        if (!nextUtf8CodePoint(text, at, code))
            return std::nullopt;
        result.push_back(code);
    }
    return result;
}

bool isValidUtf8(std::string_view text)
{
    std::size_t at = 0;
    char32_t code = 0;
    while (at < text.size())
        if (!nextUtf8CodePoint(text, at, code))
            return false;
    return true;
}

// The code is not checked: a surrogate would give three bytes that nextUtf8CodePoint() refuses.
// 0xE9 gives C3 A9.
void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace platform
