#pragma once

// The tool bars, panels and presentation tools as the application shell reaches them. The tool-bar
// and presentation subsystems implement these interfaces; the facade owns the controllers made at
// launch and answers for a missing one as for a missing object (nothing, NO, 0 or none).

#include "04_Quillan/App/QuillanPenInterfaces.h"
#include "04_Quillan/Document/ZAMControllerServices.h"

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <string_view>

class QWidget;

// The main tool bar's window controller.
class ZAMToolBarWindowControlling {
public:
    virtual ~ZAMToolBarWindowControlling() = default;

    // The tool bar window; none before it is built.
    virtual std::shared_ptr<platform::Window> window() const = 0;
    // Orders the window out when visible, enters the operating mode in force again (capturing the
    // desktop and entering whiteboard mode while no mode is chosen yet) and shows the window.
    virtual void showWindow(ZAMActionSender* sender) = 0;
    virtual void close() = 0;
    virtual void closeSubPanel() = 0;
    // YES: the pens act as the mouse; NO: the pen mode follows the operating mode.
    virtual void setMouseMode(bool mouseMode) = 0;
    // While YES, setMouseMode changes nothing.
    virtual void dontChangePenMode(bool dontChange) = 0;
    virtual void annotationModeButton(ZAMActionSender* sender) = 0;
    virtual void whiteboardModeButton(ZAMActionSender* sender) = 0;
    virtual void mouseModeButton(ZAMActionSender* sender) = 0;
    virtual bool selectAreaCaptureProcessing() const = 0;
    virtual void insertCameraImage(const platform::Image& image, ZAMActionSender* sender) = 0;
    virtual void updateSubPanelSize() = 0;
    virtual void updateUndoRedoButton() = 0;
    // The drawing-tools and eraser buttons are on (state 1).
    virtual bool isDrawingToolsButtonOn() const = 0;
    virtual bool isEraserButtonOn() const = 0;
    // The clear controls, pressed by the pen.
    virtual void deleteButton(ZAMActionSender* /*sender*/) {}
    // The edit window's page controls go through the bar's page commands; NO when this bar does not
    // take them (the edit window turns the page itself).
    virtual bool pageUpOrDownButton(bool /*up*/, ZAMActionSender* /*sender*/) { return false; }
    // The tool box panel stops offering the magnifier.
    virtual void cancelToolBoxMagnifier() {}
    // The mode switches themselves: annotation; the whiteboard of the whiteboard-mode setting (0 full
    // screen, 1 window); the full-screen whiteboard from the whiteboard window's zoom.
    virtual void switchAnnotationMode(ZAMActionSender* /*sender*/) {}
    virtual void switchWhiteboardMode(ZAMActionSender* /*sender*/) {}
    virtual void whiteboardFullscreen(ZAMActionSender* /*sender*/) {}
    // The whiteboard window was resized: the bar takes the width class of its new size.
    virtual void whiteboardWindowDidResize() {}
    // The controls a modal state disables, and enabling them again (undo, redo and capture as the
    // active canvas allows).
    virtual void disableControls() {}
    virtual void enableControls() {}
    // Whether dragging the bar's background moves the bar (off while a modal state lasts).
    virtual void setMovableByWindowBackground(bool /*movable*/) {}
    // A changed document is asking whether to save before it closes.
    virtual void setExit(bool /*exiting*/) {}
    // The multi-user notice waits until the camera window closes.
    virtual bool suppressMultiUserDisableAlert() const { return false; }
    virtual void setSuppressMultiUserDisableAlert(bool /*suppress*/) {}
    // The capture button follows the whiteboard's page count.
    virtual void updateCaptureButton() {}
    // The drawing-tools button shows the last operating user's tool and colour.
    virtual void updatePenSettingsButton() {}
    // An action of the bar, or of its tool box panel, by its selector ("pageUpButton:",
    // "fileOpenButton:") with the sender; NO when the bar has no such action.
    virtual bool performToolBarAction(std::string_view /*selector*/, ZAMActionSender* /*sender*/) { return false; }
    virtual bool performToolBoxAction(std::string_view /*selector*/, ZAMActionSender* /*sender*/) { return false; }
};

// The owner of the per-pen quick tool bars.
class ZAMQuickToolBarManaging {
public:
    virtual ~ZAMQuickToolBarManaging() = default;
    virtual void showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouseInterface* pen) = 0;
    // The quick tool bar of the pen (or of the control's pen); with none, every quick tool bar.
    virtual void closeQuickToolBarControl(ZAMActionSender* penOrControl) = 0;
    virtual void updateUndoRedoButton() = 0;
};

// The on-screen keyboard's controller. Targets are the text-editing widgets it types into.
class ZAMKeyboardWindowControlling {
public:
    virtual ~ZAMKeyboardWindowControlling() = default;
    virtual void show(QWidget* target) = 0;
    virtual void showForEditText(QWidget* target) = 0;
    // For a save or password panel at the frame (screen coordinates), clear of it.
    virtual void showForPanel(const platform::Rect& panel) = 0;
    // Hides the keyboard unless its show lock is set.
    virtual void close() = 0;
    virtual void showLock(bool lock) = 0;
    virtual bool isShowLock() const = 0;
    virtual bool isVisible() const = 0;
    virtual void orderMostFront(bool front) = 0;
};

// The about panel.
class ZAMAboutPanelControlling {
public:
    virtual ~ZAMAboutPanelControlling() = default;
    virtual void showInfoPanel(ZAMActionSender* sender) = 0;
    virtual void close() = 0;
};

// The settings dialog's controller.
class ZAMSettingsWindowControlling {
public:
    virtual ~ZAMSettingsWindowControlling() = default;
    virtual void showWindow(ZAMActionSender* sender) = 0;
    virtual void selectRecordingTab() = 0;
};

// The slideshow manager, owned by the delegate.
class ZAMSlideshowManaging {
public:
    virtual ~ZAMSlideshowManaging() = default;
    // A slide show runs.
    virtual bool isPresentation() const = 0;
    virtual void showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot) = 0;
    // The slideshow companion reports the beginning and the end of a slide show.
    virtual void slideshowDidStart() {}
    virtual void slideshowDidEnd() {}
};

// The shared presentation windows: spotlight, screen shade, the graphic-object menu and the text
// tool window.
class ZAMPresentationToolsControlling {
public:
    virtual ~ZAMPresentationToolsControlling() = default;
    virtual void closeGraphicMenu() = 0;
    virtual bool isSpotlightVisible() const = 0;
    virtual void closeSpotlight() = 0;
    virtual void loadSpotlightShape() = 0;
    virtual bool isShadeVisible() const = 0;
    virtual void closeShade() = 0;
    virtual void updateTextEditPanelColor() = 0;
};

// The window kit's shields: the shown counts, and the shields the documents' dialogs and panels put
// up (none until the window kit installs its object); a shield ends when its object goes.
class ZAMShieldCounting {
public:
    virtual ~ZAMShieldCounting() = default;
    // Dimming shield windows shown now.
    virtual int shieldWindowShownCount() const = 0;
    // Shield pairs of dialogs and panels shown now.
    virtual int shieldPairShownCount() const = 0;
    // A black, half-transparent shield over the target frame at the level.
    virtual std::unique_ptr<ZAMShield> showShieldWindowWithLevel(int /*level*/) { return nullptr; }
    // The clear pair behind a platform panel, pens in mouse mode until it goes.
    virtual std::unique_ptr<ZAMShield> showShieldWindowForPanel() { return nullptr; }
    // The pair behind a dialog window at the level: a dimming shield below it and a clear one that
    // takes the clicks beside it, pens in mouse mode (so they operate the dialog) until it goes.
    virtual std::unique_ptr<ZAMShield> showShieldWindowForDialog(int /*level*/) { return nullptr; }
};

// A control that does not activate the application when clicked (a button whose `nonactivate`
// is YES). The facade looks for it on the view a click hits.
class ZAMNonactivatingControl {
public:
    virtual ~ZAMNonactivatingControl() = default;
    virtual bool nonactivate() const = 0;
};

// A titled window of the window kit whose content is a dialog's own widget: the window takes its
// place in the level manager's stacking at its level, the title strip is the kit's, and the window
// owns the widget.
class ZAMDialogWindow {
public:
    virtual ~ZAMDialogWindow() = default;
    virtual platform::Window& window() const = 0;
    // The frame takes the content size plus the title strip; its bottom-left corner stays.
    virtual void setContentSize(platform::Size size) = 0;
    // The title, shown in the title strip.
    virtual void setTitle(const std::string& title) = 0;
};

// Makes the dialogs' titled windows (none until the window kit installs its object).
class ZAMDialogWindowMaking {
public:
    virtual ~ZAMDialogWindowMaking() = default;
    virtual std::unique_ptr<ZAMDialogWindow> makeDialogWindow(std::unique_ptr<QWidget> content, int level) = 0;
};
