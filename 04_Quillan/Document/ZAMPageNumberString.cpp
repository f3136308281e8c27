#include "04_Quillan/Document/ZAMPageNumberString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <string>

namespace {

constexpr double kLabelFontSize = 24.0;
// The outline is 3 % of the font size wide, centred on the glyphs' edges, over the filled glyphs.
constexpr double kOutlineWidth = kLabelFontSize * 0.03;
// The soft white glow round the outlined glyphs, as a shadow without offset blurred by 2 points:
// rings of white of growing width whose alphas add up to a glow that fades out over about 2 points.
struct GlowRing {
    double reach; // beyond the glyphs' edges
    double alpha;
};
constexpr GlowRing kGlow[] = {
    {kOutlineWidth / 2.0 + 2.0, 0.12},
    {kOutlineWidth / 2.0 + 1.5, 0.17},
    {kOutlineWidth / 2.0 + 1.0, 0.32},
    {kOutlineWidth / 2.0 + 0.5, 0.5},
};

platform::Color labelColor()
{
    return platform::Color::colorWithDeviceRed(18.0 / 255.0, 18.0 / 255.0, 18.0 / 255.0, 1.0);
}

platform::Color outlineColor()
{
    return platform::Color::colorWithDeviceRed(245.0 / 255.0, 245.0 / 255.0, 245.0 / 255.0, 1.0);
}

// The outlines of the label's glyphs, centred horizontally at the top of the rectangle.
QPainterPath pageLabelGlyphs(const platform::AttributedString& label, const platform::Rect& rect)
{
    if (label.length() == 0)
        return {};
    // One unit of the painter is one point: the font is sized in units, whatever the device's dpi.
    QFont font = label.attributesAtIndex(0).font.toQFont();
    font.setPixelSize(static_cast<int>(label.attributesAtIndex(0).font.pointSize));
    QPainterPath glyphs;
    glyphs.addText(QPointF(0.0, 0.0), font, label.qString());
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(label.qString());
    glyphs.translate(rect.midX() - width / 2.0, rect.minY() + metrics.ascent());
    return glyphs;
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

void drawPageLabel(QPainter& painter, const platform::AttributedString& label, const platform::Rect& rect)
{
    const QPainterPath glyphs = pageLabelGlyphs(label, rect);
    if (glyphs.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const GlowRing& ring : kGlow) {
        QColor glow = Qt::white;
        glow.setAlphaF(static_cast<float>(ring.alpha));
        painter.strokePath(glyphs, QPen(glow, 2.0 * ring.reach, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.fillPath(glyphs, labelColor().toQColor());
    painter.strokePath(
        glyphs, QPen(outlineColor().toQColor(), kOutlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void drawPageNumberString(QPainter& painter, const platform::Rect& rect, int pageNumber, int pageCount)
{
    drawPageLabel(painter, getPageNumberString(pageNumber, pageCount), rect);
}
