#pragma once

// The small views that frame a page: the status strip along the bottom of the whiteboard window,
// the grey area around the page, the page background under the canvas window, and a title strip
// and resize edges that pens drag to move and resize a borderless window (the web-page windows).
// Each is a widget of its window and a node of its view tree; the pen-aware ones take locations
// in screen coordinates. Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"

#include "platform/graphics/Geometry.h"
#include "platform/ui/PenAwareNode.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class ZAMPage;

// A widget that is also a view node; its frame is the widget's geometry.
class ZAMWidgetView : public QWidget, public platform::PenAwareNode {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    explicit ZAMWidgetView(const platform::Rect& frame);

protected:
    // Draws the rectangle of the view's own coordinates (top left, y down).
    virtual void drawRect(QPainter& painter, const QRectF& rect) = 0;
    void paintEvent(QPaintEvent* event) override;
};

// The 16-point strip along the bottom of the whiteboard window.
class ZAMStatusView : public ZAMWidgetView {
public:
    static constexpr double kHeight = 16.0;
    explicit ZAMStatusView(const platform::Rect& frame);
    bool hasShadow() const { return m_hasShadow; }
    // The caller redraws.
    void setHasShadow(bool shadow) { m_hasShadow = shadow; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    bool m_hasShadow = true;
};

// The area of the edit window around the page: grey, or clear in annotation mode.
class ZAMBackgroundView : public ZAMWidgetView {
public:
    explicit ZAMBackgroundView(const platform::Rect& frame);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    bool m_transparent = false;
};

// The page background under the canvas window, drawn by the shown page's background painter.
class BackgrounPaintView : public ZAMWidgetView {
public:
    using PageSource = std::function<ZAMPage*()>;
    BackgrounPaintView(const platform::Rect& frame, PageSource currentPage);
    bool isFlipped() const override { return true; }
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    // Paints the page's background into the painter, scaled to the target, on white paper.
    static void paintPageBackground(QPainter& painter, ZAMPage* page, const QRectF& target);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    PageSource m_currentPage;
    bool m_transparent = false;
};

// A title strip that moves its window with the pen that presses it. Its top never rises above the
// visible frame of the window's screen; the pen's own path is followed, so the window comes back
// at once when the pen does.
class ZAMTitlebarView : public ZAMWidgetView, public ZAMVirtualHIDMouseObserving {
public:
    explicit ZAMTitlebarView(const platform::Rect& frame);
    bool isFlipped() const override { return true; }
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }

    std::uint32_t answeredOperations() const override { return PenLeftDown | PenLeftUp | PenLeftDrag | ChangeToArrow; }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

    // The press and drag steps on their own (screen coordinates).
    void beginMove(platform::Point location);
    void moveTo(platform::Point location);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    platform::Point m_startPoint;
    platform::Point m_startOrigin;
    int m_position = 0;
};

// An edge or corner that resizes its window with the pen or the system mouse that presses it, within
// the window's size limits.
class ZAMResizeView : public ZAMWidgetView, public ZAMVirtualHIDMouseObserving {
public:
    enum Type : std::uint64_t { Top = 0, Bottom = 1, Left = 2, Right = 3, BottomRight = 4 };
    static constexpr const char* kWillPenLeftDownNotification = "ZAMResizeViewWillPenLeftDownNotification";
    static constexpr const char* kDidPenLeftUpNotification = "ZAMResizeViewDidPenLeftUpNotification";
    // Both are posted with the view as object; nothing observes them.

    ZAMResizeView(const platform::Rect& frame, std::uint64_t type);
    std::uint64_t type() const { return m_type; }
    // The window's size limits; none: no limit.
    void setSizeLimits(platform::Size minSize, platform::Size maxSize)
    {
        m_minSize = minSize;
        m_maxSize = maxSize;
    }
    platform::Size fitinWindowSizeRange(platform::Size size) const;

    std::uint32_t answeredOperations() const override { return PenLeftDown | PenLeftUp | PenLeftDrag | ChangeToArrow; }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

    void beginResize(platform::Point location);
    // The frame the window gets for the location, from the frame at the press.
    platform::Rect resizedFrame(platform::Point location) const;
    void resizeTo(platform::Point location);

protected:
    // With a compositing manager the edge is an invisible band along the window's border. Without one
    // the X server sends presses only where a window shows, and a clear window shows only what it
    // draws: the band is drawn in the title strip's colour, a frame around the window.
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::uint64_t m_type;
    bool m_systemMouseResizing = false;
    // Where the system mouse pressed, in the root window's coordinates (y down).
    QPointF m_systemPressGlobal;
    platform::Point m_startPoint;
    platform::Rect m_startFrame;
    platform::Size m_minSize;
    platform::Size m_maxSize {1e9, 1e9};
};

// The top of the visible frame of the screen that holds the window's origin; none without screens.
double visibleTopOfWindowScreen(const platform::Window& window);
