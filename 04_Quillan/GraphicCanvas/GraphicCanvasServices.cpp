/*
 * Answers a drawing canvas's questions about its surroundings and passes its requests on to the
 * application facade, the document windows, the camera window, the tool bar and the menus. The
 * class has no data members here: a method looks its partner up when called, so a window that
 * appears or goes away between calls is noticed. Where that lookup yields a pointer, a null one
 * turns a request into a no-op and a question into false, null or a fallback value. The text tool
 * pointer is the one partner stored in this code, set through setShared and read back by the show
 * and close calls. Several methods build on others, for instance newWhiteboardDocument on
 * currentZAMMode and toolBarAction.
 */
#include "04_Quillan/GraphicCanvas/GraphicCanvasServices.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/ui/PenAwareNode.h"
#include "platform/ui/Window.h"

#include <QTextEdit>

#include <algorithm>

std::int32_t GraphicCanvasServices::currentZAMMode() const
{
    return QuillanApplicationClass::currentZAMMode();
}

int GraphicCanvasServices::penMode() const
{
    return QuillanApplicationClass::penMode();
}

// The facade hands out the interface type, so the cast narrows it to the concrete pen. The result
// is null both when no pen is found and when the object found is of another class, so callers must
// check it.
ZAMVirtualHIDMouse* GraphicCanvasServices::virtualMouseFromIdentifier(std::int64_t identifier) const
{
    return dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualMouseFromIdentifier(identifier));
}

std::vector<ZAMVirtualHIDMouse*> GraphicCanvasServices::kyrnoPens() const
{
    std::vector<ZAMVirtualHIDMouse*> pens;
    // Entries that are null or not a ZAMVirtualHIDMouse are dropped. The result therefore holds no
    // null pointers and keeps the facade's order, but it can be shorter than the facade's list, so
    // indexes into the two need not match.
    for (ZAMVirtualHIDMouseInterface* pen : QuillanApplicationClass::kyrnoPens())
        if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(pen))
            pens.push_back(mouse);
    return pens;
}

platform::Rect GraphicCanvasServices::screenFrame() const
{
    const auto screen = QuillanApplicationClass::targetScreen();
    // Without a target screen the caller gets a default-constructed rectangle, not an error.
    return screen ? screen->frame : platform::Rect();
}

void GraphicCanvasServices::showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouse& pen)
{
    // The canvas side takes pens by reference, which rules out a missing pen; the facade takes a
    // pointer, hence the address here and in setLastOperationUser.
    QuillanApplicationClass::showQuickToolBarWindowWithLocation(location, &pen);
}

bool GraphicCanvasServices::toolBarWindowShown() const
{
    return QuillanApplicationClass::toolBarWindowShown();
}

void GraphicCanvasServices::showToolBarWindow()
{
    QuillanApplicationClass::showToolBarWindow();
}

void GraphicCanvasServices::setLastOperationUser(ZAMVirtualHIDMouse& pen)
{
    QuillanApplicationClass::setLastOperationUser(&pen);
}

void GraphicCanvasServices::setHasCameraWindowFocus(bool focus)
{
    QuillanApplicationClass::setHasCameraWindowFocus(focus);
}

int GraphicCanvasServices::rightClickBehavior() const
{
    return ZAMPreferenceManager::sharedManager().rightClickBehavior();
}

void GraphicCanvasServices::mouseModeButton(ZAMVirtualHIDMouse& pen)
{
    if (ZAMToolBarWindowControlling* toolBar = QuillanApplicationClass::toolbarWindowController())
        toolBar->mouseModeButton(&pen);
}

void GraphicCanvasServices::closeGraphicMenu()
{
    QuillanApplicationClass::closeGraphicMenu();
}

// ==== Mouse mode and the camera window ===============================================================

bool GraphicCanvasServices::isCameraAnnotationMode() const
{
    return QuillanApplicationClass::isCameraAnnotationMode();
}

void GraphicCanvasServices::breakUserOperationOfCurrentDocumentWindow(bool breakOperation)
{
    if (const auto controller = ZAMDocument::currentDocumentWindowController())
        controller->breakUserOperation(breakOperation);
}

void GraphicCanvasServices::breakUserOperationToCurrentEditWindows()
{
    ZAMDocument::breakUserOperationToCurrentEditWindows();
}

ZAMVirtualHIDMouse* GraphicCanvasServices::virtualMouseOfSystemCursor() const
{
    return dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualMouseOfSystemCursor());
}

namespace {
// A cross-cast from one camera interface to another. It gives null when there is no shared
// controller and also when the controller does not implement ZAMCameraShellControlling, so one
// null test in the callers covers both cases.
ZAMCameraShellControlling* cameraWindowController()
{
    return dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
}
} // namespace

bool GraphicCanvasServices::isAnnotatingCameraWindow(const platform::Window* window) const
{
    ZAMCameraShellControlling* camera = cameraWindowController();
    // The test for a null window matters beyond tidiness: the comparisons below would match a null
    // argument against a camera window or full-screen window that does not exist, and answer true.
    if (!window || !camera || !camera->isAnnotation())
        return false;
    return camera->window().get() == window || camera->fullScreenWindow().get() == window;
}

platform::Rect GraphicCanvasServices::screenFrameHoldingWindow(const platform::Rect& windowFrame) const
{
    // The centre point alone decides. A window frame starting at x 1800 and 400 wide has its
    // centre at x 2000, so next to a 1920 wide screen starting at 0 it counts as being on the
    // right-hand neighbour. A centre that lies on no screen falls through to the target screen.
    if (const auto screen = screenAtPoint(platform::Point(windowFrame.midX(), windowFrame.midY())))
        return screen->frame;
    return screenFrame();
}

// ==== Tool bar, tool box and camera window ===========================================================

void GraphicCanvasServices::deleteButton(ZAMVirtualHIDMouse& pen)
{
    if (ZAMToolBarWindowControlling* toolBar = QuillanApplicationClass::toolbarWindowController())
        toolBar->deleteButton(&pen);
}

void GraphicCanvasServices::cancelMagnifier()
{
    // The two halves are independent: a missing tool bar does not keep the camera window from
    // cancelling its own magnifier, and the reverse.
    if (ZAMToolBarWindowControlling* toolBar = QuillanApplicationClass::toolbarWindowController())
        toolBar->cancelToolBoxMagnifier();
    if (ZAMCameraShellControlling* camera = cameraWindowController())
        camera->cancelMagnifier();
}

bool GraphicCanvasServices::isPantiltMagifier() const
{
    ZAMCameraShellControlling* camera = cameraWindowController();
    return camera && camera->isPantiltMagifier();
}

GraphicCanvasButtonWindow GraphicCanvasServices::buttonWindowOfTarget(ZAMVirtualHIDMouseObserving* target) const
{
    // Buttons and matrices are the controls that send a pen's actions.
    const auto* node = dynamic_cast<const platform::PenAwareNode*>(target);
    // Both casts go sideways from the observer interface, so the target must be a node and an
    // action sender at once. A null target fails the first cast and ends as Other.
    if (!node || !dynamic_cast<const ZAMPenActionSender*>(target))
        return GraphicCanvasButtonWindow::Other;
    const platform::Window* window = node->window();
    if (!window)
        return GraphicCanvasButtonWindow::Other;
    const auto& classes = window->classNames();
    const auto names = [&](const char* name) {
        return std::find(classes.begin(), classes.end(), name) != classes.end();
    };
    // The first match wins, so a class chain that named both the main tool bar and a sub-panel
    // would be reported as ToolBar. Keep this order when adding a kind.
    if (names(kZAMToolBarWindowClass))
        return GraphicCanvasButtonWindow::ToolBar;
    if (names(kZAMSubToolPanelClass))
        return GraphicCanvasButtonWindow::SubToolPanel;
    if (names(kZAMQuickToolBarWindowClass))
        return GraphicCanvasButtonWindow::QuickToolBar;
    return GraphicCanvasButtonWindow::Other;
}

// ==== The pens' owner controller =====================================================================

bool GraphicCanvasServices::isAllPenMagnifier(const ZAMVirtualHIDMouse& pen) const
{
    // A pen without an owner controller counts as not magnifying; the setters below leave such a
    // pen unchanged.
    return pen.ownerController() && pen.ownerController()->isAllPenMagnifier();
}

void GraphicCanvasServices::setAllPenMagnifier(ZAMVirtualHIDMouse& pen, bool magnify)
{
    if (pen.ownerController())
        pen.ownerController()->setAllPenMagnifier(magnify);
}

bool GraphicCanvasServices::hasPenMagnifier(const ZAMVirtualHIDMouse& pen) const
{
    return pen.ownerController() && pen.ownerController()->hasPenMagnifier();
}

void GraphicCanvasServices::setSiblingPenMode(ZAMVirtualHIDMouse& pen, bool siblingMode)
{
    if (pen.ownerController())
        pen.ownerController()->setSiblingPenMode(siblingMode);
}

// ==== Object menu ====================================================================================

void GraphicCanvasServices::showGraphicMenu(platform::Point screenPoint, ZAMVirtualHIDMouse& pen,
    GraphicCanvasView& canvas, const std::shared_ptr<ZAMGraphic>& owner)
{
    if (ZAMGraphicMenuControlling* menu = ZAMGraphicMenuControlling::sharedController())
        menu->showWindowWithPoint(screenPoint, pen, canvas, owner);
}

const ZAMGraphic* GraphicCanvasServices::graphicMenuOwner() const
{
    const ZAMGraphicMenuControlling* menu = ZAMGraphicMenuControlling::sharedController();
    return menu ? menu->ownerGraphic() : nullptr;
}

namespace {

// Returns a reference to the pointer itself, so that setShared can assign through it while shared
// only reads it. The static is local to the function and starts out null, which is the state
// before a tool is installed.
GraphicCanvasTextToolControlling*& sharedTextTool()
{
    static GraphicCanvasTextToolControlling* tool = nullptr;
    return tool;
}

} // namespace

GraphicCanvasTextToolControlling* GraphicCanvasTextToolControlling::shared()
{
    return sharedTextTool();
}

// Stores the bare pointer without taking ownership; nothing is deleted here, neither on
// replacement nor at exit. Whoever installs a tool must keep it alive while it is installed, and
// passing null uninstalls it.
void GraphicCanvasTextToolControlling::setShared(GraphicCanvasTextToolControlling* tool)
{
    sharedTextTool() = tool;
}

void GraphicCanvasServices::showTextToolWindow(GraphicCanvasView& canvas)
{
    if (GraphicCanvasTextToolControlling* tool = GraphicCanvasTextToolControlling::shared())
        tool->showTextToolWindow(canvas);
}

void GraphicCanvasServices::closeTextToolWindow()
{
    if (GraphicCanvasTextToolControlling* tool = GraphicCanvasTextToolControlling::shared())
        tool->closeTextToolWindow();
}

GraphicCanvasServices& GraphicCanvasServices::defaultServices()
{
    // Built on the first call and shared by every caller after that.
    static GraphicCanvasServices services;
    return services;
}

std::string GraphicCanvasServices::localizedString(const std::string& key) const
{
    return ZAMDocumentRoadServices::shared().localizedString(key);
}

// ==== Actions passed on ==============================================================================

void GraphicCanvasServices::toolBarAction(std::string_view selector)
{
    if (ZAMToolBarWindowControlling* toolBar = QuillanApplicationClass::toolbarWindowController())
        toolBar->performToolBarAction(selector, nullptr);
}

void GraphicCanvasServices::toolBoxAction(std::string_view selector)
{
    if (ZAMToolBarWindowControlling* toolBar = QuillanApplicationClass::toolbarWindowController())
        toolBar->performToolBoxAction(selector, nullptr);
}

void GraphicCanvasServices::currentDocumentWindowAction(std::string_view selector)
{
    // The current controller must also implement GraphicCanvasWindowControlling to receive the
    // selector; otherwise the action is dropped without notice.
    if (auto* controller =
            dynamic_cast<GraphicCanvasWindowControlling*>(ZAMDocument::currentDocumentWindowController().get()))
        controller->editWindowAction(selector);
}

void GraphicCanvasServices::cameraWindowAction(std::string_view selector)
{
    // The camera window's actions go through its annotation's controller, whose canvas window the
    // camera window holds ("zoom:" zooms that window).
    if (selector != "zoom:")
        return;
    if (const ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController())
        if (auto* annotation = dynamic_cast<GraphicCanvasWindowControlling*>(camera->annotationWindowController()))
            annotation->editWindowAction("performWindowZoom:");
}

// ==== The editing view's pasteboard actions ==========================================================

bool GraphicCanvasServices::textEditViewAction(QWidget& view, std::string_view action)
{
    // Gives null for a widget that is not a QTextEdit, and the false returned then tells the
    // caller that the action was not taken.
    auto* text = qobject_cast<QTextEdit*>(&view);
    if (!text)
        return false;
    if (action == "copy:")
        text->copy();
    else if (action == "paste:")
        text->paste();
    else
        return false;
    // True means that the action was handed to the editor, not that text moved: "copy:" without a
    // selection also ends here.
    return true;
}

// The answer has three states. With nothing selected "copy:" gives false, meaning disabled, while
// an action such as "cut:" gives no value, meaning that this view has no opinion. Callers must not
// treat the two alike.
std::optional<bool> GraphicCanvasServices::textEditViewValidates(QWidget& view, std::string_view action) const
{
    const auto* text = qobject_cast<const QTextEdit*>(&view);
    if (!text)
        return std::nullopt;
    if (action == "copy:")
        return text->textCursor().hasSelection();
    if (action == "paste:")
        return text->canPaste();
    return std::nullopt;
}

void GraphicCanvasServices::newWhiteboardDocument()
{
    if (ZAMDocumentController* controller = ZAMDocumentController::sharedDocumentController()) {
        // Mode 3 is mouse mode. It has to be read here, before setMouseMode(false) below, and the
        // flag is set before the document is opened so that it is already in place during the
        // opening.
        controller->setNeedsShowMultiUserDisableAlert(currentZAMMode() == 3);
        controller->openNewWhiteboardDocument();
    }
    // Runs even when there is no document controller, so the mode still changes then. The call
    // goes straight to the facade and bypasses an override of this class's own setMouseMode,
    // whereas toolBarAction is dispatched virtually.
    QuillanApplicationClass::setMouseMode(false);
    toolBarAction("whiteboardModeButton:");
}

// ==== Text editing ===================================================================================

void GraphicCanvasServices::setMouseMode(bool mouseMode)
{
    QuillanApplicationClass::setMouseMode(mouseMode);
}

void GraphicCanvasServices::setPenMode(int penMode, bool hideSystemCursor)
{
    QuillanApplicationClass::setPenModeHideSystemCursor(penMode, hideSystemCursor);
}

void GraphicCanvasServices::showKeyboardWindowForEditText(QWidget& view)
{
    // Showing the keyboard needs the application instance, unlike closing it, which goes through a
    // static facade call.
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        application->showKeyboardWindowForEditText(&view);
}

void GraphicCanvasServices::closeKeyboardWindow()
{
    QuillanApplicationClass::closeKeyboardWindow(nullptr);
}
