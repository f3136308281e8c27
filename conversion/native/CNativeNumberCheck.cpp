#include "conversion/native/CNativeNumberCheck.h"

#include <cmath>
#include <string_view>

#include "conversion/framework/OXMNumbers.h"

namespace {

constexpr double kMaxCoordinate = 32767.0;
constexpr double kMaxStrokeWidth = 1000.0;

bool within(std::string_view text, double minimum, double maximum)
{
    const double value = OXMReadNumberLenient(text);
    return std::isfinite(value) && value >= minimum && value <= maximum;
}

// Every comma-separated number of a point list is a coordinate.
bool pointsWithin(std::string_view points)
{
    for (;;) {
        const auto comma = points.find(',');
        if (!within(points.substr(0, comma), -kMaxCoordinate, kMaxCoordinate)) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        points.remove_prefix(comma + 1);
    }
}

// The angle of "rotate(angle)", as the reader takes it: between the first "(" and the ")" after it.
bool rotationFinite(std::string_view transform)
{
    const auto open = transform.find('(');
    if (open == std::string_view::npos) {
        return true;
    }
    const auto close = transform.find(')', open + 1);
    const auto inner = transform.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
    return std::isfinite(OXMReadNumberLenient(inner));
}

} // namespace

std::optional<std::string> CNativeRefusedNumber(const std::string& elementName, const OXMAttrMap& attributes)
{
    const bool positiveSize = elementName == "zam:link" || elementName == "zam:video";
    for (const auto& [name, value] : attributes) {
        if (value.empty()) {
            continue; // not written
        }
        bool passes = true;
        if (name == "x" || name == "y" || name == "x1" || name == "y1" || name == "x2" || name == "y2") {
            passes = within(value, -kMaxCoordinate, kMaxCoordinate);
        } else if (name == "width" || name == "height") {
            passes = within(value, 0.0, kMaxCoordinate) && !(positiveSize && OXMReadNumberLenient(value) <= 0.0);
        } else if (name == "points") {
            passes = pointsWithin(value);
        } else if (name == "stroke-width") {
            passes = within(value, 0.0, kMaxStrokeWidth);
        } else if (name == "transform") {
            passes = rotationFinite(value);
        }
        if (!passes) {
            return name + "=" + value;
        }
    }
    return std::nullopt;
}

bool CNativeIsPageSize(const std::string& value)
{
    return within(value, 1.0, kMaxCoordinate);
}

std::optional<std::string> CNativeRefusedPageSize(const OXMAttrMap& attributes)
{
    for (const char* name : {"width", "height"}) {
        const auto found = attributes.find(name);
        if (found != attributes.end() && !found->second.empty() && !CNativeIsPageSize(found->second)) {
            return std::string(name) + "=" + found->second;
        }
    }
    return std::nullopt;
}
