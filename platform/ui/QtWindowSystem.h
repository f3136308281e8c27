#pragma once

#include "platform/ui/WindowSystem.h"

#include <memory>
#include <optional>

class QWidget;
class QWindow;

namespace platform {

class ScreenProvider;

// Windows as frameless top-level widgets (Qt's xcb platform in the application, offscreen in
// widget tests). Frames convert between screen coordinates and the X root window's through the
// screen provider's display space. The level manager's order goes to the X server as
// WindowManagerHints.h decides: without a window manager our windows are raised in turn; under an
// EWMH window manager each window is told its type, states and the window it is transient for,
// and restacks are asked for after every change and whenever the window manager restacked. Qt's
// own dialogs (file and print dialogs) count as dialogs just above our windows of level 103.
// Click-through windows are transparent for input, clear ones have a translucent background, and
// windows on all desktops set _NET_WM_DESKTOP. Needs a QApplication; main thread only.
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

    // The level at which Qt's own dialogs stand among ours.
    static constexpr int kToolkitDialogLevel = 103;

protected:
    void applyStacking(const std::vector<Window*>& backToFront) override;

private:
    class FocusWatcher;
    class StackingWatcher;
    // Restacks the window manager may undo in a row before the stacking waits for our next change.
    static constexpr int kWindowManagerRestackLimit = 8;
    // Sends hints and order of every shown window to the X server.
    void sendStacking();
    // Sends them on the next turn: the window manager restacked, or a toolkit window came or went.
    void scheduleStacking(bool fromToolkit);
    bool hasWindowManager();

    const ScreenProvider& m_screens;
    std::unique_ptr<FocusWatcher> m_focusWatcher;
    std::unique_ptr<StackingWatcher> m_stackingWatcher;
    std::optional<bool> m_windowManager;
    bool m_netRestack = false;
    bool m_stackingScheduled = false;
    int m_windowManagerRestacks = 0;
};

} // namespace platform
