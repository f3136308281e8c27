/*
 * Walks a USB configuration descriptor to find the camera's entity ids and the controls it
 * declares. Each search goes through walk(), which checks every descriptor against the end of the
 * buffer before reading its fields. The Find functions reduce the outcome to a status code, while
 * scanVideoControlDescriptors tells a normal end from damaged data and falls back to its presets
 * for the latter.
 */
#include "04_Quillan/Camera/ZAMUVCDescriptors.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kInterfaceDescriptor = 4;
constexpr std::uint8_t kConfigurationDescriptor = 2;
constexpr std::uint8_t kClassSpecificInterface = 0x24;
constexpr std::uint8_t kProcessingUnit = 5;
constexpr std::uint8_t kInputTerminal = 2;

// Result of a bounded walk: found, ended (the end or the next interface), or broken.
enum class Walk { Found, Ended, Broken };

// Starts after the descriptor at `start`, so a caller can pass the last match to go on from there.
// A negative subtype matches any. `out` is written only when something is found.
Walk walk(const std::uint8_t* end, const std::uint8_t* start, bool stopAtInterface, std::uint8_t type, int subtype,
    const std::uint8_t** out)
{
    const std::uint8_t* at = start;
    while (true) {
        if (!isWholeDescriptor(at, end))
            return Walk::Broken;
        // The check above guarantees a length of at least 2 that fits the buffer, so the walk
        // always advances and never passes the end.
        at += at[0];
        if (at >= end)
            return Walk::Ended;
        if (!isWholeDescriptor(at, end))
            return Walk::Broken;
        if (at[1] == kInterfaceDescriptor && stopAtInterface)
            return Walk::Ended;
        // The length test comes before at[2], since a 2-byte descriptor has no subtype.
        if (at[1] == type && (subtype < 0 || (at[0] > 2 && at[2] == subtype))) {
            *out = at;
            return Walk::Found;
        }
    }
}

std::uint32_t status(Walk result)
{
    return result == Walk::Found ? 0 : kZAMUSBNotFound;
}

// Copies min(size, 3) bytes of bmControls at `offset`, when the size field and the bytes lie inside bLength.
void copyControls(const std::uint8_t* descriptor, std::size_t sizeOffset, std::uint8_t* controls)
{
    std::size_t length = descriptor[0];
    if (sizeOffset >= length)
        return;
    std::size_t size = descriptor[sizeOffset];
    // With the size field at 14 and a size of 3, the descriptor must be at least 18 bytes long. A
    // size below 3 leaves the remaining control bytes unchanged.
    if (sizeOffset + 1 + size > length)
        return;
    std::copy_n(descriptor + sizeOffset + 1, std::min<std::size_t>(size, 3), controls);
}

} // namespace

bool isWholeDescriptor(const std::uint8_t* at, const std::uint8_t* end)
{
    // The order matters: two bytes must remain before the length byte is read.
    return at && at < end && end - at >= 2 && at[0] >= 2 && at[0] <= end - at;
}

const std::uint8_t* NextDescriptor(const std::uint8_t* descriptor, const std::uint8_t* end)
{
    if (!isWholeDescriptor(descriptor, end))
        return nullptr;
    const std::uint8_t* next = descriptor + descriptor[0];
    // Gives null at the end of the data as well as for a cut-off descriptor.
    return isWholeDescriptor(next, end) ? next : nullptr;
}

std::uint32_t FindNextInterfaceDescriptor(const std::uint8_t* end, const std::uint8_t* start, const std::uint8_t** out)
{
    return status(walk(end, start, false, kInterfaceDescriptor, -1, out));
}

std::uint32_t FindProcessingUnitDescriptor(const std::uint8_t* end, const std::uint8_t* start, const std::uint8_t** out)
{
    return status(walk(end, start, true, kClassSpecificInterface, kProcessingUnit, out));
}

std::uint32_t FindInputTerminalDescriptor(const std::uint8_t* end, const std::uint8_t* start, const std::uint8_t** out)
{
    return status(walk(end, start, true, kClassSpecificInterface, kInputTerminal, out));
}

ZAMUVCDescriptorScan scanVideoControlDescriptors(const std::uint8_t* data, std::size_t size)
{
    const ZAMUVCDescriptorScan presets;
    if (!data || size < 4 || data[1] != kConfigurationDescriptor)
        return presets;
    // The total length is little-endian, so 34 01 means 308; it is capped at the bytes actually
    // supplied.
    std::size_t total = std::min<std::size_t>(std::size_t(data[2]) | (std::size_t(data[3]) << 8), size);
    const std::uint8_t* end = data + total;
    if (!isWholeDescriptor(data, end))
        return presets;

    // The first VideoControl interface: class 0x0E, subclass 0x01.
    const std::uint8_t* control = nullptr;
    const std::uint8_t* at = data;
    while (true) {
        const std::uint8_t* found = nullptr;
        Walk result = walk(end, at, false, kInterfaceDescriptor, -1, &found);
        if (result == Walk::Ended)
            return presets;
        if (result == Walk::Broken)
            return presets;
        if (found[0] > 6 && found[5] == 0x0E && found[6] == 0x01) {
            control = found;
            break;
        }
        at = found;
    }

    ZAMUVCDescriptorScan scan;
    const std::uint8_t* unit = nullptr;
    // Stopping at the next interface matters because streaming interfaces use the same subtype
    // numbers for other descriptors.
    Walk unitWalk = walk(end, control, true, kClassSpecificInterface, kProcessingUnit, &unit);
    if (unitWalk == Walk::Broken)
        return presets;
    if (unitWalk == Walk::Found) {
        if (unit[0] > 3)
            scan.processingUnitID = unit[3];
        copyControls(unit, 7, scan.processingUnitControls);
    }
    const std::uint8_t* terminal = nullptr;
    // Starts again from the interface, so the terminal may come before or after the unit.
    Walk terminalWalk = walk(end, control, true, kClassSpecificInterface, kInputTerminal, &terminal);
    if (terminalWalk == Walk::Broken)
        return presets;
    if (terminalWalk == Walk::Found) {
        if (terminal[0] > 3)
            scan.inputTerminalID = terminal[3];
        // 0x0201 is the UVC camera terminal type; only that type has its control bits at this
        // offset, so other terminals leave the preset bits in place.
        bool isCamera = terminal[0] > 5 && (terminal[4] | (terminal[5] << 8)) == 0x0201;
        if (isCamera)
            copyControls(terminal, 14, scan.cameraTerminalControls);
    }
    return scan;
}
