#pragma once

// The four pages of a quick tool bar: pen (six colours, six widths), highlighter (six highlighter
// colours, six widths), shapes (six colours, seven shape kinds) and eraser (three widths). Each
// matrix is one row whose column i carries the tag i. A page marks the owner pen's current choices
// and passes a new choice to the main tool bar's tool operation for the pen that made it, which
// takes the bar over first. Layouts are ours (page coordinates, origin bottom left, 304 x 80).
// Main thread only.

#include "04_Quillan/Window/ZAMMatrix.h"
#include "04_Quillan/Window/ZAMPanelViews.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class ZAMQuickToolBarManager;
class ZAMToolBarWindowController;
class ZAMVirtualHIDMouse;

class ZAMQuickToolBarPageViewController {
public:
    static constexpr double kPageWidth = 304.0;
    static constexpr double kPageHeight = 80.0;
    using Operation = void (ZAMToolBarWindowController::*)(ZAMActionSender*);

    virtual ~ZAMQuickToolBarPageViewController();
    ZAMQuickToolBarPageViewController(const ZAMQuickToolBarPageViewController&) = delete;
    ZAMQuickToolBarPageViewController& operator=(const ZAMQuickToolBarPageViewController&) = delete;

    ZAMToolBarImageView& view() const { return *m_view; }
    std::optional<std::int64_t> owner() const { return m_vmouse; }
    void setOwner(std::optional<std::int64_t> owner) { m_vmouse = owner; }
    // The upper and lower matrices; the eraser page has only the lower one.
    ZAMMatrix* colorMatrix() const { return m_colorMatrix.get(); }
    ZAMMatrix* lowerMatrix() const { return m_lowerMatrix.get(); }
    // The column selected in a matrix, -1 for none.
    static int selectedColumn(const ZAMMatrix* matrix);

    // Marks the owner's current choices.
    void updateSelectedButtton();

protected:
    // A page with a colour row of six (none for the eraser) over a row of `lowerColumns` cells.
    ZAMQuickToolBarPageViewController(ZAMQuickToolBarManager& manager, bool hasColors, int lowerColumns,
        Operation colorOperation, Operation lowerOperation);
    ZAMQuickToolBarManager& manager() const { return m_manager; }
    void localizeColorCells(const std::array<const char*, 6>& keys);
    void localizeLowerCells(const char* const* keys, int count);
    // The cells of the owner's choice; the page deselects everything first.
    virtual void markChoices(const ZAMVirtualHIDMouse& pen) = 0;
    static void selectColumn(ZAMMatrix& matrix, int column);
    // Algorithms of a choice: the acting pen takes the bar, the operation runs, the bar follows.
    void choice(ZAMMatrix& sender, Operation operation);

private:
    ZAMQuickToolBarManager& m_manager;
    std::unique_ptr<ZAMToolBarImageView> m_view;
    std::unique_ptr<ZAMMatrix> m_colorMatrix;
    std::unique_ptr<ZAMMatrix> m_lowerMatrix;
    std::optional<std::int64_t> m_vmouse;
};

class ZAMQuickToolBarPenViewController : public ZAMQuickToolBarPageViewController {
public:
    explicit ZAMQuickToolBarPenViewController(ZAMQuickToolBarManager& manager);

protected:
    void markChoices(const ZAMVirtualHIDMouse& pen) override;
};

class ZAMQuickToolBarHighlighterViewController : public ZAMQuickToolBarPageViewController {
public:
    explicit ZAMQuickToolBarHighlighterViewController(ZAMQuickToolBarManager& manager);

protected:
    void markChoices(const ZAMVirtualHIDMouse& pen) override;
};

class ZAMQuickToolBarDiagramViewController : public ZAMQuickToolBarPageViewController {
public:
    explicit ZAMQuickToolBarDiagramViewController(ZAMQuickToolBarManager& manager);

protected:
    void markChoices(const ZAMVirtualHIDMouse& pen) override;
};

class ZAMQuickToolBarEraserViewController : public ZAMQuickToolBarPageViewController {
public:
    explicit ZAMQuickToolBarEraserViewController(ZAMQuickToolBarManager& manager);

protected:
    void markChoices(const ZAMVirtualHIDMouse& pen) override;
};
