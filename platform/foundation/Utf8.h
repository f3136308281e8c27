#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 checks shared by the text helpers and the property-list writer.

// The code points of a UTF-8 text; none when the text is not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF are refused).
std::optional<std::u32string> decodeUtf8(std::string_view text);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t code);

inline bool isValidUtf8(std::string_view text)
{
    return decodeUtf8(text).has_value();
}

} // namespace platform
