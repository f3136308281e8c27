#pragma once

#include "platform/ui/WindowSystem.h"

#include <memory>

class QWidget;
class QWindow;

namespace platform {

class ScreenProvider;

// Windows as frameless top-level widgets (Qt's xcb platform in the application, offscreen in
// widget tests). Frames convert between screen coordinates and the X root window's through the
// screen provider's display space. The level manager's order is applied by raising the widgets
// back to front; windows above level 0 also ask the window manager to keep them above other
// programs' windows. Click-through windows are transparent for input, clear ones have a
// translucent background, windows past the window manager bypass it, and windows on all desktops
// set _NET_WM_DESKTOP. Needs a QApplication; main thread only.
class QtWindowSystem : public WindowSystem {
public:
    explicit QtWindowSystem(
        const ScreenProvider& screens, NotificationCenter& center = NotificationCenter::defaultCenter());
    ~QtWindowSystem() override;

    // A window on a plain widget.
    [[nodiscard]] std::shared_ptr<Window> createWindow(WindowDescription description) override;
    // A window on the given widget (a widget class of the application that draws the content);
    // the window owns it and sets its window flags.
    [[nodiscard]] std::shared_ptr<Window> createWindowWithWidget(
        WindowDescription description, std::unique_ptr<QWidget> widget);

    // The window whose widget, or whose native window, this is.
    std::shared_ptr<Window> windowForWidget(const QWidget* widget) const;
    std::shared_ptr<Window> windowForQWindow(const QWindow* window) const;

    // The X id of the window's native window (0 without one). Qt may replace the native window
    // (a changed stays-on-top hint): the id is read anew each time.
    static std::uint32_t nativeWindowId(const Window& window);

    bool isActive() const override;
    void activateIgnoringOtherApps() override;
    // This process while active, else 0 (unknown).
    std::int64_t activeApplicationProcessIdentifier() const override;

    const ScreenProvider& screens() const { return m_screens; }

protected:
    void applyStacking(const std::vector<Window*>& backToFront) override;

private:
    class FocusWatcher;
    const ScreenProvider& m_screens;
    std::unique_ptr<FocusWatcher> m_focusWatcher;
};

} // namespace platform
