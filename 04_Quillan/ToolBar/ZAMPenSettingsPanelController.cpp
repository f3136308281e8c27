// The pen settings and eraser settings panels and the cells that draw their choices.

#include "04_Quillan/ToolBar/ZAMPenSettingsPanelController.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include <QPainter>

#include <cmath>
#include <limits>
#include <string>

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The panels' frames: window, matrices and cells, standard and small.
struct PenSettingsFrames {
    Size window;
    Rect kinds;
    Size kindCell;
    Rect choices;
    Size choiceCell;
};
// Each matrix is exactly filled by its cells: 3 rows of 40 make the height 120 and 7 columns of 40
// the width 280; in the small set 3 x 32 = 96 and 7 x 32 = 224. Change a cell size and its matrix
// rectangle together.
const PenSettingsFrames kPenSettingsStandard {{360, 138}, {1, 9, 51, 120}, {51, 40}, {71, 9, 280, 120}, {40, 40}};
const PenSettingsFrames kPenSettingsSmall {{287, 110}, {1, 7, 40, 96}, {40, 32}, {55, 7, 224, 96}, {32, 32}};

struct EraserFrames {
    Size window;
    Rect matrix;
    Size cell;
};
const EraserFrames kEraserStandard {{66, 180}, {9, 18, 48, 144}, {48, 48}};
const EraserFrames kEraserSmall {{54, 142}, {8, 14, 38, 114}, {38, 38}};

// Indexed by matrix row, so the order must match kPenKind, kHighlighterKind and kDiagramKind; the
// names are also parts of the picture names.
constexpr std::array<const char*, 3> kKindNames {"Pen", "Highlighter", "Diagram"};
constexpr std::array<const char*, 3> kKindTooltips {
    "STR_TOOLTIP_PEN", "STR_TOOLTIP_HIGHLIGHTER_PEN", "STR_TOOLTIP_SHAPES"};
constexpr std::array<const char*, 7> kShapeTooltips {"STR_TOOLTIP_LINE", "STR_TOOLTIP_TRIANGLE",
    "STR_TOOLTIP_RECTANGLE2", "STR_TOOLTIP_OVAL", "STR_TOOLTIP_FILL_TRIANGLE", "STR_TOOLTIP_FILL_RECTANGLE2",
    "STR_TOOLTIP_FILL_OVAL"};
// The eraser rows, large to small.
constexpr std::array<const char*, 3> kEraserNames {"Large", "Midium", "Small"};

// The row and column of the matrix's selected cell; (-1, -1) for none.
std::pair<int, int> selectedRowColumn(const ZAMMatrix& matrix)
{
    // Cells are compared by address, so the position is found without relying on tags, which
    // repeat from row to row in the choices grid. With no selection the loops find nothing and
    // (-1, -1) results.
    const ZAMMatrixButtonCell* selected = matrix.selectedCell();
    for (int row = 0; row < matrix.numberOfRows(); ++row)
        for (int column = 0; column < matrix.numberOfColumns(); ++column)
            if (selected && matrix.cellAtRowColumn(row, column) == selected)
                return {row, column};
    return {-1, -1};
}

void placeMatrix(ZAMMatrix& matrix, const Rect& frame, Size cell)
{
    matrix.setFrame(frame);
    matrix.setCellSize(cell);
}

} // namespace

// --- Cells -------------------------------------------------------------------------------------------------

void ZAMPenSettingsButtonCell::drawImageWithFrame(QImage& canvas, const Rect& frame) const
{
    const Color background = Color::penSettingsBackgroundColor();
    {
        // The inner block ends this painter before changedStateDrawImage() opens its own: Qt
        // allows only one active painter on an image at a time.
        QPainter painter(&canvas);
        painter.fillRect(Rect(0, frame.minY(), frame.width(), frame.height()).toQRectF(), background.toQColor());
    }
    const Color current = state == 1 ? Color::penSettingsSelectedAreaPressColor() : background;
    const double top = std::trunc(frame.minY());
    const std::optional<platform::Image>& shown = highlighted ? alternateImage : image;
    // The picture is placed right of the bar and ends at the cell's right edge: 11 + 40 = 51, or 8
    // + 32 = 40 when small.
    if (shown && shown->isValid())
        changedStateDrawImage(canvas, *shown, m_small ? Rect(8, top, 32, 32) : Rect(11, top, 40, 40));
    QPainter painter(&canvas);
    painter.fillRect((m_small ? Rect(0, top + 6, 6, 20) : Rect(0, top + 8, 8, 24)).toQRectF(), current.toQColor());
}

void ZAMPenSettingsButtonCell::changedStateDrawImage(
    QImage& canvas, const platform::Image& picture, const Rect& rect) const
{
    QPainter painter(&canvas);
    // Source mode replaces the pixels, alpha included, so transparent parts of the picture do not
    // let the fill beneath show through.
    picture.drawInRect(painter, rect, QPainter::CompositionMode_Source);
}

void ZAMGraphicThickButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    QPainter painter(&canvas);
    painter.fillRect(frame.toQRectF(), Qt::white);
}

void ZAMGraphicThickButtonCell::drawImageWithFrame(QImage& canvas, const Rect& frame) const
{
    // The normal picture is drawn first and stays visible through the transparent parts of the
    // selected one, which is blended over it. A cell without a valid alternate picture keeps its
    // normal look when chosen.
    if (image && image->isValid())
        drawCentredImage(canvas, *image, frame);
    if ((highlighted || state == 1) && alternateImage && alternateImage->isValid())
        changedStateDrawImage(canvas, *alternateImage, frame);
}

void ZAMGraphicThickButtonCell::changedStateDrawImage(
    QImage& canvas, const platform::Image& picture, const Rect& frame) const
{
    QPainter painter(&canvas);
    picture.drawInRect(painter, frame, QPainter::CompositionMode_SourceOver);
}

// --- Pen settings ------------------------------------------------------------------------------------------

ZAMPenSettingsPanelController::ZAMPenSettingsPanelController(ZAMToolBarWindowController& toolBar)
    : ZAMSubToolPanelController(toolBar, kPenSettingsStandard.window)
{
    // The panel's layout: background, tool kinds, choices.
    m_backgroundView = std::make_unique<ZAMPenSettingsBackgroundView>();
    m_backgroundView->setFrame(Rect(Point(), kPenSettingsStandard.window));
    contentView().addSubview(*m_backgroundView);
    m_drawingToolsButton = std::make_unique<ZAMPenSettingsButtonMatrix>(kPenSettingsStandard.kinds, 3, 1,
        kPenSettingsStandard.kindCell, Size(), [] { return std::make_unique<ZAMPenSettingsButtonCell>(); });
    m_drawingTypeButton = std::make_unique<ZAMPenSettingsButtonMatrix>(kPenSettingsStandard.choices, 3, kChoiceColumns,
        kPenSettingsStandard.choiceCell, Size(), [] { return std::make_unique<ZAMGraphicThickButtonCell>(); });
    // The kind cells' tags are the kind constants that drawingToolsButton() switches on; the
    // choice cells' tags repeat 0 to 6 in each row.
    for (int row = 0; row < 3; ++row) {
        m_drawingToolsButton->cellAtRowColumn(row, 0)->tag = row;
        for (int column = 0; column < kChoiceColumns; ++column)
            m_drawingTypeButton->cellAtRowColumn(row, column)->tag = column;
    }
    m_drawingToolsButton->setAction([this](ZAMMatrix& sender) { drawingToolsButton(&sender); });
    m_drawingTypeButton->setAction([this](ZAMMatrix& sender) { drawingTypeButton(&sender); });
    contentView().addSubview(*m_drawingToolsButton);
    contentView().addSubview(*m_drawingTypeButton);

    windowDidLoad();
    localizeControls();
}

ZAMPenSettingsPanelController::~ZAMPenSettingsPanelController()
{
    // Detaches the views while they still exist, since the members owning them are destroyed after
    // this body but before the base class.
    m_drawingTypeButton->removeFromSuperview();
    m_drawingToolsButton->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

void ZAMPenSettingsPanelController::showWindow()
{
    toolBar().button(ZAMToolBarLayout::kDrawingToolsButton)->setState(1);
    ZAMSubToolPanelController::showWindow();
}

void ZAMPenSettingsPanelController::close()
{
    // Visibility must be read before the base class closes the window. Closing a panel that is
    // already hidden leaves the bar's button as it is.
    if (windowObject().window().isVisible())
        toolBar().button(ZAMToolBarLayout::kDrawingToolsButton)->setState(0);
    ZAMSubToolPanelController::close();
}

void ZAMPenSettingsPanelController::updatePanelSize(std::int32_t)
{
    // The size is read once and handed on, so frames, pictures and background agree.
    // updateSelectedButton() comes last and marks the cells from the bar's button.
    const bool small = isSmall();
    updateFrame(small);
    updateButtonsImage(small);
    updateButtonsAlternateImage(small);
    m_backgroundView->setSizeFlg(small);
    updateBackgroundImage(small);
    updateSelectedButton();
}

// Applies the clicked tool kind to the pen behind the sender: its defaults are set, the use is
// counted, and then the bar and this panel are refreshed. A sender that does not resolve to a
// ZAMVirtualHIDMouse changes nothing.
void ZAMPenSettingsPanelController::drawingToolsButton(ZAMActionSender* sender)
{
    auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(services().virtualHIDMouseWithSender(sender));
    if (!pen)
        return;
    services().closeQuickToolBarControl(pen);
    // The highlighter's and the shapes' first colour are counted once per run.
    const auto countFirstColour = [this](bool& already, int colourEvent) {
        // The flag is taken by reference, so the first call sets the member and later calls skip
        // the count for the life of this controller.
        if (!already)
            services().measureControlUsageCount(0, colourEvent);
        already = true;
    };
    const ZAMMatrixButtonCell* selected = m_drawingToolsButton->selectedCell();
    switch (selected ? selected->tag : -1) {
    case kPenKind:
        pen->setDefaultPenSettings();
        services().measureControlUsageCountForSingle(kFuncPenToolEvent);
        break;
    case kHighlighterKind:
        pen->setDefaultHighlightSettings();
        countFirstColour(m_isAlreadySelectHLighter, ZAMToolBarWindowController::kFuncHighlighterColorEvent);
        services().measureControlUsageCountForSingle(kFuncHLighterToolEvent);
        break;
    case kDiagramKind:
        pen->setDefaultDiagramSettings();
        countFirstColour(m_isAlreadySelectDiagram, ZAMToolBarWindowController::kFuncShapeColorEvent);
        services().measureControlUsageCountForSingle(kFuncShapeToolEvent);
        break;
    default: break;
    }
    // The bar's button is updated before updateSelectedButton(), which reads the kind and choice
    // back from that button's tag.
    services().setLastOperationUser(pen);
    toolBar().updatePenSettingsButton();
    updateSelectedButton();
}

void ZAMPenSettingsPanelController::drawingTypeButton(ZAMActionSender* sender)
{
    auto* pen = dynamic_cast<ZAMVirtualHIDMouse*>(services().virtualHIDMouseWithSender(sender));
    if (!pen)
        return;
    services().closeQuickToolBarControl(pen);
    // An empty selection gives (-1, -1), which matches none of the branches below, so just the
    // marks are refreshed.
    const auto [row, column] = selectedRowColumn(*m_drawingTypeButton);
    ZAMToolBarWindowController& bar = toolBar();
    // The last column must be tested first, since in the pen and highlighter rows it is not a
    // width: (0, 6) goes to drawingToolsButtonControls(), (1, 3) to the highlighter widths, and
    // (2, 6) is the seventh shape.
    if ((row == kPenKind || row == kHighlighterKind) && column == kChoiceColumns - 1)
        bar.drawingToolsButtonControls(pen);
    else if (row == kDiagramKind)
        bar.diagramButtonControls(sender);
    else if (row == kHighlighterKind)
        bar.highlightWidthButtonControls(sender);
    else if (row == kPenKind)
        bar.penWidthButtonControls(sender);
    updateSelectedButton();
}

void ZAMPenSettingsPanelController::updateSelectedButton()
{
    // The tag packs both positions as kind * 10 + choice: 23 gives row 2, column 3, the fourth
    // shape. A single decimal digit holds the choice, so a row cannot have more than ten.
    const long tag = toolBar().button(ZAMToolBarLayout::kDrawingToolsButton)->cell().tag;
    const int row = static_cast<int>(tag / 10);
    m_drawingToolsButton->selectCell(m_drawingToolsButton->cellAtRowColumn(row, 0));
    m_drawingTypeButton->selectCell(m_drawingTypeButton->cellAtRowColumn(row, static_cast<int>(tag % 10)));
}

void ZAMPenSettingsPanelController::localizeControls()
{
    for (int row = 0; row < 3; ++row)
        m_drawingToolsButton->cellAtRowColumn(row, 0)->tooltipString =
            services().localizedString(kKindTooltips[static_cast<std::size_t>(row)]);
    // Only the shapes row gets tooltips here. The grid is built with kChoiceColumns columns, the
    // same seven as kShapeTooltips, which keeps the index in range.
    for (int column = 0; column < m_drawingTypeButton->numberOfColumns(); ++column)
        m_drawingTypeButton->cellAtRowColumn(kDiagramKind, column)->tooltipString =
            services().localizedString(kShapeTooltips[static_cast<std::size_t>(column)]);
}

void ZAMPenSettingsPanelController::updateFrame(bool small)
{
    const PenSettingsFrames& frames = small ? kPenSettingsSmall : kPenSettingsStandard;
    setContentSize(frames.window);
    m_backgroundView->setFrame(Rect(Point(), frames.window));
    placeMatrix(*m_drawingToolsButton, frames.kinds, frames.kindCell);
    placeMatrix(*m_drawingTypeButton, frames.choices, frames.choiceCell);
    // The cast holds because the constructor's factory fills this matrix with
    // ZAMPenSettingsButtonCell. The cells need the flag because they draw with fixed offsets for
    // each size.
    for (int row = 0; row < 3; ++row)
        static_cast<ZAMPenSettingsButtonCell*>(m_drawingToolsButton->cellAtRowColumn(row, 0))->setSmall(small);
}

// Loads one state's pictures for both matrices: alternate picks both the cell member that is
// written and the state word in the name. The kinds column says Press where the grid says
// Selected.
void ZAMPenSettingsPanelController::updateButtonPictures(bool small, bool alternate)
{
    const char* size = small ? "S" : "L";
    const auto assign = [alternate](ZAMMatrixButtonCell& cell, std::optional<platform::Image> made) {
        (alternate ? cell.alternateImage : cell.image) = std::move(made);
    };
    const char* kindState = alternate ? "Press" : "Normal";
    for (int row = 0; row < 3; ++row)
        assign(*m_drawingToolsButton->cellAtRowColumn(row, 0),
            picture({"PenSettings", kKindNames[static_cast<std::size_t>(row)], kindState, size}));
    const char* choiceState = alternate ? "Selected" : "Normal";
    // Widths are numbered from 1 in the names: row 1, column 3 in the small selected set asks for
    // PenSettings, Highlighter, 4, Selected, S. The seventh column of these rows gets no picture
    // here, as the loop stops at kWidthColumns.
    for (int row = kPenKind; row <= kHighlighterKind; ++row)
        for (int column = 0; column < kWidthColumns; ++column)
            assign(*m_drawingTypeButton->cellAtRowColumn(row, column),
                picture({"PenSettings", kKindNames[static_cast<std::size_t>(row)], std::to_string(column + 1),
                    choiceState, size}));
    for (int column = 0; column < kChoiceColumns; ++column)
        assign(*m_drawingTypeButton->cellAtRowColumn(kDiagramKind, column),
            picture(
                {"PenSettings", "Diagram", ZAMToolBarWindowController::getDiagramString(column), choiceState, size}));
    m_drawingToolsButton->update();
    m_drawingTypeButton->update();
}

void ZAMPenSettingsPanelController::updateButtonsImage(bool small)
{
    updateButtonPictures(small, false);
}

void ZAMPenSettingsPanelController::updateButtonsAlternateImage(bool small)
{
    updateButtonPictures(small, true);
}

void ZAMPenSettingsPanelController::updateBackgroundImage(bool small)
{
    m_backgroundView->setImage(picture({"PenSettings", "Background", small ? "S" : "L"}));
    m_backgroundView->update();
}

// --- Eraser settings ---------------------------------------------------------------------------------------

ZAMEraserSettingsPanelController::ZAMEraserSettingsPanelController(ZAMToolBarWindowController& toolBar)
    : ZAMSubToolPanelController(toolBar, kEraserStandard.window)
{
    m_backgroundView = std::make_unique<ZAMToolBarImageView>();
    m_backgroundView->setFrame(Rect(Point(), kEraserStandard.window));
    contentView().addSubview(*m_backgroundView);
    m_widthMatrix = std::make_unique<ZAMPenSettingsButtonMatrix>(kEraserStandard.matrix, kRows, 1, kEraserStandard.cell,
        Size(), [] { return std::make_unique<ZAMGraphicThickButtonCell>(); });
    // Row 0 is the largest eraser: its tag is the last index of the width table.
    for (int row = 0; row < kRows; ++row)
        m_widthMatrix->cellAtRowColumn(row, 0)->tag = kRows - 1 - row;
    m_widthMatrix->setAction([this](ZAMMatrix& sender) { widthButton(&sender); });
    contentView().addSubview(*m_widthMatrix);

    windowDidLoad();
}

ZAMEraserSettingsPanelController::~ZAMEraserSettingsPanelController()
{
    m_widthMatrix->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

void ZAMEraserSettingsPanelController::showWindow()
{
    ZAMSubToolPanelController::showWindow();
    // Set after the base call, so isVisible() still answers false while the base class is showing
    // the panel; close() likewise clears it last.
    m_dispFlg = true;
}

void ZAMEraserSettingsPanelController::close()
{
    ZAMSubToolPanelController::close();
    m_dispFlg = false;
}

void ZAMEraserSettingsPanelController::updatePanelSize(std::int32_t)
{
    const bool small = isSmall();
    updateFrame(small);
    updateButtonsImage(small);
    updateSelectedButton();
    updateButtonsAlternateImage(small);
    updateBackgroundImage(small);
}

void ZAMEraserSettingsPanelController::widthButton(ZAMActionSender* sender)
{
    if (services().virtualHIDMouseWithSender(sender))
        toolBar().eraserButtonControls(sender);
}

int ZAMEraserSettingsPanelController::rowOfEraserSize(double size)
{
    const auto& table = ZAMToolBarWindowController::kZAMEraserWidthTable;
    // The tolerance is about 2.2e-16, which in practice asks for an exact match, so the size must
    // be a table value passed on unchanged. Table index 0 gives row 2 and index 2 gives row 0, the
    // same reversal as in the cells' tags.
    for (std::size_t index = 0; index < table.size(); ++index)
        if (std::fabs(size - table[index]) < std::numeric_limits<double>::epsilon())
            return kRows - 1 - static_cast<int>(index);
    return -1;
}

void ZAMEraserSettingsPanelController::updateSelectedButton()
{
    auto* user = dynamic_cast<ZAMVirtualHIDMouse*>(services().lastOperationUser());
    int row = -1;
    if (user) {
        // The eraser settings must be in force before penSize() is read, or the size would be that
        // of the pen's current tool.
        user->setDefaultEraserSettings();
        row = rowOfEraserSize(user->penSize());
    }
    // Row -1 stands for no user or a size outside the table; the lookup is relied on to give no
    // cell for it, which leaves no row marked.
    m_widthMatrix->selectCell(m_widthMatrix->cellAtRowColumn(row, 0));
}

void ZAMEraserSettingsPanelController::updateFrame(bool small)
{
    const EraserFrames& frames = small ? kEraserSmall : kEraserStandard;
    setContentSize(frames.window);
    m_backgroundView->setFrame(Rect(Point(), frames.window));
    placeMatrix(*m_widthMatrix, frames.matrix, frames.cell);
}

void ZAMEraserSettingsPanelController::updateButtonsImage(bool small)
{
    // Row order follows kEraserNames, large at the top, in step with the reversed tags set in the
    // constructor.
    for (int row = 0; row < kRows; ++row)
        m_widthMatrix->cellAtRowColumn(row, 0)->image =
            picture({"Eraser", kEraserNames[static_cast<std::size_t>(row)], "Normal", small ? "S" : "L"});
    m_widthMatrix->update();
}

void ZAMEraserSettingsPanelController::updateButtonsAlternateImage(bool small)
{
    for (int row = 0; row < kRows; ++row)
        m_widthMatrix->cellAtRowColumn(row, 0)->alternateImage =
            picture({"Eraser", kEraserNames[static_cast<std::size_t>(row)], "Selected", small ? "S" : "L"});
    m_widthMatrix->update();
}

void ZAMEraserSettingsPanelController::updateBackgroundImage(bool small)
{
    m_backgroundView->setImage(picture({"Eraser", "Background", small ? "S" : "L"}));
    m_backgroundView->update();
}
