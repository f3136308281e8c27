// Where the bar's sub-panels and short notifications go next to the pressed button, and how they
// are all closed together.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include "04_Quillan/Window/ZAMNotificationWindowController.h"

#include <algorithm>

using platform::Point;
using platform::Rect;
using platform::Size;
using namespace ZAMToolBarLayout;

namespace {

// A frame in the bar window's content to screen coordinates.
Rect toScreen(const Rect& frame, const Rect& windowFrame)
{
    // Only the origin moves and the size is kept: a button at (5, 300) in a bar window at (1860,
    // 200) comes out at (1865, 500).
    return Rect(frame.minX() + windowFrame.minX(), frame.minY() + windowFrame.minY(), frame.width(), frame.height());
}

} // namespace

// A control is looked up as a button first and as an image view second. One that is neither leaves
// the default Rect, which is then still shifted by the bar's origin, so callers get a frame in
// every case.
Rect ZAMToolBarWindowController::screenFrameOfControl(Control control) const
{
    Rect frame;
    if (const ZAMButton* made = button(control))
        frame = made->frame();
    else if (const ZAMToolBarImageView* area = view(control))
        frame = area->frame();
    return toScreen(frame, m_window->frame());
}

// controlFrame is in the bar window's content coordinates and is converted here, so a frame
// already in screen coordinates would be shifted twice. The bar is raised before the panel is
// shown; the other way round the bar could end up in front of the panel.
void ZAMToolBarWindowController::showSubPanel(ZAMToolBarSubPanel& panel, Rect controlFrame)
{
    if (const auto window = panel.window())
        setFrameForSubPanel(*window, toScreen(controlFrame, m_window->frame()));
    if (m_window->window().isVisible())
        m_window->window().orderFront();
    panel.showWindow();
}

// Both branches start from the preferred side and correct it only while pullIn holds; in mode 2
// the origin stays as computed, even outside the target frame. Example with a vertical bar, a
// 60x60 control at (1900, 400) and a 300x200 panel: x = 1600 and y = 400 + 60 - 200 = 260, so the
// maxY edges line up.
Point ZAMToolBarWindowController::frameOriginForSubPanel(Size panel, const Rect& control) const
{
    const Rect target = m_services->targetFrame();
    const bool pullIn = m_services->currentZAMMode() != 2;
    double x = 0;
    double y = 0;
    if (isVertical()) {
        x = control.minX() - panel.width;
        y = control.minY() + control.height() - panel.height;
        if (pullIn) {
            // No room before the control, so the panel flips to its other side: with the control
            // at x = 10, 10 - 300 = -290 becomes 10 + 60 = 70.
            if (x < target.minX())
                x = control.minX() + control.width();
            if (x + panel.width > target.minX() + target.width())
                x = target.minX() + target.width() - panel.width;
            if (y + panel.height > target.minY() + target.height())
                y = target.minY() + target.height() - panel.height;
        }
    } else {
        y = control.minY() + control.height();
        x = control.minX();
        if (pullIn) {
            // The horizontal bar flips in y instead: a control at y = 1000 in a 1080 high target
            // gives 1060 + 200 > 1080, so y becomes 1000 - 200 = 800.
            if (y + panel.height > target.minY() + target.height())
                y = control.minY() - panel.height;
            if (x + panel.width > target.minX() + target.width())
                x = target.minX() + target.width() - panel.width;
        }
    }
    // This comes last so that it wins over the upper limit: a panel of 1200 in a target of 1080
    // was moved to -120 and now starts at the target's minY.
    if (pullIn)
        y = std::max(y, target.minY());
    return Point(x, y);
}

void ZAMToolBarWindowController::setFrameForSubPanel(platform::Window& panel, const Rect& controlFrame)
{
    panel.setFrameOrigin(frameOriginForSubPanel(panel.frame().size, controlFrame));
}

// Like frameOriginForSubPanel, but centred on the control and 20 away from it. With a vertical
// bar, a 60x60 control at (1800, 400) and a 200x80 notification, x = 1580 and y = 400 - (80 - 60)
// / 2 = 390. The control frame must be in screen coordinates.
Point ZAMToolBarWindowController::notificationOrigin(Size size, const Rect& control) const
{
    const Rect target = m_services->targetFrame();
    const bool pullIn = m_services->currentZAMMode() != 2;
    double x = 0;
    double y = 0;
    if (isVertical()) {
        x = control.minX() - size.width - 20;
        y = control.minY() - (size.height - control.height()) / 2;
        if (pullIn) {
            if (x < target.minX())
                x = control.minX() + control.width() + 20;
            if (y + size.height > target.minY() + target.height())
                y = target.minY() + target.height() - size.height;
        }
    } else {
        x = control.minX() - (size.width - control.width()) / 2;
        y = control.minY() + control.height() + 20;
        if (pullIn) {
            if (y + size.height > target.minY() + target.height())
                y = control.minY() - size.height - 20;
            if (x + size.width > target.minX() + target.width())
                x = target.minX() + target.width() - size.width;
        }
    }
    if (pullIn) {
        x = std::max(x, target.minX());
        y = std::max(y, target.minY());
    }
    return Point(x, y);
}

void ZAMToolBarWindowController::showNotification(
    ZAMNotificationWindowController& notification, const Rect& controlFrame)
{
    platform::Window& window = notification.window().window();
    window.setFrameOrigin(notificationOrigin(window.frame().size, controlFrame));
    notification.showWindow();
}

// A panel that was not made is null and skipped. The notification is ended through autoClose
// rather than close, and only if a shared one exists.
void ZAMToolBarWindowController::closeSubPanel()
{
    for (ZAMToolBarSubPanel* panel :
        {m_toolBoxPanelController.get(), m_penSettingsPanelController.get(), m_eraserPanelController.get()})
        if (panel)
            panel->close();
    m_services->closeSharedMenus();
    if (ZAMToolBarSubPanel* subToolBar = m_services->subToolBarPanel())
        subToolBar->close();
    if (ZAMNotificationWindowController* notification = ZAMNotificationWindowController::existingSharedController())
        notification->autoClose();
}

void ZAMToolBarWindowController::closeZAMSubPanel()
{
    m_services->closeZAMSubPanel();
}

void ZAMToolBarWindowController::updateSubPanelSize()
{
    if (m_toolBoxPanelController)
        m_toolBoxPanelController->updatePanelSize(m_whiteboardToolBarSizeType);
    if (m_penSettingsPanelController)
        m_penSettingsPanelController->updatePanelSize(m_whiteboardToolBarSizeType);
}

// The frame must already be in screen coordinates. There is one shared notification, so its
// message and picture are replaced before showNotification reads the window's size and places it.
void ZAMToolBarWindowController::showNotificationAtControl(const char* key, const char* pictureName, const Rect& frame)
{
    ZAMNotificationWindowController& notification = ZAMNotificationWindowController::sharedController();
    notification.setMessage(m_services->localizedString(key));
    notification.setImage(picture(pictureName));
    showNotification(notification, frame);
}

void ZAMToolBarWindowController::showModeNotification(const char* key, const char* pictureName)
{
    showNotificationAtControl(key, pictureName, screenFrameOfControl(kModeButton));
}

void ZAMToolBarWindowController::showAnnotationNotification()
{
    showModeNotification("STR_MODE_ANNOTATION", "Notification_Annotation.png");
}

void ZAMToolBarWindowController::showWhiteboardNotification()
{
    showModeNotification("STR_MODE_WHITEBOARD", "Notification_Whiteboard.png");
}

void ZAMToolBarWindowController::showMouseNotification()
{
    showModeNotification("STR_TOOLTIP_MOUSE", "Notification_Mouse.png");
}

// The control's frame widened to a band across the bar, in screen coordinates.
static Rect bandAcrossBar(Rect frame, const Rect& windowFrame, bool vertical)
{
    // The band makes the notification keep its distance from the bar's edge, not from the
    // button's. In a 60 wide bar window at x = 1860, a button at x = 5 becomes a band from 1860 to
    // 1920, and a 200 wide notification goes to 1860 - 200 - 20 = 1640.
    if (vertical) {
        frame.origin.x = 0;
        frame.size.width = windowFrame.width();
    } else {
        frame.origin.y = 0;
        frame.size.height = windowFrame.height();
    }
    return toScreen(frame, windowFrame);
}

void ZAMToolBarWindowController::showCaptureNotification()
{
    // In mode 2 with size type 1 or 2 the tool box button is the anchor in place of the capture
    // button; clear-all changes its anchor for size type 2 only.
    const bool compact =
        m_services->currentZAMMode() == 2 && (m_whiteboardToolBarSizeType == 1 || m_whiteboardToolBarSizeType == 2);
    const Rect frame = button(compact ? kToolboxButton : kCaptureButton)->frame();
    showNotificationAtControl("STR_NOTIFICATION_CAPTURE_COMPLETE", "Notification_Capture.png",
        bandAcrossBar(frame, m_window->frame(), isVertical()));
}

void ZAMToolBarWindowController::showClearAllNotification()
{
    // The sub-tool bar's own clear-all button belongs to its panel; the bar anchors at its edit
    // tools button then.
    const bool compact = m_services->currentZAMMode() == 2 && m_whiteboardToolBarSizeType == 2;
    const Rect frame = button(compact ? kEditToolsButton : kDeleteButton)->frame();
    showNotificationAtControl(
        "STR_TOOLTIP_CLEAR_SCREEN", "Notification_ClearAll.png", bandAcrossBar(frame, m_window->frame(), isVertical()));
}
