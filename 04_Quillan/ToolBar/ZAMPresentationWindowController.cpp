/*
 * Gives a window a close button, keeps that button on the part of the window that lies on the
 * target frame, and closes the window when the screen parameters change. attachWindow has to run
 * before anything that uses the window or the button, since both exist only from then on. Each
 * move reported for the window goes to windowDidMove and then to placeCloseButton, which repeats
 * the last margin.
 */
#include "04_Quillan/ToolBar/ZAMPresentationWindowController.h"

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include "platform/ui/WindowSystem.h"

#include <algorithm>

using platform::Rect;

ZAMPresentationWindowController::ZAMPresentationWindowController(
    std::shared_ptr<ZAMPresentationToolServices> services, double closeButtonSide)
    : m_services(services ? std::move(services) : std::make_shared<ZAMPresentationToolServices>()),
      m_closeButtonSide(closeButtonSide)
{
}

void ZAMPresentationWindowController::attachWindow(std::unique_ptr<ZAMBorderlessWindow> window)
{
    m_window = std::move(window);
    m_closeButton = std::make_unique<ZAMButton>();
    m_closeButton->setImage(presentationCloseButtonPicture(m_closeButtonSide, false));
    m_closeButton->setAlternateImage(presentationCloseButtonPicture(m_closeButtonSide, true));
    m_closeButton->setAction([this](ZAMButton& sender) { closeButtonAction(&sender); });
    m_screenObservation = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { screenDidChange(); });
    m_moveObservation = m_window->window().windowSystem().notificationCenter().addObserver(
        platform::kWindowDidMoveNotification, [this](const platform::Notification& notification) {
            // The window system's center can also report moves of other windows, so the sender is
            // compared by address.
            if (notification.object != &m_window->window())
                return;
            windowDidMove();
            // Until placeCloseButton has run once there is no margin to repeat, so a button not
            // yet in the window is left alone. windowDidMove comes first, so the button is placed
            // for whatever frame the subclass leaves.
            if (m_closeButton->superview())
                placeCloseButton(m_closeButtonMargin);
        });
}

ZAMPresentationWindowController::~ZAMPresentationWindowController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_screenObservation);
    if (m_window)
        m_window->window().windowSystem().notificationCenter().removeObserver(m_moveObservation);
    // The button goes before the window that holds it.
    m_closeButton.reset();
}

void ZAMPresentationWindowController::applyWindowSettings()
{
    platform::Window& shown = m_window->window();
    shown.setAlphaValue(kAlphaValue);
    shown.setLevel(kWindowLevel);
    shown.setRole(platform::WindowRole::Panel);
    shown.setJoinsAllSpaces(true);
    m_window->setIsNoCapture(true);
}

void ZAMPresentationWindowController::placeCloseButton(double margin)
{
    platform::PenAwareNode& content = m_window->contentView();
    if (m_closeButton->superview() != &content)
        content.addSubview(*m_closeButton);
    m_closeButtonMargin = margin;
    const Rect bounds(platform::Point(), content.frame().size);
    // The part of the window on the target frame, in content coordinates: a window moved partly off
    // the screen keeps its close button where it can be reached.
    const Rect frame = m_window->window().frame();
    Rect shown = m_services->targetFrame().intersectionWith(frame).offsetBy(-frame.minX(), -frame.minY());
    if (shown.isEmpty())
        shown = bounds;
    // The content view is not flipped: the top edge has the largest y.
    const auto place = [this, margin](double shownLow, double shownHigh, double boundsHigh) {
        // The button's low edge on one axis: with 0 to 100 shown, a margin of 10 and a side of 20
        // it is 100 - 10 - 20 = 70. With only 0 to 25 shown that would be -5, so the shown edge 0
        // wins; the next line then keeps the button inside the content.
        const double low = std::max(shownLow, shownHigh - margin - m_closeButtonSide);
        return std::max(0.0, std::min(low, boundsHigh - m_closeButtonSide));
    };
    m_closeButton->setFrame(Rect(place(shown.minX(), shown.maxX(), bounds.maxX()),
        place(shown.minY(), shown.maxY(), bounds.maxY()), m_closeButtonSide, m_closeButtonSide));
}

void ZAMPresentationWindowController::screenDidChange()
{
    if (isVisible())
        close();
}
