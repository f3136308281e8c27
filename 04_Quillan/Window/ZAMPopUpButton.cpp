/*
 * Builds a pop-up button and the menu window it opens. The menu controller owns the rows and keeps
 * a pointer to the selected one, which is null only while there are no rows; the button reads that
 * pointer whenever it draws its title. Opening runs from the button to the controller: the window
 * is sized and placed, put above the button's window as its child, and shown with row states
 * reset. A chosen row comes back through menuButtonAction, which changes the selection, runs the
 * row's sub-action and takes the window off the screen.
 */
#include "04_Quillan/Window/ZAMPopUpButton.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "platform/graphics/Color.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

bool isRightToLeft()
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

QRectF toQRectF(const Rect& rect)
{
    return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height());
}

} // namespace

// --- ZAMPopUpMenuWindowController ----------------------------------------------------------------

ZAMPopUpMenuWindowController::ZAMPopUpMenuWindowController(ZAMPopUpButton& button)
    : ZAMMenuWindowController(Rect(0, 0, kRowWidth, kTopMargin)), m_parentButton(button)
{
    backgroundView().color = platform::Color::whiteColor();
    backgroundView().radius = 5.0;
}

ZAMPopUpMenuWindowController::~ZAMPopUpMenuWindowController()
{
    // The rows are children of the base class's background view but owned by this class, so they
    // are detached before they are freed.
    removeAllItems();
}

// The returned reference stays valid while more rows are added, since the array holds pointers to
// the rows; removeAllItems ends it.
ZAMPopUpMenuButton& ZAMPopUpMenuWindowController::addItemWithTitle(const std::string& title)
{
    auto cell = std::make_unique<ZAMMenuButtonCell>();
    cell->title = title;
    auto& row = *m_menuButtonArray.emplace_back(std::make_unique<ZAMPopUpMenuButton>(std::move(cell)));
    row.setFrame(Rect(0, 0, kRowWidth, kRowHeight));
    // The cast relies on the row passing itself as the sender.
    row.setAction([this](ZAMMenuButton& sender) { menuButtonAction(static_cast<ZAMPopUpMenuButton&>(sender)); });
    backgroundView().addSubview(row);
    // The first row added becomes the selected one, so a menu with rows has a selection from the
    // start.
    if (!m_selectedButton)
        m_selectedButton = &row;
    updateMenuItems();
    return row;
}

void ZAMPopUpMenuWindowController::removeAllItems()
{
    for (const auto& row : m_menuButtonArray)
        row->removeFromSuperview();
    m_menuButtonArray.clear();
    // Cleared together with the rows, or it would point to a freed one.
    m_selectedButton = nullptr;
}

std::vector<ZAMPopUpMenuButton*> ZAMPopUpMenuWindowController::itemArray() const
{
    std::vector<ZAMPopUpMenuButton*> rows;
    for (const auto& row : m_menuButtonArray)
        rows.push_back(row.get());
    return rows;
}

ZAMPopUpMenuButton* ZAMPopUpMenuWindowController::lastItem() const
{
    return m_menuButtonArray.empty() ? nullptr : m_menuButtonArray.back().get();
}

// An index out of range leaves the selection as it was. The row's sub-action is not run; that
// happens only in menuButtonAction.
void ZAMPopUpMenuWindowController::selectItemAtIndex(int index)
{
    if (index >= 0 && index < numberOfItems())
        m_selectedButton = m_menuButtonArray[static_cast<std::size_t>(index)].get();
}

void ZAMPopUpMenuWindowController::setLevel(int level)
{
    window().window().setLevel(level);
}

// Rows are laid out in coordinates with y up, the first one at the top. Three rows give a height
// of 3 * 25 + 4 = 79, so the first stands at y = 79 - 29 = 50, the second at 25 and the last at 0,
// with the 4 empty points above the first.
void ZAMPopUpMenuWindowController::updateMenuItems()
{
    double widest = 0.0;
    for (const auto& row : m_menuButtonArray) {
        const QFontMetricsF metrics(row->cell().attributesFont());
        const QRectF available(0, 0, row->frame().width(), row->frame().height());
        widest = std::max(widest, metrics.boundingRect(available, 0, QString::fromStdString(row->title())).width());
    }
    const double margin = m_menuButtonArray.empty() ? 30.0 : m_menuButtonArray.front()->cell().titleMargin() * 2 + 10;
    const double width = std::max(widest + margin, m_parentButton.frame().width());
    const double height = numberOfItems() * kRowHeight + kTopMargin;
    window().setFrame(Rect(window().frame().origin, Size(width, height)));
    backgroundView().setFrame(Rect(0, 0, width, height));
    for (std::size_t k = 1; k <= m_menuButtonArray.size(); ++k)
        m_menuButtonArray[k - 1]->setFrame(Rect(0, height - (k * kRowHeight + kTopMargin), width, kRowHeight));
}

// The point is raised by 10 and by one row height for each row down to and including the selected
// one. With the second row selected and the button's bottom at y = 300, the base class gets 300 +
// 10 + 50 = 360. The layout is renewed first, as titles or the button's width may have changed
// since the last opening.
void ZAMPopUpMenuWindowController::adjustLaunchPosition(Point point)
{
    updateMenuItems();
    point.x += isRightToLeft() ? 6 : -16;
    point.y += 10;
    for (const auto& row : m_menuButtonArray) {
        point.y += kRowHeight;
        if (row.get() == m_selectedButton)
            break;
    }
    ZAMMenuWindowController::adjustLaunchPosition(point);
}

void ZAMPopUpMenuWindowController::showWindowWithPoint(ZAMVirtualHIDMouse* pen, Point point)
{
    // Rows live on between openings, so the marks left by the last one are cleared before the
    // window is shown, and just the selected row gets state 1.
    resetExecFlagAll();
    for (const auto& row : m_menuButtonArray) {
        row->setEnabled(true);
        row->setState(row.get() == m_selectedButton ? 1 : 0);
    }
    penExitAll();
    ZAMMenuWindowController::showWindowWithPoint(point, pen);
}

// The point has to be in the coordinates convertRectToBase gives. A point in the empty strip above
// the first row finds nothing.
ZAMMenuButton* ZAMPopUpMenuWindowController::hittestMenuButton(Point point)
{
    for (const auto& row : m_menuButtonArray)
        if (row->convertRectToBase(row->bounds()).containsPoint(point))
            return row.get();
    return nullptr;
}

void ZAMPopUpMenuWindowController::penExitAll()
{
    for (const auto& row : m_menuButtonArray)
        row->penExited(nullptr);
}

void ZAMPopUpMenuWindowController::resetExecFlagAll()
{
    for (const auto& row : m_menuButtonArray)
        row->resetExecFlag();
}

void ZAMPopUpMenuWindowController::menuButtonAction(ZAMPopUpMenuButton& row)
{
    // The selection changes before the sub-action runs, so a sub-action that asks for the selected
    // item already gets this row.
    m_selectedButton = &row;
    if (row.subAction())
        row.subAction()(row);
    window().window().orderOut();
}

// --- ZAMPopUpButton ------------------------------------------------------------------------------

ZAMPopUpButton::ZAMPopUpButton()
    : ZAMButton(std::make_unique<ZAMPopUpButtonCell>()),
      m_popUpMenuWindowController(std::make_unique<ZAMPopUpMenuWindowController>(*this))
{
}

ZAMPopUpButton::~ZAMPopUpButton() = default;

void ZAMPopUpButton::showMenuWithVirtualHIDMouse(ZAMVirtualHIDMouse* pen)
{
    const Point point = convertRectToScreen(bounds()).origin;
    ZAMPopUpMenuWindowController& controller = *m_popUpMenuWindowController;
    controller.adjustLaunchPosition(point);
    platform::Window& menuWindow = controller.window().window();
    if (platform::Window* buttonWindow = window()) {
        controller.setLevel(buttonWindow->level() + 1);
        // The menu may still be attached from an earlier opening, so it leaves that parent before
        // it joins the button's present window.
        if (platform::Window* parent = menuWindow.parentWindow())
            parent->removeChildWindow(menuWindow);
        buttonWindow->addChildWindow(menuWindow);
    }
    controller.showWindowWithPoint(pen, point);
}

QImage ZAMPopUpButton::popUpPicture() const
{
    const Size size = bounds().size;
    QImage picture(
        QSize(static_cast<int>(size.width), static_cast<int>(size.height)), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    drawRect(painter, Rect(Point(), size));
    return picture;
}

void ZAMPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter, bounds());
}

void ZAMPopUpButton::drawRect(QPainter& painter, const Rect& rect) const
{
    painter.save();
    painter.fillRect(toQRectF(bounds()), Qt::white);
    const double x = rect.minX();
    const double y = rect.minY();
    const double w = rect.width();
    const double h = rect.height();
    const double a = arrowWidth(h);
    if (const ZAMPopUpMenuButton* selected = selectedItem()) {
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // In a button 100 wide and 30 high the arrow is 12 wide, so the title gets 100 - 22 = 78
        // points starting at 5, and a longer title is shortened with an ellipsis.
        const QRectF titleRect = toQRectF(Rect(x + 5, y, w - (10 + a), h));
        const QString title = QString::fromStdString(selected->title());
        const QString elided = QFontMetricsF(font).elidedText(title, Qt::ElideRight, titleRect.width());
        // Absolute: a widget's painter would mirror the side once more in right-to-left layout.
        painter.drawText(titleRect,
            (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter, elided);
    }
    // The pull-down arrow: a triangle pointing down, centred in its column.
    const double arrowX = isRightToLeft() ? x + 5 : x + w - a - 5;
    QPainterPath arrow;
    // The triangle is half as high as it is wide, so starting a quarter of its width above the
    // middle centres it: at height 30 it runs from 12 to 18.
    const double top = y + h / 2 - a / 4;
    arrow.moveTo(arrowX, top);
    arrow.lineTo(arrowX + a, top);
    arrow.lineTo(arrowX + a / 2, top + a / 2);
    arrow.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(arrow, QColor(80, 80, 80));
    // Smoothing is wanted for the arrow's slanted sides; the straight frame line stays sharp
    // without it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(platform::Color::zamPopupButtonFrameColor().toQColor());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(x, y + 1, w - 1, h - 1));
    painter.restore();
}
