#include "OtherXClient.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

Display* display(void* handle)
{
    return static_cast<Display*>(handle);
}

} // namespace

OtherXClient::OtherXClient() : m_display(XOpenDisplay(nullptr))
{
}

OtherXClient::~OtherXClient()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

std::uint32_t OtherXClient::rootWindow() const
{
    Display* x = display(m_display);
    return x ? static_cast<std::uint32_t>(DefaultRootWindow(x)) : 0;
}

int OtherXClient::grabPointerAnswer()
{
    Display* x = display(m_display);
    if (!x)
        return -1;
    const int answer = XGrabPointer(x, DefaultRootWindow(x), False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
        GrabModeAsync, None, None, CurrentTime);
    if (answer == GrabSuccess)
        XUngrabPointer(x, CurrentTime);
    XSync(x, False);
    return answer;
}

QRegion OtherXClient::shape(std::uint32_t window, int kind)
{
    Display* x = display(m_display);
    if (!x)
        return {};
    int count = 0;
    int ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(x, window, kind, &count, &ordering);
    QRegion region;
    for (int index = 0; index < count; ++index)
        region += QRect(rectangles[index].x, rectangles[index].y, rectangles[index].width, rectangles[index].height);
    if (rectangles)
        XFree(rectangles);
    return region;
}

QRegion OtherXClient::boundingShape(std::uint32_t window)
{
    return shape(window, ShapeBounding);
}

QRegion OtherXClient::inputShape(std::uint32_t window)
{
    return shape(window, ShapeInput);
}

void OtherXClient::setDesktopColour(const QColor& colour)
{
    Display* x = display(m_display);
    if (!x)
        return;
    XColor wanted {};
    wanted.red = static_cast<unsigned short>(colour.red() * 257);
    wanted.green = static_cast<unsigned short>(colour.green() * 257);
    wanted.blue = static_cast<unsigned short>(colour.blue() * 257);
    XAllocColor(x, DefaultColormap(x, DefaultScreen(x)), &wanted);
    XSetWindowBackground(x, DefaultRootWindow(x), wanted.pixel);
    XClearWindow(x, DefaultRootWindow(x));
    XSync(x, False);
}
