#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/dzv/CDZVPathReader.h"

// The five shapes recognised among the old format's paths. convertToNative names the native element, fills
// its attributes (colours "#AARRGGBB", numbers with six decimals, rotation "rotate(...)") and records the
// element's rectangle; updateTransform applies a group's use to those attributes. Inputs that a shape
// cannot be made of (too few coordinates, a short transform matrix, texts that are no number) raise
// std::invalid_argument, which fails the element and with it the import.

// An open path: "zam:polyline".
class CDZVPolyLine : public CDZVPathReader {
public:
    ~CDZVPolyLine() override;
    bool convertToNative() override;
    bool updateTransform(const std::string& transform, StringMap& anchor) override;
    std::shared_ptr<CDZVPathReader> clone() const override;
};

// A closed path of four corners: "zam:rectangle", or, filled with a pattern, "zam:image" or the page's
// background picture.
class CDZVRectangleAndImageReader : public CDZVPathReader {
public:
    ~CDZVRectangleAndImageReader() override;
    bool convertToNative() override;
    bool updateTransform(const std::string& transform, StringMap& anchor) override;
    std::shared_ptr<CDZVPathReader> clone() const override;

    // Queues the page background made of the picture placed in the rectangle.
    bool convertToBGImage(const std::string& href, const std::map<std::string, std::string>& rect);
    // Queues the copy of the picture into "images" and writes the image attributes. A reference that would
    // leave the package produces no element.
    bool convertToImage(const std::string& href, const std::map<std::string, std::string>& rect,
        const std::string& transform, const std::string& infinity);
    bool hasRect() const;

private:
    bool convertPatternFill(const std::string& fill);
};

// A path of curves: "zam:ellipse".
class CDZVCircleReader : public CDZVPathReader {
public:
    ~CDZVCircleReader() override;
    bool convertToNative() override;
    bool updateTransform(const std::string& transform, StringMap& anchor) override;
    std::shared_ptr<CDZVPathReader> clone() const override;
};

// A closed path of two points: "zam:line".
class CDZVLineReader : public CDZVPathReader {
public:
    ~CDZVLineReader() override;
    bool convertToNative() override;
    bool updateTransform(const std::string& transform, StringMap& anchor) override;
    std::shared_ptr<CDZVPathReader> clone() const override;
};

// A closed path of three corners: "zam:triangle".
class CDZVTriangleReader : public CDZVPathReader {
public:
    ~CDZVTriangleReader() override;
    bool convertToNative() override;
    bool updateTransform(const std::string& transform, StringMap& anchor) override;
    std::shared_ptr<CDZVPathReader> clone() const override;

    std::string convertTriangleUpperFromPoints(const std::vector<std::string>& points);
};
