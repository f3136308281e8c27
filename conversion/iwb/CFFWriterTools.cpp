/*
 * Conversions between native attribute texts and the forms the IWB writers emit, with no state
 * kept between calls. The centre of a box is the hub: `updateTransform` writes it into the rotate
 * term, while `rotatePoints` and `rotateRect` turn it about a group centre and move the element by
 * the resulting shift only. An element in a turned group thus keeps its shape, and its turn has to
 * be written separately, as an angle. Maps taken by non-const reference may gain missing keys,
 * since they are read with `operator[]`.
 */
#include "conversion/iwb/CFFWriterTools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include <boost/algorithm/string/replace.hpp>

#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

// The number inside "rotate(" ... ")", parsed strictly.
double angleOfRotateTerm(const std::string& term)
{
    return OXMReadNumberStrict(eraseSuffixString(erasePrefixString(term, "rotate("), ")"));
}

// The shift that turning the centre (ox, oy) by the angle about the group centre gives it.
std::pair<double, double> turnShift(double angle, OXMAttrMap& groupCenter, double ox, double oy)
{
    // A group centre without "x" or "y" gets an empty text there, and the strict reading then
    // raises instead of turning about the origin.
    const double gx = OXMReadNumberStrict(groupCenter["x"]);
    const double gy = OXMReadNumberStrict(groupCenter["y"]);
    const double r = angle * std::numbers::pi / 180.0;
    const double s = std::sin(r);
    const double c = std::cos(r);
    const double dx = ox - gx;
    const double dy = oy - gy;
    // The old centre is subtracted so that the result is a shift, usable on a box origin or on any
    // point. With 90 degrees about (0,0), the centre (10,0) goes to (0,10), which gives the shift
    // (-10,10).
    return {gx + dx * c - dy * s - ox, gy + dx * s + dy * c - oy};
}

// The box's centre as the six-decimal texts read back, so that it carries six decimals.
std::pair<double, double> roundedCenter(OXMNumberMap& rect)
{
    OXMAttrMap center;
    CFFWriterTools::centerPointFromRect(rect, center);
    return {OXMReadNumberStrict(center["x"]), OXMReadNumberStrict(center["y"])};
}

} // namespace

bool CFFWriterTools::convertRectWithPoints(const std::string& points, OXMNumberMap& rect)
{
    // The leading "::" picks the free function; without it the member would call itself without
    // end.
    return ::convertRectWithPoints(convertPointForZAM(points), rect);
}

std::string CFFWriterTools::convertPointForCFF(const std::string& points)
{
    std::string result = points;
    std::size_t commas = 0;
    // Counting commas pairs the numbers: "1,2,3,4," becomes "1,2 3,4 " and then loses its last
    // blank. The input must hold commas only, because blanks already between pairs would put the
    // count out of step.
    for (char& c : result) {
        if (c == ',' && ++commas % 2 == 0) {
            c = ' ';
        }
    }
    return eraseSuffixString(result, " ");
}

double CFFWriterTools::rotateFromZAM(const std::string& transform)
{
    // Empty text means no rotation and has to be caught here, as the strict reading raises for it.
    if (transform.empty()) {
        return 0.0;
    }
    return angleOfRotateTerm(transform);
}

double CFFWriterTools::rotateFromCFF(const std::string& transform)
{
    if (transform.empty()) {
        return 0.0;
    }
    // In "translate(0,0) rotate(45,10,20)" the second part matches and gives 45; the centre after
    // the angle is dropped.
    for (const auto& part : splitWithSeparator(transform, " ")) {
        if (part.rfind("rotate", 0) != 0) {
            continue;
        }
        const auto pieces = splitWithSeparator(eraseSuffixString(erasePrefixString(part, "rotate("), ")"), ",");
        return pieces.empty() ? 0.0 : OXMReadNumberStrict(pieces.front());
    }
    return 0.0;
}

std::string CFFWriterTools::convertTransformFromZAM(const std::string& transform, OXMNumberMap& rect)
{
    return updateTransform(rotateFromZAM(transform), rect);
}

std::string CFFWriterTools::updateTransform(double angle, OXMNumberMap& rect)
{
    // For angle 90 and a box at 10,20 sized 100 by 50 the centre is 60,45, so the element turns in
    // place. Keys the box lacks are added as 0.
    const double cx = rect["x"] + rect["width"] * 0.5;
    const double cy = rect["y"] + rect["height"] * 0.5;
    return "translate(0,0) rotate(" + OXMDecimalText(angle) + "," + OXMDecimalText(cx) + "," + OXMDecimalText(cy) + ")";
}

void CFFWriterTools::centerPointFromRect(OXMAttrMap& rect, OXMAttrMap& center)
{
    // A missing key is added as an empty text, which the lenient reading counts as 0.
    const double x = OXMReadNumberLenient(rect["x"]);
    const double y = OXMReadNumberLenient(rect["y"]);
    const double width = OXMReadNumberLenient(rect["width"]);
    const double height = OXMReadNumberLenient(rect["height"]);
    center["x"] = OXMDecimalText(x + width * 0.5);
    center["y"] = OXMDecimalText(y + height * 0.5);
}

void CFFWriterTools::centerPointFromRect(OXMNumberMap& rect, OXMAttrMap& center)
{
    center["x"] = OXMDecimalText(rect["x"] + rect["width"] * 0.5);
    center["y"] = OXMDecimalText(rect["y"] + rect["height"] * 0.5);
}

void CFFWriterTools::translatePoint(double dx, double dy, double& x, double& y)
{
    x += dx;
    y += dy;
}

std::string CFFWriterTools::rotatePoints(double angle, OXMAttrMap& groupCenter, const std::string& points)
{
    OXMNumberMap own;
    convertRectWithPoints(points, own);
    // The centre goes through its six-decimal text first, so the shift is computed from the value
    // as it would be written.
    const auto [ox, oy] = roundedCenter(own);
    const auto [tx, ty] = turnShift(angle, groupCenter, ox, oy);
    std::string result;
    // The points must already be in pair form, as `convertPointForCFF` gives them; a piece without
    // exactly two parts is left out.
    for (const auto& part : splitWithSeparator(points, " ")) {
        const auto pair = splitWithSeparator(part, ",");
        if (pair.size() != 2) {
            continue;
        }
        result += OXMDecimalText(OXMReadNumberStrict(pair.front()) + tx) + "," +
            OXMDecimalText(OXMReadNumberStrict(pair.back()) + ty) + " ";
    }
    return result;
}

OXMNumberMap CFFWriterTools::rotateRect(double angle, OXMAttrMap& groupCenter, OXMNumberMap& rect)
{
    const auto [ox, oy] = roundedCenter(rect);
    const auto [tx, ty] = turnShift(angle, groupCenter, ox, oy);
    // Working on a copy leaves the caller's position as it was, so the same box can be turned
    // again from its original place.
    OXMNumberMap result = rect;
    result["x"] += tx;
    result["y"] += ty;
    return result;
}

std::string CFFWriterTools::convertPathStringFromZAM(const std::string& path)
{
    return boost::replace_all_copy(path, "\\", "/");
}

std::string CFFWriterTools::convertIntFromDouble(const std::string& number)
{
    const double rounded = std::round(OXMReadNumberStrict(number));
    // Widths beyond a 32-bit integer, infinities and NaN have no integer text.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        throw std::out_of_range("convertIntFromDouble:" + number);
    }
    // The range test has to come before this cast, since casting a double outside the integer's
    // range is undefined. It looks at the rounded value, so 2147483647.4 still passes.
    return std::to_string(static_cast<std::int32_t>(rounded));
}

std::pair<std::string, std::string> CFFWriterTools::convertColorFromZAM(const std::string& color)
{
    if (color == "none") {
        return {color, {}};
    }
    // This checks the digits only, so a lone "#" passes too; the lengths tested below decide, and
    // anything but 9 or 7 characters ends in the exception.
    const bool hexadecimal = !color.empty() && color.front() == '#' &&
        std::all_of(
            color.begin() + 1, color.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (hexadecimal && color.size() == 9) {
        // "#80FF0000" gives "#FF0000" and 128 / 255, written "0.501961".
        return {convertRGBColor(color), convertAlphaColor(color)};
    }
    if (hexadecimal && color.size() == 7) {
        return {color, OXMDecimalText(1.0)};
    }
    throw std::invalid_argument("colour error:" + color);
}

double CFFWriterTools::sumAngles(double groupAngle, double ownAngle)
{
    // 270 + 180 gives 90, while a sum of exactly 360 stays 360 and a negative sum is returned as
    // it is.
    const double angle = groupAngle + ownAngle;
    return angle > 360.0 ? angle - 360.0 : angle;
}
