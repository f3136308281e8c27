#pragma once

#include <string>
#include <vector>

#include "conversion/framework/OXMTypes.h"

class CDZVConverter;

// Geometry steps that the direct whiteboard-format translations repeat for every element.
namespace legacy {

// A rectangle carried into the native model about its own centre, with the transform's rotation text.
struct PlacedRect {
    OXMAttrMap rect;
    std::string rotation;
};
PlacedRect placeRect(CDZVConverter& converter, OXMAttrMap rect, const std::string& transform);
// The bounding rectangle of the points, placed as above (coordinates read strictly).
PlacedRect placePointsBox(
    CDZVConverter& converter, const std::vector<std::string>& points, const std::string& transform);

// Points carried into the native model about the centre of their box, with the rotation text.
struct PlacedPoints {
    std::vector<std::string> points;
    std::string rotation;
};
PlacedPoints placePoints(
    CDZVConverter& converter, const std::vector<std::string>& points, const std::string& transform);

} // namespace legacy
