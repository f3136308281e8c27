/*
 * Fills the separator line over the rounded background that the base class draws first.
 */
#include "04_Quillan/ToolBar/ZAMModeBackgroundView.h"

#include <QPainter>

platform::Rect ZAMModeBackgroundView::separatorRect() const
{
    return m_small ? platform::Rect(32, 0, 1, 118) : platform::Rect(40, 0, 1, 144);
}

void ZAMModeBackgroundView::drawRect(QPainter& painter) const
{
    ZAMRoundedRectView::drawRect(painter);
    // The picture runs top-down.
    const platform::Rect line = separatorRect();
    // In a view 150 high the small line starts 150 - 118 = 32 below the top.
    painter.fillRect(QRectF(line.minX(), bounds().height() - line.maxY(), line.width(), line.height()),
        platform::Color::menuSparatorColor().toQColor());
}
