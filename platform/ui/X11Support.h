#pragma once

#include "platform/foundation/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
// The window's process (_NET_WM_PID); none when the window does not tell.
std::optional<std::int64_t> windowProcessIdentifier(std::uint32_t window);
// The processes of the windows (_NET_WM_PID), asked at once; 0 where a window does not tell.
std::vector<std::int64_t> windowProcessIdentifiers(const std::vector<std::uint32_t>& windows);
// The window's startup identifier (_NET_STARTUP_ID); empty when it has none.
std::string startupIdentifier(std::uint32_t window);
// Writes the startup identifier on one of this program's windows (_NET_STARTUP_ID, UTF8_STRING), as a
// program that a launch reaches does, so that the program that launched it knows the window as its own
// request's; an empty identifier writes nothing.
void setStartupIdentifier(std::uint32_t window, const std::string& identifier);
// The window the window manager calls active (_NET_ACTIVE_WINDOW), and the X server's keyboard
// focus; 0: none.
std::uint32_t activeWindow();
std::uint32_t inputFocus();
// Whether the keyboard focus is with no program's window: none, PointerRoot or the root window (where
// the X server puts the focus that a window lets go, and where the keys follow the pointer).
bool focusIsWithNoWindow();
// Gives the window (one of this program's) the keyboard focus.
void setInputFocus(std::uint32_t window);
// When the window has the keyboard focus, the focus goes to PointerRoot (the keys go to the window
// under the pointer), as it stands before any program takes it. Whether it had the focus.
bool giveFocusToPointerRootFrom(std::uint32_t window);
// Gives the window the keyboard focus now if the X server shows it (a request for an unmapped
// window would fail). Whether it did.
bool takeFocusIfViewable(std::uint32_t window);

// The root window's children from bottom to top of the stack.
std::vector<std::uint32_t> rootStackingOrder();

// The windows that contain the point of the root window, as the X server finds them now (mapped
// windows, their stacking and their input shapes): from the root window's child down to the
// deepest one, which a pointer press there goes to. Empty: the root window itself.
std::vector<std::uint32_t> windowsAt(int x, int y);

// Where the window's top-left corner lies in the root window, as the X server has it now; none when
// the window does not exist.
std::optional<std::pair<int, int>> windowOrigin(std::uint32_t window);

// Tells the window's own client (this program) where the X server has the window now, as window
// managers do with a synthetic ConfigureNotify: Qt takes the position over from it.
void confirmGeometry(std::uint32_t window);

// --- Window managers (EWMH) ----------------------------------------------------------------------
// The name of the running EWMH window manager (_NET_SUPPORTING_WM_CHECK); none without one.
std::optional<std::string> windowManagerName();
// Whether the window manager lists the atom in _NET_SUPPORTED.
bool windowManagerSupports(const char* atomName);
// _NET_CLIENT_LIST_STACKING: the managed windows from bottom to top.
std::vector<std::uint32_t> clientStackingOrder();
// The owner of the compositing manager's selection of the first screen (_NET_WM_CM_S0); 0: none.
std::uint32_t compositingManagerWindow();

// --- Shapes and grabs (X Shape extension, XInput 2) ------------------------------------------------
// A rectangle of a window's shape, in the window's coordinates.
struct ShapeRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The window's bounding shape becomes the rectangles (none: the window shows nothing and takes no
// input), or gains them (`unite`).
void setBoundingShape(std::uint32_t window, const std::vector<ShapeRectangle>& rectangles, bool unite);
// The window is unshaped again: all of its rectangle shows.
void clearBoundingShape(std::uint32_t window);
// Holds the pointer for the window (an active XInput 2 grab of the master pointer): presses and
// moves over this program's windows reach them as before, those over any other window come to
// this one. False when the grab was refused (another client holds the pointer).
bool grabPointer(std::uint32_t window);
void ungrabPointer();
// Whether a button of the pointer is down now, as the X server has it (whichever window has the press).
bool pointerButtonDown();

// _NET_WM_WINDOW_TYPE, by the type atom's name.
void setWindowType(std::uint32_t window, const std::string& type);
// WM_TRANSIENT_FOR; 0 removes it.
void setTransientFor(std::uint32_t window, std::uint32_t parent);
// The window's _NET_WM_STATE becomes `wanted` among ABOVE, FULLSCREEN, SKIP_TASKBAR, SKIP_PAGER and
// MODAL (the others it has stay): requests to the window manager of a mapped window (`askWindowManager`),
// else the property itself (before the window is mapped, or without a window manager).
void setWindowStates(std::uint32_t window, bool askWindowManager, const std::vector<std::string>& wanted);
// The _NET_WM_STATE atoms' names the window has.
std::vector<std::string> windowStates(std::uint32_t window);
// Of the windows, those the X server shows (mapped, with every ancestor mapped).
std::vector<std::uint32_t> viewableWindows(const std::vector<std::uint32_t>& windows);
// Whether the window manager holds the window iconic (WM_STATE); of the windows, those it holds so.
bool isIconic(std::uint32_t window);
std::vector<std::uint32_t> iconicWindows(const std::vector<std::uint32_t>& windows);
// WM_TRANSIENT_FOR of the window; 0: none.
std::uint32_t transientFor(std::uint32_t window);
// Asks the window manager to stack the window right above the sibling: _NET_RESTACK_WINDOW when
// `netRestack`, else a sibling-relative configure request (ICCCM).
void requestRestack(std::uint32_t window, std::uint32_t sibling, bool netRestack);
// Asks the window manager, as a pager does for the user, to bring another program's window in front:
// active, and right above the sibling (none: where the window manager puts it). Nothing of the window's
// own (its states, its layer) is changed.
void bringInFrontOf(std::uint32_t window, std::uint32_t sibling, bool netRestack);
// Raises the windows in turn, the last one on top: the X server's own order, for unmanaged windows
// and windows without a window manager. The first goes right above the front-most window that shows
// on the screen, each next one right above the one before, every sibling named.
void raiseWindows(const std::vector<std::uint32_t>& backToFront);
// Makes the root window report property changes to Qt's connection, beside what Qt selected.
void watchRootProperties();
// Selects on Qt's connection the notices of the root window's children being mapped, unmapped, moved,
// restacked or destroyed (SubstructureNotify), keeping what else it selects.
void watchRootChildren();
// The child of the root window that such a notice is about; 0 for any other event (the root window's own
// notices among them).
std::uint32_t rootChildChanged(const void* event);
// Whether the event of Qt's connection is a change of the root window's property with this name.
bool isRootPropertyChange(const void* event, const char* atomName);
// The window whose property with this name the event of Qt's connection changed; 0: the event is
// no such change.
std::uint32_t propertyChangeWindow(const void* event, const char* atomName);

// Whether the event of Qt's connection is a client message of the type with this name.
bool isClientMessage(const void* event, const char* typeName);

// One RandR output with a mode: its name, id and EDID (empty when it has none).
struct RandrOutput {
    std::string name;
    std::uint32_t id = 0;
    Bytes edid;
};
std::vector<RandrOutput> randrOutputs();

} // namespace platform::x11
