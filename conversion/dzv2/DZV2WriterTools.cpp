/*
 * Turns native values into the text that SVG needs and does the geometry behind it: colours, whole
 * numbers, rotation matrices, point lists, the cutting of long polylines and the moves that a
 * group rotation causes. Many numbers travel as text, and computed ones pass through decimalText,
 * which rejects non-finite values with std::out_of_range. For a group rotation, rotatePoints and
 * rotateRect only carry a shape to its new place by way of turnOffset; convertTransformFromZAM is
 * what expresses an angle as a matrix. The functions keep no state between calls.
 */
#include "conversion/dzv2/DZV2WriterTools.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

// Differences up to this size count as zero: a fraction in matrixValueText, and a scale's distance
// from 1 or an offset in convertTransformFromZAM.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// A hexadecimal whole number as the C library reads one in base 16 (white space, sign, "0x"); 0 when no
// digit follows. Saturates instead of overflowing.
double readHexQuiet(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && (*first == ' ' || (*first >= '\t' && *first <= '\r'))) {
        ++first;
    }
    // Sign and prefix are taken off by hand, because std::from_chars accepts neither a plus sign
    // nor "0x", and no minus sign for an unsigned type.
    const bool negative = first < last && *first == '-';
    if (first < last && (*first == '+' || *first == '-')) {
        ++first;
    }
    // The prefix is skipped only when a digit follows it; "0x" alone reads as the 0 in front of
    // the x.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(first[2]))) {
        first += 2;
    }
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, 16);
    if (ec == std::errc::invalid_argument) {
        return 0.0;
    }
    const double magnitude = ec == std::errc::result_out_of_range
        ? static_cast<double>(std::numeric_limits<long>::max())
        : static_cast<double>(value);
    return negative ? -magnitude : magnitude;
}

// Up to six significant digits without trailing zeros, the default form of a stream.
std::string shortText(double value)
{
    std::array<char, 64> buffer {};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
    if (ec != std::errc()) {
        throw std::out_of_range("shortText");
    }
    return std::string(buffer.data(), end);
}

// The range is checked before the cast, because casting a double that does not fit is undefined.
// The cast would cut off a fraction, so callers pass values that are already whole.
std::string wholeText(double value)
{
    if (!std::isfinite(value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw std::out_of_range("whole number out of range");
    }
    return std::to_string(static_cast<std::int32_t>(value));
}

// One matrix value: six decimals when it has a fraction, else the whole number, "0" for zero.
std::string matrixValueText(double value)
{
    if (!std::isfinite(value)) {
        throw std::out_of_range("matrix value out of range");
    }
    // The sine of 180 degrees comes out near 1.2e-16 instead of 0; such a fraction is within
    // kEpsilon, so the text is "0". A larger whole value must fit into 32 bits, or wholeText
    // throws.
    double whole = 0.0;
    const double fraction = std::modf(value, &whole);
    if (std::fabs(fraction) > kEpsilon) {
        return DZV2WriterTools::decimalText(value);
    }
    if (std::fabs(whole) > kEpsilon) {
        return wholeText(whole);
    }
    return "0";
}

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit
// into a signed int.
std::uint32_t bigEndian(const unsigned char* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
        (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// The offset that carries the centre of the box (in six decimals) to where turning it by the angle about
// the centre ("x", "y") puts it.
void turnOffset(double angle, OXMAttrMap& center, const OXMNumberMap& box, double& dx, double& dy)
{
    OXMAttrMap boxCenter;
    DZV2WriterTools::centerPointFromRect(box, boxCenter);
    const double hx = OXMReadNumberStrict(boxCenter["x"]);
    const double hy = OXMReadNumberStrict(boxCenter["y"]);
    const double gx = OXMReadNumberStrict(center["x"]);
    const double gy = OXMReadNumberStrict(center["y"]);
    const double s = std::sin(radians(angle));
    const double c = std::cos(radians(angle));
    // Turns the vector from the turning centre to the box centre, then subtracts the old box
    // centre. With the turning centre at 0,0, the box centre at 10,0 and 90 degrees, dx is -10 and
    // dy is 10, so the box centre lands on 0,10.
    dx = (hx - gx) * c - (hy - gy) * s + gx - hx;
    dy = (hy - gy) * c + (hx - gx) * s + gy - hy;
}

} // namespace

std::string DZV2WriterTools::decimalText(double value)
{
    if (!std::isfinite(value)) {
        throw std::out_of_range("number out of range");
    }
    return OXMDecimalText(value);
}

std::string DZV2WriterTools::intFromComputed(double value)
{
    return convertIntFromDouble(decimalText(value));
}

// The text is one hexadecimal colour channel: "ff" gives "100%", and "80" is 128 of 255, which
// gives "50.1961%".
std::string DZV2WriterTools::convertPercentValue(const std::string& text)
{
    return shortText(readHexQuiet(text) / 255.0 * 100.0) + "%";
}

// Drops the leading character of the converted colour and cuts the rest into pairs. The digits
// ff8000 give "rgb(100%,50.1961%,0%)".
std::string DZV2WriterTools::convertRGBColorForDZV(const std::string& color)
{
    const std::string digits = convertRGBColor(color).substr(1);
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        pieces.push_back(digits.substr(i, 2));
    }
    std::array<std::string, 3> percents;
    if (pieces.size() == 3) {
        for (std::size_t i = 0; i < 3; ++i) {
            percents[i] = convertPercentValue(pieces[i]);
        }
    }
    return "rgb(" + percents[0] + "," + percents[1] + "," + percents[2] + ")";
}

// std::round takes halves away from zero: "2.5" gives "3" and "-2.5" gives "-3".
std::string DZV2WriterTools::convertIntFromDouble(const std::string& text)
{
    return wholeText(std::round(OXMReadNumberStrict(text)));
}

double DZV2WriterTools::rotateFromZAM(const std::string& transform)
{
    // The leading :: picks the free function; without it the method would call itself.
    const double angle = ::rotateFromZAM(transform);
    if (!std::isfinite(angle)) {
        throw std::out_of_range("rotation out of range");
    }
    return angle;
}

std::string DZV2WriterTools::convertTransformFromZAM(
    const std::string& transform, OXMNumberMap center, double scaleX, double scaleY, double offsetX, double offsetY)
{
    const double theta = rotateFromZAM(transform);
    const double s = std::sin(radians(theta));
    const double c = std::cos(radians(theta));
    const double cx = center["CenterX"];
    const double cy = center["CenterY"];

    // Rotation about the centre: the last two values bring the centre back to where it was. With
    // 90 degrees about 100,50 the six values work out as 0, 1, -1, 0, 150, -50, which maps 100,50
    // onto itself.
    std::array<double, 6> m {c, s, -s, c, -((c * cx - s * cy) - cx), -((c * cy + s * cx) - cy)};
    if (std::fabs(scaleX - 1.0) > kEpsilon || std::fabs(scaleY - 1.0) > kEpsilon) {
        m[0] = c * scaleX;
        m[1] = s * scaleX;
        m[2] = -s * scaleY;
        m[3] = c * scaleY;
        // The offset takes effect only together with a scale; when both scales are 1, it is
        // ignored.
        if (std::fabs(offsetX) > kEpsilon || std::fabs(offsetY) > kEpsilon) {
            m[4] = offsetX + m[4];
            m[5] = offsetY + m[5];
        }
    }
    std::string result = "matrix(";
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (i > 0) {
            result += ",";
        }
        result += matrixValueText(m[i]);
    }
    return result + ")";
}

// Expects the flat native form and turns every second comma into a space: "1,2,3,4," becomes "1,2
// 3,4". It must not run twice on the same list, as it would then break up pairs that are already
// separated.
std::string DZV2WriterTools::convertPointForDZV2(const std::string& points)
{
    std::string result = points;
    bool second = false;
    for (char& ch : result) {
        if (ch == ',') {
            if (second) {
                ch = ' ';
            }
            second = !second;
        }
    }
    if (!result.empty() && result.back() == ' ') {
        result.pop_back();
    }
    return result;
}

// Reads eight bytes at offset 16 as two big-endian numbers, width first, so the file has to hold
// its size there. If it cannot be opened or is too short, the result and both sizes are 0.
std::uint64_t DZV2WriterTools::calculateImageSize(const std::string& path, std::uint32_t& width, std::uint32_t& height)
{
    width = 0;
    height = 0;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return 0;
    }
    std::array<unsigned char, 8> header {};
    stream.seekg(16);
    stream.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    if (stream.gcount() != static_cast<std::streamsize>(header.size())) {
        return 0;
    }
    width = bigEndian(header.data());
    height = bigEndian(header.data() + 4);
    // Widened before multiplying, since 70000 by 70000 is already more than 32 bits can hold.
    return static_cast<std::uint64_t>(width) * height;
}

// Pieces that are not exactly two comma-separated values are left out, so the result can be
// shorter than the list of pieces.
std::vector<OXMNumberMap> DZV2WriterTools::convertPointsStringToDouble(const std::string& points)
{
    std::vector<OXMNumberMap> result;
    for (const auto& piece : splitWithSeparator(points, " ")) {
        const auto values = splitWithSeparator(piece, ",");
        if (values.size() == 2) {
            result.push_back({{"x", OXMReadNumberStrict(values[0])}, {"y", OXMReadNumberStrict(values[1])}});
        }
    }
    return result;
}

std::string DZV2WriterTools::convertPointsDoubleToString(OXMNumberMap point)
{
    return decimalText(point["x"]) + "," + decimalText(point["y"]);
}

// Adds up an estimated cost point by point and closes a piece once the limit is reached. Below
// three points it leaves both vectors untouched; otherwise it adds at least one range, even when
// it returns false, so the return value decides whether there is a split.
bool DZV2WriterTools::isSplitPolyline(const std::string& points, std::string strokeWidth,
    std::vector<std::int32_t>& starts, std::vector<std::int32_t>& counts)
{
    auto list = convertPointsStringToDouble(convertPointForDZV2(points));
    const std::size_t n = list.size();
    if (n < 3) {
        return false;
    }
    if (strokeWidth.empty()) {
        strokeWidth = "10";
    }
    const double half = OXMReadNumberStrict(strokeWidth) * 0.5;

    std::int32_t pieceStart = 0;
    // The count already includes the first segment's two points; on entering the loop for point i,
    // it covers the piece up to and including i.
    std::int32_t pieceCount = 2;
    std::int64_t cost = 63;
    bool split = false;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double px = list[i]["x"];
        const double py = list[i]["y"];
        double theta1 = std::atan2(py - list[i - 1]["y"], px - list[i - 1]["x"]);
        double theta2 = std::atan2(list[i + 1]["y"] - py, list[i + 1]["x"] - px);
        // Both directions are brought into 0 to 360 degrees, so their difference can exceed 180
        // and is folded back below: 350 and 10 differ by 340, which means a turn of 20.
        if (theta1 < 0) {
            theta1 += 2 * kPi;
        }
        if (theta2 < 0) {
            theta2 += 2 * kPi;
        }
        const double ax = std::cos(theta1 + kHalfPi) * half;
        const double ay = -(std::sin(theta1 + kHalfPi) * half);
        const double bx = std::cos(theta2 + kHalfPi) * half;
        const double by = -(std::sin(theta2 + kHalfPi) * half);
        // Outline corners C = P - A, D = P + A, E = P - B, F = P + B.
        const double gap1 = std::hypot((px - bx) - (px - ax), (py - by) - (py - ay));
        const double gap2 = std::hypot((px + bx) - (px + ax), (py + by) - (py + ay));
        std::int64_t joinCost = 6;
        // A right angle with stroke width 10 leaves a gap of about 7.07 and costs 6. With width 20
        // the gap is about 14.14, and the join costs 90 / 10 * 3 + 3 = 30. The division drops the
        // remainder.
        if (gap1 > 10.0 || gap2 > 10.0) {
            double turn = std::fabs(theta1 - theta2) * 180.0 / kPi;
            if (turn > 180.0) {
                turn = 360.0 - turn;
            }
            joinCost = (180 - static_cast<std::int64_t>(turn)) / 10 * 3 + 3;
        }
        cost += joinCost + 6;
        // The next piece starts on the point where this one ends, so the drawn line has no gap. If
        // every join costs 6, each point adds 12 and the limit is passed at i = 154 with 1911; 156
        // points then give the ranges 0 with 155 points and 154 with 2.
        if (cost >= 1901) {
            starts.push_back(pieceStart);
            counts.push_back(pieceCount);
            pieceStart = static_cast<std::int32_t>(i);
            pieceCount = 1;
            cost = 63;
            split = true;
        }
        ++pieceCount;
    }
    starts.push_back(pieceStart);
    counts.push_back(pieceCount);
    return split;
}

// Takes count points from index first, the form of range that isSplitPolyline delivers; a negative
// first counts as 0. From "1,1 2,2 3,3", first 1 and count 2 give "2,2 3,3".
std::string DZV2WriterTools::splitPolylinePoints(const std::string& points, std::int32_t first, std::int32_t count)
{
    const auto pieces = splitWithSeparator(points, " ");
    std::string result;
    std::int32_t joined = 0;
    for (std::size_t i = first < 0 ? 0 : static_cast<std::size_t>(first); i < pieces.size() && joined < count; ++i) {
        if (joined > 0) {
            result += " ";
        }
        result += pieces[i];
        ++joined;
    }
    // A list that ends before count is reached leaves a trailing space on the result.
    if (joined < count) {
        result += " ";
    }
    return result;
}

// Returns whatever stands between the first parentheses, without checking the function name or the
// number of values, so callers have to allow for a short list. Text without parentheses gives the
// identity matrix.
std::vector<std::string> DZV2WriterTools::matrixFromTransform(const std::string& transform)
{
    const auto open = transform.find('(');
    if (open != std::string::npos) {
        const auto close = transform.find(')', open + 1);
        if (close != std::string::npos) {
            return splitWithSeparator(transform.substr(open + 1, close - open - 1), ",");
        }
    }
    return {"1", "0", "0", "1", "0", "0"};
}

bool DZV2WriterTools::convertRectWithPoints(const std::string& points, OXMNumberMap& rect)
{
    // The :: is needed here too, to reach the free function of the same name.
    return ::convertRectWithPoints(convertPointForZAM(points), rect);
}

// A box at x 10 with width 5 has its centre at 12.5. The rectangle is passed by value, so looking
// up a missing key does not change the caller's map.
void DZV2WriterTools::centerPointFromRect(OXMNumberMap rect, OXMAttrMap& center)
{
    center["x"] = decimalText(rect["x"] + rect["width"] * 0.5);
    center["y"] = decimalText(rect["y"] + rect["height"] * 0.5);
}

void DZV2WriterTools::centerPointFromRect(OXMAttrMap& rect, OXMAttrMap& center)
{
    centerPointFromRect(
        OXMNumberMap {{"x", OXMReadNumberLenient(rect["x"])}, {"y", OXMReadNumberLenient(rect["y"])},
            {"width", OXMReadNumberLenient(rect["width"])}, {"height", OXMReadNumberLenient(rect["height"])}},
        center);
}

void DZV2WriterTools::translatePoint(double offsetX, double offsetY, double& x, double& y)
{
    x += offsetX;
    y += offsetY;
}

// Moves all points by the same offset, so the outline keeps its direction and only its box centre
// turns. With 90 degrees about 0,0, "10,0 20,0" has its box centre at 15,0 and moves to -5,15 and
// 5,15. Each point is followed by a space, the last one included.
std::string DZV2WriterTools::rotatePoints(double angle, OXMAttrMap& center, const std::string& points)
{
    OXMNumberMap box;
    convertRectWithPoints(points, box);
    double dx = 0.0;
    double dy = 0.0;
    turnOffset(angle, center, box, dx, dy);

    std::string result;
    for (const auto& piece : splitWithSeparator(points, " ")) {
        const auto values = splitWithSeparator(piece, ",");
        if (values.size() == 2) {
            result += decimalText(OXMReadNumberStrict(values[0]) + dx) + "," +
                decimalText(OXMReadNumberStrict(values[1]) + dy) + " ";
        }
    }
    return result;
}

// Only the position changes; width and height stay those of the unturned box.
OXMNumberMap DZV2WriterTools::rotateRect(double angle, OXMAttrMap& center, OXMNumberMap rect)
{
    double dx = 0.0;
    double dy = 0.0;
    turnOffset(angle, center, rect, dx, dy);
    rect["x"] += dx;
    rect["y"] += dy;
    return rect;
}

// Reads the angle from the first two matrix values. A positive horizontal scale multiplies both
// and so drops out. Negative angles are moved up by 360: the values 0 and -1 give -90 and so 270.
// Missing values count as 1 and 0, which means no rotation.
std::string DZV2WriterTools::rotateFromTransform(const std::string& transform)
{
    const auto values = matrixFromTransform(transform);
    const double a = values.empty() ? 1.0 : OXMReadNumberLenient(values[0]);
    const double b = values.size() < 2 ? 0.0 : OXMReadNumberLenient(values[1]);
    const double r = std::atan2(b, a);
    double angle = std::fmod(r / kPi * 180.0, 360.0);
    if (r < 0) {
        angle += 360.0;
    }
    return decimalText(angle);
}
