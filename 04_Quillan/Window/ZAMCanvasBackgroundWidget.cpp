/*
 * Paints a page's background across the content of a canvas window and lets mouse events pass
 * through. The page is asked for again at each paint, so a change of page shows only after a
 * repaint. fitToWindow, which the constructor runs too, sizes the widget to the content view, puts
 * it beneath its siblings and requests that repaint.
 */
#include "04_Quillan/Window/ZAMCanvasBackgroundWidget.h"

#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

ZAMCanvasBackgroundWidget::ZAMCanvasBackgroundWidget(ZAMCanvasWindow& window, BackgroundPage backgroundPage)
    : QWidget(window.contentWidget()), m_window(window), m_backgroundPage(std::move(backgroundPage))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fitToWindow();
    show();
}

void ZAMCanvasBackgroundWidget::fitToWindow()
{
    const platform::Size size = m_window.contentView().frame().size;
    setGeometry(0, 0, static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    lower();
    update();
}

void ZAMCanvasBackgroundWidget::paintEvent(QPaintEvent* event)
{
    // The page's background leaves the paper showing where it is clear: it is painted over a clear
    // area, not over what lies behind the widget.
    QPainter painter(this);
    // Source mode replaces the old pixels with clear ones; under source-over a transparent fill
    // would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ZAMPage* page = m_backgroundPage ? m_backgroundPage() : nullptr;
    if (!page)
        return;
    painter.setClipRect(event->rect());
    BackgrounPaintView::paintPageBackground(painter, page, QRectF(0, 0, width(), height()));
}
