#pragma once

// The drawing surface of the page shown in an edit window. Any number of pens, touch contacts and
// the system cursor act on it at once, each as its own virtual mouse: the canvas keeps per-pen
// tables keyed by the pen's identifier value and dispatches every press, drag and release to
// creating an object, erasing, selecting or operating on the selection, a two-finger gesture, or
// marking the magnifier area. Every accepted press is bracketed as one canvas operation, whose
// outermost end writes the working array back to the page as one undo step.
//
// The canvas is flipped (origin top left, y down) and works in page units; pen locations arrive in
// screen coordinates and are converted through its window. Changes are redrawn by rectangles: the
// canvas collects the rectangles that need display, and drawRect paints the objects that meet one.
// Main thread only.

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasServices.h"
#include "04_Quillan/GraphicCanvas/MarqueeSelector.h"

#include "platform/foundation/Document.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PenAwareNode.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class GestureOperator;
class GraphicOperator;
class QPainter;
class ZAMGrouping;
class ZAMVirtualHIDMouse;

namespace platform {
class UndoManager;
}

inline constexpr const char* GraphicCanvasViewDidEndDrawingNotification = "GraphicCanvasViewDidEndDrawingNotification";

// Eraser widths by level, in points; the canvas erases with half of the pen size as radius.
inline constexpr std::array<double, 3> kZAMEraserWidthTable {35.0, 60.0, 106.0};

class GraphicCanvasView : public platform::PenAwareNode, public ZAMVirtualHIDMouseObserving {
public:
    // The types of the clicked notification besides the selection results.
    static constexpr int kClickedCreation = 5;
    static constexpr int kClickedErase = 6;
    // The Control key of the system cursor's modifiers.
    static constexpr std::uint64_t kControlKeyMask = 0x40000;
    // The usage record of drawing in annotation and whiteboard modes.
    static constexpr int kDrawingUsageRecord = 4;

    // initWithFrame:windowController: - the controller is not owned and outlives the canvas; the
    // services default to the application's.
    GraphicCanvasView(
        const platform::Rect& frame, GraphicCanvasWindowControlling* windowController, GraphicCanvasServices* services);
    ~GraphicCanvasView() override;

    // ==== State ===================================================================================
    GraphicCanvasWindowControlling* mainWindowController() const { return m_mainWindowController; }
    GraphicCanvasServices& services() const { return *m_services; }
    bool isCameraAnnotation() const;
    // The page's objects (empty without a page) and its undo manager (none without a page).
    ZAMGraphicList currentPageGraphics() const;
    platform::UndoManager* currentPageUndoManager() const;
    bool canMagnifier() const { return m_canMagnifier; }
    void setCanMagnifier(bool can) { m_canMagnifier = can; }
    bool ignoreVirtualMouseEvent() const { return m_ignoreVirtualMouseEvent; }
    void setIgnoreVirtualMouseEvent(bool ignore) { m_ignoreVirtualMouseEvent = ignore; }
    // YES when no operation is running.
    bool canChangePage() const { return m_operationCount == 0; }
    std::int64_t operationCount() const { return m_operationCount; }
    // The working array while an operation runs.
    const std::optional<ZAMGraphicList>& operatingGraphics() const { return m_operatingGraphics; }
    bool isOperation() const { return m_isOperation; }
    bool isCreatingText() const { return m_isCreatingText; }
    bool isEditingText() const { return m_editingTextGraphic != nullptr; }
    bool execDrawHandle() const { return m_execDrawHandle; }
    std::uint64_t operatingVirtualMouse() const { return m_operatingVirtualMouse; }
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse() const { return true; }

    // ==== Pen-aware protocol ======================================================================
    std::uint32_t answeredOperations() const override;
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penRightDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penRightUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToDiagram(ZAMVirtualHIDMouse& pen) override;
    bool canMagnifier(ZAMVirtualHIDMouse&) override { return m_canMagnifier; }

    // ==== Operations for other parts ==============================================================
    void rightClickBehavior(ZAMVirtualHIDMouse& pen, platform::Point location);
    // Ends every press in progress as if the pens were lifted (not in mode 2); a magnifier marking
    // ends without opening the loupe.
    void finishCanvasOperating();
    // Deselects everything when the pen (or, for a touch contact, a sibling) owns the selection.
    void unselectAllForPen(ZAMVirtualHIDMouse& pen);
    void clearGraphicInfoForPen(std::int64_t identifierValue);
    void clearGestureOperation(ZAMVirtualHIDMouse& pen);
    bool isGestureTargetPen(const ZAMVirtualHIDMouse& pen) const;
    void measureCanvasDrawingUsage();
    bool isMeasuredWithMode(std::int32_t mode) const;
    void penWillLeftDown(const platform::Notification& notification);
    void postClickedNotification(int type, platform::Point location, ZAMVirtualHIDMouse& pen);

    // ==== Drawing =================================================================================
    // Paints the dirty rectangle (canvas coordinates) into the painter, which maps the canvas.
    void drawRect(QPainter& painter, const platform::Rect& dirtyRect);
    void setNeedsDisplayInRect(const platform::Rect& rect);
    void setNeedsDisplay();
    // The rectangles that need display since the last call, and forgets them.
    std::vector<platform::Rect> takeNeedsDisplayRects();

    // ==== Creating and erasing ====================================================================
    void beginCreateGraphic(platform::Point point, ZAMVirtualHIDMouse& pen, const std::string& penClass);
    void endCreateGraphic(
        platform::Point point, ZAMVirtualHIDMouse& pen, const std::string& penClass, std::uint64_t modifierFlags);
    std::shared_ptr<ZAMGrouping> newGrouping(const ZAMGraphicList& graphics);
    void resetGroupingGraphic();
    void removeGroupingGraphicForPen(ZAMVirtualHIDMouse& pen);
    void eraseGraphic(platform::Point point, platform::Point prePoint, double radius);
    // The object a pen's next free-hand stroke is merged into; none when its next stroke starts
    // a new object.
    std::shared_ptr<ZAMGraphic> groupingGraphicForPen(std::int64_t identifierValue) const;
    // The object a pen is creating.
    std::shared_ptr<ZAMGraphic> creatingGraphicForPen(std::int64_t identifierValue) const;
    bool isPenDown(std::int64_t identifierValue) const { return m_previousDragPointAndPen.contains(identifierValue); }

    // ==== Bracketing and undo =====================================================================
    void beginOperation();
    void endOperation();
    void operationWillBegin();
    void operationDidEnd();
    void setProperty(const ZAMUndoRecord& property, const std::shared_ptr<ZAMGraphic>& target);
    void orderGraphics(const ZAMGraphicList& graphics);
    bool canUndo() const;
    bool canRedo() const;
    bool canUndoOperation() const;
    bool canRedoOperation() const;
    void undo();
    void redo();
    void treateUndoOperation();
    void treateRedoOperation();

    // ==== Selection ===============================================================================
    // 0 nothing hit, 1 move, 2 resize or rotate, 3 menu mark, 4 check box, 7 two-finger gesture.
    int beginSelectOrEditGraphic(platform::Point point, ZAMVirtualHIDMouse& pen, std::uint64_t modifier,
        std::shared_ptr<ZAMGraphic>* hitGraphic);
    void selectGraphicsInMarquees();
    void setSelectAll(bool select);
    bool isInfinityDuplicateMode(const std::optional<ZAMGraphicList>& graphics) const;

    // ==== Text editing ============================================================================
    // NO when a text is already being edited or editing cannot start here.
    bool startEditTextGraphic(const std::shared_ptr<ZAMGraphic>& text);
    void endEditTextGraphic(bool hideSystemCursor);

    // ==== Magnifier area ==========================================================================
    void setMagnifierBounds(platform::Point fromPoint, platform::Point toPoint);
    const platform::Rect& magnifierBounds() const { return m_magnifierBounds; }

private:
    using PenKey = std::int64_t;

    // From screen to canvas coordinates and back.
    platform::Point canvasPoint(platform::Point screenLocation) const;
    platform::Point screenPoint(platform::Point canvasPoint) const;
    bool windowIgnoresMouseEvents() const;
    // The working array while an operation runs, else the page's list.
    ZAMGraphicList& workingGraphics();
    const ZAMGraphicList& workingGraphics() const;
    std::int32_t operatingMode() const { return m_services->currentZAMMode(); }
    bool magnifierActive(const ZAMVirtualHIDMouse& pen) const;
    void redrawOperationBounds(const ZAMGraphicList& graphics);
    static platform::Rect operationBoundsOf(const ZAMGraphicList& graphics);
    void insertIntoWorkingArray(const std::shared_ptr<ZAMGraphic>& graphic);
    void removeGroupingEntriesOf(const ZAMGraphic* graphic);
    std::shared_ptr<ZAMGraphic> mergeStroke(const std::shared_ptr<ZAMGraphic>& stroke, ZAMVirtualHIDMouse& pen);
    // After an undo or redo: merges forgotten, everything redrawn, the document told.
    void noteUndoOrRedo(platform::DocumentChangeType change);
    void magnifierRelease(ZAMVirtualHIDMouse& pen, platform::Point point, std::uint64_t modifier);
    void releaseActivity(ZAMVirtualHIDMouse& pen, platform::Point point, std::uint64_t modifier);

    std::optional<ZAMGraphicList> m_operatingGraphics;
    std::map<PenKey, std::shared_ptr<ZAMGraphic>> m_creatingGraphicAndPen;
    std::map<PenKey, std::shared_ptr<GraphicOperator>> m_operatorForPen;
    std::map<PenKey, platform::Point> m_firstClickPointAndPen;
    std::map<PenKey, platform::Point> m_previousDragPointAndPen;
    std::map<PenKey, std::unique_ptr<MarqueeSelector>> m_marqueeSelectionForPen;
    std::unique_ptr<GestureOperator> m_gestureOperator;
    std::int64_t m_operationCount = 0;
    GraphicCanvasWindowControlling* m_mainWindowController = nullptr;
    std::map<PenKey, std::shared_ptr<ZAMGraphic>> m_groupingGraphicForPen;
    platform::Rect m_magnifierBounds;
    platform::Point m_magnifierFrom;
    std::map<PenKey, platform::Point> m_opeMagnifierFromPointForPen;
    std::map<PenKey, std::unique_ptr<MarqueeSelector>> m_opeMarqueeForPen;
    std::shared_ptr<ZAMGraphic> m_editingTextGraphic;
    bool m_isCreatingText = false;
    bool m_execDrawHandle = false;
    bool m_isOperation = false;
    std::uint64_t m_operatingVirtualMouse = 0;
    bool m_dragOperating = false;
    platform::Point m_beginOperatingLocation;
    bool m_magnifierCancel = false;
    bool m_canMagnifier = false;
    bool m_ignoreVirtualMouseEvent = false;
    bool m_isDrawAnnotationCanvas = false;
    bool m_isDrawWhiteBoadCanvas = false;

    GraphicCanvasServices* m_services = nullptr;
    std::vector<platform::Rect> m_needsDisplayRects;
    platform::NotificationCenter::Token m_willLeftDownObserver {};
};
