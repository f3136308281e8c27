#pragma once

#include <QGuiApplication>
#include <QImage>

// Fonts and text layout need a QGuiApplication; the test program makes one on first use and
// keeps it for the rest of its run.
inline void ensureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "platform_graphics_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A white canvas at 72 dpi, so one point is one pixel.
inline QImage whiteCanvasAt72Dpi(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    return image;
}
