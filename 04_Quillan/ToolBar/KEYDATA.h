#pragma once

// The on-screen keyboard's key-cap layout and the keys read from it. A layout is a run of 16-bit
// fields: the bounds (top, left, bottom, right), a second rectangle (skipped), the number N of
// shape records, then N records of: P (outline points minus 1), P + 1 points (v, h), K (keys minus
// 1) and K + 1 keys of (key code, dv, dh), each step taken from the previous key of the record.
// Layout units are doubled into points. Positions are kept in signed 16-bit arithmetic, as the
// format's producers rely on its wrap.
//
// A layout is outside input: every field is read only inside the bytes given, and a layout that
// ends early, holds more than kMaxShapeRecords records, kMaxOutlinePoints points or kMaxRecordKeys
// keys in a record, or would make a panel wider or higher than kMaxPanelExtent points is refused
// whole. Plain C++: the fuzz target builds it on its own.

#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A key's outline: the union of its rectangles, in the key's own coordinates (origin at the top
// left, y down, points; halves kept).
struct ZAMKeyShape {
    std::vector<platform::Rect> rects;
    // The smallest rectangle holding every non-empty rectangle; the zero rectangle when none is.
    platform::Rect bounds() const;
};

// One parsed key between parsing and the making of its button.
class KEYDATA {
public:
    KEYDATA(const platform::Rect& rect, std::shared_ptr<const ZAMKeyShape> shape, std::int16_t keyCode);

    const platform::Rect& rect() const { return _rect; }
    const std::shared_ptr<const ZAMKeyShape>& shape() const { return _shape; }
    std::int16_t keyCode() const { return _keyCode; }

private:
    platform::Rect _rect;
    std::shared_ptr<const ZAMKeyShape> _shape;
    std::int16_t _keyCode;
};

// What a layout makes of the panel: its keys, placed in the panel's coordinates (origin at the
// bottom left, y up, margins of 10 on the left and at the bottom), and the panel's frame size (the
// keys' extent plus 20 in width and 28 in height; 20 x 28 without keys).
struct ZAMKeyboardLayout {
    platform::Size contentSize;
    std::vector<KEYDATA> keys;
    platform::Size frameSize;
};

inline constexpr std::size_t kMaxShapeRecords = 256;
inline constexpr std::size_t kMaxOutlinePoints = 64;
inline constexpr std::size_t kMaxRecordKeys = 256;
inline constexpr double kMaxPanelExtent = 4096.0;

// Reads a layout whose fields are little-endian (or big-endian when asked). None when the layout
// is refused; `error` then says why.
std::optional<ZAMKeyboardLayout> KCAP_parseLayout(
    std::span<const std::uint8_t> bytes, bool bigEndian, std::string* error = nullptr);
