#pragma once

// Observing what the window system posts about one window: its centre tells every observer of a
// name, so each observer of one window's moves, key changes or screen changes filters by object.

#include "platform/ui/Window.h"
#include "platform/ui/WindowSystem.h"

#include <functional>
#include <string>
#include <utility>

namespace platform {

// An observer of the window system's notification `name` told only when its object is `window`.
inline NotificationCenter::Token observeWindowNotification(
    const Window& window, std::string name, std::function<void(const Notification&)> handler)
{
    return window.windowSystem().notificationCenter().addObserver(
        std::move(name), [own = &window, handler = std::move(handler)](const Notification& notification) {
            if (notification.object == own)
                handler(notification);
        });
}

// The same, calling the owner's member function that takes no argument.
template <class Owner>
NotificationCenter::Token observeWindowNotification(
    const Window& window, std::string name, Owner* owner, void (Owner::*handler)())
{
    return observeWindowNotification(
        window, std::move(name), [owner, handler](const Notification&) { (owner->*handler)(); });
}

} // namespace platform
