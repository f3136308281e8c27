#pragma once

// The column of page thumbnails beside the whiteboard: one row per page with its thumbnail, the
// shown page framed and carrying the new, duplicate and delete buttons. A pen (or the system
// mouse) taps a thumbnail to show its page, drags a thumbnail to move the page in the order (the
// list scrolls by itself while the dragged page is held near its top or bottom edge), and drags
// beside the thumbnails to scroll the list.
//
// The view is flipped (origin top left); its rows start 38 points below its top. Pen locations
// are screen coordinates (origin bottom left, y up). The system mouse runs the same gesture
// through Qt's implicit grab of the pressed widget. Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/PenAwareNode.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ZAMPageListView;

// The data source of the list.
class ZAMPageListViewDelegate {
public:
    virtual ~ZAMPageListViewDelegate() = default;
    virtual platform::Image thumbnailImageAtPage(std::int64_t page) = 0;
    virtual std::int64_t selectedPage() = 0;
    virtual void selectPage(std::int64_t page) = 0;
    virtual std::int64_t numberOfPagesInListView(ZAMPageListView& view) = 0;
    // Moves the source page so that it lands before the page now at the insertion index (the
    // count means the end).
    virtual void pageShouldReplaceTo(std::int64_t source, std::int64_t insertion) = 0;
    // The list shows the page under a tap.
    virtual void scrollToCurrentPageVisible() = 0;
};

// Draws one row: the thumbnail centred and raised by 7 points, framed 3 points wide.
class ZAMThumbnailButtonCell {
public:
    // The cell becomes (w + 20) x (max(h, 100) + 30).
    void setThumbnailSize(platform::Size size);
    platform::Size thumbnailSize() const { return m_thumbnailSize; }
    platform::Size cellSize() const { return m_cellSize; }
    platform::Rect rectOfThumbnailThumbnailSize(platform::Size thumbnail, const platform::Rect& frame) const;
    bool pointInThumbnailFrameViewRow(platform::Point point, const platform::Rect& frame) const;
    // Nothing for a negative row. The selected row has the list place its buttons.
    void drawWithFrameInViewRow(
        QPainter& painter, const platform::Rect& frame, ZAMPageListView& view, std::int64_t row);
    void drawImageWithFrameInView(QPainter& painter, const platform::Image& image, const platform::Rect& frame) const;

private:
    platform::Size m_thumbnailSize;
    platform::Size m_cellSize;
};

// The half-transparent picture of a row that follows the pen while a page is dragged.
class ZAMDragWindow {
public:
    static constexpr int kLevel = 1998;
    explicit ZAMDragWindow(const platform::Image& image);
    ~ZAMDragWindow();
    ZAMDragWindow(const ZAMDragWindow&) = delete;
    ZAMDragWindow& operator=(const ZAMDragWindow&) = delete;

    // The grabbed point of the row, in its flipped coordinates, that stays under the pen.
    void setHotSpot(platform::Point hotSpot) { m_hotSpot = hotSpot; }
    platform::Point hotSpot() const { return m_hotSpot; }
    void moveTo(platform::Point screenPoint);
    platform::Window& window() const { return *m_window; }

private:
    std::shared_ptr<platform::Window> m_window;
    std::unique_ptr<QWidget> m_imageView;
    platform::Point m_hotSpot;
};

class ZAMPageListView : public QWidget, public platform::PenAwareNode, public ZAMVirtualHIDMouseObserving {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;

    static constexpr double kTopMargin = 38.0;
    static constexpr double kDragThreshold = 10.0;
    static constexpr double kAutoScrollZone = 20.0;
    static constexpr std::chrono::milliseconds kAutoScrollInterval {100};
    static constexpr std::uint64_t kMaxPages = 999;

    enum HitPart : std::int32_t {
        kHitNothing = 0,
        kHitThumbnail = 1,
        kHitDragging = 2,
        kHitBeside = 3,
        kHitScrolling = 4,
    };

    // What the list calls on outside itself: the edit window's page commands behind its buttons,
    // the page count that limits new pages, the panels a pen-down closes, and the scroll view.
    struct Environment {
        std::function<void(ZAMButton&)> newPage;
        std::function<void(ZAMButton&)> duplicatePage;
        std::function<void(ZAMButton&)> deletePage;
        std::function<std::uint64_t()> whiteboardPageCount;
        std::function<void()> closePanels;
        // Whether the system mouse is left to the pens (pen mode other than 0, application active).
        std::function<bool()> systemMouseIgnored;
    };
    // The scroll view around the list, as the list uses it.
    class Scrolling {
    public:
        virtual ~Scrolling() = default;
        // The visible part of the list in its own coordinates; its origin is the scroll position.
        virtual platform::Rect documentVisibleRect() const = 0;
        // Scrolls so that the list's point is the visible origin (kept inside the list).
        virtual void scrollToPoint(platform::Point point) = 0;
        // The scroll view's frame on the screen.
        virtual platform::Rect frameOnScreen() const = 0;
    };

    // Builds the edit buttons and their tooltips.
    explicit ZAMPageListView(const platform::Rect& frame, Environment environment = {});
    ~ZAMPageListView() override;

    bool isFlipped() const override { return true; }
    void setDelegate(ZAMPageListViewDelegate* delegate) { m_delegate = delegate; }
    ZAMPageListViewDelegate* delegate() const { return m_delegate; }
    void setScrolling(Scrolling* scrolling) { m_scrolling = scrolling; }
    ZAMThumbnailButtonCell& cell() { return m_cell; }
    void setThumbnailSize(platform::Size size);
    void reloadData();
    // The view's width becomes the clip view's, in whole points.
    void reflectPageScrollClipView(double clipWidth);
    void updateFrameSize();

    // --- Rows -----------------------------------------------------------------------------------
    std::int32_t numberOfRows() const { return m_numberOfRows; }
    double rowHeight() const { return m_cell.cellSize().height; }
    platform::Rect rectOfRow(std::int64_t row) const;
    // First row and count; rows stacked from y 0 (no margin).
    std::pair<std::int64_t, std::int64_t> rowsInRect(const platform::Rect& rect) const;
    // The top margin counts as row 0; below the last row -1.
    std::int64_t rowAtPoint(platform::Point point) const;
    platform::Image thumbnailImageAtRow(std::int64_t row) const;
    bool isSelected(std::int64_t row) const;
    void scrollToSelectedPageVisible();

    // --- Drawing --------------------------------------------------------------------------------
    void drawRow(QPainter& painter, std::int64_t row);
    // The selected thumbnail's rectangle takes the edit buttons.
    void drawPageEditButton();
    void updateAddPageButton();
    // The number of each row within `rect` of the number view, whose origin lies at `viewOrigin`
    // of the list.
    void drawPageNumbers(QPainter& painter, double viewWidth, platform::Point viewOrigin) const;

    // --- Gesture state --------------------------------------------------------------------------
    std::int64_t hitRow() const { return m_hitRow; }
    std::int32_t hitPart() const { return m_hitPart; }
    std::int64_t draggingDestRow() const { return m_draggingDestRow; }
    double autoScrollMoveLength() const { return m_autoScrollMoveLength; }
    bool isAutoScrolling() const { return m_autoScrollTimer != nullptr; }
    const ZAMDragWindow* dragWindow() const { return m_dragWindow.get(); }
    // Moves the destination by at most one row towards the screen point; YES when it changed.
    bool calcDraggingDestRow(platform::Point screenPoint);
    void pageListAutoScroll();

    ZAMButton& newPageButton() const { return *m_newPageButton; }
    ZAMButton& duplicatePageButton() const { return *m_duplicatePageButton; }
    ZAMButton& deletePageButton() const { return *m_deletePageButton; }
    ZAMOperationAreaView& buttonView() const { return *m_buttonView; }

    // --- Pens (and the system mouse, without a pen) ----------------------------------------------
    void leftDown(ZAMVirtualHIDMouse* pen, platform::Point location);
    void leftDrag(platform::Point location);
    void leftUp(ZAMVirtualHIDMouse* pen, platform::Point location);

    std::uint32_t answeredOperations() const override { return PenLeftDown | PenLeftUp | PenLeftDrag | ChangeToArrow; }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t) override
    {
        leftDown(&pen, location);
    }
    void penLeftDrag(ZAMVirtualHIDMouse&, platform::Point location, std::uint64_t) override { leftDrag(location); }
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t) override
    {
        leftUp(&pen, location);
    }
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setpageEditButtonView();
    void localizeControls();
    void newDragWindowHitLocation(std::int64_t row, platform::Point hitLocation);
    void stopAutoScroll();
    // The point's y in the scroll view, measured from its top.
    double yInScrollView(platform::Point screenPoint) const;
    platform::Point scrollPosition() const;
    void scrollTo(platform::Point point);

    Environment m_environment;
    ZAMPageListViewDelegate* m_delegate = nullptr;
    Scrolling* m_scrolling = nullptr;
    ZAMThumbnailButtonCell m_cell;
    std::int32_t m_numberOfRows = 0;
    std::int64_t m_hitRow = -1;
    std::int32_t m_hitPart = kHitNothing;
    platform::Point m_hitLocation;
    platform::Point m_hitFrameOrigin;
    std::int64_t m_draggingDestRow = -1;
    std::unique_ptr<ZAMDragWindow> m_dragWindow;
    std::unique_ptr<platform::Timer> m_autoScrollTimer;
    platform::Point m_autoScrollPoint;
    double m_autoScrollMoveLength = 0.0;
    std::uint64_t m_viewWidth = 0;
    std::uint64_t m_initialViewWidth = 0;
    bool m_systemMouseGesture = false;
    std::unique_ptr<ZAMOperationAreaView> m_buttonView;
    std::unique_ptr<ZAMButton> m_newPageButton;
    std::unique_ptr<ZAMButton> m_duplicatePageButton;
    std::unique_ptr<ZAMButton> m_deletePageButton;
};
