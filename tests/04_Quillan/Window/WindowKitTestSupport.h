#pragma once

// The window kit on the shell under test (in-memory windows, one 1920 x 1080 screen, the virtual
// clock, scripted virtual mice): shown ZAMWindows, pens pressing, dragging and releasing at screen
// points, and system mouse events sent to the controls' widgets.

#include "04_Quillan/CursorController/VirtualMouseTestSupport.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <memory>

namespace windowkit_test {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;

class WindowKitTest : public mouse_test::VirtualMouseTest {
protected:
    void TearDown() override
    {
        ZAMButton::resetProcessingButton();
        VirtualMouseTest::TearDown();
    }

    // A shown window of the kind at the content rectangle.
    template <class Kind = ZAMWindow>
    std::unique_ptr<Kind> shown(Rect contentRect, std::uint64_t styleMask = 0)
    {
        auto window = std::make_unique<Kind>(contentRect, styleMask);
        window->window().orderFront();
        return window;
    }

    // A pen's whole stroke: press at `from`, drags through `through`, release at the last point
    // (all screen coordinates); the release is delivered.
    void press(ZAMVirtualHIDMouse& mouse, Point at) { mouse.leftDown(display(at), 0); }
    void drag(ZAMVirtualHIDMouse& mouse, Point at) { mouse.leftDrag(display(at), 0); }
    void release(ZAMVirtualHIDMouse& mouse, Point at)
    {
        mouse.leftUp(display(at), 0);
        advance(100ms);
    }
    void click(ZAMVirtualHIDMouse& mouse, Point at)
    {
        press(mouse, at);
        release(mouse, at);
    }

    // A system mouse event at a point of the widget (top-left coordinates).
    static void sendMouse(QWidget& widget, QEvent::Type type, QPointF at)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }
    static void systemClick(QWidget& widget, QPointF at)
    {
        sendMouse(widget, QEvent::MouseButtonPress, at);
        sendMouse(widget, QEvent::MouseButtonRelease, at);
    }
};

} // namespace windowkit_test
