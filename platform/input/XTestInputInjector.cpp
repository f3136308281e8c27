/*
 * Injects key and mouse events into an X server through the XTest extension, and warps the pointer
 * with a core X request. The public calls take the mutex, fetch the connection, which is opened at
 * first use, queue their requests and flush them. They answer false when there is no connection,
 * or no key for the code.
 */
#include "platform/input/XTestInputInjector.h"

#include "platform/input/InputInjectorKeyCodes.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <cmath>
#include <vector>

namespace platform {

// Owns the display and closes it when the injector goes.
struct XTestInputInjector::Connection {
    Display* display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

struct ModifierKey {
    std::uint64_t flag;
    KeySym keysym;
};

// Pressed in this order around a key event and released in the reverse order.
constexpr std::array kModifierKeys {
    ModifierKey {EventModifierFlag::Shift, XK_Shift_L},
    ModifierKey {EventModifierFlag::Control, XK_Control_L},
    ModifierKey {EventModifierFlag::Alternate, XK_Alt_L},
    ModifierKey {EventModifierFlag::Command, XK_Super_L},
};

// Whether the key of the keycode is held now.
bool isKeyDown(Display* display, KeyCode keycode)
{
    // The server answers with 256 bits, one per keycode: keycode 50 is bit 2 of byte 6.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return (keys[keycode / 8] >> (keycode % 8)) & 1;
}

} // namespace

XTestInputInjector::XTestInputInjector(std::string displayName) : m_displayName(std::move(displayName))
{
}

XTestInputInjector::~XTestInputInjector() = default;

XTestInputInjector::Connection* XTestInputInjector::connection()
{
    // Tried once: after a failure, later calls get null without another attempt. Callers hold
    // m_mutex, which guards both members.
    if (!m_opened) {
        m_opened = true;
        Display* display = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (display && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
            m_connection = std::make_unique<Connection>();
            m_connection->display = display;
        } else if (display) {
            XCloseDisplay(display);
        }
    }
    return m_connection.get();
}

bool XTestInputInjector::postKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags)
{
    const std::optional<std::uint32_t> keysym = keysymForKeyCode(keyCode);
    if (!keysym)
        return false;
    std::lock_guard lock(m_mutex);
    Connection* open = connection();
    if (!open)
        return false;
    Display* display = open->display;
    const KeyCode keycode = XKeysymToKeycode(display, *keysym);
    // Zero means that no key of the current keyboard layout gives this keysym.
    if (keycode == 0)
        return false;
    // Caps Lock without the server's lock state: letters take Shift, or lose it when Shift is given too.
    if ((flags & EventModifierFlag::CapsLock) && *keysym >= XK_a && *keysym <= XK_z)
        flags ^= EventModifierFlag::Shift;
    std::vector<KeyCode> pressed;
    for (const ModifierKey& modifier : kModifierKeys) {
        if (!(flags & modifier.flag))
            continue;
        const KeyCode modifierCode = XKeysymToKeycode(display, modifier.keysym);
        // A modifier already held is left alone, because releasing it afterwards would lift a key
        // that someone else holds down. The key being posted is not pressed as its own modifier
        // either.
        if (modifierCode == 0 || modifierCode == keycode || isKeyDown(display, modifierCode))
            continue;
        XTestFakeKeyEvent(display, modifierCode, True, CurrentTime);
        pressed.push_back(modifierCode);
    }
    XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
    // Modifiers surround this single event, even a key press: Shift with a key down gives Shift
    // down, key down, Shift up.
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
    return true;
}

bool XTestInputInjector::postMouseEvent(MouseEventType type, double x, double y)
{
    std::lock_guard lock(m_mutex);
    Connection* open = connection();
    if (!open)
        return false;
    Display* display = open->display;
    // Screen -1: the coordinates are the root window's of the whole desktop.
    XTestFakeMotionEvent(display, -1, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), CurrentTime);
    // The motion above comes first, so that a press or release happens at the given point.
    switch (type) {
    case MouseEventType::LeftDown: XTestFakeButtonEvent(display, Button1, True, CurrentTime); break;
    case MouseEventType::LeftUp: XTestFakeButtonEvent(display, Button1, False, CurrentTime); break;
    case MouseEventType::RightDown: XTestFakeButtonEvent(display, Button3, True, CurrentTime); break;
    case MouseEventType::RightUp: XTestFakeButtonEvent(display, Button3, False, CurrentTime); break;
    // The motion is the whole event; a drag relies on the button press posted earlier.
    case MouseEventType::Moved:
    case MouseEventType::LeftDragged:
    case MouseEventType::RightDragged: break;
    }
    // Sends the requests without waiting for the server to act on them.
    XFlush(display);
    return true;
}

bool XTestInputInjector::warpPointer(double x, double y)
{
    std::lock_guard lock(m_mutex);
    Connection* open = connection();
    if (!open)
        return false;
    // No source window, and the root as destination, make the coordinates absolute. Halves round
    // away from zero: 10.5 becomes 11.
    XWarpPointer(open->display, 0, DefaultRootWindow(open->display), 0, 0, 0, 0, static_cast<int>(std::lround(x)),
        static_cast<int>(std::lround(y)));
    // A round trip: the pointer is there when this returns.
    XSync(open->display, False);
    return true;
}

} // namespace platform
