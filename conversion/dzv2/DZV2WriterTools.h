#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/framework/OXMTypes.h"

// Value conversions of the new whiteboard format's writers: native texts (colours #AARRGGBB, comma lists of
// coordinates, "rotate(<degrees>)") to the SVG texts of a page file (rgb(R%,G%,B%), "x,y x,y" point lists,
// matrix(a,b,c,d,e,f)). Numbers are written and read without regard to the process locale.
//
// Reads come in two kinds: the strict read raises std::invalid_argument for a text that does not begin with
// a number; the quiet read gives 0 instead. Values that are not finite, or whole numbers beyond the 32-bit
// range, raise std::out_of_range, so that the element being converted fails instead of carrying them.
class DZV2WriterTools {
public:
    DZV2WriterTools() = delete;

    // A hexadecimal text (0 when it does not read) as a percentage of 255, at most six significant digits:
    // "FF" gives "100%", "80" gives "50.1961%".
    static std::string convertPercentValue(const std::string& text);
    // "#AARRGGBB" to "rgb(R%,G%,B%)" without the alpha; any other length gives "rgb(,,)".
    // std::out_of_range for an empty text.
    static std::string convertRGBColorForDZV(const std::string& color);
    // Strict read, rounded half away from zero, written as a 32-bit whole number.
    static std::string convertIntFromDouble(const std::string& text);
    // The angle of "rotate(<degrees>)" or a bare number; 0 for an empty text. Strict read.
    static double rotateFromZAM(const std::string& transform);
    // The matrix of the rotation about ("CenterX", "CenterY"); with a scale other than 1 the scale is applied
    // and then the offsets are added.
    static std::string convertTransformFromZAM(const std::string& transform, OXMNumberMap center, double scaleX,
        double scaleY, double offsetX, double offsetY);
    // "x1,y1,x2,y2,..." to "x1,y1 x2,y2 ..."; the numbers keep their texts.
    static std::string convertPointForDZV2(const std::string& points);
    // Width and height from the header chunk of a PNG file (bytes 16 to 23, big-endian); the pixel count.
    // 0 by 0 for a file that cannot be opened or is too short.
    static std::uint64_t calculateImageSize(const std::string& path, std::uint32_t& width, std::uint32_t& height);
    // One {"x", "y"} map per piece of exactly two comma-separated numbers (strict reads).
    static std::vector<OXMNumberMap> convertPointsStringToDouble(const std::string& points);
    // "x,y" of the map in six decimals.
    static std::string convertPointsDoubleToString(OXMNumberMap point);
    // Whether a polyline is too costly for one SVG element; appends the first point and point count of every
    // piece (neighbouring pieces share their joining point). False with nothing appended below 3 points.
    static bool isSplitPolyline(const std::string& points, std::string strokeWidth, std::vector<std::int32_t>& starts,
        std::vector<std::int32_t>& counts);
    // The count points from the first one; one space at the end when the points run out before.
    static std::string splitPolylinePoints(const std::string& points, std::int32_t first, std::int32_t count);
    // The comma-separated values between the first "(" and the ")" after it; the identity values otherwise.
    static std::vector<std::string> matrixFromTransform(const std::string& transform);
    // Box of an SVG point list, added to the map without replacing keys; false for an odd number of values.
    static bool convertRectWithPoints(const std::string& points, OXMNumberMap& rect);
    // "x" and "y" of the box's centre in six decimals, replacing earlier values.
    static void centerPointFromRect(OXMNumberMap rect, OXMAttrMap& center);
    static void centerPointFromRect(OXMAttrMap& rect, OXMAttrMap& center);
    static void translatePoint(double offsetX, double offsetY, double& x, double& y);
    // Shifts all points by the offset that turns the centre of their box by the angle about the given
    // centre ("x", "y"); six-decimal pairs, each followed by one space.
    static std::string rotatePoints(double angle, OXMAttrMap& center, const std::string& points);
    // The box moved the same way; width and height unchanged.
    static OXMNumberMap rotateRect(double angle, OXMAttrMap& center, OXMNumberMap rect);
    // The rotation angle of a matrix text in degrees, 0 up to 360, six decimals.
    static std::string rotateFromTransform(const std::string& transform);

    // Six-decimal text of a finite value; std::out_of_range otherwise.
    static std::string decimalText(double value);
    // convertIntFromDouble of the value's decimalText: a computed value rounded as its six-decimal text is.
    static std::string intFromComputed(double value);
};
