/*
 * Draws the backgrounds behind the tool bars, panels and menus. paintEvent and picture() both end
 * in the same virtual drawRect, one painting on the widget and the other on a transparent image,
 * so a subclass that overrides drawRect changes both. The toolbox background also turns a press,
 * by pen or system mouse, into a call of its stored close callback, if one is set.
 */
#include "04_Quillan/Window/ZAMPanelViews.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using platform::Rect;

namespace {

// Sizes are rounded up and kept at 1 or more, because a painter cannot open an empty image: a view
// of 10.2 by 0 gives a picture of 11 by 1.
QImage pictureOfView(const platform::PenAwareNode& view, const std::function<void(QPainter&)>& draw)
{
    const platform::Size size = view.bounds().size;
    QImage image(std::max(1, static_cast<int>(std::ceil(size.width))),
        std::max(1, static_cast<int>(std::ceil(size.height))), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

} // namespace

ZAMToolBarImageView::ZAMToolBarImageView() : platform::PenAwareNode(this)
{
}

void ZAMToolBarImageView::drawRect(QPainter& painter) const
{
    if (!m_image || !m_image->isValid())
        return;
    // Subclasses go on drawing with the same painter, so its state is put back after the picture.
    painter.save();
    m_image->drawInRect(painter, bounds());
    painter.restore();
}

QImage ZAMToolBarImageView::picture() const
{
    return pictureOfView(*this, [this](QPainter& painter) { drawRect(painter); });
}

void ZAMToolBarImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter);
}

Rect ZAMPenSettingsBackgroundView::lineRect() const
{
    return m_sizeFlg ? Rect(47, 7, 1, 96) : Rect(60, 9, 1, 120);
}

void ZAMPenSettingsBackgroundView::drawRect(QPainter& painter) const
{
    ZAMToolBarImageView::drawRect(painter);
    // The view is not flipped: its rectangle's y counts from the bottom.
    const Rect line = lineRect();
    // In a view 140 high the line (60, 9, 1, 120) has maxY 129, so it is filled from y = 11 to 131
    // and leaves 9 points below it.
    painter.fillRect(QRectF(line.minX(), bounds().height() - line.maxY(), line.width(), line.height()),
        platform::Color::penSettingsBackgroundLineColor().toQColor());
}

bool ZAMToolBoxBackgroundView::hitTestLocation(ZAMVirtualHIDMouse&, platform::Point location)
{
    return !isHidden() && convertRectToScreen(bounds()).containsPoint(location);
}

void ZAMToolBoxBackgroundView::closeMenus() const
{
    if (m_closeMenus)
        m_closeMenus();
}

void ZAMToolBoxBackgroundView::penLeftDown(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t)
{
    closeMenus();
}

void ZAMToolBoxBackgroundView::mousePressEvent(QMouseEvent*)
{
    closeMenus();
}

ZAMRoundedRectView::ZAMRoundedRectView() : platform::PenAwareNode(this)
{
}

void ZAMRoundedRectView::drawRect(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(0, 0, bounds().width(), bounds().height());
    if (frameColor) {
        painter.setPen(QPen(frameColor->toQColor(), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-point insets make the 1-wide strokes fill whole points: the frame covers 0 to 1
        // from the edge and the coloured shape starts at 1.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.setPen(QPen(color.toQColor(), 1));
        painter.setBrush(color.toQColor());
        painter.drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.toQColor());
    painter.drawRoundedRect(rect, radius, radius);
}

QImage ZAMRoundedRectView::picture() const
{
    return pictureOfView(*this, [this](QPainter& painter) { drawRect(painter); });
}

void ZAMRoundedRectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter);
}
