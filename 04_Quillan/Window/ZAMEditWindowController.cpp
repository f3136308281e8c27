/*
 * Runs a document's edit window together with a separate canvas window that is laid over it and
 * holds the drawing surface. The mode switches set level, resizability and transparency, then
 * setFullscreen places the edit window. The new size goes through fixWindowFace, which lays out
 * the contents view, and frameDidChange, which fits the page into it and moves the surrounding
 * windows to match. resetWindowLayer takes the parent and child windows apart and stacks them
 * again after changes of mode, page or size. Window and screen notifications enter through
 * handlers registered in observeNotifications and feed the same layout path.
 */
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Document/ZAMPageNumberString.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMCanvasBackgroundWidget.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMScreenCapture.h"
#include "04_Quillan/Window/ZAMShieldBackdrop.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"
#include "04_Quillan/Window/ZAMWebWindow.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The resizable bit is left out here because setResizable adds and removes it as the window
// changes mode.
constexpr std::uint64_t kEditWindowStyle =
    ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask | ZAMWindow::kMiniaturizableWindowMask;

} // namespace

// ==== Creation ==================================================================================

ZAMEditWindowController::ZAMEditWindowController(bool cameraAnnotation, std::shared_ptr<ZAMEditWindowServices> services)
    : m_services(services ? std::move(services) : std::make_shared<ZAMEditWindowServices>()),
      m_cameraAnnotation(cameraAnnotation)
{
    // The window file "EditWindow": the edit window with the background view filling its
    // content and the contents view inside it.
    const Rect target = ZAMScreenManager::sharedManager().frame();
    m_window = std::make_unique<ZAMEditWindow>(target, kEditWindowStyle, 0, true);
    const Size content = m_window->contentView().frame().size;
    m_backgroundView = std::make_unique<ZAMBackgroundView>(Rect(Point(), content));
    m_window->contentView().addSubview(*m_backgroundView);
    m_contentsView = std::make_unique<platform::PenAwareNode>();
    m_contentsView->setFrame(Rect(Point(), content));
    m_backgroundView->addSubview(*m_contentsView);
    // A camera-annotation controller gets no background chooser, operation area or title strip.
    // Methods that both kinds of controller run therefore test these pointers before using them.
    if (!m_cameraAnnotation) {
        m_bgSelectWindowController = m_services->makeBackgroundChooser(*this);
        m_wbOperationAreaWindowController = &ZAMWBOperationAreaWindowController::sharedWindowController();
        m_titlebarWindowController = &ZAMDocumentTitleBarWindowController::sharedWindowController();
    }
    // The setup needs the views and shared controllers assigned above, since it puts the window
    // mode button into the title strip. Localizing comes after it because that button is created
    // during the setup.
    initialWindowSetup();
    if (!m_cameraAnnotation)
        localizeControls();
}

// Takes the controller out of everything that outlives it before its members go. The observers
// capture this, so they are removed first, before any window is closed and could post a
// notification to a half-destroyed object.
ZAMEditWindowController::~ZAMEditWindowController()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto token : m_observations)
        center.removeObserver(token);
    // These tokens came from the window system's own centre, not the default one, so they have to
    // go back there. That is why the two kinds are kept in separate lists.
    for (const auto token : m_systemObservations)
        m_window->window().windowSystem().notificationCenter().removeObserver(token);
    if (m_loupeWindow)
        m_loupeWindow->close();
    if (m_shieldWindow)
        m_shieldWindow->closeAndRelease();
    // This controller owns the button, but the button sits in the view of the shared title strip.
    // It is taken out of that view before it is destroyed along with this object.
    if (m_wbWindowButton)
        m_wbWindowButton->removeFromSuperview();
    // The canvas view is a subview of the canvas window's content and the background widget was
    // built with a reference to that window. Both are destroyed while the window still exists.
    m_graphicCanvasView.reset();
    m_canvasBackground.reset();
    m_canvasWindow->window().orderOut();
}

// The maker captures the services by value, so the controllers it creates share one set and keep
// it alive. If null is passed, the constructor creates a separate default set for each controller
// instead. The false argument means these are document windows, not camera-annotation ones.
void ZAMEditWindowController::installSharedControllerMaker(std::shared_ptr<ZAMEditWindowServices> services)
{
    ZAMDocument::setSharedDocumentWindowControllerMaker([services]() -> std::shared_ptr<ZAMEditWindowControlling> {
        return std::make_shared<ZAMEditWindowController>(false, services);
    });
}

// Builds the parts in the order they depend on each other: the contents view's frame gives the
// canvas window's frame, and the canvas window is needed by the canvas view and its background.
// Camera annotation stops after registering observers, so its windows are not shown here.
void ZAMEditWindowController::initialWindowSetup()
{
    platform::Window& window = m_window->window();
    window.setTitle("EditWindow");
    window.setLevel(0);
    window.setJoinsAllSpaces(true);
    // The desktop offers it to task switchers (the camera-annotation controller's is never shown).
    window.setRole(platform::WindowRole::Main);
    m_window->setConstrainingToScreenSuspended(true);
    m_window->setIgnoreVirtualMouseEvent(true);
    setMaxSizeByScreenSize();
    m_drawScale = 1.0;
    // performWindowZoom compares the window's size with this rectangle. Leaving it empty makes the
    // first zoom enlarge the window instead of restoring it.
    m_maxWindowRect = Rect();
    // While this is set, the first change to the windowed whiteboard takes the stored or default
    // placement, because m_originalRect does not yet hold a windowed frame worth returning to.
    m_whiteboardWindowFirstShow = true;
    m_ScreenDidChange = false;
    const Rect background = m_backgroundView->frame();
    // With y growing upwards, the contents start kStatusHeight above the bottom edge and lose the
    // same amount in height, which leaves the lowest band to the status view.
    m_contentsView->setFrame(Rect(
        background.minX(), background.minY() + kStatusHeight, background.width(), background.height() - kStatusHeight));
    m_statusView = std::make_unique<ZAMStatusView>(Rect(0, 0, m_contentsView->frame().width(), kStatusHeight));
    m_window->contentView().addSubview(*m_statusView);
    // This call also sets m_drawScale. No document has been set at this point, so the fit uses the
    // fallback of effectivePageSize: the screen's size, or 1024 by 768 for camera annotation.
    const Rect canvasFrame = calcFrameByScreenScale(contentsFrameOnScreen());
    m_canvasWindow = std::make_unique<ZAMCanvasWindow>(canvasFrame, 128, 0, true);
    m_canvasWindow->window().setTitle(m_cameraAnnotation ? "CameraCanvasWindow" : "CanvasWindow");
    m_canvasWindow->setConstrainingToScreenSuspended(true);
    m_editWindowShape = platform::DrawnWindowShape::follow(window);
    m_canvasWindowShape = platform::DrawnWindowShape::follow(m_canvasWindow->window());
    const Size contents = m_contentsView->frame().size;
    m_graphicCanvasView = std::make_unique<GraphicCanvasView>(Rect(Point(), contents), this, nullptr);
    // The canvas's own widget shows the canvas in its window, over the page background.
    m_canvasWindow->contentView().addSubview(*m_graphicCanvasView);
    // The callback reads the current page and the transparency flag when it is called, so a change
    // of either needs an update of the widget and no new callback. It gives no page while the
    // background is transparent, which keeps the page background from covering what lies behind.
    m_canvasBackground = std::make_unique<ZAMCanvasBackgroundWidget>(
        *m_canvasWindow, [this] { return m_backgroundTransparent ? nullptr : m_page.get(); });
    m_graphicCanvasView->setClearsOnPaint(false);
    m_backgroundPaintView =
        std::make_unique<BackgrounPaintView>(Rect(Point(), contents), [this] { return m_page.get(); });
    m_backgroundView->addSubview(*m_backgroundPaintView);
    fitBackgroundToCanvasWindow();
    if (!m_cameraAnnotation) {
        setWhiteboardWindowModeButton();
        makeResizeEdges();
    }
    // Observers are registered once the windows and views exist, because the handlers use them
    // without testing most of them. The mode switch further down then already finds them in place.
    observeNotifications();
    if (m_cameraAnnotation)
        return;
    connectOperationArea();
    switchWhiteboardMode(nullptr);
    m_canvasWindow->window().makeKeyAndOrderFront();
    window.makeKeyAndOrderFront();
    m_window->setWindowController(this);
    resetWindowLayer();
    // The page list is created last, so the mode switch above runs without one. The layout methods
    // test the pointer for this reason.
    m_pageListWindowController = m_services->makePageList(*this);
}

void ZAMEditWindowController::localizeControls()
{
    if (m_wbWindowButton)
        m_wbWindowButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_WINDOW_DISPLAY"));
}

// Listens to two centres: the default one for canvas clicks and screen changes, the window
// system's for window events. Each token goes into the list of the centre that issued it, which
// the destructor relies on.
void ZAMEditWindowController::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    const std::weak_ptr<int> unusedLifetime;
    // The observer is added without naming a sender, so clicks from another controller's canvas
    // arrive here too. Comparing the object keeps this controller to its own canvas.
    m_observations.push_back(center.addObserver(GraphicCanvasClickedNotification, [this](const auto& notification) {
        if (notification.object == m_graphicCanvasView.get())
            contentsDidClicked(notification);
    }));
    m_observations.push_back(center.addObserver(
        ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { screenDidChange(); }));
    auto& windows = m_window->window().windowSystem().notificationCenter();
    m_systemObservations.push_back(windows.addObserver(ZAMBorderlessWindowMouseDownOnTitlebarNotification,
        [this](const platform::Notification& notification) { titlebarViewWillLeftDown(notification); }));
    m_systemObservations.push_back(windows.addObserver(ZAMBorderlessWindowMouseUpFromTitlebarNotification,
        [this](const platform::Notification& notification) { titlebarViewDidLeftUp(notification); }));
    m_systemObservations.push_back(
        windows.addObserver(platform::kWindowDidMoveNotification, [this](const platform::Notification& notification) {
            // Moves of other windows are reported through the same centre. Without this
            // comparison, dragging a tool bar would run the edit window's move handler.
            if (notification.object == m_window->platformWindow().get())
                windowDidMove();
        }));
    m_systemObservations.push_back(
        windows.addObserver(platform::kWindowWillCloseNotification, [this](const platform::Notification& notification) {
            // The window's close button quits the application.
            if (notification.object == m_window->platformWindow().get() && !m_cameraAnnotation)
                if (QuillanApplication* application = QuillanApplication::sharedApplication())
                    application->terminate(nullptr);
        }));
    // Binds a handler to the edit window itself, so these handlers need neither the notification
    // nor a comparison of the sender.
    const auto observeOwn = [this](const char* name, void (ZAMEditWindowController::*handler)()) {
        m_systemObservations.push_back(platform::observeWindowNotification(m_window->window(), name, this, handler));
    };
    observeOwn(platform::kWindowDidResizeNotification, &ZAMEditWindowController::windowDidResize);
    observeOwn(platform::kWindowDidBecomeKeyNotification, &ZAMEditWindowController::windowDidBecomeKey);
    observeOwn(platform::kWindowDidResignKeyNotification, &ZAMEditWindowController::windowDidResignKey);
    observeOwn(platform::kWindowWillMoveNotification, &ZAMEditWindowController::windowWillMove);
    observeOwn(platform::kWindowWillMiniaturizeNotification, &ZAMEditWindowController::windowWillMiniaturize);
    observeOwn(platform::kWindowDidMiniaturizeNotification, &ZAMEditWindowController::windowDidMiniaturize);
    observeOwn(platform::kWindowDidDeminiaturizeNotification, &ZAMEditWindowController::windowDidDeminiaturize);
}

// Wires the buttons of the shared operation area to this class. The area is one object for all
// document windows, so an action must find its target when it is pressed and not when it is
// connected.
void ZAMEditWindowController::connectOperationArea()
{
    ZAMWBOperationAreaWindowController::Actions actions;
    // The buttons act on the edit window controller of the document shown.
    const auto current = []() -> ZAMEditWindowController* {
        return dynamic_cast<ZAMEditWindowController*>(ZAMDocument::currentDocumentWindowController().get());
    };
    // Wraps a command method in a button action. The controller of the current document is looked
    // up at each press, and this controller serves as the fallback when there is none or it is of
    // another type.
    const auto forward = [current, this](void (ZAMEditWindowController::*command)(ZAMActionSender*)) {
        return [current, command, this](ZAMButton& sender) {
            ZAMEditWindowController* controller = current();
            ((controller ? controller : this)->*command)(&sender);
        };
    };
    actions.insertImage = forward(&ZAMEditWindowController::insertImageButton);
    actions.selectBackground = forward(&ZAMEditWindowController::selectBGButton);
    actions.newPage = forward(&ZAMEditWindowController::newPageButton);
    actions.pageListOpen = forward(&ZAMEditWindowController::pageListOpenButton);
    actions.pageListClose = [current, this](ZAMButton& sender) {
        ZAMEditWindowController* controller = current();
        (controller ? controller : this)->closePageList(&sender);
    };
    actions.pageUp = forward(&ZAMEditWindowController::pageUpButton);
    actions.pageDown = forward(&ZAMEditWindowController::pageDownButton);
    // Hands out a plain pointer without ownership, and null when there is no document controller,
    // so the receiver has to be ready for null.
    actions.whiteboardDocument = [] {
        ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController();
        return documents ? documents->whiteboardDocument().get() : nullptr;
    };
    m_wbOperationAreaWindowController->setActions(std::move(actions));
}

// The button is owned here but shown inside the shared title strip. Its frame is computed at the
// end because it depends on the strip's width.
void ZAMEditWindowController::setWhiteboardWindowModeButton()
{
    m_wbWindowButton = std::make_unique<ZAMButton>(std::make_unique<ZAMPageControlButtonCell>());
    m_wbWindowButton->setAction([this](ZAMButton& sender) { whiteboardWindowButton(&sender); });
    m_wbWindowButton->setEnabled(true);
    m_wbWindowButton->setImage(pageControlPicture("WB_Window_Normal.png"));
    m_wbWindowButton->setAlternateImage(pageControlPicture("WB_Window_Press.png"));
    if (m_titlebarWindowController)
        m_titlebarWindowController->titlebarView().addSubview(*m_wbWindowButton);
    updateWhiteboardButtonFrame();
}

// ==== Document and page =========================================================================

void ZAMEditWindowController::setDocument(ZAMDocument* document)
{
    // The document is kept as a plain pointer without ownership. Whoever destroys it has to call
    // this method with null first, or later layout calls would read a dead document.
    m_document = document;
    if (!document) {
        // The page list draws the document's pages: it lets go of a document that goes as this window does.
        if (m_pageListWindowController)
            m_pageListWindowController->setDocument(nullptr);
        // Clearing the document leaves the window's title and the shown page as they were; the
        // page is changed through setZAMPage alone.
        return;
    }
    // The window is titled by the document it shows, whichever document that is now (a file
    // opened, a new whiteboard, the other board after a mode change).
    setWindowTitle(document->displayName());
    const std::int32_t type = document->docType();
    // An unedited whiteboard that is new, or whose file is flagged invalid, can take on the size
    // of the present screen. One loaded from a valid file, or edited already, keeps its page size
    // and is scaled to fit instead.
    const bool freshWhiteboard = type == ZAMDocumentTypeWhiteboard && !document->isDocumentEdited() &&
        (document->isNewDocument() || document->isInvalidFile());
    if (type == ZAMDocumentTypeAnnotation || freshWhiteboard) {
        ZAMScreenManager& screens = ZAMScreenManager::sharedManager();
        // The page type is 1 for display arrangement 2 and 0 for the others. The background is
        // updated after the size, so that it is made for the page as it now is.
        document->setPageSizePageType(screens.displayArrangement() == 2 ? 1 : 0, screens.frame().size);
        document->updateBackground();
    }
    if (m_pageListWindowController)
        m_pageListWindowController->setDocument(document);
}

bool ZAMEditWindowController::canChangePage() const
{
    return !m_graphicCanvasView || m_graphicCanvasView->canChangePage();
}

void ZAMEditWindowController::setZAMPage(const std::shared_ptr<ZAMPage>& page)
{
    // A refusal leaves the old page in place and reports it with nothing but a warning in the log.
    // A caller that depends on the change should ask canChangePage beforehand.
    if (!canChangePage()) {
        qWarning("can't change page error.");
        return;
    }
    if (page == m_page)
        return;
    if (m_page)
        for (const auto& web : m_page->webWindows()) {
            // The web windows belong to their page, so those of the old page are made
            // non-editable, detached from their parent and hidden before the page is replaced.
            // Otherwise they would stay on the screen above the new page.
            web->setEditableMode(false);
            if (platform::Window* parent = web->window().parentWindow())
                parent->removeChildWindow(web->window());
            web->window().orderOut();
        }
    // The selection is dropped while m_page is still the old page, because the selected objects
    // belong to that one.
    unselectAll();
    m_page = page;
    // The new page's web windows must be visible before resetWindowLayer runs, since restacking
    // attaches hidden windows but does not raise them.
    if (m_page)
        for (const auto& web : m_page->webWindows())
            web->window().orderFront();
    m_backgroundPaintView->update();
    if (m_graphicCanvasView)
        m_graphicCanvasView->setNeedsDisplay();
    // This plain pointer may refer to a web window of the page just left. It is cleared before the
    // restacking, which would otherwise attach that window again and make it the key window.
    m_webTopWindow = nullptr;
    resetWindowLayer();
    if (m_graphicCanvasView)
        m_graphicCanvasView->resetGroupingGraphic();
    updatePageNumber();
}

// Brings everything that depends on the document up to date after a change: thumbnail, page list,
// page number, canvas fit and operation area. The notification is posted last, so its observers
// see the finished state.
void ZAMEditWindowController::noteDocumentDidChange()
{
    // The thumbnail is dropped before the list reloads, or the list could draw the old picture
    // again.
    if (m_page)
        m_page->invalidateThumbnail();
    if (m_pageListWindowController)
        m_pageListWindowController->reloadData();
    updatePageNumber();
    if (m_document)
        setupCanvasWindowFrame(m_document->pageSize());
    if (m_wbOperationAreaWindowController) {
        m_wbOperationAreaWindowController->updateNewPageButton();
        m_wbOperationAreaWindowController->updatePageNextPrevButton();
    }
    updatePageListOperationViewPosition();
    fitOperationAreaToCanvasWindow();
    m_services->updateCaptureButton();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        GraphicCanvasUserOperationDidEndNotification, this);
}

void ZAMEditWindowController::documentDidChangePageSize(ZAMDocument&, Size size)
{
    setupCanvasWindowFrame(size);
}

// Shows the page position for a whiteboard and clears the label when there is no document or it is
// an annotation. For any other document type the label keeps its text.
void ZAMEditWindowController::updatePageNumber()
{
    if (!m_wbOperationAreaWindowController)
        return;
    ZAMPageNumberView& label = m_wbOperationAreaWindowController->pageNumberView();
    const std::int32_t type = m_document ? m_document->docType() : ZAMDocumentTypeNone;
    // The page index counts from zero and the label from one: index 0 in a document of three pages
    // is passed on as 1 and 3.
    if (type == ZAMDocumentTypeWhiteboard)
        label.setAttributedStringValue(getPageNumberString(
            static_cast<int>(m_document->currentPageIndex() + 1), static_cast<int>(m_document->countPages())));
    else if (!m_document || type == ZAMDocumentTypeAnnotation || type == ZAMDocumentTypeCameraAnnotation)
        label.setAttributedStringValue(platform::AttributedString());
    // The window's shape follows the pixels of its controls, so a label whose text has changed
    // width needs the shape worked out again.
    m_wbOperationAreaWindowController->updateWindowShape();
}

void ZAMEditWindowController::setTitleString(const std::string& title)
{
    if (m_titlebarWindowController)
        m_titlebarWindowController->titlebarView().setTitleString(title);
}

void ZAMEditWindowController::setWindowTitle(const std::string& title)
{
    m_window->window().setTitle(title);
}

void ZAMEditWindowController::breakUserOperation(bool breakOperation)
{
    // The canvas ends the text being edited (keeping its text) and closes the object menu.
    if (m_graphicCanvasView)
        m_graphicCanvasView->breakUserOperation(breakOperation);
    m_services->updatePenCursors();
}

Size ZAMEditWindowController::canvasViewSize() const
{
    return m_graphicCanvasView ? m_graphicCanvasView->frame().size : Size();
}

bool ZAMEditWindowController::titleStripWindowCoversTop() const
{
    const auto strip = titlebarWindow();
    return m_fullscreen && strip && strip->isVisible();
}

Rect ZAMEditWindowController::visibleContentsBounds() const
{
    // The contents less the band at their top that the full-screen whiteboard's title strip covers (its
    // shown state, not the mode, decides: the page list is fitted in the middle of a mode change).
    Rect bounds = m_contentsView->frame();
    // The origin is the lower-left corner, so shortening the height alone takes the band off the
    // top.
    if (titleStripWindowCoversTop())
        bounds.size.height -= ZAMDocumentTitleBarWindowController::kHeight;
    return bounds;
}

void ZAMEditWindowController::fitOperationAreaToCanvasWindow()
{
    if (!m_wbOperationAreaWindowController)
        return;
    // The controls are fitted to the canvas window, not the edit window, so they stay on the page
    // when the page is narrower than the contents.
    const Rect area = m_canvasWindow->frame();
    double coveredTop = 0;
    if (titleStripWindowCoversTop()) {
        const Rect target = ZAMScreenManager::sharedManager().frame();
        // Finds how far the title strip reaches down over the canvas. With the screen's top at
        // 1080 and a strip 30 high, the strip begins at 1050: a canvas ending at 1080 is covered
        // by 30, while one ending at 1000 gives -50, which is raised to 0.
        coveredTop = std::max(0.0, area.maxY() - (target.maxY() - ZAMDocumentTitleBarWindowController::kHeight));
    }
    m_wbOperationAreaWindowController->setControlsPlacement(coveredTop, m_services->pageListPosition());
    m_wbOperationAreaWindowController->fitSizeToWhiteBoardWindow(area);
}

std::shared_ptr<platform::Window> ZAMEditWindowController::window() const
{
    return m_window->platformWindow();
}

// ==== Modes ======================================================================================

void ZAMEditWindowController::switchAnnotationMode(ZAMActionSender*)
{
    // The page list, operation area and title strip serve the whiteboard, so they are put away
    // before the window turns transparent and is restacked. resetWindowLayer attaches these three
    // again only if they are visible.
    closePageList(this);
    if (auto area = operationAreaWindow())
        area->orderOut();
    if (auto strip = titlebarWindow())
        strip->orderOut();
    m_window->window().setLevel(kFullScreenLevel);
    setResizable(false);
    setBackgroundTransparent(true);
    setFullscreen(true);
    m_window->window().orderFront();
    resetWindowLayer();
    if (m_graphicCanvasView)
        m_graphicCanvasView->resetGroupingGraphic();
    ZAMAlert::makeActiveAlertIfNeed();
}

void ZAMEditWindowController::switchWhiteboardMode(ZAMActionSender*)
{
    m_window->window().setLevel(kFullScreenLevel);
    setResizable(false);
    setBackgroundTransparent(false);
    // Annotation mode leaves this flag as it finds it, so a whiteboard mode entered from there has
    // to turn mouse input on again itself.
    setIgnoreMouseEvents(false);
    setFullscreen(true);
    updateWhiteboardButtonFrame();
    if (m_titlebarWindowController)
        m_titlebarWindowController->showWindow();
    if (m_wbOperationAreaWindowController)
        m_wbOperationAreaWindowController->showWindow();
    // setFullscreen has laid out the window already, but perhaps before the title strip was
    // visible. This call fits the operation area again, now that the strip counts as covering the
    // top.
    showWhiteboardWindows();
    updateTitlebarSize();
}

void ZAMEditWindowController::switchWhiteboardWindowMode(ZAMActionSender*)
{
    m_window->window().setLevel(0);
    setResizable(true);
    setBackgroundTransparent(false);
    setIgnoreMouseEvents(false);
    if (auto strip = titlebarWindow())
        strip->orderOut();
    if (m_wbOperationAreaWindowController)
        m_wbOperationAreaWindowController->showWindow();
    setFullscreen(false);
    showWhiteboardWindows();
}

// The common end of both whiteboard modes. It runs after the window has its new frame, since the
// page list and operation area are fitted to that frame, and brings back the window that
// setFullscreen ordered out.
void ZAMEditWindowController::showWhiteboardWindows()
{
    m_window->window().orderFront();
    resetWindowLayer();
    if (m_pageListWindowController && m_pageListWindowController->isShowPageList())
        showPageList(nullptr);
    fitOperationAreaToCanvasWindow();
    if (m_graphicCanvasView)
        m_graphicCanvasView->resetGroupingGraphic();
    ZAMAlert::makeActiveAlertIfNeed();
}

bool ZAMEditWindowController::isResizable() const
{
    return m_window->styleMask() & ZAMWindow::kResizableWindowMask;
}

void ZAMEditWindowController::setResizable(bool resizable)
{
    // The zoom button follows the bit: the whiteboard window zooms back to the full-screen whiteboard.
    const std::uint64_t style = m_window->styleMask();
    m_window->setStyleMask(
        resizable ? style | ZAMWindow::kResizableWindowMask : style & ~ZAMWindow::kResizableWindowMask);
    // The resize bands are shown only while the resizable bit is set, so they have to be laid out
    // again after it changes.
    layoutResizeEdges();
}

// Moves the window between the screen-filling and the windowed frame. Leaving full screen returns
// to m_originalRect, except on the first time and after a screen change, when the stored frame is
// used, or a centred default if none is stored.
void ZAMEditWindowController::setFullscreen(bool fullscreen)
{
    // When the state is already right the frame stays, but the contents are still fitted again,
    // because another mode may share the same full-screen state.
    if (fullscreen == m_fullscreen) {
        fixWindowFace();
        return;
    }
    // The flag is set before anything is placed, since fixWindowFace, layoutResizeEdges and
    // checkWindowFrame choose their branch by it.
    m_fullscreen = fullscreen;
    m_statusView->setHidden(fullscreen);
    // Full screen, the window's content is the screen, without the title strip above it, which a
    // window manager keeping the tops of windows on the screen (xfwm4) would move into view.
    m_window->setTitleStripHidden(fullscreen);
    // The window is hidden while its frame changes, so the intermediate states are not seen. This
    // method does not show it again; the mode switches do so afterwards.
    m_window->window().orderOut();
    if (fullscreen) {
        // The frame is remembered before it is overwritten, as the place to return to.
        // performWindowZoom uses the same field for the frame before a zoom.
        m_originalRect = m_window->frame();
        setEditWindowFrame(frameRectForContentRect(ZAMScreenManager::sharedManager().frame()));
    } else if (!m_whiteboardWindowFirstShow && !m_ScreenDidChange) {
        setEditWindowFrame(m_originalRect);
        fixWindowFace();
        return;
    } else {
        // The minimum size holds from the first placement on: a first window below it would grow to it
        // along an edge that is not dragged as soon as another edge is.
        m_minSize = Size(800, m_window->titleFrame().height() + 500 + 16);
        const Rect stored = m_services->whiteboardWindowRect();
        if (stored.width() <= 0 || stored.height() <= 0) {
            setEditWindowFrame(
                withinMinimumSize(Rect(m_originalRect.origin, Size(kFirstWindowWidth, kFirstWindowHeight))));
            ZAMScreenManager::sharedManager().centering(m_window->window(), ZAMScreenManager::kFirstScreen);
            // Centering moves the underlying platform window directly. Passing its frame back
            // through m_window brings the wrapper in line with the new position.
            m_window->setFrame(m_window->window().frame());
            if (const auto toolbar = m_services->toolBarWindow()) {
                // The tool bar goes to the lower right corner, 16 above the bottom edge. With the
                // window's right edge at 1200 and a bar 300 wide, its left edge lands at 900.
                const Rect frame = m_window->frame();
                toolbar->setFrameOrigin(Point(frame.maxX() - toolbar->frame().width(), frame.minY() + 16));
            }
        } else {
            // The stored frame may come from another screen arrangement, so it is first grown to
            // the minimum and then pulled onto the present screen.
            setEditWindowFrame(withinMinimumSize(stored));
            checkWindowFrame();
        }
        // With both flags cleared, the next change to the windowed mode goes back to
        // m_originalRect until the screen changes again.
        m_whiteboardWindowFirstShow = false;
        m_ScreenDidChange = false;
    }
    fixWindowFace();
}

void ZAMEditWindowController::setBackgroundTransparent(bool transparent)
{
    if (transparent == m_backgroundTransparent)
        return;
    m_backgroundTransparent = transparent;
    m_backgroundView->setTransparent(transparent);
    m_backgroundPaintView->setTransparent(transparent);
    // The widget's callback depends on the flag changed above, so it must paint again to drop or
    // bring back the page background.
    m_canvasBackground->update();
    if (transparent) {
        for (QWidget* topLevel : {m_window->window().widget(), m_canvasWindow->window().widget()})
            if (topLevel)
                ZAMShieldBackdrop::noteTurnedSeeThrough(*topLevel);
    }
    updatePointerHold();
}

void ZAMEditWindowController::setIgnoreMouseEvents(bool ignore)
{
    if (ignore == m_ignoreMouseEvents)
        return;
    m_ignoreMouseEvents = ignore;
    // Both windows have to change together. If the canvas alone ignored the mouse, its presses
    // would fall through to the edit window behind it.
    m_canvasWindow->window().setIgnoresMouseEvents(ignore);
    m_window->window().setIgnoresMouseEvents(ignore);
    updatePointerHold();
}

// The canvas window holds the pointer when it is see-through, takes mouse input and is not used
// for camera annotation. Both setters call this because the result depends on both of their flags.
void ZAMEditWindowController::updatePointerHold()
{
    if (m_canvasWindowShape)
        m_canvasWindowShape->setHoldsPointer(!m_cameraAnnotation && m_backgroundTransparent && !m_ignoreMouseEvents);
}

// The given scale stays in force because setupCanvasWindowFrame does not compute a new one for
// camera annotation.
void ZAMEditWindowController::setCameraAnnotationWithDrawScale(double scale)
{
    m_cameraAnnotation = true;
    m_drawScale = scale;
}

void ZAMEditWindowController::updateBackground()
{
    m_backgroundPaintView->update();
    m_canvasBackground->update();
}

// ==== Geometry ===================================================================================

Rect ZAMEditWindowController::frameRectForContentRect(const Rect& rect) const
{
    return m_window->frameRectForContentRect(rect);
}

// Sets the frame and lays out the views that follow it directly. The contents view and the page
// fit are not touched, so callers that change the size also need fixWindowFace.
void ZAMEditWindowController::setEditWindowFrame(const Rect& frame)
{
    m_window->setFrame(frame);
    layoutEditWindowContent();
}

Rect ZAMEditWindowController::withinMinimumSize(const Rect& frame) const
{
    // Screen coordinates grow upwards: the top-left corner stays.
    const Size size(std::max(frame.width(), m_minSize.width), std::max(frame.height(), m_minSize.height));
    // With a minimum of 800 by 538, a frame at (100, 200) sized 600 by 400 has its top at 600. It
    // becomes (100, 62) sized 800 by 538, and the top is still at 600.
    return Rect(frame.minX(), frame.maxY() - size.height, size.width, size.height);
}

void ZAMEditWindowController::layoutEditWindowContent()
{
    const Size content = m_window->contentView().frame().size;
    m_backgroundView->setFrame(Rect(Point(), content));
    m_statusView->setFrame(Rect(0, 0, content.width, kStatusHeight));
    layoutResizeEdges();
}

// The bands are created with empty frames and get their real ones from layoutResizeEdges. The
// corner comes last in the list, so that it lies over the ends of the bottom and right bands and
// takes their presses there.
void ZAMEditWindowController::makeResizeEdges()
{
    for (const std::uint64_t type : {ZAMResizeView::Top, ZAMResizeView::Bottom, ZAMResizeView::Left,
             ZAMResizeView::Right, ZAMResizeView::BottomRight}) {
        auto& edge = m_resizeEdges.emplace_back(std::make_unique<ZAMResizeView>(Rect(), type));
        m_window->frameView().addSubview(*edge);
    }
    layoutResizeEdges();
}

void ZAMEditWindowController::layoutResizeEdges()
{
    // This is also reached before the bands are made, through setMaxSizeByScreenSize during the
    // setup, and for camera annotation, which has none.
    if (m_resizeEdges.empty())
        return;
    // The bands lie inside the frame, where the title strip and the page leave room for them; the
    // corner over the bottom and right edges.
    constexpr double band = kResizeBand;
    constexpr double corner = 12.0;
    const Size size = m_window->frame().size;
    const bool shown = !m_fullscreen && isResizable();
    for (const auto& edge : m_resizeEdges) {
        switch (edge->type()) {
        case ZAMResizeView::Top: edge->setFrame(Rect(0, size.height - band, size.width, band)); break;
        case ZAMResizeView::Bottom: edge->setFrame(Rect(0, 0, size.width, band)); break;
        case ZAMResizeView::Left: edge->setFrame(Rect(0, 0, band, size.height)); break;
        case ZAMResizeView::Right: edge->setFrame(Rect(size.width - band, 0, band, size.height)); break;
        // The default case is the lower right corner. In a window 800 wide it covers x from 788 to
        // 800 and y from 0 to 12.
        default: edge->setFrame(Rect(size.width - corner, 0, corner, corner)); break;
        }
        // The limits are handed over at each layout because both change later: the minimum at the
        // first windowed placement, the maximum with the screen.
        edge->setSizeLimits(m_minSize, m_maxSize);
        edge->setHidden(!shown);
    }
    // The bands draw nothing, but a shaped window must keep them to take their presses.
    if (m_editWindowShape) {
        // The region stays empty while the bands are hidden, and setting it then clears the area
        // kept earlier. Otherwise the full-screen window would go on taking presses at its former
        // edges.
        QRegion bands;
        if (QWidget* top = m_window->window().widget(); top && shown)
            for (const auto& edge : m_resizeEdges)
                bands += QRect(edge->mapTo(top, QPoint()), edge->size());
        m_editWindowShape->setKeptArea(bands);
    }
}

// The contents view's frame is in the coordinates of the background view, so its origin is
// converted through that view. The size carries over unchanged.
Rect ZAMEditWindowController::contentsFrameOnScreen() const
{
    const Rect frame = m_contentsView->frame();
    const Point origin = m_backgroundView->convertPointToScreen(frame.origin);
    return Rect(origin, frame.size);
}

// Gives a page size that can be divided by even when there is no usable document. Camera
// annotation asks the page's owner and falls back to 1024 by 768; otherwise a missing or empty
// document size is replaced by the screen's.
Size ZAMEditWindowController::effectivePageSize() const
{
    if (m_cameraAnnotation) {
        if (m_page && m_page->owner())
            return m_page->owner()->pageSize();
        return Size(1024, 768);
    }
    Size size = m_document ? m_document->pageSize() : Size();
    if (size.width <= 0 || size.height <= 0)
        size = ZAMScreenManager::sharedManager().frame().size;
    return size;
}

// Fits the page into a rectangle without distorting it, centres it along the axis with room to
// spare and stores the scale in m_drawScale. Calling it just to get a frame therefore changes the
// scale as well.
Rect ZAMEditWindowController::calcFrameByScreenScale(const Rect& rect)
{
    const Size page = effectivePageSize();
    if (page.width <= 0 || page.height <= 0)
        return rect;
    const double sx = rect.width() / page.width;
    const double sy = rect.height() / page.height;
    // The smaller scale wins. A page of 1024 by 768 in a space of 1600 by 900 gives 1.5625 across
    // and 1.171875 down, so the second is used: the result is 1200 wide and starts 200 in from the
    // left.
    if (sy <= sx) {
        m_drawScale = sy;
        return Rect(rect.minX() + (rect.width() - page.width * sy) / 2, rect.minY(), page.width * sy, rect.height());
    }
    // Here the width is the limit. A page of 1000 by 500 in a space of 1000 by 900 keeps scale 1,
    // becomes 500 high and starts 200 above the lower edge.
    m_drawScale = sx;
    return Rect(rect.minX(), rect.minY() + (rect.height() - page.height * sx) / 2, rect.width(), page.height * sx);
}

// The argument sets the page units of the canvas view, while the window's frame comes from
// effectivePageSize. An empty argument leaves the units as they were, but the view and background
// still follow the window.
void ZAMEditWindowController::setupCanvasWindowFrame(Size pageSize)
{
    // The frame of a camera-annotation canvas window is not derived from this edit window, so it
    // is left alone and the view is fitted to the size it has.
    if (!m_cameraAnnotation) {
        m_canvasWindow->setFrame(calcFrameByScreenScale(contentsFrameOnScreen()));
        fitBackgroundToCanvasWindow();
    }
    // The canvas's widget fills the window and works in page units: its bounds are the page, which
    // it scales to the window as the page is fitted (the draw scale).
    if (m_graphicCanvasView && pageSize.width > 0 && pageSize.height > 0)
        m_graphicCanvasView->setBoundsSize(pageSize);
    if (m_graphicCanvasView)
        m_graphicCanvasView->setFrame(Rect(Point(), m_canvasWindow->contentView().frame().size));
    m_canvasBackground->fitToWindow();
}

void ZAMEditWindowController::fitBackgroundToCanvasWindow()
{
    const Rect contents = m_contentsView->frame();
    const Size canvas = m_canvasWindow->frame().size;
    m_backgroundPaintView->setFrame(Rect((contents.width() - canvas.width) / 2,
        (contents.height() - canvas.height) / 2 + contents.minY(), canvas.width, canvas.height));
}

// Gives the contents view its place for the current mode and then starts the page fit. Full screen
// and camera annotation use the whole content; the windowed mode keeps room for the status strip
// and the resize bands.
void ZAMEditWindowController::fixWindowFace()
{
    const Size content = m_window->contentView().frame().size;
    layoutEditWindowContent();
    if (m_cameraAnnotation) {
        m_contentsView->setFrame(Rect(Point(), content));
    } else if (!m_fullscreen) {
        // The page keeps off the left and right edges, by which the window is resized.
        m_contentsView->setFrame(
            Rect(kResizeBand, kStatusHeight, content.width - 2 * kResizeBand, content.height - kStatusHeight));
        m_statusView->setHasShadow(true);
        m_statusView->update();
    } else {
        m_contentsView->setFrame(Rect(Point(), content));
    }
    frameDidChange();
}

void ZAMEditWindowController::frameDidChange()
{
    const Size page = effectivePageSize();
    if (page.width <= 0 || page.height <= 0)
        return;
    // The canvas window is placed first, because the positions of the page list controls and the
    // operation area below are computed from its frame.
    setupCanvasWindowFrame(m_document ? m_document->pageSize() : page);
    fitBackgroundToCanvasWindow();
    updatePageListOperationViewPosition();
    updatePagelistOpenCloseButton();
    if (m_cameraAnnotation)
        return;
    refreshPageList();
    fitOperationAreaToCanvasWindow();
    updateTitlebarSize();
}

void ZAMEditWindowController::setMaxSizeByScreenSize()
{
    m_maxSize = ZAMScreenManager::sharedManager().visibleFrame().size;
    layoutResizeEdges();
}

void ZAMEditWindowController::checkWindowFrame()
{
    if (m_fullscreen) {
        setEditWindowFrame(frameRectForContentRect(ZAMScreenManager::sharedManager().frame()));
        return;
    }
    Rect area = ZAMScreenManager::sharedManager().frame();
    // The menu bar lies at the top of the screen, and as y grows upwards, taking its height off
    // the area lowers the permitted top edge.
    area.size.height -= menuBarHeight();
    Rect frame = m_window->frame();
    if (!area.containsRect(frame)) {
        // The size is cut before the position is corrected, so the frame can fit on both sides. In
        // an area of 1920 by 1050 at the origin, a frame at (1500, 800) sized 800 by 538 keeps its
        // size and moves to (1120, 512).
        frame.size.height = std::min(frame.height(), area.height());
        frame.size.width = std::min(frame.width(), area.width());
        if (frame.maxX() > area.maxX())
            frame.origin.x = area.maxX() - frame.width();
        if (frame.maxY() > area.maxY())
            frame.origin.y = area.maxY() - frame.height();
        frame.origin.x = std::max(frame.minX(), area.minX());
        frame.origin.y = std::max(frame.minY(), area.minY());
    }
    setEditWindowFrame(frame);
}

void ZAMEditWindowController::moveInsideEditWindow(platform::Window& window)
{
    const Rect edit = m_window->frame();
    const double title = m_window->titleFrame().height();
    // The permitted area excludes the title at the top and a margin of 16 at the bottom, the same
    // limits moveInsideWindowIfNeeds applies. A window already inside returns here and is spared
    // the restacking.
    const Rect inner(edit.minX(), edit.minY() + 16, edit.width(), edit.height() - (title + 16));
    if (inner.containsRect(window.frame()))
        return;
    moveInsideWindowIfNeeds(window);
    window.orderFront();
    resetWindowLayer();
}

void ZAMEditWindowController::moveInsideWindowIfNeeds(platform::Window& window)
{
    const Rect edit = m_window->frame();
    const double title = m_window->titleFrame().height();
    const Rect frame = window.frame();
    double x = frame.maxX() > edit.maxX() ? edit.maxX() - frame.width() : frame.minX();
    // The left edge is applied after the right one, so a window wider than the edit window sticks
    // out on the right. The vertical case works likewise, with the lower limit winning.
    x = std::max(x, edit.minX());
    const double top = edit.maxY() - title;
    double y = frame.maxY() > top ? top - frame.height() : frame.minY();
    y = std::max(y, edit.minY() + 16);
    // With an edit window at (100, 100) sized 800 by 538 and a title of 22, a window at (700, 650)
    // sized 300 by 60 moves to (600, 556). An unchanged origin is not set again, which avoids a
    // needless move.
    if (Point(x, y) != frame.origin)
        window.setFrameOrigin(Point(x, y));
}

void ZAMEditWindowController::performWindowZoom(ZAMActionSender*)
{
    // Only the size is compared, so a zoomed window that was dragged elsewhere still counts as
    // zoomed and goes back. One that was resized after the zoom is enlarged again.
    if (m_window->frame().size == m_maxWindowRect.size) {
        setEditWindowFrame(m_originalRect);
        fixWindowFace();
        return;
    }
    const Rect previous = m_window->frame();
    setEditWindowFrame(Rect(Point(), m_maxSize));
    m_originalRect = previous;
    // The frame is read back from the window instead of being assumed from m_maxSize, so the next
    // comparison is made with the size the window really took.
    m_maxWindowRect = m_window->frame();
    fixWindowFace();
}

void ZAMEditWindowController::performZoom(ZAMWindow&)
{
    performZoomButton(nullptr);
}

std::shared_ptr<platform::Window> ZAMEditWindowController::pageListWindow() const
{
    return m_pageListWindowController ? m_pageListWindowController->window() : nullptr;
}

std::shared_ptr<platform::Window> ZAMEditWindowController::titlebarWindow() const
{
    return m_titlebarWindowController ? m_titlebarWindowController->windowObject().platformWindow() : nullptr;
}

std::shared_ptr<platform::Window> ZAMEditWindowController::operationAreaWindow() const
{
    return m_wbOperationAreaWindowController ? m_wbOperationAreaWindowController->windowObject().platformWindow()
                                             : nullptr;
}

// Rebuilds the stack from the bottom up: ordinary web windows, canvas, operation area, page list,
// title strip, tool bar, and last the active web window. They are detached first, so that adding
// them again fixes their order.
void ZAMEditWindowController::resetWindowLayer()
{
    // The window set is taken apart and put together again: the desktop hears only the result.
    const platform::WindowSystem::StackingBatch batch(platform::WindowSystem::shared());
    platform::Window& edit = m_window->window();
    const std::int32_t mode = currentMode();
    // In mode 2 the edit window is raised to level 1 while its children are put in order, and goes
    // back to level 0 at the end.
    if (mode == 2)
        edit.setLevel(1);
    platform::Window& canvas = m_canvasWindow->window();
    // The parent has to be read before the canvas is detached, since it decides below whether the
    // canvas goes back to a camera window.
    platform::Window* canvasParent = canvas.parentWindow();
    const auto detach = [](platform::Window& window) {
        if (platform::Window* parent = window.parentWindow())
            parent->removeChildWindow(window);
    };
    detach(canvas);
    const std::vector<std::shared_ptr<ZAMWebWindow>> webs =
        m_page ? m_page->webWindows() : std::vector<std::shared_ptr<ZAMWebWindow>>();
    for (const auto& web : webs)
        detach(web->window());
    const auto pageList = pageListWindow();
    const auto area = operationAreaWindow();
    const auto toolbar = m_services->toolBarWindow();
    const auto strip = titlebarWindow();
    const bool toolbarHere = toolbar && toolbar->isVisible() && mode == 2 && !m_cameraAnnotation;
    // Hidden ones too, so that no hidden window stays behind as a child of the edit window.
    for (const auto& window : {pageList, area, strip})
        if (window)
            detach(*window);
    // The tool bar is also released when it does not belong here now but is still a child from an
    // earlier mode. While it has another parent and is not wanted here, it is left alone.
    if (toolbar && (toolbarHere || toolbar->parentWindow() == &edit))
        detach(*toolbar);
    // Each window added ordered above the ones before it.
    const auto addAbove = [](platform::Window& parent, platform::Window& child) {
        // A hidden child is attached but not raised, because ordering it to the front would show
        // it.
        parent.addChildWindow(child);
        if (child.isVisible())
            child.orderFront();
    };
    for (const auto& web : webs)
        if (web.get() != m_webTopWindow) {
            addAbove(edit, web->window());
            web->setEditableMode(false);
        }
    // The canvas normally belongs to the edit window. If it was a child of the camera window or
    // its full-screen window, it returns to that one, so restacking does not pull it away from the
    // camera picture.
    platform::Window* host = &edit;
    if (auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController())) {
        if (const auto cameraWindow = camera->window(); cameraWindow && cameraWindow.get() == canvasParent)
            host = cameraWindow.get();
        else if (const auto full = camera->fullScreenWindow(); full && full.get() == canvasParent)
            host = full.get();
    }
    addAbove(*host, canvas);
    for (const auto& window : {area, pageList, strip})
        if (window && window->isVisible())
            addAbove(edit, *window);
    if (toolbarHere)
        addAbove(edit, *toolbar);
    // The active web window was skipped in the loop above and is added last, so it lies over the
    // canvas and tool bar. It alone becomes editable and takes the keyboard.
    if (m_webTopWindow) {
        detach(m_webTopWindow->window());
        addAbove(edit, m_webTopWindow->window());
        m_webTopWindow->setEditableMode(true);
        m_webTopWindow->window().makeKeyAndOrderFront();
    } else if (host != &edit) {
        // Without an active web window the keyboard goes to the canvas if it sits on a camera
        // window, otherwise to the edit window. The latter is done only if it is visible, so
        // restacking does not bring up a hidden window.
        canvas.makeKeyAndOrderFront();
    } else if (edit.isVisible()) {
        edit.makeKeyAndOrderFront();
    }
    if (mode == 2)
        edit.setLevel(0);
}

// Keeps the page list controls clear of an open list. The operation area begins at the canvas, so
// just the part of the list that reaches past the canvas's edge has to be avoided.
void ZAMEditWindowController::updatePageListOperationViewPosition()
{
    if (!m_wbOperationAreaWindowController)
        return;
    const auto list = pageListWindow();
    const double width = list ? std::trunc(list->frame().width()) : 0;
    const double offset = std::trunc(m_canvasWindow->frame().minX() - m_window->frame().minX());
    const bool shown = m_pageListWindowController && m_pageListWindowController->isShowPageList();
    ZAMOperationAreaView& view = m_wbOperationAreaWindowController->pagelistOperationView();
    Rect frame = view.frame();
    if (m_services->pageListPosition() == 0) {
        // For a list 200 wide and a canvas 50 in from the window's edge, the controls start at 200
        // - 50 + 20 = 170. If the canvas is 240 in, the list does not reach it and the usual
        // margin of 20 remains.
        frame.origin.x = shown && offset < width ? width - offset + 20 : 20;
    } else {
        const double areaWidth = m_wbOperationAreaWindowController->windowObject().contentView().frame().width();
        // The same rule mirrored for a list on the other side. In an area 1000 wide, a view of 100
        // stands at 880, and with a list of 200 and an offset of 50 it moves left by 150 to 730.
        frame.origin.x = std::trunc(areaWidth - 20 - frame.width()) + (shown && offset < width ? offset - width : 0);
    }
    view.setFrame(frame);
    // The area's window takes the pixels of its controls where they stand now.
    m_wbOperationAreaWindowController->updateWindowShape();
}

void ZAMEditWindowController::updatePagelistOpenCloseButton()
{
    if (!m_wbOperationAreaWindowController)
        return;
    const auto list = pageListWindow();
    // The list window's real visibility decides, so exactly one of the two buttons is shown, even
    // if the list was hidden by other means than its close button.
    const bool shown = list && list->isVisible();
    m_wbOperationAreaWindowController->pageListOpenButton().setHidden(shown);
    m_wbOperationAreaWindowController->pageListCloseButton().setHidden(!shown);
    m_wbOperationAreaWindowController->updateWindowShape();
}

void ZAMEditWindowController::updateWhiteboardButtonFrame()
{
    if (!m_wbWindowButton || !m_titlebarWindowController)
        return;
    const double width = m_titlebarWindowController->window().frame().width();
    // The button is 32 wide and ends 18 before the strip's right edge: a strip of 1000 puts it at
    // 950. It does not follow the strip by itself, so this has to run after each change of width.
    m_wbWindowButton->setFrame(Rect(width - 32 - 18, 3, 32, 20));
}

ZAMActionTarget* ZAMEditWindowController::menuActionTarget() const
{
    return m_graphicCanvasView.get();
}

std::optional<platform::Rect> ZAMEditWindowController::canvasWindowFrame() const
{
    if (!m_canvasWindow)
        return std::nullopt;
    return m_canvasWindow->frame();
}

void ZAMEditWindowController::updateTitlebarSize()
{
    if (m_titlebarWindowController) {
        m_titlebarWindowController->updateTitlebarSize();
        updateWhiteboardButtonFrame();
    }
}

void ZAMEditWindowController::refreshPageList()
{
    if (m_pageListWindowController)
        m_pageListWindowController->fitSizeToWindow(m_window->window(), true);
}

// Full-screen frames and those of other document types are left out, so the stored rectangle
// remains a usable windowed frame for the first placement in setFullscreen.
void ZAMEditWindowController::saveWhiteboardWindowRect()
{
    if (m_document && m_document->docType() == ZAMDocumentTypeWhiteboard && !m_fullscreen)
        m_services->saveWhiteboardWindowRect(m_window->frame());
}

// Adapts to a new screen arrangement from the outside in: first the window, then the tool bar,
// then the document's page size, and finally the views and controls fitted to them. Camera
// annotation takes no part.
void ZAMEditWindowController::screenDidChange()
{
    if (m_cameraAnnotation)
        return;
    checkWindowFrame();
    if (const auto toolbar = m_services->toolBarWindow()) {
        if (currentMode() == 2)
            moveInsideEditWindow(*toolbar);
        else
            ZAMScreenManager::sharedManager().moveInsideScreenIfNeeds(*toolbar);
    }
    // The windows are already back on the screen by now; what follows needs a document.
    if (!m_document)
        return;
    if (ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController())
        documents->updatePageSize();
    m_document->invalidateAllPageThumbnail();
    updateWhiteboardButtonFrame();
    setMaxSizeByScreenSize();
    fitBackgroundToCanvasWindow();
    refreshPageList();
    fitOperationAreaToCanvasWindow();
    updatePageListOperationViewPosition();
    updateTitlebarSize();
    // The background of an untouched new document is made again for the changed page size. Once
    // the document has been edited, its background is left as it is.
    if (m_document->isNewDocument() && !m_document->isDocumentEdited()) {
        m_document->updateBackground();
        updateBackground();
    }
    noteDocumentDidChange();
    closeLoupeWindow();
    if (m_window->window().isVisible() && m_window->contentWidget())
        m_window->contentWidget()->update();
    const std::int32_t mode = currentMode();
    // In these modes m_originalRect may still describe a place on the old screen. The flag makes
    // the next change to the windowed mode use the stored or default placement instead.
    if (mode == 0 || mode == 1)
        m_ScreenDidChange = true;
}

// ==== Window delegate ============================================================================

bool ZAMEditWindowController::windowShouldClose() const
{
    return !m_document || !m_document->isDocumentEdited();
}

void ZAMEditWindowController::windowDidMove()
{
    if (m_fullscreen) {
        const Point origin = ZAMScreenManager::sharedManager().frame().origin;
        // A full-screen window that was moved is put back at the screen's origin. The comparison
        // matters because setting the origin can itself report a move, which would otherwise lead
        // here again without end.
        if (m_window->frame().origin != origin)
            m_window->setFrameOrigin(origin);
        return;
    }
    saveWhiteboardWindowRect();
}

void ZAMEditWindowController::windowDidResize()
{
    // The window's views follow its new size, the page is fitted into the contents view again.
    m_window->windowDidResize();
    // The contents and page are fitted first, so the tool bar and the stacking below work with the
    // final frames. The rectangle is saved and the tool bar moved in the windowed mode alone.
    fixWindowFace();
    m_services->closeZAMSubPanel();
    if (!m_fullscreen) {
        saveWhiteboardWindowRect();
        m_services->closeQuickToolBars();
        m_services->toolBarWhiteboardWindowDidResize();
        if (const auto toolbar = m_services->toolBarWindow())
            moveInsideWindowIfNeeds(*toolbar);
        resetWindowLayer();
    }
    if (m_graphicCanvasView)
        m_graphicCanvasView->updateTrackingAreas();
}

// Repaints the windows around the edit window when it gains or loses the keyboard, since a change
// of key window does not by itself make them paint again.
void ZAMEditWindowController::updateChildWindows()
{
    m_canvasBackground->update();
    if (m_graphicCanvasView)
        m_graphicCanvasView->update();
    if (m_webTopWindow && m_webTopWindow->window().widget())
        m_webTopWindow->window().widget()->update();
    if (m_pageListWindowController)
        m_pageListWindowController->updateWindow();
}

void ZAMEditWindowController::windowDidBecomeKey()
{
    updateChildWindows();
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        application->setHasCameraWindowFocus(false);
}

void ZAMEditWindowController::windowDidResignKey()
{
    updateChildWindows();
    // The keyboard may simply have gone to another window of this application, and then the quick
    // tool bars stay open. They are closed once the application as a whole is no longer active.
    if (!platform::WindowSystem::shared().isActive())
        m_services->closeQuickToolBars();
}

void ZAMEditWindowController::windowWillMove()
{
    m_services->closeZAMSubPanel();
    m_services->activateZAM();
    m_services->closeQuickToolBars();
}

// The miniature of the window's group becomes its picture while it is miniaturised (its icon in
// task bars); without one the window keeps the program's icon.
void ZAMEditWindowController::windowWillMiniaturize()
{
    // The picture has to be taken now, while the window group is still on the screen.
    if (const auto window = m_window->platformWindow())
        if (std::optional<platform::Image> miniature = MiniWindowCapture(*window))
            window->setMiniwindowImage(std::move(miniature));
    m_services->closeZAMSubPanel();
}

void ZAMEditWindowController::windowDidMiniaturize()
{
    // The loupe is not among the windows resetWindowLayer attaches to the edit window, so it is
    // hidden here by hand and brought back when the window is restored.
    if (m_loupeWindow)
        if (const auto loupe = m_loupeWindow->window())
            loupe->orderOut();
    m_services->closeQuickToolBars();
}

void ZAMEditWindowController::windowDidDeminiaturize()
{
    if (m_loupeWindow) {
        if (const auto loupe = m_loupeWindow->window())
            loupe->orderFront();
        // The loupe was out of sight while the window was miniaturized, so its screen refresh is
        // turned on again after it is shown.
        m_loupeWindow->setScreenRefresh(true);
    }
    m_services->activateZAM();
}
