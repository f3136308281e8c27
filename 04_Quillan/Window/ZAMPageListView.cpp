/*
 * Lays pages out as a column of thumbnails and turns pen and mouse gestures into selecting,
 * scrolling or reordering them. Both inputs run through leftDown, leftDrag and leftUp with screen
 * locations (y up), while rows use view coordinates (y down); m_hitPart carries the gesture from
 * press to release. The delegate supplies the pages and carries out selections and moves.
 * updateFrameSize() caches the row count, so a change of pages needs reloadData(). Painting the
 * selected row also places the edit buttons over it. Dragging near an end of the scroll view runs
 * a repeating timer that scrolls the list.
 */
#include "04_Quillan/Window/ZAMPageListView.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMControlSupport.h"

#include "platform/graphics/Color.h"
#include "platform/ui/WindowSystem.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;

// ==== ZAMThumbnailButtonCell =======================================================================

void ZAMThumbnailButtonCell::setThumbnailSize(Size size)
{
    m_thumbnailSize = size;
    // The height never falls below 130, however low the thumbnail: 160 by 90 gives a cell of 180
    // by 130.
    m_cellSize = Size(size.width + 20, std::max(size.height, 100.0) + 30);
}

Rect ZAMThumbnailButtonCell::rectOfThumbnailThumbnailSize(Size thumbnail, const Rect& frame) const
{
    // Centred across but 7 above the middle: a thumbnail 90 high in a frame 130 high has 13 above
    // it and 27 below. The wider gap below is the end of the row where drawPageNumbers() writes.
    return Rect(frame.minX() + (frame.width() - thumbnail.width) / 2,
        frame.minY() - 7 + (frame.height() - thumbnail.height) / 2, thumbnail.width, thumbnail.height);
}

bool ZAMThumbnailButtonCell::pointInThumbnailFrameViewRow(Point point, const Rect& frame) const
{
    return rectOfThumbnailThumbnailSize(m_thumbnailSize, frame).containsPoint(point);
}

void ZAMThumbnailButtonCell::drawImageWithFrameInView(
    QPainter& painter, const platform::Image& image, const Rect& frame) const
{
    if (image.bitmap().isNull())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()), image.bitmap());
}

void ZAMThumbnailButtonCell::drawWithFrameInViewRow(
    QPainter& painter, const Rect& frame, ZAMPageListView& view, std::int64_t row)
{
    if (row < 0)
        return;
    const Rect thumbnail = rectOfThumbnailThumbnailSize(m_thumbnailSize, frame);
    drawImageWithFrameInView(painter, view.thumbnailImageAtRow(row), thumbnail);
    QColor color(Qt::darkGray);
    if (view.isSelected(row)) {
        color = platform::Color::thumbnailFrameColor().toQColor();
        // Painting the selected row is what makes the edit buttons follow the selection. Both
        // calls change a button only where its state or frame differs, so painting again with
        // nothing changed leaves the buttons alone.
        view.updateAddPageButton();
        view.drawPageEditButton();
    }
    // A frame 3 points wide inside the thumbnail's rectangle.
    painter.setPen(QPen(color, 3.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so half the pen width is taken off each side.
    const Rect inner = thumbnail.insetBy(1.5, 1.5);
    painter.drawRect(QRectF(inner.minX(), inner.minY(), inner.width(), inner.height()));
}

// ==== ZAMDragWindow =================================================================================

namespace {

// The row's picture inside the drag window.
class DragImageView : public QWidget {
public:
    DragImageView(QWidget* parent, QImage image) : QWidget(parent), m_image(std::move(image))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, m_image.width(), m_image.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), m_image);
    }

private:
    QImage m_image;
};

} // namespace

ZAMDragWindow::ZAMDragWindow(const platform::Image& image)
{
    platform::WindowDescription description =
        platform::WindowDescription::make({"ZAMDragWindow"}, Rect(Point(), image.size()), kLevel);
    description.role = platform::WindowRole::Cursor;
    description.clear = true;
    // The window lies under the pointer during the drag, so it must neither catch mouse events nor
    // take key status from the window being used.
    description.ignoresMouseEvents = true;
    description.canBecomeKey = false;
    description.alphaValue = 0.5;
    description.title = "DragWindow";
    m_window = platform::WindowSystem::shared().createWindow(std::move(description));
    if (QWidget* top = m_window->widget()) {
        m_imageView = std::make_unique<DragImageView>(top, image.bitmap());
        m_imageView->show();
    }
}

ZAMDragWindow::~ZAMDragWindow()
{
    // The picture is a child widget of the window's own widget, so it goes first, while its parent
    // still exists.
    m_imageView.reset();
    m_window->orderOut();
}

void ZAMDragWindow::moveTo(Point screenPoint)
{
    const double height = m_window->frame().height();
    // The hot spot is measured down from the picture's top left, but the window is placed by its
    // bottom left with y up. With a height of 130, a hot spot y of 30 and a pen at y 500, the
    // origin is 400 and the top edge 530, 30 above the pen.
    m_window->setFrameOrigin(Point(screenPoint.x - m_hotSpot.x, screenPoint.y - (height - m_hotSpot.y)));
    if (QWidget* top = m_window->widget())
        top->update();
}

// ==== ZAMPageListView ===============================================================================

ZAMPageListView::ZAMPageListView(const Rect& frame, Environment environment)
    : platform::PenAwareNode(this), m_environment(std::move(environment))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFrame(frame);
    // A negative width is raised to 0 first, because converting a negative double to an unsigned
    // integer is undefined.
    m_initialViewWidth = static_cast<std::uint64_t>(std::max(0.0, frame.width()));
    m_viewWidth = m_initialViewWidth;
    // The buttons must exist before localizeControls() sets their tooltips.
    setpageEditButtonView();
    localizeControls();
}

ZAMPageListView::~ZAMPageListView()
{
    // The repeating timer calls back through this view and must not outlive it.
    stopAutoScroll();
    m_dragWindow.reset();
}

void ZAMPageListView::setpageEditButtonView()
{
    m_buttonView = std::make_unique<ZAMOperationAreaView>(Rect());
    // Builds one button from its name and the Environment member it runs: NewPage loads
    // PageList_NewPage_Normal.png and the matching _Press and _Disable pictures. The command is
    // looked up at the click, so an empty one makes the button do nothing.
    const auto make = [this](const char* name, std::function<void(ZAMButton&)> Environment::*action) {
        auto button = std::make_unique<ZAMButton>(std::make_unique<ZAMPageControlButtonCell>());
        const std::string stem = std::string("PageList_") + name;
        button->setImage(pageControlPicture(stem + "_Normal.png"));
        button->setAlternateImage(pageControlPicture(stem + "_Press.png"));
        button->setDisableImage(pageControlPicture(stem + "_Disable.png"));
        button->setEnabled(true);
        button->setAction([this, action](ZAMButton& sender) {
            if (const auto& command = m_environment.*action)
                command(sender);
        });
        m_buttonView->addSubview(*button);
        return button;
    };
    m_newPageButton = make("NewPage", &Environment::newPage);
    m_duplicatePageButton = make("DuplicatePage", &Environment::duplicatePage);
    m_deletePageButton = make("DeletePage", &Environment::deletePage);
    addSubview(*m_buttonView);
    // Stays hidden until drawPageEditButton() finds a selected row to put it on.
    m_buttonView->setHidden(true);
}

void ZAMPageListView::localizeControls()
{
    m_newPageButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_NEW_PAGE"));
    m_duplicatePageButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_DUPLICATE_PAGE"));
    m_deletePageButton->setTooltipStringForVM(ZAMAlert::localized("STR_TOOLTIP_DELETE_PAGE"));
}

void ZAMPageListView::setThumbnailSize(Size size)
{
    m_cell.setThumbnailSize(size);
    updateFrameSize();
}

void ZAMPageListView::reloadData()
{
    updateFrameSize();
    drawPageEditButton();
    update();
}

void ZAMPageListView::reflectPageScrollClipView(double clipWidth)
{
    m_viewWidth = static_cast<std::uint64_t>(std::max(0.0, std::floor(clipWidth)));
    updateFrameSize();
}

void ZAMPageListView::updateFrameSize()
{
    // The row lookups, painting and drop positions rely on this count until the next call. Without
    // a delegate the list is empty and only the top margin remains.
    m_numberOfRows = m_delegate ? static_cast<std::int32_t>(m_delegate->numberOfPagesInListView(*this)) : 0;
    const Rect current = frame();
    setFrame(Rect(current.origin, Size(static_cast<double>(m_viewWidth), rowHeight() * m_numberOfRows + kTopMargin)));
}

// ---- Rows ------------------------------------------------------------------------------------------

Rect ZAMPageListView::rectOfRow(std::int64_t row) const
{
    // There is no range check here, and calcDraggingDestRow() relies on that: it also asks for the
    // row just past the last one.
    return Rect(0, kTopMargin + static_cast<double>(row) * rowHeight(), static_cast<double>(m_viewWidth), rowHeight());
}

// Returns the first row touched and the number of rows. The rectangle is measured from the top of
// row 0, so callers take kTopMargin off first. With five rows 130 high, a rectangle from 100 to
// 300 gives {0, 3}. One that lies above the rows still gives row 0, and one that starts below them
// gives a count of 0.
std::pair<std::int64_t, std::int64_t> ZAMPageListView::rowsInRect(const Rect& rect) const
{
    const double height = rowHeight();
    if (m_numberOfRows <= 0 || height <= 0)
        return {0, 0};
    // The first row whose bottom lies below the rectangle's top.
    std::int64_t first = 0;
    while (first < m_numberOfRows && static_cast<double>(first + 1) * height <= rect.minY())
        ++first;
    if (first >= m_numberOfRows)
        return {first, 0};
    // Up to the first row whose top lies below the rectangle's bottom, at most the last row.
    std::int64_t end = first + 1;
    while (end < m_numberOfRows && static_cast<double>(end) * height < rect.maxY())
        ++end;
    return {first, end - first};
}

std::int64_t ZAMPageListView::rowAtPoint(Point point) const
{
    // A rectangle without height still matches one row, since the count starts at 1. A point in
    // the top margin therefore counts as row 0, while one below the last row gives -1; x plays no
    // part.
    const auto [first, count] = rowsInRect(Rect(point.x, point.y - kTopMargin, 0, 0));
    return count > 0 ? first : -1;
}

platform::Image ZAMPageListView::thumbnailImageAtRow(std::int64_t row) const
{
    return m_delegate ? m_delegate->thumbnailImageAtPage(row) : platform::Image();
}

bool ZAMPageListView::isSelected(std::int64_t row) const
{
    return m_delegate && row == m_delegate->selectedPage();
}

void ZAMPageListView::scrollToSelectedPageVisible()
{
    if (!m_delegate || !m_scrolling)
        return;
    const std::int64_t selected = m_delegate->selectedPage();
    if (selected < 0 || selected >= m_numberOfRows)
        return;
    // The least scroll that shows the whole row.
    const Rect row = rectOfRow(selected);
    // A visible part from 0 to 400 and a row from 390 to 520 give a new origin of 520 - 400 = 120.
    // A row already in full view leaves the origin as it is, and nothing scrolls.
    const Rect visible = m_scrolling->documentVisibleRect();
    Point origin = visible.origin;
    if (row.minY() < visible.minY())
        origin.y = row.minY();
    else if (row.maxY() > visible.maxY())
        origin.y = row.maxY() - visible.height();
    if (origin != visible.origin)
        m_scrolling->scrollToPoint(origin);
}

// ---- Drawing ---------------------------------------------------------------------------------------

void ZAMPageListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect dirty = event->rect();
    if (m_numberOfRows > 0) {
        const auto [first, count] =
            rowsInRect(Rect(dirty.x(), dirty.y() - kTopMargin, dirty.width(), std::max(1, dirty.height())));
        for (std::int64_t row = first; row < first + count; ++row)
            drawRow(painter, row);
    }
    // The destination is a gap between rows, not a row: 0 lies above the first row and the row
    // count lies under the last, which has no following row to take the line from.
    if (m_draggingDestRow >= 0 && m_numberOfRows > 0) {
        const double y = m_draggingDestRow >= m_numberOfRows ? rectOfRow(m_numberOfRows - 1).maxY()
                                                             : rectOfRow(m_draggingDestRow).minY();
        painter.setPen(QPen(Qt::black, 3.0));
        painter.drawLine(QPointF(0, y), QPointF(static_cast<double>(m_viewWidth), y));
    }
}

void ZAMPageListView::drawRow(QPainter& painter, std::int64_t row)
{
    m_cell.drawWithFrameInViewRow(painter, rectOfRow(row), *this, row);
}

void ZAMPageListView::drawPageEditButton()
{
    if (m_numberOfRows <= 0 || !m_delegate) {
        m_buttonView->setHidden(true);
        return;
    }
    const std::int64_t selected = m_delegate->selectedPage();
    if (selected < 0 || selected >= m_numberOfRows) {
        m_buttonView->setHidden(true);
        return;
    }
    // The button view takes the exact rectangle of the selected thumbnail, so the button positions
    // below are relative to the picture and not to the row.
    const Rect container = m_cell.rectOfThumbnailThumbnailSize(m_cell.thumbnailSize(), rectOfRow(selected));
    if (m_buttonView->frame() != container)
        m_buttonView->setFrame(container);
    // Bottom-left origin inside the container: 12 points below its top edge.
    const double y = container.height() - 12 - 40;
    const double xs[] = {12, 62, 112};
    ZAMButton* buttons[] = {m_newPageButton.get(), m_duplicatePageButton.get(), m_deletePageButton.get()};
    for (int index = 0; index < 3; ++index)
        if (buttons[index]->frame() != Rect(xs[index], y, 40, 40))
            buttons[index]->setFrame(Rect(xs[index], y, 40, 40));
    if (m_buttonView->isHidden())
        m_buttonView->setHidden(false);
}

void ZAMPageListView::updateAddPageButton()
{
    // The environment's own page count takes precedence; the cached row count serves only when no
    // such function is set. At kMaxPages both buttons that add a page go off, while the delete
    // button is left as it is.
    const std::uint64_t pages = m_environment.whiteboardPageCount
        ? m_environment.whiteboardPageCount()
        : static_cast<std::uint64_t>(std::max(0, m_numberOfRows));
    const bool canAdd = pages < kMaxPages;
    if (m_newPageButton->isEnabled() != canAdd)
        m_newPageButton->setEnabled(canAdd);
    if (m_duplicatePageButton->isEnabled() != canAdd)
        m_duplicatePageButton->setEnabled(canAdd);
}

void ZAMPageListView::drawPageNumbers(QPainter& painter, double viewWidth, Point viewOrigin) const
{
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Row frames are in list coordinates, so viewOrigin.y is taken off to place them for a list
    // scrolled by that much. Row 0 is labelled 1.
    for (std::int64_t row = 0; row < m_numberOfRows; ++row) {
        const Rect frame = rectOfRow(row);
        // A strip 20 points high at the bottom of the row, ending 20 points before the right edge.
        const QRectF strip(0, frame.maxY() - 20 - viewOrigin.y, viewWidth - 20, 20);
        painter.drawText(strip, Qt::AlignRight | Qt::AlignVCenter, QString::number(row + 1));
    }
}

// ---- Gesture ---------------------------------------------------------------------------------------

bool ZAMPageListView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    if (isHiddenOrHasHiddenAncestor() || !m_scrolling)
        return false;
    // The list can be much taller than the part on show, so the scroll view's frame decides: rows
    // scrolled out of sight take no pen, while the empty area below a short list does.
    return m_scrolling->frameOnScreen().containsPoint(location);
}

Point ZAMPageListView::scrollPosition() const
{
    return m_scrolling ? m_scrolling->documentVisibleRect().origin : Point();
}

void ZAMPageListView::scrollTo(Point point)
{
    if (m_scrolling)
        m_scrolling->scrollToPoint(point);
}

double ZAMPageListView::yInScrollView(Point screenPoint) const
{
    // Turns screen y, which grows upwards, into a distance down from the scroll view's top edge: a
    // top at 900 and a pen at 880 give 20.
    return m_scrolling ? m_scrolling->frameOnScreen().maxY() - screenPoint.y : 0.0;
}

void ZAMPageListView::leftDown(ZAMVirtualHIDMouse* pen, Point location)
{
    if (m_environment.closePanels)
        m_environment.closePanels();
    // A press during a running gesture closes the panels but must not overwrite the row, location
    // and scroll origin that gesture started from.
    if (m_hitPart != kHitNothing)
        return;
    if (pen)
        pen->startTracking(this);
    const Point point = convertPointFromScreen(location);
    m_hitRow = rowAtPoint(point);
    // This choice fixes what the gesture can become: a press on a thumbnail ends as a selection or
    // a drag, a press beside it or below the last row can only scroll.
    m_hitPart =
        m_hitRow >= 0 && m_cell.pointInThumbnailFrameViewRow(point, rectOfRow(m_hitRow)) ? kHitThumbnail : kHitBeside;
    // Kept in screen coordinates, because view coordinates shift under the pen as soon as the list
    // scrolls.
    m_hitLocation = location;
    m_hitFrameOrigin = scrollPosition();
    m_autoScrollMoveLength = 0.0;
}

void ZAMPageListView::leftDrag(Point location)
{
    // Measured from the press and not from the previous event, positive upwards. Only vertical
    // movement counts, so a purely sideways one starts neither a drag nor a scroll.
    const float dy = static_cast<float>(location.y - m_hitLocation.y);
    if (m_hitPart == kHitThumbnail && std::fabs(dy) > static_cast<float>(kDragThreshold)) {
        m_hitPart = kHitDragging;
        newDragWindowHitLocation(m_hitRow, m_hitLocation);
        // Placed before it is ordered front, so that it first appears under the pen.
        m_dragWindow->moveTo(location);
        m_dragWindow->window().orderFront();
    }
    if (m_hitPart == kHitDragging) {
        m_dragWindow->moveTo(location);
        if (calcDraggingDestRow(location))
            update();
        const double y = yInScrollView(location);
        const double height = m_scrolling ? m_scrolling->frameOnScreen().height() : 0.0;
        // The timer goes on scrolling while the pen rests in the zone, working from the last
        // location stored here. Moves within the zone refresh that location and keep the running
        // timer; leaving the zone stops it.
        if (y < kAutoScrollZone || y > height - kAutoScrollZone) {
            if (!m_autoScrollTimer)
                m_autoScrollTimer = platform::TimerScheduler::main().scheduledTimer(
                    kAutoScrollInterval, true, [this] { pageListAutoScroll(); });
            m_autoScrollPoint = location;
        } else {
            stopAutoScroll();
        }
    } else {
        stopAutoScroll();
    }
    if (m_hitPart == kHitBeside && std::fabs(dy) > static_cast<float>(kDragThreshold))
        m_hitPart = kHitScrolling;
    // Moving up by 30 from a press at scroll position 200 gives 230, so the pages follow the pen.
    if (m_hitPart == kHitScrolling)
        scrollTo(Point(m_hitFrameOrigin.x, m_hitFrameOrigin.y + dy));
}

void ZAMPageListView::leftUp(ZAMVirtualHIDMouse* pen, Point location)
{
    if (pen && pen->trackingTarget() == this)
        pen->endTracking();
    stopAutoScroll();
    // Still kHitThumbnail means the movement never passed the threshold, so this is a click. The
    // row comes from the release location, which may be a neighbour of the pressed one.
    if (m_hitPart == kHitThumbnail && m_delegate) {
        const std::int64_t row = rowAtPoint(convertPointFromScreen(location));
        if (row >= 0) {
            m_delegate->selectPage(row);
            m_delegate->scrollToCurrentPageVisible();
        }
    }
    // The destination is a gap counted with the moved row still in place: dropping row 1 just
    // under row 3 passes 4. This has to come before the reset below, which clears both values.
    if (m_hitPart == kHitDragging && m_delegate && m_draggingDestRow >= 0 && m_hitRow != m_draggingDestRow)
        m_delegate->pageShouldReplaceTo(m_hitRow, m_draggingDestRow);
    m_hitRow = -1;
    m_hitPart = kHitNothing;
    m_draggingDestRow = -1;
    m_dragWindow.reset();
    // Reads the row count again, since the delegate may have changed the pages, and repaints so
    // that the drop line disappears.
    reloadData();
}

// Finds the gap for the drop and returns whether it changed. The line that decides lies two thirds
// down each row: with rows 90 high and the margin left out, gap 2 holds for y from 150 to 240, and
// 250 gives gap 3. The search starts from the present gap and moves one step at most per call, so
// a longer jump is made up over later calls.
bool ZAMPageListView::calcDraggingDestRow(Point screenPoint)
{
    const double y = convertPointFromScreen(screenPoint).y;
    std::int64_t row = m_draggingDestRow >= 0 ? m_draggingDestRow : rowAtPoint(convertPointFromScreen(screenPoint));
    // Below the last row rowAtPoint() finds nothing, which here means the gap after that row.
    if (row < 0)
        row = m_numberOfRows;
    const auto decisionLine = [this](std::int64_t index) { return rectOfRow(index).minY() + 2 * rowHeight() / 3; };
    std::int64_t result = row;
    if (y > decisionLine(row))
        result = row + 1;
    else if (row > 0 && y < decisionLine(row - 1))
        result = row - 1;
    result = std::clamp<std::int64_t>(result, 0, m_numberOfRows);
    if (result == m_draggingDestRow)
        return false;
    m_draggingDestRow = result;
    return true;
}

void ZAMPageListView::pageListAutoScroll()
{
    if (!m_scrolling)
        return;
    double y = yInScrollView(m_autoScrollPoint);
    const double height = m_scrolling->frameOnScreen().height();
    const double listHeight = frame().height();
    const double start = m_hitFrameOrigin.y;
    double length = m_autoScrollMoveLength;
    // The step grows towards the edge: 4 points inside the view it is 20 / 4 = 5, and at 1 point
    // or less, or beyond the edge, it is 20. Limiting the length to -start keeps the scroll
    // position from going above 0.
    if (y < kAutoScrollZone) {
        double step = 20.0;
        if (y >= 1) {
            y = std::min(y, height - 1);
            step = 20.0 / y;
        }
        length = std::max(m_autoScrollMoveLength - step, -start);
    } else if (y > height - kAutoScrollZone) {
        // Keeps the divisor at 1 or more, so a pen below the view scrolls by 20 at most.
        y = std::min(y, height - 1);
        const double step = 20.0 / (height - y);
        // Stops where the list's end meets the view's bottom. With a list of 1000, a view of 400,
        // a start of 500 and a length of 95, a step of 20 would reach 615, past 600, so the length
        // becomes 100.
        length = start + m_autoScrollMoveLength + step > listHeight - height ? listHeight - height - start
                                                                             : m_autoScrollMoveLength + step;
    }
    // At either end of the list, or with the point outside both zones, there is nothing to scroll
    // or repaint.
    if (length == m_autoScrollMoveLength)
        return;
    m_autoScrollMoveLength = length;
    scrollTo(Point(m_hitFrameOrigin.x, start + length));
    // The rows have moved under a pen that may be resting, so the gap is worked out again from the
    // stored location.
    calcDraggingDestRow(m_autoScrollPoint);
    update();
}

void ZAMPageListView::newDragWindowHitLocation(std::int64_t row, Point hitLocation)
{
    const Rect rowFrame = rectOfRow(row);
    QImage picture(static_cast<int>(std::ceil(rowFrame.width())), static_cast<int>(std::ceil(rowFrame.height())),
        QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        const Rect local(Point(), rowFrame.size);
        const Rect thumbnail = m_cell.rectOfThumbnailThumbnailSize(m_cell.thumbnailSize(), local);
        // Draws with the cell's parts and not with drawWithFrameInViewRow(), which would also move
        // the view's edit buttons. The row is laid out from (0, 0) because the picture holds just
        // this row.
        m_cell.drawImageWithFrameInView(painter, thumbnailImageAtRow(row), thumbnail);
        painter.setPen(QPen(isSelected(row) ? platform::Color::thumbnailFrameColor().toQColor() : QColor(Qt::darkGray),
            3.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const Rect inner = thumbnail.insetBy(1.5, 1.5);
        painter.drawRect(QRectF(inner.minX(), inner.minY(), inner.width(), inner.height()));
    }
    m_dragWindow = std::make_unique<ZAMDragWindow>(platform::Image(picture));
    const Point inView = convertPointFromScreen(hitLocation);
    // The press point relative to the row's top left corner, so the picture starts out lying over
    // the row it was taken from.
    m_dragWindow->setHotSpot(Point(inView.x - rowFrame.minX(), inView.y - rowFrame.minY()));
}

void ZAMPageListView::stopAutoScroll()
{
    if (m_autoScrollTimer)
        m_autoScrollTimer->invalidate();
    // The length scrolled so far is left alone, so a drag that comes back into the zone goes on
    // from there; the next press sets it to 0.
    m_autoScrollTimer.reset();
}

// ---- System mouse ----------------------------------------------------------------------------------

void ZAMPageListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_environment.systemMouseIgnored && m_environment.systemMouseIgnored())
        return;
    // Set only for an accepted press, so that the moves and the release of an ignored one have no
    // effect.
    m_systemMouseGesture = true;
    leftDown(nullptr, screenLocationOfMouseEvent(*this, *event));
}

void ZAMPageListView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_systemMouseGesture && (event->buttons() & Qt::LeftButton))
        leftDrag(screenLocationOfMouseEvent(*this, *event));
}

void ZAMPageListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_systemMouseGesture || event->button() != Qt::LeftButton)
        return;
    m_systemMouseGesture = false;
    const Point location = screenLocationOfMouseEvent(*this, *event);
    // Runs the release location through the drag step first, so that the threshold and the drop
    // gap take it into account even when no move event came for it. If this starts the scroll
    // timer, leftUp() stops it again.
    leftDrag(location);
    leftUp(nullptr, location);
}
