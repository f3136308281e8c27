#pragma once

// One item of a pen-driven menu window: the menu window hands it the pens' selections and hovers
// (penSelected, penEntered, penExited); in mouse mode the system mouse selects it on release and
// highlights it while over it. A selection blinks the item for 140 ms and then runs its action
// with actionVM naming the acting pen; an item acts once per showing of its menu (resetExecFlag
// readies it again). The blink runs on timers: the item counts as acted from the blink's start,
// and the pen is held weakly until the action runs. Main thread only.

#include "04_Quillan/App/QuillanPenInterfaces.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMWeakPen.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/PenAwareNode.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class ZAMMenuButton : public QWidget, public platform::PenAwareNode, public ZAMPenActionSender {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    using Action = std::function<void(ZAMMenuButton& sender)>;
    // Each of the two halves of the blink.
    static constexpr std::chrono::milliseconds kBlinkStep {70};

    // With a ZAMMenuButtonCell unless another cell is given.
    explicit ZAMMenuButton(std::unique_ptr<ZAMMenuButtonCell> cell = nullptr);

    ZAMMenuButtonCell& cell() const { return *m_cell; }
    void setAction(Action action) { m_action = std::move(action); }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_cell->enabled; }
    void setState(int state);
    bool wasExec() const { return m_wasExec; }
    void resetExecFlag() { m_wasExec = false; }
    ZAMVirtualHIDMouseInterface* actionVM() const override { return m_actionVM.get(); }
    QImage picture() const { return m_cell->render(bounds().size); }

    // Sent by the menu windows.
    void penSelected(ZAMVirtualHIDMouseInterface* pen);
    void penEntered(ZAMVirtualHIDMouseInterface* pen);
    void penExited(ZAMVirtualHIDMouseInterface* pen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void selected(ZAMVirtualHIDMouseInterface* pen);
    void entered();
    void exited();
    void setEnteredMark(bool entered);
    void blinkStep(int step);

    std::unique_ptr<ZAMMenuButtonCell> m_cell;
    Action m_action;
    bool m_wasExec = false;
    ZAMWeakPen m_actionVM;
    // The pen of the blink under way, until its action runs.
    ZAMWeakPen m_blinkPen;
    std::unique_ptr<platform::Timer> m_blinkTimer;
};

// An item of a tool-bar sub-panel.
class ZAMSubPanelMenuButton : public ZAMMenuButton {
public:
    explicit ZAMSubPanelMenuButton(std::unique_ptr<ZAMSubPanelMenuButtonCell> cell = nullptr);
    // The tracking of the system mouse over the item's current bounds (Qt follows the widget).
    void updateTrackingRectTag() {}
};
