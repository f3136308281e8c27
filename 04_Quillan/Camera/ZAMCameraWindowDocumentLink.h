/*
 * Adapts a camera window to the two interfaces its annotation document calls. State and picture
 * requests are passed to the window on every call, so no answer is cached here. Both kinds of
 * alert go through one private helper, which turns the alert's result into the document's
 * callback. The window is held by reference, so it must outlive this object.
 */
#pragma once

// The camera window as its annotation document reaches it: the picture, the window's state and the
// document's alerts of the alert catalogue.

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Camera/ZAMCameraDocument.h"
#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/Window/ZAMAlert.h"

class ZAMCameraWindow::DocumentLink final : public ZAMCameraDocumentWindow, public ZAMCameraDocumentAlerts {
public:
    explicit DocumentLink(ZAMCameraWindow& window) : m_window(window) {}

    std::optional<platform::Image> captureImageWithCameraImage(bool withCamera) override
    {
        return m_window.captureImageWithCameraImage(withCamera);
    }
    bool hasSelectedVideoDevice() const override { return m_window.hasSelectedVideoDevice(); }
    // Either window counts, because the normal one is ordered out while full screen is shown; a
    // window without a video input does not count.
    bool isShownWithVideoInput() const override
    {
        return (m_window.isWindowVisible() || m_window.isShowFullScreenWindow()) &&
            m_window.controller().videoDeviceInput() != nullptr;
    }
    // Both windows have to go; the full-screen one exists only during full screen, hence the null
    // check.
    void orderOutForSavePanel() override
    {
        m_window.resizableWindow().window().orderOut();
        if (ZAMCameraFullScreenWindow* full = m_window.fullscreenWindowObject())
            full->window().orderOut();
    }

    void alertConfirmSaveCameraAnnotation(bool withCancel, std::function<void(int result)> answer) override
    {
        show(
            withCancel ? kAlertConfirmSaveCameraAnnotation : kAlertConfirmSaveCameraAnnotationYesNo, std::move(answer));
    }
    void alertSaveFileNoSpace() override { show(kAlertSaveFileNoSpace, nullptr); }
    void alertSaveFileError() override { show(kAlertSaveFileError, nullptr); }

private:
    static constexpr int kAlertConfirmSaveCameraAnnotation = 4;
    static constexpr int kAlertConfirmSaveCameraAnnotationYesNo = 5;
    static constexpr int kAlertSaveFileError = 16;
    static constexpr int kAlertSaveFileNoSpace = 18;

    void show(int kind, std::function<void(int)> answer)
    {
        ZAMAlert::alert()->showKind(kind,
            ZAMAlert::callback(
                m_lifetime, std::function<void(ZAMAlert&)>([answer = std::move(answer)](ZAMAlert& alert) {
                    // The two save-error notices pass nullptr, which becomes an empty
                    // std::function, and calling that would throw.
                    if (answer)
                        answer(alert.result());
                })),
            ZAMAlert::centerPointWithTargetScreen(QuillanApplicationClass::targetScreen()));
    }

    ZAMCameraWindow& m_window;
    // The value 0 is never read; the pointer itself is the token handed over with each alert
    // callback.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
