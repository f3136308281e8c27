#pragma once

// The main tool bar: one floating, borderless window at level 27 on every desktop, left out of the
// application's captures, through which the presenter switches the operating mode (0 annotation,
// 1 full-screen whiteboard, 2 whiteboard window, 3 mouse) and the click mode, and gives the pen that
// pressed a button its drawing tool and colour. It shows one of three button sets (annotation,
// whiteboard in three width classes, mouse), horizontal or vertical, standard or small, laid out
// from the tables of ZAMToolBarLayout; it places its sub-panels and the short notifications next to
// the pressed button. The application object makes one at start-up and shows it; its first showing
// opens the full-screen whiteboard.
//
// Geometry is in screen coordinates (origin bottom left, y up). Main thread only.

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/ToolBar/ZAMToolBarLayout.h"
#include "04_Quillan/ToolBar/ZAMToolBarServices.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMPanelViews.h"
#include "04_Quillan/Window/ZAMSelectAreaWindowController.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Color.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ZAMNotificationWindowController;
class ZAMVirtualHIDMouse;

// Posted with the bar controller as object and {"MouseMode": the new click mode} when it changes.
inline constexpr const char* ZAMClickModeDidChangeNotification = "ZAMClickModeDidChangeNotification";
inline constexpr const char* kZAMClickModeMouseModeKey = "MouseMode";

// The bar's window.
class ZAMToolBarWindow : public ZAMBorderlessWindow {
public:
    static constexpr const char* kClassName = "ZAMToolBarWindow";
    explicit ZAMToolBarWindow(const platform::Rect& contentRect, int level);
};

// The bar's background picture; the system mouse drags the bar by it.
class ZAMToolBarBackgroundView : public ZAMToolBarImageView {
public:
    std::function<void()> mouseDown;
    std::function<void(platform::Point delta)> mouseDragged;
    std::function<void()> mouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF m_lastGlobal;
};

// A tool-bar button: its picture only, no bezel.
class ZAMToolBarButtonCell : public ZAMButtonCell {
public:
    void drawBezelWithFrame(QImage&, const platform::Rect&) const override {}
};

class ZAMToolBarWindowController : public ZAMToolBarWindowControlling, public ZAMCaptureCommanding {
public:
    using Control = ZAMToolBarLayout::Control;
    static constexpr int kWindowLevel = 27;
    static constexpr std::uint64_t kMaxWhiteboardPages = 999;
    static constexpr std::array<double, 3> kZAMEraserWidthTable {35.0, 60.0, 106.0};
    static constexpr std::chrono::milliseconds kMoveInsideDelay {100};
    // Usage event numbers and their counters.
    static constexpr int kOperateModeNumEvent = 8;
    static constexpr int kFuncEraserEvent = 26;
    static constexpr int kFuncTextEvent = 27;
    static constexpr int kFuncPenColorEvent = 28;
    static constexpr int kFuncHighlighterColorEvent = 29;
    static constexpr int kFuncShapeColorEvent = 30;
    static constexpr int kFuncFullScrnCaptureEvent = 15;
    static constexpr int kFuncPartialCaptureEvent = 16;
    // The OK answer of the confirmation alerts.
    static constexpr int kAlertOK = 1000;
    // The keys posted to the program behind the annotation: Page Up and Page Down.
    static constexpr std::uint16_t kPageUpKeyCode = 116;
    static constexpr std::uint16_t kPageDownKeyCode = 121;
    // The least canvas window width and height for an area capture.
    static constexpr double kSelectAreaMinimumSide = 300.0;

    // Without services the application's own are used.
    explicit ZAMToolBarWindowController(std::shared_ptr<ZAMToolBarServices> services = nullptr);
    ~ZAMToolBarWindowController() override;
    ZAMToolBarWindowController(const ZAMToolBarWindowController&) = delete;
    ZAMToolBarWindowController& operator=(const ZAMToolBarWindowController&) = delete;

    // ==== ZAMToolBarWindowControlling ============================================================
    std::shared_ptr<platform::Window> window() const override;
    void showWindow(ZAMActionSender* sender) override;
    void close() override;
    void closeSubPanel() override;
    void setMouseMode(bool mouseMode) override;
    void dontChangePenMode(bool dontChange) override { m_dontChangePenMode = dontChange; }
    void annotationModeButton(ZAMActionSender* sender) override;
    void whiteboardModeButton(ZAMActionSender* sender) override;
    void mouseModeButton(ZAMActionSender* sender) override;
    bool selectAreaCaptureProcessing() const override { return m_selectAreaCaptureProcessing; }
    void insertCameraImage(const platform::Image& image, ZAMActionSender* sender) override;
    void updateSubPanelSize() override;
    void updateUndoRedoButton() override;
    bool isDrawingToolsButtonOn() const override { return m_drawingToolsButton->state() == 1; }
    bool isEraserButtonOn() const override { return m_eraserButton->state() == 1; }
    void switchAnnotationMode(ZAMActionSender* sender) override;
    void switchWhiteboardMode(ZAMActionSender* sender) override;
    void whiteboardFullscreen(ZAMActionSender* sender) override;
    void whiteboardWindowDidResize() override;
    void setExit(bool exiting) override { m_exit = exiting; }
    void setMovableByWindowBackground(bool movable) override { m_window->setMovableByWindowBackground(movable); }
    bool suppressMultiUserDisableAlert() const override { return m_suppressMultiUserDisableAlert; }
    void setSuppressMultiUserDisableAlert(bool suppress) override { m_suppressMultiUserDisableAlert = suppress; }
    bool performToolBarAction(std::string_view selector, ZAMActionSender* sender) override;
    bool performToolBoxAction(std::string_view selector, ZAMActionSender* sender) override;

    // ==== Window and layout ======================================================================
    ZAMToolBarWindow& windowObject() const { return *m_window; }
    ZAMToolBarServices& services() const { return *m_services; }
    ZAMButton* button(Control control) const;
    ZAMToolBarImageView* view(Control control) const;
    ZAMToolBarImageView& backgroundView() const { return *m_backgroundView; }
    void initialWindowSetup();
    void windowSettings();
    void setOwnerView();
    bool isExit() const { return m_exit; }
    bool isMouseMode() const { return m_isMouseMode; }
    std::int32_t whiteboardToolBarSizeType() const { return m_whiteboardToolBarSizeType; }
    ZAMToolBarSubPanel* toolBoxPanelController() const { return m_toolBoxPanelController.get(); }
    ZAMToolBarSubPanel* penSettingsPanelController() const { return m_penSettingsPanelController.get(); }
    ZAMToolBarSubPanel* eraserPanelController() const { return m_eraserPanelController.get(); }

    void setAnnotationModeAppearance();
    void setWhiteboardModeAppearance();
    void setMouseModeAppearance();
    // The bar's frame for a mode: the mode's size about the bar's centre.
    platform::Rect annotationModeWindowFrame() const;
    platform::Rect whiteboardModeWindowFrame() const;
    platform::Rect MouseModeWindowFrame() const;
    void annotationModeButtonsPosition();
    void whiteboardModeButtonsPosition();
    void mouseModeButtonsPosition();
    void showAnnotationModeButtons();
    void showWhiteboardModeButtons();
    void showMouseModeButtons();
    void hideAllButtons();
    void moveAllButtonsToLeft();
    void updateWhiteboardModeToolbarType();
    void loadWindowInitialPosition(std::int32_t previousMode, const platform::Rect& barFrame);
    platform::Point initialOrigin(const platform::Rect& barFrame) const;
    // Back from the whiteboard window: the bar returns to where it stood in the full-screen whiteboard.
    void restoreFullScreenOrigin(const platform::Rect& barFrame);
    void localizeControls();
    void updateButtonsImage();
    void updateButtonsAlternateImage();
    void updateButtonsDisableImage();
    void setupBackgroundImageViews();
    void setupDragAreaImageViews();

    void disableControls() override;
    void enableControls() override;
    void updateCaptureButton() override;

    // Window notifications and the system mouse on the background.
    void windowWillMove(const platform::Notification& notification);
    void windowDidMove();
    void screenDidChange();
    void mouseDown();
    void mouseUp();
    void graphicCanvasUserOperationDidEnd();
    bool moveInsidePending() const { return m_moveInsideTimer != nullptr; }

    // ==== Operating modes ========================================================================
    void modeButton(ZAMActionSender* sender);
    void switchMouseMode(ZAMActionSender* sender);
    void cameraWindowWillClose();
    void prepareChangeTools();
    void finishCanvasOperating();
    void prepareCameraWindow();
    void unselectAll();
    void unselectAllWithSender(ZAMActionSender* sender);
    // The clearing that the switch to mouse mode offers.
    void clearScreen();
    void clearAllObject();
    void didConfirmAutoClearScreen(int result, int checkBoxState, bool fromMouseMode);

    // ==== Drawing tools ==========================================================================
    void penColorButtonControls(ZAMActionSender* sender);
    void highlightColorButtonControls(ZAMActionSender* sender);
    void diagramColorButtonControls(ZAMActionSender* sender);
    void penWidthButtonControls(ZAMActionSender* sender);
    void highlightWidthButtonControls(ZAMActionSender* sender);
    void diagramButtonControls(ZAMActionSender* sender);
    void eraserButtonControls(ZAMActionSender* sender);
    void textButtonControls(ZAMActionSender* sender);
    void selectionButtonControls(ZAMActionSender* sender);
    void drawingToolsButtonControls(ZAMActionSender* pen);
    void drawingToolsButton(ZAMActionSender* sender);
    void colorButton(ZAMActionSender* sender);
    void eraserButton(ZAMActionSender* sender);
    void textButton(ZAMActionSender* sender);
    void selectionButton(ZAMActionSender* sender);
    void updatePenSettingsButton() override;
    void updatePenSettingsButtonImage(ZAMVirtualHIDMouse& pen);
    void updatePenSettingsButtonAlternateImage(ZAMVirtualHIDMouse& pen);
    void updatePenSettingsButtonTag(ZAMVirtualHIDMouse& pen);
    void updateButtonState(ZAMVirtualHIDMouse& pen);
    static long getButtonTag(ZAMActionSender* control);
    // The class of the shape code (none above 6) and its name ("Line" for codes other than 1 to 6).
    static std::optional<std::string> diagramClassWithIndex(long code);
    static std::string getDiagramString(long code);

    // ==== Commands ===============================================================================
    // The bar's command buttons; other tool bars and panels call them with their own controls.
    void saveButton(ZAMActionSender* sender);
    void pageUpButton(ZAMActionSender* sender);
    void pageDownButton(ZAMActionSender* sender);
    // The edit window's page controls: the same commands.
    bool pageUpOrDownButton(bool up, ZAMActionSender* sender) override;
    void captureButton(ZAMActionSender* sender);
    void undoButton(ZAMActionSender* sender);
    void redoButton(ZAMActionSender* sender);
    // The sender may also be a pen (the canvas's right-click clear all).
    void deleteButton(ZAMActionSender* sender) override;
    void exitButton(ZAMActionSender* sender);
    // The capture menu's items and the select-area window's buttons.
    void fullscreenCapture(ZAMActionSender* sender) override;
    void selectAreaCapture(ZAMActionSender* sender) override;
    void executeSelectAreaCapture(const platform::Rect& rect) override;
    void cancelSelectAreaCapture() override;
    // Operations shared with the other tool bars.
    void undoButtonControls(ZAMActionSender* sender);
    void redoButtonControls(ZAMActionSender* sender);
    void deleteButtonControls(ZAMActionSender* sender);
    void executeFullScreenCapture();
    // The zero rectangle captures the whole screen; none when nothing can be captured.
    std::optional<platform::Image> screenCaptureWithRect(const platform::Rect& rect);
    void insertNewPageWithImage(const platform::Image& image);
    void clearCameraWindow();
    void showAlertConfirmAutoClearScreenIfNeed();
    void didConfirmClearScreen(int result, int checkBoxState);
    // The tool box panel and the sub-tool-bar panel beside their buttons.
    void toolboxButton(ZAMActionSender* sender);
    void editToolsButton(ZAMActionSender* sender);
    void cancelToolBoxMagnifier() override;

    // ==== Placement ==============================================================================
    void showSubPanel(ZAMToolBarSubPanel& panel, platform::Rect controlFrame);
    // The sub-panel window's origin for the control frame (screen coordinates).
    platform::Point frameOriginForSubPanel(platform::Size panelSize, const platform::Rect& controlFrame) const;
    void setFrameForSubPanel(platform::Window& panel, const platform::Rect& controlFrame);
    platform::Point notificationOrigin(platform::Size size, const platform::Rect& controlFrame) const;
    void showNotification(ZAMNotificationWindowController& notification, const platform::Rect& controlFrame);
    void closeZAMSubPanel();
    void showAnnotationNotification();
    void showWhiteboardNotification();
    void showMouseNotification();
    void showCaptureNotification();
    void showClearAllNotification();
    // A control's frame in screen coordinates.
    platform::Rect screenFrameOfControl(Control control) const;

private:
    ZAMToolBarLayout::Form form(ZAMToolBarLayout::ButtonSet set) const;
    bool isStandardSize() const { return m_services->toolPanelSize() != 0; }
    bool isVertical() const { return m_services->toolbarDirection() != 0; }
    void setModeAppearance(ZAMToolBarLayout::ButtonSet set);
    platform::Rect modeWindowFrame(ZAMToolBarLayout::ButtonSet set) const;
    // The point the bar keeps as its centre when a mode of another size comes; none before it has a size.
    std::optional<platform::Point> modeCentre() const;
    void placeButtons(ZAMToolBarLayout::ButtonSet set);
    void showButtons(ZAMToolBarLayout::ButtonSet set);
    std::optional<platform::Image> picture(const std::string& name) const;
    void commonModeOpening();
    void commonModeClosing(ZAMActionSender* sender);
    void orderBarFront();
    // The tool-operation preamble: sub-panels (colour operations only), canvas operations and the
    // sender's selection; answers the acting pen (none: stop).
    ZAMVirtualHIDMouse* beginToolOperation(ZAMActionSender* sender, bool closeSubPanels, bool unselect);
    void endToolOperation(ZAMVirtualHIDMouse& pen);
    // Loads the family's saved tool, changes it without redrawing, redraws the cursor once and saves
    // the change as the family's defaults.
    static void changeFamilyTool(ZAMVirtualHIDMouse& pen, void (ZAMVirtualHIDMouse::*load)(),
        void (ZAMVirtualHIDMouse::*save)(), const std::function<void(ZAMVirtualHIDMouse&)>& change);
    // The colour of the control's palette index, or the width of its level, for a family.
    void colorOperation(ZAMActionSender* sender, void (ZAMVirtualHIDMouse::*load)(), void (ZAMVirtualHIDMouse::*save)(),
        platform::Color (*palette)(long), int usageEvent);
    void widthOperation(
        ZAMActionSender* sender, void (ZAMVirtualHIDMouse::*load)(), void (ZAMVirtualHIDMouse::*save)());
    // The button preamble of the tool buttons: sub-panels, canvas operations, the sender's
    // selection and quick tool bar.
    void toolButtonPreamble(ZAMActionSender* sender, bool closeSubPanels);
    void showModeNotification(const char* key, const char* pictureName);
    void showNotificationAtControl(const char* key, const char* pictureName, const platform::Rect& frame);
    void observeNotifications();
    // The pen (none: nothing) becomes the last operating user; the drawing-tools button follows it.
    void takeLastOperationUser(ZAMVirtualHIDMouseInterface* pen);
    void turnPage(bool up, ZAMActionSender* sender);
    // The clearing offer centred on the bar; its answer goes to didConfirmAutoClearScreen.
    void alertConfirmAutoClearScreen(bool fromMouseMode);
    // The bar in front again where it stood, then the windows that captures leave out.
    void endSelectAreaCapture();

    std::shared_ptr<ZAMToolBarServices> m_services;
    std::unique_ptr<ZAMToolBarWindow> m_window;
    std::unique_ptr<ZAMToolBarBackgroundView> m_backgroundView;
    std::unique_ptr<ZAMToolBarImageView> m_topDragArea;
    std::unique_ptr<ZAMToolBarImageView> m_bottomDragArea;
    std::array<std::unique_ptr<ZAMButton>, ZAMToolBarLayout::kControlCount> m_buttons;
    ZAMButton* m_modeButton = nullptr;
    ZAMButton* m_drawingToolsButton = nullptr;
    ZAMButton* m_eraserButton = nullptr;
    ZAMButton* m_textButton = nullptr;
    ZAMButton* m_selectionButton = nullptr;
    std::array<ZAMButton*, 6> m_colorButtons {};
    std::unique_ptr<ZAMToolBarSubPanel> m_toolBoxPanelController;
    std::unique_ptr<ZAMToolBarSubPanel> m_penSettingsPanelController;
    std::unique_ptr<ZAMToolBarSubPanel> m_eraserPanelController;
    bool m_suppressMultiUserDisableAlert = false;
    bool m_exit = false;
    bool m_isMouseMode = false;
    bool m_dontChangePenMode = false;
    // The bar stays ordered out until the switch under way shows it: mouse mode reached by way of
    // annotation shows it once, at the end.
    bool m_barFrontHeld = false;
    std::int32_t m_whiteboardToolBarSizeType = 0;
    bool m_selectAreaCaptureProcessing = false;
    // The bar's origin in the full-screen whiteboard, kept while the whiteboard is a window (the edit
    // window carries its child windows along when it changes size).
    std::optional<platform::Point> m_fullScreenOrigin;
    // The centre the bar was last laid out around, and the frame that gave it: a frame in whole points
    // cannot keep a centre between two widths of odd difference, so while the bar stands there the
    // next layout takes that centre (not the frame's), and a round of modes leaves the bar in place.
    struct ModeLayout {
        platform::Rect frame;
        platform::Point centre;
    };
    std::optional<ModeLayout> m_modeLayout;
    std::unique_ptr<platform::Timer> m_moveInsideTimer;
    std::vector<platform::NotificationCenter::Token> m_observations;
    std::vector<platform::NotificationCenter::Token> m_windowObservations;
    // Queued work and observers hold it weakly.
    std::shared_ptr<ZAMToolBarWindowController*> m_lifetime;
};
