#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Numbers as text for files, keys and messages, independent of the process locale: the decimal
// point is always ".", there are no group separators, and reading uses std::from_chars.

// Fixed notation with `precision` digits after the point, as C's "%.*f" in the "C" locale:
// formatFixed(12) is "12.000000", formatFixed(0.5, 2) is "0.50". NaN and infinities give "nan",
// "-nan", "inf" and "-inf".
std::string formatFixed(double value, int precision = 6);
// formatFixed's text appended to `out`.
void appendFixed(std::string& out, double value, int precision = 6);

// The shortest text that reads back as exactly the same double: 0.1 gives "0.1", 3.0 gives "3",
// 1e300 gives "1e+300".
std::string formatShortest(double value);

// Reads a whole text as a decimal number. White space (space, tab, line breaks) before and after
// the number is skipped and a leading "+" is accepted; anything else around the number, an empty
// text, or a number outside the range of the type gives none. Hexadecimal is not read;
// "inf", "infinity" and "nan" are (either case). parseInteger reads only whole decimal numbers.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInteger(std::string_view text);

// Reads the number at the start of the text, after optional leading white space and "+", as
// scanners do, and answers how many characters it used (white space included) in `*used`.
std::optional<double> parseLeadingDouble(std::string_view text, std::size_t* used = nullptr);

} // namespace platform
