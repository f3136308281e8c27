#pragma once

// What the canvas needs of the windows and tools around it. The edit-window controller that owns
// a canvas implements GraphicCanvasWindowControlling; the tool bar, tool box, quick tool bars,
// camera window, object menu and text editing are reached through GraphicCanvasServices, whose
// operations all have quiet defaults, so a canvas works (draws, erases, selects) before those
// parts install theirs. Main thread only.

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

class GraphicCanvasView;
class ZAMDocument;
class ZAMGraphic;
class ZAMPage;
class ZAMText;
class ZAMVirtualHIDMouse;
class ZAMVirtualHIDMouseObserving;

namespace platform {
class Window;
}

// The edit-window controller as its canvas uses it.
class GraphicCanvasWindowControlling {
public:
    virtual ~GraphicCanvasWindowControlling() = default;

    // The page shown in the canvas; none while no document is shown.
    virtual ZAMPage* currentPage() const = 0;
    virtual ZAMDocument* document() const = 0;
    // The drawing scale of the page in the window.
    virtual double drawScale() const = 0;
    // The controller of the annotation over the camera image.
    virtual bool isCameraAnnotation() const { return false; }
    virtual bool existLoupeWindow() const { return false; }
    virtual void showLoupeWindow() {}
    // After any change of the page: thumbnail, page list, page label, undo buttons.
    virtual void noteDocumentDidChange() {}
    // A menu action the controller answers, by its selector ("pageListOpenButton:",
    // "saveDocument:", "performMiniaturize:", "performWindowZoom:"); the edit window controller
    // answers them.
    virtual void editWindowAction(std::string_view /*selector*/) {}
    // Puts the edit window's tool windows back into their layers.
    virtual void resetWindowLayer() {}
};

// The kind of window controller that holds a control a pen is about to press.
// The class names that tell them apart in a window's class chain.
inline constexpr const char* kZAMToolBarWindowClass = "ZAMToolBarWindow";
inline constexpr const char* kZAMSubToolPanelClass = "ZAMSubToolPanel";
inline constexpr const char* kZAMQuickToolBarWindowClass = "ZAMQuickToolBarWindow";
enum class GraphicCanvasButtonWindow {
    Other,
    // The main tool bar.
    ToolBar,
    // A tool sub-panel of the main tool bar.
    SubToolPanel,
    // A quick tool bar of one pen.
    QuickToolBar,
};

// The text tool window that accompanies text editing; the tool bars install it.
class GraphicCanvasTextToolControlling {
public:
    virtual ~GraphicCanvasTextToolControlling() = default;
    virtual void showTextToolWindow(GraphicCanvasView& canvas) = 0;
    virtual void closeTextToolWindow() = 0;
    // None until installed.
    static GraphicCanvasTextToolControlling* shared();
    static void setShared(GraphicCanvasTextToolControlling* tool);
};

class GraphicCanvasServices {
public:
    virtual ~GraphicCanvasServices() = default;

    // --- Application facade -------------------------------------------------------------------
    // 0 annotation, 1 full-screen whiteboard, 2 whiteboard window, 3 mouse.
    virtual std::int32_t currentZAMMode() const;
    // 0 mouse, 1 single pen, 2 multi pen.
    virtual int penMode() const;
    virtual ZAMVirtualHIDMouse* virtualMouseFromIdentifier(std::int64_t identifier) const;
    // The pens of the virtual-mouse controller.
    virtual std::vector<ZAMVirtualHIDMouse*> kyrnoPens() const;
    // The target screen's frame.
    virtual platform::Rect screenFrame() const;
    virtual void showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouse& pen);
    virtual bool toolBarWindowShown() const;
    virtual void showToolBarWindow();
    virtual void setLastOperationUser(ZAMVirtualHIDMouse& pen);
    virtual void setHasCameraWindowFocus(bool focus);
    // The "RightClickBehavior" setting.
    virtual int rightClickBehavior() const;

    // The camera annotation runs; the current document window breaks off its user's operation;
    // every current edit window does.
    virtual bool isCameraAnnotationMode() const;
    virtual void breakUserOperationOfCurrentDocumentWindow(bool breakOperation);
    virtual void breakUserOperationToCurrentEditWindows();
    virtual ZAMVirtualHIDMouse* virtualMouseOfSystemCursor() const;
    // The window is the camera window (or its full-screen window) and the camera annotates.
    virtual bool isAnnotatingCameraWindow(const platform::Window* window) const;
    // The frame of the screen that holds most of the window frame's centre; the target screen
    // frame when no screen does.
    virtual platform::Rect screenFrameHoldingWindow(const platform::Rect& windowFrame) const;

    // --- Tool bar, tool box and camera window -------------------------------------------------
    virtual void mouseModeButton(ZAMVirtualHIDMouse& pen);
    // The main tool bar's clear controls.
    virtual void deleteButton(ZAMVirtualHIDMouse& pen);
    // The tool box panel and the camera window stop offering the magnifier.
    virtual void cancelMagnifier();
    // The camera window's pan-tilt magnifier is in use.
    virtual bool isPantiltMagifier() const;
    // Where the control that a pen is about to press lives: a button or matrix whose window's
    // class chain names the main tool bar, one of its sub-panels or a quick tool bar.
    virtual GraphicCanvasButtonWindow buttonWindowOfTarget(ZAMVirtualHIDMouseObserving* target) const;

    // Actions of the main tool bar and of its tool box panel, by selector, sent without a sender.
    virtual void toolBarAction(std::string_view selector);
    virtual void toolBoxAction(std::string_view selector);
    // A new whiteboard document, leaving mouse mode and entering whiteboard mode.
    virtual void newWhiteboardDocument();
    // An action of the current document window's controller, and of the camera window.
    virtual void currentDocumentWindowAction(std::string_view selector);
    virtual void cameraWindowAction(std::string_view selector);

    // --- The pens' owner controller -----------------------------------------------------------
    virtual bool isAllPenMagnifier(const ZAMVirtualHIDMouse& pen) const;
    virtual void setAllPenMagnifier(ZAMVirtualHIDMouse& pen, bool magnify);
    virtual bool hasPenMagnifier(const ZAMVirtualHIDMouse& pen) const;
    virtual void setSiblingPenMode(ZAMVirtualHIDMouse& pen, bool siblingMode);

    // --- Object menu and text editing ---------------------------------------------------------
    virtual void closeGraphicMenu();
    // Opens the shared object menu at the screen point for the pen, acting on the canvas, for the
    // object; the object the open menu belongs to (none while closed).
    virtual void showGraphicMenu(platform::Point screenPoint, ZAMVirtualHIDMouse& pen, GraphicCanvasView& canvas,
        const std::shared_ptr<ZAMGraphic>& owner);
    virtual const ZAMGraphic* graphicMenuOwner() const;

    // The localized text of a key; the key itself without a catalogue.
    virtual std::string localizedString(const std::string& key) const;
    // Passes a pasteboard action ("copy:", "paste:") to the editing view; NO when it takes none.
    virtual bool textEditViewAction(QWidget& view, std::string_view action);
    // The editing view's answer to the validation of an action (copy: a selection, paste: something
    // to paste); none when it does not validate it.
    virtual std::optional<bool> textEditViewValidates(QWidget& view, std::string_view action) const;

    // Text editing: the pen mode switches to the mouse and back, the text tool window and the
    // on-screen keyboard accompany the editing view.
    virtual void setMouseMode(bool mouseMode);
    virtual void setPenMode(int penMode, bool hideSystemCursor);
    virtual void showTextToolWindow(GraphicCanvasView& canvas);
    virtual void closeTextToolWindow();
    virtual void showKeyboardWindowForEditText(QWidget& view);
    virtual void closeKeyboardWindow();

    // The services the canvas uses when none were installed: the application facade's answers and
    // quiet defaults for the rest.
    static GraphicCanvasServices& defaultServices();
};
