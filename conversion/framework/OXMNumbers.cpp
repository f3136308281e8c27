/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale. readPrefix does the shared reading of doubles: it handles the white space, plus sign and
 * hexadecimal prefix that from_chars does not accept, and reports a status. The lenient reader
 * takes only the value, while the strict one turns the status into exceptions; integers have a
 * reader of their own.
 */
#include "conversion/framework/OXMNumbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

enum class ReadStatus { ok, none, outOfRange };

struct ReadResult {
    ReadStatus status = ReadStatus::none;
    // Stays 0 when there is no number, which is what the lenient reader then answers.
    double value = 0.0;
};

// The numeric prefix of the text, read the way the C library reads it in the "C" locale.
ReadResult readPrefix(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isSpace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    auto format = std::chars_format::general;
    // The prefix counts only with a hexadecimal digit behind it: "0x1.8" reads as 1.5, while "0xg"
    // is left to the decimal reading, which stops at the x and gives 0.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
        (isHexDigit(first[2]) || (first[2] == '.' && last - first > 3 && isHexDigit(first[3])))) {
        first += 2;
        format = std::chars_format::hex;
    }
    // from_chars takes no sign of its own after ours; a second sign means there is no number.
    if (first < last && (*first == '+' || *first == '-')) {
        return {};
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, format);
    if (ec == std::errc::invalid_argument) {
        return {};
    }
    // from_chars leaves value untouched in this case, so the result is made by hand: "1e400" gives
    // infinity, "-1e-400" gives -0.0.
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the exponent's sign and the digits before it.
        std::string_view digits(first, static_cast<std::size_t>(last - first));
        const auto exponentAt = digits.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        bool tiny =
            exponentAt != std::string_view::npos && exponentAt + 1 < digits.size() && digits[exponentAt + 1] == '-';
        double huge = std::numeric_limits<double>::infinity();
        return {ReadStatus::outOfRange, tiny ? (negative ? -0.0 : 0.0) : (negative ? -huge : huge)};
    }
    return {ReadStatus::ok, negative ? -value : value};
}

} // namespace

std::string OXMDecimalText(double value)
{
    std::string text;
    OXMAppendDecimalText(text, value);
    return text;
}

void OXMAppendDecimalText(std::string& text, double value)
{
    // Large enough for any double: the longest text has a sign, 309 digits, a point and six
    // decimals, 317 characters.
    std::array<char, 400> buffer;
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    if (ec == std::errc()) {
        text.append(buffer.data(), end);
    }
}

double OXMReadNumberLenient(std::string_view text)
{
    return readPrefix(text).value;
}

double OXMReadNumberStrict(std::string_view text)
{
    const auto result = readPrefix(text);
    if (result.status == ReadStatus::none) {
        throw std::invalid_argument("stod");
    }
    // Covers both ends of the range: "1e400" and "1e-400" raise alike.
    if (result.status == ReadStatus::outOfRange) {
        throw std::out_of_range("stod");
    }
    return result.value;
}

int OXMReadIntegerStrict(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isSpace(text[pos])) {
        ++pos;
    }
    // from_chars takes a "-" but no "+"; a sign followed by another is no number.
    if (pos < text.size() && text[pos] == '+' && pos + 1 < text.size() && text[pos + 1] != '-') {
        // "+5" loses its plus and reads as 5; in "+-5" the plus stays, so from_chars finds no
        // number.
        ++pos;
    }
    std::int32_t value = 0;
    // Reading stops at the first character that is no digit, so "12.7" gives 12.
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (ec == std::errc::invalid_argument) {
        throw std::invalid_argument("stoi");
    }
    if (ec == std::errc::result_out_of_range) {
        throw std::out_of_range("stoi");
    }
    return value;
}
