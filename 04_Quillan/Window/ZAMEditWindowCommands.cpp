// The edit window's commands: pages, the page list, undo, pictures, the loupe, the capture helpers
// and clicks on web pages.

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"
#include "04_Quillan/Window/ZAMWebWindow.h"

#include "platform/graphics/Image.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>

using platform::Point;
using platform::Rect;

namespace {

// Runs the work when it goes out of scope, whichever way the scope is left.
class ScopeGuard {
public:
    explicit ScopeGuard(std::function<void()> work) : m_work(std::move(work)) {}
    ~ScopeGuard()
    {
        // After dismiss() the function is empty, and calling an empty std::function would throw.
        if (m_work)
            m_work();
    }
    // A copy would run the work a second time.
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    void dismiss() { m_work = nullptr; }

private:
    std::function<void()> m_work;
};

} // namespace

// ==== Preparation ================================================================================

void ZAMEditWindowController::prepareChangeTools()
{
    // A tool change ends the running pen operation here and also on the camera's annotation page,
    // if the camera is shown in a window or full screen. Otherwise a stroke begun there would go
    // on under the new tool.
    breakUserOperation(true);
    if (ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController())
        if (camera->isShowWindow() || camera->isShowFullScreenWindow())
            if (ZAMEditWindowControlling* annotation = camera->annotationWindowController())
                annotation->breakUserOperation(true);
}

void ZAMEditWindowController::finishCanvasOperating()
{
    if (m_graphicCanvasView)
        m_graphicCanvasView->finishCanvasOperating();
}

void ZAMEditWindowController::unselectAll()
{
    if (!m_graphicCanvasView)
        return;
    // Clearing the selection is followed by a request to redraw, so that its marks leave the
    // screen.
    m_graphicCanvasView->setSelectAll(false);
    m_graphicCanvasView->setNeedsDisplay();
}

bool ZAMEditWindowController::hasTextEditView() const
{
    return m_graphicCanvasView && m_graphicCanvasView->isEditingText();
}

// The common start of the button handlers: each flag switches one step on, and the order of the
// steps is fixed whatever the flags. The pens' operations are broken off before the canvas
// finishes its own, and the selection is dropped only after both.
void ZAMEditWindowController::buttonPreamble(
    bool buttonsUp, bool subPanel, bool changeTools, bool finish, bool unselect, bool quick)
{
    if (buttonsUp)
        m_services->allButtonsUp();
    if (subPanel)
        m_services->closeZAMSubPanel();
    if (changeTools)
        prepareChangeTools();
    if (finish)
        finishCanvasOperating();
    if (unselect)
        unselectAll();
    if (quick)
        m_services->closeQuickToolBars();
}

// ==== Buttons ====================================================================================

void ZAMEditWindowController::newPageButton(ZAMActionSender*)
{
    // Page changes take all six steps, so no operation, selection or open panel carries over to
    // the other page.
    buttonPreamble(true, true, true, true, true, true);
    insertPage();
}

void ZAMEditWindowController::duplicatePageButton(ZAMActionSender*)
{
    buttonPreamble(true, true, true, true, true, true);
    duplicatePage();
}

void ZAMEditWindowController::deletePageButton(ZAMActionSender*)
{
    // The preparation runs before the question, so the selection is gone even if the user then
    // declines. The answer arrives in a callback that holds the controller weakly; if the
    // controller has been released by then, the answer is ignored.
    buttonPreamble(true, true, true, true, true, true);
    m_services->alertConfirmDeletePage([lifetime = weak_from_this()](std::int32_t result) {
        if (const auto self = lifetime.lock())
            self->didConfirmDeletePage(result);
    });
}

void ZAMEditWindowController::insertImageButton(ZAMActionSender* sender)
{
    // Leaves the tools and the selection as they are; it closes the sub panel and the quick tool
    // bars and finishes the canvas operation.
    buttonPreamble(false, true, false, true, false, true);
    insertImage(sender);
}

void ZAMEditWindowController::pageListOpenButton(ZAMActionSender* sender)
{
    // The canvas is not finished and no general unselect takes place: only the selection of the
    // pen that pressed the button is dropped below. The quick tool bars are closed after that,
    // hence the false here.
    buttonPreamble(false, true, true, false, false, false);
    if (m_graphicCanvasView)
        if (auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualHIDMouseWithSender(sender)))
            m_graphicCanvasView->unselectAllForPen(*pen);
    m_services->closeQuickToolBars();
    showPageList(sender);
}

void ZAMEditWindowController::selectBGButton(ZAMActionSender*)
{
    // The same steps as for inserting a picture: the selection and the tools survive opening the
    // chooser.
    buttonPreamble(false, true, false, true, false, true);
    if (m_bgSelectWindowController)
        m_bgSelectWindowController->showWindow();
}

void ZAMEditWindowController::whiteboardWindowButton(ZAMActionSender* sender)
{
    m_services->allButtonsUp();
    m_services->closeZAMSubPanel();
    prepareChangeTools();
    finishCanvasOperating();
    m_services->closeQuickToolBars();
    m_services->cameraWindowModeWillChange();
    unselectAll();
    // The check comes after the preparation, so a refused switch has still closed the panels and
    // dropped the selection. The mode is neither saved nor changed.
    if (m_services->isPresentation()) {
        m_services->alertSlideshowIsRunning();
        return;
    }
    m_services->saveWhiteboardMode(1);
    // The tool bar gets the first chance to switch; switching here as well after it has answered
    // true would do the work twice.
    if (!m_services->toolBarSwitchWhiteboardWindowMode(sender))
        switchWhiteboardWindowMode(sender);
    if (!m_services->toolBarSuppressMultiUserDisableAlert())
        m_services->showMultiUserDisableAlert();
    // The system cursor becomes the last user, whose settings the pen settings button then shows, and the program
    // comes in front with its new window.
    m_services->setLastOperationUserToSystemCursor();
    m_services->updatePenSettingsButton();
    m_services->activateZAM();
}

void ZAMEditWindowController::performZoomButton(ZAMActionSender* sender)
{
    m_services->closeQuickToolBars();
    // The zoom leaves the whiteboard window for the full-screen whiteboard; without the tool bar
    // the window fills the screen instead.
    if (!m_services->toolBarWhiteboardFullscreen(sender))
        performWindowZoom(nullptr);
}

void ZAMEditWindowController::pageUpButton(ZAMActionSender* sender)
{
    // The tool bar may handle the turn itself; the page is turned here only if it answers false,
    // so one press does not move two pages.
    if (!m_services->toolBarPageUpOrDown(true, sender))
        pageUp();
}

void ZAMEditWindowController::pageDownButton(ZAMActionSender* sender)
{
    if (!m_services->toolBarPageUpOrDown(false, sender))
        pageDown();
}

// ==== Menu actions of the canvas =================================================================

void ZAMEditWindowController::editWindowAction(std::string_view selector)
{
    // Built once and shared by all controllers. Selectors found here end the method; the window
    // and document commands below are tried for the rest.
    static const ZAMActionTable<ZAMEditWindowController> buttons {
        {"pageListOpenButton:", &ZAMEditWindowController::pageListOpenButton},
        {"newPageButton:", &ZAMEditWindowController::newPageButton},
        {"duplicatePageButton:", &ZAMEditWindowController::duplicatePageButton},
        {"deletePageButton:", &ZAMEditWindowController::deletePageButton},
        {"insertImageButton:", &ZAMEditWindowController::insertImageButton},
        {"selectBGButton:", &ZAMEditWindowController::selectBGButton}};
    if (performActionFromTable(buttons, *this, selector, nullptr))
        return;
    // The camera annotation's window commands belong to the camera window that holds its canvas.
    platform::Window* canvasParent = m_canvasWindow->window().parentWindow();
    // A normal edit window is miniaturized itself. For the camera annotation the command goes to
    // the parent of the canvas window, and without a parent nothing happens.
    if (selector == "performMiniaturize:") {
        if (!m_cameraAnnotation)
            m_window->window().miniaturize();
        else if (canvasParent)
            canvasParent->miniaturize();
    } else if (selector == "performWindowZoom:") {
        if (!m_cameraAnnotation)
            performWindowZoom(nullptr);
        else if (ZAMWindow* camera = ZAMWindow::fromWindow(canvasParent))
            camera->zoom(nullptr);
    } else if (m_document) {
        // These need a document; without one, or with an unknown selector, the call does nothing.
        if (selector == "saveDocument:")
            m_document->saveDocument();
        else if (selector == "saveDocumentAs:")
            m_document->saveDocumentAs();
        else if (selector == "runPageLayout:")
            m_document->runModalPageLayoutWithPrintInfo({});
    }
}

// ==== Pages ======================================================================================

void ZAMEditWindowController::insertPage()
{
    if (!m_document)
        return;
    // The new page goes right after the current one and is then shown: from index 2 it is inserted
    // at 3. It has to be inserted before it can be selected.
    const std::uint64_t next = m_document->currentPageIndex() + 1;
    m_document->insertPageAtIndex(next);
    m_document->setPageAtIndex(next);
    if (m_pageListWindowController)
        m_pageListWindowController->scrollToCurrentPageVisible();
}

void ZAMEditWindowController::duplicatePage()
{
    if (!m_document)
        return;
    const std::uint64_t current = m_document->currentPageIndex();
    m_document->duplicatePageAtIndex(current);
    // Selects the page after the original, which relies on the document placing the copy there.
    m_document->setPageAtIndex(current + 1);
    if (m_pageListWindowController)
        m_pageListWindowController->scrollToCurrentPageVisible();
}

void ZAMEditWindowController::deletePage()
{
    if (!m_document || m_document->countPages() == 0)
        return;
    // The only page is replaced by a new one, so the document is not left without pages.
    if (m_document->countPages() == 1) {
        m_document->removePageAtIndex(0);
        m_document->insertPageAtIndex(0);
        m_document->setPageAtIndex(0);
    } else {
        const std::uint64_t current = m_document->currentPageIndex();
        m_document->removePageAtIndex(current);
        // After the removal the same index names the following page. If the last page was deleted,
        // the index is pulled back: removing index 4 of 5 pages leaves 4, and min(4, 3) shows
        // index 3.
        m_document->setPageAtIndex(std::min(current, m_document->countPages() - 1));
    }
    if (m_pageListWindowController)
        m_pageListWindowController->scrollToCurrentPageVisible();
}

void ZAMEditWindowController::didConfirmDeletePage(std::int32_t result)
{
    // Any other answer leaves the page alone.
    if (result != ZAMAlertFirstButton)
        return;
    deletePage();
    // The number of pages has changed, so the buttons that depend on it are refreshed after the
    // deletion.
    if (m_wbOperationAreaWindowController) {
        m_wbOperationAreaWindowController->updateNewPageButton();
        m_wbOperationAreaWindowController->updatePageNextPrevButton();
    }
    m_services->updateCaptureButton();
}

void ZAMEditWindowController::pageUpOrDown(bool up)
{
    // The document of the current document window takes precedence over this controller's own. If
    // that window exists but has no document, nothing turns; m_document is used only when there is
    // no such window.
    const auto shared = ZAMDocument::currentDocumentWindowController();
    ZAMDocument* document = shared ? shared->document() : m_document;
    if (document && document->countPages() > 0) {
        const std::uint64_t index = document->currentPageIndex();
        // The index is unsigned, so it is compared with 0 before 1 is subtracted; at 0 the
        // subtraction would wrap to a huge number. At either end the call leaves the page as it
        // is.
        if (up && index > 0)
            document->setPageAtIndex(index - 1);
        else if (!up && index + 1 < document->countPages())
            document->setPageAtIndex(index + 1);
    }
    if (m_pageListWindowController)
        m_pageListWindowController->scrollToCurrentPageVisible();
}

void ZAMEditWindowController::showPageList(ZAMActionSender*)
{
    // In full screen the program is not brought forward; in a window it is, before the list
    // appears.
    if (!m_fullscreen)
        m_services->activateIgnoringOtherApps();
    if (m_pageListWindowController)
        m_pageListWindowController->showWindow();
    updatePagelistOpenCloseButton();
    updatePageListOperationViewPosition();
    // The layers are set last, once the list is among the windows to be ordered.
    resetWindowLayer();
}

void ZAMEditWindowController::closePageList(const void* sender)
{
    m_services->closeGraphicMenu();
    m_services->closeQuickToolBars();
    // The sender is only compared by address. A call that passes this controller leaves the list's
    // shown state unchanged, although the list's window is still taken off the screen below.
    if (m_pageListWindowController && sender != this)
        m_pageListWindowController->setShowPageList(false);
    resetWindowLayer();
    updatePagelistOpenCloseButton();
    updatePageListOperationViewPosition();
    if (const auto list = pageListWindow())
        list->orderOut();
    // Refreshed a second time because the window has left the screen since the first update.
    updatePagelistOpenCloseButton();
}

// ==== Edit commands ==============================================================================

void ZAMEditWindowController::undo()
{
    // The canvas keeps the history; without a canvas undo and redo do nothing, and canUndo() and
    // canRedo() answer false.
    if (m_graphicCanvasView)
        m_graphicCanvasView->undo();
}

void ZAMEditWindowController::redo()
{
    if (m_graphicCanvasView)
        m_graphicCanvasView->redo();
}

bool ZAMEditWindowController::canUndo() const
{
    return m_graphicCanvasView && m_graphicCanvasView->canUndo();
}

bool ZAMEditWindowController::canRedo() const
{
    return m_graphicCanvasView && m_graphicCanvasView->canRedo();
}

void ZAMEditWindowController::deleteAll()
{
    // One canvas operation: the document is marked changed, and the pens' strokes start afresh.
    if (!m_graphicCanvasView)
        return;
    m_graphicCanvasView->selectAll();
    m_graphicCanvasView->deleteSelection();
}

// ==== Pictures ===================================================================================

void ZAMEditWindowController::insertImage(ZAMActionSender*)
{
    // The shield and the hidden windows come back in every outcome, also when the panel cannot
    // open.
    auto restore = std::make_shared<ScopeGuard>([lifetime = weak_from_this()] {
        // Code 0 without a file makes imageFileDidSelected() skip the insertion and just remove
        // the shield and show the windows.
        if (const auto self = lifetime.lock())
            self->imageFileDidSelected(0, std::nullopt);
    });
    // A shield that is already up is reused, and the windows are not hidden a second time.
    if (!m_shieldWindow) {
        m_services->hideAllWindows();
        m_services->showMenuBarAndDock(true);
        m_shieldWindow = ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr);
    }
    // The host stays null when no shield could be made, and the panel is run without one.
    ZAMBorderlessWindow* sheetHost =
        m_shieldWindow ? m_shieldWindow->windowForSheet(m_window->platformWindow().get()) : nullptr;
    // The guard sits in a shared pointer because std::function needs a copyable callback and the
    // guard cannot be copied. If the panel drops the callback without calling it, the last copy
    // takes the guard with it, and that restores the windows.
    m_services->runImagePanel(sheetHost, m_services->navLastPath(),
        [restore, lifetime = weak_from_this()](int code, std::optional<std::filesystem::path> file) {
            // The answer restores the windows itself, so the guard is disarmed first; otherwise
            // the cleanup would run again when the callback is destroyed.
            restore->dismiss();
            if (const auto self = lifetime.lock())
                self->imageFileDidSelected(code, file);
        });
}

void ZAMEditWindowController::imageFileDidSelected(int returnCode, const std::optional<std::filesystem::path>& file)
{
    // The shield is closed before any alert is raised. The member is emptied so that the next
    // insertImage() sets up a new shield.
    if (m_shieldWindow) {
        m_shieldWindow->closeAndRelease();
        m_shieldWindow.reset();
    }
    // The conditions are tested from left to right, so the picture is added only for code 1 with a
    // file and a canvas. The alert appears only when that attempt fails; a cancelled panel stays
    // silent.
    if (returnCode == 1 && file && m_graphicCanvasView && !m_graphicCanvasView->addImageWithURL(*file, nullptr))
        m_services->alertImageFileReadError();
    m_services->showAllWindows();
    // insertImage() brought the menu bar and Dock up for the panel; in mode 1 they are hidden
    // again.
    if (currentMode() == 1)
        m_services->showMenuBarAndDock(false);
}

void ZAMEditWindowController::insertCameraImage(const platform::Image& picture)
{
    if (m_graphicCanvasView)
        m_graphicCanvasView->addImageWithImage(picture);
}

void ZAMEditWindowController::closeBGSelectWindow()
{
    if (m_bgSelectWindowController)
        m_bgSelectWindowController->close();
}

// ==== Loupe ======================================================================================

void ZAMEditWindowController::showLoupeWindow()
{
    // Closes the loupe of the current document window, of the camera's annotation window and of
    // this controller before making a new one, so that these windows do not show two at once. This
    // controller may be one of the first two; the repeated close then finds nothing to do.
    if (const auto shared =
            std::dynamic_pointer_cast<ZAMEditWindowController>(ZAMDocument::currentDocumentWindowController()))
        shared->closeLoupeWindow();
    if (ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController())
        if (auto* annotation = dynamic_cast<ZAMEditWindowController*>(camera->annotationWindowController()))
            annotation->closeLoupeWindow();
    closeLoupeWindow();
    // Without a canvas the other loupes are closed but no new one is made.
    if (m_graphicCanvasView)
        m_loupeWindow = m_services->makeLoupe(*m_graphicCanvasView);
    if (currentMode() == 3)
        QuillanApplicationClass::setMouseMode(true);
}

void ZAMEditWindowController::closeLoupeWindow()
{
    // Calling this without a loupe is allowed; showLoupeWindow() relies on it.
    if (!m_loupeWindow)
        return;
    m_loupeWindow->close();
    m_loupeWindow.reset();
}

void ZAMEditWindowController::titlebarViewWillLeftDown(const platform::Notification& notification)
{
    // The notification may come from the title bar of any window, so the sender is looked up and
    // ignored unless it is an edit window.
    const auto window = m_window->window().windowSystem().windowForIdentity(notification.object);
    if (!window || !window->isKindOfClass(ZAMEditWindow::kClassName))
        return;
    // Pressing the title bar ends the pens' operations and pauses the loupe's refresh while the
    // window may be dragged.
    breakUserOperation(true);
    if (m_loupeWindow)
        m_loupeWindow->setScreenRefresh(false);
    // Drops the timer of an earlier release, whose resume belongs to a drag that is already over.
    m_loupeResumeTimer.reset();
}

void ZAMEditWindowController::titlebarViewDidLeftUp(const platform::Notification& notification)
{
    const auto window = m_window->window().windowSystem().windowForIdentity(notification.object);
    if (!window || !window->isKindOfClass(ZAMEditWindow::kClassName))
        return;
    // The refresh comes back only after a delay, not at once on release. The timer holds the
    // controller weakly, so a pending resume does not keep a closed window's controller alive.
    m_loupeResumeTimer =
        platform::TimerScheduler::main().scheduledTimer(kLoupeResumeDelay, false, [lifetime = weak_from_this()] {
            if (const auto self = lifetime.lock())
                self->resumeLoupeRefresh();
        });
}

void ZAMEditWindowController::resumeLoupeRefresh()
{
    // The loupe may have been closed during the delay, so it is checked again here.
    if (m_loupeWindow)
        m_loupeWindow->setScreenRefresh(true);
    if (m_graphicCanvasView)
        m_graphicCanvasView->setNeedsDisplay();
    m_loupeResumeTimer.reset();
}

// ==== Area capture ===============================================================================

void ZAMEditWindowController::hideNoCaptureWindows()
{
    // Takes the page list, the title strip and the operation area off the screen for a capture.
    // The list's shown state is left alone, because showNoCaptureWindows() reads it to decide
    // whether the list comes back.
    const std::int32_t mode = currentMode();
    if (mode != 1 && mode != 2)
        return;
    if (m_pageListWindowController && m_pageListWindowController->isShowPageList())
        if (const auto list = pageListWindow())
            list->orderOut();
    // The title strip is handled in mode 1 only; the operation area in both modes.
    if (mode == 1)
        if (const auto strip = titlebarWindow())
            strip->orderOut();
    if (const auto area = operationAreaWindow())
        area->orderOut();
    resetWindowLayer();
}

void ZAMEditWindowController::showNoCaptureWindows()
{
    // The conditions mirror those of hideNoCaptureWindows() and are evaluated afresh. The mode
    // must therefore be the same in both calls, or a hidden window could stay away.
    const std::int32_t mode = currentMode();
    if (mode != 1 && mode != 2)
        return;
    const auto restore = [](const std::shared_ptr<platform::Window>& window) {
        if (!window)
            return;
        // The position is noted before the window is ordered in, since that can move it. It is
        // written back only if it has changed.
        const Point origin = window->frame().origin;
        window->orderFront();
        if (window->frame().origin != origin)
            window->setFrameOrigin(origin);
    };
    if (m_pageListWindowController && m_pageListWindowController->isShowPageList())
        restore(pageListWindow());
    if (mode == 1)
        restore(titlebarWindow());
    restore(operationAreaWindow());
    // Ordering the windows in one by one disturbs their stacking, so the layers are set again at
    // the end.
    resetWindowLayer();
}

// ==== Web pages ==================================================================================

void ZAMEditWindowController::addWebPage(const std::string& url, const Rect& frameRect)
{
    // The page owns the list of web windows, so without a page there is nowhere to keep one.
    if (!m_page)
        return;
    // Only the origin is converted from the frame view to the screen; the size is taken over
    // unscaled.
    const Point origin = m_window->frameView().convertPointToScreen(frameRect.origin);
    auto web = std::make_shared<ZAMWebWindow>(Rect(origin, frameRect.size));
    web->window().setTitle("WebWindow");
    auto& webs = m_page->webWindows();
    // The newest window goes to the front of the list, where contentsDidClicked() looks first.
    webs.insert(webs.begin(), web);
    resetWindowLayer();
    web->setUrl(url);
}

void ZAMEditWindowController::contentsDidClicked(const platform::Notification& notification)
{
    // A click of kind 0 brings the web window under it to the front; a click beside them all, or
    // one of another kind, gives the front place up. Without web windows there is nothing to
    // order.
    if (!m_page || m_page->webWindows().empty())
        return;
    const auto type = notification.userInfo.find("Type");
    // A missing or non-integer type counts as 0 and is treated as a plain click.
    const std::int64_t kind = type == notification.userInfo.end() ? 0 : type->second.asInteger().value_or(0);
    // The layers are rebuilt only if a web window actually held the front place.
    const auto dropFront = [this] {
        if (m_webTopWindow) {
            m_webTopWindow = nullptr;
            resetWindowLayer();
        }
    };
    if (kind != 0) {
        dropFront();
        return;
    }
    // A click without a usable location decides nothing: the window in front stays there.
    const auto location = notification.userInfo.find("Location");
    if (location == notification.userInfo.end() || !m_graphicCanvasView)
        return;
    // The canvas point of the click, compared with the web windows' frames on the screen.
    const platform::Value::Dictionary* point = location->second.asDictionary();
    if (!point || !point->contains("x") || !point->contains("y"))
        return;
    const Point inScreen = m_graphicCanvasView->convertPointToScreen(
        Point(point->at("x").asReal().value_or(0), point->at("y").asReal().value_or(0)));
    auto& webs = m_page->webWindows();
    // Where web windows overlap, the first in the list takes the click.
    for (auto it = webs.begin(); it != webs.end(); ++it) {
        if (!(*it)->window().frame().containsPoint(inScreen))
            continue;
        if (it->get() != m_webTopWindow) {
            // The pointer is taken before the rotation, after which the iterator's position holds
            // a different window. It does not own the window; the page's list does.
            m_webTopWindow = it->get();
            // Moves the clicked window to the front and keeps the order of the others: with A, B,
            // C and a click on C the list becomes C, A, B.
            if (webs.size() > 1)
                std::rotate(webs.begin(), it, it + 1);
            resetWindowLayer();
        }
        return;
    }
    // The click hit none of the web windows, so the canvas comes back in front of them.
    dropFront();
}
