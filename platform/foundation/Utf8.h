#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 checks shared by the text helpers and the property-list writer.

// Reads the code point that starts at `at` into `code` and moves `at` past it; false when the bytes there are
// not well-formed UTF-8 (overlong forms, surrogates and values above U+10FFFF are refused).
bool nextUtf8CodePoint(std::string_view text, std::size_t& at, char32_t& code);

// The code points of a UTF-8 text; none when the text is not well-formed UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view text);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t code);

// Whether the text is well-formed UTF-8; nothing is allocated, so long texts cost one pass.
bool isValidUtf8(std::string_view text);

} // namespace platform
