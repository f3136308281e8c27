#pragma once

#include "platform/graphics/Geometry.h"

namespace platform {

// The one conversion between the coordinate systems of the desktop. The application code works in
// two of them:
// - screen coordinates: origin at the bottom left of the main screen (the first screen), y up, in
//   points. Window frames, screen frames and pen locations handed to views are given in them.
// - global display coordinates: origin at the top left of the main screen, y down. The pen units'
//   mapping and the event tap work in them.
// Qt and X11 use a third: the X root window's coordinates, origin at the top left of the whole
// desktop, y down (Qt's "global" coordinates). Only platform/ui sees those; it converts at the
// boundary through a DisplaySpace built from the main screen's place on the desktop.
class DisplaySpace {
public:
    // A desktop whose main screen is 0 x 0 at the origin.
    DisplaySpace() = default;
    // `mainScreenGlobalGeometry`: the main screen's rectangle in global coordinates (top left, y down).
    explicit DisplaySpace(const Rect& mainScreenGlobalGeometry) : m_main(mainScreenGlobalGeometry) {}

    const Rect& mainScreenGlobalGeometry() const { return m_main; }
    double mainScreenHeight() const { return m_main.height(); }

    // Global (Qt) <-> screen coordinates.
    Point screenPointFromGlobal(Point global) const;
    Point globalPointFromScreen(Point screen) const;
    Rect screenRectFromGlobal(const Rect& global) const;
    Rect globalRectFromScreen(const Rect& screen) const;

    // Screen <-> global display coordinates: (x, main height - y) both ways.
    Point displayPointFromScreen(Point screen) const;
    Point screenPointFromDisplay(Point display) const;
    // Global (Qt) <-> global display coordinates: a shift by the main screen's place.
    Point displayPointFromGlobal(Point global) const;
    Point globalPointFromDisplay(Point display) const;

    friend bool operator==(const DisplaySpace&, const DisplaySpace&) = default;

private:
    Rect m_main;
};

// A rectangle inside an area of the given height, from a y-down to a y-up system of that area or
// back (the flip is its own inverse): y becomes height - (y + rect height).
Rect flipRectInHeight(const Rect& rect, double height);
// A point alike: y becomes height - y.
Point flipPointInHeight(Point point, double height);

} // namespace platform
