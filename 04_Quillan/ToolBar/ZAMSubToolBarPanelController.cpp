/*
 * Lays out five edit buttons in one of four fixed forms and passes their presses on to the main
 * tool bar. After each forwarded action the panel reads the services again, so the enabled and
 * selected states follow the active document and the last operating pen. The size and direction
 * settings choose both the frames and the picture names, which is why updatePanelSize refreshes
 * everything in one pass; it has to run before the first showing, since the constructor gives the
 * buttons neither frames nor pictures.
 */
#include "04_Quillan/ToolBar/ZAMSubToolBarPanelController.h"
#include "04_Quillan/ToolBar/ZAMToolClassNames.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include <array>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The window and the button origins (text, select, undo, redo, clear) by size and direction.
struct Form {
    Size window;
    double button;
    std::array<Point, 5> origins;
};
// The horizontal margins are equal: 14 + 5 * 32 = 174 leaves 14 of the width 188, and 4 + 32 + 4
// gives the height 40.
const Form kSmallHorizontal {{188, 40}, 32, {{{14, 4}, {46, 4}, {78, 4}, {110, 4}, {142, 4}}}};
const Form kStandardHorizontal {{236, 50}, 40, {{{18, 5}, {58, 5}, {98, 5}, {138, 5}, {178, 5}}}};
// The vertical forms have two columns and three rows, counted from the bottom: text and select are
// on top (y 78), undo and redo in the middle (y 46), and clear is alone at the lower left (y 14).
const Form kSmallVertical {{85, 124}, 32, {{{7, 78}, {46, 78}, {7, 46}, {46, 46}, {7, 14}}}};
const Form kStandardVertical {{107, 156}, 40, {{{9, 98}, {58, 98}, {9, 58}, {58, 58}, {9, 18}}}};

std::unique_ptr<ZAMSubToolBarPanelController>& sharedPanel()
{
    static std::unique_ptr<ZAMSubToolBarPanelController> shared;
    return shared;
}

} // namespace

// The bar counts just for the call that makes the panel; while a panel exists, a call with another
// bar still returns the one tied to the first. The base keeps a reference to its bar, so the panel
// has to be released before that bar goes.
ZAMSubToolBarPanelController& ZAMSubToolBarPanelController::sharedController(ZAMToolBarWindowController& toolBar)
{
    auto& shared = sharedPanel();
    if (!shared)
        shared = std::make_unique<ZAMSubToolBarPanelController>(toolBar);
    return *shared;
}

ZAMSubToolBarPanelController* ZAMSubToolBarPanelController::existingSharedController()
{
    return sharedPanel().get();
}

void ZAMSubToolBarPanelController::releaseSharedController()
{
    sharedPanel().reset();
}

// The standard horizontal size is a starting value that updatePanelSize replaces. The shared
// m_lifetime pointer exists so that the button actions can tell whether the panel is still there.
ZAMSubToolBarPanelController::ZAMSubToolBarPanelController(ZAMToolBarWindowController& toolBar)
    : ZAMSubToolPanelController(toolBar, kStandardHorizontal.window),
      m_lifetime(std::make_shared<ZAMSubToolBarPanelController*>(this))
{
    m_backgroundView = std::make_unique<ZAMToolBarImageView>();
    contentView().addSubview(*m_backgroundView);
    using Action = void (ZAMSubToolBarPanelController::*)(ZAMActionSender*);
    const auto make = [this](std::unique_ptr<ZAMButton>& made, Action method, bool showsState) {
        auto cell = std::make_unique<ZAMToolBarButtonCell>();
        cell->showsStateByChangingBackground = showsState;
        made = std::make_unique<ZAMButton>(std::move(cell));
        // The action holds a weak pointer: once the panel is destroyed the lock fails and a late
        // press does nothing.
        made->setAction([lifetime = std::weak_ptr(m_lifetime), method](ZAMButton& sender) {
            if (const auto self = lifetime.lock())
                ((*self)->*method)(&sender);
        });
        contentView().addSubview(*made);
    };
    make(m_textButton, &ZAMSubToolBarPanelController::textButton, true);
    make(m_selectionButton, &ZAMSubToolBarPanelController::selectionButton, true);
    make(m_undoButton, &ZAMSubToolBarPanelController::undoButton, false);
    make(m_redoButton, &ZAMSubToolBarPanelController::redoButton, false);
    make(m_deleteButton, &ZAMSubToolBarPanelController::deleteButton, false);

    windowDidLoad();
    localizeControls();
}

ZAMSubToolBarPanelController::~ZAMSubToolBarPanelController()
{
    // The buttons and the background leave the content view here, because the window belongs to
    // the base class and outlives these members.
    for (const auto& [made, stem] : picturedButtons())
        made->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

bool ZAMSubToolBarPanelController::isVertical() const
{
    return services().toolbarDirection() == 1;
}

bool ZAMSubToolBarPanelController::isOwnControl(const ZAMActionSender* sender) const
{
    // The sender may be a pointer to another base of the same button, so the button is converted
    // to ZAMActionSender before the comparison. A null sender matches none.
    for (const auto& [made, stem] : picturedButtons())
        if (sender == static_cast<const ZAMActionSender*>(made))
            return true;
    return false;
}

void ZAMSubToolBarPanelController::showWindow()
{
    toolBar().button(ZAMToolBarLayout::kEditToolsButton)->setState(1);
    ZAMSubToolPanelController::showWindow();
}

void ZAMSubToolBarPanelController::close()
{
    // Visibility is tested before the base hides the window; closing a hidden panel leaves the
    // bar's button as it is.
    if (windowObject().window().isVisible())
        toolBar().button(ZAMToolBarLayout::kEditToolsButton)->setState(0);
    ZAMSubToolPanelController::close();
}

void ZAMSubToolBarPanelController::updatePanelSize(std::int32_t)
{
    // For example, tool panel size 0 with tool bar direction 1 gives kSmallVertical: a window of
    // 85 x 124 with buttons of 32 x 32.
    const bool small = isSmall();
    const Form& form =
        isVertical() ? (small ? kSmallVertical : kStandardVertical) : (small ? kSmallHorizontal : kStandardHorizontal);
    setContentSize(form.window);
    m_backgroundView->setFrame(Rect(Point(), form.window));
    // Buttons and origins are paired by index, so picturedButtons and the origins in each Form
    // have to keep the same order.
    const auto buttons = picturedButtons();
    for (std::size_t index = 0; index < buttons.size(); ++index)
        buttons[index].first->setFrame(Rect(form.origins[index], Size(form.button, form.button)));
    updateUndoRedoButton();
    updateButtonsImage();
    updateButtonsAlternateImage();
    updateButtonsDisableImage();
    setupBackgroundImageViews();
    updateSelectedButton();
}

// --- Actions -----------------------------------------------------------------------------------------------

void ZAMSubToolBarPanelController::textButton(ZAMActionSender* sender)
{
    toolBar().textButton(sender);
    updateSelectedButton();
}

void ZAMSubToolBarPanelController::selectionButton(ZAMActionSender* sender)
{
    toolBar().selectionButton(sender);
    updateSelectedButton();
}

void ZAMSubToolBarPanelController::undoButton(ZAMActionSender* sender)
{
    toolBar().undoButton(sender);
    updateUndoRedoButton();
}

void ZAMSubToolBarPanelController::redoButton(ZAMActionSender* sender)
{
    toolBar().redoButton(sender);
    updateUndoRedoButton();
}

void ZAMSubToolBarPanelController::deleteButton(ZAMActionSender* sender)
{
    toolBar().deleteButton(sender);
    updateUndoRedoButton();
}

// --- Refreshing --------------------------------------------------------------------------------------------

void ZAMSubToolBarPanelController::updateUndoRedoButton()
{
    // Undo, redo and clear can each change both answers, so their actions all end here.
    m_undoButton->setEnabled(services().activeCanUndo());
    m_redoButton->setEnabled(services().activeCanRedo());
}

void ZAMSubToolBarPanelController::updateSelectedButton()
{
    // Both go off first, so at most one is on afterwards; without an operating pen both stay off.
    m_textButton->setState(0);
    m_selectionButton->setState(0);
    const auto* pen = dynamic_cast<const ZAMVirtualHIDMouse*>(services().lastOperationUser());
    if (!pen)
        return;
    // A text class or one derived from it lights the text button, and an empty class lights
    // select. A pen holding another tool lights neither.
    const ZAMPenClass penClass = pen->penClass();
    if (penClassIsKindOf(penClass, kTextClass))
        m_textButton->setState(1);
    else if (penClass.empty())
        m_selectionButton->setState(1);
}

void ZAMSubToolBarPanelController::localizeControls()
{
    m_textButton->setTooltipStringForVM(services().localizedString("STR_TOOLTIP_ADD_TEXT"));
    m_selectionButton->setTooltipStringForVM(services().localizedString("STR_TOOLTIP_SELECT"));
    m_undoButton->setTooltipStringForVM(services().localizedString("STR_TOOLTIP_UNDO"));
    m_redoButton->setTooltipStringForVM(services().localizedString("STR_TOOLTIP_REDO"));
    m_deleteButton->setTooltipStringForVM(services().localizedString("STR_TOOLTIP_CLEAR_SCREEN"));
}

std::array<std::pair<ZAMButton*, const char*>, 5> ZAMSubToolBarPanelController::picturedButtons() const
{
    // The second value of each pair is the part of the picture's name that identifies the button.
    // The pointers do not own the buttons.
    return {{{m_textButton.get(), "Text"}, {m_selectionButton.get(), "Select"}, {m_undoButton.get(), "Undo"},
        {m_redoButton.get(), "Redo"}, {m_deleteButton.get(), "ClearAll"}}};
}

void ZAMSubToolBarPanelController::updateButtonsImage()
{
    // With the small size the undo button gets "ToolBar_Undo_Normal_S.png".
    for (const auto& [made, stem] : picturedButtons())
        made->setImage(picture({"ToolBar", stem, "Normal", sizeLetter()}));
}

void ZAMSubToolBarPanelController::updateButtonsAlternateImage()
{
    for (const auto& [made, stem] : picturedButtons())
        made->setAlternateImage(picture({"ToolBar", stem, "Press", sizeLetter()}));
}

void ZAMSubToolBarPanelController::updateButtonsDisableImage()
{
    // Undo and redo are the two buttons that updateUndoRedoButton can disable, so they alone get a
    // disabled picture.
    m_undoButton->setDisableImage(picture({"ToolBar", "Undo", "Disable", sizeLetter()}));
    m_redoButton->setDisableImage(picture({"ToolBar", "Redo", "Disable", sizeLetter()}));
}

void ZAMSubToolBarPanelController::setupBackgroundImageViews()
{
    // The direction is part of the name as well: a vertical panel in the large size uses
    // "ToolBar_BG_SubToolBar_V_L.png".
    m_backgroundView->setImage(picture({"ToolBar", "BG", "SubToolBar", isVertical() ? "V" : "H", sizeLetter()}));
    m_backgroundView->update();
}
