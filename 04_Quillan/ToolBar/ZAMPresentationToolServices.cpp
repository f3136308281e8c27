// The presentation aids' default services: the application facade, the screen manager, the
// settings and the usage records of the running application.

#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/foundation/Locale.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"

#include <QFile>

#include <QImage>
#include <QPainter>

// The resources of a static library are registered by hand, once.
static void registerPresentationResources()
{
    // The initialiser of a local static runs once, at the first call, so every user of the
    // resources can call this freely. The function stays outside any namespace because
    // Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(ZAMPresentationResources);
        return true;
    }();
    (void)registered;
}

platform::Rect ZAMPresentationToolServices::targetFrame() const
{
    return ZAMScreenManager::sharedManager().frame();
}

platform::Rect ZAMPresentationToolServices::sizeRect() const
{
    return ZAMScreenManager::sharedManager().sizeRect();
}

std::int32_t ZAMPresentationToolServices::displayArrangement() const
{
    return ZAMScreenManager::sharedManager().displayArrangement();
}

platform::Rect ZAMPresentationToolServices::targetScreenFrame() const
{
    const std::optional<platform::ScreenInfo> screen = QuillanApplicationClass::targetScreen();
    // The fallback goes through the virtual targetFrame(), so a subclass that overrides only that
    // one also changes the answer here.
    return screen ? screen->frame : targetFrame();
}

std::int32_t ZAMPresentationToolServices::spotlightShape() const
{
    return ZAMPreferenceManager::sharedManager().spotlightShape();
}

int ZAMPresentationToolServices::penMode() const
{
    return QuillanApplicationClass::penMode();
}

bool ZAMPresentationToolServices::isApplicationActive() const
{
    return platform::WindowSystem::shared().isActive();
}

void ZAMPresentationToolServices::closeZAMSubPanel()
{
    QuillanApplicationClass::closeZAMSubPanel();
}

void ZAMPresentationToolServices::closeGraphicMenu()
{
    QuillanApplicationClass::closeGraphicMenu();
}

void ZAMPresentationToolServices::activateZAM()
{
    QuillanApplicationClass::activateZAM();
}

void ZAMPresentationToolServices::measureControlUsageCountForSingle(int eventType)
{
    ZAMGAUsageDataManager::sharedManager().measureControlUsageCountForSingle(eventType);
}

void ZAMPresentationToolServices::centerOnTargetScreen(platform::Window& window)
{
    ZAMScreenManager::sharedManager().centering(window, ZAMScreenManager::kTargetScreen);
}

// The window's centre decides, so a window across two screens belongs to the one holding its
// middle. With screens at x 0 to 1920 and 1920 to 3840, a window at x 1800 that is 400 wide has
// its centre at 2000 and gets the second, if the heights match. Where screens overlap, the first
// in the list wins.
platform::Rect ZAMPresentationToolServices::screenFrameOfWindow(const platform::Window& window) const
{
    const platform::Rect frame = window.frame();
    const platform::Point centre(frame.midX(), frame.midY());
    for (const platform::ScreenInfo& screen : platform::ScreenProvider::shared().screens())
        if (screen.frame.containsPoint(centre))
            return screen.frame;
    return targetFrame();
}

// Unlike targetScreenFrame(), this reports a missing screen as none, so the caller can tell it
// from a real frame.
std::optional<platform::Rect> ZAMPresentationToolServices::targetScreen() const
{
    const std::optional<platform::ScreenInfo> screen = QuillanApplicationClass::targetScreen();
    return screen ? std::optional<platform::Rect>(screen->frame) : std::nullopt;
}

void ZAMPresentationToolServices::makeActiveWindowKeyWindow(const platform::Window* avoid)
{
    QuillanApplicationClass::makeActiveWindowKeyWindow(avoid);
}

bool ZAMPresentationToolServices::hasCameraWindowFocus() const
{
    return QuillanApplicationClass::hasCameraWindowFocus();
}

void ZAMPresentationToolServices::setHasCameraWindowFocus(bool focus)
{
    QuillanApplicationClass::setHasCameraWindowFocus(focus);
}

std::string ZAMPresentationToolServices::localizedString(const std::string& key) const
{
    return platform::LocalizedStrings::main().localizedString(key);
}

std::string ZAMPresentationToolServices::localizedStringFromTable(
    const std::string& key, const std::string& table, const std::string& value) const
{
    // Must come before the file is opened, since the ":/presentation/" paths exist only once the
    // resources are registered.
    registerPresentationResources();
    QFile file(QString::fromStdString(":/presentation/" + table + ".strings"));
    // A missing table is treated like a missing key: the caller gets its own default back. The
    // table is read and parsed again on each call, with nothing kept between calls.
    if (!file.open(QIODevice::ReadOnly))
        return value;
    return platform::LocalizedStrings::parse(file.readAll().toStdString()).localizedString(key, value);
}

std::optional<platform::Image> ZAMPresentationToolServices::imageNamed(const std::string& name) const
{
    registerPresentationResources();
    // The name must include any file extension, since none is added. The picture is null both when
    // the resource is missing and when it cannot be decoded.
    QImage picture(QString::fromStdString(":/presentation/" + name));
    if (picture.isNull())
        return std::nullopt;
    return platform::Image(std::move(picture));
}

// Draws the picture in code, at one pixel per unit of side. A fraction in side is cut off for the
// pixel size but still used for the drawing.
platform::Image presentationCloseButtonPicture(double side, bool pressed)
{
    const int pixels = static_cast<int>(side);
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the corners outside the disc would show garbage
    // without this.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255), 2));
    painter.setBrush(pressed ? QColor(120, 120, 120) : QColor(70, 70, 70));
    // The outline is 2 wide and centred on the ellipse, so the inset of 1 keeps its outer half
    // within the picture.
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    // Both strokes of the cross keep 32 percent of the side clear at each end: for a side of 50
    // they run from 16 to 34.
    const double inset = side * 0.32;
    painter.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(inset, inset), QPointF(side - inset, side - inset));
    painter.drawLine(QPointF(side - inset, inset), QPointF(inset, side - inset));
    // Painting must end before the image is moved away, because the painter still refers to it.
    painter.end();
    return platform::Image(std::move(picture));
}
