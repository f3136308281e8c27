#pragma once

// Helpers of the image, text, link and video tests: an application object (text layout needs one; the
// programs of widget tests, built with QUILLAN_WIDGET_TESTS, get a widget application), pictures of a
// given pixel and point size, text objects and typing.

#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#ifdef QUILLAN_WIDGET_TESTS
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#endif

#include <memory>

namespace object_test {

#ifdef QUILLAN_WIDGET_TESTS
using TestApplication = QApplication;
#else
using TestApplication = QGuiApplication;
#endif

// Ends the application after the last test, before the program's static objects go: Qt's own
// globals made while the tests ran must outlive it.
class ApplicationEnvironment : public testing::Environment {
public:
    static std::unique_ptr<QGuiApplication>& application()
    {
        static std::unique_ptr<QGuiApplication> instance;
        return instance;
    }
    void TearDown() override { application().reset(); }
};

// The test program makes one application on first use and keeps it for the rest of its run.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "quillan_graphic_tests";
    static char* argv[] = {name, nullptr};
    ApplicationEnvironment::application() = std::make_unique<TestApplication>(argc, argv);
    testing::AddGlobalTestEnvironment(std::make_unique<ApplicationEnvironment>().release());
}

// A picture of `pixelsWide` x `pixelsHigh` pixels shown at `pointsWide` x `pointsHigh` points,
// filled with one colour and a differently coloured top-left quarter (so orientation shows).
inline platform::Image picture(
    int pixelsWide, int pixelsHigh, double pointsWide, double pointsHigh, QColor fill = QColor(30, 120, 200))
{
    QImage bitmap(pixelsWide, pixelsHigh, QImage::Format_ARGB32);
    bitmap.fill(fill);
    for (int y = 0; y < pixelsHigh / 2; ++y)
        for (int x = 0; x < pixelsWide / 2; ++x)
            bitmap.setPixelColor(x, y, QColor(220, 40, 40));
    return platform::Image(bitmap, platform::Size(pointsWide, pointsHigh));
}

} // namespace object_test

#include "04_Quillan/Graphic/ZAMText.h"

namespace object_test {

inline platform::StringAttributes textAttributes(double size = 20.0)
{
    platform::StringAttributes attributes;
    attributes.font = platform::Font::userFontOfSize(size);
    attributes.foregroundColor = platform::Color::colorWithColorType(0);
    return attributes;
}

// A text object with the bounds and the text in the standard font.
inline std::shared_ptr<ZAMText> textObject(const platform::Rect& bounds, const char* text, double size = 20.0)
{
    ensureApplication();
    auto object = std::make_shared<ZAMText>();
    object->setBounds(bounds);
    if (text)
        object->setContents(platform::AttributedString(text, textAttributes(size)));
    return object;
}

#ifdef QUILLAN_WIDGET_TESTS
// Types the characters into the widget as key presses ("\n" is the return key).
inline void typeInto(QWidget& widget, const QString& characters)
{
    for (QChar c : characters) {
        const bool newline = c == u'\n';
        QKeyEvent press(QEvent::KeyPress, newline ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
            newline ? QStringLiteral("\r") : QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}
#endif

} // namespace object_test
