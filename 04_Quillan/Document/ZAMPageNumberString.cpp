#include "04_Quillan/Document/ZAMPageNumberString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <string>

namespace {

constexpr double kLabelFontSize = 24.0;
// The outline is 3 % of the font size wide, around filled glyphs.
constexpr double kOutlineWidth = kLabelFontSize * 0.03;
// The soft white glow round the glyphs.
constexpr double kGlowWidth = 2.0 * 2.0;

platform::Color labelColor()
{
    return platform::Color::colorWithDeviceRed(18.0 / 255.0, 18.0 / 255.0, 18.0 / 255.0, 1.0);
}

platform::Color outlineColor()
{
    return platform::Color::colorWithDeviceRed(245.0 / 255.0, 245.0 / 255.0, 245.0 / 255.0, 1.0);
}

} // namespace

platform::AttributedString getPageNumberString(int pageNumber, int pageCount)
{
    platform::StringAttributes attributes;
    attributes.font = platform::Font::userFontOfSize(kLabelFontSize);
    attributes.font.bold = true;
    attributes.foregroundColor = labelColor();
    attributes.paragraphStyle.alignment = platform::TextAlignment::Center;
    return platform::AttributedString(std::to_string(pageNumber) + " / " + std::to_string(pageCount), attributes);
}

void drawPageNumberString(QPainter& painter, const platform::Rect& rect, int pageNumber, int pageCount)
{
    const platform::AttributedString label = getPageNumberString(pageNumber, pageCount);
    const platform::StringAttributes& attributes = label.attributesAtIndex(0);
    // One unit of the page is one point: size the font in units, whatever the device's dpi.
    QFont font = attributes.font.toQFont();
    font.setPixelSize(static_cast<int>(attributes.font.pointSize));

    QPainterPath glyphs;
    glyphs.addText(QPointF(0.0, 0.0), font, label.qString());
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(label.qString());
    glyphs.translate(rect.midX() - width / 2.0, rect.minY() + metrics.ascent());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor glow = Qt::white;
    glow.setAlphaF(0.5f);
    painter.strokePath(glyphs, QPen(glow, kGlowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(glyphs, labelColor().toQColor());
    painter.strokePath(glyphs, QPen(outlineColor().toQColor(), kOutlineWidth));
    painter.restore();
}
