/*
 * Puts up shield windows over the screen manager's frame, alone or in pairs, and counts those that
 * are up. A single shield gets its colour, then its backdrop, is ordered front and may fade in; it
 * has to come back through releaseShieldWindow for the count to fall. A pair sets a clear sheet
 * host above a shield, holds the application in mouse mode and follows screen changes until
 * closeAndRelease passes it to the window system.
 */
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMShieldBackdrop.h"

#include "platform/ui/WindowSystem.h"

#include <QPalette>

#include <algorithm>

using platform::Rect;

namespace {

// The process-wide counts of shields and shield pairs shown.
int s_shieldCount = 0;
// A pair also adds two to the count of single shields, since both its windows are shown through
// ZAMShieldWindow.
int s_pairCount = 0;

// A frame less the menu bar when one is visible.
Rect withoutMenuBar(Rect frame)
{
    // With a menu bar 24 high, a frame 1080 high becomes 1055; the origin stays.
    if (isMenuBarVisible())
        frame.size.height -= menuBarHeight() + 1;
    return frame;
}

void setFrameRedisplayed(ZAMBorderlessWindow& window, const Rect& frame)
{
    window.setFrame(frame);
    if (QWidget* widget = window.contentWidget())
        widget->update();
}

// A shield's window, with what it shows on a desktop with or without a compositing manager.
class ShieldPanel final : public ZAMBorderlessWindow {
public:
    explicit ShieldPanel(int level)
        : ZAMBorderlessWindow(ZAMScreenManager::sharedManager().frame(), ZAMShieldWindow::kShieldStyleMask, level, {},
              /*clear=*/true)
    {
    }
    // Before the window shows: a dimming shield may take its picture of the screen.
    void makeBackdrop(const platform::Color& color, double alpha)
    {
        m_backdrop = std::make_unique<ZAMShieldBackdrop>(*this, color, alpha);
    }
    const ZAMShieldBackdrop* backdrop() const { return m_backdrop.get(); }

private:
    // Refers back to this window; as a member of the derived class it is destroyed before the base
    // it refers to.
    std::unique_ptr<ZAMShieldBackdrop> m_backdrop;
};

} // namespace

// --- ZAMShieldWindow ---------------------------------------------------------------------------------

std::unique_ptr<ZAMBorderlessWindow> ZAMShieldWindow::showShieldWindowWithLevel(
    int level, const platform::Color& color, double alpha, bool fadeAnimation)
{
    QuillanApplicationClass::allButtonsUp();
    auto window = std::make_unique<ShieldPanel>(level);
    window->window().setRole(platform::WindowRole::Shield);
    if (QWidget* content = window->contentWidget()) {
        QPalette palette = content->palette();
        // The content is painted opaque because the window's own alpha does the dimming: with 0.5
        // in both places only 0.25 would show. A clear colour turns opaque here too, and its
        // window's alpha of 0 keeps it unseen.
        palette.setColor(QPalette::Window, color.colorWithAlphaComponent(1.0).toQColor());
        content->setPalette(palette);
        content->setAutoFillBackground(true);
    }
    window->window().setJoinsAllSpaces(true);
    // Given the final alpha, not the 0 a fade starts from, which would make it a clear shield.
    // Once the window was in front, the grab would have the shield itself in it.
    window->makeBackdrop(color, alpha);
    ++s_shieldCount;
    window->window().setAlphaValue(fadeAnimation ? 0.0 : alpha);
    window->window().orderFrontRegardless();
    if (fadeAnimation)
        fadeIn(*window, alpha);
    return window;
}

std::unique_ptr<ZAMBorderlessWindow> ZAMShieldWindow::showShieldWindowWithLevel(int level)
{
    return showShieldWindowWithLevel(level, platform::Color::blackColor(), kDefaultAlpha, true);
}

void ZAMShieldWindow::fadeIn(ZAMBorderlessWindow& window, double maxAlpha)
{
    auto& scheduler = platform::TimerScheduler::main();
    const auto start = scheduler.clock().steadyNow();
    window.window().setAlphaValue(0.0);
    // The window holds the timer that refers to it, so the captured reference lasts as long as the
    // timer does. Alpha follows the time elapsed, not the number of ticks, so late ticks do not
    // lengthen the fade.
    window.setAnimationTimer(scheduler.scheduledTimer(kFadeStep, true, [&window, &scheduler, start, maxAlpha] {
        const auto elapsed = scheduler.clock().steadyNow() - start;
        if (elapsed < kFadeDuration) {
            // A quarter of the way through, a maximum of 0.4 gives 0.1.
            window.window().setAlphaValue(
                std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(kFadeDuration) * maxAlpha);
            return;
        }
        window.window().setAlphaValue(maxAlpha);
        // Ends the timer, and with it this work: nothing of it is touched afterwards.
        window.setAnimationTimer(nullptr);
    }));
}

void ZAMShieldWindow::releaseShieldWindow(std::unique_ptr<ZAMBorderlessWindow> window)
{
    // A null window was never counted, so it must not lower the count.
    if (!window)
        return;
    window->window().close();
    window.reset();
    --s_shieldCount;
}

int ZAMShieldWindow::windowShowCount()
{
    return s_shieldCount;
}

const ZAMShieldBackdrop* ZAMShieldWindow::backdropOfShield(const ZAMBorderlessWindow& shield)
{
    const auto* panel = dynamic_cast<const ShieldPanel*>(&shield);
    return panel ? panel->backdrop() : nullptr;
}

// --- ShieldWindow ------------------------------------------------------------------------------------

std::shared_ptr<ShieldWindow> ShieldWindow::initAndShowShieldWindowLevel(int level, const platform::Window*)
{
    std::shared_ptr<ShieldWindow> pair(new ShieldWindow());
    ++s_pairCount;
    // Read before setMouseMode below, or closing the pair would bring back mouse mode instead of
    // the user's pen.
    pair->m_savePenMode = QuillanApplicationClass::penMode();
    // For level 10 the dimming shield stands at 7 and the clear sheet host at 9, both below the
    // level asked for.
    pair->m_shieldWindow = ZAMShieldWindow::showShieldWindowWithLevel(level - 3);
    pair->m_windowForSheet =
        ZAMShieldWindow::showShieldWindowWithLevel(level - 1, platform::Color::clearColor(), 0.0, false);
    QuillanApplicationClass::setMouseMode();
    pair->observeScreenChanges();
    return pair;
}

std::shared_ptr<ShieldWindow> ShieldWindow::initAndShowShieldWindowLevelForPrint(int level, const platform::Window*)
{
    std::shared_ptr<ShieldWindow> pair(new ShieldWindow());
    ++s_pairCount;
    pair->m_savePenMode = QuillanApplicationClass::penMode();
    pair->m_shieldWindow = ZAMShieldWindow::showShieldWindowWithLevel(level, platform::Color::clearColor(), 0.0, false);
    pair->m_windowForSheet =
        ZAMShieldWindow::showShieldWindowWithLevel(level + 1, platform::Color::clearColor(), 0.0, false);
    // Unlike a dialog's pair, this one blocks no clicks: both windows let the mouse through.
    for (ZAMBorderlessWindow* shield : {pair->m_shieldWindow.get(), pair->m_windowForSheet.get()})
        if (shield)
            shield->window().setIgnoresMouseEvents(true);
    QuillanApplicationClass::setMouseMode();
    pair->observeScreenChanges();
    return pair;
}

void ShieldWindow::observeScreenChanges()
{
    // The observer holds a bare pointer to the pair, so the destructor has to remove it.
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(ZAMDidChangeScreenParametersNotification,
        [this](const platform::Notification& notification) { screenDidChange(notification); });
}

ShieldWindow::~ShieldWindow()
{
    // Goes first, so that no screen change reaches a pair whose windows are already released.
    platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
    ZAMShieldWindow::releaseShieldWindow(std::move(m_shieldWindow));
    ZAMShieldWindow::releaseShieldWindow(std::move(m_windowForSheet));
    // A value of -1 means closeAndRelease has restored the mode already; doing it again could undo
    // a pen chosen since. A pair dropped without that call restores it here.
    if (m_savePenMode != -1)
        QuillanApplicationClass::setPenMode(m_savePenMode);
    --s_pairCount;
}

int ShieldWindow::pairCount()
{
    return s_pairCount;
}

ZAMBorderlessWindow* ShieldWindow::windowForSheet(const platform::Window* window)
{
    if (!m_windowForSheet)
        return nullptr;
    Rect frame;
    if (window)
        frame = window->frame();
    else if (const auto screen = firstScreen())
        frame = screen->frame;
    // The menu bar's strip comes off a given window's frame too, not just a screen's.
    setFrameRedisplayed(*m_windowForSheet, withoutMenuBar(frame));
    // The pair keeps ownership, so the pointer is good only while the pair lives.
    return m_windowForSheet.get();
}

void ShieldWindow::closeAndRelease()
{
    ZAMButton::resetProcessingButton();
    if (m_savePenMode != -1) {
        QuillanApplicationClass::setPenMode(m_savePenMode);
        m_savePenMode = -1;
    }
    // The window system holding the shields keeps the pair until its next turn, and releases it
    // before it goes itself when the program ends first.
    platform::WindowSystem& system =
        m_shieldWindow ? m_shieldWindow->window().windowSystem() : platform::WindowSystem::shared();
    // Needs the pair to be held by a shared_ptr already. The pen mode is back at once, but the
    // windows and the counts stay until the last reference goes.
    system.releaseOnNextTurn(shared_from_this());
}

void ShieldWindow::screenDidChange(const platform::Notification&)
{
    if (m_shieldWindow)
        setFrameRedisplayed(*m_shieldWindow, ZAMScreenManager::sharedManager().frame());
    // The sheet host moves to the target screen wherever windowForSheet had put it, and keeps its
    // frame when there is no target screen.
    if (m_windowForSheet)
        if (const auto screen = QuillanApplicationClass::targetScreen())
            setFrameRedisplayed(*m_windowForSheet, withoutMenuBar(screen->frame));
}

std::shared_ptr<platform::Window> ShieldWindow::windowForNumber(std::uint64_t number) const
{
    return platform::WindowSystem::shared().windowWithNumber(number);
}
