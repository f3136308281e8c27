/*
 * Turns the window system's screens into a display list and publishes it whole on each change, so
 * no state is carried from one publication to the next.
 */
#include "04_Quillan/CursorController/HIDScreenGeometryPublisher.h"

#include "04_Quillan/CursorController/HIDDisplayGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

HIDScreenGeometryPublisher::HIDScreenGeometryPublisher() : m_context(std::make_unique<QObject>())
{
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // The new screen is watched first, so later changes of its frame also lead to a publication.
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, m_context.get(), [this](QScreen* screen) {
        watch(screen);
        publish();
    });
    // The removed screen is passed along so that it is left out even if screens() still lists it.
    QObject::connect(
        qGuiApp, &QGuiApplication::screenRemoved, m_context.get(), [this](QScreen* screen) { publish(screen); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, m_context.get(), [this] { publish(); });
    publish();
}

HIDScreenGeometryPublisher::~HIDScreenGeometryPublisher() = default;

void HIDScreenGeometryPublisher::watch(QScreen* screen)
{
    // Needs no undoing, as Qt drops the connection when either the screen or the context object is
    // destroyed.
    QObject::connect(screen, &QScreen::geometryChanged, m_context.get(), [this] { publish(); });
}

void HIDScreenGeometryPublisher::publish(const QScreen* leaving)
{
    // The main display first, then the others in the window system's order.
    std::vector<HIDDisplayInfo> screens;
    auto add = [&](const QScreen* screen) {
        if (!screen || screen == leaving)
            return;
        const QRect frame = screen->geometry();
        screens.push_back({{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())}, 0});
    };
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Added ahead of the loop, which then skips it to avoid a duplicate. A null primary screen is
    // ignored by add.
    add(primary);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            add(screen);
    }
    publishHIDDisplayGeometry(makeHIDDisplayGeometry(screens));
}
