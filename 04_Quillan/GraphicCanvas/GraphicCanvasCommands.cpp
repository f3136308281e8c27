// The commands of the canvas on its selected objects: pasteboard, duplicates, pictures and pasted
// texts, grouping, stacking, delete, endless-duplicate marks, stroke width, and text editing from
// the menu.

#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/RichText.h"
#include "platform/ui/Pasteboard.h"

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;

namespace {

constexpr int kPasteUsageEvent = 17;
constexpr double kDuplicateOffset = 20.0;
constexpr double kPastedTextWidth = 180.0;
constexpr double kPastedTextHeight = 80.0;
constexpr double kPastedTextFontSize = 20.0;

} // namespace

bool GraphicCanvasView::hasDiagramStrokeWidth(const ZAMGraphic& graphic)
{
    // Images and texts are ruled out before the shapes are tested. The casts also accept classes
    // derived from the listed ones. Menu validation and changeDiagramStrokeWidth share this test,
    // so a new shape has to be added here for both.
    if (dynamic_cast<const ZAMImage*>(&graphic) || dynamic_cast<const ZAMText*>(&graphic))
        return false;
    return dynamic_cast<const ZAMLinePath*>(&graphic) || dynamic_cast<const ZAMCirclePath*>(&graphic) ||
        dynamic_cast<const ZAMTrianglePath*>(&graphic) || dynamic_cast<const ZAMRectanglePath*>(&graphic);
}

namespace {

// Runs the body inside one canvas operation.
template <typename Body>
void inOperation(GraphicCanvasView& canvas, Body&& body)
{
    // A return inside the body leaves only the body, so endOperation still runs. The commands
    // below rely on this when they find nothing to do.
    canvas.beginOperation();
    body();
    canvas.endOperation();
}

} // namespace

ZAMGraphicList GraphicCanvasView::selectedGraphics() const
{
    // Keeps the order of the working list, bottom to top, so data made from it keeps the stacking.
    ZAMGraphicList selected;
    for (const auto& graphic : workingGraphics())
        if (graphic->isSelected())
            selected.push_back(graphic);
    return selected;
}

// ==== Pasteboard =====================================================================================

std::optional<platform::Bytes> GraphicCanvasView::pasteboardDataFromSelectedGraphics() const
{
    const ZAMGraphicList selected = selectedGraphics();
    // No data rather than empty data: copy then leaves the type out and duplicate does nothing.
    if (selected.empty())
        return std::nullopt;
    return ZAMGraphic::pasteboardDataFromGraphics(selected);
}

std::optional<platform::Image> GraphicCanvasView::pasteboardImageFromSelectedGraphics() const
{
    const ZAMGraphicList& graphics = workingGraphics();
    // Searches from the top down. A selected image without contents is passed over and the search
    // goes on below it.
    for (auto graphic = graphics.rbegin(); graphic != graphics.rend(); ++graphic)
        if ((*graphic)->isSelected())
            if (const auto* image = dynamic_cast<const ZAMImage*>(graphic->get()); image && image->contents())
                return image->contents();
    return std::nullopt;
}

void GraphicCanvasView::copy()
{
    // An open text editor gets the command first; the canvas copies its objects only if the editor
    // does not take it.
    if (m_textEditView && m_services->textEditViewAction(*m_textEditView, "copy:"))
        return;
    const std::optional<platform::Image> image = pasteboardImageFromSelectedGraphics();
    const std::optional<platform::Bytes> data = pasteboardDataFromSelectedGraphics();
    // The types are collected first so that one declaration covers both, before any data is set. A
    // selection with a picture offers both forms: the picture for other readers and the object
    // data, which paste prefers.
    std::vector<std::string> types;
    if (image)
        types.push_back(platform::kPasteboardTypeTIFF);
    if (data)
        types.push_back(ZAMGraphicPasteboardType);
    platform::Pasteboard& pasteboard = platform::Pasteboard::generalPasteboard();
    pasteboard.declareTypes(types);
    if (image)
        pasteboard.setData(platform::kPasteboardTypeTIFF, platform::Pasteboard::TIFFRepresentation(*image));
    if (data)
        pasteboard.setData(ZAMGraphicPasteboardType, *data);
}

bool GraphicCanvasView::canPaste() const
{
    // Accepts the same kinds of content that paste tries, so the two must change together.
    const platform::Pasteboard& pasteboard = platform::Pasteboard::generalPasteboard();
    return pasteboard.hasType(ZAMGraphicPasteboardType) || pasteboard.hasType(platform::kPasteboardTypeRTF) ||
        pasteboard.hasType(platform::kPasteboardTypeString) || pasteboard.canMakeImage();
}

void GraphicCanvasView::paste()
{
    if (m_textEditView && m_services->textEditViewAction(*m_textEditView, "paste:"))
        return;
    ZAMGAUsageDataManager::sharedManager().measureControlUsageCountForSingle(kPasteUsageEvent);
    platform::Pasteboard& pasteboard = platform::Pasteboard::generalPasteboard();
    // Object data comes before pictures because copy may write both; taking the picture first
    // would lose the other objects of the selection. These objects are selected as they are added,
    // so this branch needs no selectTopmost.
    if (const std::optional<platform::Bytes> data = pasteboard.dataForType(ZAMGraphicPasteboardType)) {
        addGraphicsFromPasteboardData(*data, kPasteTypePaste);
        return;
    }
    // The picture and text helpers do not select what they add, so the last object of the page,
    // the topmost one, is selected afterwards.
    const auto selectTopmost = [this] {
        const ZAMGraphicList graphics = currentPageGraphics();
        if (!graphics.empty()) {
            graphics.back()->setSelected(true);
            setNeedsDisplayInRect(graphics.back()->operationBounds());
        }
    };
    if (const std::optional<platform::Image> image = pasteboard.image()) {
        addImageWithImage(*image);
        selectTopmost();
        return;
    }
    if (pasteboard.hasType(platform::kPasteboardTypeRTF) || pasteboard.hasType(platform::kPasteboardTypeString)) {
        addTextGraphicFromPasteboard(pasteboard);
        selectTopmost();
    }
}

void GraphicCanvasView::duplicate()
{
    // Uses the pasteboard format to make the copies but never writes to the general pasteboard, so
    // what the user copied earlier stays there.
    if (const std::optional<platform::Bytes> data = pasteboardDataFromSelectedGraphics())
        addGraphicsFromPasteboardData(*data, kPasteTypeDuplicate);
}

void GraphicCanvasView::addGraphicsFromPasteboardData(const platform::Bytes& data, int type)
{
    inOperation(*this, [&] {
        // The old selection is cleared before anything is added, so that only the new objects end
        // up selected.
        for (const auto& graphic : workingGraphics())
            if (graphic->isSelected()) {
                graphic->setSelected(false);
                setNeedsDisplayInRect(graphic->operationBounds());
            }
        const ZAMGraphicList added = ZAMGraphic::graphicsFromPasteboardData(data);
        // One offset serves the whole set, so the objects keep their positions relative to each
        // other. A paste centres them; a duplicate shifts them by 20 in both directions so that it
        // does not cover its source exactly.
        Point offset;
        if (type == kPasteTypePaste)
            offset = pasteDataOffsetFromScreenCenter(added);
        else if (type == kPasteTypeDuplicate)
            offset = Point(kDuplicateOffset, kDuplicateOffset);
        else
            return;
        const double scale = m_mainWindowController ? m_mainWindowController->drawScale() : 1.0;
        for (const auto& graphic : added) {
            graphic->setDrawScale(scale);
            graphic->moveTo(offset);
            graphic->setSelected(true);
            insertIntoWorkingArray(graphic);
            setNeedsDisplayInRect(graphic->operationBounds());
        }
    });
}

platform::Size GraphicCanvasView::documentPageSize() const
{
    ZAMDocument* document = m_mainWindowController ? m_mainWindowController->document() : nullptr;
    // Without a document the canvas's own size stands in for the page.
    return document ? document->pageSize() : bounds().size;
}

Point GraphicCanvasView::pasteDataOffsetFromScreenCenter(const ZAMGraphicList& graphics) const
{
    if (graphics.empty())
        return Point();
    // A temporary group gives the bounds of all objects together; it is not added to the page.
    const Rect bounds = ZAMGrouping(graphics).bounds();
    const Point centre(bounds.midX(), bounds.midY());
    if (isCameraAnnotation()) {
        const Rect frame = m_services->screenFrame();
        return Point(frame.width() / 2 - centre.x, frame.minY() + frame.height() / 2 - centre.y);
    }
    const platform::Size page = documentPageSize();
    // The page centre is rounded down to a whole number, the centre of the objects is not: on a
    // page 1025 wide, objects centred at x = 100 move by 512 - 100 = 412.
    return Point(std::floor(page.width / 2) - centre.x, std::floor(page.height / 2) - centre.y);
}

void GraphicCanvasView::addTextGraphicFromPasteboard(const platform::Pasteboard& pasteboard)
{
    platform::StringAttributes attributes;
    attributes.paragraphStyle.alignment = platform::TextAlignment::Natural;
    attributes.foregroundColor = platform::Color::colorWithColorType(0);
    attributes.font = platform::Font::userFontOfSize(kPastedTextFontSize);
    // Pasted rich text keeps its characters only.
    std::string characters;
    // Rich text is preferred; the plain string is read only when there is no rich text data. If
    // neither yields characters, an empty text object is still added.
    if (const std::optional<platform::Bytes> rtf = pasteboard.dataForType(platform::kPasteboardTypeRTF)) {
        if (const std::optional<platform::AttributedString> read = platform::attributedStringWithRTF(*rtf))
            characters = read->string();
    } else if (const std::optional<std::string> text = pasteboard.string()) {
        characters = *text;
    }
    Rect rect;
    if (isCameraAnnotation()) {
        const Rect frame = m_services->screenFrame();
        rect = Rect(frame.width() / 2 - kPastedTextWidth / 2, frame.minY() + frame.height() / 2 - kPastedTextHeight / 2,
            kPastedTextWidth, kPastedTextHeight);
    } else {
        const platform::Size page = documentPageSize();
        // Centres the fixed 180 x 80 box with a whole-number origin: a page of 1000 x 701 gives x
        // = 410 and y = 310, rounded down from 310.5.
        rect = Rect(std::floor((page.width - kPastedTextWidth) / 2), std::floor((page.height - kPastedTextHeight) / 2),
            kPastedTextWidth, kPastedTextHeight);
    }
    inOperation(*this, [&] {
        auto text = std::make_shared<ZAMText>();
        text->setContents(platform::AttributedString(std::string_view(characters), attributes));
        text->setBounds(rect);
        text->setDrawScale(m_mainWindowController ? m_mainWindowController->drawScale() : 1.0);
        insertIntoWorkingArray(text);
        setNeedsDisplayInRect(text->operationBounds());
    });
}

void GraphicCanvasView::addImageWithImage(const platform::Image& image)
{
    // Selection is left to the caller: paste selects the new picture, while addImageWithURL leaves
    // the selection alone.
    inOperation(*this, [&] {
        auto picture = std::make_shared<ZAMImage>(image, documentPageSize());
        picture->setDrawScale(m_mainWindowController ? m_mainWindowController->drawScale() : 1.0);
        insertIntoWorkingArray(picture);
        setNeedsDisplayInRect(picture->operationBounds());
    });
}

bool GraphicCanvasView::addImageWithURL(const std::filesystem::path& url, platform::Error* error)
{
    const std::optional<platform::Image> image = platform::Image::imageWithContentsOfFile(url);
    // A failed load and a loaded but invalid image are both refused here, before an operation is
    // begun.
    if (!image || !image->isValid()) {
        // Reported to the caller, which shows the picture alert; nothing is added.
        platform::setError(error,
            platform::makeError(
                kGraphicCanvasImageErrorDomain, 0, m_services->localizedString("STR_ALERT_CANNOT_OPEN_IMAGE")));
        return false;
    }
    addImageWithImage(*image);
    return true;
}

// ==== Grouping and stacking ==========================================================================

void GraphicCanvasView::grouping()
{
    inOperation(*this, [&] {
        ZAMGraphicList& working = editWorkingGraphics();
        ZAMGraphicList members;
        std::size_t topmost = 0;
        // Members are gathered from bottom to top, so the group receives them in stacking order,
        // and topmost ends as the index of the highest one.
        for (std::size_t index = 0; index < working.size(); ++index)
            if (working[index]->isSelected()) {
                members.push_back(working[index]);
                topmost = index;
            }
        if (members.size() < 2)
            return;
        // The group is marked only if all its members are. The result is written back to each
        // member, so in a mixed selection the marked members lose their mark.
        const bool marked = std::all_of(
            members.begin(), members.end(), [](const auto& member) { return member->isInfinityDuplicate(); });
        for (const auto& member : members) {
            member->setInfinityDuplicate(marked);
            removeGroupingEntriesOf(member.get());
        }
        auto group = std::make_shared<ZAMGrouping>(members);
        group->setDrawScale(m_mainWindowController ? m_mainWindowController->drawScale() : 1.0);
        group->setSelected(true);
        group->setInfinityDuplicate(marked);
        // Inserted before the members are removed, while topmost is still a valid index. With A
        // and C selected in [A, B, C, D], topmost is 2: the list becomes [A, B, G, C, D] and then
        // [B, G, D], so the group takes the place of its highest member.
        working.insert(working.begin() + static_cast<std::ptrdiff_t>(topmost), group);
        std::erase_if(working,
            [&](const auto& graphic) { return std::find(members.begin(), members.end(), graphic) != members.end(); });
        setNeedsDisplay();
    });
}

void GraphicCanvasView::ungrouping()
{
    inOperation(*this, [&] {
        ZAMGraphicList& working = editWorkingGraphics();
        // Going downward, replacing a group by several children does not shift the entries still
        // to be visited. The children are not visited either, so a group inside a group stays
        // whole and one command undoes one level.
        for (std::size_t index = working.size(); index-- > 0;) {
            auto* group = dynamic_cast<ZAMGrouping*>(working[index].get());
            if (!group || !group->isSelected())
                continue;
            // Taken while the group still holds its children, because it is needed for the redraw
            // after the group is gone.
            const Rect before = group->operationBounds();
            const bool marked = group->isInfinityDuplicate();
            std::optional<ZAMGraphicList> children = group->ungrouping();
            // A group that gives no children back stays in the list unchanged.
            if (!children)
                continue;
            removeGroupingEntriesOf(group);
            for (const auto& child : *children) {
                child->setSelected(true);
                // The children take over the group's mark, just as grouping made the marks of its
                // members uniform.
                child->setInfinityDuplicate(marked);
            }
            // The erase may release the last reference to the group, so the group pointer must not
            // be used after it. The children go in at the same index: [A, G, D] with B and C in G
            // becomes [A, B, C, D].
            working.erase(working.begin() + static_cast<std::ptrdiff_t>(index));
            working.insert(working.begin() + static_cast<std::ptrdiff_t>(index), children->begin(), children->end());
            setNeedsDisplayInRect(before);
        }
    });
}

void GraphicCanvasView::restackSelection(StackingCommand command)
{
    inOperation(*this, [&] {
        ZAMGraphicList& working = editWorkingGraphics();
        ZAMGraphicList selected;
        ZAMGraphicList others;
        std::size_t lowest = working.size();
        std::size_t highest = 0;
        // Splits the list in two, keeping the order within each part. The selection is put back as
        // one block, so selected objects that were apart become neighbours. lowest and highest are
        // indexes into the full list, while insertAt counts positions in others.
        for (std::size_t index = 0; index < working.size(); ++index) {
            if (working[index]->isSelected()) {
                selected.push_back(working[index]);
                lowest = std::min(lowest, index);
                highest = index;
            } else {
                others.push_back(working[index]);
            }
        }
        if (selected.empty())
            return;
        std::size_t insertAt = others.size();
        switch (command) {
        case StackingCommand::Front: insertAt = others.size(); break;
        case StackingCommand::Back: insertAt = 0; break;
        case StackingCommand::Forward: {
            // Everything above the highest selected object is unselected, so others.size() - above
            // is the position just under those objects, and adding 1 passes one of them. With A
            // and B selected in [A, B, C, D], above is 2 and insertAt is 2 - 2 + 1 = 1, giving [C,
            // A, B, D]. With none above, the formula would run one past the end, so that case goes
            // to the top directly.
            const std::size_t above = working.size() - highest - 1;
            insertAt = above <= 1 ? others.size() : others.size() - above + 1;
            break;
        }
        // Everything below the lowest selected object is unselected, so its index is the same in
        // both lists. With C selected in [A, B, C, D], lowest is 2 and insertAt is 1, giving [A,
        // C, B, D]. At 0 the subtraction would wrap around.
        case StackingCommand::Backward: insertAt = lowest == 0 ? 0 : lowest - 1; break;
        }
        others.insert(others.begin() + static_cast<std::ptrdiff_t>(std::min(insertAt, others.size())), selected.begin(),
            selected.end());
        working = std::move(others);
        redrawOperationBounds(selected);
    });
}

void GraphicCanvasView::deleteSelection()
{
    inOperation(*this, [&] {
        ZAMGraphicList& working = editWorkingGraphics();
        // Runs from the top down so that an erase does not shift the indexes still to come. The
        // bounds are marked for redraw first, while the object is still in the list.
        for (std::size_t index = working.size(); index-- > 0;)
            if (working[index]->isSelected()) {
                setNeedsDisplayInRect(working[index]->operationBounds());
                working.erase(working.begin() + static_cast<std::ptrdiff_t>(index));
            }
    });
    resetGroupingGraphic();
}

// ==== Marks and stroke width =========================================================================

void GraphicCanvasView::setInfinityDuplicateOfSelection(bool mark)
{
    bool changed = false;
    for (const auto& graphic : currentPageGraphics())
        if (graphic->isSelected()) {
            // Compared before the new mark is set. Setting a mark that all selected objects
            // already have leaves the document's change count alone.
            changed = changed || graphic->isInfinityDuplicate() != mark;
            graphic->setInfinityDuplicate(mark);
            setNeedsDisplayInRect(graphic->operationBounds());
        }
    // No undo step, but the mark is saved with the object: the document must ask before closing.
    if (!changed || !m_mainWindowController)
        return;
    if (ZAMDocument* document = m_mainWindowController->document())
        document->updateChangeCount(platform::DocumentChangeType::Done);
    m_mainWindowController->noteDocumentDidChange();
}

void GraphicCanvasView::infinityDuplicate()
{
    setInfinityDuplicateOfSelection(true);
}

void GraphicCanvasView::infinityDuplicateExit()
{
    setInfinityDuplicateOfSelection(false);
}

void GraphicCanvasView::changeDiagramStrokeWidth(int tag)
{
    // A tag outside the width table changes nothing.
    if (tag < 0 || tag >= static_cast<int>(ZAMVirtualHIDMouse::kZAMPenWidthTable.size()))
        return;
    inOperation(*this, [&] {
        for (const auto& graphic : workingGraphics())
            if (graphic->isSelected() && hasDiagramStrokeWidth(*graphic)) {
                // Redraws the area both before and after the change: a thinner stroke must clear
                // the edge of the old one, and a thicker one covers more than the old bounds.
                setNeedsDisplayInRect(graphic->operationBounds());
                graphic->setStrokeWidth(ZAMVirtualHIDMouse::kZAMPenWidthTable[static_cast<std::size_t>(tag)]);
                setNeedsDisplayInRect(graphic->operationBounds());
            }
    });
    // Also closes the menu when no selected object had a stroke width; only a tag outside the
    // table returns earlier.
    m_services->closeGraphicMenu();
}

// ==== Text editing from the menu =====================================================================

void GraphicCanvasView::edit()
{
    // A copy of the list, so the loop's iterators stay valid if starting the editor changes the
    // working list.
    const ZAMGraphicList graphics = workingGraphics();
    // From the top down, so the topmost selected text is edited and at most one editor is started.
    // Other selected kinds are passed over, though the menu offers this only for a single selected
    // text.
    for (auto graphic = graphics.rbegin(); graphic != graphics.rend(); ++graphic)
        if ((*graphic)->isSelected() && (*graphic)->className() == "ZAMText") {
            // The text is marked selected again only if editing began; the redraw is requested in
            // either case.
            if (startEditTextGraphic(*graphic))
                (*graphic)->setSelected(true);
            setNeedsDisplay();
            return;
        }
}
