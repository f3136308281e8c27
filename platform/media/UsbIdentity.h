#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The document cameras' maker as this system knows it: its USB vendor id and the product ids of
// its "QRT" models. Values of our own, kept in this one place.
namespace MakerUsbIdentity {
inline constexpr std::uint16_t VendorID = 0xF1E5;
inline constexpr std::uint16_t ProductIDQRT2 = 0x0102;
inline constexpr std::uint16_t ProductIDQRT3 = 0x0103;
inline constexpr std::uint16_t ProductIDQRT4 = 0x0104;
} // namespace MakerUsbIdentity

// The USB location id of a device: its bus number in the high byte, then one nibble per port of the
// chain from the root (bus 3, ports 1.4.2 give 0x03142000). Chains deeper than six ports, ports above
// 15, port 0 and buses above 255 give 0 (no location).
std::uint32_t usbDeviceLocationID(unsigned bus, std::span<const std::uint8_t> ports);
// The same from the port chain as sysfs writes it ("1.4.2"); 0 when the text is not such a chain.
std::uint32_t usbDeviceLocationID(unsigned bus, std::string_view portChain);

// The unique id of a USB video device: "0x", the location id in eight hexadecimal digits, then the
// vendor and product ids in four each (18 characters).
std::string usbVideoUniqueID(std::uint32_t locationID, std::uint16_t vendorID, std::uint16_t productID);

// The keys of a USB device's registry properties, as the camera layer reads them.
namespace UsbPropertyKey {
inline constexpr const char* VendorID = "idVendor";
inline constexpr const char* ProductID = "idProduct";
inline constexpr const char* LocationID = "locationID";
inline constexpr const char* ProductName = "USB Product Name";
inline constexpr const char* SerialNumber = "USB Serial Number";
} // namespace UsbPropertyKey

// The registry properties of a USB device; the product name and the serial number only when the
// device gives them.
Value::Dictionary usbDeviceProperties(std::uint16_t vendorID, std::uint16_t productID, std::uint32_t locationID,
    const std::optional<std::string>& productName, const std::optional<std::string>& serialNumber);

} // namespace platform
