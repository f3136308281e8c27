/*
 * Turns Qt mouse events on pen-aware views into the application's own points and events. A widget
 * point is first converted to the screen and from there into the window, so an event's window
 * location rests on the screen conversion. The other helpers look at the sibling contacts of a
 * touch pen and at the kit's window behind a view.
 */
#include "04_Quillan/Window/ZAMControlSupport.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QMouseEvent>

platform::Point screenLocationOfMouseEvent(const platform::PenAwareNode& view, const QMouseEvent& event)
{
    const QPointF local = event.position();
    const double height = view.bounds().height();
    // Qt counts y down from the top, so an unflipped view needs it mirrored: in a view 100 high, y
    // 30 becomes 70.
    return view.convertPointToScreen(platform::Point(local.x(), view.isFlipped() ? local.y() : height - local.y()));
}

platform::Point windowLocationOfScreenPoint(const platform::PenAwareNode& view, platform::Point screen)
{
    const platform::Window* window = view.window();
    return window ? platform::Point(screen.x - window->frame().minX(), screen.y - window->frame().minY()) : screen;
}

platform::Event platformEventOfMouseEvent(
    const platform::PenAwareNode& view, const QMouseEvent& event, platform::EventType type)
{
    platform::Event translated;
    translated.type = type;
    // isMouseDown() reads the type, which therefore has to be set before the click count.
    translated.clickCount = translated.isMouseDown() ? 1 : 0;
    if (platform::Window* window = view.window())
        translated.window = window->shared_from_this();
    translated.locationInWindow = windowLocationOfScreenPoint(view, screenLocationOfMouseEvent(view, event));
    return translated;
}

bool touchSiblingHasButtonDown(const ZAMVirtualHIDMouse& pen)
{
    if (pen.deviceType() != ZAMVirtualHIDMouseInterface::kDeviceTypeTouch)
        return false;
    // The list may contain the pen itself, whose own button must not count as another contact's.
    for (const ZAMVirtualHIDMouse* sibling : pen.siblingMice())
        if (sibling != &pen && (sibling->buttonState() & 1))
            return true;
    return false;
}

ZAMWindow* zamWindowOfView(const platform::PenAwareNode& view)
{
    return ZAMWindow::fromWindow(view.window());
}
