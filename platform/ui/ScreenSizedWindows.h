#pragma once

#include <QRect>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where a managed window stands on the X server when its frame is exactly one screen and it does not
// ask for full screen. Some window managers take an undecorated window that is exactly a monitor for
// an old-style full-screen window: openbox and xfwm4 raise it into their full-screen layer, above
// every floating window, while it or one of its transient windows has the focus. Under such a window
// manager the
// window is one pixel larger where the extra pixels lie on no screen: one column wider at its right
// edge, else one row taller at its bottom edge (the views inside stay laid out from the top-left
// corner, so the extra column or row is never drawn on a screen). Where a screen lies beyond both
// edges the window stays exactly the screen. Every other geometry is kept as it is.
QRect screenSizedWindowGeometry(const QRect& geometry, const std::vector<QRect>& screens, bool widens);

// Whether the window manager of that name (_NET_SUPPORTING_WM_CHECK's _NET_WM_NAME) takes windows
// exactly a screen's size for full-screen windows.
bool windowManagerTakesScreenSizedWindowsForFullScreen(const std::optional<std::string>& windowManagerName);

} // namespace platform
