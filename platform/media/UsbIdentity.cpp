/*
 * Builds the identity values of a USB device: a packed location number, an id string made from it,
 * and a property dictionary. The text form of a port chain is parsed into port numbers and handed
 * to the span form, so both share one set of range checks. Zero stands for "no location" in both
 * forms.
 */
#include "platform/media/UsbIdentity.h"
#include "platform/media/MediaTypes.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace platform {

// The most significant byte comes first, so 0x75736220 gives "usb ".
std::string fourCharCodeString(std::uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (8 * (3 - i))) & 0xFF);
    return text;
}

std::uint32_t usbDeviceLocationID(unsigned bus, std::span<const std::uint8_t> ports)
{
    // The 24 bits below the bus byte hold six nibbles, so a seventh port would need a negative
    // shift.
    if (bus > 0xFF || ports.size() > 6)
        return 0;
    std::uint32_t location = bus << 24;
    int shift = 20;
    for (std::uint8_t port : ports) {
        if (port == 0 || port > 15)
            return 0;
        location |= std::uint32_t(port) << shift;
        shift -= 4;
    }
    return location;
}

std::uint32_t usbDeviceLocationID(unsigned bus, std::string_view portChain)
{
    std::vector<std::uint8_t> ports;
    while (!portChain.empty()) {
        std::size_t dot = portChain.find('.');
        std::string_view part = portChain.substr(0, dot);
        unsigned port = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), port);
        // The range is checked before the narrowing below, where 257 would otherwise become port
        // 1.
        if (error != std::errc() || end != part.data() + part.size() || part.empty() || port > 0xFF)
            return 0;
        ports.push_back(static_cast<std::uint8_t>(port));
        if (dot == std::string_view::npos)
            break;
        portChain.remove_prefix(dot + 1);
        // Without this check a trailing dot would end the loop normally, and "1.4." would pass as
        // "1.4".
        if (portChain.empty())
            return 0;
    }
    // An empty span would give the bare bus number in the other overload, so empty text is turned
    // away here.
    if (ports.empty())
        return 0;
    return usbDeviceLocationID(bus, ports);
}

std::string usbVideoUniqueID(std::uint32_t locationID, std::uint16_t vendorID, std::uint16_t productID)
{
    // Room for the 18 characters and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "0x%08x%04x%04x", locationID, vendorID, productID);
    return text;
}

Value::Dictionary usbDeviceProperties(std::uint16_t vendorID, std::uint16_t productID, std::uint32_t locationID,
    const std::optional<std::string>& productName, const std::optional<std::string>& serialNumber)
{
    Value::Dictionary properties {
        {UsbPropertyKey::VendorID, Value(vendorID)},
        {UsbPropertyKey::ProductID, Value(productID)},
        {UsbPropertyKey::LocationID, Value(locationID)},
    };
    if (productName)
        properties[UsbPropertyKey::ProductName] = Value(*productName);
    if (serialNumber)
        properties[UsbPropertyKey::SerialNumber] = Value(*serialNumber);
    return properties;
}

} // namespace platform
