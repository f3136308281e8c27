#pragma once

// What a pen grips of a window that it moves and resizes by border bands inside the frame, and the
// frame such a grip gives after a drag. Shared by the camera window and the borderless tool windows.

#include "platform/graphics/Geometry.h"

#include <cstdint>

namespace ZAMWindowGrip {

// Grip codes: none, the four corners, the four edges, inside the bands.
enum Direction : std::int32_t {
    kNone = -1,
    kRightBottom = 1,
    kRightTop = 2,
    kLeftBottom = 3,
    kLeftTop = 4,
    kBottom = 5,
    kTop = 6,
    kRight = 7,
    kLeft = 8,
    kInside = 9,
};

// Widths of the grip bands inside the frame, in points.
struct Bands {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

// Where bands overlap (a frame narrower or lower than two bands), the left and bottom bands win with
// kFirstBandWins, the right and top bands with kLaterBandWins. Bands include their edges.
enum class Overlap { kFirstBandWins, kLaterBandWins };

// Whether the grip holds the left, right, bottom or top edge.
bool holdsLeft(Direction direction);
bool holdsRight(Direction direction);
bool holdsBottom(Direction direction);
bool holdsTop(Direction direction);

// The grip of a press at the point (y up, the frame's coordinates).
Direction directionAtPoint(const platform::Rect& frame, platform::Point point, const Bands& bands, Overlap overlap);

// The frame that a resize grip gives the original frame after a drag by (dx, dy): the edges the grip
// does not hold stay, the size stays within the minimum and the maximum (a grip of no edge only keeps
// the size within them).
platform::Rect resizedFrame(const platform::Rect& original, Direction direction, double dx, double dy,
    platform::Size minimum, platform::Size maximum);

} // namespace ZAMWindowGrip
