#pragma once

// The base of every pen-driven pop-up menu: a borderless window (ZAMMenuWindow) whose content is a
// rounded background view holding the menu's items, and its controller. A pen that opened the menu
// with its button still down keeps tracking the menu (unless another view, the control whose click
// opened it, holds the pen until its release), so it can drag onto an item and release there;
// several pens may hover at once, each highlighting the item under it. A release chooses
// the item under the pen and closes the menu, unless it comes within 0.5 s of the showing (the
// release of the press that opened the menu). Placement keeps the menu inside the screen manager's
// target frame: the point form opens to the lower right of a point, the rectangle form
// (ZAMSubMenuWindowController) beside a control. Subclasses supply hittestMenuButton and
// penExitAll. Locations are screen coordinates (origin bottom left, y up). Main thread only.

#include "04_Quillan/Window/ZAMMenuButton.h"
#include "04_Quillan/Window/ZAMPanelViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/Clock.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class ZAMMenuWindowController;

class ZAMMenuWindow : public ZAMBorderlessWindow {
public:
    static constexpr const char* kClassName = "ZAMMenuWindow";
    ZAMMenuWindow(const platform::Rect& contentRect, ZAMMenuWindowController& controller, int level = 0);

    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenMove | PenLeftDrag | PenRollover | PenTargetDidChange | ChangeToArrow;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penMove(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penRollover(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    // A pen that leaves for another target is over no item any more.
    void penTargetDidChange(ZAMVirtualHIDMouse& pen, ZAMVirtualHIDMouseObserving* target) override;

private:
    ZAMMenuWindowController& m_controller;
};

class ZAMMenuWindowController {
public:
    // A release this soon after the showing chooses nothing.
    static constexpr std::chrono::milliseconds kReleaseDelay {500};
    // The point the menu treats as over no item.
    static platform::Point noPoint() { return {-1.0, -1.0}; }

    explicit ZAMMenuWindowController(const platform::Rect& contentRect, int level = 0);
    virtual ~ZAMMenuWindowController();
    ZAMMenuWindowController(const ZAMMenuWindowController&) = delete;
    ZAMMenuWindowController& operator=(const ZAMMenuWindowController&) = delete;

    ZAMMenuWindow& window() const { return *m_window; }
    ZAMRoundedRectView& backgroundView() const { return *m_backgroundView; }

    // The origin of a menu of the size opened at the point inside the frame: to the lower right
    // with a gap of 5, flipped left or up when it does not fit, never above the frame's top.
    static platform::Point launchPosition(platform::Point point, platform::Size size, const platform::Rect& frame);

    void showWindowWithPoint(platform::Point point, ZAMVirtualHIDMouse* pen);
    virtual void adjustLaunchPosition(platform::Point point);
    virtual void close();
    bool isShown() const { return m_selectedMenuItem.has_value(); }

    // The item at a point in window coordinates; the base has none.
    virtual ZAMMenuButton* hittestMenuButton(platform::Point) { return nullptr; }
    // Removes every item's highlight; the base has no items.
    virtual void penExitAll() {}

    // Records the pen's item (none removes it); NO when it already was that item.
    bool penEnter(const ZAMVirtualHIDMouse& pen, ZAMMenuButton* item);
    ZAMMenuButton* penRolloverModifier(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier);
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier);
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier);

    // The item under each pen, by identifierValue.
    const std::map<std::int64_t, ZAMMenuButton*>& selectedMenuItems() const;

protected:
    // Steps of the showing around the placement.
    void showWindow(ZAMVirtualHIDMouse* pen, const std::function<void()>& place);

private:
    std::unique_ptr<ZAMMenuWindow> m_window;
    std::unique_ptr<ZAMRoundedRectView> m_backgroundView;
    // Present from the showing to the close.
    std::optional<std::map<std::int64_t, ZAMMenuButton*>> m_selectedMenuItem;
    platform::Clock::SteadyTime m_timeOfMenuShown {};
};

// A menu that opens beside a control: above it (horizontal), right of it (child menu) or left of
// it. Outside the whiteboard window mode (2) it is kept inside the target frame.
class ZAMSubMenuWindowController : public ZAMMenuWindowController {
public:
    using ZAMMenuWindowController::ZAMMenuWindowController;

    static platform::Point launchPositionWithRect(const platform::Rect& control, platform::Size size,
        const platform::Rect& frame, bool isHorizontal, bool isChildMenu, bool keepInsideFrame);

    void showWindowWithRect(const platform::Rect& control, ZAMVirtualHIDMouse* pen);
    virtual void adjustLaunchPositionWithRect(const platform::Rect& control);

    bool isHorizontal() const { return m_isHorizontal; }
    void setIsHorizontal(bool horizontal) { m_isHorizontal = horizontal; }
    bool isChildMenu() const { return m_isChildMenu; }
    void setIsChildMenu(bool child) { m_isChildMenu = child; }

private:
    bool m_isHorizontal = false;
    bool m_isChildMenu = false;
};
