#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What a window is to the desktop, beyond its level: window managers place, focus and stack
// windows by it.
enum class WindowRole {
    Standard, // a window laid over another one or a helper of the program (canvas, page list, page controls)
    Main, // a window the user works in and switches to (the whiteboard, the camera)
    ToolBar, // the floating main tool bar
    Panel, // a floating tool panel (sub-panels, loupe, keyboard, camera controls, presentation aids)
    Dialog, // a dialog that asks something (alerts, the settings dialog, choosers)
    Notification, // a passing notice
    Shield, // a window over the whole screen that dims or blocks what lies below a dialog
    Menu, // a pop-up menu
    ToolTip,
    Cursor, // a pen's cursor picture or a dragged picture
};

// How our level order is kept under an EWMH window manager, decided here for every window system
// of X11. A window manager orders the windows it manages itself (by layers, focus and clicks) and
// overrides plain raises, so each window of ours tells it what it is:
// - Menus, tool tips, cursor windows and windows that bypass the window manager are unmanaged
//   (override-redirect), as X11 programs make them; they stay above the managed ones, in our order.
// - Every other window is managed. A window whose family (the window with its child windows, and
//   theirs) stands above level 0 floats above other programs (_NET_WM_STATE_ABOVE); level 0 ones
//   are ordinary windows that other programs' windows may cover.
// - The managed windows of one layer and group form a chain: each one is transient for the managed
//   window of its group directly below it in our order (WM_TRANSIENT_FOR), which window managers
//   keep above it through clicks, focus and raises. A chain starts at each level-0 window that is
//   not a child, and at the first window of the floating layer of each group. So child windows stay above their parents, and each
//   level above the ones below it.
// - A window that asks for full screen and covers exactly one screen is full screen
//   (_NET_WM_STATE_FULLSCREEN); the windows above it are in its chain.
// - The window type follows the role (_NET_WM_WINDOW_TYPE_...): dialogs, notices, menus, tool tips
//   and cursors say so; the tool bar, tool panels and shields are normal windows, since window
//   managers raise a program's toolbar and utility windows together with any window of it, out of
//   our order. The tool bar, shields, notices and windows that cannot become key never take the
//   focus.
// - Only main windows and dialogs are offered to task bars, task switchers and pagers (under their
//   titles); every other window, and every child window, asks to be skipped
//   (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER).
// - A window with its child windows may be a group of its own (the camera): window managers
//   minimise a window with the chain it heads (openbox goes up the chain first), so such a group
//   forms chains of its own, and the program's other windows' chains pass over it. Minimising it
//   leaves the program's other windows shown, and the reverse.
// On top of that, the order is asked for after every change and whenever the window manager
// restacked (see restackRequests): through _NET_RESTACK_WINDOW where supported, else a
// sibling-relative configure request. Without a window manager nothing of this matters and the
// windows are raised in order.
struct ManagedWindowEntry {
    int level = 0; // the window's own level
    int familyLevel = 0; // the level of the top-most window above it in its parent chain (its own when none)
    bool child = false; // it is a child window of another window
    WindowRole role = WindowRole::Standard;
    bool bypassesWindowManager = false;
    bool canBecomeKey = true;
    bool fullScreen = false; // asks for full screen and covers exactly one screen
    // The group the window belongs to: 0 the program's own, else a number of its own for each window
    // family that is a group of its own.
    std::uint64_t group = 0;
};

struct WindowManagerHints {
    bool overrideRedirect = false;
    // The _NET_WM_WINDOW_TYPE atom's name.
    std::string type;
    // The _NET_WM_STATE atoms' names.
    std::vector<std::string> states;
    // The index of the entry this one is transient for; none: not transient.
    std::optional<std::size_t> transientFor;
    bool acceptsFocus = true;
    friend bool operator==(const WindowManagerHints&, const WindowManagerHints&) = default;
};

// The hints of every window, listed back to front as they are to stack.
std::vector<WindowManagerHints> windowManagerHints(const std::vector<ManagedWindowEntry>& backToFront);

// One request of a restack: `window` right above `sibling`.
struct RestackRequest {
    std::uint32_t window = 0;
    std::uint32_t sibling = 0;
    friend bool operator==(const RestackRequest&, const RestackRequest&) = default;
};

// The requests that bring the managed windows `wanted` (back to front) into that order, given the
// window manager's stacking `actual` (back to front, any windows): none when they stand in that
// order already; otherwise each window, from the first one out of place on, right above the one
// before it. Windows `actual` lacks are skipped (not managed yet).
std::vector<RestackRequest> restackRequests(
    const std::vector<std::uint32_t>& wanted, const std::vector<std::uint32_t>& actual);

} // namespace platform
