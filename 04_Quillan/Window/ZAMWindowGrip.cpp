/*
 * Turns a press on a window's border into a grip code, and a grip plus a drag distance into a new
 * frame. directionAtPoint picks the code at pen-down; resizedFrame then asks the holds functions
 * which edges move. Nothing is kept between calls, so the caller passes the original frame and the
 * whole drag each time.
 */
#include "04_Quillan/Window/ZAMWindowGrip.h"

#include <algorithm>

namespace ZAMWindowGrip {

namespace {

// The offset that moves the low edge of a span (the high edge stays), within the minimum and maximum.
double lowEdgeOffset(double offset, double length, double minimum, double maximum)
{
    // The span keeps its high edge, so a positive offset shortens it. With length 300, minimum 200
    // and offset 150 the rest would be 150, so the offset is cut to 100.
    if (length - offset < minimum)
        return length - minimum;
    if (length - offset > maximum)
        return length - maximum;
    return offset;
}

} // namespace

bool holdsLeft(Direction direction)
{
    return direction == kLeft || direction == kLeftBottom || direction == kLeftTop;
}

bool holdsRight(Direction direction)
{
    return direction == kRight || direction == kRightBottom || direction == kRightTop;
}

bool holdsBottom(Direction direction)
{
    return direction == kBottom || direction == kRightBottom || direction == kLeftBottom;
}

bool holdsTop(Direction direction)
{
    return direction == kTop || direction == kRightTop || direction == kLeftTop;
}

Direction directionAtPoint(const platform::Rect& f, platform::Point p, const Bands& bands, Overlap overlap)
{
    const platform::Rect inner(f.minX() + bands.left, f.minY() + bands.bottom, f.width() - (bands.left + bands.right),
        f.height() - (bands.bottom + bands.top));
    if (inner.containsPoint(p))
        return kInside;
    const bool later = overlap == Overlap::kLaterBandWins;
    Direction direction = kNone;
    const bool left = f.minX() <= p.x && p.x <= f.minX() + bands.left;
    if (left)
        direction = kLeft;
    // In a frame 10 wide with bands of 8, x = 5 lies in both side bands: kFirstBandWins keeps
    // kLeft, kLaterBandWins replaces it with kRight.
    if ((later || !left) && f.maxX() - bands.right <= p.x && p.x <= f.maxX())
        direction = kRight;
    const bool bottom = f.minY() <= p.y && p.y <= f.minY() + bands.bottom;
    if (bottom)
        direction = direction == kRight ? kRightBottom : direction == kLeft ? kLeftBottom : kBottom;
    // Over a bottom grip (overlapping bands) the top band takes the top edge alone.
    if ((later || !bottom) && f.maxY() - bands.top <= p.y && p.y <= f.maxY())
        direction = direction == kRight ? kRightTop : direction == kLeft ? kLeftTop : kTop;
    return direction;
}

platform::Rect resizedFrame(
    const platform::Rect& f, Direction direction, double dx, double dy, platform::Size minimum, platform::Size maximum)
{
    platform::Rect n = f;
    if (holdsRight(direction))
        n.size.width += dx;
    if (holdsLeft(direction)) {
        // The offset is limited before it moves the origin; otherwise the window would slide once
        // its size reached a limit. From x 100 and width 300, dx 150 with minimum 200 gives x 200
        // and width 200, and the right edge stays at 400.
        const double offset = lowEdgeOffset(dx, f.width(), minimum.width, maximum.width);
        n.origin.x = f.minX() + offset;
        n.size.width = f.width() - offset;
    }
    if (holdsTop(direction))
        n.size.height += dy;
    if (holdsBottom(direction)) {
        const double offset = lowEdgeOffset(dy, f.height(), minimum.height, maximum.height);
        n.origin.y = f.minY() + offset;
        n.size.height = f.height() - offset;
    }
    // This limits the right and top grips, whose origin does not move.
    n.size.width = std::min(std::max(n.width(), minimum.width), maximum.width);
    n.size.height = std::min(std::max(n.height(), minimum.height), maximum.height);
    return n;
}

} // namespace ZAMWindowGrip
