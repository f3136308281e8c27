#pragma once

#include "platform/foundation/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Base64 of the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") with "=" filling the
// last group of four characters, no line breaks.

// The text of `data`: "abc" gives "YWJj", "ab" gives "YWI="; empty data gives an empty text.
std::string stringByBase64Encode(std::span<const std::uint8_t> data);

// The bytes of a Base64 text; none for an empty text, a text that is not plain ASCII, a length
// that is not a multiple of four, a character outside the alphabet, or "=" anywhere but in the
// last one or two places.
std::optional<Bytes> dataWithBase64String(std::string_view text);

} // namespace platform
