/*
 * Connects the on-screen keyboard to the running application. The placement queries turn Qt's
 * global coordinates into the program's screen coordinates and give an empty result where there is
 * nothing to measure; the remaining operations pass on to the application class, the window
 * system, the key poster and the resources. No state is kept between calls apart from a one-time
 * resource registration.
 */
#include "04_Quillan/ToolBar/ZAMKeyboardServices.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/input/XkbKeyCapTranslator.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using platform::Rect;

namespace {

// The keyboard's usage event.
constexpr int kKeyboardUsageEvent = 21;

} // namespace

Rect ZAMKeyboardServices::targetScreenFrame() const
{
    const std::optional<platform::ScreenInfo> screen = QuillanApplicationClass::targetScreen();
    return screen ? screen->frame : Rect();
}

Rect ZAMKeyboardServices::screenFrameAtPoint(platform::Point point) const
{
    const std::optional<platform::ScreenInfo> screen = screenAtPoint(point);
    return screen ? screen->frame : Rect();
}

std::optional<Rect> ZAMKeyboardServices::editedTextArea(QWidget* target) const
{
    // Takes only widgets inside a window; windowScreenFrame takes only windows, so a given target
    // gets an answer from at most one of the two.
    if (!target || target->isWindow())
        return std::nullopt;
    const QRect global(target->mapToGlobal(QPoint(0, 0)), target->size());
    return platform::ScreenProvider::shared().displaySpace().screenRectFromGlobal(Rect::fromQRectF(QRectF(global)));
}

std::optional<Rect> ZAMKeyboardServices::windowScreenFrame(QWidget* target) const
{
    if (!target || !target->isWindow())
        return std::nullopt;
    const QRect global = target->frameGeometry();
    const Rect area =
        platform::ScreenProvider::shared().displaySpace().screenRectFromGlobal(Rect::fromQRectF(QRectF(global)));
    // The middle of the window decides: one reaching from x 1800 to 2200 has its middle at 2000
    // and so belongs to a screen that starts at 1920.
    return screenFrameAtPoint(platform::Point(area.midX(), area.midY()));
}

std::optional<Rect> ZAMKeyboardServices::toolBarFrame() const
{
    ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController();
    const std::shared_ptr<platform::Window> window = toolbar ? toolbar->window() : nullptr;
    if (!window || !window->isVisible())
        return std::nullopt;
    return window->frame();
}

void ZAMKeyboardServices::countKeyboardUsage()
{
    ZAMGAUsageDataManager::sharedManager().measureControlUsageCountForSingle(kKeyboardUsageEvent);
}

void ZAMKeyboardServices::closeGraphicMenu()
{
    QuillanApplicationClass::closeGraphicMenu();
}

bool ZAMKeyboardServices::isCanvasKeyWindowWithoutTextEdit() const
{
    // With no key window the answer is false, and the caller then leaves the key window as it is.
    const std::shared_ptr<platform::Window> key = platform::WindowSystem::shared().keyWindow();
    return key && key->isKindOfClass(ZAMCanvasWindow::kClassName);
}

void ZAMKeyboardServices::makeEditWindowKeyWindow()
{
    QuillanApplicationClass::makeEditWindowKeyWindow(true);
}

// The leading :: is needed: without it the name would find this method again and recurse without
// end.
void ZAMKeyboardServices::sendKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags)
{
    ::sendKeyEvent(keyCode, down, flags);
}

std::optional<std::vector<std::uint8_t>> ZAMKeyboardServices::keyboardLayout() const
{
    // Runs once, on the first call, and must come before the file is opened: Qt resources linked
    // in from a static library are not found until they are initialised.
    static const bool registered = [] {
        Q_INIT_RESOURCE(ZAMKeyboardResources);
        return true;
    }();
    (void)registered;
    QFile file(QStringLiteral(":/keyboard/DEFKCAP.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // An empty file gives an empty vector, not none, so it is left to the parser to judge.
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::shared_ptr<platform::KeyCapTranslator> ZAMKeyboardServices::makeKeyCapTranslator()
{
    // The translator reads the layout from an X server, so it is made only when Qt runs on its xcb
    // platform. The name is known only once the QGuiApplication exists.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return platform::XkbKeyCapTranslator::fromXServer();
}
