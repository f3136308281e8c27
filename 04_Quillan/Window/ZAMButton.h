#pragma once

// The push, toggle and image button that the system mouse and the pens operate. Whichever way it
// is pressed, its action runs with actionVM naming the virtual mouse that acted (the facade's
// virtualHIDMouseWithSender reads it). A pen holds the button from press to release and refuses
// other pens meanwhile (for at most 2 s); a second finger of a touch unit that already has a finger
// down is refused. A system press spans Qt's press, release and click; a button whose press opened
// a shielded dialog (the shield count grew) becomes the processing button and ignores system
// presses while shields are shown. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMWeakPen.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/PenAwareNode.h"

#include <QAbstractButton>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZAMButton : public QAbstractButton,
                  public platform::PenAwareNode,
                  public ZAMVirtualHIDMouseObserving,
                  public ZAMPenActionSender,
                  public ZAMNonactivatingControl {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    using Action = std::function<void(ZAMButton& sender)>;
    static constexpr std::chrono::milliseconds kRejectSecondClickInterval {2000};

    // With a ZAMButtonCell unless another cell is given.
    explicit ZAMButton(std::unique_ptr<ZAMButtonCell> cell = nullptr);
    ~ZAMButton() override;

    ZAMButtonCell& cell() const { return *m_cell; }
    // 0 off, 1 on, -1 mixed; the cell shows it.
    int state() const { return m_cell->state; }
    void setState(int state);
    void setEnabled(bool enabled);
    bool isHighlighted() const { return m_cell->highlighted; }
    void highlight(bool highlighted);
    // The action and its target in one.
    void setAction(Action action) { m_action = std::move(action); }
    void setImage(std::optional<platform::Image> image);
    void setAlternateImage(std::optional<platform::Image> image);
    void setDisableImage(std::optional<platform::Image> image);
    void setTooltipStringForVM(const std::string& tooltip) { m_tooltipString = tooltip; }
    const std::string& tooltipStringForVM() const { return m_tooltipString; }
    // The button's look now.
    QImage picture() const { return m_cell->render(bounds().size); }

    // --- Switches ------------------------------------------------------------------------------
    bool isAcceptNSEvent() const { return m_acceptNSEvent; }
    void setAcceptNSEvent(bool accept) { m_acceptNSEvent = accept; }
    bool nonactivate() const override { return m_nonactivate; }
    void setNonactivate(bool nonactivate) { m_nonactivate = nonactivate; }
    bool isRejectingSecondClick() const { return m_rejectSecondClick; }
    bool isInMouseDown() const { return m_inMouseDown; }

    // The virtual mouse that acts, during the action only.
    ZAMVirtualHIDMouseInterface* actionVM() const override { return m_actionVM.get(); }
    void clearRejectSecondClick();

    // The button whose system press opened a shielded dialog; none.
    static ZAMButton* processingButton();
    static void resetProcessingButton();

    // --- Pen-aware protocol -------------------------------------------------------------------
    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenLeftDrag | TooltipString | ChangeToArrow;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    std::optional<std::string> tooltipString(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Toggles the state and runs the action as the pen (none: the action's own) acted.
    void sendActionWithNextState();

    std::unique_ptr<ZAMButtonCell> m_cell;
    Action m_action;
    bool m_isDefaultButton = false;
    ZAMWeakPen m_actionVM;
    std::string m_tooltipString;
    bool m_acceptNSEvent = true;
    bool m_nonactivate = false;
    bool m_inMouseDown = false;
    // A system press this button took (not ignored), with the shield count at its start.
    bool m_systemPressTaken = false;
    int m_shieldCountAtPress = 0;
    bool m_rejectSecondClick = false;
    std::unique_ptr<platform::Timer> m_clearRejectSecondClickTimer;
};

// The line-thickness button of the pen settings.
class ZAMGraphicThickButton : public ZAMButton {
public:
    using ZAMButton::ZAMButton;
};
