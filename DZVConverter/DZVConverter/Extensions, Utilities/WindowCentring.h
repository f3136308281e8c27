#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Centres the window on the primary screen's available area.
inline void centreOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}
