#pragma once

#include "platform/ui/ScreenProvider.h"

#include <memory>

class QScreen;

namespace platform {

// The screens of Qt's desktop (QGuiApplication::screens; on X11 every RandR output with a mode),
// with the primary screen as main screen and each display's EDID from RandR. Changes of Qt's
// screens (added, removed, geometry, primary) are gathered and announced once, on the next turn
// of the event loop. Needs a QGuiApplication; main thread only.
class QtScreenProvider : public ScreenProvider {
public:
    QtScreenProvider();
    ~QtScreenProvider() override;

    std::vector<ScreenInfo> screens() const override { return m_screens; }
    DisplaySpace displaySpace() const override { return m_space; }

    // Qt's screen of a screen of this provider (by output name); the primary screen when it has gone.
    static QScreen* qscreenForScreen(const ScreenInfo& screen);

private:
    class Watcher;
    void refresh();
    void scheduleRefresh();

    std::vector<ScreenInfo> m_screens;
    DisplaySpace m_space;
    std::unique_ptr<Watcher> m_watcher;
    bool m_refreshPending = false;
};

} // namespace platform
