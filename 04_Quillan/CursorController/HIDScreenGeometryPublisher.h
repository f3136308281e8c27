#pragma once

#include <memory>

class QObject;
class QScreen;

// Publishes the display geometry the event handlers read, from the window system's screens: at once and on every
// screen change (a screen added or removed, another primary screen, a screen's frame). Made, used and destroyed on
// the main thread, with a QGuiApplication. The window system's screens carry no EDID maker numbers, so no maker
// display is found through them; a screen list that carries them publishes through makeHIDDisplayGeometry instead.
class HIDScreenGeometryPublisher {
public:
    HIDScreenGeometryPublisher();
    ~HIDScreenGeometryPublisher();
    HIDScreenGeometryPublisher(const HIDScreenGeometryPublisher&) = delete;
    HIDScreenGeometryPublisher& operator=(const HIDScreenGeometryPublisher&) = delete;

    // Publishes the screens as they are now, leaving out one that is going away.
    void publish(const QScreen* leaving = nullptr);

private:
    void watch(QScreen* screen);

    std::unique_ptr<QObject> m_context; // ends every connection with the publisher
};
