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
// canvas collects the rectangles that need display, and paints the objects that meet one.
// The canvas is a widget: a window hosts it by adding it to its view tree (or by taking
// canvasWidget() as a child widget); its paint events draw every dirty rectangle, and
// the system mouse reaches it through its mouse, enter and leave events. A widget parent that
// owns the canvas destroys it with itself, so an owner holding the canvas must drop it first.
// Main thread only.

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasServices.h"
#include "04_Quillan/GraphicCanvas/GraphicSpatialIndex.h"
#include "04_Quillan/GraphicCanvas/MarqueeSelector.h"

#include "platform/foundation/Document.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PenAwareNode.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class GestureOperator;
class GraphicOperator;
class QPainter;
class ZAMGrouping;
class ZAMTextEditWindow;
class ZAMVirtualHIDMouse;

namespace platform {
class Pasteboard;
class UndoManager;
struct Error;
} // namespace platform

inline constexpr const char* GraphicCanvasViewDidEndDrawingNotification = "GraphicCanvasViewDidEndDrawingNotification";
// The domain of the error of a picture file that cannot be read.
inline constexpr const char* kGraphicCanvasImageErrorDomain = "NSImage initialize error.";

// Eraser widths by level, in points; the canvas erases with half of the pen size as radius.
inline constexpr std::array<double, 3> kZAMEraserWidthTable {35.0, 60.0, 106.0};

class GraphicCanvasView : public QWidget,
                          public platform::PenAwareNode,
                          public ZAMVirtualHIDMouseObserving,
                          public ZAMActionTarget,
                          public ZAMUserInterfaceValidating {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;

    // The types of the clicked notification besides the selection results.
    static constexpr int kClickedCreation = 5;
    static constexpr int kClickedErase = 6;
    // The Control key of the system cursor's modifiers.
    static constexpr std::uint64_t kControlKeyMask = 0x40000;
    // The usage record of drawing in annotation and whiteboard modes.
    static constexpr int kDrawingUsageRecord = 4;

    // The controller is not owned and outlives the canvas; the
    // services default to the application's.
    GraphicCanvasView(
        const platform::Rect& frame, GraphicCanvasWindowControlling* windowController, GraphicCanvasServices* services);
    ~GraphicCanvasView() override;

    // The widget a window embeds; it paints the canvas (the canvas itself).
    QWidget* canvasWidget() { return this; }
    // Whether the widget clears what it repaints (yes unless a widget beneath it, which Qt paints
    // into the area first, shows under the canvas: clearing would wipe that out).
    void setClearsOnPaint(bool clears) { m_clearsOnPaint = clears; }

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
    bool isOperation() const { return m_isOperation; }
    bool isCreatingText() const { return m_isCreatingText; }
    bool isEditingText() const { return m_editingTextGraphic != nullptr; }
    const std::shared_ptr<ZAMGraphic>& editingTextGraphic() const { return m_editingTextGraphic; }
    // The editing view while a text is edited; none otherwise.
    QWidget* textEditView() const { return m_textEditView; }
    // While a text is edited: gives its editing view the keyboard and answers YES.
    bool hasTextEditView();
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
    // Ends text editing (hiding the system cursor when asked) and closes the object menu.
    void breakUserOperation(bool hideSystemCursor);

    // ==== System mouse ============================================================================
    // The real cursor in mouse mode (pen mode 0). mouseDown answers YES when the press goes on to
    // the views behind the canvas.
    bool mouseDown();
    void mouseUp();
    void mouseEntered();
    void mouseExited();
    // One area over the bounds, entered and exited, always active (options 0x81).
    void updateTrackingAreas();
    struct TrackingArea {
        platform::Rect rect;
        unsigned options = 0;
    };
    const std::vector<TrackingArea>& trackingAreas() const { return m_trackingAreas; }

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
    // Makes the object the one the pen's next free-hand stroke is merged into (none: a new object).
    void setGroupingGraphicForPen(std::int64_t identifierValue, std::shared_ptr<ZAMGraphic> graphic);

    // ==== Bracketing and undo =====================================================================
    // Opens an operation in which every object of the page is prepared (an operation a pen opened
    // prepares the rest now).
    void beginOperation();
    void endOperation();
    // Prepares every object of the page that is not prepared yet.
    void operationWillBegin();
    // Prepares the object for the open operation the first time the operation touches it.
    void prepareGraphicForOperation(const std::shared_ptr<ZAMGraphic>& graphic);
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

    // ==== Edit commands ===========================================================================
    // Where addGraphicsFromPasteboardData puts the objects: copies 20 right and below, or pasted
    // ones centred on the page.
    static constexpr int kPasteTypeDuplicate = 0;
    static constexpr int kPasteTypePaste = 1;
    ZAMGraphicList selectedGraphics() const;
    void copy();
    void paste();
    void duplicate();
    bool canPaste() const;
    std::optional<platform::Bytes> pasteboardDataFromSelectedGraphics() const;
    std::optional<platform::Image> pasteboardImageFromSelectedGraphics() const;
    void addGraphicsFromPasteboardData(const platform::Bytes& data, int type);
    platform::Point pasteDataOffsetFromScreenCenter(const ZAMGraphicList& graphics) const;
    void addTextGraphicFromPasteboard(const platform::Pasteboard& pasteboard);
    void addImageWithImage(const platform::Image& image);
    // NO, with the error, for a file that is not a readable picture; nothing is added then.
    bool addImageWithURL(const std::filesystem::path& url, platform::Error* error);
    void grouping();
    void ungrouping();
    void front() { restackSelection(StackingCommand::Front); }
    void back() { restackSelection(StackingCommand::Back); }
    void forward() { restackSelection(StackingCommand::Forward); }
    void backward() { restackSelection(StackingCommand::Backward); }
    // The `delete:` command.
    void deleteSelection();
    void infinityDuplicate();
    void infinityDuplicateExit();
    // Lines, ellipses, triangles and rectangles other than pictures and texts.
    static bool hasDiagramStrokeWidth(const ZAMGraphic& graphic);
    // The tag is the index in the pen width table; others change nothing.
    void changeDiagramStrokeWidth(int tag);
    void edit();
    void selectAll() { setSelectAll(true); }
    void unselectAll() { setSelectAll(false); }

    // ==== Menu actions and validation =============================================================
    bool performAction(std::string_view action, int tag) override;
    bool validateUserInterfaceItem(std::string_view action, int tag) const override;

    // ==== Text editing ============================================================================
    // NO when a text is already being edited or editing cannot start here.
    bool startEditTextGraphic(const std::shared_ptr<ZAMGraphic>& text);
    void endEditTextGraphic(bool hideSystemCursor);
    // Redraws the union of the editing view's frame and the text's bounds.
    void setNeedsDisplayForEditingViewFrameChange();
    ZAMTextEditWindow* textEditWindow() const { return m_textEditWindow.get(); }

    // ==== Magnifier area ==========================================================================
    void setMagnifierBounds(platform::Point fromPoint, platform::Point toPoint);
    const platform::Rect& magnifierBounds() const { return m_magnifierBounds; }
    // The magnifier area on the screen, with its origin at the top left of the target screen.
    platform::Rect getCaptureArea() const;
    platform::Point getCaptureFrom() const { return m_magnifierFrom; }
    // The target screen frame; on the camera-annotation canvas, the screen holding its window.
    platform::Rect getCaptureAreaScreen() const;
    // A rectangle with a bottom-left origin measured from the top of the target screen.
    platform::Rect rectOriginLowerleftToUpperleft(const platform::Rect& rect) const;

    // ==== Spatial index ===========================================================================
    // The positions, from the top down, of the working objects the eraser or the body test may
    // touch inside the rectangle.
    std::vector<std::size_t> candidatesInRect(const platform::Rect& rect) const;
    // The positions, from the bottom up, of the selected working objects.
    std::vector<std::size_t> selectedPositions() const;
    // Forgets the index; the next query rebuilds it from the working objects.
    void invalidateSpatialIndex()
    {
        m_spatialIndexList = nullptr;
        m_drawIndexValid = false;
        m_drawScaleAppliedCount = 0;
        m_groupDrawIndexOwner.reset();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using PenKey = std::int64_t;
    enum class StackingCommand { Front, Back, Forward, Backward };
    void restackSelection(StackingCommand command);
    void setInfinityDuplicateOfSelection(bool mark);
    // The document's page size; the canvas's size without a document.
    platform::Size documentPageSize() const;

    // From screen to canvas coordinates and back.
    platform::Point canvasPoint(platform::Point screenLocation) const;
    platform::Point screenPoint(platform::Point canvasPoint) const;
    bool windowIgnoresMouseEvents() const;
    // The working objects: the page's list (an operation changes it in place and keeps what it
    // replaced for its undo step); an operation without a page works on a list of its own.
    const ZAMGraphicList& workingGraphics() const;
    // The working list for a change at or above the position: an open operation first keeps the
    // objects from there up as they were when it began.
    ZAMGraphicList& editWorkingGraphics(std::size_t from = 0);
    // Removes the object from the working list, searching from the top; NO when it is not there.
    bool removeFromWorkingArray(const ZAMGraphic* graphic);
    // The objects the page held when the open operation began, bottom to top.
    ZAMGraphicList graphicsBeforeOperation() const;
    // Calls the function with each object the page held when the open operation began, bottom to
    // top, until it answers NO.
    template <typename Function>
    void forEachGraphicBeforeOperation(Function&& function) const;
    std::int32_t operatingMode() const { return m_services->currentZAMMode(); }
    bool magnifierActive(const ZAMVirtualHIDMouse& pen) const;
    void redrawOperationBounds(const ZAMGraphicList& graphics);
    static platform::Rect operationBoundsOf(const ZAMGraphicList& graphics);
    void insertIntoWorkingArray(const std::shared_ptr<ZAMGraphic>& graphic);
    void removeGroupingEntriesOf(const ZAMGraphic* graphic);
    // Sets *joinedTopGroup when the stroke joined a group that lay on top of the working objects.
    std::shared_ptr<ZAMGraphic> mergeStroke(
        const std::shared_ptr<ZAMGraphic>& stroke, ZAMVirtualHIDMouse& pen, bool* joinedTopGroup);
    // Undoes or redoes the latest step of the page and redraws what it changed.
    void playBackStep(platform::UndoManager& undoManager, platform::DocumentChangeType change);
    // After a step that replaced objects of the page's list and changed none: redraws the objects
    // above the lowest replaced one, as the drawing index held them before the step (`before`, the
    // list then, `topBefore` its top object) and as they are now, and keeps the index below them.
    // NO, doing nothing, when the list is the same or the index did not hold the list before.
    bool redrawReplacedGraphics(
        const std::vector<const ZAMGraphic*>& before, const std::shared_ptr<ZAMGraphic>& topBefore);
    // After an undo or redo: merges forgotten, everything redrawn unless `redrawn`, the document
    // told.
    void noteUndoOrRedo(platform::DocumentChangeType change, bool redrawn = false);
    void magnifierRelease(ZAMVirtualHIDMouse& pen, platform::Point point, std::uint64_t modifier);
    void releaseActivity(ZAMVirtualHIDMouse& pen, platform::Point point, std::uint64_t modifier);
    // Opens an operation that prepares only the objects it touches.
    void beginPenOperation();
    void prepareGraphicsForOperation(const ZAMGraphicList& graphics);
    // Marks the area of an object being created: the working objects stay as they were, so the
    // indexes keep following them (an appended or replaced object is seen by its list's ends).
    void setNeedsDisplayOfCreation(const platform::Rect& rect);
    // The positions, in list order, of the working objects whose operation bounds may meet the
    // rectangle.
    std::vector<std::size_t> drawCandidatesInRect(const platform::Rect& rect);
    // Brings the drawing index up to the working objects: appends the objects added on top, or
    // rebuilds it when the list changed otherwise.
    void updateDrawIndex();
    void addToDrawIndex(const ZAMGraphicList& list, std::size_t position);
    // Builds the index over the working objects when it was dropped or the list changed.
    void ensureSpatialIndex() const;
    // The widget's pixels per canvas unit: the widget fills its window while the canvas works in
    // page units (its bounds).
    QSizeF widgetScale() const;
    // Draws the objects that meet the rectangle, without clearing it first.
    void drawContentsInRect(QPainter& painter, const platform::Rect& dirtyRect);
    // Draws the object; a large group whose children the drawing index of groups holds draws only
    // the children meeting the rectangle.
    void drawGraphicInRect(
        QPainter& painter, const std::shared_ptr<ZAMGraphic>& graphic, const platform::Rect& dirtyRect);
    // The drawing index keeps its first `count` objects, the ones the working list still holds
    // below the objects that have just left it (it is dropped when more than half would go).
    void truncateDrawIndex(std::size_t count);
    // The group `to`, made of the children of `from` with more or fewer on top, takes over the
    // drawing index of `from`'s children.
    void handOnGroupDrawIndex(const std::shared_ptr<ZAMGraphic>& from, const std::shared_ptr<ZAMGraphic>& to);

    // The page whose list the open operation changes in place; none outside an operation or when
    // the operation began without a page (it then works on m_pagelessGraphics).
    ZAMPage* m_operatingPage = nullptr;
    bool m_operationHasList = false;
    ZAMGraphicList m_pagelessGraphics;
    // How many objects at the bottom of the working list are still the ones the page held there
    // when the operation began, and the objects it held above them then.
    std::size_t m_untouchedCount = 0;
    ZAMGraphicList m_replacedGraphics;
    std::map<PenKey, std::shared_ptr<ZAMGraphic>> m_creatingGraphicAndPen;
    std::map<PenKey, std::shared_ptr<GraphicOperator>> m_operatorForPen;
    std::map<PenKey, platform::Point> m_firstClickPointAndPen;
    std::map<PenKey, platform::Point> m_previousDragPointAndPen;
    // The pens whose press the canvas took and whose release has not come yet, with their last
    // canvas point: every one of them closes its operation at its release.
    std::map<PenKey, platform::Point> m_acceptedPressForPen;
    std::map<PenKey, std::unique_ptr<MarqueeSelector>> m_marqueeSelectionForPen;
    std::unique_ptr<GestureOperator> m_gestureOperator;
    std::int64_t m_operationCount = 0;
    // The objects the open operation has prepared, in the order it touched them, and whether it
    // has prepared every object of the page.
    ZAMGraphicList m_preparedGraphics;
    std::unordered_set<const ZAMGraphic*> m_preparedSet;
    bool m_preparedAll = false;
    GraphicCanvasWindowControlling* m_mainWindowController = nullptr;
    std::map<PenKey, std::shared_ptr<ZAMGraphic>> m_groupingGraphicForPen;
    platform::Rect m_magnifierBounds;
    platform::Point m_magnifierFrom;
    std::map<PenKey, platform::Point> m_opeMagnifierFromPointForPen;
    std::map<PenKey, std::unique_ptr<MarqueeSelector>> m_opeMarqueeForPen;
    std::shared_ptr<ZAMGraphic> m_editingTextGraphic;
    QPointer<QWidget> m_textEditView;
    std::unique_ptr<ZAMTextEditWindow> m_textEditWindow;
    int m_savePenMode = 0;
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
    bool m_clearsOnPaint = true;

    GraphicCanvasServices* m_services = nullptr;
    std::vector<platform::Rect> m_needsDisplayRects;
    std::vector<TrackingArea> m_trackingAreas;
    mutable GraphicSpatialIndex m_spatialIndex;
    // The list the index was built from, its size and its ends; any difference rebuilds it.
    mutable const ZAMGraphicList* m_spatialIndexList = nullptr;
    mutable std::size_t m_spatialIndexSize = 0;
    mutable const ZAMGraphic* m_spatialIndexFront = nullptr;
    mutable const ZAMGraphic* m_spatialIndexBack = nullptr;
    // The positions of the objects that were selected when the index was built: any change of the
    // selection is redrawn, which drops the index.
    mutable std::vector<std::size_t> m_spatialIndexSelected;
    // A grid over the working objects' operation bounds, for repaints. It follows the working
    // list's contents, not the list itself: it stays valid while an operation copies the page's
    // list and writes it back, and it takes objects appended at the end without a rebuild.
    GraphicSpatialIndex m_drawIndex;
    bool m_drawIndexValid = false;
    std::size_t m_drawIndexSize = 0;
    const ZAMGraphic* m_drawIndexFront = nullptr;
    const ZAMGraphic* m_drawIndexBack = nullptr;
    // The positions of the selected working objects (the ones with handles) as the index saw them.
    std::vector<std::size_t> m_drawIndexSelected;
    // How many working objects from the bottom have been given the draw scale below since the
    // list changed.
    std::size_t m_drawScaleAppliedCount = 0;
    double m_appliedDrawScale = 1.0;
    // A grid over the children of the large group on top the pen strokes merge into (in the
    // group's own space), so a repaint draws only its children meeting the rectangle. A merge
    // hands it on to the new group; any other change forgets it.
    std::weak_ptr<ZAMGraphic> m_groupDrawIndexOwner;
    GraphicSpatialIndex m_groupDrawIndex;
    platform::NotificationCenter::Token m_willLeftDownObserver {};
};
