#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/input/InputInjector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Window;

// Kinds of the application's events, numbered as the application's parts know them.
enum class EventType : int {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    KeyDown = 10,
    KeyUp = 11,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

// One input event of the application before it is dispatched. Modifier flags are those of
// EventModifierFlag (Shift, Control, Alt, Super).
struct Event {
    EventType type = EventType::MouseMoved;
    std::uint64_t modifierFlags = 0;
    // The window the event belongs to; none for events outside our windows.
    std::shared_ptr<Window> window;
    // In the window's base coordinates (bottom left, y up); in screen coordinates without a window.
    Point locationInWindow;
    // Key events: the key in the system's key-code vocabulary (0 when it has none) and its text.
    std::uint16_t keyCode = 0;
    std::string characters;
    int clickCount = 0;
    // Mouse events: the number that pairs a press with its release and drags, the X server time of the press
    // (0 when unknown).
    std::int32_t eventNumber = 0;
    // Tablet events: subtype 1 (tablet point) and the vendor-defined values. X's events carry none.
    int subtype = 0;
    std::vector<std::int64_t> vendorDefined;

    bool isMouseDown() const
    {
        return type == EventType::LeftMouseDown || type == EventType::RightMouseDown ||
            type == EventType::OtherMouseDown;
    }
    // The location in screen coordinates.
    Point locationInScreen() const;
};

} // namespace platform
