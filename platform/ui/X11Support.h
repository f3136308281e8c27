#pragma once

#include "platform/foundation/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What platform/ui asks of the X server directly, on Qt's own connection (main thread). Every
// function does nothing (or answers none) when the application does not run on X11, for example
// under the offscreen platform of the tests.
namespace platform::x11 {

// Whether Qt runs on X11.
bool isAvailable();

// Puts the window on all virtual desktops (_NET_WM_DESKTOP 0xFFFFFFFF) or back on the current one.
void setOnAllDesktops(std::uint32_t window, bool all);
// The window's _NET_WM_DESKTOP; none when it is not set.
std::optional<std::uint32_t> desktopOfWindow(std::uint32_t window);

// The process of the active window: _NET_ACTIVE_WINDOW of the root window, then that window's
// _NET_WM_PID; none when either is not set (no window manager, or a client that does not tell).
std::optional<std::int64_t> activeWindowProcessIdentifier();

// The root window's children from bottom to top of the stack.
std::vector<std::uint32_t> rootStackingOrder();

// One RandR output with a mode: its name, id and EDID (empty when it has none).
struct RandrOutput {
    std::string name;
    std::uint32_t id = 0;
    Bytes edid;
};
std::vector<RandrOutput> randrOutputs();

} // namespace platform::x11
