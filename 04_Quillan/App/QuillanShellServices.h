#pragma once

// The application shell's side of the services that documents, the document controller and the
// print road call on (04_Quillan/Document/*Services.h): the operating mode, the termination flag,
// hiding and showing all windows, the keyboard, the target screen and frame, the mouse mode, the
// usage records and the main run loop's timers reach the facade and the screen manager here.
// The shields come from the window kit's object among the shell's services. What belongs to
// subsystems that install their own objects later (the camera window, captures, the tool bar's
// save-road switches) keeps the interfaces' quiet defaults; the alerts go to the alert presenter.

#include "04_Quillan/CursorController/KyrnoPenController.h"
#include "04_Quillan/Document/ZAMControllerServices.h"
#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Document/ZAMPrintServices.h"

class QuillanApplication;

class QuillanControllerServices : public ZAMControllerServices {
public:
    explicit QuillanControllerServices(QuillanApplication& application) : m_application(application) {}

    std::int32_t currentZAMMode() const override;
    QScreen* targetScreen() const override;
    void captureDesktopBG() override;
    void hideAllWindows() override;
    void showAllWindows() override;
    void deleteAllHiddenWindows() override;
    void deleteCameraWindowsFromHiddenWindows() override;
    void showMenuBarAndDock(bool show) override;
    void setMouseMode() override;
    void setMouseMode(int mode) override;
    void showMultiUserDisableAlert() override;
    std::string localizedString(const std::string& key) override;
    void alertCannotOpenFile() override;
    void showKeyboardWindowForSave(QScreen* screen) override;
    void closeKeyboardWindow() override;
    platform::Rect screenFrame() const override;
    int displayArrangement() const override;
    void mouseModeButton() override;
    // The tool bar switches to the whiteboard of the whiteboard-mode setting.
    void switchWhiteboardMode() override;
    void measureAndSendUsageEvent(int eventType, const std::string& action) override;
    std::unique_ptr<ZAMShield> showShieldWindowWithLevel(int level) override;
    std::unique_ptr<ZAMShield> showShieldWindowForPanel() override;
    // The camera window through the installed camera window controller.
    bool isCameraWindowShown() const override;
    bool hasSelectedVideoDevice() const override;
    std::int32_t cameraMode() const override;
    void closeCameraWindowDiscardingAnnotation() override;
    void setCameraDocumentStatus(ZAMDocument& document, int status) override;
    void closeCameraWindowShouldClose(ZAMDocument& document, bool shouldClose) override;
    void bringCameraWindowFront() override;

private:
    QuillanApplication& m_application;
    int m_cameraDocumentStatus = 0;
};

// What the pen controller asks of the shell: the quick tool bars close through the facade (which answers for a
// missing manager), and the connected unit's label goes to the usage records.
class QuillanPenControllerServices : public KyrnoPenControllerServices {
public:
    explicit QuillanPenControllerServices(QuillanApplication& application) : m_application(application) {}

    void closeQuickToolBarControl() override;
    void measureSingleEventAction(const std::string& action, int eventType) override;

private:
    QuillanApplication& m_application;
};

class QuillanDocumentRoadServices : public ZAMDocumentRoadServices {
public:
    explicit QuillanDocumentRoadServices(QuillanApplication& application) : m_application(application) {}

    std::string localizedString(const std::string& key) override;
    // The alerts go to the alert presenter among the shell's services.
    void alertOpenFileError(const std::string& messageID) override;
    void alertConfirmSave(std::int32_t docType, std::function<void(int)> answer) override;
    void makeActiveAlertIfNeed() override;
    bool isTerminating() const override;
    std::int32_t currentZAMMode() const override;
    void hideAllWindows() override;
    void showAllWindows() override;
    void deleteAllHiddenWindows() override;
    void showMenuBarAndDock(bool show) override;
    void showKeyboardWindowForSave(const std::optional<platform::Rect>& panel) override;
    void closeKeyboardWindow() override;
    // The document controller's save-panel screen, else the target screen.
    std::optional<platform::Rect> savePanelScreenFrame() const override;
    void measureSingleEventAction(const std::string& action, int eventType) override;
    void requestGALogSendProcessAsync(const std::vector<int>& eventTypes) override;
    // The tool bar's exit flag and its mode switches.
    void setExit(bool exiting) override;
    void switchWhiteboardMode() override;
    void switchAnnotationMode() override;
    // The shield pair behind the save panel.
    void showShieldWindow() override;
    void releaseShieldWindow() override;
    // The camera window in the document's mode comes front for the question; otherwise it goes out.
    void prepareCameraWindowForCloseQuestion(ZAMDocument& document) override;

private:
    QuillanApplication& m_application;
    std::unique_ptr<ZAMShield> m_shieldWindow;
};

// The shell's part of the print services: target frame, arrangement and operating mode, and the
// application's windows hidden behind a shield pair while a print or page-layout panel is open.
// Until the capture subsystem installs its own object nothing is captured and no floating window
// is found.
class QuillanPrintServices : public ZAMPrintServices {
public:
    explicit QuillanPrintServices(QuillanApplication& application) : m_application(application) {}

    platform::Rect targetFrame() const override;
    int displayArrangement() const override;
    int currentZAMMode() const override;
    bool isFullscreen() const override { return false; }
    std::optional<platform::Image> screenCapture(int) override { return std::nullopt; }
    std::vector<platform::Image> screenCaptures(int) override { return {}; }
    std::optional<platform::Image> windowCapture(const ZAMPrintWindow&) override { return std::nullopt; }
    double windowUppderShadowHeight(const ZAMPrintWindow&) const override { return 0.0; }
    std::optional<ZAMPrintWindow> spotlightWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> shadeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> loupeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> cameraLoupeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> cameraWindow() const override { return std::nullopt; }
    std::optional<platform::Rect> cameraAnnotationWindowRect() const override { return std::nullopt; }
    void beginPrintPanel() override;
    void endPrintPanel() override;

private:
    QuillanApplication& m_application;
    std::unique_ptr<ZAMShield> m_shieldWindow;
};
