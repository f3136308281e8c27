/*
 * Places and draws plain text with a painter. The drawing function picks the font, has the height
 * of one line measured on the painter's own device, shifts the rectangle by that height and then
 * draws from its top left corner.
 */
#include "platform/graphics/Text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace platform {

QFont labelFontOfSize(double size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size);
    return font;
}

// For example, a 12 point font on a 96 dpi device has size 12 * 96 / 72 = 16, to which the descent
// is added.
double lineHeightForFont(const QFont& font, const QPaintDevice* device)
{
    const double dpi = device ? device->logicalDpiY() : 72.0;
    // Size in device units: a point size scales with the device's resolution, a pixel size not.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() * dpi / 72.0 : font.pixelSize();
    double descent = 0.0;
    if (device) {
        descent = QFontMetricsF(font, device).descent();
    } else {
        QFont at72 = font;
        at72.setPixelSize(qRound(size));
        descent = QFontMetricsF(at72).descent();
    }
    return size + descent;
}

// With y 100, height 40 and a line of 12, value 1 gives y 114 and value 2 gives y 128. A line
// taller than the rectangle moves it up instead.
Rect verticallyAlignedRect(const Rect& rect, double lineHeight, int verticalAlignment)
{
    Rect aligned = rect;
    if (verticalAlignment == 1)
        aligned.origin.y = rect.origin.y + (rect.size.height - lineHeight) * 0.5;
    else if (verticalAlignment == 2)
        aligned.origin.y = rect.origin.y + rect.size.height - lineHeight;
    return aligned;
}

void drawInRectWithAttributesVerticalAlignment(
    QPainter& painter, const QString& text, const Rect& rect, const TextAttributes& attributes, int verticalAlignment)
{
    const QFont font = attributes.font ? *attributes.font : labelFontOfSize(10.0);
    const Rect aligned = verticallyAlignedRect(rect, lineHeightForFont(font, painter.device()), verticalAlignment);
    painter.save();
    painter.setFont(font);
    painter.setPen(attributes.foregroundColor.toQColor());
    painter.drawText(aligned.toQRectF(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.restore();
}

} // namespace platform
