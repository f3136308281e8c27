#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// A block of raw bytes: file contents, archived objects, picture data.
using Bytes = std::vector<std::uint8_t>;

// The bytes of a text, as they stand.
inline Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace platform
