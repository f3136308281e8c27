// The virtual mouse's cursor shapes, the cursor for the target under it, and its tool tips.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/CursorController/ZAMCursorWindow.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "platform/ui/PenAwareNode.h"
#include "platform/ui/Window.h"

using platform::Point;
using Operation = ZAMVirtualHIDMouseObserving::Operation;

namespace {

// Set while a cursor is being shown from changeToGraphicPenCursor, for all virtual mice.
bool gAvoidRecursive = false;

} // namespace

// Keeps the location as it came, in Quartz coordinates, and returns the converted screen point.
// Readers of m_penLocation convert it themselves, so a point that is already converted must not be
// stored in it.
Point ZAMVirtualHIDMouse::updateCursorLocation(Point location)
{
    m_penLocation = location;
    const Point screenLocation = convertQuartzPoint(location);
    if (m_cursorWindow)
        m_cursorWindow->moveCursorTo(screenLocation);
    return screenLocation;
}

// Forgetting the rollover target makes the next updateCursorShapeAndTooltip treat even the same
// target as new, so it is notified and asked for its cursor again.
void ZAMVirtualHIDMouse::cursorHide()
{
    m_rolloverTarget = nullptr;
    hideToolTip();
    changeToHiddenCursor();
}

void ZAMVirtualHIDMouse::cursorSetHiddenUntilMouseMoves()
{
    cursorHide();
    m_timeOfCursorHidden = now();
    // While this is set, changeToGraphicPenCursor may still change the shape but does not call
    // cursorUnhide; cursorUnhide clears it.
    m_cursorIsHiddenUntilMouseMoved = true;
}

void ZAMVirtualHIDMouse::cursorUnhide()
{
    // The shape is chosen first because a window still in the hidden shape is not unhidden below,
    // and the hidden-until-moved flag then stays set.
    changeToGraphicPenCursor();
    if (!m_cursorWindow || m_cursorWindow->cursorShape() == ZAMCursorWindow::kShapeHidden)
        return;
    m_cursorWindow->unhide();
    m_cursorIsHiddenUntilMouseMoved = false;
}

bool ZAMVirtualHIDMouse::hasPenCursor() const
{
    return m_cursorWindow && m_cursorWindow->window().isVisible();
}

// Changes the window's shape only, not the tool or the temporary flags, so the next
// changeToGraphicPenCursor picks the shape afresh from those.
void ZAMVirtualHIDMouse::changeToArrowCursor()
{
    if (m_cursorWindow && m_cursorWindow->cursorShape() != ZAMCursorWindow::kShapeArrow)
        m_cursorWindow->changeToArrowCursor();
}

void ZAMVirtualHIDMouse::changeToHiddenCursor()
{
    if (m_cursorWindow && m_cursorWindow->cursorShape() != ZAMCursorWindow::kShapeHidden)
        m_cursorWindow->changeToHiddenCursor();
}

// The first match wins, and what the target asked for comes before the tool: a target that wants
// both the arrow and the open hand gets the arrow, whatever the pen class.
int ZAMVirtualHIDMouse::getCursorShapeType() const
{
    if (m_tempraryArrowCursor)
        return ZAMCursorWindow::kShapeArrow;
    if (m_tempraryOpenHandCursor)
        return ZAMCursorWindow::kShapeOpenHand;
    if (m_tempraryClosedHandCursor)
        return ZAMCursorWindow::kShapeClosedHand;
    if (m_tempraryDiagramCursor || (m_execMagnifier && m_canMagnifier))
        return ZAMCursorWindow::kShapeMagnifier;
    // Asked through penClass(), which is empty for a touch device in ZAM mode 2. An empty class
    // fails each test below, so such a mouse ends with the arrow.
    const ZAMPenClass tool = penClass();
    if (penClassIsKindOf(tool, "ZAMBezierPath"))
        return ZAMCursorWindow::kShapePen;
    if (penClassIsKindOf(tool, ZAMEraser::className))
        return ZAMCursorWindow::kShapeEraser;
    if (penClassIsKindOf(tool, "ZAMLinePath"))
        return ZAMCursorWindow::kShapeDiagram;
    // The text tool before the rectangle, of which it is a subclass.
    if (penClassIsKindOf(tool, "ZAMText"))
        return ZAMCursorWindow::kShapeText;
    if (penClassIsKindOf(tool, "ZAMRectanglePath") || penClassIsKindOf(tool, "ZAMTrianglePath") ||
        penClassIsKindOf(tool, "ZAMCirclePath"))
        return ZAMCursorWindow::kShapeDiagram;
    return ZAMCursorWindow::kShapeArrow;
}

// Brings the cursor window in line with getCursorShapeType and redraws only on a difference. That
// method never answers kShapeHidden, so a hidden cursor does not match and gets its shape back.
void ZAMVirtualHIDMouse::changeToGraphicPenCursor()
{
    if (gAvoidRecursive || !m_cursorWindow)
        return;
    ZAMCursorWindow& cursor = *m_cursorWindow;
    const int shown = cursor.cursorShape();
    const int shape = getCursorShapeType();
    switch (shape) {
    case ZAMCursorWindow::kShapePen:
        // Size and colour are part of the pen's picture, so a pen going from one colour to another
        // is redrawn although its shape stays kShapePen.
        if (shown == shape && cursor.penSize() == m_penSize && cursor.penColor() == m_penColor)
            return;
        cursor.changeToPenCursor(m_penSize, m_penColor);
        break;
    case ZAMCursorWindow::kShapeEraser:
        if (shown == shape && cursor.penSize() == m_penSize)
            return;
        cursor.changeToEraserCursor(m_penSize, std::nullopt);
        break;
    // Redrawn on each call, because one shape stands for several figures: a change from a line
    // (type 0) to a filled circle (type 6) would not show in the shape alone.
    case ZAMCursorWindow::kShapeDiagram: cursor.changeToDiagramCursor(diagramType(), m_penColor); break;
    default:
        if (shown == shape)
            return;
        switch (shape) {
        case ZAMCursorWindow::kShapeText: cursor.changeToTextCursor(); break;
        case ZAMCursorWindow::kShapeOpenHand: cursor.changeToOpenHandCursor(); break;
        case ZAMCursorWindow::kShapeClosedHand: cursor.changeToClosedHandCursor(); break;
        case ZAMCursorWindow::kShapeMagnifier: cursor.changeToMagnifierCursor(); break;
        default: cursor.changeToArrowCursor(); break;
        }
        break;
    }
    if (!m_cursorIsHiddenUntilMouseMoved && m_ownerController && m_ownerController->penMode() != 0) {
        // cursorUnhide calls back into this method. Without the flag a diagram cursor, which has
        // no early return, would make the two call each other without end.
        gAvoidRecursive = true;
        cursorUnhide();
        gAvoidRecursive = false;
    }
}

void ZAMVirtualHIDMouse::changeToTargetCursor(ZAMVirtualHIDMouseObserving* target)
{
    // The mask is checked before the question is sent, so a missing target or one that does not
    // answer the operation counts as a no.
    const auto asks = [&](Operation operation, bool (ZAMVirtualHIDMouseObserving::*question)(ZAMVirtualHIDMouse&)) {
        return target && target->respondsTo(operation) && (target->*question)(*this);
    };
    m_tempraryArrowCursor = asks(Operation::ChangeToArrow, &ZAMVirtualHIDMouseObserving::changeToArrow);
    // Here silence means yes: only a target that answers CanMagnifier with false forbids the
    // magnifier. Without m_execMagnifier the old value stays, and getCursorShapeType ignores it.
    if (m_execMagnifier)
        m_canMagnifier = !(target && target->respondsTo(Operation::CanMagnifier) && !target->canMagnifier(*this));
    m_tempraryOpenHandCursor = asks(Operation::ChangeToOpenHand, &ZAMVirtualHIDMouseObserving::changeToOpenHand);
    m_tempraryClosedHandCursor = asks(Operation::ChangeToClosedHand, &ZAMVirtualHIDMouseObserving::changeToClosedHand);
    m_tempraryDiagramCursor = asks(Operation::ChangeToDiagram, &ZAMVirtualHIDMouseObserving::changeToDiagram);
    changeToGraphicPenCursor();
}

void ZAMVirtualHIDMouse::updateCursorShape()
{
    // Uses the temporary flags from the last target without asking it again, so a tool change
    // shows only where the target has not asked for another cursor.
    forEachSibling([](ZAMVirtualHIDMouse& sibling) { sibling.changeToGraphicPenCursor(); });
}

// Finds the target, tells the old and then the new one of a change, sets the cursor and finally
// deals with the tool tip. The cursor questions are asked only when the target changes, not on
// each move within it.
void ZAMVirtualHIDMouse::updateCursorShapeAndTooltip(Point location, bool showTooltip)
{
    ZAMVirtualHIDMouseObserving* target = targetOfLocation(location);
    // Taken before hiding the cursor forgets it, so the old target hears that the pen left it.
    ZAMVirtualHIDMouseObserving* rollover = m_rolloverTarget.get();
    if (!target)
        cursorHide();
    if (target != rollover) {
        // The target may go while it hears of the change: it is reached weakly from here on.
        const ZAMWeakObserver weakTarget(target);
        if (rollover && rollover->respondsTo(Operation::PenTargetDidChange))
            rollover->penTargetDidChange(*this, target);
        if (ZAMVirtualHIDMouseObserving* current = weakTarget.get();
            current && current->respondsTo(Operation::PenTargetDidChange))
            current->penTargetDidChange(*this, current);
        // Either handler may have destroyed the target. It is then treated like an empty place:
        // the cursor is hidden and no tool tip is asked for.
        target = weakTarget.get();
        if (target)
            forEachSibling([target](ZAMVirtualHIDMouse& sibling) { sibling.changeToTargetCursor(target); });
        else
            cursorHide();
        m_rolloverTarget = target;
        if (!target)
            hideToolTip();
    }
    if (showTooltip && target && target->respondsTo(Operation::TooltipString)) {
        if (const auto text = target->tooltipString(*this, location)) {
            // The parameter showTooltip hides the method of that name, so the call needs this->.
            this->showTooltip(*text, target);
            return;
        }
    }
    hideToolTip();
}

void ZAMVirtualHIDMouse::updateCursorShapeAndHideTooltip()
{
    // The stored location is in Quartz coordinates, while the target search takes screen
    // coordinates.
    updateCursorShapeAndTooltip(convertQuartzPoint(m_penLocation), false);
}

// --- Tool tips -----------------------------------------------------------------------------------

void ZAMVirtualHIDMouse::showTooltip(const std::string& text, ZAMVirtualHIDMouseObserving* target)
{
    // Moves within one target with the same text must not restart the delay or close an open tip.
    // The last test keeps a null target from matching an m_tooltipTarget that is empty or gone.
    if (target == m_tooltipTarget.get() && text == m_tooltipString && target)
        return;
    // Read before hideToolTip destroys the window. Only a tip already on screen earns the follow
    // delay; one still waiting for its timer starts again with kToolTipDelay.
    const bool wasOpen = m_tooltipWindow != nullptr;
    // Clears m_tooltipString before text is copied into it, so callers must not pass that member
    // as text.
    hideToolTip();
    // An empty tip opens nothing.
    if (text.empty())
        return;
    m_tooltipTarget = target;
    m_tooltipString = text;
    m_tooltipTimer = platform::TimerScheduler::main().scheduledTimer(
        wasOpen ? kToolTipFollowDelay : kToolTipDelay, false, [this] { showToolTipWindow(); });
}

void ZAMVirtualHIDMouse::showToolTipWindow()
{
    m_tooltipTimer.reset();
    // Looked up when the delay has passed, not when the tip was requested, so a window hidden in
    // the meantime gets no tip.
    const std::shared_ptr<platform::Window> owner = windowOfTarget(m_tooltipTarget.get());
    if (!owner || !owner->isVisible())
        return;
    m_tooltipWindow = std::make_unique<ZAMToolTipWindow>(m_tooltipString, owner, *this);
    platform::Window& window = m_tooltipWindow->window();
    const Point p = convertQuartzPoint(m_penLocation);
    const platform::Size size = window.frame().size;
    const platform::Rect screen = [&] {
        const auto found = screenWithPoint(p);
        return found ? found->frame : platform::Rect();
    }();
    // Keeps the right edge on the screen: with maxX 1440, a pen at x 1400 and a tip 100 wide, the
    // tip starts at 1340.
    const double x = p.x + size.width > screen.maxX() ? screen.maxX() - size.width : p.x;
    // With y pointing up, the tip goes 20 below the pen: pen y 300 and height 30 give 250. Pen y
    // 40 would give -10, so the tip goes above, at 60.
    double y = p.y - 20 - size.height;
    if (y < 0)
        y = p.y + 20;
    window.setFrameOrigin(Point(x, y));
    window.orderFront();
}

void ZAMVirtualHIDMouse::hideToolTip()
{
    m_tooltipTarget = nullptr;
    m_tooltipString.clear();
    if (m_tooltipTimer) {
        // A tip still waiting must not open after it was hidden, so its timer is stopped as well
        // as dropped.
        m_tooltipTimer->invalidate();
        m_tooltipTimer.reset();
    }
    m_tooltipWindow.reset();
}

void ZAMVirtualHIDMouse::systemMouseEntered(platform::PenAwareNode* view, Point location)
{
    platform::Window* window = view ? view->window() : nullptr;
    if (!window) {
        hideToolTip();
        return;
    }
    const Point origin = window->frame().origin;
    // The location is relative to the window: origin (100, 200) and location (30, 40) give (130,
    // 240). It is stored in Quartz form, as showToolTipWindow expects.
    const Point screenLocation(origin.x + location.x, origin.y + location.y);
    m_penLocation = CGScreenPointFromNSScreenPoint(screenLocation);
    auto* target = dynamic_cast<ZAMVirtualHIDMouseObserving*>(view);
    if (target && target->respondsTo(Operation::TooltipString)) {
        if (const auto text = target->tooltipString(*this, screenLocation)) {
            showTooltip(*text, target);
            return;
        }
    }
    hideToolTip();
}

// Repeating the entry is cheap for the same text, since showTooltip then returns at once. The
// stored location still moves on, so a waiting tip opens at the latest place.
void ZAMVirtualHIDMouse::systemMouseMoved(platform::PenAwareNode* view, Point location)
{
    systemMouseEntered(view, location);
}

void ZAMVirtualHIDMouse::systemMouseExited(platform::PenAwareNode* view, Point)
{
    // Only the view that owns the tip may close it; an exit that arrives after the next view was
    // entered leaves the new tip alone.
    if (view && dynamic_cast<ZAMVirtualHIDMouseObserving*>(view) == m_tooltipTarget.get())
        hideToolTip();
}
