/*
 * Turns termination signals and Qt quit events into calls of one callback. A signal travels as a
 * byte through a socket pair to a notifier, so the callback runs from the event loop and not
 * inside the handler; a quit event takes the shorter way through an event filter on the
 * application. The modal panel function shares no state with the watcher and unwinds nested event
 * loops.
 */
#include "platform/ui/QuitRequests.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The write end of the signal pipe; a signal handler can reach nothing else.
std::atomic<int> gSignalWriteEnd {-1};

void noteSignal(int)
{
    // The handler may interrupt code between a system call and its look at errno, which a failing
    // write would change.
    const int saved = errno;
    const int fd = gSignalWriteEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

constexpr std::array kSignals {SIGINT, SIGTERM};

} // namespace

// A socket pair written by the signal handler and read on the main thread.
struct QuitRequestWatcher::SignalPipe {
    std::array<int, 2> fds {-1, -1};
    std::array<struct sigaction, kSignals.size()> previous {};
    std::unique_ptr<QSocketNotifier> notifier;
    bool installed = false;

    // The order matters: the former handlers return first, then the descriptor is withdrawn from
    // the handler, and the notifier goes before the socket it watches is closed.
    ~SignalPipe()
    {
        if (installed)
            for (std::size_t i = 0; i < kSignals.size(); ++i)
                ::sigaction(kSignals[i], &previous[i], nullptr);
        gSignalWriteEnd.store(-1);
        notifier.reset();
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

QuitRequestWatcher::QuitRequestWatcher(std::function<void()> onRequest)
    : m_onRequest(std::move(onRequest)), m_pipe(std::make_unique<SignalPipe>())
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_pipe->fds.data()) != 0) {
        qWarning("QuitRequestWatcher: no signal pipe, SIGINT and SIGTERM keep their handling");
        return;
    }
    // Published before the handlers are installed, so that the first signal already finds a
    // descriptor to write to.
    gSignalWriteEnd.store(m_pipe->fds[0]);
    m_pipe->notifier = std::make_unique<QSocketNotifier>(m_pipe->fds[1], QSocketNotifier::Read);
    connect(m_pipe->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[32];
        bool signalled = false;
        // The socket does not block, so the loop ends once it is drained. Three signals before the
        // loop turns leave three bytes but make one call.
        while (::read(m_pipe->fds[1], buffer, sizeof buffer) > 0)
            signalled = true;
        if (signalled && m_onRequest)
            m_onRequest();
    });
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &m_pipe->previous[i]);
    // Set only once the former actions are stored; the destructor would otherwise install the
    // zeroed ones.
    m_pipe->installed = true;
}

QuitRequestWatcher::~QuitRequestWatcher()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool QuitRequestWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return false;
    if (m_onRequest)
        m_onRequest();
    // Returning true keeps the event from the application's own handling, which would leave the
    // event loop at once.
    event->ignore();
    return true;
}

bool cancelModalPanels()
{
    // The application's own loop is the first; a panel's exec adds one.
    if (QThread::currentThread()->loopLevel() <= 1)
        return false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    // True even when no dialog was rejected: the nested loops still have to return, so the caller
    // must ask again later.
    return true;
}

} // namespace platform
