#pragma once

// Runs the application object on Qt and X11: installs the platform's real pieces (Qt's screens
// with RandR, the Qt window system, the XTest key injector) as the shared ones, hands our windows'
// events to the application's event filter, activation changes to the delegate (a loss once it
// lasted, see platform::ActivationChanges), and every request to end the program (SIGINT, SIGTERM,
// the session manager) to the termination road, then launches on the first turn of the event loop.
// Needs the QApplication.

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"

#include "platform/input/XTestInputInjector.h"
#include "platform/ui/ActivationChanges.h"
#include "platform/ui/ApplicationEventFilter.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/QuitRequests.h"

#include <QObject>

#include <functional>
#include <memory>

class QuillanQtHost {
public:
    explicit QuillanQtHost(
        std::shared_ptr<QuillanControllerFactory> factory = nullptr, QuillanShellServices services = {});
    ~QuillanQtHost();
    QuillanQtHost(const QuillanQtHost&) = delete;
    QuillanQtHost& operator=(const QuillanQtHost&) = delete;

    QuillanApplication& application() { return m_application; }
    QuillanAppDelegate& delegate() { return m_delegate; }

    // Launches on the first turn, then runs `didLaunch` (when given), and runs the event loop until
    // the termination road ends it.
    int run(std::function<void()> didLaunch = {});

private:
    platform::QtScreenProvider m_screens;
    platform::ScopedScreenProvider m_screensInstalled;
    platform::QtWindowSystem m_windows;
    platform::ScopedWindowSystem m_windowsInstalled;
    platform::XTestInputInjector m_keys;
    platform::ScopedInputInjector m_keysInstalled;
    QuillanApplication m_application;
    QuillanAppDelegate m_delegate;
    platform::ApplicationEventFilter m_events;
    platform::QuitRequestWatcher m_quitRequests;
    platform::ActivationChanges m_activation;
    QObject m_activationContext;
};
