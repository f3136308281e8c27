#include "platform/foundation/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace platform {

namespace {

// The room that scaledFixed writes into.
constexpr std::size_t kScaledFixedRoom = 40;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t skipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

std::string toChars(double value, std::chars_format format, std::optional<int> precision)
{
    char buffer[512]; // the largest double in fixed notation with 100 decimals fits
    const auto result = precision ? std::to_chars(buffer, buffer + sizeof buffer, value, format, *precision)
                                  : std::to_chars(buffer, buffer + sizeof buffer, value, format);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

// Fixed notation without the general conversion, for values whose scaled value (value * 10^precision, below
// 2^43) lies clearly apart from a rounding tie: the product is then off the exact one by at most 2^-11, so
// rounding it to the nearest integer gives the digits that to_chars gives. Written into the buffer (40 characters
// at most); the end of the text, or none for the other values.
char* scaledFixed(double value, int precision, char* buffer)
{
    static constexpr std::array<std::uint64_t, 10> kScales = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    if (precision < 0 || precision >= static_cast<int>(kScales.size()) || !std::isfinite(value))
        return nullptr;
    const std::uint64_t scale = kScales[static_cast<std::size_t>(precision)];
    const double scaled = std::abs(value) * static_cast<double>(scale);
    if (!(scaled < 0x1p43))
        return nullptr;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::abs(fraction - 0.5) < 0x1p-8)
        return nullptr;
    const std::uint64_t digits = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    char* at = buffer;
    if (std::signbit(value))
        *at++ = '-';
    at = std::to_chars(at, buffer + kScaledFixedRoom, digits / scale).ptr;
    if (precision > 0) {
        *at++ = '.';
        std::uint64_t decimals = digits % scale;
        for (int index = precision; index > 0; --index) {
            at[index - 1] = static_cast<char>('0' + decimals % 10);
            decimals /= 10;
        }
        at += precision;
    }
    return at;
}

// Parses the number starting at `at` (after white space and an optional "+"); `end` receives the
// position after it.
template <class T>
std::optional<T> parseAt(std::string_view text, std::size_t& end)
{
    std::size_t at = skipSpace(text, 0);
    if (at < text.size() && text[at] == '+') {
        ++at;
        if (at < text.size() && text[at] == '-')
            return std::nullopt; // "+-1"
    }
    T value {};
    const char* first = text.data() + at;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    end = static_cast<std::size_t>(result.ptr - text.data());
    return value;
}

template <class T>
std::optional<T> parseWhole(std::string_view text)
{
    std::size_t end = 0;
    auto value = parseAt<T>(text, end);
    if (!value || skipSpace(text, end) != text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string formatFixed(double value, int precision)
{
    std::string text;
    appendFixed(text, value, precision);
    return text;
}

void appendFixed(std::string& out, double value, int precision)
{
    if (precision < 0)
        precision = 6;
    if (precision > 100)
        precision = 100;
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    char buffer[512]; // the largest double in fixed notation with 100 decimals fits
    char* end = scaledFixed(value, precision, buffer);
    if (end == nullptr) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
        if (result.ec != std::errc())
            return;
        end = result.ptr;
    }
    out.append(buffer, end);
}

std::string formatShortest(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    return toChars(value, std::chars_format::general, std::nullopt);
}

std::optional<double> parseDouble(std::string_view text)
{
    return parseWhole<double>(text);
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    return parseWhole<std::int64_t>(text);
}

std::optional<double> parseLeadingDouble(std::string_view text, std::size_t* used)
{
    std::size_t end = 0;
    auto value = parseAt<double>(text, end);
    if (value && used)
        *used = end;
    return value;
}

} // namespace platform
