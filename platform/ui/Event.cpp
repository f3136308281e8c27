/*
 * Finds an event's place on the screen by adding its window's frame origin, unflipped.
 */
#include "platform/ui/Event.h"

#include "platform/ui/Window.h"

namespace platform {

Point Event::locationInScreen() const
{
    if (!window)
        return locationInWindow;
    return Point(locationInWindow.x + window->frame().minX(), locationInWindow.y + window->frame().minY());
}

} // namespace platform
