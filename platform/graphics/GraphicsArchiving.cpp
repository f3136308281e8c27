/*
 * Converts colours, points and point lists to and from the field dictionaries of a keyed archive.
 * Each encode and its decode must agree on field names and value types, since decode looks fields
 * up by exactly these. Numbers read back pass a finiteness check, so decode yields no NaN or
 * infinity. Single values are stored as separate real fields, whereas a point list becomes one
 * block of bytes with a fixed layout that does not depend on the machine.
 */
#include "platform/graphics/GraphicsArchiving.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

// A finite real field, or none with `*error` set.
std::optional<double> realField(const Value::Dictionary& fields, std::string_view key, Error* error)
{
    const Value* value = KeyedUnarchiver::requireField(fields, key, Value::Type::Real, error);
    if (!value)
        return std::nullopt;
    const double number = *value->asReal();
    if (!std::isfinite(number))
        return KeyedUnarchiver::fail(error, "non-finite number in field " + std::string(key));
    return number;
}

} // namespace

Value::Dictionary ArchiveCodec<Color>::encode(const Color& colour)
{
    const bool rgb = colour.isRGB();
    // The enumerator's number itself is archived, so renumbering Color::ColorSpace would change
    // the meaning of existing archives.
    Value::Dictionary fields {
        {"space", Value(static_cast<std::int64_t>(colour.colorSpace()))}, {"alpha", Value(colour.alphaComponent())}};
    if (rgb) {
        fields.emplace("red", Value(colour.redComponent()));
        fields.emplace("green", Value(colour.greenComponent()));
        fields.emplace("blue", Value(colour.blueComponent()));
    } else {
        // A white colour has a single level, read here through redComponent and stored under its
        // own name, which the white cases of decode expect.
        fields.emplace("white", Value(colour.redComponent()));
    }
    return fields;
}

std::optional<Color> ArchiveCodec<Color>::decode(const Value::Dictionary& fields, Error* error)
{
    const Value* space = KeyedUnarchiver::requireField(fields, "space", Value::Type::Integer, error);
    const std::optional<double> alpha = realField(fields, "alpha", error);
    if (!space || !alpha)
        return std::nullopt;
    // The space decides which component fields are required. A number that matches none of the
    // four cases leaves the switch and ends in the error below it.
    switch (static_cast<Color::ColorSpace>(*space->asInteger())) {
    case Color::ColorSpace::CalibratedRGB:
    case Color::ColorSpace::DeviceRGB: {
        const std::optional<double> r = realField(fields, "red", error);
        const std::optional<double> g = realField(fields, "green", error);
        const std::optional<double> b = realField(fields, "blue", error);
        if (!r || !g || !b)
            return std::nullopt;
        // Calibrated and device colours have the same fields, so the stored number is compared
        // again just to choose the factory.
        return *space->asInteger() == static_cast<std::int64_t>(Color::ColorSpace::CalibratedRGB)
            ? Color::colorWithCalibratedRed(*r, *g, *b, *alpha)
            : Color::colorWithDeviceRed(*r, *g, *b, *alpha);
    }
    case Color::ColorSpace::CalibratedWhite:
    case Color::ColorSpace::DeviceWhite: {
        const std::optional<double> w = realField(fields, "white", error);
        if (!w)
            return std::nullopt;
        return *space->asInteger() == static_cast<std::int64_t>(Color::ColorSpace::CalibratedWhite)
            ? Color::colorWithCalibratedWhite(*w, *alpha)
            : Color::colorWithDeviceWhite(*w, *alpha);
    }
    }
    return KeyedUnarchiver::fail(error, "Color: unknown colour space");
}

Value::Dictionary ArchiveCodec<Point>::encode(const Point& point)
{
    return {{"x", Value(point.x)}, {"y", Value(point.y)}};
}

std::optional<Point> ArchiveCodec<Point>::decode(const Value::Dictionary& fields, Error* error)
{
    const std::optional<double> x = realField(fields, "x", error);
    const std::optional<double> y = realField(fields, "y", error);
    if (!x || !y)
        return std::nullopt;
    return Point {*x, *y};
}

namespace {

constexpr std::size_t kCoordinateBytes = sizeof(std::uint64_t);

void putCoordinate(double value, std::uint8_t* at)
{
    // Shifting the bits out lowest byte first gives the same order on every host. 1.0 has the bits
    // 0x3FF0000000000000, so six zero bytes are followed by F0 and 3F.
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < kCoordinateBytes; ++i, bits >>= 8)
        at[i] = static_cast<std::uint8_t>(bits);
}

double coordinateAt(const std::uint8_t* at)
{
    std::uint64_t bits = 0;
    // Runs from the last byte down to the first, undoing putCoordinate. The test comes before the
    // decrement, so the body sees 7 to 0 and the unsigned index ends the loop without being used
    // after wrapping.
    for (std::size_t i = kCoordinateBytes; i-- > 0;)
        bits = (bits << 8) | at[i];
    return std::bit_cast<double>(bits);
}

} // namespace

Value::Dictionary ArchiveCodec<std::vector<Point>>::encode(const std::vector<Point>& points)
{
    // Sized in full beforehand, 16 bytes per point, because putCoordinate writes through a bare
    // pointer and checks no bounds; three points take 48 bytes.
    Bytes coordinates(points.size() * 2 * kCoordinateBytes);
    std::uint8_t* at = coordinates.data();
    for (const Point& point : points) {
        putCoordinate(point.x, at);
        putCoordinate(point.y, at + kCoordinateBytes);
        at += 2 * kCoordinateBytes;
    }
    return {{"coordinates", Value(std::move(coordinates))}};
}

std::optional<std::vector<Point>> ArchiveCodec<std::vector<Point>>::decode(
    const Value::Dictionary& fields, Error* error)
{
    const Value* value = KeyedUnarchiver::requireField(fields, "coordinates", Value::Type::Data, error);
    if (!value)
        return std::nullopt;
    const Bytes& coordinates = *value->asData();
    // The loop below relies on this: it steps 16 bytes at a time and stops only on meeting the end
    // exactly. A block of 40 bytes leaves a remainder of 8 and is refused, while an empty block is
    // valid and gives an empty list.
    if (coordinates.size() % (2 * kCoordinateBytes) != 0)
        return KeyedUnarchiver::fail(error, "PointList: coordinates do not make whole points");
    std::vector<Point> points;
    points.reserve(coordinates.size() / (2 * kCoordinateBytes));
    for (const std::uint8_t* at = coordinates.data(); at != coordinates.data() + coordinates.size();
         at += 2 * kCoordinateBytes) {
        const double x = coordinateAt(at);
        const double y = coordinateAt(at + kCoordinateBytes);
        // One bad coordinate rejects the whole list; the points decoded so far are dropped.
        if (!std::isfinite(x) || !std::isfinite(y))
            return KeyedUnarchiver::fail(error, "non-finite number in field coordinates");
        points.emplace_back(x, y);
    }
    return points;
}

} // namespace platform
