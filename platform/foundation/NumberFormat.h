#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Checks and readers of number, colour and path texts (UTF-8).

// The hexadecimal number at the start of the text, after optional white space and an optional
// "0x"/"0X": hexIntValue("ff") and hexIntValue("0x1A2b") read 255 and 6699. No hexadecimal digit
// gives 0; a number too large for the type gives its largest value.
std::uint32_t hexIntValue(std::string_view text);
std::uint64_t hexLongLongValue(std::string_view text);

// True when every character of the text is one of `characters` (an empty text passes).
bool checkWithFormat(std::string_view text, std::string_view characters);

// True for a non-empty text whose first character is a digit or "-", whose last is a digit, and
// whose characters between are digits or ".": "-5", "1.5", "007" and "1..2" pass; "-", "5.", ".5"
// and "1-2" do not.
bool isDecimal(std::string_view text);

// True for a non-empty text of the digits 0-9 only.
bool isInteger(std::string_view text);

// "#AARRGGBB" and "#RRGGBB": "#" then eight or six hexadecimal digits of either case.
bool isARGBFormat(std::string_view text);
bool isRGBFormat(std::string_view text);

// Drops a leading ".\" or "./" and turns every "\" into "/": ".\a\b.png" gives "a/b.png".
std::string convertPathSeparator(std::string_view text);

} // namespace platform
