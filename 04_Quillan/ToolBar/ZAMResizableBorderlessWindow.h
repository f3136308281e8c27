#pragma once

// A borderless window that pens and the system mouse move by its inside and resize by its border
// bands. The drag kind is chosen at the press from where it fell; a move keeps the window (or its
// centre, by the move mode) inside the target frame, a resize keeps the opposite edges and the
// minimum size and never exceeds the target frame. Only the pen that pressed first steers (held by
// identity); any pen's release ends the dragging state. The system mouse drags while the pens are
// not in use or the application is inactive, as judged at its press (the press itself activates the
// application a turn later). Locations are screen coordinates. Main thread only.

#include "04_Quillan/Window/ZAMWeakPen.h"
#include "04_Quillan/Window/ZAMWindow.h"
#include "04_Quillan/Window/ZAMWindowGrip.h"

#include <cstdint>
#include <functional>

class ZAMPresentationToolServices;

class ZAMResizableBorderlessWindow : public ZAMBorderlessWindow {
public:
    static constexpr const char* kClassName = "ZAMResizableBorderlessWindow";
    // Drag kinds: the window kit's grip codes, inside the bands a move.
    using enum ZAMWindowGrip::Direction;
    static constexpr ZAMWindowGrip::Direction kMove = ZAMWindowGrip::kInside;
    // Move modes: the whole window, or its centre, stays inside the target frame.
    static constexpr std::int32_t kKeepWindowInside = 0;
    static constexpr std::int32_t kKeepCentreInside = 1;

    ZAMResizableBorderlessWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level,
        std::shared_ptr<ZAMPresentationToolServices> services, bool clear = false);

    void setTopResizableSize(std::int32_t size) { m_t = size; }
    void setBottomResizableSize(std::int32_t size) { m_b = size; }
    void setLeftResizableSize(std::int32_t size) { m_l = size; }
    void setRightResizableSize(std::int32_t size) { m_r = size; }
    void setMinWidth(std::int32_t width) { m_minWidth = width; }
    void setMinHeight(std::int32_t height) { m_minHeight = height; }
    void setMoveMode(std::int32_t mode) { m_moveMode = mode; }
    std::int32_t direction() const { return m_direction; }

    bool isDragging() const { return m_isDragging; }
    void setIsDragging(bool dragging) { m_isDragging = dragging; }
    const platform::Rect& latestFrame() const { return m_latestFrame; }
    void setLatestFrame(const platform::Rect& frame) { m_latestFrame = frame; }
    // The frame changed (a resize): the owner lays its views out.
    void setFrameDidChangeHandler(std::function<void()> handler) { m_frameDidChange = std::move(handler); }

    bool isFlipped() const { return true; }
    bool isOpaque() const { return true; }
    bool acceptsFirstResponder() const { return true; }

    // --- System mouse (screen coordinates) ----------------------------------------------------
    void mouseDown(platform::Point location);
    void mouseDragged(platform::Point location);
    void mouseUp();

    // --- Pen-aware protocol -------------------------------------------------------------------
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;

    // The drag kind of the press point, from the frame at the press.
    void setDirection();
    void moveOrResizeWithPoint(platform::Point point);

private:
    bool ignoresSystemMouse() const;
    void setFrameAndNotify(const platform::Rect& frame);

    std::shared_ptr<ZAMPresentationToolServices> m_services;
    platform::Rect m_originalFrame;
    platform::Point m_originalPoint;
    std::int32_t m_direction = kNone;
    std::int32_t m_l = 0;
    std::int32_t m_r = 0;
    std::int32_t m_t = 0;
    std::int32_t m_b = 0;
    std::int32_t m_minWidth = 0;
    std::int32_t m_minHeight = 0;
    std::int32_t m_moveMode = kKeepWindowInside;
    ZAMWeakPen m_draggingUser;
    bool m_isDragging = false;
    // The system mouse's press was taken.
    bool m_mouseDragging = false;
    platform::Rect m_latestFrame;
    std::function<void()> m_frameDidChange;
};
