#pragma once

// What the main tool bar uses of the rest of the application: the application object (operating
// mode, pens, quick tool bars, usage records), the documents, the shared edit window controller,
// the camera window, the screen manager, the settings, the alerts and texts, its pictures, and the
// panels and menus that other parts build (tool box, pen and eraser settings, sub-tool bar, mode
// menu, capture menu). Every operation has a default that reaches the running application and
// answers as for a missing object (nothing, NO, 0 or none) when that is absent; tests override them.
// Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZAMActionSender;
class ZAMCaptureCommanding;
class ZAMToolBarWindowController;
class ZAMVirtualHIDMouseInterface;

// A sub-panel the bar opens next to one of its buttons.
class ZAMToolBarSubPanel {
public:
    virtual ~ZAMToolBarSubPanel() = default;
    virtual std::shared_ptr<platform::Window> window() const = 0;
    virtual bool isVisible() const = 0;
    virtual void showWindow() = 0;
    virtual void close() = 0;
    // Re-reads its size from the settings; the tool box also takes the bar's width class.
    virtual void updatePanelSize(std::int32_t widthClass) = 0;
};

class ZAMToolBarServices {
public:
    virtual ~ZAMToolBarServices() = default;

    // --- Application object -------------------------------------------------------------------
    virtual std::int32_t currentZAMMode() const;
    virtual void setCurrentZAMMode(std::int32_t mode);
    virtual void allButtonsUp();
    // The application's closing of every sub-panel and menu (it calls the bar's closeSubPanel).
    virtual void closeZAMSubPanel();
    virtual void captureDesktopBG();
    virtual bool isPresentation() const;
    // The menu application's menu bar (the desktop's own panels have no counterpart).
    virtual void showMenuBarAndDock(bool show);
    // 0 mouse, 1 single pen, 2 multi pen.
    virtual void setPenMode(int penMode);
    virtual int currentPenMode() const;
    virtual void measureOperateTime(std::int32_t mode);
    virtual void measureControlUsageCount(int slot, int eventType);
    virtual void measureControlUsageCountForSingle(int eventType);
    virtual void showMultiUserDisableAlert();
    virtual bool activeCanUndo() const;
    virtual bool activeCanRedo() const;

    // --- Pens ---------------------------------------------------------------------------------
    virtual ZAMVirtualHIDMouseInterface* virtualHIDMouseWithSender(ZAMActionSender* sender) const;
    virtual ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() const;
    virtual ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier) const;
    virtual ZAMVirtualHIDMouseInterface* lastOperationUser() const;
    virtual void setLastOperationUser(ZAMVirtualHIDMouseInterface* pen);
    virtual void copyToSystemVirtualMouseSettings(ZAMVirtualHIDMouseInterface* pen);
    // The quick tool bar of the pen or control's pen; none: every quick tool bar.
    virtual void closeQuickToolBarControl(ZAMActionSender* penOrControl);
    virtual void updateQuickToolBarsUndoRedo();

    // --- Documents ----------------------------------------------------------------------------
    // Opens (or creates) the annotation document, makes it current and marks its thumbnails stale.
    virtual void openAnnotationDocument();
    // The same for the whiteboard document; YES when it has an edit window controller.
    virtual bool openWhiteboardDocument();
    virtual std::uint64_t whiteboardPageCount() const;
    virtual bool needsShowMultiUserDisableAlert() const;
    virtual void setNeedsShowMultiUserDisableAlert(bool needs);
    virtual void setSuppressAlert(bool suppress);

    // --- Camera window ------------------------------------------------------------------------
    // It exists and is shown in a window or full screen / in full screen.
    virtual bool isCameraWindowShown() const;
    virtual bool isCameraFullScreenShown() const;
    // The camera window closes before the mode changes.
    virtual void prepareCameraWindow();
    virtual void cameraBreakUserOperation();
    // The camera window's annotation button and pan-tilt button as senders of a mode choice.
    virtual bool isCameraAnnotationButton(ZAMActionSender* sender) const;
    virtual bool isCameraPantiltButton(ZAMActionSender* sender) const;

    // --- The current (shared) edit window controller ------------------------------------------
    virtual void editSwitchAnnotationMode(ZAMActionSender* sender);
    virtual void editSwitchWhiteboardMode(ZAMActionSender* sender);
    virtual void editSwitchWhiteboardWindowMode(ZAMActionSender* sender);
    virtual void closeLoupeWindow();
    virtual void breakUserOperation();
    virtual void finishCanvasOperating();
    virtual void unselectAll();
    virtual void unselectAllForPen(ZAMVirtualHIDMouseInterface* pen);
    virtual void deleteAll();
    virtual bool isBackgroundTransparent() const;
    virtual void setIgnoreMouseEvents(bool ignore);
    virtual void moveInsideWindowIfNeeds(platform::Window& window);
    virtual void moveInsideEditWindow(platform::Window& window);
    virtual void resetWindowLayer();
    // The whiteboard window's frame and the height of its title strip; none without one.
    virtual std::optional<platform::Rect> editWindowFrame() const;
    virtual double editTitleFrameHeight() const;
    // The parent window of the canvas window becomes key and comes front.
    virtual void makeCanvasParentKeyAndFront();

    // --- Screens ------------------------------------------------------------------------------
    virtual platform::Rect targetFrame() const;
    virtual void moveInsideScreenIfNeeds(platform::Window& window);

    // --- Settings -----------------------------------------------------------------------------
    virtual std::int32_t toolPanelSize() const;
    virtual std::int32_t toolbarDirection() const;
    virtual std::int32_t whiteboardMode() const;
    virtual void saveWhiteboardMode(std::int32_t mode);
    virtual std::int32_t autoClearScreen() const;
    virtual std::int32_t checkAutoClearScreen() const;
    // Stores the check-box state as "ShowScreenClearOffMessageAuto" and writes it.
    virtual void saveCheckAutoClearScreen(std::int32_t state);

    // --- Alerts, texts, pictures --------------------------------------------------------------
    // The clear-screen confirmation centred on the point; `answer` gets the result (1000 OK) and
    // the check-box state, later on the main thread.
    virtual void alertConfirmClearScreen(platform::Point center, std::function<void(int result, int checkBox)> answer);
    virtual std::string localizedString(const std::string& key) const;
    // The picture of the name among the application's resources; none when missing.
    virtual std::optional<platform::Image> imageNamed(const std::string& name) const;

    // --- Panels and menus (the menus of other parts do nothing until those parts install them) --
    // The bar's tool box, pen settings and eraser settings panels.
    virtual std::unique_ptr<ZAMToolBarSubPanel> makeToolBoxPanel(ZAMToolBarWindowController& bar);
    virtual std::unique_ptr<ZAMToolBarSubPanel> makePenSettingsPanel(ZAMToolBarWindowController& bar);
    virtual std::unique_ptr<ZAMToolBarSubPanel> makeEraserPanel(ZAMToolBarWindowController& bar);
    // The shared sub-tool-bar panel; none before its first use.
    virtual ZAMToolBarSubPanel* subToolBarPanel();
    // The sub-tool-bar panel's own text, selection, undo, redo or clear-all control.
    virtual bool isSubToolBarControl(ZAMActionSender* sender) const;
    // Closes the shared mode, save, capture and recent-files menus.
    virtual void closeSharedMenus();
    // The mode menu at the rectangle (screen coordinates) for the pen; its items call the bar's
    // annotationModeButton, whiteboardModeButton and mouseModeButton.
    virtual void showModeMenu(platform::Rect rect, ZAMVirtualHIDMouseInterface* pen, bool horizontal);
    // A camera picture goes onto the current page of the current edit window.
    virtual void insertCameraImage(const platform::Image& image);
    // Ends the application.
    virtual void terminate(ZAMActionSender* sender);

    // --- What the bar's commands act on ---------------------------------------------------------
    // The current document: save as (asks for a file) or save in place.
    virtual void saveCurrentDocument(bool saveAs);
    // A current document window controller exists.
    virtual bool hasCurrentEditWindow() const;
    // The current edit window shows the previous or the next page.
    virtual void editPageUpOrDown(bool up);
    // The companion menu application: linked at all, hidden now, and asked to hide and then to
    // post the key (by the application delegate).
    virtual bool isMenuCompanionLinked() const;
    virtual bool isHiddenZAMFrontMenu() const;
    virtual void hideZAMFrontMenu(std::uint16_t keyCode);
    // One synthetic key press or release for the window that has the keyboard (XTest).
    virtual void sendKeyEvent(std::uint16_t keyCode, bool down);
    virtual void makeEditWindowKeyWindow(bool documentWindow);
    // One of our windows has the keyboard (another program's window does not).
    virtual bool isApplicationActive() const;
    // Undo, redo and clearing: the camera annotation (while the camera window has the keyboard
    // focus, or shown, for clearing) or the current edit window.
    virtual bool hasCameraWindowFocus() const;
    virtual void undo(bool cameraAnnotation);
    virtual void redo(bool cameraAnnotation);
    virtual void cameraDeleteAll();
    // "ShowClearScreenMessage": non-zero clears without asking; saved when stored.
    virtual std::int32_t checkClearScreen() const;
    virtual void saveCheckClearScreen(std::int32_t state);

    // --- Captures -----------------------------------------------------------------------------
    virtual bool isEditWindowFullscreen() const;
    // The current edit window is kept inside the target frame.
    virtual void moveEditWindowInsideScreenIfNeeds();
    // The capture of the kind (0 desktop with the annotation, 3 full-screen page, 4 page of the
    // whiteboard window) for the current edit window; none when it failed.
    virtual std::optional<platform::Image> screenCapture(int kind);
    // The current canvas window's frame (screen coordinates) and drawing scale.
    virtual std::optional<platform::Rect> canvasWindowFrame() const;
    virtual double drawScale() const;
    virtual void hideNoCaptureWindows();
    virtual void showNoCaptureWindows();
    virtual std::uint64_t whiteboardCurrentPageIndex() const;
    // A new whiteboard page at the index carrying the picture.
    virtual void insertWhiteboardPage(std::uint64_t index, const platform::Image& image);
    // The shared capture menu at the anchor (screen coordinates) for the pen; its items call the commands.
    virtual void showCaptureMenu(ZAMCaptureCommanding& commands, platform::Rect anchor,
        ZAMVirtualHIDMouseInterface* pen, bool childMenu, bool horizontal, bool enableSelectArea);
    virtual void closeCaptureMenu();
    // The shared area-selection window over the selectable rectangle (screen coordinates); its
    // buttons call the commands.
    virtual void showSelectAreaWindow(ZAMCaptureCommanding& commands, platform::Rect selectable);
    // The loupe of the camera annotation.
    virtual void closeCameraLoupeWindow();
    // The About panel closes.
    virtual void closeZAMInfoPanel();
};
