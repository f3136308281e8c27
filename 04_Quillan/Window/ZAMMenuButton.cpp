/*
 * Turns a selection by pen or system mouse into a short blink followed by the item's action. Both
 * inputs meet in selected(), which m_wasExec closes until the flag is reset, and blinkStep then
 * schedules itself until its last step runs the action. Hover and blink write the same entered
 * mark in the cell.
 */
#include "04_Quillan/Window/ZAMMenuButton.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Window/ZAMControlSupport.h"

#include <QMouseEvent>
#include <QPainter>

ZAMMenuButton::ZAMMenuButton(std::unique_ptr<ZAMMenuButtonCell> cell)
    : platform::PenAwareNode(this), m_cell(cell ? std::move(cell) : std::make_unique<ZAMMenuButtonCell>())
{
    setAttribute(Qt::WA_Hover);
}

void ZAMMenuButton::setEnabled(bool enabled)
{
    m_cell->enabled = enabled;
    QWidget::setEnabled(enabled);
    update();
}

void ZAMMenuButton::setState(int state)
{
    m_cell->state = state;
    update();
}

void ZAMMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture());
}

void ZAMMenuButton::penSelected(ZAMVirtualHIDMouseInterface* pen)
{
    if (isEnabled())
        selected(pen);
}

void ZAMMenuButton::penEntered(ZAMVirtualHIDMouseInterface*)
{
    entered();
}

void ZAMMenuButton::penExited(ZAMVirtualHIDMouseInterface*)
{
    exited();
}

void ZAMMenuButton::setEnteredMark(bool enteredMark)
{
    // update() only queues a paint, so asking for it before the mark changes still draws the new
    // mark.
    if (m_cell->isMouseEntered() != enteredMark)
        update();
    m_cell->setMouseEntered(enteredMark);
}

void ZAMMenuButton::entered()
{
    setEnteredMark(true);
}

void ZAMMenuButton::exited()
{
    setEnteredMark(false);
}

void ZAMMenuButton::selected(ZAMVirtualHIDMouseInterface* pen)
{
    if (m_wasExec)
        return;
    // Acted from now on, so a second selection during the blink does nothing.
    m_wasExec = true;
    m_blinkPen = ZAMWeakPen(pen);
    blinkStep(0);
}

void ZAMMenuButton::blinkStep(int step)
{
    // Off, on, off, 70 ms apart; the action follows the last step.
    setEnteredMark(step == 1);
    // Painted at once instead of queued, so each phase of the blink is drawn before the next one
    // is timed.
    repaint();
    if (step < 2) {
        // Step 0 runs directly, step 1 after 70 ms and step 2 after 140 ms; only step 2 passes the
        // return below.
        m_blinkTimer =
            platform::TimerScheduler::main().scheduledTimer(kBlinkStep, false, [this, step] { blinkStep(step + 1); });
        return;
    }
    m_blinkTimer.reset();
    m_actionVM = m_blinkPen;
    m_blinkPen.reset();
    // The action may delete this item, so m_actionVM is cleared only if the item still exists.
    const QPointer<ZAMMenuButton> alive(this);
    if (m_action)
        m_action(*this);
    if (alive)
        m_actionVM.reset();
}

void ZAMMenuButton::mousePressEvent(QMouseEvent*)
{
    // The press is swallowed; the release selects.
}

void ZAMMenuButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (QuillanApplicationClass::penMode() != 0 || !isEnabled() || event->button() != Qt::LeftButton)
        return;
    selected(QuillanApplicationClass::virtualMouseFromNSEvent(
        platformEventOfMouseEvent(*this, *event, platform::EventType::LeftMouseUp)));
}

void ZAMMenuButton::enterEvent(QEnterEvent*)
{
    if (QuillanApplicationClass::penMode() == 0)
        entered();
}

void ZAMMenuButton::leaveEvent(QEvent*)
{
    if (QuillanApplicationClass::penMode() == 0)
        exited();
}

// The default cell is made here because a null passed on would make the base class create a plain
// ZAMMenuButtonCell.
ZAMSubPanelMenuButton::ZAMSubPanelMenuButton(std::unique_ptr<ZAMSubPanelMenuButtonCell> cell)
    : ZAMMenuButton(cell ? std::move(cell) : std::make_unique<ZAMSubPanelMenuButtonCell>())
{
}
