#pragma once

// The page list's window beside the edit window: a borderless child window with the list of page
// thumbnails in a scroll view (its vertical scroller the pens' ZAMScroller, the page numbers drawn
// over the rows), placed against the edit window's visible content at its left or right edge as
// the page-list position setting says. The controller answers the list's data source from the
// document it shows. The edit window controller owns it and opens and closes it.
//
// Frames are in screen coordinates (origin bottom left, y up). Main thread only.

#include "04_Quillan/Window/ZAMEditWindowInterfaces.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMPageListView.h"
#include "04_Quillan/Window/ZAMScroller.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <vector>

class ZAMEditWindowController;
class ZAMPageScrollView;

// The page numbers over the clip view.
class PageNumbersView : public ZAMWidgetView {
public:
    PageNumbersView(const platform::Rect& frame, ZAMPageScrollView& owner);
    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    ZAMPageScrollView& m_owner;
};

// The scroll view around the list: a clip view showing part of the list, the scroller at its right
// edge and the page numbers over the clip view.
class ZAMPageScrollView : public ZAMWidgetView, public ZAMScrollViewing, public ZAMPageListView::Scrolling {
public:
    static constexpr double kScrollerWidth = 12.0;
    static constexpr double kLineScroll = 10.0;

    explicit ZAMPageScrollView(const platform::Rect& frame);
    ~ZAMPageScrollView() override;
    bool isFlipped() const override { return true; }

    // The list is not owned: it outlives the scroll view or is replaced, and then leaves the clip view.
    void setDocumentView(ZAMPageListView* list);
    ZAMPageListView* documentView() const { return m_list; }
    ZAMScroller& verticalScroller() const { return *m_scroller; }
    platform::PenAwareNode& contentView() const { return *m_clipView; }
    PageNumbersView& pageNumbersView() const { return *m_numbersView; }
    // Lays the clip view, scroller and numbers out for the view's size.
    void tile();
    // The list follows the clip view; the numbers take the clip view's frame and redraw.
    void reflectScrolledClipView();

    // --- ZAMPageListView::Scrolling ---------------------------------------------------------------
    platform::Rect documentVisibleRect() const override;
    void scrollToPoint(platform::Point point) override;
    platform::Rect frameOnScreen() const override;

    // --- ZAMScrollViewing -------------------------------------------------------------------------
    platform::Point contentViewBoundsOrigin() const override { return documentVisibleRect().origin; }
    platform::Rect documentRect() const override;
    double verticalLineScroll() const override { return kLineScroll; }
    double horizontalLineScroll() const override { return kLineScroll; }
    void documentViewScrollPoint(platform::Point point) override { scrollToPoint(point); }
    void contentViewScrollToPoint(platform::Point point) override { scrollToPoint(point); }
    void scrollerDidChangeValue(ZAMScroller& scroller) override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScroller();
    void releaseDocumentView();

    ZAMPageListView* m_list = nullptr;
    std::unique_ptr<ZAMWidgetView> m_clipView;
    std::unique_ptr<ZAMScroller> m_scroller;
    std::unique_ptr<PageNumbersView> m_numbersView;
    double m_scrollY = 0.0;
};

// Fills itself with the page list's frame colour.
class ZAMPageListBackgroundView : public ZAMWidgetView {
public:
    using ZAMWidgetView::ZAMWidgetView;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
};

class ZAMPageListWindow : public ZAMBorderlessWindow {
public:
    static constexpr const char* kClassName = "ZAMPageListWindow";
    static constexpr double kDefaultWidth = 200.0;

    explicit ZAMPageListWindow(const platform::Rect& contentRect);

    void openPageList();
    // Keeps y and height; with a page-list position other than 0 keeps the right edge.
    void resizeWindowWidth(double width, std::int32_t pageListPosition);
    void resizeWindow(const platform::Rect& frame);
    bool useAnimation() const { return m_useAnimation; }
    void setUseAnimation(bool use) { m_useAnimation = use; }
    void updateMouseLocation();
    bool isEqualMouseLocation() const;
    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
    // The parent window's key state.
    bool isKeyWindow() const override;

    // A pen down beside the list closes the object menu and opens the list; a pen passing over it
    // opens it.
    std::uint32_t answeredOperations() const override
    {
        return ZAMBorderlessWindow::answeredOperations() | PenRollover | PenTargetDidChange;
    }
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penRollover(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penTargetDidChange(ZAMVirtualHIDMouse&, ZAMVirtualHIDMouseObserving*) override {}
    void setClosePanels(std::function<void()> closePanels) { m_closePanels = std::move(closePanels); }
    void setPageListPosition(std::function<std::int32_t()> position) { m_pageListPosition = std::move(position); }

private:
    bool m_useAnimation = false;
    platform::Point m_lastMouseLocation;
    std::function<void()> m_closePanels;
    std::function<std::int32_t()> m_pageListPosition;
};

class ZAMPageListWindowController : public ZAMPageListWindowControlling, public ZAMPageListViewDelegate {
public:
    static constexpr int kWindowLevel = 31;

    // The list of the edit window controller's document; the controller outlives it.
    explicit ZAMPageListWindowController(ZAMEditWindowController& editWindowController);
    ~ZAMPageListWindowController() override;
    ZAMPageListWindowController(const ZAMPageListWindowController&) = delete;
    ZAMPageListWindowController& operator=(const ZAMPageListWindowController&) = delete;

    // --- ZAMPageListWindowControlling -------------------------------------------------------------
    std::shared_ptr<platform::Window> window() const override { return m_window->platformWindow(); }
    bool isShowPageList() const override { return m_showPageList; }
    void setShowPageList(bool show) override { m_showPageList = show; }
    void showWindow() override;
    void setDocument(ZAMDocument* document) override;
    void reloadData() override { refresh(); }
    void fitSizeToWindow(platform::Window& parent, bool useCurrentSize) override;
    void scrollToCurrentPageVisible() override;
    void updateWindow() override;

    void refresh();
    ZAMDocument* document() const { return m_document; }
    ZAMPageListWindow& windowObject() const { return *m_window; }
    ZAMPageListView& table() const { return *m_table; }
    ZAMPageScrollView& scrollView() const { return *m_scrollView; }

    // --- ZAMPageListViewDelegate ------------------------------------------------------------------
    platform::Image thumbnailImageAtPage(std::int64_t page) override;
    std::int64_t selectedPage() override;
    void selectPage(std::int64_t page) override;
    std::int64_t numberOfPagesInListView(ZAMPageListView& view) override;
    void pageShouldReplaceTo(std::int64_t source, std::int64_t insertion) override;

    // --- Window delegate and observers ------------------------------------------------------------
    void windowDidMove();
    void windowDidResize();
    void settingsDidChange();
    // The tool bar moved or changed its size: a shown list fits again, clear of it.
    void toolBarDidChangeFrame(const platform::Notification& notification);

private:
    void windowDidLoad();

    ZAMEditWindowController& m_editWindowController;
    ZAMDocument* m_document = nullptr;
    bool m_showPageList = false;
    // Destroyed from the last to the first: each view before the view holding its widget, and the list,
    // which the scroll view points to, after the scroll view.
    std::unique_ptr<ZAMPageListWindow> m_window;
    std::unique_ptr<ZAMPageListBackgroundView> m_backgroundView;
    std::unique_ptr<ZAMPageListView> m_table;
    std::unique_ptr<ZAMPageScrollView> m_scrollView;
    std::vector<platform::NotificationCenter::Token> m_observations;
    std::vector<platform::NotificationCenter::Token> m_windowObservations;
    platform::Size m_lastSize;
};
