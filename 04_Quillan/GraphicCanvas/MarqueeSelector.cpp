/*
 * Tracks the rectangle between the press and the current pen position, and paints it when the
 * canvas asks.
 */
#include "04_Quillan/GraphicCanvas/MarqueeSelector.h"

#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include <QPainter>

#include <cmath>

using platform::Point;
using platform::Rect;

void MarqueeSelector::start(Point point, std::uint64_t)
{
    m_startPoint = point;
    m_marqueeSelectionBounds = Rect(point, platform::Size());
}

void MarqueeSelector::drag(Point point, std::uint64_t)
{
    // The old area is marked before the bounds change, grown by 1 because the frame line straddles
    // the edge.
    m_owerView.setNeedsDisplayInRect(m_marqueeSelectionBounds.insetBy(-1.0, -1.0));
    // Keeps the size positive in any direction: pressing at 50 and dragging to 20 gives origin 20,
    // width 30.
    m_marqueeSelectionBounds = Rect(std::min(point.x, m_startPoint.x), std::min(point.y, m_startPoint.y),
        std::fabs(point.x - m_startPoint.x), std::fabs(point.y - m_startPoint.y));
    m_owerView.setNeedsDisplayInRect(m_marqueeSelectionBounds.insetBy(-1.0, -1.0));
}

void MarqueeSelector::draw(QPainter& painter) const
{
    painter.save();
    const QRectF rect = m_marqueeSelectionBounds.toQRectF();
    // The knob and selected-control colours of the light theme.
    painter.setPen(QPen(QColor(128, 128, 128), 1.0));
    painter.drawRect(rect);
    QColor fill(0, 99, 225);
    fill.setAlphaF(0.3);
    painter.fillRect(rect, fill);
    painter.restore();
}
