// Creating objects with a pen, merging one pen's free-hand strokes into one group, and erasing.

#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMText.h"

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;

namespace {
// A right-click release drops an object smaller than this in both directions.
constexpr double kRightClickDropSize = 3.0;
// A text tapped smaller than this in both directions opens at the default size.
constexpr double kTextTapSize = 20.0;
constexpr double kTextDefaultWidth = 180.0;
constexpr double kTextDefaultHeight = 80.0;
} // namespace

// When the registry makes no object for the class, nothing is stored for the pen.
void GraphicCanvasView::beginCreateGraphic(Point point, ZAMVirtualHIDMouse& pen, const std::string& penClass)
{
    std::shared_ptr<ZAMGraphic> graphic = ZAMGraphicClassRegistry::makeGraphic(penClass);
    if (!graphic)
        return;
    graphic->setStrokeWidth(pen.penSize());
    graphic->setStrokeColor(pen.penColor());
    graphic->setFillColor(pen.penFillColor());
    graphic->setFixedAspect(pen.isPenFixedAspect());
    graphic->beginCreating(point);
    graphic->setDrawScale(m_mainWindowController ? m_mainWindowController->drawScale() : 1.0);
    // The object stays out of the page's list until endCreateGraphic inserts it. Keying by pen
    // lets several pens draw at once, and canUndoOperation refuses undo while this map holds an
    // entry.
    m_creatingGraphicAndPen[pen.identifierValue()] = graphic;
    if (!isMeasuredWithMode(operatingMode()))
        measureCanvasDrawingUsage();
}

void GraphicCanvasView::endCreateGraphic(
    Point point, ZAMVirtualHIDMouse& pen, const std::string& penClass, std::uint64_t modifierFlags)
{
    const auto found = m_creatingGraphicAndPen.find(pen.identifierValue());
    if (found == m_creatingGraphicAndPen.end())
        return;
    const std::shared_ptr<ZAMGraphic> graphic = found->second;
    // Marked before the drop test, because that path returns without reaching the redraw at the
    // end.
    setNeedsDisplayOfCreation(graphic->lastDragCreatingBounds());
    const bool isText = dynamic_cast<const ZAMText*>(graphic.get()) != nullptr;
    if (modifierFlags & ZAMPenModifierRightClick) {
        const Rect& bounds = graphic->bounds();
        // Both sides must be under the limit: 2 by 2 is dropped, while a thin 2 by 50 object is
        // finished as usual.
        if (bounds.width() < kRightClickDropSize && bounds.height() < kRightClickDropSize) {
            if (isText)
                m_isCreatingText = false;
            return;
        }
    }
    graphic->endCreating(point);
    Rect redraw = graphic->lastDragCreatingBounds();
    if (penClassIsKindOf(penClass, "ZAMBezierPath")) {
        // Stays false when the pen has no earlier entry; merged is then the stroke itself, so both
        // choices below give the same area. mergeStroke also does the insertion, so this branch
        // must not insert again.
        bool joinedTopGroup = false;
        const std::shared_ptr<ZAMGraphic> merged = mergeStroke(graphic, pen, &joinedTopGroup);
        // A group that already lay on top looks the same apart from the new stroke.
        redraw = joinedTopGroup ? graphic->operationBounds() : merged->operationBounds();
    } else if (isText) {
        // A 5 by 5 tap becomes 180 by 80 at the same origin; a 5 by 40 drag keeps its size.
        const Rect bounds = graphic->bounds();
        if (bounds.width() < kTextTapSize && bounds.height() < kTextTapSize)
            graphic->setBounds(Rect(bounds.origin, platform::Size(kTextDefaultWidth, kTextDefaultHeight)));
        // A successful start leaves an operation open until endEditTextGraphic. Inserting only
        // afterwards makes the new text part of that undo step; inserted earlier, it would count
        // as already on the page. The start fails while another text is being edited, and this
        // text is then not inserted.
        if (startEditTextGraphic(graphic))
            insertIntoWorkingArray(graphic);
        else
            m_isCreatingText = false;
    } else {
        insertIntoWorkingArray(graphic);
    }
    setNeedsDisplayOfCreation(redraw);
}

// The first stroke is remembered as it is, the second makes a group of two, and later ones add to
// it. Each merge puts a new group in place of the previous object instead of changing it, so undo
// can put the old object back in the list.
std::shared_ptr<ZAMGraphic> GraphicCanvasView::mergeStroke(
    const std::shared_ptr<ZAMGraphic>& stroke, ZAMVirtualHIDMouse& pen, bool* joinedTopGroup)
{
    PenKey key = pen.identifierValue();
    const std::vector<ZAMVirtualHIDMouse*> siblings = pen.siblingMice();
    if (siblings.size() >= 2)
        for (ZAMVirtualHIDMouse* sibling : siblings)
            if (m_groupingGraphicForPen.contains(sibling->identifierValue())) {
                // The first sibling with an entry supplies the key, so sibling pens continue one
                // group. Without one, the pen's own key is used.
                key = sibling->identifierValue();
                break;
            }
    std::shared_ptr<ZAMGraphic> result = stroke;
    if (const auto entry = m_groupingGraphicForPen.find(key); entry != m_groupingGraphicForPen.end()) {
        // This copy keeps the previous object alive after the list and the map let go of it;
        // handOnGroupDrawIndex still needs it.
        const std::shared_ptr<ZAMGraphic> previous = entry->second;
        const ZAMGraphicList& working = workingGraphics();
        // Read before the removal below, which takes the previous object off the top.
        const bool onTop = !working.empty() && working.back() == previous;
        if (joinedTopGroup)
            *joinedTopGroup = onTop;
        const auto* previousGroup =
            previous->className() == "ZAMGrouping" ? static_cast<const ZAMGrouping*>(previous.get()) : nullptr;
        if (previousGroup && previousGroup->rotate() == 0) {
            // The group a pen's strokes merge into stays as merging made it, so the new group
            // takes its children and bounds without walking them again.
            auto grouping = previousGroup->groupingByAdding(stroke);
            const double scale = m_mainWindowController ? m_mainWindowController->drawScale() : 1.0;
            if (grouping->drawScale() != scale)
                grouping->setDrawScale(scale);
            result = grouping;
        } else {
            // The children are taken out of a turned group so that it does not end up nested:
            // three children and the stroke give a group of four.
            ZAMGraphicList children;
            if (previousGroup)
                children = previousGroup->childGraphics().list();
            else
                children.push_back(previous);
            children.push_back(stroke);
            result = newGrouping(children);
        }
        // The drawing index follows the list when it held exactly the list's objects up to the group.
        const bool indexFollows =
            onTop && m_drawIndexValid && m_drawIndexSize == working.size() && m_drawIndexBack == previous.get();
        // Each call removes one occurrence, the topmost, so the loop runs until none is left.
        while (removeFromWorkingArray(previous.get())) {}
        // With ten objects indexed, the nine below the old group keep their entries.
        if (indexFollows)
            truncateDrawIndex(m_drawIndexSize - 1);
        if (onTop)
            handOnGroupDrawIndex(previous, result);
    }
    // The next stroke must find the new group here. Insertion is at the end of the list, so a
    // group that lay lower moves to the top.
    m_groupingGraphicForPen[key] = result;
    insertIntoWorkingArray(result);
    return result;
}

std::shared_ptr<ZAMGrouping> GraphicCanvasView::newGrouping(const ZAMGraphicList& graphics)
{
    // Grouping changes no object's undoable state, so nothing is prepared for it.
    beginPenOperation();
    // Inside an operation that is already open, the surrounding begin and end only change the
    // depth, and the undo step closes with the outer end.
    auto grouping = std::make_shared<ZAMGrouping>(graphics);
    grouping->setDrawScale(m_mainWindowController ? m_mainWindowController->drawScale() : 1.0);
    endOperation();
    return grouping;
}

void GraphicCanvasView::resetGroupingGraphic()
{
    // noteUndoOrRedo relies on this: after a step is played back, a remembered group may no longer
    // be on the page.
    m_groupingGraphicForPen.clear();
}

void GraphicCanvasView::removeGroupingGraphicForPen(ZAMVirtualHIDMouse& pen)
{
    m_groupingGraphicForPen.erase(pen.identifierValue());
    const std::vector<ZAMVirtualHIDMouse*> siblings = pen.siblingMice();
    // mergeStroke may have filed the group under a sibling's key, so for this device type the
    // siblings' entries go too.
    if (pen.deviceType() == 3 && siblings.size() >= 2)
        for (ZAMVirtualHIDMouse* sibling : siblings)
            m_groupingGraphicForPen.erase(sibling->identifierValue());
}

std::shared_ptr<ZAMGraphic> GraphicCanvasView::groupingGraphicForPen(std::int64_t identifierValue) const
{
    const auto found = m_groupingGraphicForPen.find(identifierValue);
    return found == m_groupingGraphicForPen.end() ? nullptr : found->second;
}

std::shared_ptr<ZAMGraphic> GraphicCanvasView::creatingGraphicForPen(std::int64_t identifierValue) const
{
    const auto found = m_creatingGraphicAndPen.find(identifierValue);
    return found == m_creatingGraphicAndPen.end() ? nullptr : found->second;
}

void GraphicCanvasView::removeGroupingEntriesOf(const ZAMGraphic* graphic)
{
    // Several pens may hold the same object, so the whole map is searched. Their next strokes then
    // start afresh instead of merging into an object that was erased or selected.
    std::erase_if(m_groupingGraphicForPen, [&](const auto& entry) { return entry.second.get() == graphic; });
}

void GraphicCanvasView::insertIntoWorkingArray(const std::shared_ptr<ZAMGraphic>& graphic)
{
    // Passing the list's size says that nothing already there changes, so no objects are saved as
    // replaced.
    editWorkingGraphics(workingGraphics().size()).push_back(graphic);
}

void GraphicCanvasView::setGroupingGraphicForPen(std::int64_t identifierValue, std::shared_ptr<ZAMGraphic> graphic)
{
    // Null removes the entry rather than being stored, since mergeStroke uses a found entry
    // without a null check.
    if (graphic)
        m_groupingGraphicForPen[identifierValue] = std::move(graphic);
    else
        m_groupingGraphicForPen.erase(identifierValue);
}

void GraphicCanvasView::eraseGraphic(Point point, Point prePoint, double radius)
{
    const ZAMGraphicList& working = workingGraphics();
    // From (10, 20) to (4, 20) with radius 3, this is origin (1, 17), width 12 and height 6.
    const Rect reach(std::min(point.x, prePoint.x) - radius, std::min(point.y, prePoint.y) - radius,
        std::fabs(point.x - prePoint.x) + 2 * radius, std::fabs(point.y - prePoint.y) + 2 * radius);
    // From the top down: pieces replacing an object shift only the positions above it.
    const std::vector<std::size_t> candidates = candidatesInRect(reach);
    // With candidates 2 and 5, splitting 5 into two pieces moves only what lies above it, and 2 is
    // still right.
    for (auto position = candidates.rbegin(); position != candidates.rend(); ++position) {
        const std::size_t index = *position;
        const std::shared_ptr<ZAMGraphic> graphic = working[index];
        if (graphic->isSelected() || graphic->isProtectedFromEraser())
            continue;
        const Rect before = graphic->operationBounds();
        // Must precede the erasing, so the state before it is the one prepared. Repeated calls
        // within one operation do nothing more.
        prepareGraphicForOperation(graphic);
        // No value means the object stays as it is; an empty list removes it without replacement.
        std::optional<ZAMGraphicList> pieces = graphic->erasePrePtRadius(point, prePoint, radius);
        if (!pieces)
            continue;
        removeGroupingEntriesOf(graphic.get());
        // Asked for before the list changes, because this call saves the objects from this
        // position up for the undo step.
        ZAMGraphicList& editable = editWorkingGraphics(index);
        editable.erase(editable.begin() + static_cast<std::ptrdiff_t>(index));
        editable.insert(editable.begin() + static_cast<std::ptrdiff_t>(index), pieces->begin(), pieces->end());
        setNeedsDisplayInRect(before);
    }
}
