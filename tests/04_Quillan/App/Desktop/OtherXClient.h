#pragma once

#include <QColor>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <string>
#include <vector>

// Another client of the X server the test runs on (DISPLAY), as another program on the desktop
// would be: it sees our windows' shapes and the pointer's grabs as the X server has them.
class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;
    bool isConnected() const { return m_display != nullptr; }
    // The screen's root window; 0 when not connected.
    std::uint32_t rootWindow() const;

    // What this client's XGrabPointer answers now: GrabSuccess (0), AlreadyGrabbed (1) when another
    // client holds the pointer, ... A grab it gets is given back at once.
    int grabPointerAnswer();
    static constexpr int kGrabSuccess = 0;
    static constexpr int kAlreadyGrabbed = 1;

    // The window's bounding or input shape (X Shape extension), in the window's coordinates: its
    // whole rectangle when it has none.
    QRegion boundingShape(std::uint32_t window);
    QRegion inputShape(std::uint32_t window);

    // The root window's background (the bare desktop) becomes the colour.
    void setDesktopColour(const QColor& colour);

    // What a task bar or pager does and sees.
    // Minimises the window (ICCCM's WM_CHANGE_STATE to IconicState).
    void minimise(std::uint32_t window);
    // Brings it back (_NET_ACTIVE_WINDOW from source 2, a pager).
    void activate(std::uint32_t window);
    // Without a window manager, what a pager can do for the user: raises the window and gives it the keyboard.
    void raiseAndFocus(std::uint32_t window);
    // Sends the window itself a _NET_ACTIVE_WINDOW message from an application (source 1): an activation
    // request that reaches the window's own client, as the program's own requests come back to it.
    void sendActivationToWindow(std::uint32_t window);
    // Changes a property of the root window (kMarkProperty) and waits until the X server has taken it: a
    // client watching the root window's properties sees the change after everything this client sent it
    // before.
    void markRootWindow();
    static constexpr const char* kMarkProperty = "QUILLAN_TEST_MARK";
    // Stands the window right above or below the sibling, as a pager asks for the user (_NET_RESTACK_WINDOW,
    // source 2), or where the window manager lacks that, as a ConfigureRequest it handles for the window's
    // program.
    void restack(std::uint32_t window, std::uint32_t sibling, bool above);
    // From now on, notes the top-level windows (children of the root window) the X server restacks or moves.
    void watchTopLevels();
    // Whether the top-level window was restacked or moved since the watch began.
    bool sawConfigured(std::uint32_t topLevel);
    // From now on, notes the windows that applications ask the window manager to activate (_NET_ACTIVE_WINDOW sent
    // to the root window from source 1), as the window manager receives the requests.
    void watchActivationRequests();
    // The windows asked for since the watch began or the last look, in order.
    std::vector<std::uint32_t> activationRequests();
    bool isViewable(std::uint32_t window);
    // The root window's child that holds the window (the window itself, or the frame a window manager
    // put it in); 0 when unknown.
    std::uint32_t topLevel(std::uint32_t window);
    // The viewable children of the root window above the window's own top-level window that overlap it,
    // as "id:x,y wxh" texts; empty when nothing covers it.
    std::vector<std::string> coveringWindows(std::uint32_t window);
    // The window's place in the root window and its size; empty when unknown.
    QRect geometry(std::uint32_t window);

private:
    QRegion shape(std::uint32_t window, int kind);
    // Takes the events of the watches that came.
    void takeEvents();

    void* m_display = nullptr;
    std::vector<std::uint32_t> m_configured;
    std::vector<std::uint32_t> m_activationRequests;
};
