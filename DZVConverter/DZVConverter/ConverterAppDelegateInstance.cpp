// One converter per user: the instance lock, and the launches that later starts hand to the running one.

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"
#include "DZVConverter/DZVConverter/ConverterAppDelegate.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"

#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/ui/X11Support.h"

#include <QApplication>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

// A launch of a running application brings its window back as the user left it, only in front: shown,
// no longer minimised, carrying the launch's startup identifier, raised and active.
void bringWindowInFront(QWidget& window, const std::string& startupIdentifier)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    const auto native = static_cast<std::uint32_t>(window.winId());
    // Written before the window becomes active, so that the program that launched us reads it then.
    platform::x11::setStartupIdentifier(native, startupIdentifier);
    window.raise();
    window.activateWindow();
    // The launch is the user's own act: asked for as a pager asks for the user, the window manager
    // activates the window past its focus-stealing prevention, which turns down our own request with
    // the time of our last event.
    platform::x11::bringInFrontOf(native, 0, false);
}

} // namespace

bool ConverterAppDelegate::isAlreadyLaunched()
{
    if (m_instanceLock >= 0)
        return false;
    const fs::path lock = instanceLockPath();
    if (lock.empty())
        return false;
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    m_instanceLock = fd;
    return false;
}

fs::path ConverterAppDelegate::instanceLockPath()
{
    platform::Error error;
    const fs::path folder = platform::privateTemporaryDirectory(&error);
    if (folder.empty())
        return {};
    return folder / (platform::batchConverterBundleIdentifier() + ".lock");
}

fs::path ConverterAppDelegate::launchRequestSocketPath()
{
    const fs::path lock = instanceLockPath();
    return lock.empty() ? fs::path() : fs::path(lock).replace_extension(".socket");
}

void ConverterAppDelegate::listenForLaunchRequests()
{
    // Only the holder of the lock may replace what lies at the socket's path.
    if (m_instanceLock < 0 || m_launchRequests)
        return;
    auto server = std::make_unique<LaunchRequestServer>([this](const std::string& startupIdentifier) {
        VARNEL_LOG(Info,
            "A later start handed its launch over" +
                std::string(startupIdentifier.empty() ? "" : " with the startup identifier " + startupIdentifier) +
                ".");
        applicationShouldHandleReopen(startupIdentifier);
    });
    std::string error;
    if (!server->listen(launchRequestSocketPath(), &error)) {
        VARNEL_LOG(Warning, "Later starts cannot hand their launch to this one: " + error);
        return;
    }
    m_launchRequests = std::move(server);
}

void ConverterAppDelegate::handOverLaunchAndTerminate()
{
    std::string identifier = m_startupIdentifier;
    if (!launch_requests::isValidIdentifier(identifier)) {
        VARNEL_LOG(Warning, "The startup identifier is too long or not text; the launch goes over without it.");
        identifier.clear();
    }
    m_launchHandOver = std::make_unique<LaunchRequestHandOver>();
    m_launchHandOver->start(launchRequestSocketPath(), identifier,
        [this](LaunchRequestHandOver::Outcome outcome, const std::string& detail) {
            const bool taken = outcome == LaunchRequestHandOver::Outcome::Taken;
            Logging::logger().log(taken ? Logging::Level::Info : Logging::Level::Warning,
                std::string(LaunchRequestHandOver::describe(outcome)) + (detail.empty() ? "" : " (" + detail + ")") +
                    "; this process ends.",
                __FILE__, __LINE__);
            terminate();
        });
}

void ConverterAppDelegate::applicationShouldHandleReopen(const std::string& startupIdentifier)
{
    if (m_quitting)
        return;
    // The main window is in use once the launch has shown it, which is when it becomes the termination
    // observer; before, the consent question in hand is the converter's window.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* front = m_terminationObserver ? &m_mainWindowController->window() : modal;
    if (!front) {
        VARNEL_LOG(Info, "No window of the converter shows yet; the launch brings nothing in front.");
        return;
    }
    bringWindowInFront(*front, startupIdentifier);
    // A dialog the user is in (the password, a result alert, the open panel) stays over the main window.
    if (modal && modal != front)
        bringWindowInFront(*modal, startupIdentifier);
}
