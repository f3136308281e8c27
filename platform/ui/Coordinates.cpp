/*
 * Converts points and rectangles between the desktop's coordinate systems. Conversions between
 * global and screen coordinates go through display coordinates, combining a shift by the main
 * screen's origin with a flip in its height.
 */
#include "platform/ui/Coordinates.h"

namespace platform {

Rect flipRectInHeight(const Rect& rect, double height)
{
    // The bottom edge becomes the new origin: in height 100, y 10 with height 20 gives 70.
    return Rect(rect.minX(), height - rect.maxY(), rect.width(), rect.height());
}

Point flipPointInHeight(Point point, double height)
{
    return Point(point.x, height - point.y);
}

Point DisplaySpace::displayPointFromGlobal(Point global) const
{
    return Point(global.x - m_main.minX(), global.y - m_main.minY());
}

Point DisplaySpace::globalPointFromDisplay(Point display) const
{
    return Point(display.x + m_main.minX(), display.y + m_main.minY());
}

Point DisplaySpace::displayPointFromScreen(Point screen) const
{
    return flipPointInHeight(screen, mainScreenHeight());
}

Point DisplaySpace::screenPointFromDisplay(Point display) const
{
    return flipPointInHeight(display, mainScreenHeight());
}

Point DisplaySpace::screenPointFromGlobal(Point global) const
{
    return screenPointFromDisplay(displayPointFromGlobal(global));
}

Point DisplaySpace::globalPointFromScreen(Point screen) const
{
    return globalPointFromDisplay(displayPointFromScreen(screen));
}

Rect DisplaySpace::screenRectFromGlobal(const Rect& global) const
{
    const Point display = displayPointFromGlobal(global.origin);
    return flipRectInHeight(Rect(display, global.size), mainScreenHeight());
}

Rect DisplaySpace::globalRectFromScreen(const Rect& screen) const
{
    // Flip first, then shift: with the main screen 1080 high at x 1920, a 100 x 50 rectangle at
    // (0, 0) lands at (1920, 1030).
    const Rect display = flipRectInHeight(screen, mainScreenHeight());
    return Rect(globalPointFromDisplay(display.origin), display.size);
}

} // namespace platform
