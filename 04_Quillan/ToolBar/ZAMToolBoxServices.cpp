// The tool box's default services: the document controller, the application object, the current
// edit window and the camera annotation, the presentation tools and the usage records of the
// running application.

#include "04_Quillan/ToolBar/ZAMToolBoxServices.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMSelectAreaWindowController.h"

namespace {

// Passes the tool box's requests on to the objects that own the work. The helpers in this
// namespace look up the application, the current edit window, the camera annotation, the canvas
// and the presentation tools afresh at each call, so a change of window or document is picked up
// without any state kept here. A missing link in such a chain gives null, and the service method
// then does nothing or answers false or an empty list. The flags that opening depends on live in
// the document controller and have to be set before its open call.
QuillanApplication* application()
{
    return QuillanApplication::sharedApplication();
}

// The cast gives null when the current document window is of another kind, so callers handle "no
// window" and "not an edit window" alike. The raw pointer carries no ownership; use it at once and
// don't store it.
ZAMEditWindowController* currentEditWindowController()
{
    return dynamic_cast<ZAMEditWindowController*>(ZAMDocument::currentDocumentWindowController().get());
}

// Null when there is no camera window, when it has no annotation controller, or when that
// controller is not an edit window controller.
ZAMEditWindowController* cameraAnnotationController()
{
    const ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController();
    return camera ? dynamic_cast<ZAMEditWindowController*>(camera->annotationWindowController()) : nullptr;
}

GraphicCanvasView* currentCanvas()
{
    ZAMEditWindowController* controller = currentEditWindowController();
    return controller ? controller->graphicCanvasView() : nullptr;
}

ZAMPresentationToolsControlling* presentationTools()
{
    QuillanApplication* shared = application();
    return shared ? shared->services().presentationTools.get() : nullptr;
}

// Accepts null, so closeLoupeWindows can pass its lookups straight in.
void closeLoupeOf(ZAMEditWindowController* controller)
{
    if (controller && controller->existLoupeWindow())
        controller->closeLoupeWindow();
}

} // namespace

// --- Document controller -----------------------------------------------------------------------------------

void ZAMToolBoxServices::openNewWhiteboardDocument()
{
    if (ZAMDocumentController* controller = QuillanApplication::sharedDocumentController()) {
        // Set before the open call, so that a true left behind by an earlier openDocument does not
        // apply to the new whiteboard.
        controller->setNeedsShowMultiUserDisableAlert(false);
        controller->openNewWhiteboardDocument();
    }
}

void ZAMToolBoxServices::openDocument(bool needsShowMultiUserDisableAlert)
{
    if (ZAMDocumentController* controller = QuillanApplication::sharedDocumentController()) {
        controller->setNeedsShowMultiUserDisableAlert(needsShowMultiUserDisableAlert);
        controller->openDocument();
    }
}

void ZAMToolBoxServices::exportCurrentDocument()
{
    const ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    if (ZAMDocument* document = controller ? controller->currentDocument() : nullptr) {
        // The mark comes first, so that saveDocumentTo already sees an edited document.
        document->setDocumentEditedBeforeExport();
        document->saveDocumentTo();
    }
}

void ZAMToolBoxServices::printCurrentDocument()
{
    // Printing finds its document through the current document window, while exporting asks the
    // document controller. A window without a document prints nothing.
    if (const auto controller = ZAMDocument::currentDocumentWindowController())
        if (ZAMDocument* document = controller->document())
            document->printDocumentWithSettingsShowPrintPanel(true, {});
}

bool ZAMToolBoxServices::openRecentDocument(const std::filesystem::path& file, bool needsShowMultiUserDisableAlert)
{
    ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    // A missing controller answers false just like a busy one, so the caller can't tell the two
    // apart.
    if (!controller || controller->processing())
        return false;
    controller->setNeedsShowMultiUserDisableAlert(needsShowMultiUserDisableAlert);
    // The busy flag brackets the open call. A request that arrives while openDocumentWithURL is
    // still running, for example from a nested event loop, is turned away by the check above.
    controller->setProcessing(true);
    controller->openDocumentWithURL(file);
    controller->setProcessing(false);
    // True says that the open was attempted; whether the file could be read is not reported.
    return true;
}

// --- Application object ------------------------------------------------------------------------------------

void ZAMToolBoxServices::showSettingsWindow(ZAMActionSender* sender)
{
    if (QuillanApplication* shared = application())
        shared->showSettingsWindow(sender);
}

void ZAMToolBoxServices::showHelp(ZAMActionSender* sender)
{
    if (QuillanApplication* shared = application())
        shared->showHelp(sender);
}

void ZAMToolBoxServices::showKeyboardWindow(ZAMActionSender* sender)
{
    if (QuillanApplication* shared = application())
        shared->showKeyboardWindow(sender);
}

void ZAMToolBoxServices::setMouseMode(bool mouseMode)
{
    if (QuillanApplication* shared = application())
        shared->setMouseMode(mouseMode);
}

std::vector<ZAMVirtualHIDMouseInterface*> ZAMToolBoxServices::kyrnoPens() const
{
    const QuillanApplication* shared = application();
    // Without an application the list is empty, so callers can loop over it unchecked.
    return shared ? shared->kyrnoPens() : std::vector<ZAMVirtualHIDMouseInterface*>();
}

void ZAMToolBoxServices::setAllPenMagnifier(bool magnify)
{
    if (QuillanApplication* shared = application())
        shared->setAllPenMagnifier(magnify);
}

bool ZAMToolBoxServices::hasCameraWindowFocus() const
{
    const QuillanApplication* shared = application();
    return shared && shared->hasCameraWindowFocus();
}

// --- Canvases ----------------------------------------------------------------------------------------------

void ZAMToolBoxServices::resetGroupingGraphic()
{
    if (GraphicCanvasView* canvas = currentCanvas())
        canvas->resetGroupingGraphic();
}

bool ZAMToolBoxServices::canPaste() const
{
    const GraphicCanvasView* canvas = currentCanvas();
    return canvas && canvas->canPaste();
}

bool ZAMToolBoxServices::canMagnifier() const
{
    const GraphicCanvasView* canvas = currentCanvas();
    return canvas && canvas->canMagnifier();
}

void ZAMToolBoxServices::setCanMagnifier(bool can)
{
    if (GraphicCanvasView* canvas = currentCanvas())
        canvas->setCanMagnifier(can);
}

void ZAMToolBoxServices::paste(ZAMActionSender*)
{
    // The focus alone picks the target. If the camera window has the focus but no annotation
    // canvas, nothing is pasted; there is no fallback to the current canvas.
    ZAMEditWindowController* target =
        hasCameraWindowFocus() ? cameraAnnotationController() : currentEditWindowController();
    if (GraphicCanvasView* canvas = target ? target->graphicCanvasView() : nullptr)
        canvas->paste();
}

void ZAMToolBoxServices::closeLoupeWindows()
{
    closeLoupeOf(currentEditWindowController());
    closeLoupeOf(cameraAnnotationController());
}

void ZAMToolBoxServices::closeSharedLoupeWindow()
{
    // Addresses the shared document window, which need not be the current one, and closes without
    // asking existLoupeWindow first as closeLoupeOf does.
    if (auto* controller = dynamic_cast<ZAMEditWindowController*>(ZAMDocument::sharedDocumentWindowController().get()))
        controller->closeLoupeWindow();
}

// --- Tools of other parts ----------------------------------------------------------------------------------

bool ZAMToolBoxServices::isSpotlightVisible() const
{
    const ZAMPresentationToolsControlling* tools = presentationTools();
    // Without installed tools the spotlight counts as not visible.
    return tools && tools->isSpotlightVisible();
}

void ZAMToolBoxServices::closeSpotlight()
{
    if (ZAMPresentationToolsControlling* tools = presentationTools())
        tools->closeSpotlight();
}

bool ZAMToolBoxServices::isShadeVisible() const
{
    const ZAMPresentationToolsControlling* tools = presentationTools();
    return tools && tools->isShadeVisible();
}

void ZAMToolBoxServices::closeShade()
{
    if (ZAMPresentationToolsControlling* tools = presentationTools())
        tools->closeShade();
}

void ZAMToolBoxServices::refreshCameraDevices()
{
    if (QuillanApplication* shared = application())
        if (const auto& cameraDevices = shared->services().cameraDevices)
            cameraDevices->refreshDevices();
}

void ZAMToolBoxServices::cameraCancelMagnifier()
{
    // Cancelling belongs to a separate interface, so the shared camera controller is cast to it;
    // one that does not implement it is left alone.
    if (auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController()))
        camera->cancelMagnifier();
}

// --- Usage records -----------------------------------------------------------------------------------------

ZAMGAUsageRecord ZAMToolBoxServices::referUsageData(int typeIndex) const
{
    // The record comes back by value. Changes to it reach the manager only when the caller hands
    // it to collectUsageData with the same index.
    return ZAMGAUsageDataManager::sharedManager().referUsageData(typeIndex);
}

void ZAMToolBoxServices::collectUsageData(const ZAMGAUsageRecord& record, int typeIndex)
{
    ZAMGAUsageDataManager::sharedManager().collectUsageData(record, typeIndex);
}

void ZAMToolBoxServices::closeCaptureMenu()
{
    if (ZAMCaptureMenuWindowController* menu = ZAMCaptureMenuWindowController::existingSharedController())
        menu->close();
}
