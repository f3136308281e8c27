#include "04_Quillan/ToolBar/ZAMKeyboardWindowController.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/ZAMKeyboardWindow.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QtGlobal>

using platform::Point;
using platform::Rect;

std::optional<Point> keyboardOriginClearOfArea(
    const Rect& panel, bool panelVisible, const Rect& screen, const Rect& area)
{
    if (panelVisible && !panel.intersectsRect(area))
        return std::nullopt;
    const Point candidates[] = {
        Point(screen.minX() + screen.width() * 0.5 - panel.width() * 0.5, screen.minY()),
        Point(screen.minX(), screen.minY()),
    };
    for (const Point& origin : candidates)
        if (!Rect(origin, panel.size).intersectsRect(area))
            return origin;
    return Point(screen.maxX() - panel.width(), screen.minY());
}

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
    if (m_keyboardPanel) {
        m_observations.push_back(platform::observeWindowNotification(m_keyboardPanel->window(),
            platform::kWindowWillMoveNotification, [this](const platform::Notification&) { windowWillMove(); }));
    }
    m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { screenDidChange(); }));
}

ZAMKeyboardWindowController::~ZAMKeyboardWindowController()
{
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

void ZAMKeyboardWindowController::showOrHideKeyboardPanelForZAMOriginal(bool show, QWidget* target)
{
    if (!m_keyboardPanel)
        return;
    platform::Window& window = m_keyboardPanel->window();
    if (!show) {
        window.orderOut();
        return;
    }
    const bool visible = window.isVisible();
    if (target || !visible) {
        const Rect panel = m_keyboardPanel->frame();
        Rect screen = m_services->targetScreenFrame();
        std::optional<Point> origin;
        if (const std::optional<Rect> area = m_services->editedTextArea(target)) {
            screen = m_services->screenFrameAtPoint(area->origin);
            origin = keyboardOriginClearOfArea(panel, visible, screen, *area);
        } else {
            if (const std::optional<Rect> windowScreen = m_services->windowScreenFrame(target))
                screen = *windowScreen;
            origin = Point(
                screen.minX() + screen.width() * 0.5 - panel.width() * 0.5, screen.height() / 3 - panel.height() * 0.5);
        }
        if (origin)
            m_keyboardPanel->setFrameOrigin(*origin);
    }
    window.setJoinsAllSpaces(true);
    window.orderFront();
    window.setLevel(ZAMKeyboardWindow::kWindowLevel);
    if (!target)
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
    if (!screens.frame().containsRect(m_keyboardPanel->frame()))
        screens.centering(m_keyboardPanel->window(), 0);
}
