#pragma once

// Report descriptors written by hand in the HID vocabulary, and reports for them.

#include "platform/foundation/Bytes.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace testdescriptors {

using platform::Bytes;

inline void append(Bytes& bytes, std::initializer_list<std::uint8_t> items)
{
    bytes.insert(bytes.end(), items);
}

// Bytes of the units' own pen fields (three 7-byte records) and touch field (two 39-byte records).
inline constexpr std::uint8_t kPenFieldBytes = 21;
inline constexpr std::uint8_t kTouchFieldBytes = 78;

// A pen digitizer: report 1 carries tip, barrel and in-range switches and X, Y (0 to 32767) in a stylus
// collection; the maker's page 0xFF00 carries pen records under report ids 16 and 17 (or the ids given, in fields
// of the size given).
inline Bytes penDigitizer(
    std::initializer_list<std::uint8_t> vendorIds = {16, 17}, std::uint8_t fieldBytes = kPenFieldBytes)
{
    Bytes d;
    append(d, {0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01}); // Digitizer, Pen, Collection (Application)
    append(d, {0x85, 0x01, 0x09, 0x20, 0xA1, 0x00}); //   Report ID 1, Stylus, Collection (Physical)
    append(d, {0x09, 0x42, 0x09, 0x44, 0x09, 0x32}); //     Tip Switch, Barrel Switch, In Range
    append(d, {0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02}); // 3 x 1 bit, Input (Var)
    append(d, {0x95, 0x05, 0x81, 0x03}); //     5 bits padding
    append(d, {0x05, 0x01, 0x09, 0x30, 0x09, 0x31}); //     Generic Desktop X, Y
    append(d, {0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02}); // 0..32767, 2 x 16 bits
    append(d, {0xC0}); //   End Collection
    append(d, {0x06, 0x00, 0xFF, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08}); //   Usage Page 0xFF00, bytes
    std::uint8_t usage = 1;
    for (std::uint8_t id : vendorIds) // Usage n, Report ID, n bytes
        append(d, {0x09, usage++, 0x85, id, 0x95, fieldBytes, 0x81, 0x02});
    append(d, {0xC0});
    return d;
}

// A touch screen of `fingers` finger collections (tip, in range, contact id, X, Y each) and a contact count in
// report 1; with `contactCountMaximum` a feature report 2 with that Contact Count Maximum; with `touchRecords` the
// maker's page carries touch records under report id 18.
inline Bytes touchScreen(int fingers, std::optional<std::uint8_t> contactCountMaximum, bool touchRecords = false,
    std::uint8_t touchFieldBytes = kTouchFieldBytes)
{
    Bytes d;
    append(d, {0x05, 0x0D, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x01}); // Digitizer, Touch Screen, Application, ID 1
    for (int i = 0; i < fingers; ++i) {
        append(d, {0x09, 0x22, 0xA1, 0x02}); //   Finger, Collection (Logical)
        append(d, {0x09, 0x42, 0x09, 0x32, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02, 0x81, 0x02});
        append(d, {0x95, 0x06, 0x81, 0x03}); //     padding
        append(d, {0x09, 0x51, 0x25, 0x0F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}); // Contact Identifier
        append(d, {0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02});
        append(d, {0x05, 0x0D, 0xC0});
    }
    append(d, {0x09, 0x54, 0x25, 0x0A, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}); // Contact Count
    if (contactCountMaximum)
        append(d, {0x85, 0x02, 0x09, 0x55, 0x25, *contactCountMaximum, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02});
    if (touchRecords) {
        append(d, {0x06, 0x00, 0xFF, 0x09, 0x03, 0x85, 0x12, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
        append(d, {0x95, touchFieldBytes, 0x81, 0x02});
    }
    append(d, {0xC0});
    return d;
}

// An interface whose application collection lies on the maker's page: nothing a pen device opens.
inline Bytes vendorOnly()
{
    Bytes d;
    append(d, {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x10});
    append(d, {0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, kPenFieldBytes, 0x81, 0x02});
    append(d, {0xC0});
    return d;
}

// A three-button mouse with relative X and Y (no report ids), and a field on another maker page (0xFF01).
inline Bytes mouse()
{
    Bytes d;
    append(d, {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00}); // Mouse, Application, Pointer
    append(d, {0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02});
    append(d, {0x95, 0x05, 0x81, 0x03});
    append(d, {0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06});
    append(d, {0x06, 0x01, 0xFF, 0x09, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}); // page 0xFF01 byte
    append(d, {0xC0, 0xC0});
    return d;
}

// A projector pen unit's interface: a 4-byte feature report of the maker's page with the given id.
inline Bytes projectorKeepAlive(std::uint8_t reportId)
{
    Bytes d;
    append(d, {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, reportId, 0x09, 0x02});
    append(d, {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x02, 0xC0});
    return d;
}

// One 7-byte pen record.
inline Bytes penRecord(
    std::uint8_t status, std::uint16_t x, std::uint16_t y, std::uint8_t display, std::uint8_t screens = 1)
{
    return {status, std::uint8_t(x), std::uint8_t(x >> 8), std::uint8_t(y), std::uint8_t(y >> 8), display, screens};
}

struct Finger {
    std::uint8_t id, status;
    std::uint16_t x, y;
};

// One 39-byte touch record.
inline Bytes touchRecord(std::initializer_list<Finger> fingers, std::uint8_t display, std::uint8_t screens,
    std::optional<std::uint8_t> validCount = std::nullopt)
{
    Bytes r(39, 0);
    int k = 0;
    for (const Finger& f : fingers) {
        std::uint8_t* b = r.data() + 6 * k++;
        b[0] = f.id;
        b[1] = f.status;
        b[2] = std::uint8_t(f.x);
        b[3] = std::uint8_t(f.x >> 8);
        b[4] = std::uint8_t(f.y);
        b[5] = std::uint8_t(f.y >> 8);
    }
    r[36] = validCount.value_or(std::uint8_t(fingers.size()));
    r[37] = display;
    r[38] = screens;
    return r;
}

// A report of the units' own page: the report id, then the records, zero-filled to the field's size.
inline Bytes vendorReport(std::uint8_t reportId, std::initializer_list<Bytes> records, std::size_t fieldBytes)
{
    Bytes report {reportId};
    for (const Bytes& record : records)
        report.insert(report.end(), record.begin(), record.end());
    report.resize(1 + fieldBytes, 0);
    return report;
}

// Report 1 of penDigitizer.
inline Bytes penReport(bool tip, bool barrel, bool inRange, std::uint16_t x, std::uint16_t y)
{
    return {0x01, std::uint8_t(tip | barrel << 1 | inRange << 2), std::uint8_t(x), std::uint8_t(x >> 8),
        std::uint8_t(y), std::uint8_t(y >> 8)};
}

} // namespace testdescriptors
