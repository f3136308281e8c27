#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// One pointer event of the whole desktop as a tap sees it.
struct MouseTapEvent {
    // 1 left press, 2 left release, 3 right press, 4 right release, 5 move, 6 move with the left button held,
    // 7 move with the right button held.
    std::uint32_t type = 0;
    // In the X root window's coordinates (top left of the whole desktop, y down).
    Point location;
    // EventModifierFlag bits of the modifier keys held.
    std::uint64_t flags = 0;
    // The mouse-event number. X has none, so a press carries its X server time and a release or drag the time of
    // that button's last press: the time the application's own press event carries as well. 0 for plain moves and
    // for buttons whose press the tap did not see.
    std::int32_t number = 0;
    // The X server time of the event itself (milliseconds, wrapping); 0 where none is known.
    std::int32_t time = 0;
};

// A listen-only tap on the pointer events of the whole desktop: it sees the events, never changes or holds them.
// A tap is made on a thread that runs an event loop (a RunLoopThread), calls its callback there, and is destroyed
// there; destroying it ends the calls.
class MouseEventTap {
public:
    using Callback = std::function<void(const MouseTapEvent&)>;
    virtual ~MouseEventTap() = default;
};

// Makes a tap on the calling thread; none when none can be made.
using MouseEventTapMaker = std::function<std::unique_ptr<MouseEventTap>(MouseEventTap::Callback)>;

// Taps on XInput2 raw button and motion events of the root window, on a connection of their own to the X server
// of $DISPLAY (or the display given). Buttons 1 and 3, after the pointer mapping, give presses and releases; other
// buttons are ignored. Location and modifiers come from the master pointer at the time the event is read. None
// without an X server or XInput 2.2.
MouseEventTapMaker xinputMouseEventTapMaker(std::string displayName = {});

// Taps that take the events a test feeds, on the thread that made them.
class FakeMouseEventTaps {
public:
    FakeMouseEventTaps();
    ~FakeMouseEventTaps();
    FakeMouseEventTaps(const FakeMouseEventTaps&) = delete;
    FakeMouseEventTaps& operator=(const FakeMouseEventTaps&) = delete;

    MouseEventTapMaker maker();
    // Hands the event to the live tap's callback on the tap's thread and returns once it ran; false without a live
    // tap. Not from the tap's thread.
    bool feed(const MouseTapEvent& event);
    bool feed(std::uint32_t type, Point location, std::uint64_t flags = 0, std::int32_t number = 0)
    {
        return feed(MouseTapEvent {type, location, flags, number});
    }
    // Taps made so far, whether one lives, and the thread of the live one.
    int madeCount() const;
    bool isLive() const;
    std::thread::id liveThread() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform
