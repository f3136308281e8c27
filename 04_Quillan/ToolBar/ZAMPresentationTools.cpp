/*
 * Connects the application shell and the print code to the shared spotlight, shade, about panel,
 * text tool and loupe windows. Showing a window goes through accessors that return a reference,
 * while closing, updating and visibility checks use accessors that may return null and then do
 * nothing or answer false. The print services use the same nullable accessors and turn each window
 * into a small record of number, frame and visibility, or none.
 */
#include "04_Quillan/ToolBar/ZAMPresentationTools.h"

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/ToolBar/ZAMInfoPanel.h"
#include "04_Quillan/ToolBar/ZAMShadeWindowController.h"
#include "04_Quillan/ToolBar/ZAMSpotlightWindowController.h"
#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxServices.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMScreenCapture.h"

namespace {

// The record holds the values at the time of the call and does not follow later moves or closing,
// so it should be fetched afresh for each capture.
std::optional<ZAMPrintWindow> printWindowOf(const platform::Window* window)
{
    if (!window)
        return std::nullopt;
    return ZAMPrintWindow {static_cast<std::intptr_t>(window->windowNumber()), window->frame(), window->isVisible()};
}

// Gives none as soon as one link of the chain is missing: no controller, one of another class, no
// loupe, or a loupe without a window. A null argument is fine, since dynamic_cast of null gives
// null.
std::optional<ZAMPrintWindow> loupeOf(const ZAMEditWindowControlling* controlling)
{
    const auto* controller = dynamic_cast<const ZAMEditWindowController*>(controlling);
    const ZAMLoupeWindowControlling* loupe = controller ? controller->loupeWindow() : nullptr;
    // The shared pointer is held in a local, so the window stays alive while its values are
    // copied.
    const std::shared_ptr<platform::Window> window = loupe ? loupe->window() : nullptr;
    return printWindowOf(window.get());
}

} // namespace

// --- The tool box's spotlight and shade buttons ----------------------------------------------------

void ZAMToolBoxServices::showSpotlight(ZAMActionSender* sender)
{
    ZAMSpotlightWindowController::sharedWindowController().showWindow(sender);
}

void ZAMToolBoxServices::showShade(ZAMActionSender* sender)
{
    ZAMShadeWindowController::sharedWindowController().showWindow(sender);
}

// --- ZAMPresentationTools ---------------------------------------------------------------------------

void ZAMPresentationTools::releaseSharedWindows()
{
    ZAMSpotlightWindowController::releaseSharedWindowController();
    ZAMShadeWindowController::releaseSharedWindowController();
    ZAMInfoPanel::releaseStandardAboutPanel();
}

// The text tool's colour buttons follow the colours of the text being edited.
void ZAMPresentationTools::updateTextEditPanelColor()
{
    // Without a text tool window there is nothing to recolour, and asking for the existing one
    // avoids making it just for this.
    if (ZAMTextEditWindowController* tool = ZAMTextEditWindowController::existingSharedWindowController())
        tool->updatePanelColor();
}

void ZAMPresentationTools::closeGraphicMenu()
{
    if (ZAMGraphicMenuControlling* menu = ZAMGraphicMenuControlling::sharedController())
        menu->close();
}

bool ZAMPresentationTools::isSpotlightVisible() const
{
    const ZAMSpotlightWindowController* spotlight = ZAMSpotlightWindowController::existingSharedWindowController();
    // A controller that does not exist counts as not visible, so asking never brings up a
    // spotlight.
    return spotlight && spotlight->isVisible();
}

void ZAMPresentationTools::closeSpotlight()
{
    if (ZAMSpotlightWindowController* spotlight = ZAMSpotlightWindowController::existingSharedWindowController())
        spotlight->close();
}

void ZAMPresentationTools::loadSpotlightShape()
{
    if (ZAMSpotlightWindowController* spotlight = ZAMSpotlightWindowController::existingSharedWindowController())
        spotlight->loadShape();
}

bool ZAMPresentationTools::isShadeVisible() const
{
    const ZAMShadeWindowController* shade = ZAMShadeWindowController::existingSharedWindowController();
    return shade && shade->isVisible();
}

void ZAMPresentationTools::closeShade()
{
    if (ZAMShadeWindowController* shade = ZAMShadeWindowController::existingSharedWindowController())
        shade->close();
}

void ZAMPresentationTools::showInfoPanel(ZAMActionSender* sender)
{
    ZAMInfoPanel::standardAboutPanel().showInfoPanel(sender);
}

// Belongs to the about panel's interface and closes that panel alone; the spotlight and the shade
// have their own close methods.
void ZAMPresentationTools::close()
{
    if (ZAMInfoPanel* panel = ZAMInfoPanel::existingStandardAboutPanel())
        panel->close();
}

// --- ZAMPresentationPrintServices ------------------------------------------------------------------

std::optional<ZAMPrintWindow> ZAMPresentationPrintServices::spotlightWindow() const
{
    const ZAMSpotlightWindowController* spotlight = ZAMSpotlightWindowController::existingSharedWindowController();
    // A hidden spotlight still gives a record, with its visibility false. None means only that
    // there is no controller, so the caller must look at the flag as well.
    return spotlight ? printWindowOf(&spotlight->window()) : std::nullopt;
}

std::optional<ZAMPrintWindow> ZAMPresentationPrintServices::shadeWindow() const
{
    const ZAMShadeWindowController* shade = ZAMShadeWindowController::existingSharedWindowController();
    return shade ? printWindowOf(&shade->window()) : std::nullopt;
}

std::optional<ZAMPrintWindow> ZAMPresentationPrintServices::loupeWindow() const
{
    // Covers the loupe of the current edit window only; the one over the camera picture is
    // answered by cameraLoupeWindow().
    return loupeOf(currentEditWindowController());
}

std::optional<ZAMPrintWindow> ZAMPresentationPrintServices::cameraLoupeWindow() const
{
    const ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController();
    // The camera's annotation controller may be null or of another class; loupeOf() turns both
    // into none, so only the camera itself is checked here.
    return camera ? loupeOf(camera->annotationWindowController()) : std::nullopt;
}
