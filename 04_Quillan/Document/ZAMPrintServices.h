#pragma once

// What print images, picture export and printing need of the windows around a document: the
// capture functions and floating tool windows of the canvas subsystem, the screen manager's
// target frame, the operating mode, and the hiding of the application's windows behind a shield
// while a print or page-layout panel is open. The canvas and application subsystems implement
// this interface and install it; until they do, nothing is captured and pages are exported
// without window pictures.
//
// Window frames and the target frame are in the window system's screen coordinates: origin at
// the bottom left of the main screen, y up. Main thread only.

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One window as the capture functions see it.
struct ZAMPrintWindow {
    // Identifies the window to windowCapture (its window number).
    std::intptr_t windowNumber = 0;
    platform::Rect frame;
    bool visible = false;
};

class ZAMPrintServices {
public:
    // Capture types of screenCapture / screenCaptures.
    enum CaptureType : int {
        kCaptureDesktopWithCanvas = 0,
        kCaptureDesktopWithoutCanvas = 1,
        kCaptureCameraAnnotation = 2,
    };

    virtual ~ZAMPrintServices() = default;

    // The screen manager's target frame.
    virtual platform::Rect targetFrame() const = 0;
    // The screen manager's display arrangement in force: 0 the first screen, 1 the screen to its
    // right, 2 both side by side.
    virtual int displayArrangement() const { return 0; }
    // The application's operating mode (-1 none, 0 annotation, 1 full-screen whiteboard, ...).
    virtual int currentZAMMode() const = 0;
    // Whether the document window controller shows its window in full screen.
    virtual bool isFullscreen() const = 0;

    // ScreenCapture: one picture of the type; type 2 is the camera window's annotation.
    virtual std::optional<platform::Image> screenCapture(int type) = 0;
    // ScreenCaptures: the desktop as one picture per main-screen-width slice of the target frame.
    virtual std::vector<platform::Image> screenCaptures(int type) = 0;
    // WindowCapture: the window's content and shadow at its backing scale.
    virtual std::optional<platform::Image> windowCapture(const ZAMPrintWindow& window) = 0;
    // WindowUppderShadowHeight: the height of the window's upper shadow.
    virtual double windowUppderShadowHeight(const ZAMPrintWindow& window) const = 0;

    // The floating windows; none when their controller does not exist.
    virtual std::optional<ZAMPrintWindow> spotlightWindow() const = 0;
    virtual std::optional<ZAMPrintWindow> shadeWindow() const = 0;
    // The loupe of the document window controller / of the camera window's annotation controller.
    virtual std::optional<ZAMPrintWindow> loupeWindow() const = 0;
    virtual std::optional<ZAMPrintWindow> cameraLoupeWindow() const = 0;
    // The camera window's full-screen window when it has one, else its window.
    virtual std::optional<ZAMPrintWindow> cameraWindow() const = 0;
    // The camera window's annotation canvas frame; none without an annotation controller.
    virtual std::optional<platform::Rect> cameraAnnotationWindowRect() const = 0;

    // Before a print or page-layout panel: hide the application's windows, show the menu bar and
    // Dock, and put up a shield. After it: the reverse (menu bar and Dock hidden again in
    // operating mode 1).
    virtual void beginPrintPanel() {}
    virtual void endPrintPanel() {}

    // The installed services, or none.
    static ZAMPrintServices* shared();
    static void setShared(ZAMPrintServices* services);
};
