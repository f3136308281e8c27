#pragma once

// What the canvas needs of the windows and tools around it. The edit-window controller that owns
// a canvas implements GraphicCanvasWindowControlling; the tool bar, tool box, quick tool bars,
// camera window, object menu and text editing are reached through GraphicCanvasServices, whose
// operations all have quiet defaults, so a canvas works (draws, erases, selects) before those
// parts install theirs. Main thread only.

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class GraphicCanvasView;
class ZAMDocument;
class ZAMGraphic;
class ZAMPage;
class ZAMText;
class ZAMVirtualHIDMouse;
class ZAMVirtualHIDMouseObserving;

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
};

// The kind of window controller that holds a control a pen is about to press.
enum class GraphicCanvasButtonWindow {
    Other,
    // The main tool bar.
    ToolBar,
    // A tool sub-panel of the main tool bar.
    SubToolPanel,
    // A quick tool bar of one pen.
    QuickToolBar,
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

    // --- Tool bar, tool box and camera window -------------------------------------------------
    virtual void mouseModeButton(ZAMVirtualHIDMouse& pen);
    virtual void deleteButton(ZAMVirtualHIDMouse& /*pen*/) {}
    // The tool box panel and the camera window stop offering the magnifier.
    virtual void cancelMagnifier() {}
    // The camera window's pan-tilt magnifier is in use.
    virtual bool isPantiltMagifier() const { return false; }
    // Where the control that a pen is about to press lives.
    virtual GraphicCanvasButtonWindow buttonWindowOfTarget(ZAMVirtualHIDMouseObserving* /*target*/) const
    {
        return GraphicCanvasButtonWindow::Other;
    }

    // --- The pens' owner controller -----------------------------------------------------------
    virtual bool isAllPenMagnifier() const { return false; }
    virtual void setAllPenMagnifier(bool /*magnify*/) {}
    virtual bool hasPenMagnifier() const { return false; }
    virtual void setSiblingPenMode(ZAMVirtualHIDMouse& /*pen*/, bool /*siblingMode*/) {}

    // --- Object menu and text editing ---------------------------------------------------------
    virtual void closeGraphicMenu();
    virtual void showGraphicMenu(
        platform::Point /*screenPoint*/, ZAMVirtualHIDMouse& /*pen*/, const std::shared_ptr<ZAMGraphic>& /*owner*/)
    {
    }

    // Opens the in-place editor of a text object on the canvas; NO when editing cannot start.
    virtual bool startEditText(GraphicCanvasView& /*canvas*/, const std::shared_ptr<ZAMGraphic>& /*text*/)
    {
        return false;
    }

    // The services the canvas uses when none were installed: the application facade's answers and
    // quiet defaults for the rest.
    static GraphicCanvasServices& defaultServices();
};
