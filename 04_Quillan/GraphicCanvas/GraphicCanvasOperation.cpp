// The bracketing of canvas operations with their undo steps, the selection press, and the
// magnifier area.

#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTextView.h"
#include "04_Quillan/GraphicCanvas/GestureOperator.h"
#include "04_Quillan/GraphicCanvas/GraphicOperator.h"
#include "04_Quillan/GraphicCanvas/ZAMTextEditWindow.h"

#include "platform/ui/Window.h"

#include <algorithm>

using platform::Point;
using platform::Rect;

namespace {

// The radius of the body test of a selection press.
constexpr double kSelectHitRadius = 5.0;
// The smallest magnifier area, and the share of the screen it may cover.
constexpr double kMagnifierMinimumSide = 70.0;
constexpr double kMagnifierScreenShare = 0.85;

// Applies the record to the object and registers the opposite change on the page's undo manager.
// The undo actions hold the page and the objects, never the canvas, which may go before the page.
void applyProperty(
    platform::UndoManager& undoManager, const ZAMUndoRecord& property, const std::shared_ptr<ZAMGraphic>& target)
{
    if (std::optional<ZAMUndoRecord> opposite = target->undoProperty())
        undoManager.registerUndo(target.get(),
            [&undoManager, record = std::move(*opposite), target] { applyProperty(undoManager, record, target); });
    target->setUndoProperty(property);
}

// Deselects the selected objects among the leaving ones that the staying ones do not hold.
void deselectLeaving(const ZAMGraphicList& leaving, const ZAMGraphicList::const_iterator stayingBegin,
    const ZAMGraphicList::const_iterator stayingEnd)
{
    // Only a selected object can need deselecting, so the search runs for those alone.
    for (const auto& graphic : leaving)
        if (graphic->isSelected() && std::find(stayingBegin, stayingEnd, graphic) == stayingEnd)
            graphic->setSelected(false);
}

// Replaces the page's list, deselecting the objects that leave it, and registers the way back.
void orderPageGraphics(ZAMPage& page, const ZAMGraphicList& graphics)
{
    page.undoManager().registerUndo(&page, [&page, previous = page.graphics()] { orderPageGraphics(page, previous); });
    deselectLeaving(page.graphics(), graphics.begin(), graphics.end());
    page.graphics() = graphics;
}

// Replaces the objects of the page's list above its first `kept` ones, deselecting the objects
// that leave it, and registers the way back: an undo step of a stroke holds its own objects only,
// not the page's thousands.
void replacePageGraphicsAbove(ZAMPage& page, std::size_t kept, const ZAMGraphicList& above)
{
    ZAMGraphicList& list = page.graphics();
    kept = std::min(kept, list.size());
    const auto keptEnd = list.begin() + static_cast<std::ptrdiff_t>(kept);
    page.undoManager().registerUndo(&page, [&page, kept, previous = ZAMGraphicList(keptEnd, list.end())] {
        replacePageGraphicsAbove(page, kept, previous);
    });
    deselectLeaving(ZAMGraphicList(keptEnd, list.end()), above.begin(), above.end());
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    list.insert(list.end(), above.begin(), above.end());
}

// Where two unturned groups without handles draw differently when one holds the other's children
// with more on top: the added children's area. None for any other pair.
std::optional<Rect> areaAddedToGroup(const ZAMGraphic& one, const ZAMGraphic& other)
{
    const auto* first = dynamic_cast<const ZAMGrouping*>(&one);
    const auto* second = dynamic_cast<const ZAMGrouping*>(&other);
    if (!first || !second || first->isSelected() || second->isSelected() || first->rotate() != 0 ||
        second->rotate() != 0 || first->transform() != second->transform())
        return std::nullopt;
    ZAMChildGraphics fewer = first->childGraphics();
    ZAMChildGraphics more = second->childGraphics();
    if (fewer.size() > more.size())
        std::swap(fewer, more);
    if (!std::equal(fewer.begin(), fewer.end(), more.begin()))
        return std::nullopt;
    Rect area;
    for (std::size_t position = fewer.size(); position < more.size(); ++position)
        area = area.unionWith(ZAMGraphic::rotateBoundsTransform(more[position]->operationBounds(), first->transform()));
    return area;
}

} // namespace

ZAMGraphicList GraphicCanvasView::currentPageGraphics() const
{
    ZAMPage* page = m_mainWindowController ? m_mainWindowController->currentPage() : nullptr;
    return page ? page->graphics() : ZAMGraphicList();
}

platform::UndoManager* GraphicCanvasView::currentPageUndoManager() const
{
    ZAMPage* page = m_mainWindowController ? m_mainWindowController->currentPage() : nullptr;
    return page ? &page->undoManager() : nullptr;
}

const ZAMGraphicList& GraphicCanvasView::workingGraphics() const
{
    if (m_operationHasList)
        return m_operatingPage ? m_operatingPage->graphics() : m_pagelessGraphics;
    ZAMPage* page = m_mainWindowController ? m_mainWindowController->currentPage() : nullptr;
    if (page)
        return page->graphics();
    static const ZAMGraphicList none;
    return none;
}

ZAMGraphicList& GraphicCanvasView::editWorkingGraphics(std::size_t from)
{
    if (m_operationHasList) {
        ZAMGraphicList& list = m_operatingPage ? m_operatingPage->graphics() : m_pagelessGraphics;
        if (from < m_untouchedCount) {
            const auto begin = list.begin() + static_cast<std::ptrdiff_t>(from);
            m_replacedGraphics.insert(
                m_replacedGraphics.begin(), begin, list.begin() + static_cast<std::ptrdiff_t>(m_untouchedCount));
            m_untouchedCount = from;
        }
        return list;
    }
    ZAMPage* page = m_mainWindowController ? m_mainWindowController->currentPage() : nullptr;
    if (page)
        return page->graphics();
    // Without a page and an operation, changes have nowhere to go.
    m_pagelessGraphics.clear();
    return m_pagelessGraphics;
}

bool GraphicCanvasView::removeFromWorkingArray(const ZAMGraphic* graphic)
{
    const ZAMGraphicList& list = workingGraphics();
    const auto found =
        std::find_if(list.rbegin(), list.rend(), [&](const auto& each) { return each.get() == graphic; });
    if (found == list.rend())
        return false;
    const auto position = static_cast<std::size_t>(list.rend() - found) - 1;
    ZAMGraphicList& editable = editWorkingGraphics(position);
    editable.erase(editable.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

template <typename Function>
void GraphicCanvasView::forEachGraphicBeforeOperation(Function&& function) const
{
    if (!m_operationHasList)
        return;
    const ZAMGraphicList& list = workingGraphics();
    for (std::size_t position = 0; position < m_untouchedCount; ++position)
        if (!function(list[position]))
            return;
    for (const auto& graphic : m_replacedGraphics)
        if (!function(graphic))
            return;
}

ZAMGraphicList GraphicCanvasView::graphicsBeforeOperation() const
{
    ZAMGraphicList before;
    forEachGraphicBeforeOperation([&](const std::shared_ptr<ZAMGraphic>& graphic) {
        before.push_back(graphic);
        return true;
    });
    return before;
}

// ==== Bracketing =====================================================================================

void GraphicCanvasView::beginOperation()
{
    beginPenOperation();
    operationWillBegin();
}

void GraphicCanvasView::beginPenOperation()
{
    if (++m_operationCount != 1)
        return;
    // The operation changes the page's list in place; copying thousands of objects for each
    // stroke would cost more than the stroke.
    m_preparedAll = false;
    m_operationHasList = true;
    m_operatingPage = m_mainWindowController ? m_mainWindowController->currentPage() : nullptr;
    m_pagelessGraphics.clear();
    m_untouchedCount = workingGraphics().size();
    m_replacedGraphics.clear();
    m_spatialIndexList = nullptr;
    m_services->setHasCameraWindowFocus(isCameraAnnotation());
    if (platform::Window* canvasWindow = window())
        if (platform::Window* parent = canvasWindow->parentWindow())
            parent->makeKeyAndOrderFront();
}

void GraphicCanvasView::prepareGraphicForOperation(const std::shared_ptr<ZAMGraphic>& graphic)
{
    if (m_operationCount <= 0 || !graphic || !m_preparedSet.insert(graphic.get()).second)
        return;
    graphic->prepareOperaion();
    m_preparedGraphics.push_back(graphic);
}

void GraphicCanvasView::prepareGraphicsForOperation(const ZAMGraphicList& graphics)
{
    for (const auto& graphic : graphics)
        prepareGraphicForOperation(graphic);
}

void GraphicCanvasView::endOperation()
{
    // An unpaired end would leave the depth below 0 and the page locked for good.
    if (m_operationCount <= 0)
        return;
    if (--m_operationCount != 0)
        return;
    operationDidEnd();
    m_operationHasList = false;
    m_operatingPage = nullptr;
    m_pagelessGraphics.clear();
    m_untouchedCount = 0;
    m_replacedGraphics.clear();
    m_spatialIndexList = nullptr;
}

void GraphicCanvasView::operationWillBegin()
{
    if (m_preparedAll)
        return;
    m_preparedAll = true;
    forEachGraphicBeforeOperation([this](const std::shared_ptr<ZAMGraphic>& graphic) {
        prepareGraphicForOperation(graphic);
        return true;
    });
}

void GraphicCanvasView::operationDidEnd()
{
    ZAMGraphicList prepared = std::exchange(m_preparedGraphics, {});
    std::unordered_set<const ZAMGraphic*> preparedSet = std::exchange(m_preparedSet, {});
    m_preparedAll = false;
    ZAMPage* page = m_operatingPage;
    if (!page || !m_operationHasList)
        return;
    platform::UndoManager& undoManager = page->undoManager();
    bool grouping = false;
    // The prepared objects the page held record their changes in the page's order; objects the
    // operation made and then touched only finish their preparation.
    forEachGraphicBeforeOperation([&](const std::shared_ptr<ZAMGraphic>& graphic) {
        if (preparedSet.empty())
            return false;
        if (preparedSet.erase(graphic.get()) == 0)
            return true;
        if (std::optional<ZAMUndoRecord> record = graphic->endOperation()) {
            if (!grouping) {
                undoManager.beginUndoGrouping();
                grouping = true;
            }
            undoManager.registerUndo(graphic.get(),
                [&undoManager, record = std::move(*record), graphic] { applyProperty(undoManager, record, graphic); });
        }
        return true;
    });
    for (const auto& graphic : prepared)
        if (preparedSet.contains(graphic.get()))
            graphic->endOperation();
    const ZAMGraphicList& list = page->graphics();
    const auto untouchedEnd = list.begin() + static_cast<std::ptrdiff_t>(std::min(m_untouchedCount, list.size()));
    if (!std::equal(untouchedEnd, list.end(), m_replacedGraphics.begin(), m_replacedGraphics.end())) {
        if (!grouping) {
            undoManager.setGroupsByEvent(false);
            undoManager.beginUndoGrouping();
            grouping = true;
        }
        // The list already holds the operation's objects: the step records the objects it replaced
        // above the untouched ones, and those leaving the page lose their selection.
        const ZAMGraphicList above(untouchedEnd, list.end());
        page->graphics().erase(untouchedEnd, list.end());
        page->graphics().insert(page->graphics().end(), m_replacedGraphics.begin(), m_replacedGraphics.end());
        replacePageGraphicsAbove(*page, m_untouchedCount, above);
    }
    if (!grouping)
        return;
    undoManager.endUndoGrouping();
    if (ZAMDocument* document = m_mainWindowController->document())
        document->updateChangeCount(platform::DocumentChangeType::Done);
    m_mainWindowController->noteDocumentDidChange();
}

void GraphicCanvasView::setProperty(const ZAMUndoRecord& property, const std::shared_ptr<ZAMGraphic>& target)
{
    invalidateSpatialIndex();
    if (platform::UndoManager* undoManager = currentPageUndoManager())
        applyProperty(*undoManager, property, target);
    else
        target->setUndoProperty(property);
}

void GraphicCanvasView::orderGraphics(const ZAMGraphicList& graphics)
{
    invalidateSpatialIndex();
    if (ZAMPage* page = m_mainWindowController ? m_mainWindowController->currentPage() : nullptr)
        orderPageGraphics(*page, graphics);
}

// ==== Undo and redo ==================================================================================

bool GraphicCanvasView::canUndo() const
{
    const platform::UndoManager* undoManager = currentPageUndoManager();
    return undoManager && undoManager->canUndo();
}

bool GraphicCanvasView::canRedo() const
{
    const platform::UndoManager* undoManager = currentPageUndoManager();
    return undoManager && undoManager->canRedo();
}

bool GraphicCanvasView::canUndoOperation() const
{
    // Any open operation, text editing included, would write its stale working array back over
    // the undone change.
    return m_operationCount == 0 && !m_isOperation && m_creatingGraphicAndPen.empty() && m_opeMarqueeForPen.empty();
}

bool GraphicCanvasView::canRedoOperation() const
{
    return canUndoOperation();
}

void GraphicCanvasView::undo()
{
    platform::UndoManager* undoManager = currentPageUndoManager();
    if (!undoManager || !canUndoOperation())
        return;
    playBackStep(*undoManager, platform::DocumentChangeType::Undone);
}

void GraphicCanvasView::redo()
{
    platform::UndoManager* undoManager = currentPageUndoManager();
    if (!undoManager || !canRedoOperation())
        return;
    playBackStep(*undoManager, platform::DocumentChangeType::Redone);
}

void GraphicCanvasView::playBackStep(platform::UndoManager& undoManager, platform::DocumentChangeType change)
{
    const bool redo = change == platform::DocumentChangeType::Redone;
    // A step acting on the page alone replaces objects of its list (a stroke, a deletion, a new
    // order) and changes no object: only where the replaced objects and their replacements lie
    // can pixels change. Steps acting on objects (colours, moves, sizes) redraw everything.
    const ZAMPage* page = m_mainWindowController->currentPage();
    const bool listOnly = redo ? undoManager.redoActsOnlyOn(page) : undoManager.undoActsOnlyOn(page);
    std::vector<const ZAMGraphic*> before;
    std::shared_ptr<ZAMGraphic> topBefore;
    if (listOnly) {
        // The drawing index holds the bounds of the objects as drawn, also of those the step removes.
        updateDrawIndex();
        const ZAMGraphicList& list = workingGraphics();
        before.reserve(list.size());
        for (const auto& graphic : list)
            before.push_back(graphic.get());
        if (!list.empty())
            topBefore = list.back();
    }
    if (redo)
        undoManager.redo();
    else
        undoManager.undo();
    noteUndoOrRedo(change, listOnly && redrawReplacedGraphics(before, topBefore));
}

bool GraphicCanvasView::redrawReplacedGraphics(
    const std::vector<const ZAMGraphic*>& before, const std::shared_ptr<ZAMGraphic>& topBefore)
{
    const ZAMGraphicList& after = workingGraphics();
    if (!m_drawIndexValid || m_drawIndexSize != before.size())
        return false;
    const std::size_t kept = static_cast<std::size_t>(
        std::ranges::mismatch(before, after, {}, {}, [](const auto& graphic) { return graphic.get(); }).in1 -
        before.begin());
    if (kept == before.size() && kept == after.size())
        return false;
    // A pen's group on top that gained or lost strokes changed where those strokes lie alone.
    std::optional<Rect> added;
    if (topBefore && before.size() == kept + 1 && after.size() == kept + 1)
        added = areaAddedToGroup(*topBefore, *after.back());
    Rect changed;
    if (added) {
        changed = *added;
        handOnGroupDrawIndex(topBefore, after.back());
    } else {
        for (std::size_t position = kept; position < before.size(); ++position)
            changed = changed.unionWith(m_drawIndex.rectAt(position));
        for (std::size_t position = kept; position < after.size(); ++position)
            changed = changed.unionWith(after[position]->operationBounds());
    }
    // The objects below keep their place in the indexes; the hit-test index is rebuilt when asked.
    truncateDrawIndex(kept);
    m_spatialIndexList = nullptr;
    setNeedsDisplayOfCreation(changed);
    return true;
}

void GraphicCanvasView::treateUndoOperation()
{
    noteUndoOrRedo(platform::DocumentChangeType::Undone);
}

void GraphicCanvasView::treateRedoOperation()
{
    noteUndoOrRedo(platform::DocumentChangeType::Redone);
}

void GraphicCanvasView::noteUndoOrRedo(platform::DocumentChangeType change, bool redrawn)
{
    resetGroupingGraphic();
    if (!redrawn)
        setNeedsDisplay();
    if (ZAMDocument* document = m_mainWindowController->document())
        document->updateChangeCount(change);
    m_mainWindowController->noteDocumentDidChange();
}

// ==== Selection ======================================================================================

int GraphicCanvasView::beginSelectOrEditGraphic(
    Point point, ZAMVirtualHIDMouse& pen, std::uint64_t modifier, std::shared_ptr<ZAMGraphic>* hitGraphic)
{
    const ZAMGraphicList& working = workingGraphics();
    int part = 0;
    std::shared_ptr<ZAMGraphic> hit;
    bool keepSelection = false;
    // The selected objects and the objects near the point come from the index, so that a press
    // costs the same on a page of ten thousand objects as on an empty one. Taken before anything
    // changes: a change of the selection redraws the object, which drops the index.
    std::vector<std::size_t> selected = selectedPositions();
    if (!m_isOperation || (m_operatingVirtualMouse == pen.identifier() && pen.clickCount() >= 2)) {
        m_services->closeGraphicMenu();
        // Only selected objects have handles and marks.
        for (auto position = selected.rbegin(); position != selected.rend() && !hit; ++position)
            if (const int found = working[*position]->hitTestPart(point)) {
                part = found;
                hit = working[*position];
                keepSelection = true;
                setNeedsDisplayInRect(hit->operationBounds());
            }
        const std::vector<std::size_t> candidates = hit
            ? std::vector<std::size_t>()
            : candidatesInRect(Rect(
                  point.x - kSelectHitRadius, point.y - kSelectHitRadius, 2 * kSelectHitRadius, 2 * kSelectHitRadius));
        for (auto position = candidates.rbegin(); position != candidates.rend() && !hit; ++position)
            if (const int found = working[*position]->hitTestRadius(point, kSelectHitRadius)) {
                part = found;
                hit = working[*position];
                keepSelection = hit->isSelected();
                if (!keepSelection)
                    selected.insert(std::lower_bound(selected.begin(), selected.end(), *position), *position);
                hit->setSelected(true);
                setNeedsDisplayInRect(hit->operationBounds());
            }
    }
    if (hitGraphic)
        *hitGraphic = hit;

    ZAMGraphicList operated;
    if (hit) {
        for (const std::size_t position : selected) {
            const std::shared_ptr<ZAMGraphic>& graphic = working[position];
            if (!graphic->isSelected())
                continue;
            removeGroupingEntriesOf(graphic.get());
            if (keepSelection || graphic == hit) {
                operated.push_back(graphic);
            } else {
                graphic->setSelected(false);
                setNeedsDisplayInRect(graphic->operationBounds());
            }
        }
        prepareGraphicsForOperation(operated);
        if (part != 10 && part != 11)
            m_isOperation = true;
        m_operatingVirtualMouse = pen.identifier();
    }

    const bool gesturePen = isGestureTargetPen(pen);
    if ((operatingMode() == 2 || gesturePen) && pen.clickCount() <= 1) {
        if (m_gestureOperator) {
            for (const auto& graphic : m_gestureOperator->childGraphics()) {
                if (!graphic->ptInContent(point))
                    continue;
                const auto& recorded = m_gestureOperator->prevPoints();
                if (!recorded.empty()) {
                    const auto [firstKey, firstPoint] = *recorded.begin();
                    if (const auto found = m_operatorForPen.find(firstKey); found != m_operatorForPen.end())
                        found->second->end(firstPoint, modifier);
                    clearGraphicInfoForPen(firstKey);
                }
                prepareGraphicsForOperation(m_gestureOperator->childGraphics());
                m_gestureOperator->start(point, pen, modifier);
                break;
            }
        } else if (hit) {
            m_gestureOperator = std::make_unique<GestureOperator>(operated);
            m_gestureOperator->start(point, pen, modifier);
            if (operatingMode() == 2)
                m_services->setSiblingPenMode(pen, true);
        }
    }
    if (gesturePen && m_gestureOperator && m_gestureOperator->isGestureStart())
        return 7;

    std::shared_ptr<GraphicOperator> graphicOperator;
    int result = 0;
    if (part == 12) {
        graphicOperator = std::make_shared<MoveOperator>(operated, part);
        result = 1;
    } else if (part == 10) {
        result = 3;
    } else if (part == 11) {
        result = 4;
    } else if (part >= 1 && part <= 8) {
        graphicOperator = std::make_shared<ResizeOperator>(operated, ResizeOperator::convertPart(part, hit->rotate()));
        result = 2;
    } else if (part == 9) {
        graphicOperator = std::make_shared<RotateOperator>(operated, *hit, part);
        result = 2;
    } else if (!m_isOperation) {
        setSelectAll(false);
        const PenKey key = pen.identifierValue();
        if (!m_marqueeSelectionForPen.contains(key)) {
            auto marquee = std::make_unique<MarqueeSelector>(*this);
            marquee->start(point, modifier);
            m_marqueeSelectionForPen[key] = std::move(marquee);
        }
        clearGestureOperation(pen);
    }
    if (graphicOperator) {
        graphicOperator->start(point, modifier);
        m_operatorForPen[pen.identifierValue()] = graphicOperator;
    }
    return result;
}

void GraphicCanvasView::selectGraphicsInMarquees()
{
    for (const auto& graphic : workingGraphics()) {
        bool inside = false;
        for (const auto& [key, marquee] : m_marqueeSelectionForPen)
            inside = inside ||
                graphic->containPathPointInRectTransform(marquee->marqueeSelectionBounds(), graphic->transform());
        if (graphic->isSelected() != inside) {
            graphic->setSelected(inside);
            setNeedsDisplayInRect(graphic->operationBounds());
        }
    }
}

void GraphicCanvasView::setSelectAll(bool select)
{
    // Only the objects whose mark changes are redrawn: a press on empty canvas of a page of
    // thousands of objects must not redraw them all, nor walk them to find the few selected.
    const ZAMGraphicList& working = workingGraphics();
    const auto change = [&](const std::shared_ptr<ZAMGraphic>& graphic) {
        if (graphic->isSelected() != select) {
            graphic->setSelected(select);
            setNeedsDisplayInRect(graphic->operationBounds());
        }
    };
    if (select) {
        for (const auto& graphic : working)
            change(graphic);
        return;
    }
    for (const std::size_t position : selectedPositions())
        change(working[position]);
}

bool GraphicCanvasView::isInfinityDuplicateMode(const std::optional<ZAMGraphicList>& graphics) const
{
    const ZAMGraphicList& list = graphics ? *graphics : workingGraphics();
    bool anySelected = false;
    for (const auto& graphic : list) {
        if (!graphic->isSelected())
            continue;
        anySelected = true;
        if (!graphic->isInfinityDuplicate())
            return false;
    }
    return anySelected;
}

// ==== Text editing ===================================================================================

bool GraphicCanvasView::startEditTextGraphic(const std::shared_ptr<ZAMGraphic>& text)
{
    const auto editedText = std::dynamic_pointer_cast<ZAMText>(text);
    if (m_editingTextGraphic || !editedText)
        return false;
    beginOperation();
    std::unique_ptr<ZAMTextView> view = editedText->newEditingViewWithSuperviewBounds(bounds());
    if (!view) {
        endOperation();
        return false;
    }
    // The view lies over the object's pixels: the canvas window shows the page at the draw scale.
    view->setDrawScale(m_mainWindowController ? m_mainWindowController->drawScale() : 1.0);
    m_editingTextGraphic = text;
    m_textEditView = view.get();
    m_textEditWindow = std::make_unique<ZAMTextEditWindow>(
        *this, std::move(view), [this] { setNeedsDisplayForEditingViewFrameChange(); });
    if (m_mainWindowController)
        m_mainWindowController->resetWindowLayer();
    m_savePenMode = m_services->penMode();
    m_services->setMouseMode(true);
    m_services->showTextToolWindow(*this);
    m_services->showKeyboardWindowForEditText(*m_textEditView);
    // The text window takes the keyboard from the canvas window's parent.
    m_textEditWindow->makeKeyWithEditingView();
    setNeedsDisplayInRect(text->operationBounds());
    return true;
}

void GraphicCanvasView::setNeedsDisplayForEditingViewFrameChange()
{
    if (!m_textEditView || !m_editingTextGraphic)
        return;
    const Rect frame = static_cast<ZAMTextView*>(m_textEditView.data())->frame();
    setNeedsDisplayInRect(frame.unionWith(m_editingTextGraphic->bounds()));
}

void GraphicCanvasView::endEditTextGraphic(bool hideSystemCursor)
{
    m_isCreatingText = false;
    if (!m_textEditView || !m_editingTextGraphic)
        return;
    const bool viewHadFocus = m_textEditView->hasFocus();
    auto* view = static_cast<ZAMTextView*>(m_textEditView.data());
    const auto text = std::static_pointer_cast<ZAMText>(m_editingTextGraphic);
    text->finalizeEditingView(*view);
    // A text of spaces, tabs and line breaks only is removed.
    const std::string characters = text->contents().string();
    if (characters.find_first_not_of(" \t\n\r") == std::string::npos)
        removeFromWorkingArray(m_editingTextGraphic.get());
    m_editingTextGraphic.reset();
    m_textEditView = nullptr;
    endOperation();
    setNeedsDisplay();
    m_textEditWindow.reset();
    if (viewHadFocus)
        setFocus(Qt::OtherFocusReason);
    m_services->closeTextToolWindow();
    m_services->closeKeyboardWindow();
    // Typing took the system mouse's click mode (a clear canvas lets presses through): the canvas
    // takes presses again as before the text, then the pens get their mode back.
    if (m_savePenMode != 0)
        m_services->setMouseMode(false);
    m_services->setPenMode(m_savePenMode, hideSystemCursor);
    // The key text window went: the window set is stacked and the key window chosen again, as at the
    // start, before the desktop gives the focus (and the top of the stack) to a window of its choice.
    if (m_mainWindowController)
        m_mainWindowController->resetWindowLayer();
}

// ==== Magnifier area =================================================================================

void GraphicCanvasView::setMagnifierBounds(Point fromPoint, Point toPoint)
{
    Rect rect(std::min(fromPoint.x, toPoint.x), std::min(fromPoint.y, toPoint.y), std::fabs(fromPoint.x - toPoint.x),
        std::fabs(fromPoint.y - toPoint.y));
    rect.size.width = std::max(rect.size.width, kMagnifierMinimumSide);
    rect.size.height = std::max(rect.size.height, kMagnifierMinimumSide);
    // The canvas's own area, in page units.
    const Rect frame = bounds();
    if (rect.origin.x >= frame.maxX())
        rect.origin.x -= 1.0;
    if (rect.origin.y >= frame.maxY())
        rect.origin.y -= 1.0;
    rect = rect.intersectionWith(frame);
    if (rect.size.width < kMagnifierMinimumSide) {
        rect.size.width = kMagnifierMinimumSide;
        if (rect.origin.x != 0.0)
            rect.origin.x -= kMagnifierMinimumSide;
    }
    if (rect.size.height < kMagnifierMinimumSide) {
        rect.size.height = kMagnifierMinimumSide;
        if (rect.origin.y != 0.0)
            rect.origin.y -= kMagnifierMinimumSide;
    }
    const platform::Size screen = m_services->screenFrame().size;
    const double maxWidth = screen.width * kMagnifierScreenShare;
    const double maxHeight = screen.height * kMagnifierScreenShare;
    if (rect.size.width > maxWidth) {
        rect.origin.x += (rect.size.width - maxWidth) / 2.0;
        rect.size.width = maxWidth;
    }
    if (rect.size.height > maxHeight) {
        rect.origin.y += (rect.size.height - maxHeight) / 2.0;
        rect.size.height = maxHeight;
    }
    m_magnifierBounds = rect;
    m_magnifierFrom = fromPoint;
}

Rect GraphicCanvasView::rectOriginLowerleftToUpperleft(const Rect& rect) const
{
    const double height = m_services->screenFrame().height();
    return Rect(rect.minX(), height - rect.minY() - rect.height(), rect.width(), rect.height());
}

Rect GraphicCanvasView::getCaptureArea() const
{
    return rectOriginLowerleftToUpperleft(convertRectToScreen(m_magnifierBounds));
}

Rect GraphicCanvasView::getCaptureAreaScreen() const
{
    const platform::Window* canvasWindow = window();
    if (isCameraAnnotation() && canvasWindow)
        return m_services->screenFrameHoldingWindow(canvasWindow->frame());
    return m_services->screenFrame();
}

// ==== Spatial index ==================================================================================

void GraphicCanvasView::ensureSpatialIndex() const
{
    const ZAMGraphicList& list = workingGraphics();
    const ZAMGraphic* front = list.empty() ? nullptr : list.front().get();
    const ZAMGraphic* back = list.empty() ? nullptr : list.back().get();
    if (m_spatialIndexList == &list && m_spatialIndexSize == list.size() && m_spatialIndexFront == front &&
        m_spatialIndexBack == back)
        return;
    m_spatialIndex.build(list);
    m_spatialIndexSelected.clear();
    for (std::size_t position = 0; position < list.size(); ++position)
        if (list[position]->isSelected())
            m_spatialIndexSelected.push_back(position);
    m_spatialIndexList = &list;
    m_spatialIndexSize = list.size();
    m_spatialIndexFront = front;
    m_spatialIndexBack = back;
}

std::vector<std::size_t> GraphicCanvasView::candidatesInRect(const Rect& rect) const
{
    ensureSpatialIndex();
    return m_spatialIndex.candidates(rect);
}

std::vector<std::size_t> GraphicCanvasView::selectedPositions() const
{
    ensureSpatialIndex();
    return m_spatialIndexSelected;
}
