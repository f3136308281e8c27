#pragma once

// The picture of what lies below one of our windows in an area of the screen. Without a
// compositing manager X11 cannot picture the windows below a window, and a screen grab would show
// that window itself; so the desktop (other programs' windows) is captured once, before the window
// shows, without our canvas, loupe and camera windows, and every picture then draws our own
// windows below the window live over it, back to front. Other programs' windows show as they were
// at that capture. Areas are in global display coordinates (origin at the top left of the target
// frame, y down). Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

#include <optional>

class WindowBelowCapture {
public:
    virtual ~WindowBelowCapture() = default;
    // Before the window shows: takes what the later pictures need of the screen as it is now.
    virtual void prepare(const platform::Rect& area) = 0;
    // The area as composed from what lies below the window; none when nothing could be pictured.
    virtual std::optional<platform::Image> captureBelow(const platform::Window& window, const platform::Rect& area) = 0;
};

// The desktop through the capture backend, our windows through their widgets.
class DesktopWindowBelowCapture : public WindowBelowCapture {
public:
    // `screenHeight`: the height against which display coordinates turn into screen coordinates.
    explicit DesktopWindowBelowCapture(double screenHeight) : m_screenHeight(screenHeight) {}
    void prepare(const platform::Rect& area) override;
    std::optional<platform::Image> captureBelow(const platform::Window& window, const platform::Rect& area) override;

private:
    double m_screenHeight;
    platform::Rect m_preparedArea;
    std::optional<platform::Image> m_desktop;
};
