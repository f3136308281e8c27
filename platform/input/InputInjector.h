#pragma once

#include "platform/foundation/ScopedInstallation.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// Modifier flags of synthesized and received key and mouse events.
namespace EventModifierFlag {
// Caps Lock in force: letters come in upper case.
inline constexpr std::uint64_t CapsLock = 0x10000;
inline constexpr std::uint64_t Shift = 0x20000;
inline constexpr std::uint64_t Control = 0x40000;
// Alt, the key the key-code vocabulary calls Option.
inline constexpr std::uint64_t Alternate = 0x80000;
// Super (the Windows key), the key the key-code vocabulary calls Command.
inline constexpr std::uint64_t Command = 0x100000;
inline constexpr std::uint64_t Function = 0x800000;
// Shift, Control, Alt and Super.
inline constexpr std::uint64_t KeyModifiers = Shift | Control | Alternate | Command;
} // namespace EventModifierFlag

// Pointer events the injector posts: moves (with or without a button held) and presses and releases of the left
// and right buttons.
enum class MouseEventType { Moved, LeftDown, LeftUp, RightDown, RightUp, LeftDragged, RightDragged };

// Synthesized input for other programs and our own windows. Keys are given in the system's
// key-code vocabulary (the virtual key codes the application's parts use: 116 Page Up, 121 Page
// Down, 53 Escape, 0 "a", ...; see InputInjectorKeyCodes.h). The real injector posts through XTest
// to the X server; tests install a RecordingInputInjector. Any thread.
class InputInjector {
public:
    virtual ~InputInjector() = default;

    // Posts one key press or release with the modifiers of `flags` held for it (Shift, Control,
    // Alt, Super; Caps Lock turns the case of letters; other bits are ignored). False when the key has no counterpart on the keyboard
    // or nothing could be posted.
    virtual bool postKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags) = 0;

    // Moves the pointer to (x, y) in the X root window's coordinates (top left of the whole desktop, y down) and,
    // for a button event, presses or releases the button there; dragged events move with the button held. Pressure,
    // proximity and tablet fields have no counterpart. False when nothing could be posted.
    virtual bool postMouseEvent(MouseEventType type, double x, double y) = 0;
    // Moves the pointer to (x, y) in the X root window's coordinates without any event (no motion is reported to
    // other programs as input). False when it could not be moved.
    virtual bool warpPointer(double /*x*/, double /*y*/) { return false; }

    // The injector in use: the one installed (XTest in the application), else one that posts
    // nothing and answers false.
    static InputInjector& shared();
    static void setShared(InputInjector* injector);
};

// Records what it is asked to post, in order.
class RecordingInputInjector : public InputInjector {
public:
    struct KeyEvent {
        std::uint16_t keyCode = 0;
        bool down = false;
        std::uint64_t flags = 0;
        friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
    };

    struct MouseEvent {
        MouseEventType type = MouseEventType::Moved;
        double x = 0, y = 0;
        friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
    };

    bool postKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags) override;
    bool postMouseEvent(MouseEventType type, double x, double y) override;
    bool warpPointer(double x, double y) override;
    std::vector<KeyEvent> keyEvents() const;
    std::vector<MouseEvent> mouseEvents() const;
    // The points the pointer was warped to.
    std::vector<std::pair<double, double>> warps() const;

private:
    mutable std::mutex m_mutex;
    std::vector<KeyEvent> m_keyEvents;
    std::vector<MouseEvent> m_mouseEvents;
    std::vector<std::pair<double, double>> m_warps;
};

// Installs a injector as InputInjector::shared() for the lifetime of the object.
using ScopedInputInjector = ScopedInstallation<InputInjector, &InputInjector::setShared>;

} // namespace platform
