#pragma once

// Shields: borderless windows over the whole target frame that dim the screen below a dialog and
// swallow the pens' and the mouse's input there. ZAMShieldWindow makes single shields and keeps the
// number shown, which buttons and the facade consult; ShieldWindow puts up a pair for a dialog or a
// platform panel (a lower shield and a clear sheet host above it), switches the pens to mouse mode
// while it lives and gives the pen mode back when it is closed.
//
// Without a compositing manager a shield shows what ZAMShieldBackdrop says: a dimming shield a
// dimmed picture of the screen taken as it opens, a clear one nothing.
//
// The fade-in runs on the main timer scheduler (an X11 window repaints only while the event loop
// runs): a shield counts and takes input from the moment it is shown and reaches exactly the
// asked alpha after 0.15 s. Main thread only.

#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"

#include <chrono>
#include <memory>

class ZAMShieldBackdrop;

class ZAMShieldWindow {
public:
    static constexpr double kDefaultAlpha = 0.5;
    static constexpr std::chrono::milliseconds kFadeDuration {150};
    static constexpr std::chrono::milliseconds kFadeStep {10};
    // The window style of a shield.
    static constexpr std::uint64_t kShieldStyleMask = 128;

    // A shield over the screen manager's target frame at the level, ordered front; every virtual
    // mouse's buttons are released first. None when the window cannot be made (nothing counted).
    static std::unique_ptr<ZAMBorderlessWindow> showShieldWindowWithLevel(
        int level, const platform::Color& color, double alpha, bool fadeAnimation);
    // Black, alpha 0.5, faded in.
    static std::unique_ptr<ZAMBorderlessWindow> showShieldWindowWithLevel(int level);
    // Starts the linear fade from alpha 0 to maxAlpha over 0.15 s.
    static void fadeIn(ZAMBorderlessWindow& window, double maxAlpha);
    // Closes the shield and lowers the count; none does nothing.
    static void releaseShieldWindow(std::unique_ptr<ZAMBorderlessWindow> window);
    // The number of shields shown.
    static int windowShowCount();
    // What the shield shows; none for another window.
    static const ZAMShieldBackdrop* backdropOfShield(const ZAMBorderlessWindow& shield);
};

class ShieldWindow : public std::enable_shared_from_this<ShieldWindow> {
public:
    // For a dialog at the level: a dimming, faded shield
    // three levels below it and a clear sheet host one level below; pens to mouse mode. The
    // excluded window is not used.
    static std::shared_ptr<ShieldWindow> initAndShowShieldWindowLevel(int level, const platform::Window* excluding);
    // For a platform panel: two clear shields
    // that let clicks through, at the level and one above.
    static std::shared_ptr<ShieldWindow> initAndShowShieldWindowLevelForPrint(
        int level, const platform::Window* excluding);
    ~ShieldWindow();
    ShieldWindow(const ShieldWindow&) = delete;
    ShieldWindow& operator=(const ShieldWindow&) = delete;

    // The sheet host framed for the window (none: the first screen), less a visible menu bar.
    ZAMBorderlessWindow* windowForSheet(const platform::Window* window);
    // Clears the buttons' processing button and gives the pen mode back; the shields stay until the
    // next turn of the run loop, so a caller still in the panel's completion keeps its object (the
    // window system holds the pair meanwhile: it goes before the window system does).
    void closeAndRelease();
    // Moves both shields to the new target frame.
    void screenDidChange(const platform::Notification& notification);
    std::shared_ptr<platform::Window> windowForNumber(std::uint64_t number) const;

    ZAMBorderlessWindow* shieldWindow() const { return m_shieldWindow.get(); }
    ZAMBorderlessWindow* sheetWindow() const { return m_windowForSheet.get(); }
    int savePenMode() const { return m_savePenMode; }

    // ZAMShieldWindow's count of shields shown.
    static int windowShowCount() { return ZAMShieldWindow::windowShowCount(); }
    // Pairs alive now.
    static int pairCount();

private:
    ShieldWindow() = default;
    void observeScreenChanges();

    std::unique_ptr<ZAMBorderlessWindow> m_shieldWindow;
    std::unique_ptr<ZAMBorderlessWindow> m_windowForSheet;
    int m_savePenMode = -1;
    platform::NotificationCenter::Token m_observation = 0;
};
