#pragma once

// What the pen-aware controls share: the screen location and the platform event of a Qt mouse
// event on a widget-backed view, and the window kit's object behind a view's window.

#include "platform/graphics/Geometry.h"
#include "platform/ui/Event.h"
#include "platform/ui/PenAwareNode.h"

class QMouseEvent;
class ZAMVirtualHIDMouse;
class ZAMWindow;

// The event's location in screen coordinates (origin bottom left, y up).
platform::Point screenLocationOfMouseEvent(const platform::PenAwareNode& view, const QMouseEvent& event);
// The event as the application's parts know it (window, location in the window, click count).
platform::Event platformEventOfMouseEvent(
    const platform::PenAwareNode& view, const QMouseEvent& event, platform::EventType type);
// The ZAMWindow of the view's window; none outside one.
ZAMWindow* zamWindowOfView(const platform::PenAwareNode& view);
// A screen point in the view's window's coordinates (unchanged outside a window).
platform::Point windowLocationOfScreenPoint(const platform::PenAwareNode& view, platform::Point screen);
// Whether the pen is a touch contact and another contact of its unit has its left button down.
bool touchSiblingHasButtonDown(const ZAMVirtualHIDMouse& pen);
