// The page list beside the whiteboard: its rows, taps that show pages, drags that move pages with
// the list scrolling by itself near its edges, its buttons and its place against the edit window,
// for pens and for the system mouse.

#include "EditWindowTestSupport.h"

#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Window/ZAMPageListWindowController.h"

#include <QApplication>
#include <QMouseEvent>

namespace editwindow_test {
namespace {

class PageListTest : public EditWindowTest {
protected:
    void TearDown() override
    {
        m_list.reset();
        EditWindowTest::TearDown();
    }

    ZAMPageListWindowController& list(std::uint64_t count, std::uint64_t current = 0)
    {
        open();
        pages(count, current);
        m_list = std::make_unique<ZAMPageListWindowController>(*controller);
        m_list->setDocument(whiteboard.get());
        m_list->showWindow();
        return *m_list;
    }
    ZAMPageListView& table() const { return m_list->table(); }
    // A point of the list view (flipped) on the screen.
    Point onScreen(double x, double y) const { return table().convertPointToScreen(Point(x, y)); }
    // The middle of a row's thumbnail, moved down by dy.
    Point thumbnail(std::int64_t row, double dy = 0) const
    {
        const Rect frame = table().rectOfRow(row);
        return onScreen(frame.midX(), frame.minY() + 60 + dy);
    }
    std::vector<const ZAMPage*> order() const
    {
        std::vector<const ZAMPage*> pages;
        for (const auto& page : whiteboard->pages())
            pages.push_back(page.get());
        return pages;
    }

    // The gesture as a pen or as the system mouse makes it, through the list view.
    struct Gesture {
        PageListTest& test;
        bool mouse;
        ZAMVirtualHIDMouse* pen = nullptr;

        void send(QEvent::Type type, Point screen) const
        {
            ZAMPageListView& view = test.table();
            const Point local = view.convertPointFromScreen(screen);
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(
                type, QPointF(local.x, local.y), QPointF(local.x, local.y), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &event);
        }
        void down(Point at) const
        {
            if (mouse)
                send(QEvent::MouseButtonPress, at);
            else
                test.table().penLeftDown(*pen, at, 0);
        }
        void drag(Point at) const
        {
            if (mouse)
                send(QEvent::MouseMove, at);
            else
                test.table().penLeftDrag(*pen, at, 0);
        }
        void up(Point at) const
        {
            if (mouse)
                send(QEvent::MouseButtonRelease, at);
            else
                test.table().penLeftUp(*pen, at, 0);
        }
    };
    std::vector<Gesture> gestures() { return {Gesture {*this, false, &pen(0x2000)}, Gesture {*this, true}}; }

    std::unique_ptr<ZAMPageListWindowController> m_list;
};

TEST_F(PageListTest, RowsAreTheThumbnailsCellsBelowAMargin)
{
    list(3);
    EXPECT_EQ(table().cell().cellSize(), Size(184, 134));
    EXPECT_EQ(table().frame().height(), 38 + 134 * 3);
    EXPECT_EQ(table().rectOfRow(1), Rect(0, 38 + 134, table().frame().width(), 134));
    // The top margin is row 0; below the last row there is none.
    EXPECT_EQ(table().rowAtPoint(Point(50, 5)), 0);
    EXPECT_EQ(table().rowAtPoint(Point(50, 38 + 134 + 1)), 1);
    EXPECT_EQ(table().rowAtPoint(Point(50, 38 + 3 * 134 + 1)), -1);
    // The list fills the window's clip view: the cell's width.
    EXPECT_EQ(table().frame().width(), 184);
}

TEST_F(PageListTest, AShortPressShowsThePageUnderTheReleaseForPenAndMouse)
{
    list(4);
    for (const Gesture& gesture : gestures()) {
        whiteboard->setPageAtIndex(0);
        // 10 points is still a tap.
        gesture.down(thumbnail(2));
        gesture.drag(thumbnail(2, 10));
        gesture.up(thumbnail(2, 10));
        EXPECT_EQ(whiteboard->currentPageIndex(), 2u) << (gesture.mouse ? "mouse" : "pen");
        EXPECT_EQ(table().hitPart(), ZAMPageListView::kHitNothing);

        // Beside the thumbnail a tap selects nothing, and below the last row neither.
        gesture.down(onScreen(3, table().rectOfRow(1).midY()));
        gesture.up(onScreen(3, table().rectOfRow(1).midY()));
        gesture.down(onScreen(90, table().frame().height() + 20));
        EXPECT_EQ(table().hitRow(), -1);
        EXPECT_EQ(table().hitPart(), ZAMPageListView::kHitBeside);
        gesture.up(onScreen(90, table().frame().height() + 20));
        EXPECT_EQ(whiteboard->currentPageIndex(), 2u);
    }
}

TEST_F(PageListTest, TheDestinationMovesOneRowPerStepAndTheDroppedPageLandsBeforeIt)
{
    list(5);
    for (const Gesture& gesture : gestures()) {
        const std::vector<const ZAMPage*> before = order();
        gesture.down(thumbnail(0));
        gesture.drag(thumbnail(0, 11));
        ASSERT_EQ(table().hitPart(), ZAMPageListView::kHitDragging);
        ASSERT_NE(table().dragWindow(), nullptr);
        EXPECT_EQ(table().dragWindow()->window().level(), ZAMDragWindow::kLevel);
        EXPECT_EQ(table().draggingDestRow(), 0);
        // Between the two-thirds lines of rows 2 and 3.
        const Point resting = onScreen(90, table().rectOfRow(2).minY() + 134 * 2.0 / 3 + 50);
        for (const std::int64_t expected : {1, 2, 3, 3}) {
            table().calcDraggingDestRow(resting);
            EXPECT_EQ(table().draggingDestRow(), expected);
        }
        gesture.up(resting);
        EXPECT_EQ(order(), (std::vector<const ZAMPage*> {before[1], before[2], before[0], before[3], before[4]}));
        EXPECT_EQ(table().dragWindow(), nullptr);
        EXPECT_EQ(table().draggingDestRow(), -1);

        // Dropped on its own row: nothing moves.
        const std::vector<const ZAMPage*> unchanged = order();
        gesture.down(thumbnail(1));
        gesture.drag(thumbnail(1, -11));
        gesture.drag(thumbnail(1, 11));
        EXPECT_EQ(table().draggingDestRow(), 1);
        gesture.up(thumbnail(1, 11));
        EXPECT_EQ(order(), unchanged);
        // Put back for the mouse's round.
        whiteboard->movePageAtIndexToPage(2, 0);
    }
}

TEST_F(PageListTest, AHeldPageScrollsTheListFasterNearerTheEdgeAndStopsAtTheEnd)
{
    list(20);
    auto& mouse = pen(0x2000);
    const Rect scroll = m_list->scrollView().frameOnScreen();
    const double end = table().frame().height() - scroll.height();
    table().penLeftDown(mouse, thumbnail(0), 0);
    table().penLeftDrag(mouse, thumbnail(0, -11), 0);
    // 10 points above the bottom edge: 2 points a tick.
    table().penLeftDrag(mouse, Point(scroll.midX(), scroll.minY() + 10), 0);
    EXPECT_TRUE(table().isAutoScrolling());
    advance(100ms);
    EXPECT_DOUBLE_EQ(m_list->scrollView().documentVisibleRect().minY(), 2);
    advance(100ms);
    EXPECT_DOUBLE_EQ(m_list->scrollView().documentVisibleRect().minY(), 4);
    // At the edge: 20 points a tick, up to the end of the list.
    table().penLeftDrag(mouse, Point(scroll.midX(), scroll.minY()), 0);
    advance(100ms);
    EXPECT_DOUBLE_EQ(m_list->scrollView().documentVisibleRect().minY(), 24);
    advance(30s);
    EXPECT_DOUBLE_EQ(m_list->scrollView().documentVisibleRect().minY(), end);
    EXPECT_EQ(table().draggingDestRow(), 20);
    // Back in the middle the scrolling stops; near the top it runs back.
    table().penLeftDrag(mouse, Point(scroll.midX(), scroll.midY()), 0);
    EXPECT_FALSE(table().isAutoScrolling());
    table().penLeftDrag(mouse, Point(scroll.midX(), scroll.maxY() - 10), 0);
    advance(100ms);
    EXPECT_DOUBLE_EQ(m_list->scrollView().documentVisibleRect().minY(), end - 2);
    table().penLeftUp(mouse, Point(scroll.midX(), scroll.maxY() - 10), 0);
    EXPECT_FALSE(table().isAutoScrolling());
}

TEST_F(PageListTest, DraggingBesideTheThumbnailsScrollsTheList)
{
    list(20);
    auto& mouse = pen(0x2000);
    const Point start = onScreen(3, table().rectOfRow(0).midY());
    table().penLeftDown(mouse, start, 0);
    table().penLeftDrag(mouse, Point(start.x, start.y + 5), 0);
    EXPECT_EQ(table().hitPart(), ZAMPageListView::kHitBeside);
    table().penLeftDrag(mouse, Point(start.x, start.y + 300), 0);
    EXPECT_EQ(table().hitPart(), ZAMPageListView::kHitScrolling);
    EXPECT_DOUBLE_EQ(m_list->scrollView().documentVisibleRect().minY(), 300);
    table().penLeftUp(mouse, Point(start.x, start.y + 300), 0);
    EXPECT_EQ(whiteboard->currentPageIndex(), 0u);
}

TEST_F(PageListTest, TheButtonsSitOnTheShownThumbnailAndNewPagesStopAt999)
{
    list(3, 1);
    table().reloadData();
    const Rect thumbnailRect = table().cell().rectOfThumbnailThumbnailSize(Size(164, 104), table().rectOfRow(1));
    EXPECT_EQ(table().buttonView().frame(), thumbnailRect);
    EXPECT_FALSE(table().buttonView().isHidden());
    EXPECT_EQ(table().newPageButton().frame(), Rect(12, 104 - 12 - 40, 40, 40));
    EXPECT_EQ(table().deletePageButton().frame(), Rect(112, 104 - 12 - 40, 40, 40));
    clickButton(table().duplicatePageButton());
    EXPECT_EQ(whiteboard->countPages(), 4u);
    EXPECT_EQ(whiteboard->currentPageIndex(), 2u);

    pages(999, 0);
    table().updateAddPageButton();
    EXPECT_FALSE(table().newPageButton().isEnabled());
    EXPECT_FALSE(table().duplicatePageButton().isEnabled());
    EXPECT_TRUE(table().deletePageButton().isEnabled());
    pages(998, 0);
    table().updateAddPageButton();
    EXPECT_TRUE(table().newPageButton().isEnabled());
}

TEST_F(PageListTest, ThePositionSettingPutsTheListAtAnEdgeOfTheVisibleContent)
{
    ZAMPageListWindowController& pageList = list(2);
    const Rect left = pageList.window()->frame();
    const Rect edit = controller->editWindow().frame();
    EXPECT_EQ(left.width(), 200);
    EXPECT_EQ(left.minX(), edit.minX());
    services->listPosition = 1;
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMSettingsDidChangeNotification, nullptr);
    const Rect right = pageList.window()->frame();
    EXPECT_EQ(right.maxX(), edit.maxX());
    EXPECT_EQ(right.height(), left.height());
    // Moving the list by hand puts it back.
    pageList.window()->setFrameOrigin(Point(300, 40));
    EXPECT_EQ(pageList.window()->frame(), right);
}

// The scroll view points to its list, whose widget it holds in its clip view: the list outlives it, leaves
// it as it ends or is replaced, and each view is freed once, by its owner.
TEST_F(PageListTest, TheListOutlivesItsScrollViewAndEveryViewIsFreedOnce)
{
    open();
    pages(30, 25);
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    {
        ZAMPageListWindowController pageList(*controller);
        pageList.setDocument(whiteboard.get());
        pageList.showWindow();
        pageList.scrollToCurrentPageVisible();
        ASSERT_GT(pageList.scrollView().documentVisibleRect().minY(), 0);
    }
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);

    auto first = std::make_unique<ZAMPageListView>(Rect(0, 0, 184, 400));
    auto second = std::make_unique<ZAMPageListView>(Rect(0, 0, 184, 400));
    {
        ZAMPageScrollView scrollView(Rect(0, 0, 200, 300));
        scrollView.setDocumentView(first.get());
        ASSERT_EQ(first->parentWidget(), scrollView.contentView().widget());
        scrollView.setDocumentView(second.get());
        EXPECT_EQ(first->parentWidget(), nullptr);
        EXPECT_EQ(first->superview(), nullptr);
        EXPECT_EQ(second->parentWidget(), scrollView.contentView().widget());
    }
    EXPECT_EQ(second->parentWidget(), nullptr);
    EXPECT_EQ(second->superview(), nullptr);
    first.reset();
    second.reset();
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
}

} // namespace
} // namespace editwindow_test
