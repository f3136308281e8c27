#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A USB location number: the bus in the top byte, then one nibble per port of the path from the root ("1.2.3"),
// from bit 20 down; ports beyond six levels are left out, a port above 15 keeps its low nibble.
std::uint32_t usbLocationID(unsigned bus, std::string_view portPath);

// The bus, vendor and product of a HID device's "HID_ID" text ("0003:0000046D:0000C52B"); none when malformed.
struct HidIdentity {
    std::uint32_t bus = 0;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
};
std::optional<HidIdentity> parseHidIdentity(std::string_view text);

} // namespace platform
