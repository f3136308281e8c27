#pragma once

// A grid of button cells that pens press cell by cell (colour swatches, tool and size choices):
// the cell a pen pressed is kept in that pen's user data from press to release, so several pens
// each hold their own; the release on the same cell selects it and runs the matrix's action with
// actionVM naming the pen. The system mouse operates the matrix only in mouse mode. The view is
// flipped (cell (0, 0) at its top left). Main thread only.

#include "04_Quillan/App/QuillanPenInterfaces.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMWeakPen.h"

#include "platform/ui/PenAwareNode.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class ZAMMatrix : public QWidget,
                  public platform::PenAwareNode,
                  public ZAMVirtualHIDMouseObserving,
                  public ZAMPenActionSender {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    using Action = std::function<void(ZAMMatrix& sender)>;
    using CellMaker = std::function<std::unique_ptr<ZAMMatrixButtonCell>()>;

    // Rows x columns cells of the size, made by the maker (ZAMMatrixButtonCell by
    // default), the spacing between them.
    ZAMMatrix(const platform::Rect& frame, int rows, int columns, platform::Size cellSize,
        platform::Size intercellSpacing = platform::Size(), CellMaker maker = nullptr);

    int numberOfRows() const { return m_rows; }
    int numberOfColumns() const { return m_columns; }
    ZAMMatrixButtonCell* cellAtRowColumn(int row, int column) const;
    // In the matrix's (flipped) coordinates.
    platform::Rect cellFrameAtRowColumn(int row, int column) const;
    platform::Size cellSize() const { return m_cellSize; }
    void setCellSize(platform::Size size)
    {
        m_cellSize = size;
        update();
    }
    ZAMMatrixButtonCell* selectedCell() const { return m_selectedCell; }
    void selectCell(ZAMMatrixButtonCell* cell);
    void setAction(Action action) { m_action = std::move(action); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QImage picture() const;

    bool isAcceptNSEvent() const { return m_acceptNSEvent; }
    void setAcceptNSEvent(bool accept) { m_acceptNSEvent = accept; }
    ZAMVirtualHIDMouseInterface* actionVM() const override { return m_actionVM.get(); }

    // Helpers: a screen point in window coordinates; whether a window point lies in the bounds;
    // the first cell, rows then columns, whose frame holds a point of the view (none).
    platform::Point locationInWindow(platform::Point screenLocation) const;
    bool isInsideRect(platform::Point windowLocation) const;
    ZAMMatrixButtonCell* cellAtPoint(platform::Point viewLocation) const;

    // --- Pen-aware protocol -------------------------------------------------------------------
    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenLeftDrag | TooltipString | ChangeToArrow;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    std::optional<std::string> tooltipString(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    bool changeToArrow(ZAMVirtualHIDMouse& pen) override;

protected:
    // Whether a cell released on stays highlighted when it is selected.
    virtual bool keepsReleasedCellHighlighted() const { return true; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The window is visible and the matrix enabled and shown.
    bool isOperable() const;
    ZAMMatrixButtonCell* cellUnderScreenLocation(platform::Point location) const;
    void sendAction();

    int m_rows;
    int m_columns;
    platform::Size m_cellSize;
    platform::Size m_intercellSpacing;
    std::vector<std::unique_ptr<ZAMMatrixButtonCell>> m_cells;
    ZAMMatrixButtonCell* m_selectedCell = nullptr;
    Action m_action;
    bool m_enabled = true;
    ZAMWeakPen m_actionVM;
    bool m_acceptNSEvent = true;
    // The cell the system mouse pressed.
    ZAMMatrixButtonCell* m_mousePressedCell = nullptr;
};

// The pen settings panel's matrix: a cell released on loses its highlight before it is selected.
class ZAMPenSettingsButtonMatrix : public ZAMMatrix {
public:
    using ZAMMatrix::ZAMMatrix;

protected:
    bool keepsReleasedCellHighlighted() const override { return false; }
};
