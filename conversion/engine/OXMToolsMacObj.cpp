/*
 * Reads point lists and transform texts into geometry, trims pictures to their visible pixels and
 * draws polygons as pictures. The functions are static and share no state. Trimming draws the
 * picture into a bitmap of one pixel per point, measures its transparent borders and copies what
 * lies between them. Polygon drawing takes its pen and colours from the shape drawing helpers and
 * leaves room around the outline.
 */
#include "conversion/engine/OXMToolsMacObj.h"

#include <QPainter>
#include <QPainterPath>

#include "conversion/engine/OXMPictureSupport.h"
#include "conversion/engine/OXMShapeDrawing.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"
#include "platform/foundation/NumberFormat.h"

using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

Rect OXMToolsMacObj::convertRectFromPoints(const std::string& points)
{
    return platform::boundingRectOfPoints(pointListFromString(points));
}

std::vector<Point> OXMToolsMacObj::pointListFromString(const std::string& points)
{
    std::vector<Point> list;
    for (const std::string& piece : splitWithSeparator(points, " ")) {
        const std::vector<std::string> parts = splitWithSeparator(piece, ",");
        // A piece that does not split into exactly two parts is dropped, and the points around it
        // are kept.
        if (parts.size() == 2) {
            list.emplace_back(OXMReadNumberLenient(parts[0]), OXMReadNumberLenient(parts[1]));
        }
    }
    return list;
}

std::optional<std::string> OXMToolsMacObj::parseToRotateKey(
    const std::optional<std::string>& transform, const std::optional<std::string>& key)
{
    if (!transform || !key) {
        return std::nullopt;
    }
    const auto at = transform->find(*key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // The bracket is searched from the end of the key, so brackets of earlier functions are passed
    // over: "translate(3,4) rotate(30,5,5)" with the key "rotate" gives "30,5,5".
    const auto open = transform->find('(', at + key->size());
    if (open == std::string::npos) {
        return std::nullopt;
    }
    const auto close = transform->find(')', open + 1);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return transform->substr(open + 1, close - open - 1);
}

Point OXMToolsMacObj::translateFromTransform(const std::string& transform)
{
    const std::optional<std::string> inside = parseToRotateKey(transform, std::string("translate"));
    if (!inside) {
        return {};
    }
    const std::vector<std::string> parts = splitWithSeparator(*inside, ",");
    if (parts.size() != 2 || !platform::isDecimal(parts[0]) || !platform::isDecimal(parts[1])) {
        return {};
    }
    return Point(OXMReadNumberLenient(parts[0]), OXMReadNumberLenient(parts[1]));
}

double OXMToolsMacObj::rotateFromTransform(const std::string& transform)
{
    const std::optional<std::string> inside = parseToRotateKey(transform, std::string("rotate"));
    if (!inside) {
        return 0;
    }
    const std::vector<std::string> parts = splitWithSeparator(*inside, ",");
    // Three parts are required, but only the angle is checked and used.
    if (parts.size() != 3 || !platform::isDecimal(parts[0])) {
        return 0;
    }
    const double angle = OXMReadNumberLenient(parts[0]);
    // The range is tested on the whole part while the angle keeps its fraction: 359.5 passes, but
    // 0.5, 360 and -30 give 0.
    const auto whole = static_cast<long long>(angle);
    return whole >= 1 && whole <= 359 ? angle : 0;
}

std::optional<platform::Bytes> OXMToolsMacObj::convertBase64DataFromText(const std::string&)
{
    return std::nullopt;
}

OXMTrimmingMargin OXMToolsMacObj::trimmingMargin(const QImage& bitmap)
{
    // In this format each pixel is one QRgb, which the row pointer below relies on.
    const QImage pixels = bitmap.convertToFormat(QImage::Format_ARGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    // The start values lie outside the bitmap so that the first visible pixel replaces them; top
    // still at -1 after the loop means that there was none.
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(row[x]) != 0) {
                if (top < 0) {
                    top = y;
                }
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    OXMTrimmingMargin margin;
    // Without content both side margins are width - 1, held at 0 for a null bitmap, whose width is
    // 0.
    if (top < 0) {
        margin.trimmingLeft = std::max(width - 1, 0);
        margin.trimmingRight = std::max(width - 1, 0);
        return margin;
    }
    margin.hasContent = true;
    margin.trimmingTop = top;
    // With height 10 and the last visible row 6, three rows lie below it.
    margin.trimmingBottom = height - 1 - bottom;
    margin.trimmingLeft = left;
    margin.trimmingRight = width - 1 - right;
    return margin;
}

Image OXMToolsMacObj::createTrimmingImageTrimRect(const Image& image, Rect& trimRect)
{
    QImage bitmap = OXMNewBitmap(image.size().width, image.size().height);
    if (!bitmap.isNull()) {
        // The painter lives only in this block, so it has finished with the bitmap before the
        // pixels are measured.
        QPainter painter(&bitmap);
        image.drawInRect(painter, Rect(0, 0, bitmap.width(), bitmap.height()), QPainter::CompositionMode_Source);
    }
    const OXMTrimmingMargin margin = trimmingMargin(bitmap);
    // A null bitmap also ends up here, since it has no visible pixel; the result is then a
    // transparent picture of 1 x 1.
    if (!margin.hasContent) {
        trimRect = Rect(0, 0, 1, 1);
    } else {
        // A bitmap 100 wide with margins of 10 on the left and 20 on the right keeps 70 columns
        // from x = 10.
        trimRect =
            Rect(margin.trimmingLeft, margin.trimmingTop, bitmap.width() - margin.trimmingLeft - margin.trimmingRight,
                bitmap.height() - margin.trimmingTop - margin.trimmingBottom);
    }
    QImage kept = OXMNewBitmap(trimRect.width(), trimRect.height());
    if (!bitmap.isNull()) {
        QPainter painter(&kept);
        painter.drawImage(QPointF(0, 0), bitmap, trimRect.toQRectF());
    }
    return Image(std::move(kept));
}

std::optional<Image> OXMToolsMacObj::createDrawPolygonImageWithSizeDictionaryPathRect(
    Size size, const OXMPolygonDrawing& drawing, const Rect& pathRect)
{
    QImage bitmap = OXMNewBitmap(size.width, size.height);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    const double strokeWidth = OXMReadNumberLenient(drawing.strokeWidth);
    // With an outline of 2 the shift is 10, so a point at the origin of pathRect lands at (10,
    // 10). The size is used as given, so it must already include the padding on both sides or the
    // far edges are cut off.
    const double shift = strokeWidth * 10 * 0.5;
    QPainterPath path;
    bool first = true;
    for (const Point& point : drawing.pointsList) {
        const QPointF shifted(point.x - pathRect.minX() + shift, point.y - pathRect.minY() + shift);
        if (first) {
            path.moveTo(shifted);
            first = false;
        } else {
            path.lineTo(shifted);
        }
    }
    path.closeSubpath();

    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    OXMShapeStroke stroke;
    stroke.width = strokeWidth;
    stroke.dashes = drawing.strokeDasharray;
    stroke.join = drawing.strokeLinejoin == "round" ? Qt::RoundJoin
        : drawing.strokeLinejoin == "bevel"         ? Qt::BevelJoin
                                                    : Qt::SvgMiterJoin;
    stroke.color = OXMShapeColor(drawing.stroke, drawing.strokeOpacity);
    // The fill goes first, because the outline is centred on the path and its inner half has to
    // cover the fill's edge. A fill colour that cannot be parsed leaves the polygon unfilled.
    if (drawing.fill != "none") {
        if (const std::optional<QColor> fillColor = OXMShapeColor(drawing.fill, drawing.fillOpacity)) {
            painter.fillPath(path, *fillColor);
        }
    }
    painter.strokePath(path, OXMShapePen(stroke));
    // The painter must let go of the bitmap before it is moved into the result.
    painter.end();
    return Image(std::move(bitmap), size);
}
