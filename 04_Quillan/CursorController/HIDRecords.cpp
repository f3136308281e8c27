/*
 * Converts pen and touch records between their byte form and their structured views. Fields sit at
 * fixed byte offsets, so the two directions of each conversion must agree: an offset changed in
 * one has to change in the other.
 */
#include "04_Quillan/CursorController/HIDRecords.h"

#include <algorithm>

namespace {

// Assembles the value byte by byte, so neither host byte order nor alignment matters: 0x34, 0x12
// gives 0x1234.
std::uint16_t read16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void write16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

_HID makeHID(std::uint8_t reportId, std::span<const std::uint8_t> record)
{
    _HID hid;
    hid.reportId = reportId;
    // A shorter record leaves the remaining bytes zero; a longer one is cut to the size of data.
    std::copy_n(record.begin(), std::min(record.size(), sizeof hid.data), hid.data);
    return hid;
}

_PEN penFromHID(const _HID& hid)
{
    _PEN pen;
    pen.reportId = hid.reportId;
    pen.status = hid.data[0];
    pen.x = read16(hid.data + 1);
    pen.y = read16(hid.data + 3);
    pen.display = hid.data[5];
    pen.screenCount = hid.data[6];
    return pen;
}

_HID hidFromPen(const _PEN& pen)
{
    _HID hid;
    hid.reportId = pen.reportId;
    hid.data[0] = pen.status;
    write16(hid.data + 1, pen.x);
    write16(hid.data + 3, pen.y);
    hid.data[5] = pen.display;
    hid.data[6] = pen.screenCount;
    return hid;
}

_TOUCH touchFromHID(const _HID& hid)
{
    _TOUCH touch;
    touch.reportId = hid.reportId;
    for (int k = 0; k < kHIDTouchFingers; ++k) {
        // Six bytes per finger: finger 2 starts at byte 12, with x at 14 and y at 16. Six fingers
        // fill bytes 0 to 35, so the trailing fields start at 36.
        const std::uint8_t* bytes = hid.data + 6 * k;
        touch.finger[k] = {bytes[0], bytes[1], read16(bytes + 2), read16(bytes + 4)};
    }
    touch.validCount = hid.data[36];
    touch.display = hid.data[37];
    touch.screenCount = hid.data[38];
    return touch;
}

_HID hidFromTouch(const _TOUCH& touch)
{
    _HID hid;
    hid.reportId = touch.reportId;
    for (int k = 0; k < kHIDTouchFingers; ++k) {
        std::uint8_t* bytes = hid.data + 6 * k;
        bytes[0] = touch.finger[k].id;
        bytes[1] = touch.finger[k].status;
        write16(bytes + 2, touch.finger[k].x);
        write16(bytes + 4, touch.finger[k].y);
    }
    hid.data[36] = touch.validCount;
    hid.data[37] = touch.display;
    hid.data[38] = touch.screenCount;
    return hid;
}
