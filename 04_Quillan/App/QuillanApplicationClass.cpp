/*
 * Gives callers the running application's operations as free functions, so they need not hold the
 * application object. The plain forwarders wrap one member call in a lambda and pass it to ask for
 * questions or to tell for commands; both look up the shared application at that moment and skip
 * the lambda when there is none. A few go one step further to the application's delegate, where
 * either link can be missing. Two do work of their own: makeActiveWindowKeyWindow picks a window
 * from an ordered list, and replyToApplicationShouldTerminate queues its answer for the main
 * thread. No state is kept here.
 */
#include "04_Quillan/App/QuillanApplicationClass.h"

#include "04_Quillan/App/QuillanAppDelegate.h"

#include "platform/foundation/MainThread.h"
#include "platform/ui/WindowSystem.h"

namespace QuillanApplicationClass {

namespace {

// The shared application's answer, or `none` without one.
template <class Result, class Question>
Result ask(Question question, Result none = Result())
{
    QuillanApplication* application = QuillanApplication::sharedApplication();
    // Callers name Result because it cannot be deduced from the arguments. The default for none is
    // false, 0, a null pointer, an empty vector or an empty optional, so a caller passes its own
    // value only where that default would mean something else.
    return application ? question(*application) : none;
}

// The lambda runs before tell returns, so callers may capture their parameters by reference. Work
// that is queued for later must capture by value, as replyToApplicationShouldTerminate does.
template <class Message>
void tell(Message message)
{
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        message(*application);
}

// Null both when there is no application and when it has no delegate set, so callers need just one
// test.
QuillanAppDelegate* delegate()
{
    QuillanApplication* application = QuillanApplication::sharedApplication();
    return application ? application->zamdelegate() : nullptr;
}

} // namespace

// The explicit -1 is needed because the default 0 would claim annotation mode. A missing
// application thus reads like one whose mode has not been chosen yet.
std::int32_t currentZAMMode()
{
    return ask<std::int32_t>([](QuillanApplication& a) { return a.currentZAMMode(); }, -1);
}

// Stores the number and does nothing else, so it is no substitute for switchZAMMode.
void setCurrentZAMMode(std::int32_t mode)
{
    tell([&](QuillanApplication& a) { a.setCurrentZAMMode(mode); });
}

bool toolBarWindowShown()
{
    return ask<bool>([](QuillanApplication& a) { return a.toolBarWindowShown(); });
}

// Sets the flag that toolBarWindowShown reports; the window itself is not touched.
void setToolBarWindowShown(bool shown)
{
    tell([&](QuillanApplication& a) { a.setToolBarWindowShown(shown); });
}

// The application object owns the controller, so callers must not delete it. Null can also mean
// that the application exists but no tool bar was made.
ZAMToolBarWindowControlling* toolbarWindowController()
{
    return ask<ZAMToolBarWindowControlling*>([](QuillanApplication& a) { return a.toolbarWindowController(); });
}

void showToolBarWindow()
{
    tell([](QuillanApplication& a) { a.showToolBarWindow(); });
}

void closeToolBarWindow()
{
    tell([](QuillanApplication& a) { a.closeToolBarWindow(); });
}

void closeZAMSubPanel()
{
    tell([](QuillanApplication& a) { a.closeZAMSubPanel(); });
}

void closeGraphicMenu()
{
    tell([](QuillanApplication& a) { a.closeGraphicMenu(); });
}

void switchZAMMode(std::int32_t mode, ZAMActionSender* sender)
{
    tell([&](QuillanApplication& a) { a.switchZAMMode(mode, sender); });
}

// Only the bool tells this apart from the overload without arguments: this one addresses the tool
// bar, the other belongs to the pen modes.
void setMouseMode(bool mouseMode)
{
    tell([&](QuillanApplication& a) { a.setMouseMode(mouseMode); });
}

void showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouseInterface* pen)
{
    tell([&](QuillanApplication& a) { a.showQuickToolBarWindowWithLocation(location, pen); });
}

bool isSelectAreaCaptureProcessing()
{
    return ask<bool>([](QuillanApplication& a) { return a.isSelectAreaCaptureProcessing(); });
}

bool isShildWindowOpen()
{
    return ask<bool>([](QuillanApplication& a) { return a.isShildWindowOpen(); });
}

// Without an application the list is empty even if windows exist, which is why
// makeActiveWindowKeyWindow asks the window system itself in that case.
std::vector<std::shared_ptr<platform::Window>> createOrderedWindows(bool withoutCursorWindows)
{
    return ask<std::vector<std::shared_ptr<platform::Window>>>(
        [&](QuillanApplication& a) { return a.createOrderedWindows(withoutCursorWindows); });
}

void hideAllWindows(ZAMActionSender* sender)
{
    tell([&](QuillanApplication& a) { a.hideAllWindows(sender); });
}

void showAllWindows()
{
    tell([](QuillanApplication& a) { a.showAllWindows(); });
}

void deleteHiddenWindow(const platform::Window* window)
{
    tell([&](QuillanApplication& a) { a.deleteHiddenWindow(window); });
}

void deleteAllHiddenWindows()
{
    tell([](QuillanApplication& a) { a.deleteAllHiddenWindows(); });
}

void activateZAM()
{
    tell([](QuillanApplication& a) { a.activateZAM(); });
}

void forceActivateZAM()
{
    tell([](QuillanApplication& a) { a.forceActivateZAM(); });
}

void activateWithContentClick(platform::PenAwareNode* clickedView)
{
    tell([&](QuillanApplication& a) { a.activateWithContentClick(clickedView); });
}

void makeEditWindowKeyWindow(bool documentWindow)
{
    tell([&](QuillanApplication& a) { a.makeEditWindowKeyWindow(documentWindow); });
}

ZAMEditWindowControlling* activeWindowController()
{
    return ask<ZAMEditWindowControlling*>([](QuillanApplication& a) { return a.activeWindowController(); });
}

void hideZAMFrontMenu(std::uint16_t keyCode)
{
    tell([&](QuillanApplication& a) { a.hideZAMFrontMenu(keyCode); });
}

bool isHiddenZAMFrontMenu()
{
    return ask<bool>([](QuillanApplication& a) { return a.isHiddenZAMFrontMenu(); });
}

void setHasCameraWindowFocus(bool focus)
{
    tell([&](QuillanApplication& a) { a.setHasCameraWindowFocus(focus); });
}

bool hasCameraWindowFocus()
{
    return ask<bool>([](QuillanApplication& a) { return a.hasCameraWindowFocus(); });
}

bool isCameraAnnotationMode()
{
    return ask<bool>([](QuillanApplication& a) { return a.isCameraAnnotationMode(); });
}

// An empty result has two causes the caller cannot tell apart: no application, or no screens.
std::optional<platform::ScreenInfo> targetScreen()
{
    return ask<std::optional<platform::ScreenInfo>>([](QuillanApplication& a) { return a.targetScreen(); });
}

void displayArrangementWillChange()
{
    tell([](QuillanApplication& a) { a.displayArrangementWillChange(); });
}

void displayArrangementDidChange()
{
    tell([](QuillanApplication& a) { a.displayArrangementDidChange(); });
}

void setMouseMode()
{
    tell([](QuillanApplication& a) { a.setMouseMode(); });
}

void setSinglePenMode()
{
    tell([](QuillanApplication& a) { a.setSinglePenMode(); });
}

void setMultiPenMode()
{
    tell([](QuillanApplication& a) { a.setMultiPenMode(); });
}

void setMultiPenMode(bool hideSystemCursor)
{
    tell([&](QuillanApplication& a) { a.setMultiPenMode(hideSystemCursor); });
}

void setPenMode(int penMode)
{
    tell([&](QuillanApplication& a) { a.setPenMode(penMode); });
}

void setPenModeHideSystemCursor(int penMode, bool hideSystemCursor)
{
    tell([&](QuillanApplication& a) { a.setPenModeHideSystemCursor(penMode, hideSystemCursor); });
}

// 0 stands for mouse mode as well as for a missing application, so the answer does not show
// whether an application exists.
int penMode()
{
    return ask<int>([](QuillanApplication& a) { return a.penMode(); });
}

bool systemCursorHasPenCursor()
{
    return ask<bool>([](QuillanApplication& a) { return a.systemCursorHasPenCursor(); });
}

int numCursorInRect(const platform::Rect& rect)
{
    return ask<int>([&](QuillanApplication& a) { return a.numCursorInRect(rect); });
}

ZAMVirtualHIDMouseInterface* virtualMouseFromNSEvent(const platform::Event& event)
{
    return ask<ZAMVirtualHIDMouseInterface*>([&](QuillanApplication& a) { return a.virtualMouseFromNSEvent(event); });
}

ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor()
{
    return ask<ZAMVirtualHIDMouseInterface*>([](QuillanApplication& a) { return a.virtualMouseOfSystemCursor(); });
}

ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier)
{
    return ask<ZAMVirtualHIDMouseInterface*>(
        [&](QuillanApplication& a) { return a.virtualMouseFromIdentifier(identifier); });
}

std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens()
{
    return ask<std::vector<ZAMVirtualHIDMouseInterface*>>([](QuillanApplication& a) { return a.kyrnoPens(); });
}

std::vector<ZAMPenDeviceInterface*> kyrnoPenDevices()
{
    return ask<std::vector<ZAMPenDeviceInterface*>>([](QuillanApplication& a) { return a.kyrnoPenDevices(); });
}

void setAllPenMagnifier(bool magnify)
{
    tell([&](QuillanApplication& a) { a.setAllPenMagnifier(magnify); });
}

void allButtonsUp()
{
    tell([](QuillanApplication& a) { a.allButtonsUp(); });
}

void hideToolTips()
{
    tell([](QuillanApplication& a) { a.hideToolTips(); });
}

void copyToSystemVirtualMouseSettings(ZAMVirtualHIDMouseInterface* pen)
{
    tell([&](QuillanApplication& a) { a.copyToSystemVirtualMouseSettings(pen); });
}

ZAMVirtualHIDMouseInterface* virtualHIDMouseWithSender(ZAMActionSender* sender)
{
    return ask<ZAMVirtualHIDMouseInterface*>(
        [&](QuillanApplication& a) { return a.virtualHIDMouseWithSender(sender); });
}

ZAMVirtualHIDMouseInterface* orangePen()
{
    return ask<ZAMVirtualHIDMouseInterface*>([](QuillanApplication& a) { return a.orangePen(); });
}

ZAMVirtualHIDMouseInterface* bluePen()
{
    return ask<ZAMVirtualHIDMouseInterface*>([](QuillanApplication& a) { return a.bluePen(); });
}

ZAMVirtualHIDMouseInterface* touchDevice()
{
    return ask<ZAMVirtualHIDMouseInterface*>([](QuillanApplication& a) { return a.touchDevice(); });
}

// The application keeps the bare pointer without owning the pen, so the pointer must be cleared or
// replaced before the pen is destroyed.
void setLastOperationUser(ZAMVirtualHIDMouseInterface* pen)
{
    tell([&](QuillanApplication& a) { a.setLastOperationUser(pen); });
}

ZAMVirtualHIDMouseInterface* lastOperationUser()
{
    return ask<ZAMVirtualHIDMouseInterface*>([](QuillanApplication& a) { return a.lastOperationUser(); });
}

void showKeyboardWindowForSave(QWidget* target, const std::optional<platform::Rect>& panel)
{
    tell([&](QuillanApplication& a) { a.showKeyboardWindowForSave(target, panel); });
}

void closeKeyboardWindow(ZAMActionSender* sender)
{
    tell([&](QuillanApplication& a) { a.closeKeyboardWindow(sender); });
}

void openFileWithURL(const std::filesystem::path& url)
{
    tell([&](QuillanApplication& a) { a.openFileWithURL(url); });
}

void captureDesktopBG()
{
    tell([](QuillanApplication& a) { a.captureDesktopBG(); });
}

void showMultiUserDisableAlert()
{
    tell([](QuillanApplication& a) { a.showMultiUserDisableAlert(); });
}

void showDisplayEnvironmentMessage()
{
    tell([](QuillanApplication& a) { a.showDisplayEnvironmentMessage(); });
}

void didAlertInvalidDisplayArrangement(int checkBoxState)
{
    tell([&](QuillanApplication& a) { a.didAlertInvalidDisplayArrangement(checkBoxState); });
}

bool isTerminating()
{
    return ask<bool>([](QuillanApplication& a) { return a.isTerminating(); });
}

bool appIsActiveBeforeEvent()
{
    return ask<bool>([](QuillanApplication& a) { return a.appIsActiveBeforeEvent(); });
}

// --- Class-only operations -----------------------------------------------------------------------------

void makeActiveWindowKeyWindow(const platform::Window* avoid)
{
    using platform::Window;
    // The order of preference is the frontmost window of kZAMResizableWindowClass, then the
    // frontmost panel, then an edit window. Holding a shared pointer keeps the chosen window alive
    // until makeKeyWindow has returned.
    std::shared_ptr<Window> candidate;
    // Set by the frontmost panel even when that panel is avoid, so panels further back are not
    // tried. With panel A, panel B and edit window C from front to back and avoid set to A, B is
    // passed over and C is chosen if it can become key.
    bool panelSeen = false;
    std::shared_ptr<Window> cameraWindow;
    // Without an application the window system's own list is used, so a window can still be made
    // key. The loops below take the first match as the frontmost, so they depend on the list's
    // order.
    const auto ordered = QuillanApplication::sharedApplication()
        ? QuillanApplication::sharedApplication()->createOrderedWindows(false)
        : platform::WindowSystem::shared().orderedWindows();
    // The loop does not stop at the first panel, because a resizable window further back can still
    // take precedence.
    for (const auto& window : ordered) {
        if (!panelSeen && window->superclassName() == platform::kPanelClassName) {
            panelSeen = true;
            if (window.get() != avoid)
                candidate = window;
        }
        if (!cameraWindow && window->isMemberOfClass(kZAMResizableWindowClass) && window.get() != avoid)
            cameraWindow = window;
    }
    // Replaces a panel even when the panel is in front: with panel A before resizable window B and
    // avoid null, candidate goes from A to B.
    if (cameraWindow)
        candidate = cameraWindow;
    // Runs only when neither earlier choice gave a window, and stops at the first match to keep
    // the frontmost one.
    if (!candidate)
        for (const auto& window : ordered)
            if (window->canBecomeKeyWindow() && window->isMemberOfClass(kZAMEditWindowClass)) {
                candidate = window;
                break;
            }
    // With no match at all, the key window is left as it is.
    if (candidate)
        candidate->makeKeyWindow();
}

// This goes to the delegate, not to the application object; without a delegate the request is
// dropped.
void showMenuBarAndDock(bool show)
{
    if (QuillanAppDelegate* appDelegate = delegate())
        appDelegate->halvernShowMenuBarAndDock(show);
}

bool isPresentation()
{
    const QuillanAppDelegate* appDelegate = delegate();
    return appDelegate && appDelegate->isPresentation();
}

void showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot)
{
    if (QuillanAppDelegate* appDelegate = delegate())
        appDelegate->showSlideshowToolBarWindowWithLocation(location, spot);
}

void measureOperateTime(int mode)
{
    tell([mode](QuillanApplication& a) { a.measureOperateTime(mode); });
}

void measureSettingsInfo()
{
    tell([](QuillanApplication& a) { a.measureSettingsInfo(); });
}

void deleteOperateTimeWithMode()
{
    tell([](QuillanApplication& a) { a.deleteOperateTimeWithMode(); });
}

// A missing delegate counts as not allowed, so false does not prove that a permission was refused.
bool isAllPrivacyItemAllowed()
{
    const QuillanAppDelegate* appDelegate = delegate();
    return appDelegate && appDelegate->zam_isAllPrivacyItemAllowed();
}

void replyToApplicationShouldTerminate(bool shouldTerminate)
{
    // The flag is copied because the parameter may be gone when the queued work runs; the inner
    // lambda can refer to that copy because tell calls it at once. The application is looked up on
    // the main thread at that later moment, and if there is none by then the answer is dropped.
    platform::postToMainThread([shouldTerminate] {
        tell([&](QuillanApplication& a) { a.replyToApplicationShouldTerminate(shouldTerminate); });
    });
}

} // namespace QuillanApplicationClass
