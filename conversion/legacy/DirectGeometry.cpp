/*
 * Places an element by taking the centre of its box, applying the transform about that centre and
 * reading the rotation from the same transform text. placePointsBox reduces points to their box
 * and hands it to placeRect.
 */
#include "conversion/legacy/DirectGeometry.h"

#include "conversion/dzv/CDZVConverter.h"

namespace legacy {

PlacedRect placeRect(CDZVConverter& converter, OXMAttrMap rect, const std::string& transform)
{
    OXMAttrMap center;
    // The centre must come from the untransformed rect, because transformRect works on rect
    // itself, which is then returned.
    converter.centerPointFromRect(rect, center);
    converter.transformRect(transform, center, rect);
    PlacedRect placed {std::move(rect), {}};
    converter.rotateFromTransform(transform, placed.rotation);
    return placed;
}

PlacedRect placePointsBox(
    CDZVConverter& converter, const std::vector<std::string>& points, const std::string& transform)
{
    return placeRect(converter, converter.convertRectFromPoints(points), transform);
}

PlacedPoints placePoints(CDZVConverter& converter, const std::vector<std::string>& points, const std::string& transform)
{
    // This box only supplies the centre; the points themselves are transformed.
    OXMAttrMap rect = converter.convertRectFromPoints(points);
    OXMAttrMap center;
    converter.centerPointFromRect(rect, center);
    PlacedPoints placed;
    converter.transformPoints(transform, center, points, placed.points);
    converter.rotateFromTransform(transform, placed.rotation);
    return placed;
}

} // namespace legacy
