// The facade's windows: the ordered list, hiding and showing all, activation, key windows, the
// camera focus, the target screen and display-arrangement changes.

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"

#include "platform/ui/PenAwareNode.h"
#include "platform/ui/WindowSystem.h"

#include <unistd.h>

using platform::Window;

// Copies the window system's list in its own order, which hideAllWindows stores and showAllWindows
// later walks backwards. With the flag true, cursor windows are left out, so hiding never touches
// them.
std::vector<std::shared_ptr<Window>> QuillanApplication::createOrderedWindows(bool withoutCursorWindows) const
{
    std::vector<std::shared_ptr<Window>> ordered;
    for (auto& window : platform::WindowSystem::shared().orderedWindows())
        if (!withoutCursorWindows || !window->isKindOfClass(kZAMCursorWindowClass))
            ordered.push_back(std::move(window));
    return ordered;
}

void QuillanApplication::hideAllWindows(ZAMActionSender*)
{
    // An engaged list, even an empty one, is what marks the hidden state. A second call must stop
    // here: the windows are already ordered out by then, so a new list would lose them.
    if (m_hiddenWindows)
        return;
    m_hiddenWindows.emplace();
    for (const auto& window : createOrderedWindows(true)) {
        // Windows that were not visible are not recorded, so showAllWindows will not bring up one
        // that was out beforehand. Keyboard windows stay on screen.
        if (!window->isVisible() || window->isKindOfClass(kZAMKeyboardWindowClass))
            continue;
        // The list holds weak pointers, so it does not keep a window alive that is closed while
        // hidden.
        m_hiddenWindows->push_back(window);
        window->orderOut();
    }
}

void QuillanApplication::showAllWindows()
{
    if (!m_hiddenWindows)
        return;
    // The exchange ends the hidden state before the first window is ordered front, so
    // hiddenWindows() already answers none during the loop. The result holds shared pointers,
    // which keep the windows alive until the end.
    const auto hidden = platform::existingWindows(*std::exchange(m_hiddenWindows, std::nullopt));
    // Back-most first, so the front-most ends in front; each keeps its place even when ordering it
    // front would move it.
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
        const std::shared_ptr<Window>& window = *it;
        // Read before orderFront, since it is the position to restore: a window at (100, 200) that
        // ordering moves to (100, 180) is set back to (100, 200).
        const platform::Point origin = window->frame().origin;
        window->orderFront();
        if (!(window->frame().origin == origin))
            window->setFrameOrigin(origin);
    }
    // Comes after the loop, because each orderFront above changes the stacking that this call puts
    // right.
    if (ZAMEditWindowShellControlling* controller = currentDocumentWindowController())
        controller->resetWindowLayer();
    if (ZAMCameraShellControlling* camera = cameraWindowController())
        camera->showAnnotationWindow();
    const std::shared_ptr<Window> toolBar = m_toolBarWindowController ? m_toolBarWindowController->window() : nullptr;
    if (!toolBar || !toolBar->isVisible())
        return;
    // In mode 2 the tool bar is bound to the edit window, otherwise to the screen. In mode 2
    // without an edit window controller it stays where it is.
    if (m_currentZAMMode == 2) {
        if (ZAMEditWindowShellControlling* controller = currentDocumentWindowController())
            controller->moveInsideEditWindow(*toolBar);
    } else {
        ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(*toolBar);
    }
}

// Forgets one window so that showAllWindows does not bring it back. Expired entries are dropped in
// the same pass. Removing the last entry leaves an empty list, which still counts as hidden.
void QuillanApplication::deleteHiddenWindow(const Window* window)
{
    if (!window || !m_hiddenWindows)
        return;
    std::erase_if(*m_hiddenWindows, [window](const std::weak_ptr<Window>& entry) {
        const auto hidden = entry.lock();
        return !hidden || hidden.get() == window;
    });
}

void QuillanApplication::deleteAllHiddenWindows()
{
    // Ends the hidden state without showing anything: showAllWindows then does nothing, and
    // hideAllWindows can start a new list.
    m_hiddenWindows.reset();
}

std::optional<std::vector<std::shared_ptr<Window>>> QuillanApplication::hiddenWindows() const
{
    // No value means that nothing has been hidden; an empty vector means that hiding took place
    // but there is no window to show again.
    if (!m_hiddenWindows)
        return std::nullopt;
    return platform::existingWindows(*m_hiddenWindows);
}

// --- Activation ---------------------------------------------------------------------------------------

bool QuillanApplication::needsToFrontAppActivate() const
{
    const std::int64_t active = platform::WindowSystem::shared().activeApplicationProcessIdentifier();
    if (active == static_cast<std::int64_t>(::getpid()))
        return false;
    // The menu application counts as part of this program. With own id 500 and its id 600, an
    // active 600 gives false and 700 gives true. An active id of 0 also gives true, and is tested
    // first so that it cannot match an identifier of 0.
    return !(m_delegate && active != 0 && active == m_delegate->halvernProcessIdentifier());
}

void QuillanApplication::activateWithContentClick(platform::PenAwareNode* clickedView)
{
    // The cast gives null for a null view and for one without this interface; both go on to the
    // checks below.
    if (const auto* control = dynamic_cast<const ZAMNonactivatingControl*>(clickedView);
        control && control->nonactivate())
        return;
    if (m_services.shields && m_services.shields->shieldWindowShownCount() >= 1)
        return;
    if (!needsToFrontAppActivate())
        return;
    // The activation runs after the click has been handled. The application may be gone by then,
    // so the closure holds only a weak lifetime token and checks both the token and the pointer in
    // it.
    platform::TimerScheduler::main().performOnNextTurn([lifetime = std::weak_ptr(m_lifetime)] {
        if (auto self = lifetime.lock(); self && *self)
            (*self)->activateZAM();
    });
}

void QuillanApplication::activateZAM()
{
    // This check is the only difference from forceActivateZAM, which activates during a
    // presentation too.
    if (m_delegate && m_delegate->isPresentation())
        return;
    forceActivateZAM();
}

void QuillanApplication::forceActivateZAM()
{
    // The menu application is activated even when the privacy check below then stops this program
    // from coming forward.
    if (m_delegate)
        m_delegate->halvernActivate();
    if (!m_delegate || !m_delegate->zam_isAllPrivacyItemAllowed())
        return;
    platform::WindowSystem::shared().activateIgnoringOtherApps();
    // Passing false lets a focused camera window become key instead of the document window.
    makeEditWindowKeyWindow(false);
}

// --- Key windows --------------------------------------------------------------------------------------

void QuillanApplication::makeEditWindowKeyWindow(bool documentWindow)
{
    // Once the camera has the focus, this branch always returns: without a camera controller or a
    // shown camera window, the document window does not become key in its place.
    if (!documentWindow && m_hasCameraWindowFocus) {
        const ZAMCameraShellControlling* camera = cameraWindowController();
        if (!camera)
            return;
        const std::shared_ptr<Window> window = camera->window();
        const std::shared_ptr<Window> fullScreen = camera->fullScreenWindow();
        if (camera->isShowWindow() && window && !window->isKeyWindow())
            window->makeKeyWindow();
        else if (camera->isShowFullScreenWindow() && fullScreen && !fullScreen->isKeyWindow())
            fullScreen->makeKeyWindow();
        return;
    }
    const ZAMEditWindowShellControlling* controller = currentDocumentWindowController();
    const std::shared_ptr<Window> window = controller ? controller->window() : nullptr;
    if (window && !window->isKeyWindow())
        window->makeKeyWindow();
}

ZAMEditWindowControlling* QuillanApplication::activeWindowController() const
{
    // A full-screen camera wins even without the focus. Its annotation controller is returned as
    // it is, so a null one does not fall back to the document's controller.
    if (const ZAMCameraShellControlling* camera = cameraWindowController();
        camera && (m_hasCameraWindowFocus || camera->isFullscreen()))
        return camera->annotationWindowController();
    return ZAMDocument::currentDocumentWindowController().get();
}

void QuillanApplication::hideZAMFrontMenu(std::uint16_t keyCode)
{
    if (m_delegate)
        m_delegate->halvernHide(keyCode);
}

bool QuillanApplication::isHiddenZAMFrontMenu() const
{
    return m_delegate && m_delegate->isHiddenHalvern();
}

void QuillanApplication::setHasCameraWindowFocus(bool focus)
{
    // Compared before the field is overwritten. The camera redraws only on a real change, while
    // the undo and redo buttons are updated on every call, after the new value is stored.
    const bool changed = focus != m_hasCameraWindowFocus;
    m_hasCameraWindowFocus = focus;
    if (ZAMCameraShellControlling* camera = cameraWindowController(); camera && changed)
        camera->setNeedsDisplay();
    if (m_toolBarWindowController)
        m_toolBarWindowController->updateUndoRedoButton();
}

bool QuillanApplication::isCameraAnnotationMode() const
{
    const ZAMCameraShellControlling* camera = cameraWindowController();
    return camera && isCameraWindowShownAnyway() && camera->isAnnotation();
}

// --- Screens -----------------------------------------------------------------------------------------

std::optional<platform::ScreenInfo> QuillanApplication::targetScreen() const
{
    std::shared_ptr<Window> window;
    if (m_currentZAMMode == 2) {
        if (const ZAMEditWindowShellControlling* controller = currentDocumentWindowController())
            window = controller->window();
    } else if (m_toolBarWindowController) {
        window = m_toolBarWindowController->window();
    }
    // Without a window the default rectangle supplies the point. Otherwise it is the corner at
    // minX and maxY: origin (100, 200) and size 300 by 50 give (100, 250).
    const platform::Rect frame = window ? window->frame() : platform::Rect();
    return screenAtPoint(platform::Point(frame.minX(), frame.maxY()));
}

void QuillanApplication::displayArrangementWillChange()
{
    if (ZAMEditWindowShellControlling* controller = currentDocumentWindowController();
        controller && controller->existLoupeWindow())
        controller->closeLoupeWindow();
    ZAMCameraShellControlling* camera = cameraWindowController();
    // The camera returns the narrower controller interface, and the loupe calls need the wider
    // one. If the cast fails, only the loupe step is skipped; breakUserOperation below works
    // through the narrower interface.
    auto* annotation =
        camera ? dynamic_cast<ZAMEditWindowShellControlling*>(camera->annotationWindowController()) : nullptr;
    if (annotation && annotation->existLoupeWindow())
        annotation->closeLoupeWindow();
    if (ZAMPresentationToolsControlling* tools = m_services.presentationTools.get()) {
        if (tools->isSpotlightVisible())
            tools->closeSpotlight();
        if (tools->isShadeVisible())
            tools->closeShade();
    }
    if (ZAMEditWindowControlling* controller = ZAMDocument::currentDocumentWindowController().get())
        controller->breakUserOperation(true);
    if (camera && isCameraWindowShownAnyway())
        if (ZAMEditWindowControlling* cameraAnnotation = camera->annotationWindowController())
            cameraAnnotation->breakUserOperation(true);
}

void QuillanApplication::displayArrangementDidChange()
{
    const std::shared_ptr<Window> toolBar = m_toolBarWindowController ? m_toolBarWindowController->window() : nullptr;
    // The tool bar is fitted to the screen in every mode here, unlike in showAllWindows, which
    // uses the edit window in mode 2.
    if (toolBar && toolBar->isVisible())
        ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(*toolBar);
}
