/*
 * Drives the picture-quality panel: it moves values between the sliders and the camera's UVC
 * controls, and closes the panel when those values change from elsewhere. A pen or mouse event on
 * a slider ends in its action, which the controller turns into a write to the camera and a stored
 * copy of the value. A repeating timer compares those stored copies with what the camera reports,
 * so each path that writes to the camera also has to bring its copy up to date. The camera's
 * controller has to be set before each showing, because closing drops it.
 */
#include "04_Quillan/Camera/ZAMUVCWindowController.h"

#include "04_Quillan/Camera/ZAMCameraWindowClasses.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMControlSupport.h"
#include "04_Quillan/Window/ZAMPanelViews.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

using platform::Point;
using platform::Rect;

namespace {

constexpr double kPanelWidth = 320;
constexpr double kPanelHeight = 170;

} // namespace

// ---- Slider ----------------------------------------------------------------------------------------

ZAMSlider::ZAMSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent), platform::PenAwareNode(this)
{
}

ZAMSlider::~ZAMSlider()
{
    // The timer's callback holds `this`, so it must not outlive the slider.
    if (m_clearRejectSecondClickTimer)
        m_clearRejectSecondClickTimer->invalidate();
}

// Runs from the timer as well as from the pen's release, so the refusal ends with whichever comes
// first. Invalidating the timer at release keeps an old one from cutting short the refusal of a
// later press.
void ZAMSlider::clearRejectSecondClick()
{
    m_rejectSecondClick = false;
    if (m_clearRejectSecondClickTimer)
        m_clearRejectSecondClickTimer->invalidate();
    m_clearRejectSecondClickTimer.reset();
}

// Maps the centre of the handle, not its left edge, to the value. With a groove 240 wide at x 0
// and a handle 20 wide, the centre can travel 220: x 120 becomes 110 of 220, the middle of the
// range, and an x of 10 or less gives the minimum.
int ZAMSlider::valueAtPoint(QPointF point) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // At least 1, so the clamp below has valid bounds even when the handle is as wide as the
    // groove.
    const int span = std::max(1, groove.width() - handle.width());
    const int at = static_cast<int>(point.x()) - groove.x() - handle.width() / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(at, 0, span), span);
}

void ZAMSlider::sendAction()
{
    // Calling an empty std::function throws, so a slider without an action does nothing here.
    if (m_action)
        m_action(*this);
}

// Inside the slider's bounds on the screen, unless hidden or disabled.
bool ZAMSlider::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    if (isHidden() || !isEnabled() || !window())
        return false;
    return convertRectToScreen(bounds()).containsPoint(location);
}

void ZAMSlider::trackTo(Point screenLocation)
{
    const Point local = convertPointFromScreen(screenLocation);
    // The pen's point has its origin at the bottom, valueAtPoint takes one from the top, hence the
    // flipped y.
    setValue(valueAtPoint(QPointF(local.x, height() - local.y)));
}

void ZAMSlider::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // A press is refused while the pen is tracking something, during a mouse press, while a
    // sibling's button is down, or within the time limit of a press not yet released.
    if (pen.trackingTarget() || m_inMouseDown || touchSiblingHasButtonDown(pen) || m_rejectSecondClick)
        return;
    m_rejectSecondClick = true;
    m_clearRejectSecondClickTimer = platform::TimerScheduler::main().scheduledTimer(
        kRejectSecondClickInterval, false, [this] { clearRejectSecondClick(); });
    if (platform::Window* platformWindow = window())
        platformWindow->orderFrontRegardless();
    // The pen is noted before the action runs, so the action can ask actionVM() who sent it; drags
    // from a pen other than this one are then ignored.
    m_actionVM = ZAMWeakPen(&pen);
    trackTo(location);
    pen.startTracking(this);
    setAcceptNSEvent(false);
    sendAction();
}

void ZAMSlider::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // mousePressEvent sets both flags, so once the mouse has taken the slider over, the pen's
    // drags no longer move it.
    if (m_acceptNSEvent || m_inMouseDown || !m_actionVM.holds(pen))
        return;
    trackTo(location);
    sendAction();
}

void ZAMSlider::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // Tracking ends before the takeover check below, otherwise a pen that lost the slider to the
    // mouse would stay bound to it.
    if (pen.trackingTarget() == this)
        pen.endTracking();
    // A system press that took the drag over acts alone; the pen's hold ends all the same.
    if (!m_acceptNSEvent && !m_inMouseDown) {
        m_actionVM.reset();
        trackTo(location);
    }
    clearRejectSecondClick();
}

void ZAMSlider::mousePressEvent(QMouseEvent* event)
{
    // In a pen mode with the application already active, the mouse event is dropped because the
    // pen methods handle the press. m_inMouseDown stays false, so the matching release sends no
    // action.
    if (QuillanApplicationClass::penMode() != 0 && QuillanApplicationClass::appIsActiveBeforeEvent())
        return;
    setAcceptNSEvent(true);
    m_inMouseDown = true;
    QSlider::mousePressEvent(event);
}

void ZAMSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // QSlider finishes the drag first, so the action sees the final value. The mouse sends its
    // action once, at release, whereas a pen sends one at the press and one for each accepted
    // drag.
    QSlider::mouseReleaseEvent(event);
    if (m_inMouseDown)
        sendAction();
    m_inMouseDown = false;
}

// ---- Panel -----------------------------------------------------------------------------------------

ZAMUVCWindow::ZAMUVCWindow(const Rect& contentRect, int level)
    : ZAMBorderlessWindow(contentRect, 0, level, {"ZAMUVCWindow"}, /*clear=*/true, /*canBecomeKey=*/true)
{
    showOnlyWhatIsDrawn();
}

ZAMUVCWindowController::ZAMUVCWindowController()
    : m_window(std::make_unique<ZAMUVCWindow>(Rect(0, 0, kPanelWidth, kPanelHeight), kPanelLevel)),
      m_backgroundView(std::make_unique<ZAMToolBarImageView>())
{
    m_window->window().setJoinsAllSpaces(true);
    m_backgroundView->setFrame(Rect(0, 0, kPanelWidth, kPanelHeight));
    m_backgroundView->setImage(roundedPanelPicture(
        platform::Size(kPanelWidth, kPanelHeight), QColor(0xF4, 0xF4, 0xF4, 0xF0), QColor(0x90, 0x90, 0x90), 8));
    m_window->contentView().addSubview(*m_backgroundView);
    // Sliders are 240 wide (320 less 40 on both sides) and start 36 apart, at 16, 52 and 88. The
    // action is wrapped to drop the sender, since each controller method knows its own slider.
    const auto slider = [this](double top, std::function<void()> action) {
        auto made = std::make_unique<ZAMSlider>();
        m_backgroundView->addSubview(*made);
        made->setGeometry(40, static_cast<int>(top), static_cast<int>(kPanelWidth) - 80, 24);
        made->setAction([action = std::move(action)](ZAMSlider&) { action(); });
        made->setNonactivate(true);
        return made;
    };
    m_contrastSlider = slider(16, [this] { contrastSliderAction(); });
    m_brightnessSlider = slider(52, [this] { brightnessSliderAction(); });
    m_whiteBalanceSlider = slider(88, [this] { whiteBalanceSliderAction(); });
    // The two buttons are 130 wide at 20 and 170, which leaves 20 at either edge of the panel and
    // 20 between them.
    const auto button = [this](double left, const char* key, std::function<void()> action) {
        auto made = std::make_unique<ZAMButton>();
        m_backgroundView->addSubview(*made);
        made->setGeometry(static_cast<int>(left), 126, 130, 28);
        made->cell().title = ZAMAlert::localized(key);
        made->setAction([action = std::move(action)](ZAMButton&) { action(); });
        return made;
    };
    m_whiteBalanceAutoButton =
        button(20, "STR_CAMERA_UVC_WHITEBALANCE_AUTO", [this] { whiteBalanceAutoButtonAction(); });
    m_resetButton = button(kPanelWidth - 150, "STR_CAMERA_UVC_RESET", [this] { resetButtonAction(); });
    // Needs the sliders and the automatic button to exist, so it comes after they are made.
    initControls();
    m_resignKeyObserver = platform::observeWindowNotification(m_window->window(),
        platform::kWindowDidResignKeyNotification, [this](const platform::Notification&) { windowDidResignKey(); });
}

ZAMUVCWindowController::~ZAMUVCWindowController()
{
    // Both the observer and the timer call back into this object, so they are detached before its
    // members go.
    m_window->window().windowSystem().notificationCenter().removeObserver(m_resignKeyObserver);
    stopObserving();
}

void ZAMUVCWindowController::windowDidResignKey()
{
    if (isVisible())
        close();
}

void ZAMUVCWindowController::setUnavailable(ZAMSlider& slider)
{
    // The range of -1 to 1 puts value 0 in the middle, so a control that can't be used shows a
    // centred handle whatever range was loaded before.
    slider.setRange(-1, 1);
    slider.setValue(0);
    slider.setEnabled(false);
}

void ZAMUVCWindowController::initControls()
{
    for (ZAMSlider* slider : {m_contrastSlider.get(), m_brightnessSlider.get(), m_whiteBalanceSlider.get()})
        setUnavailable(*slider);
    m_contrastImages = m_brightnessImages = m_whiteBalanceImages = false;
    m_whiteBalanceAutoButton->setState(0);
    m_whiteBalanceAutoButton->setEnabled(false);
}

// Needs m_UVCController to be set; updateControls checks that. Setting the value here doesn't
// write back to the camera, because ZAMSlider sends its action from pen and mouse events and not
// from setValue.
void ZAMUVCWindowController::loadSlider(ZAMSlider& slider, const uvc_control& control, bool& images)
{
    if (!m_UVCController->isEnabledNow(control)) {
        setUnavailable(slider);
        images = false;
        return;
    }
    const std::int32_t current = m_UVCController->getValueFrom(control);
    // The range comes before the value, since QSlider cuts a value to the range in force at that
    // moment.
    slider.setRange(control.range.min, control.range.max);
    if (slider.value() != current)
        slider.setValue(current);
    slider.setEnabled(true);
    images = true;
}

void ZAMUVCWindowController::updateControls()
{
    if (!m_UVCController)
        return;
    ZAMUVCController& uvc = *m_UVCController;
    loadSlider(*m_contrastSlider, uvc.Contrast(), m_contrastImages);
    loadSlider(*m_brightnessSlider, uvc.Brightness(), m_brightnessImages);
    // Three cases: 1 is automatic, 0 is manual and -1 means the camera doesn't offer the switch
    // now.
    const std::int32_t automatic =
        uvc.isEnabledNow(uvc.WhiteBalanceTempAuto()) ? uvc.getValueFrom(uvc.WhiteBalanceTempAuto()) : -1;
    m_whiteBalanceAutoButton->setState(automatic == 1 ? 1 : 0);
    m_whiteBalanceAutoButton->setEnabled(automatic != -1);
    // Covers both 1 and -1: the slider is disabled but keeps its range and position, and its end
    // pictures stay normal.
    if (automatic != 0) {
        m_whiteBalanceSlider->setEnabled(false);
        m_whiteBalanceImages = true;
    } else if (uvc.isEnabledNow(uvc.WhiteBalanceTemp())) {
        loadSlider(*m_whiteBalanceSlider, uvc.WhiteBalanceTemp(), m_whiteBalanceImages);
    } else {
        m_whiteBalanceSlider->setEnabled(false);
        m_whiteBalanceImages = false;
    }
}

void ZAMUVCWindowController::showWindow()
{
    // Called for its side effect: the camera's present values become the stored ones, so the first
    // timed check compares against the state at opening. The sliders themselves are loaded by
    // updateControls, which is not called here.
    valuesChanged();
    stopObserving();
    m_observeTimer =
        platform::TimerScheduler::main().scheduledTimer(std::chrono::seconds(1), true, [this] { checkUVCValues(); });
    m_observeTime = platform::TimerScheduler::main().clock().steadyNow();
    m_window->window().makeKeyAndOrderFront();
}

void ZAMUVCWindowController::close()
{
    // With the pointer gone, a late action or check finds no camera and writes nothing.
    m_UVCController = nullptr;
    stopObserving();
    m_window->window().close();
}

bool ZAMUVCWindowController::isVisible() const
{
    return m_window->window().isVisible();
}

void ZAMUVCWindowController::stopObserving()
{
    if (m_observeTimer)
        m_observeTimer->invalidate();
    m_observeTimer.reset();
}

void ZAMUVCWindowController::noteUserAction()
{
    m_observeTime = platform::TimerScheduler::main().clock().steadyNow();
}

// The slider's value, kept inside the control's range, goes to the camera.
void ZAMUVCWindowController::sliderAction(ZAMSlider& slider, const uvc_control& control, std::int32_t& value)
{
    if (m_UVCController && m_UVCController->isEnabledNow(control)) {
        // The stored copy is set along with the camera, so the next check doesn't take the user's
        // own change for someone else's.
        value = std::clamp(static_cast<std::int32_t>(slider.value()), control.range.min, control.range.max);
        m_UVCController->setValueTo(value, control);
    }
    noteUserAction();
}

void ZAMUVCWindowController::contrastSliderAction()
{
    // The check is needed before the call, because the control itself is fetched through the
    // pointer.
    if (m_UVCController)
        sliderAction(*m_contrastSlider, m_UVCController->Contrast(), m_contrastValue);
    else
        noteUserAction();
}

void ZAMUVCWindowController::brightnessSliderAction()
{
    if (m_UVCController)
        sliderAction(*m_brightnessSlider, m_UVCController->Brightness(), m_brightnessValue);
    else
        noteUserAction();
}

void ZAMUVCWindowController::whiteBalanceSliderAction()
{
    if (m_UVCController)
        sliderAction(*m_whiteBalanceSlider, m_UVCController->WhiteBalanceTemp(), m_whiteBalanceValue);
    else
        noteUserAction();
}

void ZAMUVCWindowController::whiteBalanceAutoButtonAction()
{
    if (m_UVCController) {
        ZAMUVCController& uvc = *m_UVCController;
        const std::int32_t automatic = m_whiteBalanceAutoButton->state() == 1 ? 1 : 0;
        m_whiteBalanceAutoValue = automatic;
        if (uvc.isEnabledNow(uvc.WhiteBalanceTempAuto()))
            uvc.setValueTo(automatic, uvc.WhiteBalanceTempAuto());
        if (automatic == 1) {
            // valuesChanged counts white balance as 0 unless the automatic value is 0, so the
            // stored copy must be 0 too; keeping the old temperature would look like a change and
            // close the panel.
            m_whiteBalanceValue = 0;
            m_whiteBalanceSlider->setEnabled(false);
            m_whiteBalanceImages = true;
        } else {
            // Back in manual mode the camera's own temperature becomes the stored copy, and
            // updateControls then loads the slider from the camera.
            if (uvc.isEnabledNow(uvc.WhiteBalanceTemp()))
                m_whiteBalanceValue = uvc.getValueFrom(uvc.WhiteBalanceTemp());
            updateControls();
        }
    }
    noteUserAction();
}

// Contrast and brightness back to their defaults, white balance too unless it is automatic.
void ZAMUVCWindowController::resetButtonAction()
{
    if (m_UVCController) {
        ZAMUVCController& uvc = *m_UVCController;
        const auto reset = [&uvc](const uvc_control& control, std::int32_t& value) {
            if (!uvc.isEnabledNow(control))
                return;
            uvc.setValueTo(control.defaultValue, control);
            // Read back rather than copied from the default, so the stored value is what the
            // camera reports and the next check compares like with like.
            value = uvc.getValueFrom(control);
        };
        reset(uvc.Contrast(), m_contrastValue);
        reset(uvc.Brightness(), m_brightnessValue);
        // With automatic on, the temperature is left alone. Without an automatic switch, the
        // temperature is reset whenever its control is enabled.
        if (uvc.isEnabledNow(uvc.WhiteBalanceTempAuto())) {
            m_whiteBalanceAutoValue = uvc.getValueFrom(uvc.WhiteBalanceTempAuto());
            if (m_whiteBalanceAutoValue == 0)
                reset(uvc.WhiteBalanceTemp(), m_whiteBalanceValue);
        } else {
            reset(uvc.WhiteBalanceTemp(), m_whiteBalanceValue);
        }
        updateControls();
    }
    noteUserAction();
}

void ZAMUVCWindowController::checkUVCValues()
{
    const auto now = platform::TimerScheduler::main().clock().steadyNow();
    // The timer ticks each second but a tick counts only when a full second has passed since the
    // last action or check. An action 0.4 s after a tick makes the next tick see 0.6 s and skip;
    // the one after sees 1.6 s and reads the camera.
    if (std::chrono::duration<double>(now - m_observeTime).count() < kObserveInterval)
        return;
    m_observeTime = now;
    if (valuesChanged())
        close();
}

// Reads the camera, and on any difference stores the whole new set and returns true, so a second
// call without a further change returns false. Without a camera it returns false and leaves the
// stored values as they are.
bool ZAMUVCWindowController::valuesChanged()
{
    if (!m_UVCController)
        return false;
    ZAMUVCController& uvc = *m_UVCController;
    const auto read = [&uvc](const uvc_control& control, std::int32_t otherwise) {
        return uvc.isEnabledNow(control) ? uvc.getValueFrom(control) : otherwise;
    };
    const std::int32_t contrast = read(uvc.Contrast(), 0);
    const std::int32_t brightness = read(uvc.Brightness(), 0);
    // -1 keeps a missing switch apart from one that is off, so losing the control counts as a
    // change as well.
    const std::int32_t automatic = read(uvc.WhiteBalanceTempAuto(), -1);
    const std::int32_t whiteBalance = automatic == 0 ? read(uvc.WhiteBalanceTemp(), 0) : 0;
    if (contrast == m_contrastValue && brightness == m_brightnessValue && whiteBalance == m_whiteBalanceValue &&
        automatic == m_whiteBalanceAutoValue)
        return false;
    m_contrastValue = contrast;
    m_brightnessValue = brightness;
    m_whiteBalanceValue = whiteBalance;
    m_whiteBalanceAutoValue = automatic;
    return true;
}
