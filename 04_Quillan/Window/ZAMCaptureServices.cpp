/*
 * Answers what capturing and printing need to know about the screen: pictures of screens and
 * windows, and the frames of auxiliary windows. Several queries are passed to an attached shell
 * and come back empty without one. The camera queries try the shared camera controller first and
 * turn to the shell only when that gives no answer.
 */
#include "04_Quillan/Window/ZAMCaptureServices.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMScreenCapture.h"

#include "platform/ui/WindowSystem.h"

platform::Rect ZAMCapturePrintServices::targetFrame() const
{
    // Without a shell the shared screen manager's frame is used, so the caller gets a rectangle
    // either way.
    return m_shell ? m_shell->targetFrame() : ZAMScreenManager::sharedManager().frame();
}

bool ZAMCapturePrintServices::isFullscreen() const
{
    const ZAMEditWindowController* controller = currentEditWindowController();
    return controller && controller->isFullscreen();
}

std::optional<platform::Image> ZAMCapturePrintServices::screenCapture(int type)
{
    if (type == ZAMCaptureCameraAnnotation) {
        ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController();
        // The cast yields null both when there is no camera controller and when its annotation
        // controller is of another class. The current edit window is not used in its place.
        return ScreenCapture(
            camera ? dynamic_cast<ZAMEditWindowController*>(camera->annotationWindowController()) : nullptr, type);
    }
    return ScreenCapture(currentEditWindowController(), type);
}

std::vector<platform::Image> ZAMCapturePrintServices::screenCaptures(int type)
{
    return ScreenCaptures(type);
}

std::optional<platform::Image> ZAMCapturePrintServices::windowCapture(const ZAMPrintWindow& window)
{
    const auto own = platform::WindowSystem::shared().windowWithNumber(static_cast<std::uint64_t>(window.windowNumber));
    // A number the window system does not find gives an empty result, not an error.
    return own ? WindowCapture(*own) : std::nullopt;
}

double ZAMCapturePrintServices::windowUppderShadowHeight(const ZAMPrintWindow&) const
{
    return 0.0;
}

std::optional<ZAMPrintWindow> ZAMCapturePrintServices::spotlightWindow() const
{
    return m_shell ? m_shell->spotlightWindow() : std::nullopt;
}

std::optional<ZAMPrintWindow> ZAMCapturePrintServices::shadeWindow() const
{
    return m_shell ? m_shell->shadeWindow() : std::nullopt;
}

std::optional<ZAMPrintWindow> ZAMCapturePrintServices::loupeWindow() const
{
    return m_shell ? m_shell->loupeWindow() : std::nullopt;
}

std::optional<ZAMPrintWindow> ZAMCapturePrintServices::cameraLoupeWindow() const
{
    return m_shell ? m_shell->cameraLoupeWindow() : std::nullopt;
}

namespace {

// The camera window while it is shown (normally or in full screen).
ZAMCameraShellControlling* shownCameraWindow()
{
    auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    // A controller that exists but shows neither of its windows is treated like a missing one,
    // which sends both callers on to the shell.
    return camera && (camera->isShowWindow() || camera->isShowFullScreenWindow()) ? camera : nullptr;
}

} // namespace

std::optional<ZAMPrintWindow> ZAMCapturePrintServices::cameraWindow() const
{
    if (ZAMCameraShellControlling* camera = shownCameraWindow()) {
        // Full screen wins if both windows are reported as shown. If the chosen window is null,
        // control leaves the block and the shell is asked.
        const auto window = camera->isShowFullScreenWindow() ? camera->fullScreenWindow() : camera->window();
        if (window)
            return ZAMPrintWindow {
                static_cast<std::intptr_t>(window->windowNumber()), window->frame(), window->isVisible()};
    }
    return m_shell ? m_shell->cameraWindow() : std::nullopt;
}

std::optional<platform::Rect> ZAMCapturePrintServices::cameraAnnotationWindowRect() const
{
    // The shell is reached when no camera is shown or the annotation controller lacks the shell
    // interface. Once the cast succeeds, its frame is returned as it is, with no second try.
    if (ZAMCameraShellControlling* camera = shownCameraWindow())
        if (auto* annotation = dynamic_cast<ZAMEditWindowShellControlling*>(camera->annotationWindowController()))
            return annotation->canvasWindowFrame();
    return m_shell ? m_shell->cameraAnnotationWindowRect() : std::nullopt;
}

void ZAMCapturePrintServices::beginPrintPanel()
{
    if (m_shell)
        m_shell->beginPrintPanel();
}

void ZAMCapturePrintServices::endPrintPanel()
{
    if (m_shell)
        m_shell->endPrintPanel();
}

std::vector<platform::Image> ZAMDesktopCaptureService::screenCaptures(int type)
{
    // Uses the same free function as the print services, so a change there affects both.
    return ScreenCaptures(type);
}
