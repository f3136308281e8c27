/*
 * Holds a separate connection to the X server, so that a test can act on the program's windows and
 * look at them as another program would. Actions are sent as X requests or as messages to the root
 * window, and those that end in a flush return before anybody has answered them. Looking is done
 * by direct queries, or by a watch: a watch method selects events on the root window, takeEvents
 * sorts the queued events into two lists, and sawConfigured and activationRequests read those. A
 * watch must therefore begin before the action whose effect is looked for.
 */
#include "OtherXClient.h"

#include "platform/ui/X11Support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <sstream>
#include <utility>

namespace {

Display* display(void* handle)
{
    return static_cast<Display*>(handle);
}

// A _NET_ACTIVE_WINDOW message for the window from the source (1 an application, 2 a pager), of no time.
XEvent activationMessage(Display* x, std::uint32_t window, long source)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    // Format 32 means the data is taken from the longs in data.l; those not set below stay 0 from
    // the initialiser.
    event.xclient.format = 32;
    event.xclient.data.l[0] = source;
    event.xclient.data.l[1] = CurrentTime;
    return event;
}

} // namespace

// A null name takes the server from DISPLAY. If it can't be opened the handle stays null, which
// isConnected() reports.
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

// Without a connection the answer is -1, which no X grab status equals.
int OtherXClient::grabPointerAnswer()
{
    Display* x = display(m_display);
    if (!x)
        return -1;
    const int answer = XGrabPointer(x, DefaultRootWindow(x), False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
        GrabModeAsync, None, None, CurrentTime);
    if (answer == GrabSuccess)
        XUngrabPointer(x, CurrentTime);
    // The ungrab is only queued until here; the round trip makes the server release the pointer
    // before the caller goes on.
    XSync(x, False);
    return answer;
}

// The server describes a shape as a list of rectangles, united here into one region. A null list
// leaves the count at 0, so the region is empty.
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
    // X colour channels have 16 bits: times 257 spreads 0..255 over the whole range, so 255
    // becomes 65535 and 128 becomes 32896.
    wanted.red = static_cast<unsigned short>(colour.red() * 257);
    wanted.green = static_cast<unsigned short>(colour.green() * 257);
    wanted.blue = static_cast<unsigned short>(colour.blue() * 257);
    XAllocColor(x, DefaultColormap(x, DefaultScreen(x)), &wanted);
    XSetWindowBackground(x, DefaultRootWindow(x), wanted.pixel);
    // Setting the background repaints nothing by itself; clearing the window paints it with the
    // new pixel.
    XClearWindow(x, DefaultRootWindow(x));
    XSync(x, False);
}

void OtherXClient::minimise(std::uint32_t window)
{
    Display* x = display(m_display);
    XIconifyWindow(x, window, DefaultScreen(x));
    // The flush sends the request without waiting for the window manager, so a caller has to wait
    // for the window's state to change.
    XFlush(x);
}

void OtherXClient::activate(std::uint32_t window)
{
    Display* x = display(m_display);
    XEvent event = activationMessage(x, window, 2);
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

void OtherXClient::raiseAndFocus(std::uint32_t window)
{
    Display* x = display(m_display);
    XRaiseWindow(x, window);
    // The window must be viewable by now, or the server answers the focus request with a BadMatch
    // error.
    XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
    XFlush(x);
}

void OtherXClient::sendActivationToWindow(std::uint32_t window)
{
    Display* x = display(m_display);
    XEvent event = activationMessage(x, window, 1);
    // No event mask: the X server hands the message to the client that made the window.
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

void OtherXClient::markRootWindow()
{
    Display* x = display(m_display);
    const Atom mark = XInternAtom(x, kMarkProperty, False);
    const unsigned char value = 1;
    // Replacing the value with the same one still raises a PropertyNotify, so the mark works
    // repeatedly.
    XChangeProperty(x, DefaultRootWindow(x), mark, XA_CARDINAL, 8, PropModeReplace, &value, 1);
    XSync(x, False);
}

void OtherXClient::restack(std::uint32_t window, std::uint32_t sibling, bool above)
{
    Display* x = display(m_display);
    const Atom restack = XInternAtom(x, "_NET_RESTACK_WINDOW", False);
    const bool supported = platform::x11::windowManagerSupports("_NET_RESTACK_WINDOW");
    XEvent event {};
    if (supported) {
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = restack;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = static_cast<long>(sibling);
        event.xclient.data.l[2] = above ? Above : Below;
    } else {
        event.xconfigurerequest.type = ConfigureRequest;
        event.xconfigurerequest.parent = DefaultRootWindow(x);
        event.xconfigurerequest.window = window;
        event.xconfigurerequest.above = sibling;
        event.xconfigurerequest.detail = above ? Above : Below;
        // The mask names the only fields that count; the zero position and size in the event are
        // not asked for.
        event.xconfigurerequest.value_mask = CWSibling | CWStackMode;
    }
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

void OtherXClient::watchTopLevels()
{
    Display* x = display(m_display);
    // A client has one event mask per window, so this replaces the mask of an earlier
    // watchActivationRequests().
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    // True discards the events already queued, so that changes from before the watch aren't taken
    // for new ones.
    XSync(x, True);
    m_configured.clear();
}

// Expects the root window's child, as topLevel() gives it: for a framed window that is the frame.
// The list is kept, so the answer stays true until a watch starts again.
bool OtherXClient::sawConfigured(std::uint32_t topLevel)
{
    takeEvents();
    return std::find(m_configured.begin(), m_configured.end(), topLevel) != m_configured.end();
}

void OtherXClient::watchActivationRequests()
{
    // Qt sends its requests to the root window for the clients that watch the root window's structure (and for the
    // one that redirects its substructure, the window manager); a pager's go to those that watch its substructure.
    Display* x = display(m_display);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask | StructureNotifyMask);
    XSync(x, True);
    m_configured.clear();
    m_activationRequests.clear();
}

std::vector<std::uint32_t> OtherXClient::activationRequests()
{
    // The round trip brings in the requests the server has already passed on, before the queue is
    // read.
    XSync(display(m_display), False);
    takeEvents();
    return std::exchange(m_activationRequests, {});
}

void OtherXClient::takeEvents()
{
    Display* x = display(m_display);
    const Atom activation = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    // XNextEvent blocks on an empty queue, hence the check before each one.
    while (XPending(x) > 0) {
        XEvent event {};
        XNextEvent(x, &event);
        // Only source 1 counts as a request below, so the message from activate(), with source 2,
        // is left out.
        if (event.type == ConfigureNotify)
            m_configured.push_back(static_cast<std::uint32_t>(event.xconfigure.window));
        else if (event.type == ClientMessage && event.xclient.message_type == activation &&
            event.xclient.data.l[0] == 1)
            m_activationRequests.push_back(static_cast<std::uint32_t>(event.xclient.window));
    }
}

bool OtherXClient::isViewable(std::uint32_t window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(display(m_display), window, &attributes) && attributes.map_state == IsViewable;
}

// Climbs parent by parent until the parent is the root: for a client window in a frame, the second
// round returns the frame.
std::uint32_t OtherXClient::topLevel(std::uint32_t window)
{
    Window current = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display(m_display), current, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return static_cast<std::uint32_t>(current);
        current = parent;
    }
}

std::vector<std::string> OtherXClient::coveringWindows(std::uint32_t window)
{
    std::vector<std::string> covering;
    const std::uint32_t top = topLevel(window);
    const QRect area = geometry(top);
    const std::vector<std::uint32_t> children = platform::x11::rootStackingOrder();
    const auto here = std::find(children.begin(), children.end(), top);
    // A text rather than an empty list, so that a window that isn't found doesn't pass for an
    // uncovered one.
    if (here == children.end())
        return {"not a child of the root window"};
    // The order is read from bottom to top, so what follows our window stands above it. InputOnly
    // windows are passed over as they draw nothing.
    for (auto above = here + 1; above != children.end(); ++above) {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display(m_display), *above, &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class != InputOutput)
            continue;
        const QRect other(attributes.x, attributes.y, attributes.width, attributes.height);
        // Compares whole rectangles, so a shaped window counts even where it is cut out. A window
        // 1a00003 at 10,20 reads "1a00003:10,20 300x200".
        if (other.intersects(area)) {
            std::ostringstream text;
            text << std::hex << *above << std::dec << ":" << other.x() << "," << other.y() << " " << other.width()
                 << "x" << other.height();
            covering.push_back(text.str());
        }
    }
    return covering;
}

QRect OtherXClient::geometry(std::uint32_t window)
{
    Display* x = display(m_display);
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(x, window, &attributes))
        return {};
    int left = 0;
    int top = 0;
    Window child = 0;
    // The attributes give a position within the parent, which may be a frame. Translating the
    // window's own 0,0 gives the place on the root: at 4,24 in a borderless frame at 100,50 it is
    // 104,74.
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    return QRect(left, top, attributes.width, attributes.height);
}
