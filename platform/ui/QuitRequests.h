#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace platform {

// Gathers the requests to end the program into one call on the main thread: SIGINT and SIGTERM,
// and Qt's quit requests (the session manager's, or a QCoreApplication::quit). The program then
// ends through its own termination road, which leaves the event loop with QCoreApplication::exit
// (that does not come back here). One watcher at a time; the signals' former handlers come back
// when it goes. Needs the application object.
class QuitRequestWatcher : public QObject {
public:
    explicit QuitRequestWatcher(std::function<void()> onRequest);
    ~QuitRequestWatcher() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SignalPipe;
    std::function<void()> m_onRequest;
    std::unique_ptr<SignalPipe> m_pipe;
};

// Whether a panel runs its own event loop inside the application's (a modal dialog's exec): the
// modal dialogs shown are cancelled, so that their loops return and their callers go on. Code that
// would pull objects from under those callers (ending the program) waits until this answers false.
bool cancelModalPanels();

} // namespace platform
