/*
 * Shows a document's pages as a scrolling column of thumbnails in a borderless window fitted to
 * one side of the edit window. The window controller builds the nesting of window, background,
 * scroll view and list, and answers the list's questions about pages from the document last set.
 * The scroll position lives in the scroll view alone; scroller, wheel and list change it through
 * scrollToPoint, and reflectScrolledClipView then brings list, page numbers and scroller into line
 * with it. Moves of the window, tool bar changes and settings changes lead to fitSizeToWindow,
 * which works out the frame afresh. After the document or its pages change, refresh must run
 * before anything scrolls to the current page, because it renews the rows.
 */
#include "04_Quillan/Window/ZAMPageListWindowController.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

#include "platform/graphics/Color.h"
#include "platform/ui/WindowSystem.h"

#include <QCursor>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Left free on each side of the scroll view, where the background shows as a border. The
// constructor and fitSizeToWindow both use it and have to agree.
constexpr double kListInset = 2.0;

// The white clip view that shows part of the list.
class PageClipView : public ZAMWidgetView {
public:
    using ZAMWidgetView::ZAMWidgetView;
    // With the origin at the top left, the list scrolls down by taking a negative y in this view.
    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override { painter.fillRect(rect, Qt::white); }
};

} // namespace

// ==== PageNumbersView ===============================================================================

PageNumbersView::PageNumbersView(const Rect& frame, ZAMPageScrollView& owner) : ZAMWidgetView(frame), m_owner(owner)
{
    // This view covers the clip view exactly, so without the attribute it would take the mouse
    // events meant for the list beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The view stays put while the list scrolls, so it hands over the visible origin for the list to
// place each number beside its row.
void PageNumbersView::drawRect(QPainter& painter, const QRectF&)
{
    if (const ZAMPageListView* list = m_owner.documentView())
        list->drawPageNumbers(painter, frame().width(), m_owner.documentVisibleRect().origin);
}

// ==== ZAMPageScrollView =============================================================================

ZAMPageScrollView::ZAMPageScrollView(const Rect& frame) : ZAMWidgetView(frame)
{
    m_clipView = std::make_unique<PageClipView>(Rect());
    m_scroller = std::make_unique<ZAMScroller>(Rect(0, 0, kScrollerWidth, 100));
    m_scroller->setTarget(this);
    addSubview(*m_clipView);
    addSubview(*m_scroller);
    // Added last, so that the page numbers are drawn over everything else.
    m_numbersView = std::make_unique<PageNumbersView>(Rect(), *this);
    addSubview(*m_numbersView);
    // Has to follow the creation of all three subviews, since tiling also places the numbers view
    // and sets the scroller.
    tile();
}

// Runs before the members are destroyed, so the clip view no longer holds the list when it goes.
ZAMPageScrollView::~ZAMPageScrollView()
{
    releaseDocumentView();
}

// Does nothing without a list, so the destructor and setDocumentView can both call it
// unconditionally.
void ZAMPageScrollView::releaseDocumentView()
{
    if (!m_list)
        return;
    // The list belongs to whoever made it: it leaves the clip view, whose widget would otherwise delete it
    // with its own children.
    m_list->setScrolling(nullptr);
    m_list->removeFromSuperview();
    m_list->QWidget::setParent(nullptr);
    m_list = nullptr;
}

// Null just detaches the present list. The scroll position is not reset but clamped to the new
// list's height by the final reflectScrolledClipView.
void ZAMPageScrollView::setDocumentView(ZAMPageListView* list)
{
    releaseDocumentView();
    m_list = list;
    if (m_list) {
        m_clipView->addSubview(*m_list);
        m_list->setScrolling(this);
    }
    reflectScrolledClipView();
}

// The scroller keeps its fixed width at the right and the clip view gets the rest, never less than
// 0 when the frame is narrower than the scroller.
void ZAMPageScrollView::tile()
{
    const Size size = frame().size;
    const double clipWidth = std::max(0.0, size.width - kScrollerWidth);
    m_clipView->setFrame(Rect(0, 0, clipWidth, size.height));
    m_scroller->setFrame(Rect(clipWidth, 0, kScrollerWidth, size.height));
    reflectScrolledClipView();
}

void ZAMPageScrollView::resizeEvent(QResizeEvent*)
{
    tile();
}

// The origin is zero on purpose: the list's own frame has a negative y once it is scrolled.
Rect ZAMPageScrollView::documentRect() const
{
    return m_list ? Rect(Point(), m_list->frame().size) : Rect();
}

// The size is the clip view's, so the rectangle reaches past the end of a list shorter than the
// clip view.
Rect ZAMPageScrollView::documentVisibleRect() const
{
    return Rect(Point(0, m_scrollY), m_clipView->frame().size);
}

Rect ZAMPageScrollView::frameOnScreen() const
{
    return convertRectToScreen(bounds());
}

// Only y counts. With a list 1200 high in a clip view of 500 the limit is 700, so a y of 900
// becomes 700; a list that fits entirely stays at 0.
void ZAMPageScrollView::scrollToPoint(Point point)
{
    const double limit = std::max(0.0, documentRect().height() - m_clipView->frame().height());
    m_scrollY = std::clamp(point.y, 0.0, limit);
    reflectScrolledClipView();
}

// The list takes its width first, because the limit is computed from the frame it has afterwards.
// Clamping again matters when the list shrinks: at position 700 in a clip view of 500, a list cut
// from 1200 to 600 leaves a limit of 100, and the position drops to 100.
void ZAMPageScrollView::reflectScrolledClipView()
{
    if (m_list) {
        m_list->reflectPageScrollClipView(m_clipView->frame().width());
        const double limit = std::max(0.0, m_list->frame().height() - m_clipView->frame().height());
        m_scrollY = std::clamp(m_scrollY, 0.0, limit);
        const Rect listFrame(Point(0, -m_scrollY), m_list->frame().size);
        if (m_list->frame() != listFrame)
            m_list->setFrame(listFrame);
    }
    m_numbersView->setFrame(m_clipView->frame());
    m_numbersView->update();
    updateScroller();
}

// For a list of 1200, a clip view of 500 and a position of 350, the knob fills 500/1200 of the
// track and the value is 350/700 = 0.5. An empty list or one that fits gets a full knob and value
// 0, which also avoids dividing by zero.
void ZAMPageScrollView::updateScroller()
{
    const double total = documentRect().height();
    const double visible = m_clipView->frame().height();
    const double range = total - visible;
    m_scroller->setKnobProportion(total > 0 ? std::min(1.0, visible / total) : 1.0);
    m_scroller->setDoubleValue(range > 0 ? m_scrollY / range : 0.0);
}

// The inverse of updateScroller: value 0.5 over a range of 700 scrolls to 350.
void ZAMPageScrollView::scrollerDidChangeValue(ZAMScroller& scroller)
{
    const double range = std::max(0.0, documentRect().height() - m_clipView->frame().height());
    scrollToPoint(Point(0, scroller.doubleValue() * range));
}

void ZAMPageScrollView::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, Qt::white);
}

void ZAMPageScrollView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units for a usual wheel notch, so one notch moves three line steps. Finer
    // devices give fractions, which are kept. A positive delta means towards the top, hence the
    // subtraction below.
    const double lines = event->angleDelta().y() / 120.0;
    scrollToPoint(Point(0, m_scrollY - lines * 3 * kLineScroll));
    event->accept();
}

// ==== ZAMPageListBackgroundView =====================================================================

void ZAMPageListBackgroundView::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, platform::Color::zamPageListWindowFrameColor().toQColor());
}

// ==== ZAMPageListWindow =============================================================================

ZAMPageListWindow::ZAMPageListWindow(const Rect& contentRect)
    : ZAMBorderlessWindow(contentRect, 0, ZAMPageListWindowController::kWindowLevel, {kClassName}, false)
{
    window().setTitle("PageListWindow");
}

void ZAMPageListWindow::resizeWindow(const Rect& frame)
{
    // The palette colour is painted only because the widget also fills its own background.
    if (QWidget* content = contentWidget()) {
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, platform::Color::toolBarBackgroundColor().toQColor());
        content->setPalette(palette);
        content->setAutoFillBackground(true);
    }
    // The frame is taken at once; an animated resize would end at the same frame.
    setFrame(frame);
    // Taken after every resize, so isEqualMouseLocation can tell whether the pointer has moved
    // since.
    updateMouseLocation();
}

// Position 0 keeps the left edge, any other the right edge. For example, a frame at x 1000 and 200
// wide, set to 150, moves to x 1050, and its right edge stays at 1200.
void ZAMPageListWindow::resizeWindowWidth(double width, std::int32_t pageListPosition)
{
    Rect frame = this->frame();
    if (pageListPosition != 0)
        frame.origin.x += frame.width() - width;
    frame.size.width = width;
    resizeWindow(frame);
}

void ZAMPageListWindow::openPageList()
{
    setUseAnimation(true);
    resizeWindowWidth(kDefaultWidth, m_pageListPosition ? m_pageListPosition() : 0);
}

void ZAMPageListWindow::updateMouseLocation()
{
    // This is Qt's global position with y down, unlike the screen points of the pens, so compare
    // it only with another QCursor position.
    const QPoint global = QCursor::pos();
    m_lastMouseLocation = Point(global.x(), global.y());
}

bool ZAMPageListWindow::isEqualMouseLocation() const
{
    const QPoint global = QCursor::pos();
    return m_lastMouseLocation == Point(global.x(), global.y());
}

// The list counts as key whenever its parent window is; without a parent it never does.
bool ZAMPageListWindow::isKeyWindow() const
{
    const platform::Window* parent = window().parentWindow();
    return parent && parent->isKeyWindow();
}

void ZAMPageListWindow::penLeftDown(ZAMVirtualHIDMouse&, Point, std::uint64_t)
{
    if (m_closePanels)
        m_closePanels();
    openPageList();
}

// Hovering opens the list like a pen-down does, but leaves the panels open.
void ZAMPageListWindow::penRollover(ZAMVirtualHIDMouse&, Point)
{
    openPageList();
}

// ==== ZAMPageListWindowController ===================================================================

ZAMPageListWindowController::ZAMPageListWindowController(ZAMEditWindowController& editWindowController)
    : m_editWindowController(editWindowController)
{
    // The window file "PageListWindow": the background filling the content, the scroll view inside
    // it with the list as its document view.
    const Rect content(0, 0, ZAMPageListWindow::kDefaultWidth, 500);
    m_window = std::make_unique<ZAMPageListWindow>(content);
    m_backgroundView = std::make_unique<ZAMPageListBackgroundView>(Rect(Point(), content.size));
    m_window->contentView().addSubview(*m_backgroundView);
    m_scrollView = std::make_unique<ZAMPageScrollView>(Rect(Point(), content.size).insetBy(kListInset, kListInset));
    m_backgroundView->addSubview(*m_scrollView);

    ZAMPageListView::Environment environment;
    // The callbacks copy this pointer, so the edit window controller has to outlive the list.
    ZAMEditWindowController* edit = &m_editWindowController;
    environment.newPage = [edit](ZAMButton& sender) { edit->newPageButton(&sender); };
    environment.duplicatePage = [edit](ZAMButton& sender) { edit->duplicatePageButton(&sender); };
    environment.deletePage = [edit](ZAMButton& sender) { edit->deletePageButton(&sender); };
    // The whiteboard document's count goes first, even when the list shows another document; the
    // list's own document is the fallback, then 0.
    environment.whiteboardPageCount = [this]() -> std::uint64_t {
        if (ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController())
            if (const auto whiteboard = documents->whiteboardDocument())
                return whiteboard->countPages();
        return m_document ? m_document->countPages() : 0;
    };
    environment.closePanels = [edit] {
        edit->services().closeGraphicMenu();
        edit->services().closeQuickToolBars();
    };
    environment.systemMouseIgnored = [] {
        return QuillanApplicationClass::penMode() != 0 && QuillanApplicationClass::appIsActiveBeforeEvent();
    };
    // Created after the scroll view, whose tiled content view gives the list its first size.
    m_table = std::make_unique<ZAMPageListView>(
        Rect(Point(), m_scrollView->contentView().frame().size), std::move(environment));
    m_scrollView->setDocumentView(m_table.get());
    m_window->setClosePanels([edit] { edit->services().closeGraphicMenu(); });
    m_window->setPageListPosition([edit] { return edit->services().pageListPosition(); });
    // Comes last because it uses the window, the scroll view and the list.
    windowDidLoad();
}

ZAMPageListWindowController::~ZAMPageListWindowController()
{
    // The handlers capture this, so they are removed while the window still exists, each from the
    // centre it was registered with.
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto token : m_observations)
        center.removeObserver(token);
    for (const auto token : m_windowObservations)
        m_window->window().windowSystem().notificationCenter().removeObserver(token);
    m_window->window().orderOut();
}

void ZAMPageListWindowController::windowDidLoad()
{
    m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        ZAMSettingsDidChangeNotification, [this](const platform::Notification&) { settingsDidChange(); }));
    // The data source has to be in place before refresh reloads the list.
    m_table->setDelegate(this);
    refresh();
    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    m_window->setConstrainingToScreenSuspended(true);
    // The handler tells the windows apart itself: a move of the list's own window fits it again,
    // any other goes on to the tool bar check.
    m_windowObservations.push_back(window.windowSystem().notificationCenter().addObserver(
        platform::kWindowDidMoveNotification, [this](const platform::Notification& notification) {
            if (notification.object == m_window->platformWindow().get())
                windowDidMove();
            else
                toolBarDidChangeFrame(notification);
        }));
    m_windowObservations.push_back(
        window.windowSystem().notificationCenter().addObserver(platform::kWindowDidResizeNotification,
            [this](const platform::Notification& notification) { toolBarDidChangeFrame(notification); }));
    // Gives fitSizeToWindow a size to compare with, so that the first fit counts as a resize only
    // if the size really changes.
    m_lastSize = m_window->frame().size;
}

void ZAMPageListWindowController::showWindow()
{
    // Fitted before it is ordered front, so that it appears in its place, at the default width.
    fitSizeToWindow(m_editWindowController.editWindow().window(), false);
    m_showPageList = true;
    m_window->updateMouseLocation();
    m_window->window().orderFront();
    scrollToCurrentPageVisible();
}

// Takes y and height from the visible contents. On the right side, with contents at x 100, a
// parent 1000 wide and a width of 200, the window lands at x 900.
void ZAMPageListWindowController::fitSizeToWindow(platform::Window& parent, bool useCurrentSize)
{
    const Rect visible = m_editWindowController.visibleContentsBounds();
    const Point origin = m_editWindowController.backgroundView().convertPointToScreen(visible.origin);
    const double width = useCurrentSize ? m_window->frame().width() : ZAMPageListWindow::kDefaultWidth;
    const double x = m_editWindowController.services().pageListPosition() == 0
        ? origin.x
        : origin.x + parent.frame().width() - width;
    Rect frame(x, origin.y, width, visible.height());
    // Where the tool bar stands across the lower half of the list's column, the list ends above it, so
    // that neither covers the other (also while a mode change has the bar hidden for a moment).
    if (const auto bar = m_editWindowController.services().toolBarWindow()) {
        const Rect barFrame = bar->frame();
        // Screen y runs upwards, so the bottom edge rises and the top stays. A list from y 100 to
        // 700 with a bar from 100 to 160 becomes 160 to 700, 540 high. A bar whose middle is in
        // the upper half changes nothing.
        if (barFrame.intersectsRect(frame) && barFrame.midY() < frame.midY())
            frame = Rect(frame.minX(), barFrame.maxY(), frame.width(), frame.maxY() - barFrame.maxY());
    }
    // A move of this window can lead back here through windowDidMove; the frame computed then
    // equals the present one, which ends the round.
    if (frame == m_window->frame())
        return;
    m_window->resizeWindow(frame);
    // The views are sized from the outside in, as each takes its size from the one around it.
    m_backgroundView->setFrame(Rect(Point(), m_window->contentView().frame().size));
    m_scrollView->setFrame(m_backgroundView->bounds().insetBy(kListInset, kListInset));
    m_scrollView->tile();
    // A mere move leaves the scroll position alone; only a new size brings the current page back
    // into view.
    if (m_window->frame().size != m_lastSize) {
        m_lastSize = m_window->frame().size;
        windowDidResize();
    }
}

void ZAMPageListWindowController::setDocument(ZAMDocument* document)
{
    m_document = document;
    refresh();
    scrollToCurrentPageVisible();
}

void ZAMPageListWindowController::refresh()
{
    // The thumbnail size sets the row height and the reload renews the rows, so the scroll view
    // adjusts last, to the resulting list height.
    m_table->setThumbnailSize(ZAMDocument::thumbnailSize());
    m_table->reloadData();
    m_scrollView->reflectScrolledClipView();
}

// Only repaints. When pages are added or removed, refresh is needed to renew the rows.
void ZAMPageListWindowController::updateWindow()
{
    if (!m_window->window().isVisible())
        return;
    m_table->update();
    m_scrollView->update();
    m_scrollView->pageNumbersView().update();
}

void ZAMPageListWindowController::scrollToCurrentPageVisible()
{
    m_table->scrollToSelectedPageVisible();
}

// Puts the window back in its computed place, keeping its current width; without a parent window
// the edit window serves instead.
void ZAMPageListWindowController::windowDidMove()
{
    platform::Window* parent = m_window->window().parentWindow();
    fitSizeToWindow(parent ? *parent : m_editWindowController.editWindow().window(), true);
}

void ZAMPageListWindowController::toolBarDidChangeFrame(const platform::Notification& notification)
{
    const auto bar = m_editWindowController.services().toolBarWindow();
    if (bar && notification.object == bar.get() && m_window->window().isVisible())
        windowDidMove();
}

void ZAMPageListWindowController::windowDidResize()
{
    scrollToCurrentPageVisible();
}

void ZAMPageListWindowController::settingsDidChange()
{
    // A hidden window can wait, since showWindow fits it anyway.
    if (m_window->window().isVisible())
        fitSizeToWindow(m_editWindowController.editWindow().window(), true);
}

// ---- Data source -----------------------------------------------------------------------------------

platform::Image ZAMPageListWindowController::thumbnailImageAtPage(std::int64_t page)
{
    // A negative page is refused before the cast, which would turn -1 into a huge index.
    if (!m_document || page < 0)
        return {};
    const auto shown = m_document->pageAtIndex(static_cast<std::uint64_t>(page));
    return shown ? shown->thumbnailImage() : platform::Image();
}

std::int64_t ZAMPageListWindowController::selectedPage()
{
    // No document or no pages gives -1, so that no row counts as selected.
    return m_document && m_document->countPages() > 0 ? static_cast<std::int64_t>(m_document->currentPageIndex()) : -1;
}

void ZAMPageListWindowController::selectPage(std::int64_t page)
{
    if (m_document && page >= 0)
        m_document->setPageAtIndex(static_cast<std::uint64_t>(page));
}

std::int64_t ZAMPageListWindowController::numberOfPagesInListView(ZAMPageListView&)
{
    return m_document ? static_cast<std::int64_t>(m_document->countPages()) : 0;
}

void ZAMPageListWindowController::pageShouldReplaceTo(std::int64_t source, std::int64_t insertion)
{
    // Either index can be negative when a drag has no valid row, and the unsigned casts would hide
    // that.
    if (m_document && source >= 0 && insertion >= 0)
        m_document->movePageAtIndexToPage(static_cast<std::uint64_t>(source), static_cast<std::uint64_t>(insertion));
}

std::unique_ptr<ZAMPageListWindowControlling> ZAMEditWindowServices::makePageList(ZAMEditWindowController& controller)
{
    // The caller owns the result, which keeps a reference to the controller and so must not be
    // used after it is gone.
    return std::make_unique<ZAMPageListWindowController>(controller);
}
