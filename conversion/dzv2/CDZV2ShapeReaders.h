#pragma once

#include <map>
#include <string>

#include "conversion/framework/CXMLShape.h"

// Readers of the drawing elements of a new-format page. Each keeps the element's attributes as read and
// turns them into one native drawing element: the SVG transform matrix (rotation and scale about the
// shape's centre) becomes unrotated, scaled geometry plus "rotate(<degrees>)", rgb percentages with an
// opacity become "#aarrggbb". Numbers that a reader computes are written with six decimals.
//
// A conversion that meets a value it cannot use (a coordinate, radius, colour or opacity that is no
// number, a transform of fewer than six values, a polygon of fewer than three points) is logged and
// answers false, which fails the page with "shape convert error".
class CDZV2ShapeReader : public CXMLShape {
public:
    using AttributeMap = std::map<std::string, std::string>;

    CDZV2ShapeReader() = default;
    ~CDZV2ShapeReader() override;

    void Release() override;
    // Copies every attribute of the element; false (logged) when it has none. Children are not read.
    bool parse(CXMLPage* page, const Element& element) override;

    // The attribute as read; empty when absent.
    std::string attribute(const std::string& name) const;

    AttributeMap m_attributes;

protected:
    // Runs the body of a convertToNative call: an error is logged and answered with false.
    template <typename Body>
    bool convertGuarded(Body body);
};

// "polyline": a free-hand stroke; its stroke colour carries the element's "opacity".
class CDZV2PolyLineReader : public CDZV2ShapeReader {
public:
    bool convertToNative() override;
};

class CDZV2LineReader : public CDZV2ShapeReader {
public:
    bool convertToNative() override;
};

// "polygon": a triangle, upper or lower by where its apex lies.
class CDZV2TriangleReader : public CDZV2ShapeReader {
public:
    bool convertToNative() override;
};

class CDZV2RectReader : public CDZV2ShapeReader {
public:
    bool convertToNative() override;
};

// "ellipse".
class CDZV2CircleReader : public CDZV2ShapeReader {
public:
    bool convertToNative() override;
};

// "image": a picture of the package, or the page background when its id begins with "background".
class CDZV2ImageReader : public CDZV2ShapeReader {
public:
    bool convertToNative() override;

    static bool isBackgroundImage(const std::string& id);
    // Requests the page's background picture: the package's picture placed in the box on a page-size canvas.
    bool convertToBGImage(const std::string& href, const std::map<std::string, std::string>& rect);
    // Queues the copy of the package's picture into "images" and writes the native picture's attributes.
    bool convertToImage(const std::string& href, const std::map<std::string, std::string>& rect,
        const std::string& rotate, const std::string& infinity);
};
