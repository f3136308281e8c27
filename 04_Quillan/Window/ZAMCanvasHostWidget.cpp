/*
 * Shows a canvas, drawn in page units, in a widget sized to its window. A timer fetches the
 * rectangles the canvas has marked and turns them into widget updates, which Qt later delivers to
 * paintEvent. That method and picture share paintInto, which clears the area, draws the canvas
 * scaled and then lays the page background beneath it.
 */
#include "04_Quillan/Window/ZAMCanvasHostWidget.h"

#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

ZAMCanvasHostWidget::ZAMCanvasHostWidget(
    ZAMCanvasWindow& window, GraphicCanvasView& canvas, BackgroundPage backgroundPage)
    : QWidget(window.contentWidget()), m_window(window), m_canvas(canvas), m_backgroundPage(std::move(backgroundPage))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fitToWindow();
    show();
    connect(&m_refresh, &QTimer::timeout, this, [this] { flushCanvasDisplay(); });
    m_refresh.start(kRefreshIntervalMs);
}

void ZAMCanvasHostWidget::fitToWindow()
{
    const platform::Size size = m_window.contentView().frame().size;
    setGeometry(0, 0, static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    raise();
    update();
}

void ZAMCanvasHostWidget::flushCanvasDisplay()
{
    const std::vector<platform::Rect> rects = m_canvas.takeNeedsDisplayRects();
    if (rects.empty())
        return;
    const platform::Size page = m_canvas.frame().size;
    // A page 1000 wide in a widget 1500 wide gives 1.5. An empty page falls back to 1, which
    // avoids a division by zero.
    const double sx = page.width > 0 ? width() / page.width : 1.0;
    const double sy = page.height > 0 ? height() / page.height : 1.0;
    for (const platform::Rect& rect : rects) {
        const QRectF scaled(rect.minX() * sx, rect.minY() * sy, rect.width() * sx, rect.height() * sy);
        // Rounds outward to whole pixels, then adds two on each side: a span from 10.4 to 20.2
        // becomes 10 to 21, then 8 to 23.
        update(scaled.toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

void ZAMCanvasHostWidget::paintInto(QPainter& painter, const QRectF& dirty)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirty, Qt::transparent);
    painter.restore();
    const platform::Size page = m_canvas.frame().size;
    if (page.width > 0 && page.height > 0) {
        const double sx = width() / page.width;
        const double sy = height() / page.height;
        painter.save();
        painter.setClipRect(dirty);
        painter.scale(sx, sy);
        // The painter is already scaled, so the dirty rectangle is divided by the same factors to
        // reach page units: at 1.5, a dirty x of 300 becomes 200.
        m_canvas.drawRect(
            painter, platform::Rect(dirty.x() / sx, dirty.y() / sy, dirty.width() / sx, dirty.height() / sy));
        painter.restore();
    }
    // The page background goes under the objects: the canvas clears what it repaints, so the
    // background is painted apart and laid below.
    ZAMPage* backgroundPage = m_backgroundPage ? m_backgroundPage() : nullptr;
    if (!backgroundPage)
        return;
    const QRect area = dirty.toAlignedRect();
    QImage background(area.size(), QImage::Format_ARGB32_Premultiplied);
    background.fill(Qt::transparent);
    {
        QPainter layer(&background);
        // The layer covers only the dirty area. Shifting by its corner lets the background be laid
        // out for the whole widget, so pieces from separate repaints line up.
        layer.translate(-area.topLeft());
        BackgrounPaintView::paintPageBackground(layer, backgroundPage, QRectF(0, 0, width(), height()));
    }
    painter.save();
    // Destination-over fills in only where the pixels below are clear or partly clear, so it
    // relies on the transparent fill made before the canvas was drawn.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.drawImage(area.topLeft(), background);
    painter.restore();
}

void ZAMCanvasHostWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintInto(painter, QRectF(event->rect()));
}

QImage ZAMCanvasHostWidget::picture()
{
    flushCanvasDisplay();
    // At least one pixel each way, because a QImage of zero width or height is null and cannot be
    // painted on.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintInto(painter, QRectF(0, 0, image.width(), image.height()));
    return image;
}
