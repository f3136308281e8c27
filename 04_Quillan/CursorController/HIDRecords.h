#pragma once

#include <cstdint>
#include <span>

// Report ids of the units' own ("Seamless") records.
inline constexpr std::uint8_t kHIDReportIdFirstPen = 16;
inline constexpr std::uint8_t kHIDReportIdSecondPen = 17;
inline constexpr std::uint8_t kHIDReportIdTouch = 18;
// Bytes of one record in a report value.
inline constexpr std::size_t kHIDPenRecordSize = 7;
inline constexpr std::size_t kHIDTouchRecordSize = 39;
inline constexpr int kHIDTouchFingers = 6;
// The usage page of the units' own records.
inline constexpr std::int64_t kHIDSeamlessUsagePage = 0xFF00;

// Status bits: pen tip (the left button) and side switch (the right button); finger touching and in range.
inline constexpr std::uint8_t kHIDPenTip = 0x01;
inline constexpr std::uint8_t kHIDPenSide = 0x02;
inline constexpr std::uint8_t kHIDFingerTouching = 0x01;
inline constexpr std::uint8_t kHIDFingerInRange = 0x02;

// One record as it travels to and from the arranger: the report id and the record's bytes (a pen record fills
// the first 7, the rest stay zero).
struct _HID {
    std::uint8_t reportId = 0;
    std::uint8_t data[39] = {};
};

struct _PEN {
    std::uint8_t reportId = 0;
    std::uint8_t status = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t display = 0; // 1 left, 2 right of a side-by-side pair, 0 once merged
    std::uint8_t screenCount = 0;
};

struct _FINGER {
    std::uint8_t id = 0; // the unit's raw id on input, the assigned id 0 to 5 once arranged
    std::uint8_t status = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

struct _TOUCH {
    std::uint8_t reportId = 0;
    _FINGER finger[kHIDTouchFingers];
    std::uint8_t validCount = 0;
    std::uint8_t display = 0;
    std::uint8_t screenCount = 0;
};

// A tracked finger's key in the touch arranger.
struct _FINGER_ID {
    std::uint8_t display = 0;
    std::uint8_t rawId = 0;
    friend bool operator==(const _FINGER_ID&, const _FINGER_ID&) = default;
};

// A record of the given report id from the record's bytes (at most 39 are kept).
_HID makeHID(std::uint8_t reportId, std::span<const std::uint8_t> record);
// The pen and touch views of a record and back; integers are little-endian in the bytes.
_PEN penFromHID(const _HID& hid);
_HID hidFromPen(const _PEN& pen);
_TOUCH touchFromHID(const _HID& hid);
_HID hidFromTouch(const _TOUCH& touch);
