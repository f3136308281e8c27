/*
 * Hands out shields as objects whose lifetime is the shield's: destroying one takes its shield
 * down. A lone shield is closed and uncounted at once, while a pair is only told to close and
 * leaves the counts when its last owner lets go.
 */
#include "04_Quillan/Window/ZAMShieldServices.h"

#include "04_Quillan/Window/ZAMShieldWindow.h"

namespace {

class SingleShield : public ZAMShield {
public:
    explicit SingleShield(std::unique_ptr<ZAMBorderlessWindow> window) : m_window(std::move(window)) {}
    ~SingleShield() override { ZAMShieldWindow::releaseShieldWindow(std::move(m_window)); }

private:
    std::unique_ptr<ZAMBorderlessWindow> m_window;
};

class PanelShield : public ZAMShield {
public:
    // The pair is shared because closing it hands a second reference to the window system, which
    // outlasts this object.
    explicit PanelShield(std::shared_ptr<ShieldWindow> pair) : m_pair(std::move(pair)) {}
    ~PanelShield() override { m_pair->closeAndRelease(); }

private:
    std::shared_ptr<ShieldWindow> m_pair;
};

} // namespace

int ZAMShieldServices::shieldWindowShownCount() const
{
    return ZAMShieldWindow::windowShowCount();
}

int ZAMShieldServices::shieldPairShownCount() const
{
    return ShieldWindow::pairCount();
}

std::unique_ptr<ZAMShield> ZAMShieldServices::showShieldWindowWithLevel(int level)
{
    auto window = ZAMShieldWindow::showShieldWindowWithLevel(level);
    return window ? std::make_unique<SingleShield>(std::move(window)) : nullptr;
}

std::unique_ptr<ZAMShield> ZAMShieldServices::showShieldWindowForPanel()
{
    // Level 0 puts the two clear shields at levels 0 and 1, both letting the mouse through.
    return std::make_unique<PanelShield>(ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr));
}

std::unique_ptr<ZAMShield> ZAMShieldServices::showShieldWindowForDialog(int level)
{
    return std::make_unique<PanelShield>(ShieldWindow::initAndShowShieldWindowLevel(level, nullptr));
}
