// One converter per user, through live application delegates in this process: a running one that holds
// the instance lock and listens, and later starts that find it running, hand their launch over and end.
// The running one's window comes back in front whichever state it was left in, and on an X server it
// carries the later start's startup identifier (_NET_STARTUP_ID), by which the program that asked for the
// converter knows the window. Built into the offscreen launch tests and into the tests on the private
// Xvfb; each program's own test source makes its application object.

#include "ModalResponder.h"
#include "ReturningUserHome.h"

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"
#include "DZVConverter/DZVConverter/ConverterAppDelegate.h"

#include "conversion/testkit/EventLoopWaits.h"
#include "platform/ui/X11Support.h"

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QWindow>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;
using testkit::processEventsUntil;

// Built into the offscreen program and into the one on the X server, which names the suite after where it runs, so
// that each test has a name of its own.
#ifndef RUNNING_INSTANCE_SUITE
#define RUNNING_INSTANCE_SUITE RunningInstanceTest
#endif

class RUNNING_INSTANCE_SUITE : public ReturningUserHome {
protected:
    enum class Left { Shown, Hidden, Minimised };

    void SetUp() override
    {
        ReturningUserHome::SetUp();
        running.emplace();
        running->setQuit([this] { ++m_runningQuits; });
    }
    void TearDown() override
    {
        EXPECT_EQ(m_runningQuits, 0) << "the running converter ended";
        m_later.reset();
        running.reset();
        ReturningUserHome::TearDown();
    }

    // The running converter, launched until its main window shows.
    void launchRunning()
    {
        running->applicationDidFinishLaunching();
        ASSERT_TRUE(
            processEventsUntil([&] { return mainWindow().isVisible() && mainWindow().windowHandle()->isExposed(); }));
    }
    QMainWindow& mainWindow() { return running->mainWindowController().window(); }

    static void leave(QWidget& window, Left left)
    {
        if (left == Left::Hidden)
            window.hide();
        else if (left == Left::Minimised)
            window.showMinimized();
        ASSERT_EQ(window.isVisible(), left != Left::Hidden);
        ASSERT_EQ(window.isMinimized(), left == Left::Minimised);
    }

    // A later start with the startup identifier, launched until it ends; it ends without a window.
    void startLater(const std::string& startupIdentifier)
    {
        m_later.reset();
        m_laterQuits = 0;
        m_later.emplace();
        m_later->setQuit([this] { ++m_laterQuits; });
        m_later->setStartupIdentifier(startupIdentifier);
        m_later->applicationDidFinishLaunching();
        ASSERT_TRUE(processEventsUntil([&] { return m_laterQuits > 0; })) << "the later start did not end";
        EXPECT_EQ(m_laterQuits, 1);
        EXPECT_FALSE(m_later->mainWindowController().window().isVisible());
    }

    // The window is back in front: shown, not minimised, active, and on an X server shown there with the
    // startup identifier (empty: none was ever written).
    static void expectInFront(QWidget& window, const std::string& startupIdentifier)
    {
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        // Qt's own record: the focus window. Which widget QApplication takes for active may lag behind a
        // window hidden and shown again at once, as here.
        EXPECT_TRUE(processEventsUntil([&] { return window.windowHandle()->isActive(); }));
        if (!platform::x11::isAvailable())
            return;
        const auto native = static_cast<std::uint32_t>(window.winId());
        EXPECT_TRUE(processEventsUntil([&] { return !platform::x11::viewableWindows({native}).empty(); }));
        // Without a window manager the activation is the X server's keyboard focus, which the window lost
        // when it was unmapped.
        EXPECT_TRUE(processEventsUntil([&] { return platform::x11::inputFocus() == native; }))
            << "the keyboard focus is with " << platform::x11::inputFocus();
        EXPECT_EQ(platform::x11::startupIdentifier(native), startupIdentifier);
    }

    // A peer of the running converter's socket, connected.
    static void connectPeer(QLocalSocket& peer)
    {
        peer.connectToServer(QFile::decodeName(ConverterAppDelegate::launchRequestSocketPath().c_str()));
        ASSERT_TRUE(processEventsUntil([&] { return peer.state() != QLocalSocket::ConnectingState; }));
        ASSERT_EQ(peer.state(), QLocalSocket::ConnectedState) << peer.errorString().toStdString();
    }

    std::optional<ConverterAppDelegate> running;

private:
    std::optional<ConverterAppDelegate> m_later;
    int m_runningQuits = 0;
    int m_laterQuits = 0;
};

TEST_F(RUNNING_INSTANCE_SUITE, ALaterStartBringsTheRunningWindowBackInFrontWithItsStartupIdentifier)
{
    ASSERT_NO_FATAL_FAILURE(launchRunning());
    struct Case {
        const char* name;
        Left left;
        std::string startupIdentifier;
        // What the window carries afterwards: an empty identifier writes nothing.
        std::string carried;
    };
    const Case cases[] = {
        {"hidden", Left::Hidden, "Varnel-4242-1734512345000001", "Varnel-4242-1734512345000001"},
        {"minimised", Left::Minimised, "Varnel-4242-1734512345000002", "Varnel-4242-1734512345000002"},
        {"shown", Left::Shown, "xdg-open-7-1734512345000003", "xdg-open-7-1734512345000003"},
        {"minimised, no identifier", Left::Minimised, "", "xdg-open-7-1734512345000003"},
        {"hidden, a text identifier", Left::Hidden, "Värnel Ω-1", "Värnel Ω-1"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        leave(mainWindow(), each.left);
        ASSERT_NO_FATAL_FAILURE(startLater(each.startupIdentifier));
        expectInFront(mainWindow(), each.carried);
    }
}

TEST_F(RUNNING_INSTANCE_SUITE, HostileRequestsLeaveTheRunningConverterAsItWasAndAnswering)
{
    ASSERT_NO_FATAL_FAILURE(launchRunning());
    leave(mainWindow(), Left::Minimised);
    struct Case {
        const char* name;
        std::string sent;
    };
    const std::string longest(launch_requests::kMaximumIdentifierLength, 'v');
    const Case cases[] = {
        {"an identifier one byte too long", "activate " + longest + "v\n"},
        {"a flood without a newline", std::string(64 * 1024, 'a')},
        {"binary",
            std::string("\0\xff\x01\x02"
                        "activate\n",
                13)},
        {"not UTF-8", "activate Varnel-\xc3\x28\n"},
        {"a control character", "activate Varnel\x1b[2J-1\n"},
        {"a newline in the middle of the word", "activ\nate Varnel-1\n"},
        {"another word", "quit\n"},
        {"a space and no identifier", "activate \n"},
        {"a line cut short, then silence", "activate Varnel-1"},
        {"nothing", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QLocalSocket peer;
        connectPeer(peer);
        peer.write(each.sent.data(), static_cast<qint64>(each.sent.size()));
        // Refused: the running converter closes the connection without an answer (a silent peer once
        // its time is up).
        ASSERT_TRUE(processEventsUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }))
            << "the connection stayed open";
        EXPECT_EQ(peer.readAll().toStdString(), "");
        EXPECT_TRUE(mainWindow().isMinimized());
        if (platform::x11::isAvailable()) {
            EXPECT_EQ(platform::x11::startupIdentifier(static_cast<std::uint32_t>(mainWindow().winId())), "");
        }
    }

    // The longest identifier is taken, and the converter still answers.
    QLocalSocket peer;
    connectPeer(peer);
    const std::string request = "activate " + longest + "\n";
    peer.write(request.data(), static_cast<qint64>(request.size()));
    ASSERT_TRUE(processEventsUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(peer.readAll().toStdString(), "ok\n");
    expectInFront(mainWindow(), longest);
}

TEST_F(RUNNING_INSTANCE_SUITE, ASocketACrashedInstanceLeftDoesNotStopTheNextFromListening)
{
    // What a crashed instance leaves: a socket file that nothing listens on any more.
    const fs::path path = ConverterAppDelegate::launchRequestSocketPath();
    ASSERT_FALSE(path.empty());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
    const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(left, 0);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(left);
    {
        QLocalSocket peer;
        peer.connectToServer(QFile::decodeName(path.c_str()));
        ASSERT_TRUE(processEventsUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
        ASSERT_EQ(peer.error(), QLocalSocket::ConnectionRefusedError) << peer.errorString().toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(launchRunning());
    // Only the user reaches the new socket.
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
    ASSERT_EQ(::lstat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);

    leave(mainWindow(), Left::Hidden);
    ASSERT_NO_FATAL_FAILURE(startLater("Varnel-1-1734512345000004"));
    expectInFront(mainWindow(), "Varnel-1-1734512345000004");
}

TEST_F(RUNNING_INSTANCE_SUITE, ALaterStartDuringTheConsentQuestionBringsTheQuestionBackAndNotTheMainWindow)
{
    ZAMPreference::shared().set(0, "LastCheckedPrivacyStatementVersion");
    ModalResponder responder;
    responder.then([this](QWidget& question) {
        ASSERT_EQ(question.objectName(), "PrivacyWindow");
        leave(question, Left::Minimised);
        startLater("Varnel-2-1734512345000005");
        expectInFront(question, "Varnel-2-1734512345000005");
        EXPECT_FALSE(mainWindow().isVisible());
        question.findChildren<QPushButton*>().back()->click();
    });
    ASSERT_NO_FATAL_FAILURE(launchRunning());
    EXPECT_TRUE(responder.done());
    EXPECT_EQ(responder.answered(), std::vector<std::string> {"PrivacyWindow"});
}

TEST_F(RUNNING_INSTANCE_SUITE, TheProgramStartedAgainHandsOverTheStartupIdentifierOfItsEnvironment)
{
    ASSERT_NO_FATAL_FAILURE(launchRunning());
    leave(mainWindow(), Left::Hidden);
    // The program as Quillan starts it: the identifier in DESKTOP_STARTUP_ID, which Qt's X11 platform
    // takes out of the environment when the application object is made.
    const std::string identifier = "Varnel-" + std::to_string(::getpid()) + "-1734512345000006";
    QProcess later;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DESKTOP_STARTUP_ID", QString::fromStdString(identifier));
    later.setProcessEnvironment(environment);
    later.start(VARNEL_PROGRAM, {"BootFromZAMViaMenu"});
    ASSERT_TRUE(processEventsUntil([&] { return later.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    expectInFront(mainWindow(), identifier);
}

} // namespace
