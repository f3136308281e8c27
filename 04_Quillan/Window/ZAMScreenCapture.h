#pragma once

// Pictures of what the screen or a page shows: desktop captures without the application's tool
// windows (the tool bar's page capture, the desktop-capture background, the print pictures of an
// annotation document), drawings of the shown page, and captures of single windows.
//
// A desktop capture orders our windows that must not appear out, lets the windows below repaint
// for 1.0 s (the event loop runs without user input; a second capture meanwhile gives nothing),
// grabs the screen and orders the windows back in their order (platform::CaptureBackend).
// Captures carry no window shadow. Rectangles are in screen coordinates (origin bottom left, y up).
// Every failure gives nothing. Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ZAMEditWindowController;

// Capture types of ScreenCapture.
enum ZAMCaptureType : int {
    // The desktop of the target frame with the annotation canvas.
    ZAMCaptureDesktop = 0,
    // The desktop without canvas, loupe and camera windows and our plain dialogs.
    ZAMCaptureDesktopWithoutCanvas = 1,
    // The objects of a camera-annotation page on a transparent picture.
    ZAMCaptureCameraAnnotation = 2,
    // The shown whiteboard page with the camera and loupe print pictures.
    ZAMCaptureWhiteBoardForPrint = 3,
    // The shown whiteboard page: white, background, objects.
    ZAMCaptureWhiteBoard = 4,
};

inline constexpr std::chrono::milliseconds kScreenCaptureWait {1000};

// The edit window controller of the current document; none (none is made here).
ZAMEditWindowController* currentEditWindowController();

// Types 0 and 1 need no controller; types 2 to 4 draw the controller's page.
std::optional<platform::Image> ScreenCapture(ZAMEditWindowController* controller, int type);
// One picture per main-screen-wide slice of the target frame, left to right (0 or 1 as in
// ScreenCapture); empty when no slice succeeded.
std::vector<platform::Image> ScreenCaptures(int type);
// The zero rectangle means the target frame.
std::optional<platform::Image> ScreenCaptureAnnotation(bool withoutCanvas, const platform::Rect& rect);
std::optional<platform::Image> ScreenCaptureCameraAnnotation(ZAMEditWindowController* controller);
std::optional<platform::Image> ScreenCaptureWhiteBoard(ZAMEditWindowController* controller, int type);

// The edit window's group: the window with its canvas, background and web windows, within the
// smallest rectangle around them.
std::optional<platform::Image> EditWindowCapture(const platform::Window& window);
// That picture fitted into 512 x 512, centred on the free axis; none for an empty capture.
std::optional<platform::Image> MiniWindowCapture(const platform::Window& window);
// The miniature of a capture: 512 x 512, the capture fitted and centred on the free axis.
std::optional<platform::Image> MiniatureOfCapture(const std::optional<platform::Image>& capture);
// The window alone, as the screen shows it; none when it is not visible.
std::optional<platform::Image> WindowCapture(const platform::Window& window);
// Captures carry no shadow: 0.
double WindowUppderShadowHeight(const platform::Window& window);

std::optional<platform::Image> ScaleScreenSize(const std::optional<platform::Image>& image, const platform::Rect& rect);
std::optional<platform::Image> ScaleWindowSize(
    const std::optional<platform::Image>& image, const platform::Window* window);
std::optional<platform::Image> ScaleImage(const std::optional<platform::Image>& image, double factor);
// The first window of the list with the number; none.
std::shared_ptr<platform::Window> IsApplicationWindow(
    std::uint64_t windowNumber, const std::vector<std::shared_ptr<platform::Window>>& windows);
