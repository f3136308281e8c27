// The camera window's live resizes and the changes of its screen, key and miniaturised state.

#include "04_Quillan/Camera/ZAMCameraWindow.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

void ZAMCameraWindow::observeWindowState()
{
    m_window->setResizeDelegate(this);
    const auto observe = [&](const char* name, void (ZAMCameraWindow::*handler)()) {
        m_windowObservers.push_back(platform::observeWindowNotification(m_window->window(), name, this, handler));
    };
    observe(platform::kWindowDidBecomeKeyNotification, &ZAMCameraWindow::windowDidBecomeKey);
    observe(platform::kWindowDidChangeScreenNotification, &ZAMCameraWindow::windowDidChangeScreen);
    observe(platform::kWindowWillMiniaturizeNotification, &ZAMCameraWindow::windowWillMiniaturize);
    observe(platform::kWindowDidDeminiaturizeNotification, &ZAMCameraWindow::windowDidDeminiaturize);
}

// The camera view's frame and its superview's bounds before the resize, for the zoom kept across it.
platform::Size ZAMCameraWindow::windowWillResizeToSize(ZAMWindow&, platform::Size proposed)
{
    m_preCameraViewRect = m_cameraView->frame();
    m_preCameraViewSuperViewBounds = m_scrollView->bounds();
    platform::Size answer = proposed;
    // The first resize after a move to another screen that would fill that screen's visible frame keeps
    // the window's size.
    if (m_isWindowDidChangeScereen) {
        const platform::Size current = m_window->frame().size;
        if (!(proposed == current) && proposed == ZAMScreenManager::sharedManager().visibleFrame().size)
            answer = current;
        m_isWindowDidChangeScereen = false;
    }
    return answer;
}

void ZAMCameraWindow::windowDidChangeScreen()
{
    m_isWindowDidChangeScereen = true;
}
