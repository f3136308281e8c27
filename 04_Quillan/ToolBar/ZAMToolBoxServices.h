#pragma once

// What the tool box panel uses beyond the main tool bar's services: the document controller (new,
// open, export, print, recent files), the settings window, help and the on-screen keyboard through
// the application object, the pens' magnifier, the current canvas and the camera annotation's
// canvas (paste, grouping, magnifier, loupes), the usage records, and the tools that other parts
// build (spotlight, shade, capture and recent-files menus, camera window and devices). Every
// operation has a default that reaches the running application and does nothing (or answers NO,
// none) for an absent object; the tools of other parts do nothing until those parts install them.
// Main thread only.

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <string>
#include <vector>

class ZAMActionSender;
class ZAMVirtualHIDMouseInterface;

class ZAMToolBoxServices {
public:
    virtual ~ZAMToolBoxServices() = default;

    // --- Document controller -----------------------------------------------------------------------
    // A new whiteboard document, without the multi-user notice.
    virtual void openNewWhiteboardDocument();
    // The open panel; the multi-user notice follows the opened document when asked.
    virtual void openDocument(bool needsShowMultiUserDisableAlert);
    // The current document, marked edited for the export, is saved to a file of the user's choice.
    virtual void exportCurrentDocument();
    // The document of the current document window is printed through the print panel.
    virtual void printCurrentDocument();
    // Opens the file unless the document controller is busy; NO when it was busy.
    virtual bool openRecentDocument(const std::filesystem::path& file, bool needsShowMultiUserDisableAlert);

    // --- Application object ------------------------------------------------------------------------
    virtual void showSettingsWindow(ZAMActionSender* sender);
    virtual void showHelp(ZAMActionSender* sender);
    virtual void showKeyboardWindow(ZAMActionSender* sender);
    // YES: the pens act as the mouse.
    virtual void setMouseMode(bool mouseMode);
    virtual std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens() const;
    virtual void setAllPenMagnifier(bool magnify);
    virtual bool hasCameraWindowFocus() const;

    // --- Canvases -------------------------------------------------------------------------------------
    // The current canvas.
    virtual void resetGroupingGraphic();
    virtual bool canPaste() const;
    virtual bool canMagnifier() const;
    virtual void setCanMagnifier(bool can);
    // Pastes into the camera annotation's canvas while the camera window has the focus, else into
    // the current canvas.
    virtual void paste(ZAMActionSender* sender);
    // Closes the loupe of the current edit window and that of the camera annotation when they exist.
    virtual void closeLoupeWindows();
    // The shared document window's loupe.
    virtual void closeSharedLoupeWindow();

    // --- Tools of other parts -----------------------------------------------------------------------
    virtual bool isSpotlightVisible() const;
    virtual void closeSpotlight();
    virtual void showSpotlight(ZAMActionSender* sender);
    virtual bool isShadeVisible() const;
    virtual void closeShade();
    virtual void showShade(ZAMActionSender* sender);
    virtual void closeCaptureMenu();
    virtual void closeRecentFileMenu();
    // The recent-files menu beside the rectangle (screen coordinates), a vertical child menu.
    virtual void showRecentFileMenu(platform::Rect rect, ZAMVirtualHIDMouseInterface* pen);
    // The camera device manager lists its devices again (before the camera window opens).
    virtual void refreshCameraDevices();
    // Camera mode 0 annotation or mouse, 1 whiteboard.
    virtual void showCameraWindow(int cameraMode, const std::string& title)
    {
        ZAMCameraWindowOpening::showCameraWindowWithModeTitle(cameraMode, title);
    }
    virtual void cameraCancelMagnifier();

    // --- Usage records ------------------------------------------------------------------------------
    virtual ZAMGAUsageRecord referUsageData(int typeIndex) const;
    virtual void collectUsageData(const ZAMGAUsageRecord& record, int typeIndex);
};
