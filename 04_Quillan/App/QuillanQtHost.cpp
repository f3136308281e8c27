/*
 * Ties the application object to Qt's event loop: input, quit requests and activation changes
 * reach it through callbacks set up in the constructor. Those callbacks use the application,
 * delegate and window system, so these are declared before the watchers and outlive them. run()
 * queues the launch first and then enters the loop.
 */
#include "04_Quillan/App/QuillanQtHost.h"

#include <QApplication>

QuillanQtHost::QuillanQtHost(std::shared_ptr<QuillanControllerFactory> factory, QuillanShellServices services)
    : m_screensInstalled(m_screens),
      m_windows(m_screens),
      m_windowsInstalled(m_windows),
      m_keysInstalled(m_keys),
      m_application(std::move(factory), std::move(services)),
      m_delegate(m_application),
      m_events(m_windows, [this](const platform::Event& event) { return m_application.sendEvent(event); }),
      m_quitRequests([this] { m_application.terminate(nullptr); }),
      m_activation(
          [this](bool active) {
              if (active)
                  m_delegate.applicationDidBecomeActive();
              else
                  m_delegate.applicationDidResignActive();
          },
          [this] { return m_windows.keyboardWentToAnotherProgram(); })
{
    m_application.setDelegate(&m_delegate);
    // Any state but ApplicationActive counts as inactive. The context object is the last member,
    // so it is destroyed first and Qt drops this connection before m_activation goes.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &m_activationContext,
        [this](Qt::ApplicationState state) { m_activation.noteActive(state == Qt::ApplicationActive); });
}

QuillanQtHost::~QuillanQtHost()
{
    // Members go in reverse order, the delegate before the application, which must not keep a
    // pointer to it.
    m_application.setDelegate(nullptr);
}

int QuillanQtHost::run(std::function<void()> didLaunch)
{
    // Queued because exec() blocks: launching then happens inside the running loop.
    platform::TimerScheduler::main().performOnNextTurn([this, didLaunch = std::move(didLaunch)] {
        m_application.finishLaunching();
        qInfo("Quillan launched");
        if (didLaunch)
            didLaunch();
    });
    const int status = QApplication::exec();
    // Releases the loop would have run on its next turn (shields of a panel still up at the end) run
    // now, while the application and its window system still exist.
    m_windows.releaseWaitingOwners();
    return status;
}
