#pragma once

// The presentation aids as the application shell and the print road reach them: the shared
// spotlight and shade windows, the about panel, the graphic menu's closing, and the print
// services that answer the spotlight, shade and loupe windows. The program installs them at
// launch and releases the shared windows before the window system goes. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/Window/ZAMCaptureServices.h"

class ZAMPresentationTools : public ZAMPresentationToolsControlling, public ZAMAboutPanelControlling {
public:
    // The spotlight, the shade and the about panel, when they were made.
    static void releaseSharedWindows();

    void closeGraphicMenu() override;
    bool isSpotlightVisible() const override;
    void closeSpotlight() override;
    void loadSpotlightShape() override;
    bool isShadeVisible() const override;
    void closeShade() override;
    // The text tool window follows the settings' colours itself.
    void updateTextEditPanelColor() override;

    void showInfoPanel(ZAMActionSender* sender) override;
    void close() override;
};

// The print road's captures with the real spotlight, shade and loupe windows.
class ZAMPresentationPrintServices : public ZAMCapturePrintServices {
public:
    using ZAMCapturePrintServices::ZAMCapturePrintServices;
    std::optional<ZAMPrintWindow> spotlightWindow() const override;
    std::optional<ZAMPrintWindow> shadeWindow() const override;
    std::optional<ZAMPrintWindow> loupeWindow() const override;
    std::optional<ZAMPrintWindow> cameraLoupeWindow() const override;
};
