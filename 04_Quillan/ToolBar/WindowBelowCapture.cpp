/*
 * Composes the picture of an area in layers: black, the desktop stored by prepare, then our own
 * windows below the given one. A desktop layer exists only after prepare has run with a non-empty
 * area; captureBelow reads the stored desktop and its area but never changes them.
 */
#include "04_Quillan/ToolBar/WindowBelowCapture.h"

#include "04_Quillan/Window/ZAMScreenCapture.h"

#include "platform/ui/WindowSystem.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>

using platform::Rect;

void DesktopWindowBelowCapture::prepare(const Rect& area)
{
    m_preparedArea = area;
    m_desktop.reset();
    if (area.isEmpty())
        return;
    // Turns y from counting down to counting up: with a height of 1080, an area from y 200 to 500
    // gets the origin y 580.
    const Rect onScreen(area.minX(), m_screenHeight - area.maxY(), area.width(), area.height());
    m_desktop = ScreenCaptureAnnotation(true, onScreen);
}

std::optional<platform::Image> DesktopWindowBelowCapture::captureBelow(const platform::Window& window, const Rect& area)
{
    if (area.isEmpty())
        return std::nullopt;
    QImage picture(static_cast<int>(std::ceil(area.width())), static_cast<int>(std::ceil(area.height())),
        QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // The offset keeps the desktop in place when the area has moved since prepare; parts it does
    // not cover stay black.
    if (m_desktop)
        m_desktop->drawInRect(painter,
            Rect(m_preparedArea.minX() - area.minX(), m_preparedArea.minY() - area.minY(), m_preparedArea.width(),
                m_preparedArea.height()));
    // Front to back: the windows after this one lie below it.
    const std::vector<std::shared_ptr<platform::Window>> ordered = window.windowSystem().orderedWindows();
    std::vector<std::shared_ptr<platform::Window>> below;
    bool passed = false;
    for (const auto& each : ordered) {
        if (passed)
            below.push_back(each);
        // Updated after the push, so the window itself is left out; if it is not in the list, no
        // windows are drawn.
        passed = passed || each.get() == &window;
    }
    const Rect wanted(0, 0, area.width(), area.height());
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        QWidget* widget = (*it)->widget();
        const Rect frame = (*it)->frame();
        // The window's place in the picture (y down from the area's top).
        const Rect inArea(
            frame.minX() - area.minX(), m_screenHeight - frame.maxY() - area.minY(), frame.width(), frame.height());
        const Rect part = inArea.intersectionWith(wanted);
        if (!widget || part.isEmpty())
            continue;
        // Only the part inside the area is drawn again.
        const QRect source = part.offsetBy(-inArea.minX(), -inArea.minY()).toQRectF().toAlignedRect();
        const QPixmap drawn = widget->grab(source);
        painter.drawPixmap(QRectF(part.minX(), part.minY(), source.width(), source.height()), drawn,
            QRectF(QPointF(0, 0), QSizeF(drawn.size())));
    }
    // The painter must let go of the image before it is moved away.
    painter.end();
    return platform::Image(std::move(picture));
}
