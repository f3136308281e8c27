// The tool box panel's commands and the steps they share.

#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include <charconv>

namespace {

// Camera modes of the camera window.
constexpr int kCameraAnnotationMode = 0;
// The camera window knows two modes where the application has four: cameraButton maps modes 1 and
// 2 to this one, and modes 0 and 3 to the annotation one.
constexpr int kCameraWhiteboardMode = 1;

} // namespace

// --- Shared steps ------------------------------------------------------------------------------------------

ZAMVirtualHIDMouseInterface* ZAMToolBoxPanelController::recordActingPen(ZAMActionSender* sender)
{
    // Null when the sender stands for no pen. The last operating user and the pen settings button
    // then stay as they were, and the caller decides whether to go on.
    ZAMVirtualHIDMouseInterface* pen = services().virtualHIDMouseWithSender(sender);
    if (pen) {
        // Set before the refresh, because the button follows the last operating user.
        services().setLastOperationUser(pen);
        toolBar().updatePenSettingsButton();
    }
    return pen;
}

void ZAMToolBoxPanelController::closeQuickToolBars()
{
    services().closeQuickToolBarControl(nullptr);
}

// The common start of the new, open and export commands: operations under way are broken off and
// finished before the selection is dropped, and this is done before the document is touched. The
// camera command repeats these steps without releasing the buttons; printing and settings close
// the panel and finish the canvas operation, but leave the selection to itself.
void ZAMToolBoxPanelController::prepare()
{
    services().allButtonsUp();
    close();
    prepareChangeTools();
    finishCanvasOperating();
    unselectAll();
}

void ZAMToolBoxPanelController::finishCanvasOperating()
{
    services().finishCanvasOperating();
}

void ZAMToolBoxPanelController::prepareChangeTools()
{
    services().breakUserOperation();
    // The camera has a user operation of its own to break off, and it is asked to only while its
    // window is shown.
    if (services().isCameraWindowShown())
        services().cameraBreakUserOperation();
}

void ZAMToolBoxPanelController::unselectAll()
{
    services().unselectAll();
}

// --- File commands -----------------------------------------------------------------------------------------

void ZAMToolBoxPanelController::newFileButton(ZAMActionSender* sender)
{
    prepare();
    closeQuickToolBars();
    recordActingPen(sender);
    m_toolBoxServices->openNewWhiteboardDocument();
}

void ZAMToolBoxPanelController::fileOpenButton(ZAMActionSender* sender)
{
    prepare();
    closeQuickToolBars();
    recordActingPen(sender);
    // The flag is true in mode 0 (annotation) and false in modes 1, 2 and 3; recentFileMenuAction
    // passes the same flag.
    m_toolBoxServices->openDocument(services().currentZAMMode() == 0);
}

void ZAMToolBoxPanelController::exportButton(ZAMActionSender* sender)
{
    prepare();
    closeQuickToolBars();
    recordActingPen(sender);
    m_toolBoxServices->exportCurrentDocument();
}

void ZAMToolBoxPanelController::printButton(ZAMActionSender* sender)
{
    close();
    closeQuickToolBars();
    finishCanvasOperating();
    recordActingPen(sender);
    m_toolBoxServices->printCurrentDocument();
    // Counts uses of the command, not pages: one call adds one, whatever the document's length.
    measurePrintUsageCount();
}

void ZAMToolBoxPanelController::settingsButton(ZAMActionSender* sender)
{
    close();
    closeQuickToolBars();
    finishCanvasOperating();
    recordActingPen(sender);
    m_toolBoxServices->resetGroupingGraphic();
    m_toolBoxServices->showSettingsWindow(sender);
}

void ZAMToolBoxPanelController::recentFilesButton(ZAMActionSender* sender)
{
    // Closes a menu left open by an earlier press before the new one is shown, and unlike close()
    // leaves the panel itself up.
    closeSubPanel();
    closeQuickToolBars();
    ZAMVirtualHIDMouseInterface* pen = services().virtualHIDMouseWithSender(sender);
    // The menu is opened for a particular pen, so without one nothing is shown. The other commands
    // here carry on without a pen.
    if (!pen)
        return;
    recordActingPen(sender);
    // The menu opens as a vertical child menu beside the button; the panel stays open.
    const ZAMButton& recent = button(kRecentFiles);
    // The button's bounds are in its own coordinates; the menu is a separate window and needs them
    // on the screen.
    m_toolBoxServices->showRecentFileMenu(recent.convertRectToScreen(recent.bounds()), pen);
}

void ZAMToolBoxPanelController::recentFileMenuAction(const std::string& path)
{
    // Takes down the recent files menu along with the panel. No pen is recorded here, since
    // recentFilesButton did that when it opened the menu.
    close();
    m_toolBoxServices->openRecentDocument(std::filesystem::path(path), services().currentZAMMode() == 0);
}

void ZAMToolBoxPanelController::saveButton(ZAMActionSender* sender)
{
    toolBar().saveButton(sender);
}

// --- Tools -------------------------------------------------------------------------------------------------

void ZAMToolBoxPanelController::cameraButton(ZAMActionSender* sender)
{
    m_toolBoxServices->refreshCameraDevices();
    close();
    prepareChangeTools();
    finishCanvasOperating();
    unselectAll();
    closeQuickToolBars();
    recordActingPen(sender);
    m_toolBoxServices->resetGroupingGraphic();
    m_toolBoxServices->closeSharedLoupeWindow();
    const std::int32_t mode = services().currentZAMMode();
    m_toolBoxServices->showCameraWindow(mode == 1 || mode == 2 ? kCameraWhiteboardMode : kCameraAnnotationMode,
        services().localizedString("STR_TOOLTIP_CAMERA"));
    services().measureControlUsageCount(kFuncCameraSlot, kFuncCameraEvent);
}

void ZAMToolBoxPanelController::magnifierButton(ZAMActionSender* sender)
{
    close();
    closeQuickToolBars();
    m_toolBoxServices->closeLoupeWindows();
    if (ZAMVirtualHIDMouseInterface* pen = recordActingPen(sender)) {
        // The magnifier flag belongs to the concrete pen class. A pen of another class is still
        // recorded as the last operating user, but gets no flag.
        if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(pen))
            mouse->setExecMagnifier(true);
    } else {
        // The mouse (or no known pen) pressed it: every pen may frame an area.
        m_toolBoxServices->setAllPenMagnifier(true);
        for (ZAMVirtualHIDMouseInterface* each : m_toolBoxServices->kyrnoPens())
            if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(each))
                mouse->setExecMagnifier(true);
    }
    // Mouse mode is switched off while an area can be framed; cancelMagnifier switches it on again
    // if the operating mode is still 3.
    m_toolBoxServices->setMouseMode(false);
    m_toolBoxServices->setCanMagnifier(true);
    m_toolBoxServices->cameraCancelMagnifier();
    services().measureControlUsageCountForSingle(kFuncAreaExpandEvent);
}

void ZAMToolBoxPanelController::shadeButton(ZAMActionSender* sender)
{
    close();
    closeQuickToolBars();
    recordActingPen(sender);
    // Shade and spotlight replace each other: each command closes the other's window before
    // showing its own.
    if (m_toolBoxServices->isSpotlightVisible())
        m_toolBoxServices->closeSpotlight();
    m_toolBoxServices->showShade(sender);
}

void ZAMToolBoxPanelController::spotlightButton(ZAMActionSender* sender)
{
    close();
    closeQuickToolBars();
    recordActingPen(sender);
    if (m_toolBoxServices->isShadeVisible())
        m_toolBoxServices->closeShade();
    m_toolBoxServices->showSpotlight(sender);
}

void ZAMToolBoxPanelController::screenKeyboardButton(ZAMActionSender* sender)
{
    close();
    closeQuickToolBars();
    recordActingPen(sender);
    m_toolBoxServices->showKeyboardWindow(sender);
}

void ZAMToolBoxPanelController::pasteButton(ZAMActionSender* sender)
{
    close();
    closeQuickToolBars();
    recordActingPen(sender);
    m_toolBoxServices->paste(sender);
}

void ZAMToolBoxPanelController::captureButton(ZAMActionSender* sender)
{
    // The panel stays open beside the capture menu.
    closeSubPanel();
    closeQuickToolBars();
    recordActingPen(sender);
    toolBar().captureButton(sender);
}

void ZAMToolBoxPanelController::helpButton(ZAMActionSender* sender)
{
    close();
    m_toolBoxServices->showHelp(sender);
}

// --- Handlers ----------------------------------------------------------------------------------------------

void ZAMToolBoxPanelController::cancelMagnifier()
{
    if (m_toolBoxServices->canMagnifier())
        m_toolBoxServices->setCanMagnifier(false);
    // Decided by the operating mode alone, so mouse mode comes back in mode 3 even if the
    // magnifier flag was already clear.
    if (services().currentZAMMode() == 3)
        m_toolBoxServices->setMouseMode(true);
}

void ZAMToolBoxPanelController::cameraWindowWillFullScreen()
{
    // Runs from the observer added in the constructor; cameraWindowWillNormal is its counterpart
    // and enables the button again.
    setItemEnabled(kMagnifier, false);
}

void ZAMToolBoxPanelController::cameraWindowWillNormal()
{
    setItemEnabled(kMagnifier, true);
}

void ZAMToolBoxPanelController::measurePrintUsageCount()
{
    ZAMGAUsageRecord record = m_toolBoxServices->referUsageData(kPrintUsageRecord);
    if (record["name"].empty())
        record["name"] = "Func_Num_Prints";
    const std::string& counted = record["event_action"];
    int count = 0;
    // The count is kept as text. Where no number can be read, as in an empty entry, count stays 0
    // and the first print stores "1"; "12" becomes "13".
    std::from_chars(counted.data(), counted.data() + counted.size(), count);
    record["event_action"] = std::to_string(count + 1);
    m_toolBoxServices->collectUsageData(record, kPrintUsageRecord);
}
