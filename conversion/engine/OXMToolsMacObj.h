#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "platform/foundation/Bytes.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// How the polygon picture is drawn: colour texts with their opacities, the outline's width, dashes and
// joins, and the corner points in page coordinates.
struct OXMPolygonDrawing {
    std::string stroke;
    std::string strokeOpacity;
    std::string strokeWidth;
    std::string strokeDasharray;
    std::string strokeLinejoin;
    std::string fill;
    std::string fillOpacity;
    std::vector<platform::Point> pointsList;
};

// Fully transparent rows above and below, and columns left and right of the visible content. A bitmap
// without any visible pixel has no content (`hasContent` false).
struct OXMTrimmingMargin {
    int trimmingTop = 0;
    int trimmingBottom = 0;
    int trimmingLeft = 0;
    int trimmingRight = 0;
    bool hasContent = false;
};

// Geometry, parsing and picture helpers of the platform tools.
class OXMToolsMacObj {
public:
    OXMToolsMacObj() = delete;

    // The bounding rectangle of the points; the zero rectangle for none.
    static platform::Rect convertRectFromPoints(const std::string& points);
    // "x,y x,y ...": pieces between single spaces that split at "," into exactly two numbers.
    static std::vector<platform::Point> pointListFromString(const std::string& points);
    // The text between the first "(" and the first ")" after the first occurrence of the key; none when
    // an argument, the key or a bracket is missing.
    static std::optional<std::string> parseToRotateKey(
        const std::optional<std::string>& transform, const std::optional<std::string>& key);
    // "translate(x,y)" as a point; the zero point unless both are plain decimal numbers.
    static platform::Point translateFromTransform(const std::string& transform);
    // "rotate(angle,cx,cy)": the angle when it is a plain decimal number whose integer part is 1 to 359,
    // else 0.
    static double rotateFromTransform(const std::string& transform);
    // Always none.
    static std::optional<platform::Bytes> convertBase64DataFromText(const std::string& text);

    static OXMTrimmingMargin trimmingMargin(const QImage& bitmap);
    // The picture cut down to its visible content; trimRect receives the kept rectangle in the picture's
    // pixels. A picture without visible content keeps its top left pixel (1 x 1).
    static platform::Image createTrimmingImageTrimRect(const platform::Image& image, platform::Rect& trimRect);
    // A picture of the size with the polygon drawn into it, shifted by half the padding (ten times the
    // outline width) from the bounding rectangle's origin; none when the picture cannot be made.
    static std::optional<platform::Image> createDrawPolygonImageWithSizeDictionaryPathRect(
        platform::Size size, const OXMPolygonDrawing& drawing, const platform::Rect& pathRect);
};
