/*
 * Lays out, paints and operates a grid of button cells inside one widget. Painting, hit testing
 * and tooltips all find cells through the same frame arithmetic, so they agree on where a cell
 * lies. A press highlights a cell, a drag keeps the highlight only while it is over that cell, and
 * a release there selects the cell before the action runs. Mouse and pens take separate paths;
 * m_acceptNSEvent, switched by their presses, makes pen drags and releases do nothing after a
 * mouse press.
 */
#include "04_Quillan/Window/ZAMMatrix.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMControlSupport.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <utility>

using platform::Point;
using platform::Rect;

ZAMMatrix::ZAMMatrix(
    const Rect& frame, int rows, int columns, platform::Size cellSize, platform::Size intercellSpacing, CellMaker maker)
    : platform::PenAwareNode(this),
      m_rows(rows),
      m_columns(columns),
      m_cellSize(cellSize),
      m_intercellSpacing(intercellSpacing)
{
    // Row 0 at y 0 is the top row only because y grows downward in a flipped view.
    setFlipped(true);
    setFrame(frame);
    // Cells are stored row by row, the order cellAtRowColumn counts on; a maker is called once for
    // each cell.
    for (int i = 0; i < rows * columns; ++i)
        m_cells.push_back(maker ? maker() : std::make_unique<ZAMMatrixButtonCell>());
    setAcceptNSEvent(true);
}

// The range check keeps a bad index out of the vector and answers nullptr. With 4 columns, row 1,
// column 2 is index 1 * 4 + 2 = 6.
ZAMMatrixButtonCell* ZAMMatrix::cellAtRowColumn(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_cells[static_cast<std::size_t>(row * m_columns + column)].get();
}

// One step is the cell size plus the spacing: cells 20 wide and 4 apart put column 2 at 2 * 24 =
// 48. Nothing is range-checked here.
Rect ZAMMatrix::cellFrameAtRowColumn(int row, int column) const
{
    return Rect(column * (m_cellSize.width + m_intercellSpacing.width),
        row * (m_cellSize.height + m_intercellSpacing.height), m_cellSize.width, m_cellSize.height);
}

// Keeps at most one cell selected; nullptr clears the selection. The action is not run, so code
// can set the choice without triggering it.
void ZAMMatrix::selectCell(ZAMMatrixButtonCell* cell)
{
    // The old cell is cleared first, so selecting the same cell again still leaves its state at 1.
    if (m_selectedCell)
        m_selectedCell->state = 0;
    m_selectedCell = cell;
    if (cell)
        cell->state = 1;
    update();
}

void ZAMMatrix::setEnabled(bool enabled)
{
    m_enabled = enabled;
    for (auto& cell : m_cells)
        cell->enabled = enabled;
    // Qt withholds mouse events from a disabled widget, which the mouse handlers rely on; the pens
    // are stopped by m_enabled in isOperable.
    QWidget::setEnabled(enabled);
    update();
}

QImage ZAMMatrix::picture() const
{
    // Sizes round up so that a fractional edge is not cut off (100.2 gives 101 pixels), and an
    // empty matrix still gets a 1 x 1 image that a painter can open.
    const platform::Size size = bounds().size;
    QImage image(std::max(1, static_cast<int>(std::ceil(size.width))),
        std::max(1, static_cast<int>(std::ceil(size.height))), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing them keeps the gaps between cells transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column) {
            const Rect cellFrame = cellFrameAtRowColumn(row, column);
            painter.drawImage(
                QPointF(cellFrame.minX(), cellFrame.minY()), cellAtRowColumn(row, column)->render(cellFrame.size));
        }
    return image;
}

void ZAMMatrix::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture());
}

Point ZAMMatrix::locationInWindow(Point screenLocation) const
{
    return windowLocationOfScreenPoint(*this, screenLocation);
}

bool ZAMMatrix::isInsideRect(Point windowLocation) const
{
    return bounds().containsPointIncludingEdges(convertPointFromBase(windowLocation));
}

ZAMMatrixButtonCell* ZAMMatrix::cellAtPoint(Point viewLocation) const
{
    // Edges count as inside, so cells without spacing share their border and the earlier one wins:
    // with cells 20 wide, x = 20 belongs to column 0.
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column)
            if (cellFrameAtRowColumn(row, column).containsPointIncludingEdges(viewLocation))
                return cellAtRowColumn(row, column);
    return nullptr;
}

ZAMMatrixButtonCell* ZAMMatrix::cellUnderScreenLocation(Point location) const
{
    return cellAtPoint(convertPointFromScreen(location));
}

bool ZAMMatrix::isOperable() const
{
    // Asked again at each pen event, so a matrix disabled or hidden during a press ignores the
    // drags and the selection that would follow. Without a window the answer is false.
    const platform::Window* owner = window();
    return owner && owner->isVisible() && m_enabled && !isHidden();
}

void ZAMMatrix::sendAction()
{
    if (m_action)
        m_action(*this);
}

// --- System mouse ------------------------------------------------------------------------------------

void ZAMMatrix::mousePressEvent(QMouseEvent* event)
{
    // Forgotten before the checks, so a press that is turned away leaves no old cell for the next
    // move or release.
    m_mousePressedCell = nullptr;
    if (QuillanApplicationClass::penMode() != 0 || event->button() != Qt::LeftButton)
        return;
    setAcceptNSEvent(true);
    m_actionVM = ZAMWeakPen(QuillanApplicationClass::virtualMouseFromNSEvent(
        platformEventOfMouseEvent(*this, *event, platform::EventType::LeftMouseDown)));
    m_mousePressedCell = cellUnderScreenLocation(screenLocationOfMouseEvent(*this, *event));
    if (m_mousePressedCell)
        m_mousePressedCell->highlighted = true;
    update();
}

void ZAMMatrix::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_mousePressedCell)
        return;
    // Leaving the pressed cell drops the highlight and coming back restores it, showing whether a
    // release would count.
    m_mousePressedCell->highlighted =
        cellUnderScreenLocation(screenLocationOfMouseEvent(*this, *event)) == m_mousePressedCell;
    update();
}

void ZAMMatrix::mouseReleaseEvent(QMouseEvent* event)
{
    // The field is emptied before the action runs, so events handled inside the action find no
    // press under way.
    ZAMMatrixButtonCell* pressed = std::exchange(m_mousePressedCell, nullptr);
    if (!pressed)
        return;
    pressed->highlighted = false;
    // The action may delete the matrix; the QPointer turns null then, and the members are left
    // alone.
    const QPointer<ZAMMatrix> alive(this);
    if (cellUnderScreenLocation(screenLocationOfMouseEvent(*this, *event)) == pressed) {
        selectCell(pressed);
        sendAction();
    }
    if (alive) {
        m_actionVM.reset();
        update();
    }
}

// --- Pens --------------------------------------------------------------------------------------------

bool ZAMMatrix::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    return convertRectToScreen(bounds()).containsPointIncludingEdges(location);
}

void ZAMMatrix::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // A pen that some view already tracks is refused, so the matrix does not take over another
    // control's press.
    if (pen.trackingTarget() || !isOperable() || !isInsideRect(locationInWindow(location)) ||
        touchSiblingHasButtonDown(pen))
        return;
    ZAMMatrixButtonCell* cell = cellUnderScreenLocation(location);
    if (cell)
        cell->highlighted = true;
    // A press in a gap stores null: the pen is still tracked, but its release selects nothing.
    pen.setUserData(cell);
    pen.startTracking(this);
    setAcceptNSEvent(false);
    update();
}

void ZAMMatrix::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (m_acceptNSEvent || !isOperable())
        return;
    if (auto* pressed = static_cast<ZAMMatrixButtonCell*>(pen.userData())) {
        pressed->highlighted = cellUnderScreenLocation(location) == pressed;
        update();
    }
}

void ZAMMatrix::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // Tracking ends before the checks below, so the pen is let go even if the matrix was disabled
    // or hidden since the press.
    if (pen.trackingTarget() == this)
        pen.endTracking();
    if (m_acceptNSEvent || !isOperable())
        return;
    m_actionVM = ZAMWeakPen(&pen);
    auto* pressed = static_cast<ZAMMatrixButtonCell*>(pen.userData());
    // Cleared before the action, so the pen carries no cell pointer into whatever the action does
    // or deletes.
    pen.setUserData(nullptr);
    const QPointer<ZAMMatrix> alive(this);
    if (pressed) {
        const bool releasedOn = cellUnderScreenLocation(location) == pressed;
        // A release elsewhere removes the highlight in either kind of matrix; the virtual answer
        // matters only for a release on the pressed cell.
        pressed->highlighted = releasedOn && keepsReleasedCellHighlighted();
        if (releasedOn) {
            selectCell(pressed);
            sendAction();
        }
    }
    if (alive) {
        m_actionVM.reset();
        update();
    }
}

std::optional<std::string> ZAMMatrix::tooltipString(ZAMVirtualHIDMouse&, Point location)
{
    const ZAMMatrixButtonCell* cell = cellUnderScreenLocation(location);
    if (!cell || cell->tooltipString.empty())
        return std::nullopt;
    return cell->tooltipString;
}

bool ZAMMatrix::changeToArrow(ZAMVirtualHIDMouse& pen)
{
    ZAMWindow* owner = zamWindowOfView(*this);
    // The window decides about the arrow; a matrix outside a ZAMWindow answers true.
    return owner ? owner->changeToArrow(pen) : true;
}
