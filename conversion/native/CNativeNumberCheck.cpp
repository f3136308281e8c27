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

// Whether the text is a decimal of at most four digits before its one point ("-" first when negative): such a
// number lies between -10000 and 10000 without being read.
bool isSmallDecimal(std::string_view text)
{
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    std::size_t whole = 0;
    while (whole < text.size() && isDigit(text[whole])) {
        ++whole;
    }
    if (whole == 0 || whole > 4) {
        return false;
    }
    if (whole == text.size()) {
        return true;
    }
    const std::string_view fraction = text.substr(whole + 1);
    return text[whole] == '.' && !fraction.empty() && std::all_of(fraction.begin(), fraction.end(), isDigit);
}

// The coordinates of a point list, each a decimal from -32767 to 32767; none when one is not.
std::optional<std::size_t> coordinateCount(std::string_view points)
{
    for (std::size_t count = 1;; ++count) {
        const auto comma = points.find(',');
        const std::string_view coordinate = points.substr(0, comma);
        if (!isSmallDecimal(coordinate)) {
            const auto value = decimalValue(coordinate);
            if (!value || *value < -kMaxCoordinate || *value > kMaxCoordinate) {
                return std::nullopt;
            }
        }
        if (comma == std::string_view::npos) {
            return count;
        }
        points.remove_prefix(comma + 1);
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
