#pragma once

// What the edit window controller uses of the windows that other parts of the application build:
// the page list, the loupe and the shell with its tool bar. Each has a harmless default or may be
// missing, so the whiteboard shows before those parts exist. Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class GraphicCanvasView;
class ZAMActionSender;
class ZAMBorderlessWindow;
class ZAMDocument;
class ZAMEditWindowController;

// The page list of the edit window.
class ZAMPageListWindowControlling {
public:
    virtual ~ZAMPageListWindowControlling() = default;
    virtual std::shared_ptr<platform::Window> window() const = 0;
    // The list is meant to be shown in the whiteboard modes (kept while annotation hides it).
    virtual bool isShowPageList() const = 0;
    virtual void setShowPageList(bool show) = 0;
    virtual void showWindow() = 0;
    virtual void setDocument(ZAMDocument* document) = 0;
    virtual void reloadData() = 0;
    virtual void fitSizeToWindow(platform::Window& window, bool useCurrentSize) = 0;
    virtual void scrollToCurrentPageVisible() = 0;
    virtual void updateWindow() = 0;
};

// The magnifier window over a canvas.
class ZAMLoupeWindowControlling {
public:
    virtual ~ZAMLoupeWindowControlling() = default;
    virtual std::shared_ptr<platform::Window> window() const = 0;
    virtual void setScreenRefresh(bool refresh) = 0;
    virtual void close() = 0;
};

// The background chooser of the edit window.
class ZAMBackgroundChoosing {
public:
    virtual ~ZAMBackgroundChoosing() = default;
    virtual void showWindow() = 0;
    virtual void close() = 0;
};

// The shell, the tool bar and the dialogs as the edit window controller uses them.
class ZAMEditWindowServices {
public:
    virtual ~ZAMEditWindowServices() = default;

    // --- Application ---------------------------------------------------------------------------
    virtual std::int32_t currentZAMMode() const;
    virtual bool isPresentation() const;
    virtual void allButtonsUp();
    virtual void closeZAMSubPanel();
    virtual void closeGraphicMenu();
    virtual void closeQuickToolBars();
    virtual void activateZAM();
    virtual void activateIgnoringOtherApps();
    virtual void hideAllWindows();
    virtual void showAllWindows();
    virtual void showMenuBarAndDock(bool show);
    virtual void showMultiUserDisableAlert();
    virtual void setLastOperationUserToSystemCursor();
    // The pens' cursors after an operation was broken off.
    virtual void updatePenCursors();

    // --- Tool bar ------------------------------------------------------------------------------
    virtual std::shared_ptr<platform::Window> toolBarWindow() const;
    // Page buttons and the whiteboard-window switch go through the tool bar; until it exists the
    // edit window controller acts itself (these answer NO then).
    virtual bool toolBarPageUpOrDown(bool up, ZAMActionSender* sender);
    virtual bool toolBarSwitchWhiteboardWindowMode(ZAMActionSender* sender);
    // The zoom of the whiteboard window: the tool bar opens the full-screen whiteboard (NO without it).
    virtual bool toolBarWhiteboardFullscreen(ZAMActionSender* sender);
    // The whiteboard window was resized: the tool bar takes the width class of the new size.
    virtual void toolBarWhiteboardWindowDidResize();
    virtual bool toolBarSuppressMultiUserDisableAlert() const;
    virtual void updateCaptureButton();
    virtual void updatePenSettingsButton();

    // --- Camera window -------------------------------------------------------------------------
    // While the camera window is shown, the switch to the whiteboard window closes it first (its
    // document marked closed for a mode change) and the multi-user notice waits for the document
    // that opens next.
    virtual void cameraWindowModeWillChange();

    // --- Settings ------------------------------------------------------------------------------
    virtual platform::Rect whiteboardWindowRect() const;
    virtual void saveWhiteboardWindowRect(const platform::Rect& rect);
    virtual void saveWhiteboardMode(std::int32_t mode);
    virtual std::int32_t pageListPosition() const;
    virtual std::filesystem::path navLastPath() const;

    // --- Dialogs -------------------------------------------------------------------------------
    // Runs the picture panel window-modal on the sheet host (none: application-modal); `done` gets
    // 1 and the chosen file, or 0.
    using ImagePanelCompletion = std::function<void(int code, std::optional<std::filesystem::path> file)>;
    virtual void runImagePanel(
        ZAMBorderlessWindow* sheetHost, const std::filesystem::path& folder, ImagePanelCompletion done);
    virtual void alertConfirmDeletePage(std::function<void(std::int32_t result)> done);
    virtual void alertSlideshowIsRunning();
    virtual void alertImageFileReadError();

    // --- Parts built elsewhere -----------------------------------------------------------------
    // The thumbnail list of the controller's document by default.
    virtual std::unique_ptr<ZAMPageListWindowControlling> makePageList(ZAMEditWindowController& controller);
    // The graphic kit's chooser by default.
    virtual std::unique_ptr<ZAMBackgroundChoosing> makeBackgroundChooser(ZAMEditWindowController& controller);
    // The loupe over the canvas from the installed maker; none until one is installed.
    virtual std::unique_ptr<ZAMLoupeWindowControlling> makeLoupe(GraphicCanvasView& canvas);
    using LoupeMaker = std::function<std::unique_ptr<ZAMLoupeWindowControlling>(GraphicCanvasView&)>;
    static void setLoupeMaker(LoupeMaker maker);
};
