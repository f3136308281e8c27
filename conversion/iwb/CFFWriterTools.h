#pragma once

#include <string>
#include <utility>

#include "conversion/framework/OXMTypes.h"

// Stateless conversions shared by the IWB writers. The native side writes a rotation as "rotate(<degrees>)"
// and a point list as numbers that are all separated by commas; the IWB side writes a transform as a
// translate term and a rotate term about a centre, and a point list as x,y pairs separated by single
// blanks. Computed numbers are written with six decimals. Where a number is parsed, text without a number
// raises std::invalid_argument; where it is read, such text counts as 0.
class CFFWriterTools {
public:
    // Bounding box of a blank-separated list of x,y pairs, added where the box lacks a key; false, with
    // the box untouched, for an odd number of coordinates.
    static bool convertRectWithPoints(const std::string& points, OXMNumberMap& rect);
    // Native point list to pairs: every second comma becomes a blank; a trailing blank is dropped.
    static std::string convertPointForCFF(const std::string& points);

    // Angle in degrees of a native "rotate(<angle>)"; 0 for empty text.
    static double rotateFromZAM(const std::string& transform);
    // Angle of the first rotate term of an SVG transform; 0 without one or for empty text.
    static double rotateFromCFF(const std::string& transform);

    // "translate(0,0) rotate(<angle>,<cx>,<cy>)" with the native angle about the box's centre.
    static std::string convertTransformFromZAM(const std::string& transform, OXMNumberMap& rect);
    // The same for an angle that is already a number.
    static std::string updateTransform(double angle, OXMNumberMap& rect);

    // Sets the centre's "x" and "y" to the centre of the box (texts read leniently; missing keys added).
    static void centerPointFromRect(OXMAttrMap& rect, OXMAttrMap& center);
    static void centerPointFromRect(OXMNumberMap& rect, OXMAttrMap& center);

    static void translatePoint(double dx, double dy, double& x, double& y);

    // Moves every pair by the shift that turning the points' box centre by the angle about the group
    // centre gives; each pair in six-decimal form followed by one blank.
    static std::string rotatePoints(double angle, OXMAttrMap& groupCenter, const std::string& points);
    // The box moved by the shift that turning its centre about the group centre gives; size unchanged.
    static OXMNumberMap rotateRect(double angle, OXMAttrMap& groupCenter, OXMNumberMap& rect);

    // Every backslash becomes a slash.
    static std::string convertPathStringFromZAM(const std::string& path);
    // The number rounded half away from zero as integer text. Raises std::invalid_argument for no number
    // and std::out_of_range for a value that is not finite or does not fit a 32-bit integer.
    static std::string convertIntFromDouble(const std::string& number);

    // A native colour as SVG Tiny writes it, colour and opacity apart: "#AARRGGBB" gives "#RRGGBB" and the
    // alpha divided by 255 ("%f" form); "#RRGGBB" without alpha the opacity "1.000000"; "none" stays "none"
    // with an empty opacity. Any other text raises std::invalid_argument, so that no colour is written that
    // a reader could not read.
    static std::pair<std::string, std::string> convertColorFromZAM(const std::string& color);

    // Sum of a group angle and an own angle, 360 taken off once when it exceeds 360.
    static double sumAngles(double groupAngle, double ownAngle);
};
