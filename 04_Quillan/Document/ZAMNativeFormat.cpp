/*
 * Converts between values and their text form: pattern types, numbers, rotations, colors and
 * relative file references. The writers return or append text; the readers return an empty
 * optional for text they refuse, except leadingNumber, which falls back to zero. Strict number
 * reading goes through decimalValue, on which the range check and the rotation reader build, while
 * the two leading-number readers skip blanks and tolerate text after the number. The functions
 * share no state apart from a constant table.
 */
#include "04_Quillan/Document/ZAMNativeFormat.h"

#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Numbers.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

namespace ZAMNativeFormat {

namespace {

// Searched in both directions, so types and names must each stay unique; with a duplicate, the
// first entry would win.
constexpr std::array<std::pair<int, std::string_view>, 15> kPatternNames {{
    {4, "squared-paper"},
    {5, "squared-paper-black"},
    {6, "squared-paper-darkgreen"},
    {7, "music-score"},
    {8, "music-score-black"},
    {9, "music-score-darkgreen"},
    {10, "ruled-paper-white"},
    {11, "ruled-paper-black"},
    {12, "ruled-paper-darkgreen"},
    {13, "vline-paper-white"},
    {14, "vline-paper-black"},
    {15, "vline-paper-darkgreen"},
    {16, "graph-paper-white"},
    {17, "graph-paper-black"},
    {18, "graph-paper-darkgreen"},
}};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view withoutLeadingBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

} // namespace

std::optional<std::string_view> patternNameForType(int type)
{
    for (const auto& [patternType, name] : kPatternNames)
        if (patternType == type)
            return name;
    return std::nullopt;
}

std::optional<int> typeForPatternName(std::string_view name)
{
    for (const auto& [patternType, patternName] : kPatternNames)
        if (patternName == name)
            return patternType;
    return std::nullopt;
}

// Narrower than the table: types 13 to 15 have names that both lookups know, yet give false here.
bool isPatternWrittenByName(int type)
{
    return (type >= 4 && type <= 12) || (type >= 16 && type <= 18);
}

std::string numberText(double value)
{
    return platform::formatFixed(value, 6);
}

void appendNumberText(std::string& out, double value)
{
    platform::appendFixed(out, value, 6);
}

std::string rotationText(long degrees)
{
    return "rotate(" + numberText(static_cast<double>(degrees)) + ")";
}

std::string colorText(const platform::Color& color)
{
    return color.convertToARGB();
}

std::string colorTextOrNone(const platform::Color& color)
{
    return color == platform::Color::clearColor() ? std::string("none") : colorText(color);
}

std::optional<double> decimalValue(std::string_view text)
{
    // Decimal text: "-" or a digit first, a digit last, digits and points between; like from_chars, the number
    // ends at a second point. The text is checked and its digits gathered in one pass. With at most 19 digits,
    // a mantissa up to 2^53 and at most 22 digits after the point, mantissa and power of ten are both exact
    // doubles, so one division rounds the value exactly as from_chars does.
    static constexpr std::array<double, 23> kPowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Refuses "+5", ".5" and "5.", and also a lone "-", whose last character is no digit. "-.5"
    // passes and gives -0.5.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '-') || !isDigit(text.back()))
        return std::nullopt;
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = *at == '-';
    at += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    const char* const integerStart = at;
    for (; at != end && isDigit(*at); ++at)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
    // Leading zeros count too. The sum may wrap on long input, but 19 digits always fit in 64
    // bits, so the digit limit below keeps a wrapped mantissa from being used.
    std::size_t digits = static_cast<std::size_t>(at - integerStart);
    std::size_t decimals = 0;
    if (at != end) {
        if (*at != '.')
            return std::nullopt;
        const char* const fractionStart = ++at;
        for (; at != end && isDigit(*at); ++at)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
        decimals = static_cast<std::size_t>(at - fractionStart);
        // For "-12.50" the mantissa is 1250 with 4 digits, 2 of them decimals, so the result is
        // -(1250 / 100) = -12.5. For "1.2.3" the number is 1.2, and the loop below merely checks
        // the rest.
        digits += decimals;
        // After a second point: digits and points only, not part of the number.
        for (; at != end; ++at)
            if (!isDigit(*at) && *at != '.')
                return std::nullopt;
    }
    if (digits <= 19 && mantissa <= (std::uint64_t {1} << 53) && decimals < kPowersOfTen.size()) {
        const double value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
        return negative ? -value : value;
    }
    double value = 0.0;
    // Longer or larger numbers are parsed again from the original text, sign included. A value out
    // of range for a double ends as an empty result.
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

std::optional<double> decimalValueInRange(std::string_view text, double minimum, double maximum)
{
    const auto value = decimalValue(text);
    // Both bounds are allowed. Written as a negated test, it also refuses when a bound is NaN,
    // since such comparisons are false.
    if (!value || !(*value >= minimum && *value <= maximum))
        return std::nullopt;
    return value;
}

// Text without a leading number gives 0.0, so the caller cannot tell it from a real zero.
double leadingNumber(std::string_view text)
{
    return platform::parseLeadingDouble(withoutLeadingBlanks(text)).value_or(0.0);
}

std::optional<std::int64_t> leadingInteger(std::string_view text)
{
    text = withoutLeadingBlanks(text);
    // from_chars accepts a minus sign but no plus sign, so the plus has to go first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    // Stops at the first character that is no digit: "12px" gives 12 and "3.9" gives 3.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too large a number is clamped instead of refused: "99999999999999999999" gives the largest
    // 64-bit value. This error needs digits, so the text is not empty and front() is valid.
    if (result.ec == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

// Reads what stands between the first "(" and the next ")", so "rotate(90)" gives 90. The word
// before the bracket and anything after the closing one are ignored, but a blank inside makes
// decimalValue refuse.
std::optional<double> rotationValue(std::string_view text)
{
    const auto open = text.find('(');
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto close = text.find(')', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return decimalValue(text.substr(open + 1, close - open - 1));
}

std::optional<platform::Color> colorValue(std::string_view text)
{
    return platform::Color::colorWithARGB(text);
}

// Builds the path one component at a time below the folder, so that each step can be checked. With
// "a//./b" the empty and "." parts drop out, leaving folder/a/b.
std::optional<std::filesystem::path> confinedPath(const std::filesystem::path& folder, std::string_view reference)
{
    const std::string relative = platform::convertPathSeparator(reference);
    if (relative.empty() || relative.front() == '/')
        return std::nullopt;
    std::filesystem::path result = folder;
    std::string_view rest = relative;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty() || component == ".")
            continue;
        // Refused even where the path would stay inside, as in "a/../b".
        if (component == "..")
            return std::nullopt;
        result /= std::string(component);
        std::error_code error;
        // symlink_status looks at the link itself, where status would follow it and never report
        // one. A component that does not exist is no link, so paths to files not yet created pass.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(result, error)))
            return std::nullopt;
    }
    // References such as "." or "./" add no component and would name the folder itself.
    if (result == folder)
        return std::nullopt;
    return result;
}

} // namespace ZAMNativeFormat
