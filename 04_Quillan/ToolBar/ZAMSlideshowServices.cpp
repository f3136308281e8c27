/*
 * Connects the slideshow code to the running program by forwarding to the application class, the
 * shared managers and the input layer. It keeps no state, so each call sees the program as it is
 * at that moment. The document window is looked up anew through one helper, and a missing window
 * counts as nothing to do. Pointer positions are converted on the way in and on the way out, so
 * callers work in display coordinates throughout.
 */
#include "04_Quillan/ToolBar/ZAMSlideshowServices.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/KyrnoPenController.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/ui/ScreenProvider.h"

#include <QCursor>

std::int32_t ZAMSlideshowServices::currentZAMMode() const
{
    return QuillanApplicationClass::currentZAMMode();
}

int ZAMSlideshowServices::penMode() const
{
    return QuillanApplicationClass::penMode();
}

void ZAMSlideshowServices::setPenMode(int penMode)
{
    QuillanApplicationClass::setPenMode(penMode);
}

void ZAMSlideshowServices::setMouseMode()
{
    QuillanApplicationClass::setMouseMode();
}

void ZAMSlideshowServices::setToolBarMouseMode(bool mouseMode)
{
    QuillanApplicationClass::setMouseMode(mouseMode);
}

void ZAMSlideshowServices::hideAllWindows()
{
    QuillanApplicationClass::hideAllWindows(nullptr);
}

void ZAMSlideshowServices::showAllWindows()
{
    QuillanApplicationClass::showAllWindows();
}

void ZAMSlideshowServices::switchZAMMode(std::int32_t mode)
{
    QuillanApplicationClass::switchZAMMode(mode, nullptr);
}

void ZAMSlideshowServices::forceActivateZAM()
{
    QuillanApplicationClass::forceActivateZAM();
}

namespace {

// Empty when there is no current controller or when it does not offer the shell interface; both
// callers test for that.
std::shared_ptr<platform::Window> documentWindow()
{
    auto* controller =
        dynamic_cast<ZAMEditWindowShellControlling*>(ZAMDocument::currentDocumentWindowController().get());
    return controller ? controller->window() : nullptr;
}

} // namespace

// False without a document window, so a starting show then skips activating this program and
// bringing a window back.
bool ZAMSlideshowServices::isDocumentWindowMiniaturized() const
{
    const std::shared_ptr<platform::Window> window = documentWindow();
    return window && window->isMiniaturized();
}

void ZAMSlideshowServices::deminiaturizeDocumentWindow()
{
    if (const std::shared_ptr<platform::Window> window = documentWindow())
        window->deminiaturize();
}

// The leading :: is needed: the bare name would find this method again and recurse without end.
// sendKeyEvent below needs it for the same reason.
void ZAMSlideshowServices::setDontMoveCursor(bool dontMove)
{
    ::setDontMoveCursor(dontMove);
}

ZAMPreferenceManager& ZAMSlideshowServices::preferences() const
{
    return ZAMPreferenceManager::sharedManager();
}

platform::Rect ZAMSlideshowServices::targetFrame() const
{
    return ZAMScreenManager::sharedManager().frame();
}

void ZAMSlideshowServices::moveInsideScreenIfNeeds(platform::Window& window) const
{
    ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(window);
}

void ZAMSlideshowServices::hideToolTips()
{
    QuillanApplicationClass::hideToolTips();
}

// The slideshow manager calls this once, in its constructor, so an override has to be in place
// before the manager is built.
std::shared_ptr<platform::ScriptRunner> ZAMSlideshowServices::makeScriptRunner()
{
    return std::make_shared<platform::NullScriptRunner>();
}

void ZAMSlideshowServices::sendKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags)
{
    ::sendKeyEvent(keyCode, down, flags);
}

// Takes display coordinates and converts them to the global ones the injector is given.
void ZAMSlideshowServices::postMouseEvent(platform::MouseEventType type, platform::Point location)
{
    const platform::Point global = platform::ScreenProvider::shared().displaySpace().globalPointFromDisplay(location);
    platform::InputInjector::shared().postMouseEvent(type, global.x, global.y);
}

// The inverse conversion of postMouseEvent, so a position read here can be posted later to put the
// pointer back, as the colour sequence does.
platform::Point ZAMSlideshowServices::cursorLocation() const
{
    const QPoint global = QCursor::pos();
    return platform::ScreenProvider::shared().displaySpace().displayPointFromGlobal(
        platform::Point(global.x(), global.y()));
}

// Only the size comes from the screen. Display coordinates start at the main display's top left,
// so a 2560 x 1440 screen gives (0, 0, 2560, 1440) wherever its frame begins. Without a screen the
// result is a default rectangle, which the caller's clamping has to cope with.
platform::Rect ZAMSlideshowServices::mainDisplayBounds() const
{
    const std::optional<platform::ScreenInfo> main = firstScreen();
    return main ? platform::Rect(0, 0, main->frame.width(), main->frame.height()) : platform::Rect();
}
