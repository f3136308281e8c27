// The drawing tools and colours: the tool operations that every tool bar and panel calls with its
// own controls, the bar's drawing-tools, colour, eraser, text and selection buttons, and the
// refreshing of the drawing-tools and colour buttons for the last operating pen.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolClassNames.h"
#include "04_Quillan/ToolBar/ZAMToolColorNames.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMMatrix.h"

using platform::Color;
using platform::Rect;
using namespace ZAMToolBarLayout;

namespace {

// The tool family a pen shows on the drawing-tools button.
enum class Family { None, Highlighter, FreeHand, Shape };

// Sorts the pen into the family that the drawing-tools button can show. The order of the tests
// matters: eraser and text go out first, then colour decides before class, so a shape drawn in a
// highlighter colour counts as Highlighter and not as Shape.
Family familyOf(const ZAMVirtualHIDMouse& pen)
{
    const ZAMPenClass penClass = pen.penClass();
    // An empty class is the selection tool. For it, the eraser and text the callers leave the
    // button's picture and tag alone, so the button keeps showing the last drawing tool.
    if (penClass.empty() || penClassIsKindOf(penClass, kEraserClass) || penClassIsKindOf(penClass, kTextClass))
        return Family::None;
    if (pen.isHighlighterColor())
        return Family::Highlighter;
    if (penClassIsKindOf(penClass, kFreeHandClass))
        return Family::FreeHand;
    return Family::Shape;
}

// Changes ASCII letters only; an empty text or one that starts with anything else comes back as it
// was.
std::string upperFirst(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

} // namespace

// For a matrix the tag is that of its selected cell, for a button that of its own cell. The result
// -1 stands for no tag: no selected cell, a sender of another kind, or null, on which both casts
// fail.
long ZAMToolBarWindowController::getButtonTag(ZAMActionSender* control)
{
    if (const auto* matrix = dynamic_cast<ZAMMatrix*>(control))
        return matrix->selectedCell() ? matrix->selectedCell()->tag : -1;
    if (const auto* made = dynamic_cast<ZAMButton*>(control))
        return made->cell().tag;
    return -1;
}

// An outline and its filled form share one class: 2 and 5 are both ZAMRectanglePath. The class
// alone therefore can't tell them apart; diagramButtonControls adds the fill colour for 4 to 6.
std::optional<std::string> ZAMToolBarWindowController::diagramClassWithIndex(long code)
{
    switch (code) {
    case 0: return "ZAMLinePath";
    case 1:
    case 4: return "ZAMTrianglePath";
    case 2:
    case 5: return "ZAMRectanglePath";
    case 3:
    case 6: return "ZAMCirclePath";
    default: return std::nullopt;
    }
}

// The name part for picture files. Unlike diagramClassWithIndex, codes outside 1 to 6 are not
// refused but give "Line".
std::string ZAMToolBarWindowController::getDiagramString(long code)
{
    switch (code) {
    case 1: return "Triangle";
    case 2: return "Rectangle";
    case 3: return "Circle";
    case 4: return "Triangle_fill";
    case 5: return "Rectangle_fill";
    case 6: return "Circle_fill";
    default: return "Line";
    }
}

// --- Tool operations ---------------------------------------------------------------------------------------

ZAMVirtualHIDMouse* ZAMToolBarWindowController::beginToolOperation(
    ZAMActionSender* sender, bool closeSubPanels, bool unselect)
{
    // Width, shape, eraser, text and selection operations pass false here and leave open the panel
    // their control may sit in; colour operations pass true.
    if (closeSubPanels)
        closeZAMSubPanel();
    prepareChangeTools();
    if (unselect)
        unselectAllWithSender(sender);
    // Null when the sender has no pen or the pen is of another type. Callers must test it before
    // use; the steps above have already run by then.
    return dynamic_cast<ZAMVirtualHIDMouse*>(m_services->virtualHIDMouseWithSender(sender));
}

// The pen has to be recorded first, because updatePenSettingsButton takes its pen from
// lastOperationUser and would otherwise refresh for the previous one.
void ZAMToolBarWindowController::endToolOperation(ZAMVirtualHIDMouse& pen)
{
    m_services->setLastOperationUser(&pen);
    updatePenSettingsButton();
}

// The frame for a change to one tool family. Load and save must belong to the same family, or the
// settings of one would be stored as those of another.
void ZAMToolBarWindowController::changeFamilyTool(ZAMVirtualHIDMouse& pen, void (ZAMVirtualHIDMouse::*load)(),
    void (ZAMVirtualHIDMouse::*save)(), const std::function<void(ZAMVirtualHIDMouse&)>& change)
{
    (pen.*load)();
    // The change falls between load and save: made earlier, the load would replace it; made later,
    // the save would miss it.
    change(pen);
    pen.updateCursorShape();
    (pen.*save)();
}

// Shared by the pen, highlighter and shape colours. The sender's tag is both the palette index and
// the slot of the usage count, and the load pointer also tells whether the family is the shapes,
// whose fill must follow the stroke.
void ZAMToolBarWindowController::colorOperation(ZAMActionSender* sender, void (ZAMVirtualHIDMouse::*load)(),
    void (ZAMVirtualHIDMouse::*save)(), Color (*palette)(long), int usageEvent)
{
    ZAMVirtualHIDMouse* pen = beginToolOperation(sender, true, true);
    if (!pen)
        return;
    const long index = getButtonTag(sender);
    changeFamilyTool(*pen, load, save, [&](ZAMVirtualHIDMouse& changed) {
        const Color color = palette(index);
        changed.setPenColor(color, false);
        // A filled shape keeps its fill in the stroke colour.
        if (load == &ZAMVirtualHIDMouse::setDefaultDiagramSettings && changed.penFillColor())
            changed.setPenFillColor(color, false);
    });
    endToolOperation(*pen);
    m_services->measureControlUsageCount(static_cast<int>(index), usageEvent);
}

// The tag is an index into the pen width table, for example tag 2 takes its third entry. Panels
// stay open, so several widths can be tried in a row.
void ZAMToolBarWindowController::widthOperation(
    ZAMActionSender* sender, void (ZAMVirtualHIDMouse::*load)(), void (ZAMVirtualHIDMouse::*save)())
{
    ZAMVirtualHIDMouse* pen = beginToolOperation(sender, false, true);
    if (!pen)
        return;
    // Tags 6 and above change no tool.
    const long level = getButtonTag(sender);
    // The test for negative values keeps the tag -1 of a sender without a selection from becoming
    // a huge index in the cast. A rejected tag still reaches endToolOperation, so the pen becomes
    // the last operating one anyway.
    if (level >= 0 && level < static_cast<long>(ZAMVirtualHIDMouse::kZAMPenWidthTable.size()))
        changeFamilyTool(*pen, load, save, [level](ZAMVirtualHIDMouse& changed) {
            changed.setPenSize(ZAMVirtualHIDMouse::kZAMPenWidthTable[static_cast<std::size_t>(level)], false);
        });
    endToolOperation(*pen);
}

void ZAMToolBarWindowController::penColorButtonControls(ZAMActionSender* sender)
{
    colorOperation(sender, &ZAMVirtualHIDMouse::setDefaultPenSettings, &ZAMVirtualHIDMouse::backupPenSettings,
        &Color::colorWithColorType, kFuncPenColorEvent);
}

// Highlighters have a palette of their own, so the same tag gives another colour here than in
// penColorButtonControls.
void ZAMToolBarWindowController::highlightColorButtonControls(ZAMActionSender* sender)
{
    colorOperation(sender, &ZAMVirtualHIDMouse::setDefaultHighlightSettings,
        &ZAMVirtualHIDMouse::backupHighlightSettings, &Color::highlighterColorWithColorType,
        kFuncHighlighterColorEvent);
}

// Shapes share the pen's palette but keep their settings separately, so a colour chosen here
// leaves the pen's stored colour alone.
void ZAMToolBarWindowController::diagramColorButtonControls(ZAMActionSender* sender)
{
    colorOperation(sender, &ZAMVirtualHIDMouse::setDefaultDiagramSettings, &ZAMVirtualHIDMouse::backupDiagramSettings,
        &Color::colorWithColorType, kFuncShapeColorEvent);
}

void ZAMToolBarWindowController::penWidthButtonControls(ZAMActionSender* sender)
{
    widthOperation(sender, &ZAMVirtualHIDMouse::setDefaultPenSettings, &ZAMVirtualHIDMouse::backupPenSettings);
}

void ZAMToolBarWindowController::highlightWidthButtonControls(ZAMActionSender* sender)
{
    widthOperation(
        sender, &ZAMVirtualHIDMouse::setDefaultHighlightSettings, &ZAMVirtualHIDMouse::backupHighlightSettings);
}

// Code 5 sets ZAMRectanglePath and a fill in the pen colour; code 2 sets the same class and
// removes the fill.
void ZAMToolBarWindowController::diagramButtonControls(ZAMActionSender* sender)
{
    ZAMVirtualHIDMouse* pen = beginToolOperation(sender, false, true);
    if (!pen)
        return;
    const long code = getButtonTag(sender);
    changeFamilyTool(*pen, &ZAMVirtualHIDMouse::setDefaultDiagramSettings, &ZAMVirtualHIDMouse::backupDiagramSettings,
        [code](ZAMVirtualHIDMouse& changed) {
            changed.setPenClass(diagramClassWithIndex(code).value_or(ZAMPenClass()), false);
            // Outlines must clear the fill explicitly, since the loaded settings may still hold
            // that of an earlier filled shape. The colour is read after the load, so it is the
            // shape family's own.
            changed.setPenFillColor(
                code >= 4 && code <= 6 ? std::optional<Color>(changed.penColor()) : std::nullopt, false);
        });
    endToolOperation(*pen);
}

// Works like widthOperation, but with the eraser's width table and settings.
void ZAMToolBarWindowController::eraserButtonControls(ZAMActionSender* sender)
{
    ZAMVirtualHIDMouse* pen = beginToolOperation(sender, false, true);
    if (!pen)
        return;
    // Only the three eraser widths exist: another tag changes no tool.
    const long level = getButtonTag(sender);
    if (level >= 0 && level < static_cast<long>(kZAMEraserWidthTable.size()))
        changeFamilyTool(*pen, &ZAMVirtualHIDMouse::setDefaultEraserSettings, &ZAMVirtualHIDMouse::backupEraserSettings,
            [level](ZAMVirtualHIDMouse& changed) {
                changed.setPenSize(kZAMEraserWidthTable[static_cast<std::size_t>(level)], false);
            });
    endToolOperation(*pen);
}

void ZAMToolBarWindowController::textButtonControls(ZAMActionSender* sender)
{
    ZAMVirtualHIDMouse* pen = beginToolOperation(sender, false, true);
    if (!pen)
        return;
    // Text has no load and save pair here: the class is set directly on the pen, without
    // changeFamilyTool, and no family's stored settings are written.
    pen->setPenClass(kTextClass, false);
    pen->setPenFixedAspect(false, false);
    pen->updateCursorShape();
    endToolOperation(*pen);
    m_services->measureControlUsageCountForSingle(kFuncTextEvent);
}

// The one tool operation that skips unselectAllWithSender. The empty class set below is what marks
// the selection tool for familyOf and updateButtonState.
void ZAMToolBarWindowController::selectionButtonControls(ZAMActionSender* sender)
{
    ZAMVirtualHIDMouse* pen = beginToolOperation(sender, false, false);
    if (!pen)
        return;
    pen->setPenClass(ZAMPenClass(), false);
    pen->updateCursorShape();
    endToolOperation(*pen);
}

// Gives the pen the settings of the family that the drawing-tools button shows. The sender may be
// the pen itself, as the button methods pass it, or a control whose pen is looked up. Neither the
// last operating pen nor the buttons are updated here; that is left to the caller.
void ZAMToolBarWindowController::drawingToolsButtonControls(ZAMActionSender* sender)
{
    auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(sender);
    if (!pen)
        pen = dynamic_cast<ZAMVirtualHIDMouse*>(m_services->virtualHIDMouseWithSender(sender));
    if (!pen)
        return;
    // The tens digit of the tag is the family, as updatePenSettingsButtonTag writes it: 3 gives 0
    // for the pen, 13 gives 1 for the highlighter, 24 gives 2 for shapes.
    switch (m_drawingToolsButton->cell().tag / 10) {
    case 0: pen->setDefaultPenSettings(); break;
    case 1: pen->setDefaultHighlightSettings(); break;
    default: pen->setDefaultDiagramSettings(); break;
    }
}

// --- Buttons -----------------------------------------------------------------------------------------------

void ZAMToolBarWindowController::toolButtonPreamble(ZAMActionSender* sender, bool closeSubPanels)
{
    if (closeSubPanels)
        closeZAMSubPanel();
    prepareChangeTools();
    unselectAllWithSender(sender);
    // Without a pen for the sender the null argument closes every quick tool bar instead of one.
    m_services->closeQuickToolBarControl(m_services->virtualHIDMouseWithSender(sender));
}

void ZAMToolBarWindowController::drawingToolsButton(ZAMActionSender* sender)
{
    toolButtonPreamble(sender, true);
    // A click that leaves the button off ends here, after the preamble has closed the panels, and
    // the pen keeps its tool.
    if (m_drawingToolsButton->state() != 1)
        return;
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    if (!pen)
        return;
    drawingToolsButtonControls(pen);
    // The pen took another tool (the text or selection tool it had ends): the buttons show it.
    if (auto* acting = dynamic_cast<ZAMVirtualHIDMouse*>(pen))
        endToolOperation(*acting);
    if (m_penSettingsPanelController) {
        m_penSettingsPanelController->updatePanelSize(m_whiteboardToolBarSizeType);
        // A copy of the button's frame, so the shifts below move only the panel's anchor. A
        // horizontal bar shifts it along x by 11 or 8, a vertical one along y by 9 or 7, the
        // larger value for the standard size.
        Rect anchor = button(kDrawingToolsButton)->frame();
        const bool standard = isStandardSize();
        if (isVertical())
            anchor.origin.y += standard ? 9 : 7;
        else
            anchor.origin.x -= standard ? 11 : 8;
        showSubPanel(*m_penSettingsPanelController, anchor);
    }
}

void ZAMToolBarWindowController::colorButton(ZAMActionSender* sender)
{
    toolButtonPreamble(sender, true);
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    if (!pen)
        return;
    drawingToolsButtonControls(pen);
    // The button's tag picks the family, not the pen's present tool. With the eraser or text in
    // hand, a colour click therefore goes to the drawing tool the button still shows.
    switch (m_drawingToolsButton->cell().tag / 10) {
    case 1: highlightColorButtonControls(sender); break;
    case 0: penColorButtonControls(sender); break;
    default: diagramColorButtonControls(sender); break;
    }
}

void ZAMToolBarWindowController::eraserButton(ZAMActionSender* sender)
{
    // Must be read before the preamble, which closes the panels. Read afterwards, it would no
    // longer tell that the panel was open, and a second click would open it again instead of
    // leaving it closed.
    const bool dispFlg = m_eraserPanelController && m_eraserPanelController->isVisible();
    toolButtonPreamble(sender, true);
    if (ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender)) {
        m_services->setLastOperationUser(pen);
        if (!dispFlg && m_eraserPanelController) {
            m_eraserPanelController->updatePanelSize(m_whiteboardToolBarSizeType);
            Rect anchor = button(kEraserButton)->frame();
            // Only a horizontal bar shifts the anchor; on a vertical one the panel lines up with
            // the button's own frame.
            if (!isVertical())
                anchor.origin.x -= isStandardSize() ? 13 : 11;
            showSubPanel(*m_eraserPanelController, anchor);
        }
        updatePenSettingsButton();
    }
    // Counts each click, also one that only closes the panel or finds no pen.
    m_services->measureControlUsageCountForSingle(kFuncEraserEvent);
}

void ZAMToolBarWindowController::textButton(ZAMActionSender* sender)
{
    // A control in the sub-tool-bar panel must not close the panel it belongs to, so the closing
    // is done only for other senders.
    const bool ownPanel = m_services->isSubToolBarControl(sender);
    if (!ownPanel)
        closeZAMSubPanel();
    m_services->closeQuickToolBarControl(m_services->virtualHIDMouseWithSender(sender));
    textButtonControls(sender);
}

// Doesn't go through toolButtonPreamble, which would unselect everything for the sender.
void ZAMToolBarWindowController::selectionButton(ZAMActionSender* sender)
{
    const bool ownPanel = m_services->isSubToolBarControl(sender);
    if (!ownPanel)
        closeZAMSubPanel();
    m_services->closeQuickToolBarControl(m_services->virtualHIDMouseWithSender(sender));
    selectionButtonControls(sender);
}

// --- Refreshing --------------------------------------------------------------------------------------------

void ZAMToolBarWindowController::updatePenSettingsButton()
{
    // With no last operating pen, or one of another type, the buttons stay as they are.
    auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(m_services->lastOperationUser());
    if (!pen)
        return;
    updatePenSettingsButtonImage(*pen);
    updatePenSettingsButtonAlternateImage(*pen);
    updatePenSettingsButtonTag(*pen);
    updateButtonState(*pen);
}

// The drawing-tools button's picture name up to its size letter: the pen's family, its colour or
// shape, and the button state ("_Normal_" or "_Press_").
static std::string drawingToolPictureName(ZAMVirtualHIDMouse& pen, Family family, const char* state)
{
    // A filled triangle, type 4, in the pressed state gives
    // "ToolBar_Diagram_Triangle_fill_Press_"; the caller adds the size letter and ".png".
    if (family == Family::Highlighter)
        return "ToolBar_Highlighter_" + Color::highlighterColorNameWithColor(pen.penColor()).value_or("") + state;
    if (family == Family::FreeHand)
        return "ToolBar_Pen_" + upperFirst(Color::colorNameWithColor(pen.penColor())) + state;
    return "ToolBar_Diagram_" + ZAMToolBarWindowController::getDiagramString(pen.diagramType()) + state;
}

void ZAMToolBarWindowController::updatePenSettingsButtonImage(ZAMVirtualHIDMouse& pen)
{
    const Family family = familyOf(pen);
    if (family == Family::None)
        return;
    const char* size = sizeLetter(isStandardSize());
    const bool highlighter = family == Family::Highlighter;
    m_drawingToolsButton->setImage(picture(drawingToolPictureName(pen, family, "_Normal_") + size + ".png"));
    // The colour buttons change palette with the family: highlighter names and texts for a
    // highlighter, the pen's for freehand and shapes alike.
    const auto& names = highlighter ? kHighlighterColorNames : kPenColorNames;
    const auto& keys = highlighter ? kHighlighterColorKeys : kPenColorKeys;
    // Names and keys are read by button position, so both tables need an entry for each colour
    // button, in the same order as the buttons.
    for (std::size_t index = 0; index < m_colorButtons.size(); ++index) {
        m_colorButtons[index]->setImage(
            picture(std::string("ToolBar_Color_") + names[index] + "_Normal_" + size + ".png"));
        m_colorButtons[index]->setTooltipStringForVM(m_services->localizedString(keys[index]));
    }
}

// The counterpart of updatePenSettingsButtonImage for the "on" pictures: "_Press_" for the
// drawing-tools button, "_Selected_" for the colours. A change to the palette choice has to be
// made in both.
void ZAMToolBarWindowController::updatePenSettingsButtonAlternateImage(ZAMVirtualHIDMouse& pen)
{
    const Family family = familyOf(pen);
    if (family == Family::None)
        return;
    const char* size = sizeLetter(isStandardSize());
    const bool highlighter = family == Family::Highlighter;
    m_drawingToolsButton->setAlternateImage(picture(drawingToolPictureName(pen, family, "_Press_") + size + ".png"));
    const auto& names = highlighter ? kHighlighterColorNames : kPenColorNames;
    for (std::size_t index = 0; index < m_colorButtons.size(); ++index)
        m_colorButtons[index]->setAlternateImage(
            picture(std::string("ToolBar_Color_") + names[index] + "_Selected_" + size + ".png"));
}

// Packs family and detail into one number, which the button methods take apart by dividing by 10.
// A filled circle, type 6, becomes 26. Width levels and shape types must stay below 10, or they
// would run into the next family.
void ZAMToolBarWindowController::updatePenSettingsButtonTag(ZAMVirtualHIDMouse& pen)
{
    switch (familyOf(pen)) {
    case Family::Highlighter: m_drawingToolsButton->cell().tag = 10 + pen.penWidthLevel(); break;
    case Family::FreeHand: m_drawingToolsButton->cell().tag = pen.penWidthLevel(); break;
    case Family::Shape: m_drawingToolsButton->cell().tag = 20 + pen.diagramType(); break;
    case Family::None: break;
    }
}

// All the buttons are cleared first, so at most one of text, eraser, selection and the colours
// ends up on.
void ZAMToolBarWindowController::updateButtonState(ZAMVirtualHIDMouse& pen)
{
    m_textButton->setState(0);
    m_eraserButton->setState(0);
    m_selectionButton->setState(0);
    for (ZAMButton* colour : m_colorButtons)
        colour->setState(0);
    const ZAMPenClass penClass = pen.penClass();
    if (penClass.empty()) {
        m_selectionButton->setState(1);
    } else if (penClassIsKindOf(penClass, kTextClass)) {
        m_textButton->setState(1);
    } else if (penClassIsKindOf(penClass, kEraserClass)) {
        m_eraserButton->setState(1);
    } else {
        // The index has to come from the palette the colour belongs to, matching the pictures the
        // colour buttons show at that time.
        const int index = pen.isHighlighterColor() ? Color::indexWithHighlighterColorType(pen.penColor())
                                                   : Color::indexWithColorType(pen.penColor());
        // A colour without a button of its own leaves all the colour buttons off.
        if (index >= 0 && index < static_cast<int>(m_colorButtons.size()))
            m_colorButtons[static_cast<std::size_t>(index)]->setState(1);
    }
}
