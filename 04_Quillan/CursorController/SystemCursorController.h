#pragma once

// The system cursor's controller: watches the platform's own pointer with a listen-only event tap on a thread of
// its own and hands its releases, drags and moves to the main thread, where its observers (the virtual-mouse
// controller) hear them; presses come only from the application's own events (handleMouseDownEvent). Releases
// and drags are paired with those presses by the mouse-event number (see platform::MouseTapEvent). The tap hears
// device motion only: a pointer moved by other means (warped) drags unheard, so the drags and the release that the
// application receives for its own press count too (handleMouseTrackingEvent); of the two sources, the first to
// bring a drag of a press steers that press's drags. While the main
// thread is busy, only the newest move or drag of a kind is remembered; a remembered move is delivered 0.2 s after
// the main thread caught up. A window manager that holds a press under a grab of its own (to focus or raise the
// window clicked) hands it on to the application stamped later than the device made it: the tap's press of the
// same place at most kHeldPressAllowance earlier, after the application's previous press, numbers that press then.
// The tap's releases reach the main thread by another way than the application's presses. While the main thread is
// busy, the tap may hear many clicks, on our windows and elsewhere, before the application hands in the first
// press: each press the tap hears waits, with its release, until a press of the application claims it (and ends
// at once) or a later press of the application shows that none will. The tap thread may also hear a release only
// after the application handed in a newer press of its button: the observers' press of that button, released before
// the newer one was made, ends then where they last saw it, and the tap's drags and release of it that follow go.
// The application's own release ends a press whose release the tap has not heard by then.
// Locations are global display coordinates (top left of the main display, y down). Everything but the tap's
// classification runs on the main thread.

#include "platform/graphics/Geometry.h"
#include "platform/input/MouseEventTap.h"
#include "platform/ui/Event.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {
class RunLoopThread;
}

// The observers of the system cursor, called on the main thread (modifier: the event's flags).
class SystemCursorControllerObserving {
public:
    virtual ~SystemCursorControllerObserving() = default;
    virtual void systemCursorMove(platform::Point location, std::uint64_t modifier) = 0;
    virtual void systemCursorLeftDown(platform::Point location, std::uint64_t modifier) = 0;
    virtual void systemCursorLeftUp(platform::Point location, std::uint64_t modifier) = 0;
    virtual void systemCursorLeftDrag(platform::Point location, std::uint64_t modifier) = 0;
    virtual void systemCursorRightDown(platform::Point location, std::uint64_t modifier) = 0;
    virtual void systemCursorRightUp(platform::Point location, std::uint64_t modifier) = 0;
    virtual void systemCursorRightDrag(platform::Point location, std::uint64_t modifier) = 0;
};

// One event on its way to the main thread; immutable.
class SystemEventData {
public:
    using Action = void (SystemCursorControllerObserving::*)(platform::Point, std::uint64_t);

    SystemEventData(platform::Point location, std::uint64_t modifier, Action action)
        : m_location(location), m_modifier(modifier), m_action(action)
    {
    }
    platform::Point location() const { return m_location; }
    std::uint64_t modifierFlag() const { return m_modifier; }
    Action action() const { return m_action; }

private:
    const platform::Point m_location;
    const std::uint64_t m_modifier;
    const Action m_action;
};

// One registered observer (not owned); the event mask is stored and never consulted.
class SystemCursorControllerObserverItem {
public:
    SystemCursorControllerObserving* observer() const { return m_obsever; }
    void setObserver(SystemCursorControllerObserving* observer) { m_obsever = observer; }
    std::uint64_t eventMask() const { return m_eventMask; }
    void setEventMask(std::uint64_t mask) { m_eventMask = mask; }

private:
    SystemCursorControllerObserving* m_obsever = nullptr;
    std::uint64_t m_eventMask = 0;
};

class SystemCursorController {
public:
    // The seven mouse event types.
    static constexpr std::uint64_t kEventMask = 254;
    static constexpr auto kRejectedEventDelay = std::chrono::milliseconds(200);
    // How much later than the device's press a window manager's grab may hand it on, and how near its place.
    static constexpr std::int32_t kHeldPressAllowance = 1000;
    static constexpr double kHeldPressDistance = 16;
    // How many of the tap's presses of a button wait for the application's at most; the oldest go first (presses
    // elsewhere while the application got none).
    static constexpr std::size_t kWaitingTapPressLimit = 1024;

    // Taps made by the maker (the XInput2 tap of the X server by default).
    explicit SystemCursorController(platform::MouseEventTapMaker tapMaker = platform::xinputMouseEventTapMaker());
    ~SystemCursorController();
    SystemCursorController(const SystemCursorController&) = delete;
    SystemCursorController& operator=(const SystemCursorController&) = delete;

    // The first observer starts the tap thread, removing the last one ends it.
    void addObserver(SystemCursorControllerObserving* observer);
    void removeObserver(SystemCursorControllerObserving* observer);
    void startCusrorChase();
    // Ends the tap and joins its thread; events already on their way to the main thread are dropped there.
    void stopCusrorChase();
    bool isChasing() const { return m_mouseTapTargetRunLoop != nullptr; }

    // A press the application received (left or right; others are ignored).
    void handleMouseDownEvent(const platform::Event& event);
    // A drag or release the application received (left or right; others are ignored); it counts only for a press
    // handed in by handleMouseDownEvent, drags only while the tap brought none of that press, and a release of a
    // press without drags only while the tap has not heard that press's release.
    void handleMouseTrackingEvent(const platform::Event& event);

    // Classification of a tap event, on the tap thread.
    void mouseTapProxyTypeEvent(const platform::MouseTapEvent& event);

private:
    struct Alive {};
    // Who brings the drags of the press of a button: none pressed, pressed with no drag yet, the tap, the
    // application, or none after the application brought the release (the tap's release is then one too many).
    enum class DragSource { None, Pressed, Tap, Application, ReleasedByApplication };
    // A press the tap heard before the application handed in its press, and whether the tap heard its release; or
    // a release alone, of a press the tap did not hear (or no longer keeps), which pairs by its number only.
    struct TapPress {
        std::int32_t number = 0;
        platform::Point location;
        bool released = false;
        bool pressHeard = true;
    };
    // The presses of a button as the application and the tap saw them, for pairing the two.
    struct PressPairing {
        // The number the tap's releases and drags of the application's latest press carry: the tap's number once
        // paired, the application's own until then.
        std::int32_t number = 0;
        std::int32_t application = 0;
        std::int32_t previousApplication = 0;
        platform::Point applicationLocation;
        bool applicationPaired = false;
        // Whether the tap heard the release of the application's latest press.
        bool releaseHeard = false;
        // The tap's presses that no press of the application claimed yet, oldest first.
        std::deque<TapPress> waiting;
    };

    // Where, and with which modifiers, the observers last saw a button held: its press or its latest drag.
    struct HeldPress {
        platform::Point location;
        std::uint64_t modifier = 0;
    };

    // With m_lock held, on the tap thread: what the tap's event is for the observers, if it goes to the main thread
    // now; presses and releases of presses the application did not hand in yet wait in the pairing.
    SystemEventData::Action classifyTapEvent(
        std::uint32_t type, std::int32_t number, platform::Point location, std::uint64_t& flags);
    // Whether a drag or release that the tap brought to the main thread goes to the observers (the press numbers
    // as they were when the tap saw it, and as they are now).
    bool takesTapEvent(SystemEventData::Action action, std::int32_t leftPressThen, std::int32_t rightPressThen,
        std::int32_t leftPressNow, std::int32_t rightPressNow);
    // Before a newer press of the button: ends the press that the observers still hold down, where they last saw it.
    void endHeldPress(bool left);
    // Tells the observers still registered.
    void notifyObservers(const SystemEventData& data);

    void startCusrorChaseThread();
    void attachEventTap();
    // The tap's event on its way is done with; a move held back meanwhile follows 0.2 s later.
    void tapEventHandled();
    // Hands the tap's event to the main thread with the press numbers it was classified by.
    void performEventOnMainThreadLocationModifierAction(platform::Point location, std::uint64_t modifier,
        SystemEventData::Action action, std::int32_t time, std::int32_t leftPressThen, std::int32_t rightPressThen);
    void handleEvent(const SystemEventData& data);
    void handleRejectEvent();
    // With m_lock held: pairs the application's latest press, if still unpaired, with the oldest of the tap's
    // waiting presses that is the same press; the tap's releases and drags of it carry the tap's number, which
    // becomes the press's number. The tap's presses made no later than the application's latest press go: a later
    // press of the application pairs only with a later one. Returns the tap's press paired.
    static std::optional<TapPress> claimTapPress(PressPairing& pairing);

    std::vector<SystemCursorControllerObserverItem> m_observers;
    DragSource m_leftDragSource = DragSource::None; // main thread only
    DragSource m_rightDragSource = DragSource::None; // main thread only
    HeldPress m_leftHeld; // main thread only
    HeldPress m_rightHeld; // main thread only
    platform::MouseEventTapMaker m_tapMaker;
    std::unique_ptr<platform::MouseEventTap> m_mouseTap; // made, used and destroyed on the tap thread
    std::unique_ptr<platform::RunLoopThread> m_mouseTapTargetRunLoop; // the tap thread while one runs

    std::recursive_mutex m_lock; // guards the in-flight, held-back and pairing fields below
    bool m_handleTapEvent = false;
    std::uint32_t m_handleEventType = 0;
    bool m_isRejected = false;
    std::uint32_t m_rejectedEventType = 0;
    platform::Point m_rejectedEventLocation;
    std::uint64_t m_rejectedEventFlags = 0;
    PressPairing m_leftPairing;
    PressPairing m_rightPairing;

    // Work queued for the main thread runs only while the controller lives and the tap that sent it still runs.
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
    std::atomic<std::uint64_t> m_chaseGeneration {0};
};
