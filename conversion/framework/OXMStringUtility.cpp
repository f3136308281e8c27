/*
 * Splits, joins and trims texts, rewrites colours and font sizes, and decodes XML references to
 * UTF-8. Both public split overloads run one template, and the point-list conversions build on
 * splitting and suffix removal. Colours are handled by character position, so callers must pass
 * the expected layout. The functions share no changing state; results are returned, except that
 * the two UTF-8 and XML functions append to the caller's string.
 */
#include "conversion/framework/OXMStringUtility.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "conversion/framework/OXMNumbers.h"

namespace {

// Empty items are kept: "a,,b" gives "a", "", "b", and a trailing separator gives a last empty
// item. Callers that count items rely on this.
template <typename String>
std::vector<String> splitText(const String& text, const String& separator)
{
    // An empty separator is found at every position without moving forward, so the loop below
    // would never end.
    if (separator.empty()) {
        return {text};
    }
    std::vector<String> items;
    typename String::size_type position = 0;
    while (true) {
        const auto found = text.find(separator, position);
        if (found == String::npos) {
            items.push_back(text.substr(position));
            return items;
        }
        items.push_back(text.substr(position, found - position));
        position = found + separator.size();
    }
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads a hexadecimal integer the way the C library does in base 16: leading white space, a sign and a
// "0x" prefix are allowed; no digit gives 0.
long readHexLenient(const std::string& text)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The prefix is skipped only when a hexadecimal digit follows it; otherwise its "0" is read as
    // the number and the "x" ends it.
    if (pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        hexDigitValue(text[pos + 2]) >= 0) {
        pos += 2;
    }
    // There is no overflow check. The caller in this file passes at most two characters, which
    // keeps the value below 256.
    long value = 0;
    while (pos < text.size() && hexDigitValue(text[pos]) >= 0) {
        value = value * 16 + hexDigitValue(text[pos]);
        ++pos;
    }
    return negative ? -value : value;
}

} // namespace

std::vector<std::string> splitWithSeparator(const std::string& text, const std::string& separator)
{
    return splitText(text, separator);
}

std::vector<std::wstring> splitWithSeparator(const std::wstring& text, const std::wstring& separator)
{
    return splitText(text, separator);
}

// "1,2 3,4 " becomes "1,2,3,4". Two spaces in a row leave an empty item between two commas.
std::string convertPointForZAM(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c == ' ') {
            c = ',';
        }
    }
    return eraseSuffixString(result, ",");
}

std::string convertPointForZAM(const std::vector<std::string>& items)
{
    std::string result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            result += ',';
        }
        result += items[i];
    }
    return result;
}

std::vector<std::string> convertPointList(const std::string& text, const std::string& separator)
{
    // Splitting at "," leaves single values, which the pair test below would all drop, so this
    // case returns them directly, empty items included.
    if (separator == ",") {
        return splitWithSeparator(text, ",");
    }
    std::vector<std::string> result;
    for (const auto& piece : splitWithSeparator(text, separator)) {
        if (piece.empty()) {
            continue;
        }
        auto pair = splitWithSeparator(piece, ",");
        // A piece such as "1,2,3" is dropped whole, which keeps the result an even run of x and y
        // values.
        if (pair.size() == 2) {
            result.push_back(std::move(pair[0]));
            result.push_back(std::move(pair[1]));
        }
    }
    return result;
}

std::string eraseSuffixString(const std::string& text, const std::string& suffix)
{
    if (text.empty() || suffix.empty()) {
        return text;
    }
    // With the suffix "pt", "12pt" gives "12", but "12t" also qualifies through its "t" and loses
    // two characters, giving "1".
    if (suffix.find(text.back()) == std::string::npos) {
        return text;
    }
    // Without this test the unsigned subtraction below would wrap round and substr would return
    // the whole text.
    if (text.size() < suffix.size()) {
        throw std::out_of_range("eraseSuffixString");
    }
    return text.substr(0, text.size() - suffix.size());
}

std::string erasePrefixString(const std::string& text, const std::string& prefix)
{
    if (text.empty() || prefix.empty()) {
        return text;
    }
    if (prefix.find(text.front()) == std::string::npos) {
        return text;
    }
    // A text no longer than the prefix gives empty text, where eraseSuffixString raises an error
    // for a text that is too short.
    if (text.size() <= prefix.size()) {
        return {};
    }
    return text.substr(prefix.size());
}

std::string convertHexValue(std::int32_t value)
{
    std::array<char, 16> buffer {};
    // The unsigned cast turns -1 into "ffffffff" instead of a signed number. At most eight digits
    // are written, so the buffer always suffices and the error code needs no test.
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<std::uint32_t>(value), 16);
    std::string digits(buffer.data(), end);
    if (digits.size() < 2) {
        digits.insert(0, 2 - digits.size(), '0');
    }
    return digits;
}

std::string convertRGBColor(const std::string& color)
{
    if (color.empty()) {
        throw std::out_of_range("convertRGBColor");
    }
    std::string result = color;
    // "#80FF0000" becomes "#FF0000". A colour that has no alpha digits would lose its red ones, so
    // pass only the long form.
    return result.erase(1, 2);
}

std::string convertAlphaColor(const std::string& color)
{
    if (color.empty()) {
        throw std::out_of_range("convertAlphaColor");
    }
    // "#80FF0000" gives 128 / 255, about 0.502. Text with no digits after its first character
    // gives 0.
    return OXMDecimalText(static_cast<double>(readHexLenient(color.substr(1, 2))) / 255.0);
}

std::string convertARGBColor(const std::string& color, const std::string& opacity)
{
    // An opacity of 0.5 gives 127.5, rounded away from zero to 128, so "#FF0000" becomes
    // "#80FF0000".
    double alpha = std::round(OXMReadNumberStrict(opacity) * 255.0);
    // Keep the conversion defined for opacities far outside 0 to 1.
    if (!(alpha >= std::numeric_limits<std::int32_t>::min())) {
        // The negated comparison also brings NaN here, as every ordered comparison with NaN is
        // false; casting it to an integer would be undefined.
        alpha = std::numeric_limits<std::int32_t>::min();
    } else if (alpha > std::numeric_limits<std::int32_t>::max()) {
        alpha = std::numeric_limits<std::int32_t>::max();
    }
    return "#" + convertHexValue(static_cast<std::int32_t>(alpha)) + color.substr(1);
}

std::string convertFontSizeToZAM(const std::string& size)
{
    static constexpr std::array<double, 16> sizes {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    const double value = OXMReadNumberLenient(size);
    double best = sizes[0];
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        // The sizes ascend, so the distance shrinks up to the nearest one and the first step
        // without gain ends the search. 13 lies evenly between 12 and 14 and stays at 12; values
        // beyond the ends give 8 or 72.
        if (std::fabs(value - sizes[i]) < std::fabs(value - sizes[i - 1])) {
            best = sizes[i];
        } else {
            break;
        }
    }
    return OXMDecimalText(best);
}

std::string convertBoostLogString(const std::string& text)
{
    return text;
}

// The lead byte tells the length and each further byte carries six bits: 0x20AC becomes E2 82 AC.
// The upper limit of the code is the caller's to check.
void OXMAppendUTF8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and is not decoded again.
bool OXMDecodeXMLText(std::string_view text, std::string& decoded)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            decoded += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view entity = text.substr(i + 1, end - i - 1);
        if (entity == "lt") {
            decoded += '<';
        } else if (entity == "gt") {
            decoded += '>';
        } else if (entity == "amp") {
            decoded += '&';
        } else if (entity == "quot") {
            decoded += '"';
        } else if (entity == "apos") {
            decoded += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            // Only a lower-case "x" marks a hexadecimal reference: "&#x41;" and "&#65;" both give
            // "A".
            const bool hex = entity[1] == 'x';
            const char* first = entity.data() + (hex ? 2 : 1);
            const char* last = entity.data() + entity.size();
            std::uint32_t code = 0;
            const auto [ptr, ec] = std::from_chars(first, last, code, hex ? 16 : 10);
            // The whole reference must be digits: "&#12a;" stops before its end, "&#;" and "&#x;"
            // hold none, and a number too large for 32 bits sets the error code.
            if (ec != std::errc() || ptr != last || first == last || code > 0x10FFFF) {
                return false;
            }
            OXMAppendUTF8(decoded, code);
        } else {
            return false;
        }
        // Continues at the semicolon, which the loop's increment then passes.
        i = end;
    }
    return true;
}
