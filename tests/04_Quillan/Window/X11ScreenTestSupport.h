#pragma once

// A test on the private Xvfb of the test fixture: Qt's screens and window system installed, the
// screen manager over the first screen with its settings in a scratch home, and what X shows of
// the windows.

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

class X11ScreenTest : public ScratchHome {
protected:
    void SetUp() override
    {
        ScratchHome::SetUp();
        ASSERT_TRUE(platform::x11::isAvailable()) << "the test needs Qt on X11";
        m_store = std::make_unique<ZAMUserDefaults>(ZAMUserDefaults::settingsPathInHome(home()));
        m_preferences = std::make_unique<ZAMPreferenceManager>(*m_store);
        ZAMScreenManager::setSharedManager(std::make_unique<ZAMScreenManager>(*m_preferences));
        target = screens.screens().front().frame;
        ZAMScreenManager::sharedManager().setFrame(target);
    }
    void TearDown() override
    {
        ZAMScreenManager::setSharedManager(nullptr);
        ScratchHome::TearDown();
    }

    static bool exposed(const platform::Window& window)
    {
        return window.widget() && window.widget()->windowHandle() && window.widget()->windowHandle()->isExposed();
    }
    // The window's place among the root window's children from the bottom of X's stack; -1 when
    // X does not list it.
    static long stackPosition(const platform::Window& window)
    {
        const auto stack = platform::x11::rootStackingOrder();
        const auto found = std::find(stack.begin(), stack.end(), platform::QtWindowSystem::nativeWindowId(window));
        return found == stack.end() ? -1 : found - stack.begin();
    }

    platform::QtScreenProvider screens;
    platform::ScopedScreenProvider screensInstalled {screens};
    platform::NotificationCenter center;
    platform::QtWindowSystem system {screens, center};
    platform::ScopedWindowSystem installed {system};
    platform::Rect target;

private:
    std::unique_ptr<ZAMUserDefaults> m_store;
    std::unique_ptr<ZAMPreferenceManager> m_preferences;
};
