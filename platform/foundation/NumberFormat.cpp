/*
 * Reads hexadecimal numbers and checks or rewrites short texts by scanning their characters, with
 * no use of the process locale. One template reads both integer widths and one helper checks both
 * colour forms, while the character-set check works on decoded code points, so that a multi-byte
 * character is compared as a whole.
 */
#include "platform/foundation/NumberFormat.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <class T>
T leadingHex(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    // The size test comes first so that text[at + 2] exists. "0x" alone keeps its prefix: the zero
    // is read and the "x" ends the number.
    if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        hexDigit(text[at + 2]) >= 0)
        at += 2;
    T value = 0;
    for (; at < text.size() && hexDigit(text[at]) >= 0; ++at) {
        // Tested before the shift, which would push out set top bits. For 32 bits the limit is
        // 0x0FFFFFFF: "FFFFFFFF" is read in full, and a ninth digit gives the largest value.
        if (value > (std::numeric_limits<T>::max() >> 4))
            value = std::numeric_limits<T>::max(); // stays saturated
        else
            value = static_cast<T>((value << 4) | static_cast<T>(hexDigit(text[at])));
    }
    return value;
}

bool isColourText(std::string_view text, std::size_t length)
{
    // The length is compared first, so front() is never reached on an empty text.
    return text.size() == length && text.front() == '#' &&
        text.substr(1).find_first_not_of(kHexDigits) == std::string_view::npos;
}

} // namespace

std::uint32_t hexIntValue(std::string_view text)
{
    return leadingHex<std::uint32_t>(text);
}

std::uint64_t hexLongLongValue(std::string_view text)
{
    return leadingHex<std::uint64_t>(text);
}

bool checkWithFormat(std::string_view text, std::string_view characters)
{
    const auto codes = decodeUtf8(text);
    const auto allowed = decodeUtf8(characters);
    // A text or character set that does not decode as UTF-8 fails the check.
    if (!codes || !allowed)
        return false;
    return std::all_of(
        codes->begin(), codes->end(), [&](char32_t code) { return allowed->find(code) != std::u32string::npos; });
}

bool isDecimal(std::string_view text)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !(isDigit(text.front()) || text.front() == '-') || !isDigit(text.back()))
        return false;
    // Both ends are checked above, so only the characters between are left; a single digit skips
    // the loop.
    for (std::size_t index = 1; index + 1 < text.size(); ++index)
        if (!isDigit(text[index]) && text[index] != '.')
            return false;
    return true;
}

bool isInteger(std::string_view text)
{
    // The empty text needs its own test because checkWithFormat passes it.
    return !text.empty() && checkWithFormat(text, kDigits);
}

bool isARGBFormat(std::string_view text)
{
    return isColourText(text, 9);
}

bool isRGBFormat(std::string_view text)
{
    return isColourText(text, 7);
}

std::string convertPathSeparator(std::string_view text)
{
    // Only one prefix goes: "././a" becomes "./a".
    if (text.starts_with(".\\") || text.starts_with("./"))
        text.remove_prefix(2);
    std::string result(text);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

} // namespace platform
