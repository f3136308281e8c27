#pragma once

#include <string>

#include "conversion/dzv2/CDZV2ShapeWriter.h"

// Writers of the native geometric shapes. Colours lose their alpha, a native fill of exactly "none" stays
// "none" without a fill rule, stroke widths and positions become whole numbers (rounded half away from zero),
// and the native rotation becomes a matrix about the centre of the unrounded native geometry.

// "zam:rectangle" (squares alike) as an SVG "rect".
class CDZV2RectWriter : public CDZV2ShapeWriter {
public:
    CDZV2RectWriter() = default;
    ~CDZV2RectWriter() override;

    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre) override;
};

// "zam:ellipse" (circles alike) as an SVG "ellipse" with the radii of the native box.
class CDZV2CircleWriter : public CDZV2ShapeWriter {
public:
    CDZV2CircleWriter() = default;
    ~CDZV2CircleWriter() override;

    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre) override;
    OXMAttrMap getShapeRect() override;
};

// "zam:line" as an SVG "line"; the end points keep their places, the rotation is about the line's middle.
class CDZV2LineWriter : public CDZV2ShapeWriter {
public:
    CDZV2LineWriter() = default;
    ~CDZV2LineWriter() override;

    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre) override;
    OXMAttrMap getShapeRect() override;
};

// "zam:triangle" (an isosceles triangle in its box, apex up for "upper", else down) as an SVG "polygon" of
// three points. Its box for group flattening also holds the stroke around the corners.
class CDZV2PolygonWriter : public CDZV2ShapeWriter {
public:
    CDZV2PolygonWriter() = default;
    ~CDZV2PolygonWriter() override;

    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre) override;
    OXMAttrMap getShapeRect() override;

    std::string convertTriangleToPoints(const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& triangleType);
    OXMAttrMap calcCircumscribedRect(OXMAttrMap rect, double strokeWidth);

    bool upperTriangle = true;
    OXMAttrMap circumscribedRect;
};
