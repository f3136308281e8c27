#pragma once

// The window kit's shields as the application shell and the documents reach them: the shown
// counts, a dimming shield for an alert, and the shield pairs behind a dialog and behind a platform
// panel, each ended when the object handed out goes. From its making on, it watches what our
// windows leave on the screen, which a shield's picture of the screen must not keep.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/Window/ZAMShieldBackdrop.h"

#include <memory>

class ZAMShieldServices : public ZAMShieldCounting {
public:
    int shieldWindowShownCount() const override;
    int shieldPairShownCount() const override;
    std::unique_ptr<ZAMShield> showShieldWindowWithLevel(int level) override;
    std::unique_ptr<ZAMShield> showShieldWindowForPanel() override;
    std::unique_ptr<ZAMShield> showShieldWindowForDialog(int level) override;

private:
    std::shared_ptr<ZAMShieldBackdrop::Watch> m_watch = ZAMShieldBackdrop::watchOurWindows();
};
