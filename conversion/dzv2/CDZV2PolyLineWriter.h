#pragma once

#include <cstdint>
#include <string>

#include "conversion/dzv2/CDZV2ShapeWriter.h"

// Writer of a native free-hand stroke as an SVG "polyline": the stroke colour as fill and stroke, its alpha
// as opacity, round caps and joins, and the rotation about the centre of the points' box. A long stroke is
// written in pieces: each piece's writer carries the whole stroke's attributes and generate keeps only the
// piece's run of points.
class CDZV2PolyLineWriter : public CDZV2ShapeWriter {
public:
    CDZV2PolyLineWriter() = default;
    ~CDZV2PolyLineWriter() override;

    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre) override;
    OXMAttrMap getShapeRect() override;

    bool isSplit = false;
    std::int32_t splitTotal = 0;
    std::int32_t splitStart = 0;
    std::int32_t splitCount = 0;
};
