#pragma once

// The camera window's frame: the window that pens move and resize by its edges and corners, the
// borderless full-screen window, and the content view that paints the background and the focus
// frame around the image area. Main thread only.

#include "04_Quillan/Window/ZAMWeakPen.h"
#include "04_Quillan/Window/ZAMWindow.h"
#include "04_Quillan/Window/ZAMWindowGrip.h"

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/PenAwareNode.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

// The background of the camera's floating panels: a rounded rectangle filled and framed.
platform::Image roundedPanelPicture(platform::Size size, const QColor& fill, const QColor& frame, double radius);

// The camera window's class: pens grip bands inside its edges (5 points each) to resize it, and are
// taken up to 4 points outside its frame.
class ZAMResizableWindow : public ZAMWindow {
public:
    static constexpr const char* kClassName = "ZAMResizableWindow";
    static constexpr double kHitMargin = 4.0;
    // Grip codes: none, the four corners, the four edges, inside the bands.
    using enum ZAMWindowGrip::Direction;

    ZAMResizableWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level = 0);

    void setTopResizableSize(std::int32_t size) { m_t = size; }
    void setBottomResizableSize(std::int32_t size) { m_b = size; }
    void setLeftResizableSize(std::int32_t size) { m_l = size; }
    void setRightResizableSize(std::int32_t size) { m_r = size; }
    // The smallest size a pen gives the window.
    void setMinWidth(std::int32_t width) { m_minWidth = width; }
    void setMinHeight(std::int32_t height) { m_minHeight = height; }
    std::int32_t minWidth() const { return m_minWidth; }
    std::int32_t minHeight() const { return m_minHeight; }
    std::int32_t direction() const { return m_direction; }
    bool isDragging() const { return m_draggingUser.isSet(); }

    // The window's own minimum and maximum frame sizes (none: unlimited).
    platform::Size minSize() const { return m_minSize; }
    void setMinSize(platform::Size size) { m_minSize = size; }
    std::optional<platform::Size> maxSize() const { return m_maxSize; }
    void setMaxSize(platform::Size size) { m_maxSize = size; }

    // Sets the frame, then tells the handler (the window's controller lays its views out).
    void setFrame(const platform::Rect& frame);
    void setFrameDidChangeHandler(std::function<void()> handler) { m_frameDidChange = std::move(handler); }
    // After the system's resize too.
    void windowDidResize() override
    {
        ZAMWindow::windowDidResize();
        if (m_frameDidChange)
            m_frameDidChange();
    }

    // The target frame that limits a pen's resize; the screen manager's by default.
    void setTargetFrameSource(std::function<platform::Rect()> source) { m_targetFrame = std::move(source); }

    bool isOpaque() const { return true; }

    // --- Pen-aware protocol -------------------------------------------------------------------
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;

    void setDirection();
    void moveOrResizeWithPoint(platform::Point point);

private:
    bool isSystemCursor(const ZAMVirtualHIDMouse& pen) const;

    platform::Rect m_originalFrame;
    platform::Point m_originalPoint;
    std::int32_t m_direction = kNone;
    std::int32_t m_l = 5;
    std::int32_t m_r = 5;
    std::int32_t m_t = 5;
    std::int32_t m_b = 5;
    std::int32_t m_minWidth = 0;
    std::int32_t m_minHeight = 0;
    // The pen holding the drag, by identity.
    ZAMWeakPen m_draggingUser;
    platform::Size m_minSize;
    std::optional<platform::Size> m_maxSize;
    std::function<platform::Rect()> m_targetFrame;
    std::function<void()> m_frameDidChange;
};

// The borderless window of the camera image in full screen; it may become key and main.
class ZAMCameraFullScreenWindow : public ZAMWindow {
public:
    static constexpr const char* kClassName = "ZAMCameraFullScreenWindow";
    // Always borderless, whatever style is asked.
    ZAMCameraFullScreenWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level = 0);
    // With a screen: the asked style less its titled, closable, miniaturizable and resizable bits.
    struct OnScreen {};
    ZAMCameraFullScreenWindow(const platform::Rect& contentRect, std::uint64_t styleMask, OnScreen, int level = 0);
    bool canBecomeMainWindow() const override { return true; }
    // Escape leaves full screen, as the control bar's button does: the presenter is never kept in
    // full screen without a way out when the bar is out of reach.
    bool keyDown(const platform::Event& event) override;
    void setEscapeAction(std::function<void()> action) { m_escapeAction = std::move(action); }

private:
    std::function<void()> m_escapeAction;
};

// The camera window's content: the camera background colour and, around the image area, a 4-point
// frame that is light blue while the camera window has the focus and grey otherwise.
class ZAMCameraWindowContentView : public QWidget, public platform::PenAwareNode {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    explicit ZAMCameraWindowContentView(QWidget* parent = nullptr);
    // The image area's background, whose frame the focus frame surrounds; none: no frame.
    void setScrollBackgroundView(const platform::PenAwareNode* view) { m_scrollBackground = view; }
    void setHasFocus(std::function<bool()> hasFocus) { m_hasFocus = std::move(hasFocus); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const platform::PenAwareNode* m_scrollBackground = nullptr;
    std::function<bool()> m_hasFocus;
};
