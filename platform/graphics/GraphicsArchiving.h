#pragma once

#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

// Keyed-archive codecs of the graphics types: colours (with their colour space) and points.
// A list of points is archived as std::vector<Point>, packed: one data field of coordinates, not one
// object per point, so that a stroke of millions of points archives in a few times its own size. An
// optional colour is archived as std::optional<Color> (no colour is the archive of no object).

namespace platform {

template <>
struct ArchiveCodec<Color> {
    static constexpr const char* className = "Color";
    static Value::Dictionary encode(const Color& colour);
    static std::optional<Color> decode(const Value::Dictionary& fields, Error* error);
};

template <>
struct ArchiveCodec<Point> {
    static constexpr const char* className = "Point";
    static Value::Dictionary encode(const Point& point);
    static std::optional<Point> decode(const Value::Dictionary& fields, Error* error);
};

// "coordinates": x and y of every point in order, each an IEEE 754 double in little-endian byte order.
template <>
struct ArchiveCodec<std::vector<Point>> {
    static constexpr const char* className = "PointList";
    static Value::Dictionary encode(const std::vector<Point>& points);
    static std::optional<std::vector<Point>> decode(const Value::Dictionary& fields, Error* error);
};

} // namespace platform
