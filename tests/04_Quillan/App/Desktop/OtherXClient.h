#pragma once

#include <QColor>
#include <QRegion>

#include <cstdint>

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

private:
    QRegion shape(std::uint32_t window, int kind);

    void* m_display = nullptr;
};
