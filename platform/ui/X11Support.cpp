#include "platform/ui/X11Support.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::x11 {

namespace {

xcb_connection_t* connection()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Replies of xcb are malloc'ed.
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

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
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

} // namespace

std::optional<std::int64_t> activeWindowProcessIdentifier()
{
    xcb_connection_t* x = connection();
    if (!x)
        return std::nullopt;
    const std::optional<std::uint32_t> active = firstCardinal(x, rootWindow(x), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::optional<std::uint32_t> pid = firstCardinal(x, *active, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0)
        return std::nullopt;
    return static_cast<std::int64_t>(*pid);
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
        xcb_delete_property(x, window, desktop);
    }
    xcb_flush(x);
}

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

std::vector<RandrOutput> randrOutputs()
{
    xcb_connection_t* x = connection();
    if (!x)
        return {};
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
        if (!info || info->crtc == XCB_NONE)
            continue;
        RandrOutput output;
        output.id = outputs[i];
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        output.name.assign(name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        if (edidAtom != XCB_ATOM_NONE) {
            // 128 32-bit units: the base block and three extension blocks.
            auto property = owned(xcb_randr_get_output_property_reply(
                x, xcb_randr_get_output_property(x, outputs[i], edidAtom, XCB_ATOM_ANY, 0, 128, 0, 0), nullptr));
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
