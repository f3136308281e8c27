#pragma once

#include "conversion/iwb/CCFFShapeReader.h"

// Reader of an IWB "svg:circle" (with m_isCircle set: one radius "r") or "svg:ellipse" ("rx", "ry") into a
// native "zam:ellipse" element marked "isNative", instead of the picture that the IWB import draws for
// them. No factory makes it: its creator constructs it, sets m_isCircle for a circle, and runs parse and
// convertToNative like any other IWB shape reader.
class CCFFCircleReader : public CCFFShapeReader {
public:
    CCFFCircleReader() = default;
    ~CCFFCircleReader() override;

    void Release() override;
    // Writes the native attributes and the element name; false after a logged error (a centre, radius or
    // opacity that is no number).
    bool convertToNative() override;

    bool m_isCircle = false;
};
