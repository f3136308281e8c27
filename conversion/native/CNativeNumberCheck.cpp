#include "conversion/native/CNativeNumberCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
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

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number as the application's reader takes it: "-" or a digit first, a digit last, digits and points between;
// the number ends at a second point.
std::optional<double> decimalValue(std::string_view text)
{
    if (text.empty() || !(isDigit(text.front()) || text.front() == '-') || !isDigit(text.back())) {
        return std::nullopt;
    }
    for (const char c : text.substr(1)) {
        if (!isDigit(c) && c != '.') {
            return std::nullopt;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool isDecimal(std::string_view text)
{
    return decimalValue(text).has_value();
}

// The end of a decimal of at most four digits before its one point ("-" first when negative) that starts at
// `at` and ends at a comma or at `end`; null when the text there is no such number. Such a number lies between
// -10000 and 10000 without being read.
const char* smallDecimalEnd(const char* at, const char* end)
{
    if (at != end && *at == '-') {
        ++at;
    }
    const char* const whole = at;
    while (at != end && isDigit(*at)) {
        ++at;
    }
    if (at == whole || at - whole > 4) {
        return nullptr;
    }
    if (at != end && *at == '.') {
        const char* const fraction = ++at;
        while (at != end && isDigit(*at)) {
            ++at;
        }
        if (at == fraction) {
            return nullptr;
        }
    }
    return at == end || *at == ',' ? at : nullptr;
}

// The coordinates of a point list, each a decimal from -32767 to 32767; none when one is not. The list is read
// in one pass; only a coordinate that is not a small decimal is read as a number.
std::optional<std::size_t> coordinateCount(std::string_view points)
{
    const char* at = points.data();
    const char* const end = at + points.size();
    for (std::size_t count = 1;; ++count) {
        const char* next = smallDecimalEnd(at, end);
        if (next == nullptr) {
            next = std::find(at, end, ',');
            const auto value = decimalValue(std::string_view(at, static_cast<std::size_t>(next - at)));
            if (!value || *value < -kMaxCoordinate || *value > kMaxCoordinate) {
                return std::nullopt;
            }
        }
        if (next == end) {
            return count;
        }
        at = next + 1;
    }
}

bool holdsDecimals(const OXMAttrMap& attributes, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const auto found = attributes.find(name);
        if (found == attributes.end() || !isDecimal(found->second)) {
            return false;
        }
    }
    return true;
}

bool holdsText(const OXMAttrMap& attributes, const char* name)
{
    const auto found = attributes.find(name);
    return found != attributes.end() && !found->second.empty();
}

// At least one point (its coordinates checked with the other numbers).
bool holdsPoints(const OXMAttrMap& attributes)
{
    const auto found = attributes.find("points");
    return found != attributes.end() && std::count(found->second.begin(), found->second.end(), ',') % 2 == 1;
}

// The attribute that the application's reader needs of the element and that it lacks, none when it has all.
std::optional<std::string> missingForReader(const std::string& elementName, const OXMAttrMap& attributes)
{
    if (elementName == "zam:polyline") {
        return holdsPoints(attributes) ? std::nullopt : std::optional<std::string>("points");
    }
    if (elementName == "zam:line") {
        return holdsDecimals(attributes, {"x1", "y1", "x2", "y2"}) ? std::nullopt
                                                                   : std::optional<std::string>("x1,y1,x2,y2");
    }
    const bool boxed = elementName == "zam:rectangle" || elementName == "zam:ellipse" ||
        elementName == "zam:triangle" || elementName == "zam:image" || elementName == "zam:text" ||
        elementName == "zam:link" || elementName == "zam:video";
    if (!boxed) {
        return std::nullopt;
    }
    if (!holdsDecimals(attributes, {"x", "y", "width", "height"})) {
        return "x,y,width,height";
    }
    const char* content = elementName == "zam:image"              ? "image"
        : elementName == "zam:text"                               ? "text"
        : elementName == "zam:link" || elementName == "zam:video" ? "link"
                                                                  : nullptr;
    if (content != nullptr && !holdsText(attributes, content)) {
        return content;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> CNativeRefusedElement(const std::string& elementName, const OXMAttrMap& attributes)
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
            passes = coordinateCount(value).has_value();
        } else if (name == "stroke-width") {
            passes = within(value, 0.0, kMaxStrokeWidth);
        } else if (name == "transform") {
            passes = rotationFinite(value);
        }
        if (!passes) {
            return name + "=" + value;
        }
    }
    if (auto missing = missingForReader(elementName, attributes)) {
        return "missing " + *missing;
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
