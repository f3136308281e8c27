/*
 * Brings two input paths, Qt's mouse events and the pen calls, to one action in
 * sendActionWithNextState. mousePressEvent decides whether a system press is taken, and
 * m_systemPressTaken then gates move and release; the action runs from Qt's clicked signal inside
 * the release. A pen claims the button in penLeftDown and acts in penLeftUp if it is still over
 * the button. m_acceptNSEvent and m_inMouseDown tell the pen path that a system press took over,
 * so a click that arrives both ways acts once.
 */
#include "04_Quillan/Window/ZAMButton.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMControlSupport.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using platform::Point;

namespace {

// The process-wide processing button; it goes with the button.
QPointer<ZAMButton>& processingButtonReference()
{
    static QPointer<ZAMButton> button;
    return button;
}

} // namespace

ZAMButton::ZAMButton(std::unique_ptr<ZAMButtonCell> cell)
    : platform::PenAwareNode(this), m_cell(cell ? std::move(cell) : std::make_unique<ZAMButtonCell>())
{
    setAcceptNSEvent(true);
    // The tracking area of the system cursor's tool tip: entered and exited events.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { sendActionWithNextState(); });
}

ZAMButton::~ZAMButton()
{
    // The timer's function captures this button, so it must be stopped before the button goes.
    clearRejectSecondClick();
}

void ZAMButton::setState(int state)
{
    m_cell->state = state;
    update();
}

void ZAMButton::setEnabled(bool enabled)
{
    // The flag is kept twice: the cell's copy serves drawing and the pen's release, the widget's
    // copy Qt's own event handling.
    m_cell->enabled = enabled;
    QAbstractButton::setEnabled(enabled);
    update();
}

void ZAMButton::highlight(bool highlighted)
{
    // Drags call this on each move, so an unchanged highlight asks for no repaint.
    if (m_cell->highlighted == highlighted)
        return;
    m_cell->highlighted = highlighted;
    update();
}

void ZAMButton::setImage(std::optional<platform::Image> image)
{
    m_cell->image = std::move(image);
    update();
}

void ZAMButton::setAlternateImage(std::optional<platform::Image> image)
{
    m_cell->alternateImage = std::move(image);
    update();
}

void ZAMButton::setDisableImage(std::optional<platform::Image> image)
{
    m_cell->disableImage = std::move(image);
    update();
}

void ZAMButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture());
}

void ZAMButton::sendActionWithNextState()
{
    // Off and mixed both become on: 0 gives 1, -1 gives 1, and 1 gives 0. The change comes before
    // the action, which therefore reads the new state.
    m_cell->state = m_cell->state == 1 ? 0 : 1;
    update();
    if (m_action)
        m_action(*this);
}

void ZAMButton::clearRejectSecondClick()
{
    if (m_clearRejectSecondClickTimer)
        m_clearRejectSecondClickTimer->invalidate();
    m_clearRejectSecondClickTimer.reset();
    m_rejectSecondClick = false;
}

ZAMButton* ZAMButton::processingButton()
{
    return processingButtonReference().data();
}

void ZAMButton::resetProcessingButton()
{
    processingButtonReference() = nullptr;
}

// --- System mouse ------------------------------------------------------------------------------------

void ZAMButton::mousePressEvent(QMouseEvent* event)
{
    // Cleared first, so that a press refused below leaves its moves and release ignored too.
    m_systemPressTaken = false;
    if (event->button() != Qt::LeftButton)
        return;
    const int shields = ZAMShieldWindow::windowShowCount();
    if (shields > 0 && processingButton() == this)
        return;
    // A left press that gets this far ends the processing state, even if the next test refuses it.
    resetProcessingButton();
    if (QuillanApplicationClass::penMode() != 0 && QuillanApplicationClass::appIsActiveBeforeEvent())
        return;
    setAcceptNSEvent(true);
    // Recorded at the press because the action runs later, inside Qt's release handling.
    m_actionVM = ZAMWeakPen(QuillanApplicationClass::virtualMouseFromNSEvent(
        platformEventOfMouseEvent(*this, *event, platform::EventType::LeftMouseDown)));
    m_inMouseDown = true;
    m_systemPressTaken = true;
    m_shieldCountAtPress = shields;
    QAbstractButton::mousePressEvent(event);
    highlight(isDown());
}

void ZAMButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_systemPressTaken)
        return;
    QAbstractButton::mouseMoveEvent(event);
    highlight(isDown());
}

void ZAMButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_systemPressTaken || event->button() != Qt::LeftButton)
        return;
    // Dropped before Qt's handler, since the action runs inside that call and the early return
    // after it would skip the reset.
    m_systemPressTaken = false;
    // The action may drop the button.
    const QPointer<ZAMButton> alive(this);
    QAbstractButton::mouseReleaseEvent(event);
    if (!alive)
        return;
    highlight(false);
    m_inMouseDown = false;
    m_actionVM.reset();
    // With no shield at the press and one now, the action opened a shielded dialog, and this
    // button becomes the processing button.
    const int shields = ZAMShieldWindow::windowShowCount();
    if (shields > 0 && shields > m_shieldCountAtPress)
        processingButtonReference() = this;
}

void ZAMButton::enterEvent(QEnterEvent* event)
{
    if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualMouseOfSystemCursor())) {
        // Qt counts y from the top and the view from the bottom: in a button 30 high, y 10 becomes
        // 20.
        const Point screen =
            convertPointToScreen(Point(event->position().x(), bounds().height() - event->position().y()));
        mouse->systemMouseEntered(this, windowLocationOfScreenPoint(*this, screen));
    }
}

void ZAMButton::leaveEvent(QEvent*)
{
    if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualMouseOfSystemCursor()))
        mouse->systemMouseExited(this, Point());
}

// --- Pens --------------------------------------------------------------------------------------------

bool ZAMButton::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    return !isHidden() && convertRectToScreen(bounds()).containsPointIncludingEdges(location);
}

void ZAMButton::penLeftDown(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    // Refuses a pen that already tracks something, a button held by the system mouse or by another
    // pen, and a second finger of the same touch unit.
    if (pen.trackingTarget() || m_inMouseDown || touchSiblingHasButtonDown(pen) || m_rejectSecondClick)
        return;
    m_rejectSecondClick = true;
    // The release normally lifts the refusal; the timer lifts it when no release arrives within
    // 2000 ms.
    m_clearRejectSecondClickTimer = platform::TimerScheduler::main().scheduledTimer(
        kRejectSecondClickInterval, false, [this] { clearRejectSecondClick(); });
    ZAMWindow* owner = zamWindowOfView(*this);
    // The window gives up its default button while the pen holds it; m_isDefaultButton makes
    // penLeftUp put it back.
    if (owner && owner->defaultButtonCell() == m_cell.get()) {
        m_isDefaultButton = true;
        owner->setDefaultButtonCell(nullptr);
    }
    if (platform::Window* platformWindow = window())
        platformWindow->orderFrontRegardless();
    highlight(true);
    pen.startTracking(this);
    // Marks the click as the pen's. A system press that follows sets it back to true, which
    // penLeftDrag and penLeftUp read as a takeover.
    setAcceptNSEvent(false);
}

void ZAMButton::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (m_acceptNSEvent || m_inMouseDown)
        return;
    highlight(hitTestLocation(pen, location));
}

void ZAMButton::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (pen.trackingTarget() == this)
        pen.endTracking();
    // A system press that took the click over (the system cursor's press reaches the button both ways while
    // the application is inactive) acts alone; the pen's hold ends all the same, so that the button takes the
    // next press at once.
    const bool systemPressTookOver = m_acceptNSEvent || m_inMouseDown;
    const QPointer<ZAMButton> alive(this);
    if (!systemPressTookOver) {
        m_actionVM = ZAMWeakPen(&pen);
        // Qt's enabled check does not cover pen calls, so the cell's flag is tested here;
        // releasing outside the button cancels the click.
        if (hitTestLocation(pen, location) && m_cell->enabled)
            sendActionWithNextState();
        if (!alive)
            return;
        m_actionVM.reset();
    }
    if (m_isDefaultButton) {
        if (ZAMWindow* owner = zamWindowOfView(*this))
            owner->setDefaultButtonCell(m_cell.get());
        m_isDefaultButton = false;
    }
    if (!systemPressTookOver)
        highlight(false);
    clearRejectSecondClick();
}

std::optional<std::string> ZAMButton::tooltipString(ZAMVirtualHIDMouse&, Point)
{
    if (m_tooltipString.empty())
        return std::nullopt;
    return m_tooltipString;
}
