#pragma once

// The camera window's picture-quality panel: contrast, brightness and white-balance sliders bound
// to the camera's UVC controls, an automatic white-balance check button and a reset button. The
// panel watches the camera's values once a second and closes when someone else changed them; every
// action of the user restarts that second. ZAMSlider is the slider that pens and the mouse drive.
// Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/Camera/ZAMUVCController.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMWeakPen.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/PenAwareNode.h"

#include <QSlider>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZAMButton;
class ZAMToolBarImageView;

// A slider that pens and the system mouse operate. A pen holds it from press to release; another
// press within 2 s of an unreleased one is refused.
class ZAMSlider : public QSlider,
                  public platform::PenAwareNode,
                  public ZAMVirtualHIDMouseObserving,
                  public ZAMPenActionSender,
                  public ZAMNonactivatingControl {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    using Action = std::function<void(ZAMSlider& sender)>;
    static constexpr std::chrono::milliseconds kRejectSecondClickInterval {2000};

    explicit ZAMSlider(QWidget* parent = nullptr);
    ~ZAMSlider() override;

    void setAction(Action action) { m_action = std::move(action); }
    void setTooltipStringForVM(const std::string& tooltip) { m_tooltipString = tooltip; }
    bool isAcceptNSEvent() const { return m_acceptNSEvent; }
    void setAcceptNSEvent(bool accept) { m_acceptNSEvent = accept; }
    bool nonactivate() const override { return m_nonactivate; }
    void setNonactivate(bool nonactivate) { m_nonactivate = nonactivate; }
    bool isRejectingSecondClick() const { return m_rejectSecondClick; }
    ZAMVirtualHIDMouseInterface* actionVM() const override { return m_actionVM.get(); }
    void clearRejectSecondClick();
    // The slider's value for a point in its own (top-left) coordinates.
    int valueAtPoint(QPointF point) const;

    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenLeftDrag | TooltipString | ChangeToArrow;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    std::optional<std::string> tooltipString(ZAMVirtualHIDMouse&, platform::Point) override { return m_tooltipString; }
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void trackTo(platform::Point screenLocation);
    void sendAction();

    Action m_action;
    ZAMWeakPen m_actionVM;
    std::string m_tooltipString;
    bool m_acceptNSEvent = true;
    bool m_nonactivate = false;
    bool m_inMouseDown = false;
    bool m_rejectSecondClick = false;
    std::unique_ptr<platform::Timer> m_clearRejectSecondClickTimer;
};

// The panel's window: borderless, and it may become key.
class ZAMUVCWindow : public ZAMBorderlessWindow {
public:
    ZAMUVCWindow(const platform::Rect& contentRect, int level);
    bool canBecomeKeyWindow() const override { return true; }
};

class ZAMUVCWindowController {
public:
    static constexpr double kObserveInterval = 1.0;
    static constexpr int kPanelLevel = 1999;

    ZAMUVCWindowController();
    ~ZAMUVCWindowController();
    ZAMUVCWindowController(const ZAMUVCWindowController&) = delete;
    ZAMUVCWindowController& operator=(const ZAMUVCWindowController&) = delete;

    void setUVCController(ZAMUVCController* controller) { m_UVCController = controller; }
    ZAMUVCController* UVCController() const { return m_UVCController; }
    void initControls();
    void updateControls();
    void showWindow();
    void close();
    bool isVisible() const;
    ZAMUVCWindow& window() const { return *m_window; }

    void contrastSliderAction();
    void brightnessSliderAction();
    void whiteBalanceSliderAction();
    void whiteBalanceAutoButtonAction();
    void resetButtonAction();
    void checkUVCValues();
    bool valuesChanged();
    // The panel stops being the key window (a click elsewhere, the application deactivated): it closes.
    void windowDidResignKey();

    ZAMSlider& contrastSlider() const { return *m_contrastSlider; }
    ZAMSlider& brightnessSlider() const { return *m_brightnessSlider; }
    ZAMSlider& whiteBalanceSlider() const { return *m_whiteBalanceSlider; }
    ZAMButton& whiteBalanceAutoButton() const { return *m_whiteBalanceAutoButton; }
    ZAMButton& resetButton() const { return *m_resetButton; }
    std::int32_t contrastValue() const { return m_contrastValue; }
    std::int32_t brightnessValue() const { return m_brightnessValue; }
    std::int32_t whiteBalanceValue() const { return m_whiteBalanceValue; }
    std::int32_t whiteBalanceAutoValue() const { return m_whiteBalanceAutoValue; }
    // YES shows the normal pictures at both ends of the slider, NO the disabled ones.
    bool contrastImagesNormal() const { return m_contrastImages; }
    bool whiteBalanceImagesNormal() const { return m_whiteBalanceImages; }

private:
    void setUnavailable(ZAMSlider& slider);
    void loadSlider(ZAMSlider& slider, const uvc_control& control, bool& images);
    void sliderAction(ZAMSlider& slider, const uvc_control& control, std::int32_t& value);
    void noteUserAction();
    void stopObserving();

    std::unique_ptr<ZAMUVCWindow> m_window;
    std::unique_ptr<ZAMToolBarImageView> m_backgroundView;
    std::unique_ptr<ZAMSlider> m_contrastSlider;
    std::unique_ptr<ZAMSlider> m_brightnessSlider;
    std::unique_ptr<ZAMSlider> m_whiteBalanceSlider;
    std::unique_ptr<ZAMButton> m_whiteBalanceAutoButton;
    std::unique_ptr<ZAMButton> m_resetButton;
    // The camera window's controller; it outlives every showing (dropped at close).
    ZAMUVCController* m_UVCController = nullptr;
    std::unique_ptr<platform::Timer> m_observeTimer;
    platform::Clock::SteadyTime m_observeTime {};
    std::int32_t m_contrastValue = 0;
    std::int32_t m_brightnessValue = 0;
    std::int32_t m_whiteBalanceValue = 0;
    std::int32_t m_whiteBalanceAutoValue = 0;
    bool m_contrastImages = false;
    bool m_brightnessImages = false;
    bool m_whiteBalanceImages = false;
    platform::NotificationCenter::Token m_resignKeyObserver = 0;
};
