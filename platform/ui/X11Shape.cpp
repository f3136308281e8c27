// Xlib's extension libraries on Qt's own display: Shape for bounding shapes, XInput 2 for grabs.
#include "platform/ui/X11Support.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/shape.h>

#include <array>

namespace platform::x11 {

namespace {

// Null without a QGuiApplication or when Qt runs on a platform other than X11; callers test for it
// before any Xlib call. The display belongs to Qt, so it is never closed here.
Display* display()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The grab and its release both get the device id here, so that they name the device by the same
// rule.
int masterPointer(Display* x)
{
    int device = 0;
    if (!XIGetClientPointer(x, 0, &device))
        return 2; // the X server's first master pointer
    return device;
}

} // namespace

void setBoundingShape(std::uint32_t window, const std::vector<ShapeRectangle>& rectangles, bool unite)
{
    Display* x = display();
    if (!x || window == 0)
        return;
    std::vector<XRectangle> shape;
    shape.reserve(rectangles.size());
    // X11 rectangles hold 16-bit fields: positions from -32768 to 32767 and sizes up to 65535 pass
    // the casts unchanged.
    for (const ShapeRectangle& rectangle : rectangles)
        shape.push_back(XRectangle {static_cast<short>(rectangle.x), static_cast<short>(rectangle.y),
            static_cast<unsigned short>(rectangle.width), static_cast<unsigned short>(rectangle.height)});
    // An empty list with ShapeSet leaves the window no area at all, while with ShapeUnion it
    // changes nothing. Unsorted promises the server no order among the rectangles.
    XShapeCombineRectangles(x, window, ShapeBounding, 0, 0, shape.data(), static_cast<int>(shape.size()),
        unite ? ShapeUnion : ShapeSet, Unsorted);
    XFlush(x);
}

void clearBoundingShape(std::uint32_t window)
{
    Display* x = display();
    if (!x || window == 0)
        return;
    // Setting no mask removes the shape: the window is its full rectangle again, unlike after an
    // empty list.
    XShapeCombineMask(x, window, ShapeBounding, 0, 0, 0, ShapeSet);
    XFlush(x);
}

bool grabPointer(std::uint32_t window)
{
    Display* x = display();
    if (!x || window == 0)
        return false;
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits {};
    XISetMask(bits.data(), XI_ButtonPress);
    XISetMask(bits.data(), XI_ButtonRelease);
    XISetMask(bits.data(), XI_Motion);
    XIEventMask mask {XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    mask.deviceid = masterPointer(x);
    // Owner events: our own windows keep their events, the rest of the desktop's come here.
    const int status =
        XIGrabDevice(x, mask.deviceid, window, CurrentTime, 0, GrabModeAsync, GrabModeAsync, True, &mask);
    XFlush(x);
    // Any other status is a refusal, such as another client holding the pointer or a window that
    // is not viewable.
    return status == GrabSuccess;
}

bool pointerButtonDown()
{
    Display* x = display();
    if (!x)
        return false;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    // Fails when the pointer is on another X screen than this root; that counts as no button down.
    if (!XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
        return false;
    return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}

void ungrabPointer()
{
    Display* x = display();
    if (!x)
        return;
    // Ungrabbing a device that this client has not grabbed does nothing.
    XIUngrabDevice(x, masterPointer(x), CurrentTime);
    XFlush(x);
}

} // namespace platform::x11
