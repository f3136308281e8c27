#include "conversion/iwb/CFFReaderTools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace pt = boost::property_tree;

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isHexText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isHexDigit);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::string hexDigits(int red, int green, int blue)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const int value : {red, green, blue}) {
        text += digits[(value >> 4) & 0xF];
        text += digits[value & 0xF];
    }
    return text;
}

// The 16 colour keywords of SVG Tiny 1.2.
const std::pair<std::string_view, std::string_view> kColorKeywords[] = {{"black", "000000"}, {"silver", "C0C0C0"},
    {"gray", "808080"}, {"white", "FFFFFF"}, {"maroon", "800000"}, {"red", "FF0000"}, {"purple", "800080"},
    {"fuchsia", "FF00FF"}, {"green", "008000"}, {"lime", "00FF00"}, {"olive", "808000"}, {"yellow", "FFFF00"},
    {"navy", "000080"}, {"blue", "0000FF"}, {"teal", "008080"}, {"aqua", "00FFFF"}};

// One component of "rgb(...)": an integer, or a number followed by "%" when percent is set; none for any
// other text. The value is clamped to 0..255.
std::optional<int> rgbComponent(std::string_view text, bool percent)
{
    text = trimmed(text);
    if (percent) {
        if (text.empty() || text.back() != '%') {
            return std::nullopt;
        }
        text.remove_suffix(1);
    }
    std::string_view number = text;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        number.remove_prefix(1);
    }
    const bool decimalPoint = number.find('.') != std::string_view::npos;
    const bool digitsOnly = !number.empty() &&
        std::all_of(number.begin(), number.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!digitsOnly || number == "." || std::count(number.begin(), number.end(), '.') > 1 ||
        (decimalPoint && !percent)) {
        return std::nullopt;
    }
    double value = OXMReadNumberLenient(text);
    if (percent) {
        value = value * 255.0 / 100.0;
    }
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// The digits of "rgb(r,g,b)" with three integers or three percentages; empty for any other text.
std::string rgbFunctionDigits(std::string_view text)
{
    if (text.size() < 5 || !equalsIgnoringCase(text.substr(0, 4), "rgb(") || text.back() != ')') {
        return {};
    }
    text = text.substr(4, text.size() - 5);
    std::vector<std::string_view> parts;
    for (;;) {
        const auto comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    if (parts.size() != 3) {
        return {};
    }
    const bool percent = !trimmed(parts[0]).empty() && trimmed(parts[0]).back() == '%';
    int values[3] = {};
    for (std::size_t index = 0; index < 3; ++index) {
        const auto value = rgbComponent(parts[index], percent);
        if (!value) {
            return {};
        }
        values[index] = *value;
    }
    return hexDigits(values[0], values[1], values[2]);
}

// Black at the opacity: what an unreadable stroke or "currentColor" without context draws.
const char* const kBlackDigits = "000000";

// The text of the first blank-separated field that begins with the word and is at least minimumLength
// long, without the word, its "(" and a closing ")"; nothing when there is no such field. The text is a view
// into the transform.
std::optional<std::string_view> findTerm(std::string_view transform, std::string_view word, std::size_t minimumLength)
{
    for (;;) {
        const auto blank = transform.find(' ');
        const std::string_view field = transform.substr(0, blank);
        if (field.size() >= minimumLength && field.substr(0, word.size()) == word) {
            std::string_view inner =
                field.size() > word.size() + 1 ? field.substr(word.size() + 1) : std::string_view();
            if (!inner.empty() && inner.back() == ')') {
                inner.remove_suffix(1);
            }
            return inner;
        }
        if (blank == std::string_view::npos) {
            return std::nullopt;
        }
        transform.remove_prefix(blank + 1);
    }
}

// The comma-separated field of that index ("a,b,c": 0 "a", 1 "b"); empty past the last.
std::string_view commaField(std::string_view text, std::size_t index)
{
    for (; index > 0; --index) {
        const auto comma = text.find(',');
        if (comma == std::string_view::npos) {
            return {};
        }
        text.remove_prefix(comma + 1);
    }
    return text.substr(0, text.find(','));
}

// The "translate" term of a transform: found or not, and its shift (the second number 0 when missing).
struct Translation {
    bool found = false;
    double tx = 0.0;
    double ty = 0.0;
};

Translation readTranslation(std::string_view transform)
{
    const auto inner = transform.empty() ? std::nullopt : findTerm(transform, "translate", 9);
    if (!inner) {
        return {};
    }
    const bool second = inner->find(',') != std::string_view::npos;
    return {
        true, OXMReadNumberLenient(commaField(*inner, 0)), second ? OXMReadNumberLenient(commaField(*inner, 1)) : 0.0};
}

// The "rotate" term of a transform: its angle and whether it names a centre, which is then the origin.
// A term of one number, and a transform without the term, turn about the origin; a term of more numbers
// names none.
struct Rotation {
    double angle = 0.0;
    bool aboutOrigin = true;
};

Rotation readRotation(std::string_view transform)
{
    const auto inner = transform.empty() ? std::nullopt : findTerm(transform, "rotate", 6);
    if (!inner) {
        return {};
    }
    return {OXMReadNumberLenient(commaField(*inner, 0)), inner->find(',') == std::string_view::npos};
}

// The bounding box of a point list, as convertRectWithPoints reads it.
struct PointsBox {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

std::optional<PointsBox> readPointsBox(std::string_view rest)
{
    // The coordinates of the list with every blank taken as a comma and one final separator dropped, read
    // in one pass.
    if (!rest.empty() && (rest.back() == ' ' || rest.back() == ',')) {
        rest.remove_suffix(1);
    }
    double low[2] = {0.0, 0.0};
    double high[2] = {0.0, 0.0};
    std::size_t index = 0;
    for (;; ++index) {
        const auto end = rest.find_first_of(" ,");
        const double value = OXMReadNumberLenient(rest.substr(0, end));
        const std::size_t axis = index % 2;
        if (index < 2) {
            low[axis] = value;
            high[axis] = value;
        } else if (value < low[axis]) {
            low[axis] = value;
        } else if (value > high[axis]) {
            high[axis] = value;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    // The last index is even for an odd number of coordinates.
    if (index % 2 == 0) {
        return std::nullopt;
    }
    return PointsBox {low[0], low[1], high[0] - low[0], high[1] - low[1]};
}

// The shift that the transform gives the centre of the box (x, y, width, height).
std::pair<double, double> transformShift(std::string_view transform, double x, double y, double width, double height)
{
    const Translation t = readTranslation(transform);
    const Rotation r = readRotation(transform);
    if (std::fabs(r.angle) < std::numeric_limits<double>::epsilon()) {
        return {t.tx, t.ty};
    }
    const double centreX = x + width * 0.5;
    const double centreY = y + height * 0.5;
    double newX = centreX;
    double newY = centreY;
    if (r.aboutOrigin) {
        const double a = r.angle * std::numbers::pi / 180.0;
        newX = centreX * std::cos(a) - centreY * std::sin(a);
        newY = centreY * std::cos(a) + centreX * std::sin(a);
    }
    newX += t.tx;
    newY += t.ty;
    return {newX - centreX, newY - centreY};
}

// The digits before the point of a number's text; none for a text that is not plain decimal.
std::optional<std::size_t> wholeDigits(std::string_view number)
{
    if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
        number.remove_prefix(1);
    }
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction)) {
        return std::nullopt;
    }
    return whole.size();
}

// Whether the text is a number as OXMDecimalText writes it, below a billion and not "-0.000000": an optional
// "-", up to nine digits without leading zeros, the point and six digits. Such a text is within half a
// millionth of the double read from it (whose spacing there is below 2^-22), so writing that double in six
// decimals gives the text back.
bool isSixDecimalText(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || point == 0 || point > 9 || text.size() != point + 7 ||
        (text.front() == '0' && point > 1)) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (index != point && (text[index] < '0' || text[index] > '9')) {
            return false;
        }
    }
    return !negative || text != "0.000000";
}

// Below this length a moved point list gives back the room it did not use.
constexpr std::size_t kSmallPointList = std::size_t {1} << 20;

// At least the length of the moved point list in most cases: per number a sign, the digits before the point
// of the larger of number and shift and one more for a carry, and the point with six decimals.
std::size_t movedPointsLength(std::string_view points, double shift)
{
    std::size_t shiftDigits = 1;
    for (double whole = std::floor(shift); whole >= 10.0 && shiftDigits < 32; whole /= 10.0) {
        ++shiftDigits;
    }
    std::size_t length = 0;
    while (!points.empty()) {
        // A search for the first of two characters, without find_first_of's search of the set per character.
        const auto separator = std::find_if(points.begin(), points.end(), [](char c) { return c == ' ' || c == ','; });
        const auto end =
            separator == points.end() ? std::string_view::npos : static_cast<std::size_t>(separator - points.begin());
        const auto digits = wholeDigits(points.substr(0, end));
        length += 1 + std::max(digits.value_or(24), shiftDigits) + 1 + 7 + 1;
        points.remove_prefix(end == std::string_view::npos ? points.size() : end + 1);
    }
    return length;
}

} // namespace

bool CFFTools::convertRectWithPoints(const std::string& points, OXMNumberMap& rect)
{
    const auto box = readPointsBox(points);
    if (!box) {
        return false;
    }
    rect.emplace("x", box->x);
    rect.emplace("y", box->y);
    rect.emplace("width", box->width);
    rect.emplace("height", box->height);
    return true;
}

CFFColor CFFTools::readColor(const std::string& text)
{
    const std::string_view value = trimmed(text);
    if (value.empty() || value == "inherit") {
        return {};
    }
    if (equalsIgnoringCase(value, "none")) {
        return {CFFColor::Kind::None, {}};
    }
    if (equalsIgnoringCase(value, "currentColor")) {
        return {CFFColor::Kind::CurrentColor, {}};
    }
    if (value.front() == '#' && isHexText(value.substr(1))) {
        if (value.size() == 7) {
            return {CFFColor::Kind::RGB, std::string(value.substr(1))};
        }
        if (value.size() == 4) {
            return {CFFColor::Kind::RGB, {value[1], value[1], value[2], value[2], value[3], value[3]}};
        }
    }
    if (std::string digits = rgbFunctionDigits(value); !digits.empty()) {
        return {CFFColor::Kind::RGB, std::move(digits)};
    }
    for (const auto& [keyword, digits] : kColorKeywords) {
        if (equalsIgnoringCase(value, keyword)) {
            return {CFFColor::Kind::RGB, std::string(digits)};
        }
    }
    return {CFFColor::Kind::Unreadable, {}};
}

CFFColor CFFTools::readColor(const std::string& text, const std::string& currentColor)
{
    CFFColor color = readColor(text);
    if (color.kind != CFFColor::Kind::CurrentColor) {
        return color;
    }
    const CFFColor current = readColor(currentColor);
    return {CFFColor::Kind::RGB, current.kind == CFFColor::Kind::RGB ? current.digits : kBlackDigits};
}

std::string CFFTools::convertARGBColor(const std::string& color, const std::string& opacity)
{
    double alpha = OXMReadNumberStrict(opacity);
    alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    const CFFColor read = readColor(color);
    std::string digits;
    switch (read.kind) {
    case CFFColor::Kind::Missing:
    case CFFColor::Kind::None: return "#00000000";
    case CFFColor::Kind::RGB: digits = read.digits; break;
    case CFFColor::Kind::CurrentColor:
    case CFFColor::Kind::Unreadable: digits = kBlackDigits; break;
    }
    return "#" + convertHexValue(static_cast<std::int32_t>(std::round(alpha * 255.0))) + digits;
}

std::string CFFTools::convertFillColor(const std::string& fill, const std::string& opacity)
{
    const CFFColor read = readColor(fill);
    if (read.kind != CFFColor::Kind::RGB && read.kind != CFFColor::Kind::CurrentColor) {
        return "none";
    }
    return convertARGBColor(fill, opacity);
}

std::string CFFTools::convertRGBColor(const std::string& color)
{
    const CFFColor read = readColor(color);
    switch (read.kind) {
    case CFFColor::Kind::RGB: return "#" + read.digits;
    case CFFColor::Kind::CurrentColor: return std::string("#") + kBlackDigits;
    default: return "none";
    }
}

OXMNumberMap CFFTools::translate(const std::string& transform)
{
    const Translation t = readTranslation(transform);
    if (!t.found) {
        return {{"x", 0.0}, {"y", 0.0}};
    }
    return {{"tx", t.tx}, {"ty", t.ty}};
}

OXMNumberMap CFFTools::rotate(const std::string& transform)
{
    const Rotation r = readRotation(transform);
    OXMNumberMap result {{"angle", r.angle}};
    if (r.aboutOrigin) {
        result["cx"] = 0.0;
        result["cy"] = 0.0;
    }
    return result;
}

std::string CFFTools::convertTransformToTranslate(const std::string& transform, std::string_view points)
{
    // The box matters only to a turn.
    const bool turns = !(std::fabs(readRotation(transform).angle) < std::numeric_limits<double>::epsilon());
    const PointsBox box = turns ? readPointsBox(points).value_or(PointsBox {}) : PointsBox {};
    const auto [shiftX, shiftY] = transformShift(transform, box.x, box.y, box.width, box.height);
    const bool unmoved = shiftX == 0.0 && shiftY == 0.0;
    // One pass over the blank-separated fields, each written out as it is read, into room made beforehand so
    // that a long list is not copied as it grows.
    std::string result;
    result.reserve(movedPointsLength(points, std::max(std::fabs(shiftX), std::fabs(shiftY))));
    std::string_view rest = points;
    for (bool last = false; !last;) {
        const auto blank = rest.find(' ');
        last = blank == std::string_view::npos;
        const std::string_view field = rest.substr(0, blank);
        rest.remove_prefix(last ? rest.size() : blank + 1);
        const auto comma = field.find(',');
        if (comma == std::string_view::npos || field.find(',', comma + 1) != std::string_view::npos) {
            continue;
        }
        const std::string_view x = field.substr(0, comma);
        const std::string_view y = field.substr(comma + 1);
        if (unmoved && isSixDecimalText(x) && isSixDecimalText(y)) {
            // Read and written again, such a number gives its own text.
            result.append(field);
        } else {
            OXMAppendDecimalText(result, OXMReadNumberStrict(x) + shiftX);
            result += ',';
            OXMAppendDecimalText(result, OXMReadNumberStrict(y) + shiftY);
        }
        result += ' ';
    }
    if (result.size() < kSmallPointList) {
        result.shrink_to_fit();
    }
    return result;
}

OXMAttrMap CFFTools::convertTransformToTranslate(const std::string& transform, const std::string& x,
    const std::string& y, const std::string& width, const std::string& height)
{
    const double numberX = OXMReadNumberLenient(x);
    const double numberY = OXMReadNumberLenient(y);
    const auto [shiftX, shiftY] =
        transformShift(transform, numberX, numberY, OXMReadNumberLenient(width), OXMReadNumberLenient(height));
    return {{"x", OXMDecimalText(numberX + shiftX)}, {"y", OXMDecimalText(numberY + shiftY)}, {"width", width},
        {"height", height}};
}

std::string CFFTools::convertTransformToRotate(const std::string& transform)
{
    std::string text = "rotate(";
    OXMAppendDecimalText(text, readRotation(transform).angle);
    text += ')';
    return text;
}

bool CFFTools::calculateScaledToFitRect(const std::string& pageWidth, const std::string& pageHeight,
    const std::string& width, const std::string& height, OXMAttrMap& rect)
{
    const double a = OXMReadNumberLenient(pageWidth);
    const double b = OXMReadNumberLenient(pageHeight);
    const double c = OXMReadNumberLenient(width);
    const double d = OXMReadNumberLenient(height);
    const auto usable = [](double value) { return std::isfinite(value) && value > 0.0; };
    if (!usable(a) || !usable(b) || !usable(c) || !usable(d)) {
        return false;
    }
    if (b / d > a / c) {
        const double fittedHeight = a * d / c;
        rect["width"] = OXMDecimalText(a);
        rect["height"] = OXMDecimalText(fittedHeight);
        rect["x"] = "0";
        rect["y"] = OXMDecimalText(std::floor((b - fittedHeight) * 0.5));
    } else {
        const double fittedWidth = c * b / d;
        rect["width"] = OXMDecimalText(fittedWidth);
        rect["height"] = OXMDecimalText(b);
        rect["x"] = OXMDecimalText(std::floor((a - fittedWidth) * 0.5));
        rect["y"] = "0";
    }
    return true;
}

std::string CFFTools::withoutLeadingSlash(const std::string& href)
{
    return !href.empty() && href.front() == '/' ? href.substr(1) : href;
}

std::vector<std::string> CFFTools::ownTextPieces(const pt::ptree& element)
{
    std::vector<std::string> pieces;
    if (!element.data().empty()) {
        pieces.push_back(element.data());
    }
    for (const auto& [name, child] : element) {
        if (name == kOXMTextKey && !child.data().empty()) {
            pieces.push_back(child.data());
        }
    }
    return pieces;
}

std::string CFFTools::ownText(const pt::ptree& element)
{
    // The pieces are joined where they lie, without a list of their copies.
    std::string text = element.data();
    for (const auto& [name, child] : element) {
        if (name == kOXMTextKey) {
            text += child.data();
        }
    }
    return text;
}

bool CFFTools::isLayoutWhitespace(const std::string& text)
{
    const bool blank =
        std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    return blank && text.find_first_of("\r\n") != std::string::npos;
}

std::size_t CFFTools::spanNestingDepth(const pt::ptree& element)
{
    // Iterative, so that the depth of a hostile tree cannot exhaust the stack.
    std::size_t deepest = 0;
    std::vector<std::pair<const pt::ptree*, std::size_t>> pending {{&element, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& [name, child] : *node) {
            pending.emplace_back(&child, name == "svg:tspan" ? depth + 1 : depth);
        }
    }
    return deepest;
}

bool CFFReadAttributes(const pt::ptree& element, CFFAttributes& attributes, const std::string& logName)
{
    OXMAttrMap read;
    if (!CFFReadAttributes(element, read, logName)) {
        return false;
    }
    attributes = CFFAttributes(read);
    return true;
}

bool CFFReadAttributes(const pt::ptree& element, OXMAttrMap& attributes, const std::string& logName)
{
    try {
        attributes = getAttrMap(element);
        return true;
    } catch (const std::exception& error) {
        OXMLogException(logName, error);
        return false;
    }
}
