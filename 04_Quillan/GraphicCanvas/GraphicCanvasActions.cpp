// The actions the canvas answers as the target of menus and key equivalents, and which of them
// are enabled now. Actions are named by their selectors ("copy:"); the ones the canvas does not
// run itself go to the document, the edit-window controller, the main tool bar or its tool box.

#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMText.h"

#include "platform/ui/Window.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

using CanvasAction = std::function<void(GraphicCanvasView&, int tag)>;

// Built once on first use. The tag matters to the stroke width entry alone; the other entries drop
// it.
const std::map<std::string_view, CanvasAction>& canvasActions()
{
    static const std::map<std::string_view, CanvasAction> actions {
        {"undo:", [](GraphicCanvasView& canvas, int) { canvas.undo(); }},
        {"redo:", [](GraphicCanvasView& canvas, int) { canvas.redo(); }},
        {"copy:", [](GraphicCanvasView& canvas, int) { canvas.copy(); }},
        {"paste:", [](GraphicCanvasView& canvas, int) { canvas.paste(); }},
        {"duplicate:", [](GraphicCanvasView& canvas, int) { canvas.duplicate(); }},
        {"edit:", [](GraphicCanvasView& canvas, int) { canvas.edit(); }},
        {"grouping:", [](GraphicCanvasView& canvas, int) { canvas.grouping(); }},
        {"ungrouping:", [](GraphicCanvasView& canvas, int) { canvas.ungrouping(); }},
        {"front:", [](GraphicCanvasView& canvas, int) { canvas.front(); }},
        {"back:", [](GraphicCanvasView& canvas, int) { canvas.back(); }},
        {"forward:", [](GraphicCanvasView& canvas, int) { canvas.forward(); }},
        {"backward:", [](GraphicCanvasView& canvas, int) { canvas.backward(); }},
        {"delete:", [](GraphicCanvasView& canvas, int) { canvas.deleteSelection(); }},
        {"infinityDuplicate:", [](GraphicCanvasView& canvas, int) { canvas.infinityDuplicate(); }},
        {"infinityDuplicateExit:", [](GraphicCanvasView& canvas, int) { canvas.infinityDuplicateExit(); }},
        {"changeDiagramStrokeWidth:", [](GraphicCanvasView& canvas, int tag) { canvas.changeDiagramStrokeWidth(tag); }},
        {"selectAll:", [](GraphicCanvasView& canvas, int) { canvas.selectAll(); }},
        {"unselectAll:", [](GraphicCanvasView& canvas, int) { canvas.unselectAll(); }},
    };
    return actions;
}

// Actions passed on under another selector: to the edit-window controller, the tool box panel or
// the main tool bar.
const std::map<std::string_view, std::string_view>& editWindowActions()
{
    static const std::map<std::string_view, std::string_view> actions {{"pageList:", "pageListOpenButton:"},
        {"newPage:", "newPageButton:"}, {"dupPage:", "duplicatePageButton:"}, {"delPage:", "deletePageButton:"},
        {"insertImage:", "insertImageButton:"}, {"selectBackground:", "selectBGButton:"}};
    return actions;
}

// Keys are the selectors the canvas receives, values the ones the tool box answers to;
// performAction passes on the value.
const std::map<std::string_view, std::string_view>& toolBoxActions()
{
    static const std::map<std::string_view, std::string_view> actions {{"openDocument:", "fileOpenButton:"},
        {"exportDocument:", "exportButton:"}, {"print:", "printButton:"}, {"keyboard:", "screenKeyboardButton:"},
        {"spotlight:", "spotlightButton:"}, {"shade:", "shadeButton:"}, {"magnifier:", "magnifierButton:"},
        {"camera:", "cameraButton:"}};
    return actions;
}

const std::map<std::string_view, std::string_view>& toolBarActions()
{
    static const std::map<std::string_view, std::string_view> actions {{"fullscreenCapture:", "fullscreenCapture:"},
        {"selectAreaCapture:", "selectAreaCapture:"}, {"pageUp:", "pageUpButton:"}, {"pageDown:", "pageDownButton:"}};
    return actions;
}

} // namespace

// Tries the canvas table first, then the three forwarding tables, then the actions whose target
// depends on the canvas mode. The result says whether the name is known, not whether something
// happened: a known action with no receiver still returns true, and false is left for unknown
// names.
bool GraphicCanvasView::performAction(std::string_view action, int tag)
{
    if (const auto found = canvasActions().find(action); found != canvasActions().end()) {
        found->second(*this, tag);
        return true;
    }
    if (const auto found = editWindowActions().find(action); found != editWindowActions().end()) {
        // Without a main window controller the action is dropped but still counts as handled.
        if (m_mainWindowController)
            m_mainWindowController->editWindowAction(found->second);
        return true;
    }
    if (const auto found = toolBoxActions().find(action); found != toolBoxActions().end()) {
        m_services->toolBoxAction(found->second);
        return true;
    }
    if (const auto found = toolBarActions().find(action); found != toolBarActions().end()) {
        m_services->toolBarAction(found->second);
        return true;
    }
    // Null when the canvas is in no window or its window has no parent; performMiniaturize: checks
    // for this before using it.
    platform::Window* parent = window() ? window()->parentWindow() : nullptr;
    if (action == "newDocument:") {
        m_services->newWhiteboardDocument();
    } else if (action == "saveDocument:" || action == "saveDocumentAs:" || action == "runPageLayout:") {
        // A camera annotation canvas sends these to the current document window; otherwise they go
        // to this canvas's own controller, under the same selector.
        if (isCameraAnnotation())
            m_services->currentDocumentWindowAction(action);
        else if (m_mainWindowController)
            m_mainWindowController->editWindowAction(action);
    } else if (action == "zoom:") {
        // In the other operating modes zoom: is accepted and does nothing.
        if (operatingMode() == 2)
            m_services->toolBarAction("whiteboardFullscreen:");
    } else if (action == "performMiniaturize:") {
        // The annotation case acts on the parent window directly. The second condition repeats the
        // mode test so that an annotation canvas without a parent does not fall through to the
        // controller.
        if (isCameraAnnotation() && parent)
            parent->miniaturize();
        else if (!isCameraAnnotation() && m_mainWindowController)
            m_mainWindowController->editWindowAction("performMiniaturize:");
    } else if (action == "performZoom:") {
        // The selector changes with the receiver: zoom: for the camera window, performWindowZoom:
        // for the edit window.
        if (isCameraAnnotation())
            m_services->cameraWindowAction("zoom:");
        else if (m_mainWindowController)
            m_mainWindowController->editWindowAction("performWindowZoom:");
    } else {
        return false;
    }
    return true;
}

// Answers from the present state of selection, document, pasteboard and windows and changes none
// of them. Each branch returns for its own actions, so a new action that needs a condition must be
// given a branch before the final return, which enables everything else.
bool GraphicCanvasView::validateUserInterfaceItem(std::string_view action, int) const
{
    const ZAMGraphicList& graphics = workingGraphics();
    const auto selectedCount =
        std::count_if(graphics.begin(), graphics.end(), [](const auto& graphic) { return graphic->isSelected(); });
    ZAMDocument* document = m_mainWindowController ? m_mainWindowController->document() : nullptr;
    // False also when there is no controller or no document, which disables all actions that need
    // a whiteboard.
    const bool whiteboard = document && document->docType() == ZAMDocumentTypeWhiteboard;
    const auto ownerSelectedWithMark = [&](bool marked) {
        // The endless-duplicate items follow the object whose menu is open, not the whole
        // selection. For a selected owner exactly one of the two is enabled: infinityDuplicate:
        // while it is unmarked, infinityDuplicateExit: once it is marked. Without an owner both
        // are disabled.
        const ZAMGraphic* owner = m_services->graphicMenuOwner();
        return owner && owner->isSelected() && owner->isInfinityDuplicate() == marked;
    };

    if (action == "undo:")
        return canUndo();
    if (action == "redo:")
        return canRedo();
    if (action == "copy:" || action == "paste:") {
        // An open text editor is asked first, matching the order in copy and paste. When it gives
        // no answer, the canvas decides from its selection or the pasteboard.
        if (m_textEditView)
            if (const std::optional<bool> answer = m_services->textEditViewValidates(*m_textEditView, action))
                return *answer;
        return action == "copy:" ? selectedCount > 0 : canPaste();
    }
    if (action == "grouping:")
        return selectedCount >= 2;
    if (action == "ungrouping:")
        return std::any_of(graphics.begin(), graphics.end(), [](const auto& graphic) {
            // One selected group is enough, whatever else is selected, since ungrouping skips the
            // other objects.
            return graphic->isSelected() && dynamic_cast<const ZAMGrouping*>(graphic.get());
        });
    if (action == "edit:") {
        // Exactly one object must be selected, which also guarantees that the search below finds
        // an element to dereference.
        if (selectedCount != 1)
            return false;
        const auto selected =
            std::find_if(graphics.begin(), graphics.end(), [](const auto& graphic) { return graphic->isSelected(); });
        return (*selected)->className() == "ZAMText";
    }
    static const std::vector<std::string_view> whiteboardOnly {
        "zoom:", "pageList:", "newPage:", "dupPage:", "delPage:", "pageUp:", "pageDown:", "selectBackground:"};
    if (std::find(whiteboardOnly.begin(), whiteboardOnly.end(), action) != whiteboardOnly.end())
        return whiteboard;
    if (action == "performMiniaturize:" || action == "performZoom:") {
        const platform::Window* parent = window() ? window()->parentWindow() : nullptr;
        // An annotation canvas needs no whiteboard document here. In both modes a missing parent
        // window counts as not miniaturized.
        if (isCameraAnnotation())
            return !(parent && parent->isMiniaturized());
        return whiteboard && !(parent && parent->isMiniaturized());
    }
    if (action == "infinityDuplicate:")
        return ownerSelectedWithMark(false);
    if (action == "infinityDuplicateExit:")
        return ownerSelectedWithMark(true);
    if (action == "changeDiagramStrokeWidth:") {
        const ZAMGraphic* last = nullptr;
        // Every selected object must be an image, a text or a shape with a stroke width; one of
        // another kind disables the item. After the loop, last is the topmost selected object,
        // because the list runs from bottom to top.
        for (const auto& graphic : graphics) {
            if (!graphic->isSelected())
                continue;
            const bool known = hasDiagramStrokeWidth(*graphic) || dynamic_cast<const ZAMImage*>(graphic.get()) ||
                dynamic_cast<const ZAMText*>(graphic.get());
            if (!known)
                return false;
            last = graphic.get();
        }
        // The topmost selected object must itself have a stroke width: a line above an image
        // enables the item, an image above a line disables it, and so does an empty selection.
        return last && hasDiagramStrokeWidth(*last);
    }
    // Reached by the actions with no condition, such as selectAll: or front:, and also by names
    // that performAction does not know.
    return true;
}
