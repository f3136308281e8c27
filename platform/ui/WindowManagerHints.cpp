#include "platform/ui/WindowManagerHints.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace platform {

namespace {

bool isUnmanaged(const ManagedWindowEntry& entry)
{
    return entry.bypassesWindowManager || entry.role == WindowRole::Menu || entry.role == WindowRole::ToolTip ||
        entry.role == WindowRole::Cursor;
}

// Floating tools and shields are ordinary windows to the window manager: openbox raises every
// tool bar, utility and menu window of a program with any window of it raised, which would take
// them out of our order.
std::string typeName(WindowRole role)
{
    switch (role) {
    case WindowRole::Standard:
    case WindowRole::Main:
    case WindowRole::ToolBar:
    case WindowRole::Panel:
    case WindowRole::Shield: break;
    case WindowRole::Dialog: return "_NET_WM_WINDOW_TYPE_DIALOG";
    case WindowRole::Notification: return "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    case WindowRole::Menu: return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    case WindowRole::ToolTip: return "_NET_WM_WINDOW_TYPE_TOOLTIP";
    case WindowRole::Cursor: return "_NET_WM_WINDOW_TYPE_DND";
    }
    return "_NET_WM_WINDOW_TYPE_NORMAL";
}

// Roles whose windows never want the keyboard, whatever their key rule says.
bool refusesFocus(WindowRole role)
{
    return role == WindowRole::ToolBar || role == WindowRole::Notification || role == WindowRole::Shield;
}

} // namespace

std::vector<WindowManagerHints> windowManagerHints(const std::vector<ManagedWindowEntry>& backToFront)
{
    std::vector<WindowManagerHints> hints(backToFront.size());
    // Each group's chain: its managed window below the current one (none at a chain's start), and
    // whether the chain is in the floating layer.
    struct Chain {
        std::optional<std::size_t> below;
        bool floating = false;
    };
    std::map<std::uint64_t, Chain> chains;
    for (std::size_t index = 0; index < backToFront.size(); ++index) {
        const ManagedWindowEntry& entry = backToFront[index];
        WindowManagerHints& hint = hints[index];
        hint.type = typeName(entry.role);
        hint.overrideRedirect = isUnmanaged(entry);
        hint.acceptsFocus = entry.canBecomeKey && !hint.overrideRedirect && !refusesFocus(entry.role);
        if (hint.overrideRedirect)
            continue;
        Chain& chain = chains[entry.group];
        const bool floating = entry.familyLevel > 0;
        if (floating != chain.floating || (!floating && !entry.child)) {
            chain.floating = floating;
            chain.below.reset();
        }
        hint.transientFor = chain.below;
        chain.below = index;
        if (floating)
            hint.states.emplace_back("_NET_WM_STATE_ABOVE");
        if (entry.fullScreen)
            hint.states.emplace_back("_NET_WM_STATE_FULLSCREEN");
        if (entry.child || (entry.role != WindowRole::Main && entry.role != WindowRole::Dialog)) {
            hint.states.emplace_back("_NET_WM_STATE_SKIP_TASKBAR");
            hint.states.emplace_back("_NET_WM_STATE_SKIP_PAGER");
        }
    }
    return hints;
}

std::vector<RestackRequest> restackRequests(
    const std::vector<std::uint32_t>& wanted, const std::vector<std::uint32_t>& actual)
{
    const std::unordered_set<std::uint32_t> managed(actual.begin(), actual.end());
    std::vector<std::uint32_t> present;
    for (const std::uint32_t window : wanted)
        if (managed.contains(window))
            present.push_back(window);
    const std::unordered_set<std::uint32_t> ours(present.begin(), present.end());
    std::vector<std::uint32_t> order;
    for (const std::uint32_t window : actual)
        if (ours.contains(window))
            order.push_back(window);
    const auto mismatch = std::mismatch(present.begin(), present.end(), order.begin());
    if (mismatch.first == present.end())
        return {};
    std::vector<RestackRequest> requests;
    for (auto index = std::max<std::ptrdiff_t>(1, mismatch.first - present.begin());
         index < static_cast<std::ptrdiff_t>(present.size()); ++index)
        requests.push_back({present[static_cast<std::size_t>(index)], present[static_cast<std::size_t>(index - 1)]});
    return requests;
}

} // namespace platform
