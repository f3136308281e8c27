#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A block of raw bytes: file contents, archived objects, picture data.
using Bytes = std::vector<std::uint8_t>;

} // namespace platform
