#pragma once

#include <string>

#include "conversion/framework/OXMTypes.h"

// Rectangle, rotation and transform helpers. A rect map is an attribute map with "x", "y", "width" and
// "height" (top-left corner, y growing downwards). Maps passed by non-constant reference are read by keyed
// access that inserts: a missing key is added to the caller's map with an empty value.

// Bounding box of a comma-separated list of alternating x and y values, added to the number map without
// overwriting keys it already holds. False, with the map unchanged, when the number of values is odd.
bool convertRectWithPoints(const std::string& points, OXMNumberMap& rect);

// centre - radius and 2 * radius, numbers read strictly (std::invalid_argument for no number).
std::string convertEllipseX(const std::string& radius, const std::string& center);
std::string convertEllipseY(const std::string& radius, const std::string& center);
std::string convertEllipseWidth(const std::string& radius);
std::string convertEllipseHeight(const std::string& radius);

// "x", "y", "width", "height", each "0.0".
OXMAttrMap zeroRect();
// True when all four values count as zero (absolute value below 2^-52).
bool isZeroRect(OXMAttrMap& rect);
// Union of two rectangles, a zero rectangle counting as absent.
OXMAttrMap unionRect(OXMAttrMap& a, OXMAttrMap& b);

// Angle in degrees of a transform written "rotate(<angle>)" or as a bare number; 0 for empty text.
// std::invalid_argument when no number remains.
double rotateFromZAM(const std::string& transform);

// Displacement of the point (x, y) rotated by the angle (degrees) about ("CenterX", "CenterY").
void translateWithRotate(double x, double y, OXMNumberMap center, double angle, double& dx, double& dy);

// Axis-aligned box of the element's rectangle rotated by its "transform" about its centre; with six or more
// entries the circumscribed rectangle ("circumscribedX" ...) is rotated instead.
OXMAttrMap convertRotateRect(OXMAttrMap& element);
