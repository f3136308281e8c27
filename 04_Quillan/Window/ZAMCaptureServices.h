#pragma once

// The captures as the document's print road and the application facade call on them: the print
// services of the shell with the capture operations and the edit window's full-screen state filled
// in, and the desktop slices of the desktop-capture background. The spotlight, shade, loupe and
// camera windows are the shell's answers. Main thread only.

#include "04_Quillan/App/QuillanServiceInterfaces.h"
#include "04_Quillan/Document/ZAMPrintServices.h"

class ZAMCapturePrintServices : public ZAMPrintServices {
public:
    // Answers what captures do not with `shell` (none: quiet answers); the shell's services must
    // outlive this object.
    explicit ZAMCapturePrintServices(ZAMPrintServices* shell) : m_shell(shell) {}

    platform::Rect targetFrame() const override;
    int displayArrangement() const override { return m_shell ? m_shell->displayArrangement() : 0; }
    int currentZAMMode() const override { return m_shell ? m_shell->currentZAMMode() : -1; }
    // The document window controller's full screen.
    bool isFullscreen() const override;

    // Types 0 and 1 capture the desktop; 2 draws the camera window's annotation page; 3 and 4 the
    // shown whiteboard page.
    std::optional<platform::Image> screenCapture(int type) override;
    std::vector<platform::Image> screenCaptures(int type) override;
    // One of our windows by its number.
    std::optional<platform::Image> windowCapture(const ZAMPrintWindow& window) override;
    double windowUppderShadowHeight(const ZAMPrintWindow& window) const override;

    std::optional<ZAMPrintWindow> spotlightWindow() const override;
    std::optional<ZAMPrintWindow> shadeWindow() const override;
    std::optional<ZAMPrintWindow> loupeWindow() const override;
    std::optional<ZAMPrintWindow> cameraLoupeWindow() const override;
    std::optional<ZAMPrintWindow> cameraWindow() const override;
    std::optional<platform::Rect> cameraAnnotationWindowRect() const override;
    void beginPrintPanel() override;
    void endPrintPanel() override;

private:
    ZAMPrintServices* m_shell;
};

// The facade's desktop-capture background.
class ZAMDesktopCaptureService : public ZAMDesktopCapturing {
public:
    std::vector<platform::Image> screenCaptures(int type) override;
};
