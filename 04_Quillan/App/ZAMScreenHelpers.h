#pragma once

// Helpers around screens, windows, the system and synthesized keys that the whole application
// uses. Screens come from platform::ScreenProvider::shared(), keys go out through
// platform::InputInjector::shared(). Coordinates are screen coordinates (origin at the bottom left
// of the first screen, y up) unless a name says otherwise. Main thread only, except the pure
// functions.

#include "platform/graphics/Geometry.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// --- Screens -------------------------------------------------------------------------------------------
// The first screen (the main screen); none without screens.
std::optional<platform::ScreenInfo> firstScreen();
// (x, first screen's height - y): from screen coordinates to global display coordinates and back.
platform::Point CGScreenPointFromNSScreenPoint(platform::Point point);
platform::Point CGScreenPointToNSScreenPoint(platform::Point point);
// The first screen whose frame, one point narrower, holds the point (edges included); else the
// first screen; none without screens. A point at a screen's right edge (x + width) belongs to the
// screen to its right.
std::optional<platform::ScreenInfo> screenAtPoint(platform::Point point);
// Whether every screen has desktops of its own: never on X11.
bool hasSeparateSpaces();
// The system menu bar along the top of the first screen: the Linux desktop has none of ours, so it is
// never visible and frames that leave room for it keep their whole height.
inline bool isMenuBarVisible()
{
    return false;
}
inline double menuBarHeight()
{
    return 0.0;
}

// --- Windows -------------------------------------------------------------------------------------------
// Places the window, size unchanged, centred across the screen with its top at four fifths of the
// screen's height (both coordinates rounded down).
void centeringInScreen(platform::Window& window, const platform::ScreenInfo& screen);

// --- System version ------------------------------------------------------------------------------------
// The system's name and version as os-release's PRETTY_NAME gives it; none when unreadable.
std::optional<std::string> systemVersionString();
// PRETTY_NAME of an os-release text (quotes and escapes removed); none when absent.
std::optional<std::string> prettyNameFromOsRelease(std::string_view text);

// --- Keys and menus ------------------------------------------------------------------------------------
// Posts one synthetic key event. With the function-key modifier (0x800000) the arrows, Delete and
// Return become Home, End, Page Down, Page Up, Forward Delete and keypad Enter, and the modifier is
// removed (X11 has no such modifier to post). Returns 0.
int sendKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags);
// The key code and flags sendKeyEvent posts for the given ones.
std::pair<std::uint16_t, std::uint64_t> functionKeyTranslation(std::uint16_t keyCode, std::uint64_t flags);
// Closes our open pop-up menu, if any.
void safeCancelTracking();
// x in [rect x, rect x + width] and y in [rect y, rect y + height], edges included.
bool NSPointOnRect(platform::Point point, const platform::Rect& rect);
