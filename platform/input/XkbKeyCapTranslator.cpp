/*
 * Finds the text a key types, using an XKB keymap that is either compiled from names or read from
 * an X server. Both factories fill a Keymap and pass it to the private constructor. A lookup then
 * goes from key code to keysym, from keysym to a keycode of the keymap, and through a scratch
 * state to UTF-8. With a server, a socket notifier drains the XKB events, which replace the keymap
 * or the group that the next lookup reads. Lookups and event handling share this data without a
 * lock, so they belong on one thread.
 */
#include "platform/input/XkbKeyCapTranslator.h"

#include "platform/input/InputInjectorKeyCodes.h"

#include <xcb/xcb.h>
// The XKB protocol header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QSocketNotifier>

#include <cstdlib>

namespace platform {

namespace {

// Turns a C release function into a deleter type, so that each handle below is given back through
// its own library call on every return path.
template <class T, void (*Free)(T*)>
struct Release {
    void operator()(T* object) const { Free(object); }
};
using Context = std::unique_ptr<xkb_context, Release<xkb_context, xkb_context_unref>>;
using Map = std::unique_ptr<xkb_keymap, Release<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Release<xkb_state, xkb_state_unref>>;
using Connection = std::unique_ptr<xcb_connection_t, Release<xcb_connection_t, xcb_disconnect>>;

// xcb hands over events allocated with malloc, so they must go back through free and not delete.
struct EventFree {
    void operator()(xcb_generic_event_t* event) const { std::free(event); }
};

// Whether the keycode carries the keysym on the level (any level when none) of the layout.
bool carries(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout,
    std::optional<xkb_level_index_t> level, xkb_keysym_t keysym)
{
    // A keycode without a key in the keymap has 0 levels, so the loop does not run and the answer
    // is false.
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, layout);
    for (xkb_level_index_t at = 0; at < levels; ++at) {
        if (level && at != *level)
            continue;
        // One level may hold several keysyms, and a match with one of them is enough. The array
        // belongs to the keymap and must not be freed.
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, at, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == keysym)
                return true;
    }
    return false;
}

} // namespace

// What one translator looks up in. The order of the fields matters: they are destroyed from the
// last to the first, so the socket watch goes before the connection closes the descriptor it
// watches.
struct XkbKeyCapTranslator::Keymap {
    Context context;
    Map keymap;
    // Scratch state for the lookups.
    State state;
    // The layout group in force. It stays 0 for a keymap made from names and may be beyond the
    // keymap's layouts, so readers must wrap it.
    xkb_layout_index_t group = 0;
    // The server's, when followed.
    Connection connection;
    std::int32_t deviceID = -1;
    // The one event code that all XKB events of this connection share.
    std::uint8_t eventBase = 0;
    std::unique_ptr<QSocketNotifier> watch;

    // Replaces keymap and state together, because a state is bound to the keymap it was made from.
    // The state may come out null, which textForKeyCode checks.
    void take(Map made)
    {
        keymap = std::move(made);
        state.reset(xkb_state_new(keymap.get()));
    }
    // The server's keymap and group now; false when it cannot be had.
    bool readServer()
    {
        // Everything is built aside first, so a failure leaves the keymap and group in use
        // untouched.
        Map made(
            xkb_x11_keymap_new_from_device(context.get(), connection.get(), deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!made)
            return false;
        // This state is made only to learn the current group. The server's pressed modifiers are
        // not taken over, as take makes a fresh state for the lookups.
        State serverState(xkb_x11_state_new_from_device(made.get(), connection.get(), deviceID));
        group = serverState ? xkb_state_serialize_layout(serverState.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
        take(std::move(made));
        return true;
    }
};

XkbKeyCapTranslator::XkbKeyCapTranslator(std::unique_ptr<Keymap> keymap) : m_keymap(std::move(keymap))
{
}

XkbKeyCapTranslator::~XkbKeyCapTranslator() = default;

std::unique_ptr<XkbKeyCapTranslator> XkbKeyCapTranslator::fromNames(const std::string& rules, const std::string& model,
    const std::string& layout, const std::string& variant, const std::string& options)
{
    auto keymap = std::make_unique<Keymap>();
    keymap->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!keymap->context)
        return nullptr;
    // The struct only borrows the strings' pointers, which is enough because it is used for this
    // one call.
    const xkb_rule_names names {rules.c_str(), model.c_str(), layout.c_str(), variant.c_str(), options.c_str()};
    Map made(xkb_keymap_new_from_names(keymap->context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!made)
        return nullptr;
    keymap->take(std::move(made));
    return std::unique_ptr<XkbKeyCapTranslator>(new XkbKeyCapTranslator(std::move(keymap)));
}

std::unique_ptr<XkbKeyCapTranslator> XkbKeyCapTranslator::fromXServer(const std::string& displayName)
{
    auto keymap = std::make_unique<Keymap>();
    keymap->connection.reset(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr));
    // xcb_connect reports failure through an error on the object it returns, not through null, so
    // the error has to be asked for. The failed object is released like a good one.
    if (!keymap->connection || xcb_connection_has_error(keymap->connection.get()))
        return nullptr;
    std::uint8_t errorBase = 0;
    // The extension has to be set up before the device and keymap calls below can be answered.
    if (!xkb_x11_setup_xkb_extension(keymap->connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
            XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &keymap->eventBase,
            &errorBase))
        return nullptr;
    keymap->deviceID = xkb_x11_get_core_keyboard_device_id(keymap->connection.get());
    keymap->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (keymap->deviceID < 0 || !keymap->context || !keymap->readServer())
        return nullptr;

    // A new keyboard, a changed keymap and a changed layout group are announced.
    constexpr std::uint16_t kEvents =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
        XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
        XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    constexpr std::uint16_t kStateParts =
        XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    // The first field of each pair says which details to alter, the second how to set them. For
    // state only the group parts are selected, so pressing Shift alone brings no event.
    xcb_xkb_select_events_details_t details {};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = kStateParts;
    details.stateDetails = kStateParts;
    xcb_xkb_select_events_aux(keymap->connection.get(), static_cast<xcb_xkb_device_spec_t>(keymap->deviceID), kEvents,
        0, 0, kMapParts, kMapParts, &details);
    // xcb only queues the request, so it is pushed out here before waiting for events.
    xcb_flush(keymap->connection.get());

    auto translator = std::unique_ptr<XkbKeyCapTranslator>(new XkbKeyCapTranslator(std::move(keymap)));
    Keymap& made = *translator->m_keymap;
    made.watch =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(made.connection.get()), QSocketNotifier::Read);
    // The raw pointer is valid whenever the handler runs: the translator owns the watch through
    // its Keymap, and the connection ends with the watch.
    XkbKeyCapTranslator* self = translator.get();
    QObject::connect(made.watch.get(), &QSocketNotifier::activated, [self] { self->processServerEvents(); });
    return translator;
}

// Empties the queue in one go, since one wake-up of the socket can stand for several events, and
// announces at most one change for the whole batch. A translator made from names has no connection
// and returns at once.
void XkbKeyCapTranslator::processServerEvents()
{
    Keymap& keymap = *m_keymap;
    if (!keymap.connection)
        return;
    bool changed = false;
    while (std::unique_ptr<xcb_generic_event_t, EventFree> event {xcb_poll_for_event(keymap.connection.get())}) {
        // The top bit marks an event sent by another client and is masked off. With an event base
        // of 85, both 85 and 213 (85 + 128) pass.
        if ((event->response_type & 0x7F) != keymap.eventBase)
            continue;
        // Every XKB event carries its kind in the second byte.
        const std::uint8_t kind = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event.get())->xkbType;
        if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) {
            // readServer stands on the left so that it runs even when an earlier event has already
            // set the flag.
            changed = keymap.readServer() || changed;
        } else if (kind == XCB_XKB_STATE_NOTIFY) {
            const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event.get());
            // The base, latched or locked group can change while the effective one stays the same,
            // and that is no change for the caps.
            if (state->group != keymap.group) {
                keymap.group = state->group;
                changed = true;
            }
        }
    }
    if (xcb_connection_has_error(keymap.connection.get()))
        keymap.watch.reset();
    if (changed)
        layoutDidChange();
}

std::optional<std::string> XkbKeyCapTranslator::textForKeyCode(std::uint16_t keyCode, std::uint32_t modifierState) const
{
    const Keymap& keymap = *m_keymap;
    const std::optional<std::uint32_t> keysym = keysymForKeyCode(keyCode);
    if (!keysym || !keymap.state)
        return std::nullopt;
    xkb_keymap* map = keymap.keymap.get();
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(map);
    // Wraps the group into the keymap's range: group 2 with 2 layouts gives 0. A keymap without
    // layouts skips the division by zero.
    const xkb_layout_index_t group = layouts ? keymap.group % layouts : 0;
    xkb_keycode_t found = XKB_KEYCODE_INVALID;
    // The first pass accepts only level 0, the second any level. If keycode 10 has the keysym on
    // level 1 and keycode 20 has it on level 0, the first pass already settles on 20.
    for (const std::optional<xkb_level_index_t> level :
        {std::optional<xkb_level_index_t>(0), std::optional<xkb_level_index_t>()}) {
        for (xkb_keycode_t keycode = xkb_keymap_min_keycode(map); keycode <= xkb_keymap_max_keycode(map); ++keycode)
            if (carries(map, keycode, group, level, *keysym)) {
                found = keycode;
                break;
            }
        if (found != XKB_KEYCODE_INVALID)
            break;
    }
    if (found == XKB_KEYCODE_INVALID)
        return std::nullopt;

    const struct {
        std::uint32_t bit;
        const char* name;
    } modifiers[] = {{0x2, XKB_MOD_NAME_SHIFT}, {0x4, XKB_MOD_NAME_CAPS}, {0x10, XKB_MOD_NAME_CTRL}, {0x40, "Mod5"}};
    xkb_mod_mask_t mask = 0;
    for (const auto& modifier : modifiers) {
        // The index depends on the keymap, so it is looked up by name, and a modifier the keymap
        // lacks is ignored. For 0x42, with Shift at index 0 and Mod5 at index 7, the mask is 1 +
        // 128 = 129.
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(map, modifier.name);
        if ((modifierState & modifier.bit) && index != XKB_MOD_INVALID)
            mask |= xkb_mod_mask_t {1} << index;
    }
    xkb_state* state = keymap.state.get();
    // Sets all parts of the state anew, so nothing remains from the lookup before. The group goes
    // in as the locked layout.
    xkb_state_update_mask(state, mask, 0, 0, 0, 0, group);
    char text[64] = {};
    const int length = xkb_state_key_get_utf8(state, found, text, sizeof text);
    // The length excludes the closing zero and tells the size needed even if the text was cut: 63
    // bytes fit, 64 do not. Zero means that the key gives no text.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text)
        return std::nullopt;
    // Checking single bytes is enough for UTF-8, whose multi-byte characters use only bytes from
    // 0x80 up. Tab (0x09) is turned away, while é (0xC3 0xA9) passes.
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return std::nullopt;
    }
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace platform
