#include "platform/graphics/GraphicsArchiving.h"

#include <cmath>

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
    Value::Dictionary fields {
        {"space", Value(static_cast<std::int64_t>(colour.colorSpace()))}, {"alpha", Value(colour.alphaComponent())}};
    if (rgb) {
        fields.emplace("red", Value(colour.redComponent()));
        fields.emplace("green", Value(colour.greenComponent()));
        fields.emplace("blue", Value(colour.blueComponent()));
    } else {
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
    switch (static_cast<Color::ColorSpace>(*space->asInteger())) {
    case Color::ColorSpace::CalibratedRGB:
    case Color::ColorSpace::DeviceRGB: {
        const std::optional<double> r = realField(fields, "red", error);
        const std::optional<double> g = realField(fields, "green", error);
        const std::optional<double> b = realField(fields, "blue", error);
        if (!r || !g || !b)
            return std::nullopt;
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

} // namespace platform
