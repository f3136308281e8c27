/*
 * Turns pen presses, drags and releases into work on the canvas objects and paints the result
 * through a spatial index. A press opens an operation and stores points, operators and marquees in
 * maps keyed by the pen's identifier; drags feed them, and the release finishes them, clears the
 * maps and ends the operation. An entry in m_acceptedPressForPen marks a press that still has to
 * be closed, so exactly one endOperation() must go with its removal. Pen events arrive in screen
 * coordinates and are converted to canvas coordinates before they reach the objects. Changes mark
 * rectangles for redraw, which also makes the drawing index stale.
 */
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "04_Quillan/App/QuillanTuning.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/GraphicCanvas/GestureOperator.h"
#include "04_Quillan/GraphicCanvas/GraphicOperator.h"
#include "04_Quillan/GraphicCanvas/ZAMTextEditWindow.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/ui/Window.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using platform::Point;
using platform::Rect;

namespace {

// Touch contacts are treated apart: they can form a gesture together, and a selection made by one
// of them counts as belonging to its siblings too.
constexpr int kDeviceTypeTouch = 3;
// A group of this many children or more draws through a grid over them.
constexpr std::size_t kIndexedGroupSize = 64;

bool isTextClass(const std::string& penClass)
{
    return penClassIsKindOf(penClass, "ZAMText");
}
// penLeftDown() looks for text pens inside its branch for graphic pens, so a text class has to
// pass this test as well to create anything.
bool isGraphicClass(const std::string& penClass)
{
    return penClassIsKindOf(penClass, "ZAMGraphic");
}
bool isEraserClass(const std::string& penClass)
{
    return penClassIsKindOf(penClass, ZAMEraser::className);
}

} // namespace

GraphicCanvasView::GraphicCanvasView(
    const Rect& frame, GraphicCanvasWindowControlling* windowController, GraphicCanvasServices* services)
    : QWidget(nullptr),
      platform::PenAwareNode(this),
      m_mainWindowController(windowController),
      m_services(services ? services : &GraphicCanvasServices::defaultServices())
{
    // Transparent over the desktop, the camera picture or the page background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The frame comes before updateTrackingAreas(), which stores a copy of bounds().
    setFrame(frame);
    setFlipped(true);
    updateTrackingAreas();
    m_willLeftDownObserver =
        platform::NotificationCenter::defaultCenter().addObserver(ZAMVirtualHIDMouseWillPenLeftDownNotification,
            [this](const platform::Notification& notification) { penWillLeftDown(notification); });
}

GraphicCanvasView::~GraphicCanvasView()
{
    // The observer's lambda holds this, so it has to be removed here; a notification posted later
    // would otherwise call into a destroyed view.
    platform::NotificationCenter::defaultCenter().removeObserver(m_willLeftDownObserver);
}

bool GraphicCanvasView::isCameraAnnotation() const
{
    return m_mainWindowController && m_mainWindowController->isCameraAnnotation();
}

// The per-pen maps hold canvas points, while pen events and m_beginOperatingLocation are in screen
// coordinates. Keep the two apart when adding code that compares or stores points.
Point GraphicCanvasView::canvasPoint(Point screenLocation) const
{
    return convertPointFromScreen(screenLocation);
}
Point GraphicCanvasView::screenPoint(Point canvasPoint) const
{
    return convertPointToScreen(canvasPoint);
}

bool GraphicCanvasView::windowIgnoresMouseEvents() const
{
    const platform::Window* canvasWindow = window();
    return canvasWindow && canvasWindow->ignoresMouseEvents();
}

// Both flags are needed: the pen must carry the magnifier and the canvas must allow it.
// penLeftDown() clears the pen's flag when the canvas does not allow it, so such a press goes on
// as an ordinary one.
bool GraphicCanvasView::magnifierActive(const ZAMVirtualHIDMouse& pen) const
{
    return pen.execMagnifier() && m_canMagnifier;
}

std::uint32_t GraphicCanvasView::answeredOperations() const
{
    return PenLeftDown | PenLeftUp | PenRightDown | PenRightUp | PenMove | PenLeftDrag | PenRightDrag | CanMagnifier |
        ChangeToDiagram;
}

bool GraphicCanvasView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    // While this flag is set the canvas claims no location, whatever its bounds are. Otherwise the
    // location is compared in screen coordinates, so the bounds are converted rather than the
    // point.
    if (m_ignoreVirtualMouseEvent)
        return false;
    return convertRectToScreen(bounds()).containsPoint(location);
}

bool GraphicCanvasView::changeToDiagram(ZAMVirtualHIDMouse& pen)
{
    return magnifierActive(pen);
}

// ==== Press ==========================================================================================

void GraphicCanvasView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    if (windowIgnoresMouseEvents() || isEditingText())
        return;
    // A press with the control key acts as a right click and returns before anything is opened. No
    // entry is made in m_acceptedPressForPen, so the matching penLeftUp() returns early and does
    // not call endOperation().
    if (modifier & kControlKeyMask) {
        rightClickBehavior(pen, location);
        return;
    }
    const std::string penClass = pen.penClass();
    // One text object is created at a time: a second text press is dropped while m_isCreatingText
    // is set.
    if (isTextClass(penClass) && m_isCreatingText)
        return;
    // Once a gesture is running, a further finger without a pen class must not start a selection
    // of its own.
    if (penClass.empty() && pen.deviceType() == kDeviceTypeTouch && m_gestureOperator &&
        m_gestureOperator->isGestureStart())
        return;
    if (pen.execMagnifier() && !m_canMagnifier)
        pen.setExecMagnifier(false);

    // A press prepares only the objects it goes on to touch: a stroke on a page of thousands of
    // objects must not save and compare them all.
    beginPenOperation();
    m_execDrawHandle = true;
    const Point point = canvasPoint(location);
    const PenKey key = pen.identifierValue();
    // The first map keeps the press point. The previous point follows the drags and gives the
    // eraser its segment start. The accepted entry also follows the drags, so
    // finishCanvasOperating() can release the pen where it was last seen.
    m_firstClickPointAndPen[key] = point;
    m_previousDragPointAndPen[key] = point;
    m_acceptedPressForPen[key] = point;
    const bool fromLoupe = (modifier & ZAMPenModifierFromLoupe) != 0;

    std::shared_ptr<ZAMGraphic> checkBoxGraphic;
    if (magnifierActive(pen)) {
        m_magnifierCancel = false;
        if (!fromLoupe) {
            // magnifierRelease() spans the magnified area from this point to the release point.
            // The marquee made here only shows that area during the drag and selects nothing in
            // this class.
            m_opeMagnifierFromPointForPen[key] = point;
            auto marquee = std::make_unique<MarqueeSelector>(*this);
            marquee->start(point, modifier);
            m_opeMarqueeForPen[key] = std::move(marquee);
        }
        if (m_services->isAllPenMagnifier(pen)) {
            // The first pen that presses takes an all-pens magnifier over for itself.
            for (ZAMVirtualHIDMouse* other : m_services->kyrnoPens())
                if (other && other != &pen) {
                    other->setExecMagnifier(false);
                    other->changeToTargetCursor(this);
                }
            pen.setExecMagnifier(true);
            m_services->setAllPenMagnifier(pen, false);
        }
    } else if (isGraphicClass(penClass)) {
        if (!(fromLoupe && isTextClass(penClass))) {
            if (isTextClass(penClass))
                m_isCreatingText = true;
            beginCreateGraphic(point, pen, penClass);
            postClickedNotification(kClickedCreation, location, pen);
        }
    } else if (isEraserClass(penClass)) {
        // A press has no previous point, so the segment begins and ends at the same place and a
        // click without movement erases too. Half the pen size is passed on, so a size of 20 gives
        // 10.
        eraseGraphic(point, point, pen.penSize() * 0.5);
        postClickedNotification(kClickedErase, location, pen);
    } else if (!fromLoupe) {
        std::shared_ptr<ZAMGraphic> hit;
        const int result = beginSelectOrEditGraphic(point, pen, modifier, &hit);
        postClickedNotification(result, location, pen);
        // The new press closes the drag gate again. The start is kept in screen coordinates
        // because penLeftDrag() measures the distance from the raw location.
        m_dragOperating = false;
        m_beginOperatingLocation = location;
        if (result == 3) {
            // The object menu: the press ends here and the menu opens where the pen is.
            pen.startTracking(this);
            const Point menuPoint = screenPoint(point);
            m_services->closeGraphicMenu();
            // The press is released before the menu opens, which clears the pen's entries and
            // balances beginPenOperation(). When the real release arrives later, it finds no
            // accepted press and changes nothing.
            penLeftUp(pen, location, modifier);
            m_services->showGraphicMenu(menuPoint, pen, *this, hit);
            return;
        }
        if (result == 4)
            checkBoxGraphic = hit;
    }
    pen.startTracking(this);
    if (checkBoxGraphic) {
        // Preparing comes before the flag is toggled, since the operation compares the object with
        // the state saved here. The other way round, the saved state would already hold the new
        // flag.
        prepareGraphicForOperation(checkBoxGraphic);
        checkBoxGraphic->setInfinityDuplicate(!checkBoxGraphic->isInfinityDuplicate());
        setNeedsDisplayInRect(checkBoxGraphic->operationBounds());
    }
}

// ==== Drag ===========================================================================================

void GraphicCanvasView::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    if (windowIgnoresMouseEvents() || isEditingText())
        return;
    const Point point = canvasPoint(location);
    const PenKey key = pen.identifierValue();

    // The bounds are marked before and after the step, so the old outline is wiped and the new one
    // drawn. The object is not yet among the working graphics, so the creation variant is enough
    // and the drawing index stays valid.
    if (const auto creating = m_creatingGraphicAndPen.find(key); creating != m_creatingGraphicAndPen.end()) {
        ZAMGraphic& graphic = *creating->second;
        setNeedsDisplayOfCreation(graphic.lastDragCreatingBounds());
        graphic.dragCreating(point);
        setNeedsDisplayOfCreation(graphic.lastDragCreatingBounds());
    }

    if (!(modifier & ZAMPenModifierFromLoupe)) {
        const double threshold = GraphicCanvasThresholdDragLength.load();
        // The gate keeps a slightly shaky click from moving anything. It opens when one axis alone
        // passes the threshold: with a threshold of 5, a shift of (4, 4) leaves it closed and (6,
        // 0) opens it. Once open it stays so, even if the pen returns to its start.
        const bool gateOpen = m_dragOperating || std::fabs(m_beginOperatingLocation.x - location.x) > threshold ||
            std::fabs(m_beginOperatingLocation.y - location.y) > threshold;
        if (gateOpen) {
            const auto found = m_operatorForPen.find(key);
            const std::shared_ptr<GraphicOperator> graphicOperator =
                found == m_operatorForPen.end() ? nullptr : found->second;
            if (!m_dragOperating) {
                // This runs once per drag, on the step that opens the gate, because
                // m_dragOperating is set right after it. Without that, each further step would
                // make another set of copies.
                if (dynamic_cast<MoveOperator*>(graphicOperator.get()) && isInfinityDuplicateMode(std::nullopt)) {
                    // The drag pulls copies away and leaves the copied objects in place.
                    const ZAMGraphicList originals = graphicOperator->childGraphics();
                    ZAMGraphicList copies = ZAMGraphic::graphicsFromGraphics(originals);
                    for (const auto& original : originals) {
                        original->setSelected(false);
                        setNeedsDisplayInRect(original->operationBounds());
                    }
                    for (const auto& copy : copies) {
                        copy->setSelected(true);
                        setNeedsDisplayInRect(copy->operationBounds());
                        insertIntoWorkingArray(copy);
                    }
                    // The operator is given the copies before its first drag step below, so the
                    // originals have not moved by then and stay where they were.
                    graphicOperator->setChildGraphics(copies);
                }
                m_dragOperating = true;
            }
            if (magnifierActive(pen))
                if (const auto marquee = m_opeMarqueeForPen.find(key); marquee != m_opeMarqueeForPen.end())
                    marquee->second->drag(point, modifier);
            const bool gesturePen = isGestureTargetPen(pen);
            if ((gesturePen || operatingMode() == 2) && m_gestureOperator) {
                // Objects are prepared before they are changed, and their bounds are taken on both
                // sides of the step so that the place they leave is redrawn as well as the one
                // they reach.
                prepareGraphicsForOperation(m_gestureOperator->childGraphics());
                const Rect before = operationBoundsOf(m_gestureOperator->childGraphics());
                m_gestureOperator->drag(point, pen, modifier);
                // The member is tested again after the step, so the redraw does not rely on the
                // operator still being there.
                if (m_gestureOperator) {
                    setNeedsDisplayInRect(before);
                    setNeedsDisplayInRect(operationBoundsOf(m_gestureOperator->childGraphics()));
                    if (m_gestureOperator->isGestureStart())
                        m_execDrawHandle = false;
                }
            }
            // The pen's own operator moves only while no gesture has started for this contact.
            // Once it has moved, the gesture operator is dropped, so one contact does not drive
            // both at the same time.
            if (graphicOperator && !(gesturePen && m_gestureOperator && m_gestureOperator->isGestureStart())) {
                prepareGraphicsForOperation(graphicOperator->childGraphics());
                const Rect before = operationBoundsOf(graphicOperator->childGraphics());
                graphicOperator->drag(point, modifier);
                setNeedsDisplayInRect(before);
                setNeedsDisplayInRect(operationBoundsOf(graphicOperator->childGraphics()));
                clearGestureOperation(pen);
                m_execDrawHandle = false;
            }
            if (const auto marquee = m_marqueeSelectionForPen.find(key); marquee != m_marqueeSelectionForPen.end()) {
                marquee->second->drag(point, modifier);
                selectGraphicsInMarquees();
            }
        }
    }

    // Erasing stands outside the drag gate, so it follows even the smallest movement. The segment
    // runs from the previous point to this one: a fast step from x = 10 to x = 60 also erases what
    // lies between.
    if (!pen.execMagnifier() && isEraserClass(pen.penClass())) {
        const auto previous = m_previousDragPointAndPen.find(key);
        eraseGraphic(
            point, previous == m_previousDragPointAndPen.end() ? point : previous->second, pen.penSize() * 0.5);
    }
    // Points are updated only where an entry exists. A drag whose press was not accepted must not
    // create one, because penLeftUp() would take it for an open press and end an operation that
    // was never begun.
    if (m_previousDragPointAndPen.contains(key))
        m_previousDragPointAndPen[key] = point;
    if (m_acceptedPressForPen.contains(key))
        m_acceptedPressForPen[key] = point;
}

// ==== Release ========================================================================================

void GraphicCanvasView::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    const PenKey key = pen.identifierValue();
    const std::string penClass = pen.penClass();
    // A release of a pen whose press the canvas did not take (it was ignored, or a forced release
    // already ended it) closes nothing. A contact whose entries a joining gesture cleared still
    // closes its press.
    if (!m_acceptedPressForPen.contains(key)) {
        if (pen.trackingTarget() == this)
            pen.endTracking();
        return;
    }
    if (pen.trackingTarget() == this)
        pen.endTracking();
    if (windowIgnoresMouseEvents() || (isEditingText() && isTextClass(penClass))) {
        // The press is still closed, so the operation depth returns to 0; only the creation is lost.
        if (const auto creating = m_creatingGraphicAndPen.find(key); creating != m_creatingGraphicAndPen.end()) {
            setNeedsDisplayInRect(creating->second->lastDragCreatingBounds());
            if (dynamic_cast<const ZAMText*>(creating->second.get()) && !isEditingText())
                m_isCreatingText = false;
        }
    } else {
        releaseActivity(pen, canvasPoint(location), modifier);
    }
    // The order matters: releaseActivity() reads the per-pen maps, so they are cleared only after
    // it. The accepted entry goes next, so a second release of this pen is ignored, and the
    // operation ends last, when the objects are in their final state.
    clearGraphicInfoForPen(key);
    m_acceptedPressForPen.erase(key);
    clearGestureOperation(pen);
    endOperation();
}

void GraphicCanvasView::releaseActivity(ZAMVirtualHIDMouse& pen, Point point, std::uint64_t modifier)
{
    const PenKey key = pen.identifierValue();
    const std::string penClass = pen.penClass();
    const bool fromLoupe = (modifier & ZAMPenModifierFromLoupe) != 0;
    if (!pen.execMagnifier())
        m_services->cancelMagnifier();

    const bool gesturePen = isGestureTargetPen(pen);
    const bool gestureRunning = m_gestureOperator && m_gestureOperator->isGestureStart();
    // One branch at most runs, and the magnifier comes first because a pen carrying it may also
    // have a graphic or eraser class. Without this order, choosing an area to magnify would also
    // finish a drawing or erase.
    if (magnifierActive(pen)) {
        if (!fromLoupe)
            magnifierRelease(pen, point, modifier);
    } else if ((gesturePen || operatingMode() == 2) && gestureRunning) {
        prepareGraphicsForOperation(m_gestureOperator->childGraphics());
        m_gestureOperator->end(point, pen, modifier);
        redrawOperationBounds(m_gestureOperator->childGraphics());
        m_isOperation = false;
        m_execDrawHandle = true;
    } else if (isGraphicClass(penClass)) {
        endCreateGraphic(point, pen, penClass, modifier);
    } else if (isEraserClass(penClass)) {
        // The last stretch, from the latest drag point to the release point, is erased here.
        // Without it a quick lift would leave a gap at the end of the stroke.
        const auto previous = m_previousDragPointAndPen.find(key);
        eraseGraphic(
            point, previous == m_previousDragPointAndPen.end() ? point : previous->second, pen.penSize() * 0.5);
    } else if (!fromLoupe && penClass.empty() && pen.clickCount() >= 2 &&
        beginSelectOrEditGraphic(point, pen, modifier, nullptr) == 1) {
        // A double click opens the first selected object whose class name is exactly ZAMText; a
        // derived class with another name is passed over. The loop stops there, so at most one
        // text is opened even when several are selected.
        for (const auto& graphic : workingGraphics())
            if (graphic->isSelected() && graphic->className() == "ZAMText") {
                if (startEditTextGraphic(graphic))
                    graphic->setSelected(true);
                setNeedsDisplay();
                break;
            }
    }

    if (!(gesturePen && m_gestureOperator && m_gestureOperator->isGestureStart()))
        if (const auto found = m_operatorForPen.find(key); found != m_operatorForPen.end()) {
            // The local shared pointer keeps the operator alive through end() and the redraw after
            // it, even if its map entry is erased in the meantime.
            const std::shared_ptr<GraphicOperator> graphicOperator = found->second;
            prepareGraphicsForOperation(graphicOperator->childGraphics());
            const Rect before = operationBoundsOf(graphicOperator->childGraphics());
            graphicOperator->end(point, modifier);
            setNeedsDisplayInRect(before);
            setNeedsDisplayInRect(operationBoundsOf(graphicOperator->childGraphics()));
            m_isOperation = false;
            m_execDrawHandle = true;
        }
    if (const auto marquee = m_marqueeSelectionForPen.find(key); marquee != m_marqueeSelectionForPen.end()) {
        marquee->second->end(point, modifier);
        selectGraphicsInMarquees();
        // Remembers whose selection this is. unselectAllForPen() compares against it, so another
        // pen's click on a tool bar does not clear the selection.
        m_operatingVirtualMouse = pen.identifier();
    }
}

void GraphicCanvasView::magnifierRelease(ZAMVirtualHIDMouse& pen, Point point, std::uint64_t)
{
    const PenKey key = pen.identifierValue();
    // finishCanvasOperating() sets this flag before it forces releases, so a cut-off press does
    // not open the loupe window. The clean-up below runs in both cases.
    if (!m_magnifierCancel) {
        const auto from = m_opeMagnifierFromPointForPen.find(key);
        setMagnifierBounds(from == m_opeMagnifierFromPointForPen.end() ? point : from->second, point);
        if (m_mainWindowController)
            m_mainWindowController->showLoupeWindow();
    }
    // This pen's flag is cleared before hasPenMagnifier() is asked, so the answer no longer rests
    // on the pen that has just finished.
    pen.setExecMagnifier(false);
    pen.changeToTargetCursor(this);
    if (!m_services->hasPenMagnifier(pen))
        m_canMagnifier = false;
    for (ZAMVirtualHIDMouse* sibling : pen.siblingMice()) {
        const auto marquee = m_opeMarqueeForPen.find(sibling->identifierValue());
        if (marquee == m_opeMarqueeForPen.end())
            continue;
        // The bounds have to be read before erase() destroys the marquee, or its frame would stay
        // on the screen.
        setNeedsDisplayInRect(marquee->second->marqueeSelectionBounds());
        m_opeMarqueeForPen.erase(marquee);
    }
}

// ==== Right button, other pens' presses, forced releases ============================================

void GraphicCanvasView::penRightDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (windowIgnoresMouseEvents() || isEditingText())
        return;
    pen.startTracking(this);
    rightClickBehavior(pen, location);
}

void GraphicCanvasView::penRightUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    // Tracking is ended only if this view still holds it, so a target that took the pen over in
    // the meantime keeps it.
    if (!isEditingText() && pen.trackingTarget() == this)
        pen.endTracking();
}

void GraphicCanvasView::rightClickBehavior(ZAMVirtualHIDMouse& pen, Point location)
{
    const int behavior = m_services->rightClickBehavior();
    if (isCameraAnnotation() && m_services->isPantiltMagifier())
        return;
    // Case 0 opens the tool bars and returns, so the selection stays. Cases 1, 2 and 4 go on to
    // drop the pen's grouping and selection, case 2 even when the operating mode is not 0. Other
    // values, 3 among them, change nothing.
    switch (behavior) {
    case 0:
        m_services->showQuickToolBarWindowWithLocation(location, pen);
        if (!m_services->toolBarWindowShown())
            m_services->showToolBarWindow();
        removeGroupingGraphicForPen(pen);
        m_services->setLastOperationUser(pen);
        return;
    case 1: pen.toggleEraser(); break;
    case 2:
        if (operatingMode() == 0)
            m_services->mouseModeButton(pen);
        break;
    case 4: m_services->deleteButton(pen); break;
    default: return;
    }
    removeGroupingGraphicForPen(pen);
    unselectAllForPen(pen);
}

void GraphicCanvasView::penWillLeftDown(const platform::Notification& notification)
{
    // The cast is unchecked, so whoever posts this notification must pass the pen itself as its
    // object.
    auto* pen = static_cast<ZAMVirtualHIDMouse*>(const_cast<void*>(notification.object));
    if (!pen)
        return;
    ZAMVirtualHIDMouseObserving* target = ZAMVirtualHIDMouse::penTargetOfNotification(notification);
    const GraphicCanvasButtonWindow kind = m_services->buttonWindowOfTarget(target);
    // The tool bar goes through both this step and the clean-up below. The sub tool panel only
    // drops the grouping, so the pen keeps its magnifier and selection, and the quick tool bar
    // gets only the clean-up. A press on another target leaves all as it is.
    if (kind == GraphicCanvasButtonWindow::ToolBar || kind == GraphicCanvasButtonWindow::SubToolPanel)
        removeGroupingGraphicForPen(*pen);
    if (kind != GraphicCanvasButtonWindow::ToolBar && kind != GraphicCanvasButtonWindow::QuickToolBar)
        return;
    if (pen->execMagnifier()) {
        if (operatingMode() == 3 && pen->trackingTarget())
            pen->endTracking();
        m_services->cancelMagnifier();
    }
    if (m_services->isAllPenMagnifier(*pen)) {
        for (ZAMVirtualHIDMouse* other : m_services->kyrnoPens()) {
            if (!other)
                continue;
            other->setExecMagnifier(false);
            if (other != pen)
                other->changeToTargetCursor(this);
        }
        m_services->setAllPenMagnifier(*pen, false);
    } else {
        pen->setExecMagnifier(false);
    }
    unselectAllForPen(*pen);
}

void GraphicCanvasView::finishCanvasOperating()
{
    if (operatingMode() == 2)
        return;
    m_magnifierCancel = true;
    // The loop runs over a copy because penLeftUp() erases entries from the map. Closing one pen
    // may close others as well, so each key is looked up again before it is used.
    const auto down = m_acceptedPressForPen;
    for (const auto& [key, point] : down) {
        if (!m_acceptedPressForPen.contains(key))
            continue;
        if (ZAMVirtualHIDMouse* pen = m_services->virtualMouseFromIdentifier(key)) {
            // The stored point is in canvas coordinates and penLeftUp() expects a screen location,
            // so it is converted here and back again there.
            penLeftUp(*pen, screenPoint(point), 0);
        } else {
            // A pen that has gone is closed all the same, so no operation stays open.
            clearGraphicInfoForPen(key);
            m_acceptedPressForPen.erase(key);
            endOperation();
        }
    }
}

void GraphicCanvasView::unselectAllForPen(ZAMVirtualHIDMouse& pen)
{
    // For touch, the selection may have been made by another finger of the same hand of contacts.
    // If contact 7 made it and its sibling 8 presses the tool bar, 8 counts as the owner too.
    bool owns = pen.identifier() == m_operatingVirtualMouse;
    if (!owns && pen.deviceType() == kDeviceTypeTouch)
        for (ZAMVirtualHIDMouse* sibling : pen.siblingMice())
            owns = owns || sibling->identifier() == m_operatingVirtualMouse;
    if (owns)
        setSelectAll(false);
}

// m_acceptedPressForPen is left out, since its entry says that an endOperation() is still owed.
// Callers that close the press erase that entry themselves.
void GraphicCanvasView::clearGraphicInfoForPen(std::int64_t identifierValue)
{
    m_creatingGraphicAndPen.erase(identifierValue);
    m_firstClickPointAndPen.erase(identifierValue);
    m_previousDragPointAndPen.erase(identifierValue);
    m_operatorForPen.erase(identifierValue);
    m_marqueeSelectionForPen.erase(identifierValue);
    m_opeMagnifierFromPointForPen.erase(identifierValue);
    m_opeMarqueeForPen.erase(identifierValue);
}

void GraphicCanvasView::clearGestureOperation(ZAMVirtualHIDMouse& pen)
{
    const bool windowMode = operatingMode() == 2;
    // In mode 2 a release of any pen drops the gesture operator. In the other modes only a contact
    // that can be part of a gesture may do so, and an ordinary pen leaves another hand's gesture
    // alone.
    if (!windowMode && !isGestureTargetPen(pen))
        return;
    m_gestureOperator.reset();
    if (windowMode)
        m_services->setSiblingPenMode(pen, false);
}

bool GraphicCanvasView::isGestureTargetPen(const ZAMVirtualHIDMouse& pen) const
{
    // The list needs at least two entries, so a single finger works like an ordinary pen.
    return pen.deviceType() == kDeviceTypeTouch && pen.siblingMice().size() > 1;
}

void GraphicCanvasView::breakUserOperation(bool hideSystemCursor)
{
    if (isEditingText())
        endEditTextGraphic(hideSystemCursor);
    m_services->closeGraphicMenu();
}

bool GraphicCanvasView::hasTextEditView()
{
    // The result is true only when an open text editor was there to take the focus.
    if (!isEditingText() || !m_textEditView)
        return false;
    m_textEditView->setFocus(Qt::OtherFocusReason);
    return true;
}

// ==== System mouse ===================================================================================

bool GraphicCanvasView::mouseDown()
{
    if (m_services->penMode() != 0)
        return false;
    return !(m_services->isCameraAnnotationMode() && isCameraAnnotation());
}

void GraphicCanvasView::mouseUp()
{
    if (m_services->penMode() != 0)
        return;
    if (m_services->isCameraAnnotationMode() && isCameraAnnotation()) {
        m_services->breakUserOperationOfCurrentDocumentWindow(true);
        return;
    }
    // This canvas closes its own text editor first, and the other edit windows are told
    // afterwards.
    if (isEditingText())
        endEditTextGraphic(true);
    m_services->breakUserOperationToCurrentEditWindows();
}

namespace {
// The system cursor's pen while the canvas lies in an annotating camera window in mouse mode.
ZAMVirtualHIDMouse* systemCursorOverCameraCanvas(const GraphicCanvasView& canvas, GraphicCanvasServices& services)
{
    ZAMVirtualHIDMouse* systemCursor = services.virtualMouseOfSystemCursor();
    const platform::Window* canvasWindow = canvas.window();
    if (!systemCursor || !canvasWindow || services.penMode() != 0)
        return nullptr;
    return services.isAnnotatingCameraWindow(canvasWindow->parentWindow()) ? systemCursor : nullptr;
}
} // namespace

void GraphicCanvasView::mouseEntered()
{
    if (ZAMVirtualHIDMouse* systemCursor = systemCursorOverCameraCanvas(*this, *m_services))
        systemCursor->cursorUnhide();
}

void GraphicCanvasView::mouseExited()
{
    if (ZAMVirtualHIDMouse* systemCursor = systemCursorOverCameraCanvas(*this, *m_services))
        systemCursor->cursorHide();
}

void GraphicCanvasView::updateTrackingAreas()
{
    // Entered and exited (0x01), always active (0x80): Qt reports both over the whole widget.
    m_trackingAreas.clear();
    m_trackingAreas.push_back({bounds(), 0x81});
}

void GraphicCanvasView::mousePressEvent(QMouseEvent* event)
{
    // A true result means the canvas does not want the press. Ignoring the event lets Qt offer it
    // to the parent widget, while accepting it stops it here.
    if (mouseDown())
        event->ignore();
    else
        event->accept();
}

void GraphicCanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    mouseUp();
    event->accept();
}

void GraphicCanvasView::enterEvent(QEnterEvent*)
{
    mouseEntered();
}

void GraphicCanvasView::leaveEvent(QEvent*)
{
    mouseExited();
}

void GraphicCanvasView::resizeEvent(QResizeEvent*)
{
    // The tracking area holds a copy of the bounds, which would keep the old size after a resize.
    updateTrackingAreas();
}

void GraphicCanvasView::postClickedNotification(int type, Point location, ZAMVirtualHIDMouse& pen)
{
    // Receivers get the location in screen coordinates. The type is a creation or erase constant,
    // or the result of beginSelectOrEditGraphic() passed on unchanged.
    platform::NotificationCenter::defaultCenter().postNotificationName(GraphicCanvasClickedNotification, this,
        {{kGraphicCanvasClickedPenKey, platform::Value(pen.identifierValue())},
            {"Location",
                platform::Value::Dictionary {{"x", platform::Value(location.x)}, {"y", platform::Value(location.y)}}},
            {"Type", platform::Value(static_cast<std::int64_t>(type))}});
}

// ==== Drawing usage ==================================================================================

bool GraphicCanvasView::isMeasuredWithMode(std::int32_t mode) const
{
    return mode == 0 ? m_isDrawAnnotationCanvas : m_isDrawWhiteBoadCanvas;
}

void GraphicCanvasView::measureCanvasDrawingUsage()
{
    auto& manager = ZAMGAUsageDataManager::sharedManager();
    ZAMGAUsageRecord record = manager.referUsageData(kDrawingUsageRecord);
    if (record["name"].empty())
        record["name"] = "UsageStatus";
    std::string action = record["event_action"];
    if (action.empty())
        action = "0/0";
    // The text holds two flags, annotation before the slash and whiteboard after it. In mode 0 a
    // stored "0/1" becomes "1/1". Flags are only ever switched on here, so modes other than 0, 1
    // and 2 write back what was read. Without a slash the whole text counts as the first flag and
    // the second is 0.
    const auto slash = action.find('/');
    bool annotation = std::atoi(action.substr(0, slash).c_str()) != 0;
    bool whiteboard = slash != std::string::npos && std::atoi(action.substr(slash + 1).c_str()) != 0;
    const std::int32_t mode = operatingMode();
    // Once recorded, by this canvas or another, the use is measured: later presses have nothing to add.
    if (mode == 0) {
        annotation = true;
        m_isDrawAnnotationCanvas = true;
    } else if (mode == 1 || mode == 2) {
        whiteboard = true;
        m_isDrawWhiteBoadCanvas = true;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", annotation ? 1 : 0, whiteboard ? 1 : 0);
    record["event_action"] = text;
    manager.collectUsageData(record, kDrawingUsageRecord);
}

// ==== Drawing ========================================================================================

void GraphicCanvasView::setNeedsDisplayInRect(const Rect& rect)
{
    // Whatever is redrawn has changed, so the objects may lie elsewhere now.
    invalidateSpatialIndex();
    // The index is invalidated even for an empty rectangle, for which this call returns without
    // asking for a repaint.
    setNeedsDisplayOfCreation(rect);
}

void GraphicCanvasView::setNeedsDisplayOfCreation(const Rect& rect)
{
    if (rect.isEmpty())
        return;
    // The list keeps the rectangle in canvas units, unlike the update() call below, which needs
    // widget pixels.
    m_needsDisplayRects.push_back(rect);
    // The widget shows the bounds scaled to its size; antialiased edges reach a pixel further.
    const QSizeF scale = widgetScale();
    const QRectF scaled(rect.minX() * scale.width(), rect.minY() * scale.height(), rect.width() * scale.width(),
        rect.height() * scale.height());
    // At a scale of 2, a rectangle at (10, 10) sized 5 by 5 becomes (20, 20) sized 10 by 10, and
    // the margin makes it (18, 18) sized 14 by 14.
    update(scaled.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void GraphicCanvasView::setNeedsDisplay()
{
    invalidateSpatialIndex();
    m_needsDisplayRects.push_back(bounds());
    update();
}

QSizeF GraphicCanvasView::widgetScale() const
{
    const platform::Size own = boundsSize();
    // A widget 800 wide showing bounds 400 wide gives 2. An axis without extent falls back to 1,
    // which avoids a division by zero.
    return QSizeF(own.width > 0 ? width() / own.width : 1.0, own.height > 0 ? height() / own.height : 1.0);
}

void GraphicCanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QSizeF scale = widgetScale();
    painter.scale(scale.width(), scale.height());
    for (const QRect& dirty : event->region()) {
        // Qt reports the dirty region in widget pixels. Dividing by the scale brings it back to
        // canvas units, in which the objects' bounds are compared.
        const Rect rect(dirty.x() / scale.width(), dirty.y() / scale.height(), dirty.width() / scale.width(),
            dirty.height() / scale.height());
        if (m_clearsOnPaint)
            drawRect(painter, rect);
        else
            drawContentsInRect(painter, rect);
    }
}

std::vector<Rect> GraphicCanvasView::takeNeedsDisplayRects()
{
    // The list is emptied as it is handed over, so the next call returns only what was marked
    // since.
    return std::exchange(m_needsDisplayRects, {});
}

void GraphicCanvasView::drawRect(QPainter& painter, const Rect& dirtyRect)
{
    painter.save();
    // Source mode replaces the pixels with transparent ones. With the usual blending, a
    // transparent fill would change nothing and old strokes would show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirtyRect.toQRectF(), Qt::transparent);
    painter.restore();
    drawContentsInRect(painter, dirtyRect);
}

void GraphicCanvasView::drawContentsInRect(QPainter& painter, const Rect& dirtyRect)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::black);
    const ZAMGraphicList& graphics = workingGraphics();
    // The index offers candidates only, so the exact bounds are tested before drawing. The call
    // also brings m_drawIndexSelected up to date, on which the handle loop below relies.
    for (const std::size_t position : drawCandidatesInRect(dirtyRect))
        if (graphics[position]->operationBounds().intersectsRect(dirtyRect))
            drawGraphicInRect(painter, graphics[position], dirtyRect);
    for (const auto& [key, graphic] : m_creatingGraphicAndPen)
        graphic->draw(painter);
    for (const auto& [key, marquee] : m_marqueeSelectionForPen)
        marquee->draw(painter);
    if (m_execDrawHandle) {
        const double scale = m_mainWindowController ? m_mainWindowController->drawScale() : 1.0;
        // The count says how many leading objects already have the current scale. With 1000 done
        // and one added, a single object is checked. A new scale, or a list shorter than the
        // count, starts again from the first.
        if (scale != m_appliedDrawScale || m_drawScaleAppliedCount > graphics.size())
            m_drawScaleAppliedCount = 0;
        bool scaleChanged = false;
        for (; m_drawScaleAppliedCount < graphics.size(); ++m_drawScaleAppliedCount) {
            // An object (a group and its children too) at the scale already keeps it: a group of
            // thousands of merged strokes must not be walked for each stroke joining it.
            ZAMGraphic& graphic = *graphics[m_drawScaleAppliedCount];
            if (graphic.drawScale() != scale) {
                scaleChanged = true;
                graphic.setDrawScale(scale);
            }
        }
        m_appliedDrawScale = scale;
        // The scale sizes the handle margin of the operation bounds the drawing index holds.
        if (scaleChanged) {
            m_drawIndexValid = false;
            m_drawScaleAppliedCount = graphics.size();
        }
        // Only selected objects have handles.
        for (const std::size_t position : m_drawIndexSelected)
            graphics[position]->drawHandles(painter);
    }
    for (const auto& [key, marquee] : m_opeMarqueeForPen)
        marquee->draw(painter);
    painter.restore();
    // The loupe is told only when the repainted part meets the magnified area, so drawing
    // elsewhere on the canvas does not disturb it.
    if (m_mainWindowController && m_mainWindowController->existLoupeWindow() &&
        dirtyRect.intersectsRect(m_magnifierBounds))
        platform::NotificationCenter::defaultCenter().postNotificationName(
            GraphicCanvasViewDidEndDrawingNotification, this);
}

void GraphicCanvasView::addToDrawIndex(const ZAMGraphicList& list, std::size_t position)
{
    // Objects must be added in list order without gaps, because the index's candidates are used as
    // list positions. This also keeps m_drawIndexSelected ascending, and truncateDrawIndex() needs
    // that to trim it from the back.
    m_drawIndex.append(list[position]->operationBounds());
    if (list[position]->isSelected())
        m_drawIndexSelected.push_back(position);
}

std::vector<std::size_t> GraphicCanvasView::drawCandidatesInRect(const Rect& rect)
{
    updateDrawIndex();
    return m_drawIndex.candidates(rect);
}

void GraphicCanvasView::updateDrawIndex()
{
    const ZAMGraphicList& list = workingGraphics();
    // Comparing the size and the two end objects detects a replaced list without walking it. If
    // 100 objects are indexed and the list now has 101 with the same first and hundredth, only the
    // new one is added. Changes in the middle go unnoticed here, so they must clear
    // m_drawIndexValid.
    const bool sameStart = m_drawIndexValid && m_drawIndexSize > 0 && list.size() >= m_drawIndexSize &&
        list.front().get() == m_drawIndexFront && list[m_drawIndexSize - 1].get() == m_drawIndexBack;
    std::size_t position = m_drawIndexSize;
    if (!sameStart && !(m_drawIndexValid && m_drawIndexSize == 0)) {
        m_drawIndex.clear();
        m_drawIndex.reserveFor(list.size());
        m_drawIndexSelected.clear();
        m_drawScaleAppliedCount = 0;
        position = 0;
    }
    for (; position < list.size(); ++position)
        addToDrawIndex(list, position);
    m_drawIndexValid = true;
    m_drawIndexSize = list.size();
    // These raw pointers serve only for comparison; the index does not keep the objects alive.
    m_drawIndexFront = list.empty() ? nullptr : list.front().get();
    m_drawIndexBack = list.empty() ? nullptr : list.back().get();
}

void GraphicCanvasView::truncateDrawIndex(std::size_t count)
{
    if (!m_drawIndexValid || count >= m_drawIndexSize)
        return;
    const ZAMGraphicList& list = workingGraphics();
    // Dropping objects one by one costs about as much as adding them: past half a rebuild is cheaper.
    if (list.size() < count || m_drawIndexSize - count > std::max<std::size_t>(count, 1)) {
        m_drawIndexValid = false;
        return;
    }
    for (; m_drawIndexSize > count; --m_drawIndexSize)
        m_drawIndex.removeLast();
    while (!m_drawIndexSelected.empty() && m_drawIndexSelected.back() >= count)
        m_drawIndexSelected.pop_back();
    m_drawIndexFront = count == 0 ? nullptr : list.front().get();
    m_drawIndexBack = count == 0 ? nullptr : list[count - 1].get();
    // Objects added later at the freed positions have not been given the scale yet, so the count
    // must not reach past the part that remains.
    m_drawScaleAppliedCount = std::min(m_drawScaleAppliedCount, count);
}

void GraphicCanvasView::handOnGroupDrawIndex(
    const std::shared_ptr<ZAMGraphic>& from, const std::shared_ptr<ZAMGraphic>& to)
{
    const auto* previous = dynamic_cast<const ZAMGrouping*>(from.get());
    const auto* next = dynamic_cast<const ZAMGrouping*>(to.get());
    // The index passes to the new group only if it belongs to the old one, still matches its
    // number of children, and neither group is rotated. Otherwise dropping the owner makes the
    // next draw build it anew.
    if (!previous || !next || m_groupDrawIndexOwner.lock() != from ||
        previous->childGraphics().size() != m_groupDrawIndex.size() || next->rotate() != previous->rotate() ||
        next->rotate() != 0) {
        m_groupDrawIndexOwner.reset();
        return;
    }
    const ZAMChildGraphics children = next->childGraphics();
    // Only the difference in length is applied: going from 500 children to 501 appends one entry.
    // The children in the common leading part are not compared, so callers must pass a new group
    // that begins with the same children in the same places.
    while (m_groupDrawIndex.size() > children.size())
        m_groupDrawIndex.removeLast();
    for (std::size_t position = m_groupDrawIndex.size(); position < children.size(); ++position)
        m_groupDrawIndex.append(GraphicSpatialIndex::reachOf(*children[position]));
    m_groupDrawIndexOwner = to;
}

void GraphicCanvasView::drawGraphicInRect(
    QPainter& painter, const std::shared_ptr<ZAMGraphic>& graphic, const Rect& dirtyRect)
{
    auto* group = dynamic_cast<ZAMGrouping*>(graphic.get());
    if (!group || group->childGraphics().size() < kIndexedGroupSize) {
        graphic->draw(painter);
        return;
    }
    // As the group draws itself, but only the children meeting the rectangle.
    const ZAMChildGraphics children = group->childGraphics();
    // One index is kept, for the large group drawn last, so drawing another one rebuilds it. The
    // owner is held weakly: once that group is gone, lock() gives null, which does not match the
    // group being drawn.
    if (m_groupDrawIndexOwner.lock() != graphic || m_groupDrawIndex.size() != children.size()) {
        m_groupDrawIndex.build(children);
        m_groupDrawIndexOwner = graphic;
    }
    // The children lie in the group's own unrotated coordinates, so the dirty rectangle is turned
    // back into them before the index is asked.
    const Rect local = ZAMGraphic::rotateBoundsTransform(dirtyRect, group->counterTransform());
    painter.save();
    // The second argument combines the group's transform with the painter's present one. Replacing
    // it would lose the widget scale set in paintEvent().
    painter.setWorldTransform(group->transform().toQTransform(), true);
    for (const std::size_t position : m_groupDrawIndex.candidates(local))
        children[position]->draw(painter);
    painter.restore();
}

void GraphicCanvasView::redrawOperationBounds(const ZAMGraphicList& graphics)
{
    for (const auto& graphic : graphics)
        setNeedsDisplayInRect(graphic->operationBounds());
}

// Gives one rectangle around all the objects: two of them spanning 0 to 10 and 90 to 100 yield 0
// to 100. redrawOperationBounds() marks each object by itself instead and leaves the space between
// them alone.
Rect GraphicCanvasView::operationBoundsOf(const ZAMGraphicList& graphics)
{
    Rect bounds;
    for (const auto& graphic : graphics)
        bounds = bounds.unionWith(graphic->operationBounds());
    return bounds;
}
