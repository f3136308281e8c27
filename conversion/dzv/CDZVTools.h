#pragma once

#include <map>
#include <string>
#include <vector>

// Geometry, transform, colour and style helpers of the whiteboard-format readers (both generations). They
// turn the texts of an SVG drawing element into the texts that native drawing elements carry; every number
// they write has six decimals ("12.500000").
//
// A coordinate list alternates x and y texts. A rectangle map holds "x", "y", "width" and "height"; an
// anchor map holds one point as "x" and "y" (missing keys are added empty and read as 0). A transform text
// is used through the comma-separated values between its first "(" and the next ")", taken as the matrix
// a, b, c, d, e, f; a text without such parentheses is the identity. Operations that need more matrix
// values than the transform holds raise std::invalid_argument, as do strict reads of texts that are no
// number; std::out_of_range when such a number does not fit.
class CDZVTools {
public:
    using StringList = std::vector<std::string>;
    using StringMap = std::map<std::string, std::string>;

    CDZVTools() = delete;

    // Bounding box of the complete x, y pairs (strict, single precision); all zero for an empty list.
    static StringMap convertRectFromPoints(const StringList& points);
    // The pieces between the first "(" and the next ")" split at ","; the identity without them.
    static StringList matrixFromTransform(const std::string& transform);
    // "rotate(<degrees>)" of the transform's angle.
    static void rotateFromTransform(const std::string& transform, std::string& result);
    // The transform's angle in degrees, from 0 up to below 360.
    static void rotate(const std::string& transform, double* degree);

    static void translatePoint(double dx, double dy, double* x, double* y);
    static void scalePoint(double sx, double sy, double* x, double* y);
    // Turns the point by the angle whose sine and cosine are given.
    static void rotatePoint(double s, double c, double* x, double* y);

    // In place: x entries (even positions) by dx, y entries by dy; an unpaired last entry counts as an x.
    static void translatePoints(double dx, double dy, StringList& points);
    static void scalePoints(double sx, double sy, StringList& points);
    // In place, pair by pair (strict, single precision); an unpaired last entry is dropped.
    static void rotatePoints(double s, double c, StringList& points);
    static void affineTransformPoint(const std::string& transform, double* x, double* y);

    // The source moved and scaled by the transform so that the anchor lands where the transform puts it;
    // the rotation itself is left to the caller's "rotate(...)" text.
    static void transformPoints(
        const std::string& transform, StringMap& anchor, const StringList& source, StringList& target);
    static void transformRect(const std::string& transform, StringMap& anchor, std::string& x, std::string& y,
        std::string& width, std::string& height);
    static void transformRect(const std::string& transform, StringMap& anchor, StringMap& rect);
    // The source turned back by the transform's angle about the anchor.
    static void transformRotate(
        const std::string& transform, StringMap& anchor, const StringList& source, StringList& target);

    static void centerPointFromRect(const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, double* centerX, double* centerY);
    static void centerPointFromRect(StringMap& rect, StringMap& result);

    // "#" + alpha, red, green, blue in lower-case hexadecimal. The colour's three components between
    // parentheses are percentages when written with "%" and 0 to 255 otherwise; missing or malformed
    // components give black. An empty opacity gives the alpha "FF". Channels are kept within 0 to 255.
    static std::string convertARGBColor(const std::string& color, const std::string& opacity);
    // "none" unless the rule is "nonzero" and the colour is not "none".
    static std::string convertFill(const std::string& fillRule, const std::string& color, const std::string& opacity);
    // "none" for the colour "none"; an absent colour is black.
    static std::string convertStroke(const std::string& color, const std::string& opacity);
    // The width times the factor, rounded half away from zero.
    static std::string convertStrokeWidth(const std::string& width, double factor);
    // "upper" or "lower": which way the apex of the three points lies from their base. Needs six values.
    static std::string convertTriangleUpperFromPoints(const StringList& points);
};
