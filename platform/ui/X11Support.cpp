/*
 * Talks to the X server over Qt's own xcb connection: reads and writes window properties, focus,
 * stacking and geometry, sends requests to the window manager through the root window, and
 * recognises raw events. Without an X11 connection the public functions give an empty, zero or
 * false answer, or do nothing. Questions wait for their reply, which owned() frees; changes are
 * only queued by xcb, so each is followed by a flush. Questions about a list of windows all go out
 * before the first reply is read, which saves a round trip per window. Atom names share one cache,
 * bound to the current connection.
 */
#include "platform/ui/X11Support.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform::x11 {

namespace {

// ICCCM's iconic state in WM_STATE.
constexpr std::uint32_t kIconicState = 3;

// Looked up on each call and never kept, since the connection belongs to Qt and lives with its
// application object. Null without a QGuiApplication or on a platform other than X11.
xcb_connection_t* connection()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root of the first X screen; none if the server lists no screen. The setup data came with the
// connection, so this costs no round trip.
xcb_window_t rootWindow(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Replies of xcb are malloc'ed.
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Ties a reply to std::free. A failed request gives a null reply, for which the deleter is not
// called, so callers only have to test the pointer before reading it.
template <class Reply>
ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

// Atoms do not change while the display is open: each name is asked for once.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    static std::unordered_map<std::string, xcb_atom_t> known;
    static xcb_connection_t* knownFor = nullptr;
    // Another connection may lead to another server, where the same names have other numbers, so
    // the cache starts afresh.
    if (knownFor != connection) {
        known.clear();
        knownFor = connection;
    }
    if (const auto found = known.find(name); found != known.end())
        return found->second;
    // The 0 (only_if_exists) makes the server create a name it does not know yet, so no atom here
    // means that the request failed, not that the name is unused.
    auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failure is not remembered: the next call asks again.
    if (value != XCB_ATOM_NONE)
        known.emplace(name, value);
    return value;
}

std::string atomName(xcb_connection_t* connection, xcb_atom_t value)
{
    auto reply = owned(xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, value), nullptr));
    if (!reply)
        return {};
    // The name in the reply has no terminating null, so its length has to be given.
    return std::string(
        xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// The 32-bit values of a window's property of that type (at most 4096).
std::vector<std::uint32_t> cardinals(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    auto reply = owned(xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, 4096), nullptr));
    // A missing property replies with format 0. One of another type replies without any value
    // bytes, which ends as an empty list below.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes make two values.
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// A client message of the window manager's protocol about the window, sent to the root window.
void sendToWindowManager(
    xcb_connection_t* x, xcb_window_t window, xcb_atom_t type, std::initializer_list<std::uint32_t> data)
{
    // Zeroed first, so that the values a caller does not give are sent as 0. A message of format
    // 32 has room for five values, the most that `data` may hold.
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::size_t index = 0;
    for (const std::uint32_t value : data)
        message.data.data32[index++] = value;
    // Window managers listen for these requests on the root window with the substructure masks;
    // the event names the window concerned in its own field. Nothing is flushed here: the caller
    // does that once after its last message.
    xcb_send_event(x, 0, rootWindow(x), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
}

// The states this layer decides; any other state of a window is left as it is. Modal is never
// wanted: window managers keep a modal window above every window of its program, whatever our
// levels say (the program itself keeps its modal windows' input to them).
constexpr const char* kDecidedStates[] = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_MODAL"};

// The value EWMH reserves in _NET_WM_DESKTOP for a window shown on every desktop.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

} // namespace

bool isAvailable()
{
    return connection() != nullptr;
}

namespace {

// A property of 32-bit values whose first value is the answer.
std::optional<std::uint32_t> firstCardinal(xcb_connection_t* x, xcb_window_t window, const char* name, xcb_atom_t type)
{
    const xcb_atom_t property = atom(x, name);
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    auto reply = owned(xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, 1), nullptr));
    // No answer for a missing property, one of another type or one without a whole 32-bit value.
    // This keeps "not set" apart from a stored 0, which callers such as windowProcessIdentifier()
    // treat on their own.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

} // namespace

// What the window manager publishes as active, which need not be the window holding the server's
// input focus (see inputFocus()). None both when the property is missing and when it says that no
// window is active.
std::uint32_t activeWindow()
{
    xcb_connection_t* x = connection();
    if (!x)
        return XCB_WINDOW_NONE;
    return firstCardinal(x, rootWindow(x), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE);
}

// Asks the server itself, not the window manager. The answer may be the special value for the
// pointer root (1), which is no window; focusIsWithNoWindow() sorts that out.
std::uint32_t inputFocus()
{
    xcb_connection_t* x = connection();
    if (!x)
        return XCB_WINDOW_NONE;
    auto reply = owned(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    return reply ? reply->focus : static_cast<std::uint32_t>(XCB_WINDOW_NONE);
}

bool focusIsWithNoWindow()
{
    xcb_connection_t* x = connection();
    if (!x)
        return false;
    const std::uint32_t focus = inputFocus();
    // Focus on the root window or following the pointer belongs to no program's window either. A
    // failed reply reads as none and so counts as well.
    return focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == rootWindow(x);
}

void setInputFocus(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    // If the window later stops being viewable, the focus goes to its closest viewable ancestor.
    // The server answers with an error for a window that is not viewable now, which is why
    // takeFocusIfViewable() looks first.
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(x);
}

bool giveFocusToPointerRootFrom(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    // The focus is given up only while this very window holds it, so that a window that took it
    // meanwhile keeps it.
    if (!x || window == XCB_WINDOW_NONE || inputFocus() != window)
        return false;
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(x);
    return true;
}

// True means that the focus was asked for, not that it has arrived.
bool takeFocusIfViewable(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return false;
    auto attributes = owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr));
    // Viewable takes more than being mapped: every ancestor, such as a window manager's frame,
    // must be mapped too.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    setInputFocus(window);
    return true;
}

std::optional<std::int64_t> windowProcessIdentifier(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::optional<std::uint32_t> pid = firstCardinal(x, window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    // A process identifier of 0 names no program, so it counts as not set.
    if (!pid || *pid == 0)
        return std::nullopt;
    return static_cast<std::int64_t>(*pid);
}

// The answers stand at the same index as their windows, with 0 where none is known: for two
// windows of which only the second names its process, 812, the result is {0, 812}.
std::vector<std::int64_t> windowProcessIdentifiers(const std::vector<std::uint32_t>& windows)
{
    std::vector<std::int64_t> processes(windows.size(), 0);
    xcb_connection_t* x = connection();
    const xcb_atom_t property = x ? atom(x, "_NET_WM_PID") : xcb_atom_t(XCB_ATOM_NONE);
    if (property == XCB_ATOM_NONE)
        return processes;
    // All asked at once.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const std::uint32_t window : windows)
        cookies.push_back(xcb_get_property(x, 0, window, property, XCB_ATOM_CARDINAL, 0, 1));
    // Replies are read in the order of the requests. A window destroyed meanwhile gives a null
    // reply and keeps its 0.
    for (std::size_t index = 0; index < windows.size(); ++index) {
        auto reply = owned(xcb_get_property_reply(x, cookies[index], nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
            processes[index] = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }
    return processes;
}

// Two questions in a row: the root's active window, then that window's process. No answer if
// either is missing, also when the window goes between the two.
std::optional<std::int64_t> activeWindowProcessIdentifier()
{
    xcb_connection_t* x = connection();
    if (!x)
        return std::nullopt;
    const std::optional<std::uint32_t> active = firstCardinal(x, rootWindow(x), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    return windowProcessIdentifier(*active);
}

std::string startupIdentifier(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return {};
    // The length counts 32-bit units, so up to 1024 bytes are read.
    auto reply = owned(xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, atom(x, "_NET_STARTUP_ID"), atom(x, "UTF8_STRING"), 0, 256), nullptr));
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// An empty identifier leaves the property as it stands; it does not clear it.
void setStartupIdentifier(std::uint32_t window, const std::string& identifier)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE || identifier.empty())
        return;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, atom(x, "_NET_STARTUP_ID"), atom(x, "UTF8_STRING"), 8,
        static_cast<std::uint32_t>(identifier.size()), identifier.data());
    xcb_flush(x);
}

void setOnAllDesktops(std::uint32_t window, bool all)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t desktop = atom(x, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;
    if (all) {
        // The property is what a window manager reads when it starts managing the window; the
        // message below is for a window it manages already.
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
        // A mapped window is moved by its window manager on request (EWMH); without one the
        // property alone holds.
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = desktop;
        message.data.data32[0] = kAllDesktops;
        message.data.data32[1] = 1; // from a normal application
        xcb_send_event(x, 0, rootWindow(x), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&message));
    } else {
        // With no property set, the choice of desktop is left to the window manager when the
        // window is mapped.
        xcb_delete_property(x, window, desktop);
    }
    xcb_flush(x);
}

// The answer may be the all-desktops value that setOnAllDesktops() writes. Desktops count from 0,
// so a window without the property gives no value instead of 0.
std::optional<std::uint32_t> desktopOfWindow(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x)
        return std::nullopt;
    const xcb_atom_t desktop = atom(x, "_NET_WM_DESKTOP");
    auto reply =
        owned(xcb_get_property_reply(x, xcb_get_property(x, 0, window, desktop, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// The children of the root back to front, as the server lists them. They include unmapped windows
// and the frames of a window manager, where clientStackingOrder() lists the clients themselves.
std::vector<std::uint32_t> rootStackingOrder()
{
    xcb_connection_t* x = connection();
    if (!x)
        return {};
    auto reply = owned(xcb_query_tree_reply(x, xcb_query_tree(x, rootWindow(x)), nullptr));
    if (!reply)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return std::vector<std::uint32_t>(children, children + xcb_query_tree_children_length(reply.get()));
}

// The windows under a point of the root, outermost first. Over a client C inside a frame F the
// rounds find F, then C, then nothing, giving {F, C}; over the bare desktop the list is empty.
std::vector<std::uint32_t> windowsAt(int x, int y)
{
    std::vector<std::uint32_t> chain;
    xcb_connection_t* display = connection();
    if (!display)
        return chain;
    const xcb_window_t root = rootWindow(display);
    for (xcb_window_t within = root;;) {
        // The point is translated from the root in each round, so x and y stay in root
        // coordinates. The reply's child is the mapped child of `within` that contains the point.
        // Each level costs a round trip.
        auto reply = owned(xcb_translate_coordinates_reply(display,
            xcb_translate_coordinates(
                display, root, within, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
            nullptr));
        if (!reply || reply->child == XCB_WINDOW_NONE)
            return chain;
        within = reply->child;
        chain.push_back(within);
    }
}

std::optional<std::pair<int, int>> windowOrigin(std::uint32_t window)
{
    xcb_connection_t* display = connection();
    if (!display)
        return std::nullopt;
    // Translating the window's own corner gives its place on the root even inside a frame, where
    // its geometry is relative to the frame: at (5, 25) in a borderless frame at (100, 100) it
    // answers (105, 125).
    auto reply = owned(xcb_translate_coordinates_reply(
        display, xcb_translate_coordinates(display, window, rootWindow(display), 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return std::pair<int, int>(reply->dst_x, reply->dst_y);
}

// Tells the window its present place and size through a sent ConfigureNotify, without moving it,
// in the way ICCCM has window managers do. Nothing is sent if either question fails.
void confirmGeometry(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x)
        return;
    const auto origin = windowOrigin(window);
    auto geometry = owned(xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr));
    if (!origin || !geometry)
        return;
    xcb_configure_notify_event_t notice {};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = window;
    notice.window = window;
    // The position comes from windowOrigin(), because the x and y of the geometry reply are
    // relative to the parent; only the size is taken from that reply.
    notice.x = static_cast<std::int16_t>(origin->first);
    notice.y = static_cast<std::int16_t>(origin->second);
    notice.width = geometry->width;
    notice.height = geometry->height;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
    xcb_flush(x);
}

// No value means that no window manager runs; an empty string means that one runs but gives no
// readable name.
std::optional<std::string> windowManagerName()
{
    xcb_connection_t* x = connection();
    if (!x)
        return std::nullopt;
    const xcb_atom_t check = atom(x, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<std::uint32_t> supporting = cardinals(x, rootWindow(x), check, XCB_ATOM_WINDOW);
    if (supporting.empty() || supporting.front() == XCB_WINDOW_NONE)
        return std::nullopt;
    // A window left by a window manager that ended no longer names itself.
    const std::vector<std::uint32_t> itself = cardinals(x, supporting.front(), check, XCB_ATOM_WINDOW);
    // A live window manager's check window carries the same property pointing at itself. A number
    // that the root still holds from an ended one fails here, as its window is gone or was reused
    // by something else.
    if (itself.empty() || itself.front() != supporting.front())
        return std::nullopt;
    auto name = owned(xcb_get_property_reply(x,
        xcb_get_property(x, 0, supporting.front(), atom(x, "_NET_WM_NAME"), atom(x, "UTF8_STRING"), 0, 256), nullptr));
    if (!name || name->format != 8)
        return std::string();
    return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
}

bool windowManagerSupports(const char* atomName)
{
    xcb_connection_t* x = connection();
    if (!x)
        return false;
    // The list that the window manager puts on the root window; without it nothing counts as
    // supported.
    const std::vector<std::uint32_t> supported = cardinals(x, rootWindow(x), atom(x, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), atom(x, atomName)) != supported.end();
}

// Back to front, as EWMH orders this list. It holds only windows that the window manager manages,
// so menus and other windows that bypass it are missing, unlike in rootStackingOrder().
std::vector<std::uint32_t> clientStackingOrder()
{
    xcb_connection_t* x = connection();
    if (!x)
        return {};
    return cardinals(x, rootWindow(x), atom(x, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
}

std::uint32_t compositingManagerWindow()
{
    xcb_connection_t* x = connection();
    if (!x)
        return 0;
    // A compositing manager owns this selection while it runs, so an owner of 0 means that there
    // is none. S0 stands for screen 0, the one whose root rootWindow() gives.
    auto reply = owned(xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, atom(x, "_NET_WM_CM_S0")), nullptr));
    return reply ? reply->owner : 0;
}

// `type` is the full atom name, such as _NET_WM_WINDOW_TYPE_DOCK, and replaces any list of types
// set before. EWMH wants it set before the window is mapped.
void setWindowType(std::uint32_t window, const std::string& type)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t value = atom(x, type.c_str());
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, atom(x, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &value);
    xcb_flush(x);
}

void setTransientFor(std::uint32_t window, std::uint32_t parent)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    // No parent removes the hint instead of writing a 0, leaving the window like one that never
    // had a parent.
    if (parent == XCB_WINDOW_NONE)
        xcb_delete_property(x, window, XCB_ATOM_WM_TRANSIENT_FOR);
    else
        xcb_change_property(
            x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent);
    xcb_flush(x);
}

std::uint32_t transientFor(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x)
        return 0;
    const std::vector<std::uint32_t> values = cardinals(x, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    return values.empty() ? 0 : values.front();
}

std::vector<std::string> windowStates(std::uint32_t window)
{
    xcb_connection_t* x = connection();
    if (!x)
        return {};
    std::vector<std::string> names;
    // The names come in the order of the property, and each one costs a round trip.
    for (const std::uint32_t value : cardinals(x, window, atom(x, "_NET_WM_STATE"), XCB_ATOM_ATOM))
        names.push_back(atomName(x, value));
    return names;
}

std::vector<std::uint32_t> iconicWindows(const std::vector<std::uint32_t>& windows)
{
    xcb_connection_t* x = connection();
    if (!x)
        return {};
    // ICCCM's WM_STATE: the state first (3: iconic), then the icon window. All asked at once.
    const xcb_atom_t wmState = atom(x, "WM_STATE");
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    // WM_STATE is the type of the property as well as its name, hence the atom twice. One unit is
    // enough, since only the state is wanted and not the icon window.
    for (const std::uint32_t window : windows)
        cookies.push_back(xcb_get_property(x, 0, window, wmState, wmState, 0, 1));
    std::vector<std::uint32_t> iconic;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        auto reply = owned(xcb_get_property_reply(x, cookies[index], nullptr));
        // Windows without the property, such as those no window manager has handled, and windows
        // gone meanwhile do not count as iconic. The result keeps the order of `windows`.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4 &&
            *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == kIconicState)
            iconic.push_back(windows[index]);
    }
    return iconic;
}

// Keeps the order of `windows` and leaves out those that are unmapped, inside an unmapped ancestor
// or already destroyed.
std::vector<std::uint32_t> viewableWindows(const std::vector<std::uint32_t>& windows)
{
    xcb_connection_t* x = connection();
    if (!x)
        return {};
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const std::uint32_t window : windows)
        cookies.push_back(xcb_get_window_attributes(x, window));
    std::vector<std::uint32_t> viewable;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        auto attributes = owned(xcb_get_window_attributes_reply(x, cookies[index], nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            viewable.push_back(windows[index]);
    }
    return viewable;
}

bool isIconic(std::uint32_t window)
{
    return window != XCB_WINDOW_NONE && !iconicWindows({window}).empty();
}

// Brings the decided states in line with `wanted`; names in `wanted` outside that list have no
// effect. A window with ABOVE and STICKY for which only FULLSCREEN is wanted ends with STICKY and
// FULLSCREEN. Once a window is mapped its window manager keeps the property, so `askWindowManager`
// sends requests and leaves the writing to it.
void setWindowStates(std::uint32_t window, bool askWindowManager, const std::vector<std::string>& wanted)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t property = atom(x, "_NET_WM_STATE");
    std::vector<std::uint32_t> states = cardinals(x, window, property, XCB_ATOM_ATOM);
    for (const char* name : kDecidedStates) {
        const xcb_atom_t state = atom(x, name);
        const bool want = std::find(wanted.begin(), wanted.end(), name) != wanted.end();
        const bool has = std::find(states.begin(), states.end(), state) != states.end();
        // Only differences go out: asking again for states the window already has sends the window
        // manager nothing.
        if (want == has)
            continue;
        if (askWindowManager) {
            // _NET_WM_STATE_REMOVE 0, _NET_WM_STATE_ADD 1; source: a normal application.
            sendToWindowManager(x, window, property, {want ? 1u : 0u, state, 0u, 1u});
        }
        // The list follows each change so that the property can be written in one go below; when
        // the window manager is asked, the list is not used further.
        if (want)
            states.push_back(state);
        else
            std::erase(states, state);
    }
    if (!askWindowManager)
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
            static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(x);
}

// Asks the window manager to put the window right above the sibling. `netRestack` chooses between
// the EWMH message and a configure request sent to the root.
void requestRestack(std::uint32_t window, std::uint32_t sibling, bool netRestack)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    if (netRestack) {
        // Source 2 (a pager: the request is the user's order, not a program's wish), detail Above.
        sendToWindowManager(x, window, atom(x, "_NET_RESTACK_WINDOW"), {2u, sibling, XCB_STACK_MODE_ABOVE});
    } else {
        // Takes the form of the event that the server makes for a window manager when a client
        // configures its window. Sent by hand, it can name a sibling inside another frame, where a
        // real configure call would fail because the two have different parents.
        xcb_configure_request_event_t request {};
        request.response_type = XCB_CONFIGURE_REQUEST;
        request.parent = rootWindow(x);
        request.window = window;
        request.sibling = sibling;
        request.stack_mode = XCB_STACK_MODE_ABOVE;
        // Only these two fields count: the zeros left in position and size are no request to move
        // or resize.
        request.value_mask = XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE;
        xcb_send_event(x, 0, rootWindow(x), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&request));
    }
    xcb_flush(x);
}

void bringInFrontOf(std::uint32_t window, std::uint32_t sibling, bool netRestack)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    // Asked as a pager asks for the user (source 2): the window becomes the active window and stands
    // right above the sibling.
    sendToWindowManager(x, window, atom(x, "_NET_ACTIVE_WINDOW"), {2u, XCB_CURRENT_TIME, 0u});
    xcb_flush(x);
    // The restack comes after the activation, since a window manager may raise a window to the
    // very top when it activates it. Without a sibling the activation is all that is asked.
    if (sibling != XCB_WINDOW_NONE)
        requestRestack(window, sibling, netRestack);
}

namespace {

// The front-most child of the root window that shows on the screen (mapped, drawn, on the root's area), other than
// the windows named; none when there is none. The children are asked at once, from the front; once one shows, the
// answers of those behind it are let go unread.
xcb_window_t frontMostShownWindow(
    xcb_connection_t* x, const std::vector<std::uint32_t>& children, const std::vector<std::uint32_t>& others)
{
    // The size of the root sets the bounds for the test of what lies on the screen.
    auto root = owned(xcb_get_geometry_reply(x, xcb_get_geometry(x, rootWindow(x)), nullptr));
    if (!root)
        return XCB_WINDOW_NONE;
    std::vector<xcb_window_t> candidates;
    // The children come back to front, so walking them in reverse puts the front-most candidate
    // first.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (std::find(others.begin(), others.end(), *child) == others.end())
            candidates.push_back(*child);
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    cookies.reserve(candidates.size());
    for (const xcb_window_t candidate : candidates)
        cookies.emplace_back(xcb_get_window_attributes(x, candidate), xcb_get_geometry(x, candidate));
    xcb_window_t found = XCB_WINDOW_NONE;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        // A reply that is never read would stay queued in xcb, so those no longer needed are
        // discarded explicitly.
        if (found != XCB_WINDOW_NONE) {
            xcb_discard_reply(x, cookies[index].first.sequence);
            xcb_discard_reply(x, cookies[index].second.sequence);
            continue;
        }
        auto attribute = owned(xcb_get_window_attributes_reply(x, cookies[index].first, nullptr));
        auto geometry = owned(xcb_get_geometry_reply(x, cookies[index].second, nullptr));
        // The window was destroyed between the listing of the children and this question.
        if (!attribute || !geometry)
            continue;
        // At least one pixel must overlap the root: at x = -200 a window 200 wide ends at 0 and is
        // off the screen, while one 201 wide shows a column.
        const bool onRoot = geometry->x + geometry->width > 0 && geometry->y + geometry->height > 0 &&
            geometry->x < root->width && geometry->y < root->height;
        // Input-only windows can be mapped and viewable but never draw anything, so they do not
        // count as showing.
        if (attribute->map_state == XCB_MAP_STATE_VIEWABLE && attribute->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
            onRoot)
            found = candidates[index];
    }
    return found;
}

} // namespace

void raiseWindows(const std::vector<std::uint32_t>& backToFront)
{
    xcb_connection_t* x = connection();
    if (!x)
        return;
    // Each window goes right above the one before it, the first right above the front-most window that shows, each
    // with its sibling named. A plain raise names as sibling whatever child of the root was on top, maybe an
    // unmapped window; a compositing manager that keeps its own stacking list from those siblings (xfwm4) may hold
    // that one at a stale place and then paints the raised window there, below windows it stands above on the X
    // server (a menu mapped at the top yet never seen).
    const std::vector<std::uint32_t> children = rootStackingOrder();
    // The windows to be raised are left out of the search, as none of them may serve as the
    // sibling for the first step.
    xcb_window_t sibling = frontMostShownWindow(x, children, backToFront);
    // With S in front and {A, B} to raise, A goes right above S and B right above A, which keeps
    // the given order.
    for (const std::uint32_t window : backToFront) {
        if (window == XCB_WINDOW_NONE)
            continue;
        // Only children of the root are siblings; a window elsewhere (in a window manager's frame) is raised alone.
        if (sibling != XCB_WINDOW_NONE && std::find(children.begin(), children.end(), window) != children.end()) {
            // The values must follow the order of their mask bits: the sibling first, then the
            // stack mode.
            const std::uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(x, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
            sibling = window;
        } else {
            // `sibling` stays as it was, because a window that is no child of the root cannot be
            // named as sibling for the next one.
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(x, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    }
    xcb_flush(x);
}

namespace {

// Adds the events to those Qt's connection selects on the root window, keeping what it selected.
void selectOnRoot(std::uint32_t events)
{
    xcb_connection_t* x = connection();
    if (!x)
        return;
    const xcb_window_t root = rootWindow(x);
    auto attributes = owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, root), nullptr));
    // Setting the mask replaces this connection's whole selection on the root, so Qt's own events
    // must be carried over or Qt would stop receiving them. `your_event_mask` holds this
    // connection's selection only, not that of other clients.
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | events;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
}

} // namespace

// Has the server report property changes on the root, the events that isRootPropertyChange()
// recognises.
void watchRootProperties()
{
    selectOnRoot(XCB_EVENT_MASK_PROPERTY_CHANGE);
}

// Has the server report changes to the root's children, the events that rootChildChanged() reads.
void watchRootChildren()
{
    selectOnRoot(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

namespace {

// The event of Qt's connection as an event of this kind (sent ones too), or null for any other kind.
template <typename Event>
const Event* eventOfKind(const void* event, std::uint8_t kind)
{
    // The top bit of the type marks events sent by a client, so it is masked out: 0x96 becomes
    // 0x16 (22), a ConfigureNotify. The cast is unchecked, so `kind` must be the one that belongs
    // to `Event`.
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    return generic && (generic->response_type & 0x7f) == kind ? static_cast<const Event*>(event) : nullptr;
}

} // namespace

// The child of the root that was mapped, unmapped, configured or destroyed. Other events, creation
// and reparenting among them, give 0.
std::uint32_t rootChildChanged(const void* event)
{
    xcb_connection_t* x = connection();
    if (!x)
        return 0;
    const xcb_window_t root = rootWindow(x);
    // The same change can also be reported through the window itself, with the window in the
    // `event` field; only the report made through the root counts. The notice that
    // confirmGeometry() sends is therefore ignored, and so are changes of the root itself.
    const auto child = [root](xcb_window_t event, xcb_window_t window) {
        return event == root && window != root ? window : 0;
    };
    if (const auto* map = eventOfKind<xcb_map_notify_event_t>(event, XCB_MAP_NOTIFY))
        return child(map->event, map->window);
    if (const auto* unmap = eventOfKind<xcb_unmap_notify_event_t>(event, XCB_UNMAP_NOTIFY))
        return child(unmap->event, unmap->window);
    if (const auto* configure = eventOfKind<xcb_configure_notify_event_t>(event, XCB_CONFIGURE_NOTIFY))
        return child(configure->event, configure->window);
    if (const auto* destroy = eventOfKind<xcb_destroy_notify_event_t>(event, XCB_DESTROY_NOTIFY))
        return child(destroy->event, destroy->window);
    return 0;
}

std::uint32_t propertyChangeWindow(const void* event, const char* atomName)
{
    xcb_connection_t* x = connection();
    const auto* change = eventOfKind<xcb_property_notify_event_t>(event, XCB_PROPERTY_NOTIFY);
    // The atom comes from the cache after the first time, so testing every event this way costs no
    // round trip.
    return x && change && change->atom == atom(x, atomName) ? change->window : 0;
}

bool isRootPropertyChange(const void* event, const char* atomName)
{
    xcb_connection_t* x = connection();
    // Other events give 0 from propertyChangeWindow(), which no real root window equals.
    return x && propertyChangeWindow(event, atomName) == rootWindow(x);
}

// Looks at the message type only: it does not matter which window the message names.
bool isClientMessage(const void* event, const char* typeName)
{
    xcb_connection_t* x = connection();
    const auto* message = eventOfKind<xcb_client_message_event_t>(event, XCB_CLIENT_MESSAGE);
    return x && message && message->type == atom(x, typeName);
}

std::vector<RandrOutput> randrOutputs()
{
    xcb_connection_t* x = connection();
    if (!x)
        return {};
    // The "current" form answers with what the server already knows; the plain request may make it
    // probe the hardware, which can be slow.
    auto resources = owned(xcb_randr_get_screen_resources_current_reply(
        x, xcb_randr_get_screen_resources_current(x, rootWindow(x)), nullptr));
    if (!resources)
        return {};
    const xcb_atom_t edidAtom = atom(x, "EDID");
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<RandrOutput> result;
    for (int i = 0; i < count; ++i) {
        auto info = owned(xcb_randr_get_output_info_reply(
            x, xcb_randr_get_output_info(x, outputs[i], resources->config_timestamp), nullptr));
        // An output without a CRTC shows no picture, being disconnected or switched off, so it is
        // left out.
        if (!info || info->crtc == XCB_NONE)
            continue;
        RandrOutput output;
        output.id = outputs[i];
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        // The name has no terminating null, so its length is taken from the reply.
        output.name.assign(name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        if (edidAtom != XCB_ATOM_NONE) {
            // 128 32-bit units: the base block and three extension blocks.
            auto property = owned(xcb_randr_get_output_property_reply(
                x, xcb_randr_get_output_property(x, outputs[i], edidAtom, XCB_ATOM_ANY, 0, 128, 0, 0), nullptr));
            // The EDID is optional: an output without one stays in the list with empty data. The
            // 128 units asked for are at most 512 bytes.
            if (property && property->format == 8) {
                const std::uint8_t* data = xcb_randr_get_output_property_data(property.get());
                output.edid.assign(data, data + xcb_randr_get_output_property_data_length(property.get()));
            }
        }
        result.push_back(std::move(output));
    }
    return result;
}

} // namespace platform::x11
