// The quick tool bar's pages: their matrices, the marking of the owner's choices and the passing
// of a choice to the main tool bar.

#include "04_Quillan/ToolBar/ZAMQuickToolBarPages.h"
#include "04_Quillan/ToolBar/ZAMToolClassNames.h"
#include "04_Quillan/ToolBar/ZAMToolColorNames.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/ToolBar/ZAMPenSettingsPanelController.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarManager.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include <cmath>
#include <limits>
#include <string>

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The rows: colours above, the other choice below; cells of 44 x 36 points.
const Size kCell(44, 36);
// With cells 36 high the lower row takes 2 to 38 and the colour row 42 to 78 of the page's 80
// points.
constexpr double kColorRowY = 42;
constexpr double kLowerRowY = 2;

// The column number is the index into both shape lists and is compared with the pen's
// diagramType(), so the two lists and the kinds have to keep one order.
const char* const kShapeKeys[7] = {"STR_TOOLTIP_LINE", "STR_TOOLTIP_TRIANGLE", "STR_TOOLTIP_RECTANGLE2",
    "STR_TOOLTIP_OVAL", "STR_TOOLTIP_FILL_TRIANGLE", "STR_TOOLTIP_FILL_RECTANGLE2", "STR_TOOLTIP_FILL_OVAL"};
const char* const kShapeNames[7] = {
    "Line", "Triangle", "Rectangle", "Circle", "Triangle_fill", "Rectangle_fill", "Circle_fill"};
// Parts of picture file names, so the spelling has to match the files: column 1 asks for
// Eraser_Midium_Normal_L.png.
const char* const kEraserNames[3] = {"Small", "Midium", "Large"};

// One row centred on the page: six columns are 264 wide and start at (304 - 264) / 2 = 20, three
// are 132 wide and start at 86. Each cell's tag is its column, which selectedColumn reads back.
std::unique_ptr<ZAMMatrix> makeRow(double y, int columns)
{
    const Rect frame((ZAMQuickToolBarPageViewController::kPageWidth - kCell.width * columns) / 2, y,
        kCell.width * columns, kCell.height);
    auto matrix = std::make_unique<ZAMPenSettingsButtonMatrix>(
        frame, 1, columns, kCell, Size(), [] { return std::make_unique<ZAMGraphicThickButtonCell>(); });
    for (int column = 0; column < columns; ++column)
        matrix->cellAtRowColumn(0, column)->tag = column;
    return matrix;
}

// The normal and selected pictures of a cell.
void setPictures(const ZAMToolBarServices& services, ZAMMatrix& matrix, int column, const std::string& stem,
    const char* selected = "Selected")
{
    // The stem PenSettings_Pen_1 gives PenSettings_Pen_1_Normal_L.png and, with the default
    // suffix, PenSettings_Pen_1_Selected_L.png.
    ZAMMatrixButtonCell* cell = matrix.cellAtRowColumn(0, column);
    cell->image = services.imageNamed(stem + "_Normal_L.png");
    cell->alternateImage = services.imageNamed(stem + "_" + selected + "_L.png");
}

// The pen colour cells: the cell whose colour equals the pen's.
void markPenColor(ZAMMatrix& matrix, const ZAMVirtualHIDMouse& pen)
{
    // Colour types 0 to 5 stand in column order. A colour outside them selects nothing, and the
    // row stays as updateSelectedButtton cleared it.
    for (int index = 0; index < 6; ++index)
        if (pen.penColor() == Color::colorWithColorType(index))
            matrix.selectCell(matrix.cellAtRowColumn(0, index));
}

void markWidth(ZAMMatrix& matrix, double size, const double* table, int count)
{
    // The tolerance is so small that for widths of 2 and more only the exact table value matches;
    // a width between two entries marks no cell.
    for (int index = 0; index < count; ++index)
        if (std::fabs(size - table[index]) < kEpsilon)
            matrix.selectCell(matrix.cellAtRowColumn(0, index));
}

} // namespace

// --- Base --------------------------------------------------------------------------------------------------

ZAMQuickToolBarPageViewController::ZAMQuickToolBarPageViewController(ZAMQuickToolBarManager& manager, bool hasColors,
    int lowerColumns, Operation colorOperation, Operation lowerOperation)
    : m_manager(manager), m_view(std::make_unique<ZAMToolBarImageView>())
{
    m_view->setFrame(Rect(0, 0, kPageWidth, kPageHeight));
    // colorOperation is used only here, which is why the eraser page can pass a null one.
    if (hasColors) {
        m_colorMatrix = makeRow(kColorRowY, 6);
        m_colorMatrix->setAction([this, colorOperation](ZAMMatrix& sender) { choice(sender, colorOperation); });
        m_view->addSubview(*m_colorMatrix);
    }
    // Alone on the page the row is centred: (80 - 36) / 2 = 22.
    m_lowerMatrix = makeRow(hasColors ? kLowerRowY : (kPageHeight - kCell.height) / 2, lowerColumns);
    m_lowerMatrix->setAction([this, lowerOperation](ZAMMatrix& sender) { choice(sender, lowerOperation); });
    m_view->addSubview(*m_lowerMatrix);
}

ZAMQuickToolBarPageViewController::~ZAMQuickToolBarPageViewController()
{
    // The base class takes the views apart for all pages: the matrices leave the page view and the
    // page view leaves the bar before the members are destroyed.
    if (m_colorMatrix)
        m_colorMatrix->removeFromSuperview();
    m_lowerMatrix->removeFromSuperview();
    m_view->removeFromSuperview();
}

int ZAMQuickToolBarPageViewController::selectedColumn(const ZAMMatrix* matrix)
{
    // A null matrix counts as nothing selected, so the eraser page's missing colour row can be
    // passed in.
    return matrix && matrix->selectedCell() ? static_cast<int>(matrix->selectedCell()->tag) : -1;
}

void ZAMQuickToolBarPageViewController::selectColumn(ZAMMatrix& matrix, int column)
{
    // A column outside the row, such as -1, leaves the selection as it is.
    if (column >= 0 && column < matrix.numberOfColumns())
        matrix.selectCell(matrix.cellAtRowColumn(0, column));
}

void ZAMQuickToolBarPageViewController::localizeColorCells(const std::array<const char*, 6>& keys)
{
    // Only for pages with a colour row, since the matrix is used without a check.
    for (int index = 0; index < 6; ++index)
        m_colorMatrix->cellAtRowColumn(0, index)->tooltipString = m_manager.services().localizedString(keys[index]);
}

void ZAMQuickToolBarPageViewController::localizeLowerCells(const char* const* keys, int count)
{
    for (int index = 0; index < count && index < m_lowerMatrix->numberOfColumns(); ++index)
        m_lowerMatrix->cellAtRowColumn(0, index)->tooltipString = m_manager.services().localizedString(keys[index]);
}

// Looks the owner up by identity at each call. Without such a pen the old marks stay; with one,
// both rows are cleared first, so a pen with the text tool or no tool class ends up with nothing
// marked.
void ZAMQuickToolBarPageViewController::updateSelectedButtton()
{
    const ZAMVirtualHIDMouse* pen = m_vmouse
        ? dynamic_cast<ZAMVirtualHIDMouse*>(m_manager.services().virtualMouseFromIdentifier(*m_vmouse))
        : nullptr;
    if (!pen)
        return;
    if (m_colorMatrix)
        m_colorMatrix->selectCell(nullptr);
    m_lowerMatrix->selectCell(nullptr);
    const ZAMPenClass penClass = pen->penClass();
    if (penClass.empty() || penClassIsKindOf(penClass, kTextClass))
        return;
    markChoices(*pen);
}

// If pen 7 taps a cell on pen 5's bar, the hand-over makes 7 the owner of this page and closes 7's
// former bar, and only then does the main tool bar carry out the operation. The bar is then looked
// up again by the acting pen, and updateTabView shows what the pen now holds. Without a main tool
// bar the hand-over still stands; without an acting pen nothing happens.
void ZAMQuickToolBarPageViewController::choice(ZAMMatrix& sender, Operation operation)
{
    ZAMToolWindowServices& services = m_manager.services();
    ZAMVirtualHIDMouseInterface* acting = services.virtualHIDMouseWithSender(&sender);
    if (!acting)
        return;
    m_manager.updateQuickToolBarOwner(m_vmouse, ZAMQuickToolBarManager::identity(acting));
    if (ZAMToolBarWindowController* bar = services.toolBar())
        (bar->*operation)(&sender);
    if (ZAMQuickToolBarWindowController* owned = m_manager.getControllerOfSelectedTraget(&sender))
        owned->updateTabView();
}

// --- Pen ---------------------------------------------------------------------------------------------------

ZAMQuickToolBarPenViewController::ZAMQuickToolBarPenViewController(ZAMQuickToolBarManager& manager)
    : ZAMQuickToolBarPageViewController(manager, true, 6, &ZAMToolBarWindowController::penColorButtonControls,
          &ZAMToolBarWindowController::penWidthButtonControls)
{
    const ZAMToolBarServices& services = manager.services();
    for (int index = 0; index < 6; ++index) {
        setPictures(services, *colorMatrix(), index, std::string("ToolBar_Color_") + kPenColorNames[index]);
        setPictures(services, *lowerMatrix(), index, "PenSettings_Pen_" + std::to_string(index + 1));
    }
    localizeColorCells(kPenColorKeys);
    // The page has no owner yet, so this marks nothing; the marks come when the bar has set the
    // owner and runs updateTabView.
    updateSelectedButtton();
}

void ZAMQuickToolBarPenViewController::markChoices(const ZAMVirtualHIDMouse& pen)
{
    // A highlighter colour is not looked for among the pen colours; the colour row then stays
    // unmarked.
    if (!pen.isHighlighterColor())
        markPenColor(*colorMatrix(), pen);
    markWidth(*lowerMatrix(), pen.penSize(), ZAMVirtualHIDMouse::kZAMPenWidthTable.data(), 6);
}

// --- Highlighter -------------------------------------------------------------------------------------------

ZAMQuickToolBarHighlighterViewController::ZAMQuickToolBarHighlighterViewController(ZAMQuickToolBarManager& manager)
    : ZAMQuickToolBarPageViewController(manager, true, 6, &ZAMToolBarWindowController::highlightColorButtonControls,
          &ZAMToolBarWindowController::highlightWidthButtonControls)
{
    const ZAMToolBarServices& services = manager.services();
    for (int index = 0; index < 6; ++index) {
        setPictures(services, *colorMatrix(), index, std::string("ToolBar_Color_") + kHighlighterColorNames[index]);
        setPictures(services, *lowerMatrix(), index, "PenSettings_Highlighter_" + std::to_string(index + 1));
    }
    localizeColorCells(kHighlighterColorKeys);
    updateSelectedButtton();
}

void ZAMQuickToolBarHighlighterViewController::markChoices(const ZAMVirtualHIDMouse& pen)
{
    // An index outside 0 to 5 marks no colour. The widths are matched against the same table as on
    // the pen page.
    selectColumn(*colorMatrix(), Color::indexWithHighlighterColorType(pen.penColor()));
    markWidth(*lowerMatrix(), pen.penSize(), ZAMVirtualHIDMouse::kZAMPenWidthTable.data(), 6);
}

// --- Shapes ------------------------------------------------------------------------------------------------

ZAMQuickToolBarDiagramViewController::ZAMQuickToolBarDiagramViewController(ZAMQuickToolBarManager& manager)
    : ZAMQuickToolBarPageViewController(manager, true, 7, &ZAMToolBarWindowController::diagramColorButtonControls,
          &ZAMToolBarWindowController::diagramButtonControls)
{
    const ZAMToolBarServices& services = manager.services();
    for (int index = 0; index < 6; ++index)
        setPictures(services, *colorMatrix(), index, std::string("ToolBar_Color_") + kPenColorNames[index]);
    // One shape more than there are colours, hence the separate loop.
    for (int index = 0; index < 7; ++index)
        setPictures(services, *lowerMatrix(), index, std::string("PenSettings_Diagram_") + kShapeNames[index]);
    localizeColorCells(kPenColorKeys);
    localizeLowerCells(kShapeKeys, 7);
    updateSelectedButtton();
}

void ZAMQuickToolBarDiagramViewController::markChoices(const ZAMVirtualHIDMouse& pen)
{
    if (!pen.isHighlighterColor())
        markPenColor(*colorMatrix(), pen);
    selectColumn(*lowerMatrix(), pen.diagramType());
}

// --- Eraser ------------------------------------------------------------------------------------------------

ZAMQuickToolBarEraserViewController::ZAMQuickToolBarEraserViewController(ZAMQuickToolBarManager& manager)
    : ZAMQuickToolBarPageViewController(manager, false, 3, nullptr, &ZAMToolBarWindowController::eraserButtonControls)
{
    const ZAMToolBarServices& services = manager.services();
    for (int index = 0; index < 3; ++index)
        setPictures(services, *lowerMatrix(), index, std::string("Eraser_") + kEraserNames[index]);
    updateSelectedButtton();
}

void ZAMQuickToolBarEraserViewController::markChoices(const ZAMVirtualHIDMouse& pen)
{
    // The eraser's width is also read from penSize(), but it is matched against the main tool
    // bar's eraser table.
    markWidth(*lowerMatrix(), pen.penSize(), ZAMToolBarWindowController::kZAMEraserWidthTable.data(), 3);
}
