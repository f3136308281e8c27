#pragma once

// The spotlight's cover: everything dark but a see-through spot (an oval or a rectangle) with a
// 20-point dark-grey rim. Dragging the dark area moves the spot, dragging the rim resizes it about
// the opposite corner; the spot keeps its centre inside the target frame and is never smaller than
// 60 x 60 (outer 100 x 100). Pens over the spot are not taken, and the spot is cut out of the
// window's shape, so the system mouse reaches what lies below it too.
//
// The view is flipped (origin top left, y down) and fills its window, which covers the target
// frame; pen locations are screen coordinates. One pen steers a drag, the one that pressed first
// (held by identity). The system mouse drags with its press, drag and release while the pens are
// not in use or the application is inactive. Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWeakPen.h"

#include "platform/graphics/Geometry.h"

#include <QRegion>

#include <cstdint>
#include <memory>

class ZAMPresentationToolServices;

class ZAMSpotlightView : public ZAMWidgetView, public ZAMVirtualHIDMouseObserving {
public:
    static constexpr double kRimWidth = 20.0;
    static constexpr double kSpotSide = 300.0;
    static constexpr double kMinimumOuterSide = 100.0;
    static constexpr int kOval = 0;
    static constexpr int kRectangle = 1;
    static constexpr std::int32_t kMove = 9;

    // Oval, no spot yet.
    ZAMSpotlightView(const platform::Rect& frame, std::shared_ptr<ZAMPresentationToolServices> services);
    bool isFlipped() const override { return true; }

    int shape() const { return m_shape; }
    void setShape(int shape);
    // The outer rectangle; the spot is this rectangle inset by the rim.
    const platform::Rect& spotRect() const { return m_spotRect; }
    platform::Rect spotInnerRect() const { return m_spotRect.insetBy(kRimWidth, kRimWidth); }
    std::int32_t direction() const { return m_direction; }
    bool isDragging() const { return m_draggingUser.isSet(); }
    // A 300 x 300 spot centred in the target frame (the target screen when both screens are used).
    void setDefault();

    // What the window shows of the view: all but the spot (the whole view for an unknown shape).
    QRegion coverRegion() const;

    // --- Pen-aware protocol -------------------------------------------------------------------
    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenRightDown | PenRightUp | PenMove | PenLeftDrag | PenRightDrag |
            ChangeToArrow;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return m_isInsideSpotlight; }

    // --- System mouse (view coordinates) ------------------------------------------------------
    void mouseDown(platform::Point point);
    void mouseDragged(platform::Point point);
    void mouseUp();

    // --- Geometry steps (view coordinates) ----------------------------------------------------
    bool isInsideSpotlight(platform::Point point) const;
    void setDirection();
    // Where the line from the rectangle's centre through the point meets its oval.
    static platform::Point getOvalPosPoint(platform::Point point, const platform::Rect& rect);
    void resizeGraphicWithDirectionPoint(std::int32_t direction, platform::Point point);
    // Moves the spot by the offset unless its centre would leave the target frame.
    void moveSpotBy(double dx, double dy);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Whether the centre of the rectangle lies inside the target frame moved to the origin.
    bool keepsCentreInside(const platform::Rect& rect) const;
    // A changed spot: redisplay and cut the window's shape again.
    void spotDidChange();
    bool ignoresSystemMouse() const;

    std::shared_ptr<ZAMPresentationToolServices> m_services;
    int m_shape = kOval;
    platform::Rect m_spotRect;
    std::int32_t m_direction = -1;
    platform::Point m_prevPoint;
    platform::Point m_anchor;
    platform::Point m_anchorRatio;
    platform::Size m_originalSize;
    platform::Point m_clickPoint;
    ZAMWeakPen m_draggingUser;
    bool m_isInsideSpotlight = false;
    bool m_mouseDragging = false;
};
