/*
 * Delivers desktop-wide mouse events to a callback, either from a real X server or from events
 * that a test feeds in. The X tap owns one connection: its socket watch calls drain, which empties
 * Xlib's queue and passes raw events to handle, which numbers them, asks for the pointer's
 * position and calls back. The fake taps share a locked State with the object that made them, and
 * feed runs the live tap's callback on the tap's own thread. In both, the tap must be destroyed on
 * the thread that made it.
 */
#include "platform/input/MouseEventTap.h"

#include "platform/foundation/RunLoopThread.h"
#include "platform/input/InputInjector.h"

#include <QtGlobal>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <mutex>

namespace platform {

// --- The X tap ---------------------------------------------------------------------------------------------

namespace {

// Bits without a counterpart here, Caps Lock's LockMask among them, are dropped. Mod1 and Mod4 are
// taken as Alt and Super, their usual places: state 0x41 (ShiftMask and Mod4Mask) gives Shift and
// Command.
std::uint64_t modifierFlagsFromXState(int state)
{
    std::uint64_t flags = 0;
    if (state & ShiftMask)
        flags |= EventModifierFlag::Shift;
    if (state & ControlMask)
        flags |= EventModifierFlag::Control;
    if (state & Mod1Mask)
        flags |= EventModifierFlag::Alternate;
    if (state & Mod4Mask)
        flags |= EventModifierFlag::Command;
    return flags;
}

// Takes over the display connection it is given and closes it at the end. The constructor expects
// the raw events to be selected already, and opcode to be the server's number for the XInput
// extension.
class XInputMouseEventTap final : public MouseEventTap {
public:
    XInputMouseEventTap(Display* display, int opcode, Callback callback)
        : m_display(display), m_opcode(opcode), m_root(DefaultRootWindow(display)), m_callback(std::move(callback))
    {
        readPointerMapping();
        m_watch = std::make_unique<SocketWatch>(ConnectionNumber(m_display), [this] { drain(); });
        // Events that Xlib read into its queue during the round trips so far no longer make the
        // socket readable, so the watch alone would leave them lying until the next event. The
        // callback can therefore run before the constructor returns.
        drain();
    }

    ~XInputMouseEventTap() override
    {
        // The watch goes before the connection, since its callback reads from that connection.
        m_watch.reset();
        XCloseDisplay(m_display);
    }

private:
    // What the tap has seen of one logical button; pressTime counts only while held is true.
    struct Button {
        bool held = false;
        std::int32_t pressTime = 0;
    };

    void readPointerMapping()
    {
        std::array<unsigned char, 256> map {};
        const int count = XGetPointerMapping(m_display, map.data(), static_cast<int>(map.size()));
        // X lists the mapping from button 1 on, so button n is at map[n - 1]. Numbers outside the
        // list stand for themselves. With a left-handed mapping of 3, 2, 1, raw button 1 becomes 3
        // and is reported as the right button.
        for (int physical = 0; physical < 256; ++physical)
            m_mapping[physical] = physical >= 1 && physical <= count ? map[physical - 1] : physical;
    }

    void drain()
    {
        // Loops until the queue is empty, because the queries made while handling one event can
        // queue further ones without a new signal from the socket.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            // X sends this to clients without their selecting it, so a mapping changed while the
            // tap lives applies to the button events read after it.
            if (event.type == MappingNotify && event.xmapping.request == MappingPointer) {
                readPointerMapping();
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            // The body of an XInput2 event has to be fetched with XGetEventData and given back
            // with XFreeEventData; when the fetch fails there is nothing to free.
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_display, cookie))
                continue;
            handle(cookie->evtype, *static_cast<const XIRawEvent*>(cookie->data));
            XFreeEventData(m_display, cookie);
        }
    }

    void handle(int kind, const XIRawEvent& raw)
    {
        MouseTapEvent event;
        // Server time is a 32-bit millisecond count, so as a signed number it turns negative after
        // about 24.8 days and later wraps.
        const auto time = static_cast<std::int32_t>(raw.time);
        event.time = time;
        if (kind == XI_RawMotion) {
            // The left button wins when both are held. With left pressed at 5000, a motion at 5040
            // gives type 6, number 5000 and time 5040.
            const Button& held = m_left.held ? m_left : m_right;
            event.type = m_left.held ? 6 : m_right.held ? 7 : 5;
            event.number = held.held ? held.pressTime : 0;
        } else if (kind == XI_RawButtonPress || kind == XI_RawButtonRelease) {
            const int button = raw.detail >= 0 && raw.detail < 256 ? m_mapping[raw.detail] : 0;
            if (button != 1 && button != 3)
                return;
            Button& state = button == 1 ? m_left : m_right;
            const bool press = kind == XI_RawButtonPress;
            // Left gives 1 or 2 and right 3 or 4, the even number being the release.
            event.type = (button == 1 ? 1 : 3) + (press ? 0 : 1);
            if (press)
                state = Button {true, time};
            // Must be read before the release clears the state below. A release whose press was
            // not seen gets 0.
            event.number = press || state.held ? state.pressTime : 0;
            if (!press)
                state = Button {};
        } else {
            return;
        }
        Window root = 0, child = 0;
        double rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        XIButtonState buttons {};
        XIModifierState modifiers {};
        XIGroupState group {};
        // Raw events carry no position or modifier state, so both are asked for here. The button
        // state was updated above, so an event dropped at this point still leaves later drags and
        // releases numbered correctly.
        if (!XIQueryPointer(m_display, raw.deviceid, m_root, &root, &child, &rootX, &rootY, &windowX, &windowY,
                &buttons, &modifiers, &group))
            return;
        XFree(buttons.mask);
        event.location = Point(rootX, rootY);
        // The effective modifiers include latched and locked ones as well as keys physically held.
        event.flags = modifierFlagsFromXState(modifiers.effective);
        m_callback(event);
    }

    Display* m_display;
    int m_opcode;
    Window m_root;
    Callback m_callback;
    std::array<int, 256> m_mapping {};
    Button m_left;
    Button m_right;
    std::unique_ptr<SocketWatch> m_watch;
};

} // namespace

MouseEventTapMaker xinputMouseEventTapMaker(std::string displayName)
{
    return [displayName](MouseEventTap::Callback callback) -> std::unique_ptr<MouseEventTap> {
        Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (!display)
            return nullptr;
        int opcode = 0, firstEvent = 0, firstError = 0;
        int major = 2, minor = 2;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
            XIQueryVersion(display, &major, &minor) != Success) {
            qWarning("The event tap needs XInput 2.2");
            XCloseDisplay(display);
            return nullptr;
        }
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits {};
        XISetMask(bits.data(), XI_RawButtonPress);
        XISetMask(bits.data(), XI_RawButtonRelease);
        XISetMask(bits.data(), XI_RawMotion);
        // Master devices only: with all devices selected, one movement would be reported for the
        // physical device and again for its master. It also makes raw.deviceid a master pointer,
        // which XIQueryPointer needs.
        XIEventMask mask {XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        // Waits until the server has processed the selection, so events from here on are not
        // missed. False keeps those already queued for the constructor's drain.
        XSync(display, False);
        return std::make_unique<XInputMouseEventTap>(display, opcode, std::move(callback));
    };
}

// --- The fake taps -----------------------------------------------------------------------------------------

struct FakeMouseEventTaps::State {
    mutable std::mutex mutex;
    int made = 0;
    // The live tap's callback and the context of its thread.
    const void* live = nullptr;
    // Live is compared as an identity and not dereferenced; callback, context and thread are set
    // and cleared together with it.
    MouseEventTap::Callback callback;
    std::shared_ptr<ThreadContext> context;
    std::thread::id thread;
};

namespace {

// Registers itself as the live tap, replacing an earlier one, and takes the context of the thread
// it is made on.
class FakeMouseEventTap final : public MouseEventTap {
public:
    FakeMouseEventTap(std::shared_ptr<FakeMouseEventTaps::State> state, Callback callback) : m_state(std::move(state))
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->made;
        m_state->live = this;
        m_state->callback = std::move(callback);
        m_state->context = std::make_shared<ThreadContext>();
        m_state->thread = std::this_thread::get_id();
    }
    ~FakeMouseEventTap() override
    {
        // The context goes after the lock is released: a feed holds the context's lock while it
        // takes this one.
        std::shared_ptr<ThreadContext> context;
        std::lock_guard lock(m_state->mutex);
        // A newer tap has taken over, and its entries must stay.
        if (m_state->live != this)
            return;
        m_state->live = nullptr;
        m_state->callback = nullptr;
        context = std::move(m_state->context);
        m_state->thread = {};
    }

private:
    std::shared_ptr<FakeMouseEventTaps::State> m_state;
};

} // namespace

FakeMouseEventTaps::FakeMouseEventTaps() : m_state(std::make_shared<State>())
{
}

FakeMouseEventTaps::~FakeMouseEventTaps() = default;

MouseEventTapMaker FakeMouseEventTaps::maker()
{
    // The maker holds the state itself, so it and its taps can outlive the FakeMouseEventTaps
    // object.
    return [state = m_state](MouseEventTap::Callback callback) -> std::unique_ptr<MouseEventTap> {
        return std::make_unique<FakeMouseEventTap>(state, std::move(callback));
    };
}

bool FakeMouseEventTaps::feed(const MouseTapEvent& event)
{
    std::shared_ptr<ThreadContext> context;
    const void* tap = nullptr;
    {
        std::lock_guard lock(m_state->mutex);
        // Copied out so that the lock is free during the wait below: the tap's thread takes the
        // same lock to run the event.
        context = m_state->context;
        tap = m_state->live;
    }
    if (!context)
        return false;
    bool delivered = false;
    // On the tap's thread, which alone destroys the tap: still live there means live for the whole call.
    context->performAndWait([state = m_state, tap, event, &delivered] {
        MouseEventTap::Callback callback;
        {
            std::lock_guard lock(state->mutex);
            // The tap may have been destroyed or replaced since the event was queued; the event is
            // then dropped and feed answers false.
            if (state->live != tap)
                return;
            callback = state->callback;
        }
        // Called without the lock, so the callback may itself ask for madeCount or isLive.
        callback(event);
        delivered = true;
    });
    return delivered;
}

int FakeMouseEventTaps::madeCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->made;
}

bool FakeMouseEventTaps::isLive() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->live != nullptr;
}

std::thread::id FakeMouseEventTaps::liveThread() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->thread;
}

} // namespace platform
