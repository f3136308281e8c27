/*
 * Turns the colour, width and dash texts of a shape into the QColor and QPen that a painter needs.
 */
#include "conversion/engine/OXMShapeDrawing.h"

#include <cmath>

#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"
#include "platform/graphics/Color.h"

std::optional<QColor> OXMShapeColor(const std::string& color, const std::string& opacity)
{
    const std::optional<platform::Color> parsed = platform::Color::colorWithRGBAlpha(color, opacity);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->toQColor();
}

QPen OXMShapePen(const OXMShapeStroke& stroke)
{
    QPen pen(stroke.color.value_or(QColor(Qt::black)));
    // A width that is zero, negative or not finite becomes 0, which Qt draws as a line one pixel
    // wide at any scale.
    pen.setWidthF(stroke.width > 0 && std::isfinite(stroke.width) ? stroke.width : 0.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(stroke.join);
    pen.setMiterLimit(10);
    if (!stroke.dashes.empty()) {
        // Dash lengths in points; the pen counts them in line widths and wants pairs.
        const double unit = pen.widthF() > 0 ? pen.widthF() : 1.0;
        QList<qreal> pattern;
        double total = 0;
        bool usable = true;
        for (const std::string& item : splitWithSeparator(stroke.dashes, ",")) {
            const double length = OXMReadNumberLenient(item);
            usable = usable && std::isfinite(length) && length >= 0;
            total += length;
            pattern.append(length / unit);
        }
        // An odd list is repeated once to make pairs: "1,2,3" runs as 1,2,3,1,2,3.
        if (pattern.size() % 2 == 1) {
            pattern.append(pattern);
        }
        // One negative or infinite length, or only zeros, leaves the line solid.
        if (usable && total > 0) {
            pen.setDashPattern(pattern);
        }
    }
    return pen;
}
