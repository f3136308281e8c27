/*
 * Shows, places and hides the on-screen keyboard panel. The constructor builds the panel from the
 * layout the services supply; a show request then ends in showOrHideKeyboardPanelForZAMOriginal(),
 * or in a logged warning when no panel was built. That method picks a screen and a list of
 * candidate origins, from which keyboardOriginClearOf() takes the first that fits. The
 * notification observers live from construction to destruction.
 */
#include "04_Quillan/ToolBar/ZAMKeyboardWindowController.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/ZAMKeyboardWindow.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QtGlobal>

using platform::Point;
using platform::Rect;
using platform::Size;

// The order is the order of preference, since keyboardOriginClearOf() tries the list from the
// front. A panel 600 wide on a screen 1440 wide at x 0 gets x 420, 0 and 840.
std::vector<Point> keyboardBottomOrigins(const Size& panel, const Rect& screen)
{
    return {Point(screen.minX() + screen.width() * 0.5 - panel.width * 0.5, screen.minY()),
        Point(screen.minX(), screen.minY()), Point(screen.maxX() - panel.width, screen.minY())};
}

// Whether the keyboard's frame covers neither the area nor the tool bar.
bool keyboardClearOf(const Rect& placed, const std::optional<Rect>& area, const std::optional<Rect>& toolBar)
{
    return !(area && placed.intersectsRect(*area)) && !(toolBar && placed.intersectsRect(*toolBar));
}

Point keyboardOriginClearOf(const Size& panel, const std::vector<Point>& candidates, const Rect& screen,
    const std::optional<Rect>& area, const std::optional<Rect>& toolBar)
{
    // Keeps the latest lifted origin as the fallback; an empty candidate list returns a default
    // Point.
    Point last;
    for (Point origin : candidates) {
        // Only y changes, so the lifted panel keeps its horizontal place: with a bar whose top is
        // at 80, an origin at y 0 becomes y 80. The screen's top is tested afterwards because the
        // lift can push the panel past it.
        if (toolBar && Rect(origin, panel).intersectsRect(*toolBar))
            origin.y = toolBar->maxY();
        last = origin;
        const Rect placed(origin, panel);
        if (placed.maxY() <= screen.maxY() && keyboardClearOf(placed, area, toolBar))
            return origin;
    }
    return last;
}

// A null services pointer is replaced by a default object, so the other methods use m_services
// without a test.
ZAMKeyboardWindowController::ZAMKeyboardWindowController(std::shared_ptr<ZAMKeyboardServices> services)
    : m_services(services ? std::move(services) : std::make_shared<ZAMKeyboardServices>())
{
    if (const std::optional<std::vector<std::uint8_t>> layout = m_services->keyboardLayout()) {
        std::string error;
        m_keyboardPanel = ZAMKeyboardWindow::initWithLayout(*layout, false, m_services, &error);
        if (!m_keyboardPanel)
            qWarning("The on-screen keyboard's layout DEFKCAP.dat is refused: %s", error.c_str());
    } else {
        qWarning("The on-screen keyboard's layout DEFKCAP.dat cannot be read");
    }
    // The order of the tokens matters: the panel's goes in first and the default centre's last,
    // and the destructor tells them apart by front() and back(). Without a panel the list holds
    // just the second one.
    if (m_keyboardPanel) {
        m_observations.push_back(platform::observeWindowNotification(m_keyboardPanel->window(),
            platform::kWindowWillMoveNotification, [this](const platform::Notification&) { windowWillMove(); }));
    }
    m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { screenDidChange(); }));
}

ZAMKeyboardWindowController::~ZAMKeyboardWindowController()
{
    // The two tokens come from different notification centres, so each goes back to the one that
    // issued it. The panel still exists here, as members are destroyed after this body.
    if (m_keyboardPanel)
        m_keyboardPanel->window().windowSystem().notificationCenter().removeObserver(m_observations.front());
    platform::NotificationCenter::defaultCenter().removeObserver(m_observations.back());
}

bool ZAMKeyboardWindowController::isVisible() const
{
    return m_keyboardPanel && m_keyboardPanel->window().isVisible();
}

void ZAMKeyboardWindowController::show(QWidget* target)
{
    if (m_keyboardPanel)
        showOrHideKeyboardPanelForZAMOriginal(true, target);
    else
        showKeyboardViewerLeopardOrLater();
}

void ZAMKeyboardWindowController::showForEditText(QWidget* target)
{
    show(target);
}

void ZAMKeyboardWindowController::showForPanel(const Rect& panel)
{
    if (m_keyboardPanel)
        showOrHideKeyboardPanelForZAMOriginal(true, nullptr, panel);
    else
        showKeyboardViewerLeopardOrLater();
}

void ZAMKeyboardWindowController::close()
{
    if (!m_showLock && m_keyboardPanel)
        showOrHideKeyboardPanelForZAMOriginal(false, nullptr);
}

void ZAMKeyboardWindowController::orderMostFront(bool)
{
    if (m_keyboardPanel)
        m_keyboardPanel->window().setLevel(ZAMKeyboardWindow::kWindowLevel);
}

void ZAMKeyboardWindowController::showOrHideKeyboardPanelForZAMOriginal(
    bool show, QWidget* target, const std::optional<Rect>& panelArea)
{
    if (!m_keyboardPanel)
        return;
    platform::Window& window = m_keyboardPanel->window();
    if (!show) {
        window.orderOut();
        return;
    }
    const bool visible = window.isVisible();
    if (target || panelArea || !visible) {
        // The keyboard covers neither what it types into nor the tool bar: each place of the order is
        // lifted above the bar where it would cover it, and the first place clear of both is taken.
        const Rect panel = m_keyboardPanel->frame();
        const std::optional<Rect> toolBar = m_services->toolBarFrame();
        Rect screen = m_services->targetScreenFrame();
        std::optional<Point> origin;
        // A text area reported by the services takes precedence over panelArea. A visible panel
        // already clear of the text and the bar leaves origin empty and is not moved.
        if (const std::optional<Rect> area = m_services->editedTextArea(target)) {
            screen = m_services->screenFrameAtPoint(area->origin);
            if (!visible || !keyboardClearOf(panel, area, toolBar))
                origin =
                    keyboardOriginClearOf(panel.size, keyboardBottomOrigins(panel.size, screen), screen, area, toolBar);
        } else {
            if (panelArea)
                screen = m_services->screenFrameAtPoint(Point(panelArea->midX(), panelArea->midY()));
            else if (const std::optional<Rect> windowScreen = m_services->windowScreenFrame(target))
                screen = *windowScreen;
            // Puts the panel's centre at a third of the screen height: a 600 by 240 panel on a
            // 1440 by 900 screen at (0, 0) starts at (420, 180). Without a panelArea this is the
            // only candidate, so it is used even when it is not clear.
            std::vector<Point> candidates {Point(screen.minX() + screen.width() * 0.5 - panel.width() * 0.5,
                screen.height() / 3 - panel.height() * 0.5)};
            if (panelArea)
                for (const Point& bottom : keyboardBottomOrigins(panel.size, screen))
                    candidates.push_back(bottom);
            origin = keyboardOriginClearOf(panel.size, candidates, screen, panelArea, toolBar);
        }
        if (origin)
            m_keyboardPanel->setFrameOrigin(*origin);
    }
    window.setJoinsAllSpaces(true);
    window.orderFront();
    window.setLevel(ZAMKeyboardWindow::kWindowLevel);
    // Sits outside the placement block, so a plain show of an already visible panel is counted
    // too.
    if (!target && !panelArea)
        m_services->countKeyboardUsage();
}

void ZAMKeyboardWindowController::showKeyboardViewerLeopardOrLater()
{
    if (m_missingPanelLogged)
        return;
    m_missingPanelLogged = true;
    qWarning("The on-screen keyboard has no panel to show, and there is no system keyboard viewer");
}

void ZAMKeyboardWindowController::windowWillMove()
{
    m_services->closeGraphicMenu();
}

void ZAMKeyboardWindowController::screenDidChange()
{
    if (!isVisible())
        return;
    ZAMScreenManager& screens = ZAMScreenManager::sharedManager();
    // The whole frame must be inside, so a panel that sticks out partly is centred as well.
    if (!screens.frame().containsRect(m_keyboardPanel->frame()))
        screens.centering(m_keyboardPanel->window(), 0);
}
