// The companion links on a private session bus, with the menu application's stand-in as a real
// second program: its launch notification, the menu actions it sends, the caller checks of our
// service and the end of its link.

#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanCommandLine.h"
#include "04_Quillan/App/QuillanCompanionLink.h"

#include "platform/foundation/ProductIdentity.h"
#include "platform/ipc/InterProcessService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <QProcess>

#include <unistd.h>

#include <cstdlib>

using namespace shell_test;
using platform::RecordingInputInjector;

namespace {

// The stand-in of the menu application, driven through its standard input.
class MenuStandIn {
public:
    MenuStandIn()
    {
        m_process.setProgram(QString::fromLocal8Bit(std::getenv("QUILLAN_HALVERN_STANDIN")));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~MenuStandIn()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 processIdentifier() const { return m_process.processId(); }
    void command(const std::string& line) { m_process.write((line + "\n").c_str()); }
    // Runs the event loop (our services answer meanwhile) until the stand-in wrote the line.
    bool waitForLine(const std::string& line)
    {
        return processEventsUntil([&] {
            while (m_process.canReadLine())
                m_lines.push_back(m_process.readLine().trimmed().toStdString());
            return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
        });
    }
    std::size_t count(const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(m_lines.begin(), m_lines.end(), line));
    }
    bool waitForEnd() { return m_process.waitForFinished(10000); }

private:
    QProcess m_process;
    std::vector<std::string> m_lines;
};

class CompanionBusTest : public ShellTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("QUILLAN_PRIVATE_SESSION_BUS") || !std::getenv("QUILLAN_HALVERN_STANDIN"))
            GTEST_SKIP() << "needs the private session bus and the menu stand-in of the test command";
        ShellTest::SetUp();
        link = std::make_shared<QuillanCompanionLink>(std::filesystem::path(), nullptr);
        companionLink = link;
        makeApplication(usage);
    }

    std::shared_ptr<QuillanCompanionLink> link;
};

} // namespace

TEST_F(CompanionBusTest, TheMenuApplicationLinksOnDidLaunchDrivesTheMenuAndItsEndTerminates)
{
    launch();
    ASSERT_TRUE(link->isMainServiceOffered());
    EXPECT_FALSE(delegate->isLinkedWithHalvern());

    MenuStandIn menu;
    ASSERT_TRUE(menu.waitForLine("ready"));
    menu.command("didlaunch");
    ASSERT_TRUE(processEventsUntil([&] { return delegate->isLinkedWithHalvern(); }));
    EXPECT_EQ(delegate->halvernProcessIdentifier(), menu.processIdentifier());
    ASSERT_TRUE(menu.waitForLine("called zam_orderKey"));
    // A second launch notification while linked changes nothing.
    menu.command("didlaunch");
    ASSERT_TRUE(menu.waitForLine("posted didlaunch"));
    menu.command("call zamv4.quillan zam_isAllPrivacyItemAllowed");
    ASSERT_TRUE(menu.waitForLine("reply zam_isAllPrivacyItemAllowed true"));
    EXPECT_EQ(menu.count("called zam_agentWillConnect"), 1u);

    // Two menus opened and one closed keep the menu state of the system cursor.
    for (const char* action : {"mainMenuWillOpen:", "mainMenuWillOpen:", "mainMenuDidClose:"})
        menu.command(std::string("call zamv4.quillan zam_sendAction ") + action);
    menu.command("call zamv4.quillan zam_processIdentifier");
    ASSERT_TRUE(menu.waitForLine("reply zam_processIdentifier " + std::to_string(::getpid())));
    ASSERT_TRUE(processEventsUntil([&] { return delegate->menuOpenCount() == 1; }));
    EXPECT_TRUE(factory->mice->systemCursor.menuOpen);

    // The tool bar hides the menu application to send a page key; its hide: posts the key.
    delegate->halvernHide(116);
    ASSERT_TRUE(menu.waitForLine("called zam_halvernhide"));
    menu.command("call zamv4.quillan zam_sendAction hide:");
    ASSERT_TRUE(menu.waitForLine("reply zam_sendAction true"));
    ASSERT_TRUE(processEventsUntil([&] {
        scheduler.advanceBy(QuillanAppDelegate::kPostKeyEventDelay);
        return !keys.keyEvents().empty();
    }));
    EXPECT_EQ(keys.keyEvents(), (std::vector<RecordingInputInjector::KeyEvent> {{116, true, 0}, {116, false, 0}}));

    // Unknown actions are refused.
    menu.command("call zamv4.quillan zam_sendAction terminate:");
    ASSERT_TRUE(menu.waitForLine("failed zam_sendAction"));

    // The slideshow companion's listener.
    menu.command("send zam.DorvikListener slideshowDidBegin");
    ASSERT_TRUE(processEventsUntil([&] { return delegate->isPresentation(); }));

    // The menu application quits: the application terminates.
    menu.command("quit");
    ASSERT_TRUE(menu.waitForEnd());
    ASSERT_TRUE(processEventsUntil([&] { return journal.contains("quit"); }));
    EXPECT_FALSE(delegate->isLinkedWithHalvern());
}

TEST_F(CompanionBusTest, CallersOfAnotherUserAreRefused)
{
    link->setUserIdLookup([](const std::string&) { return std::optional<std::uint32_t>(::getuid() + 1); });
    launch();
    MenuStandIn menu;
    ASSERT_TRUE(menu.waitForLine("ready"));
    menu.command("call zamv4.quillan zam_isAllPrivacyItemAllowed");
    ASSERT_TRUE(menu.waitForLine("failed zam_isAllPrivacyItemAllowed"));
    menu.command("send zamv4.quillan zam_terminate");
    menu.command("call zamv4.quillan zam_processIdentifier");
    ASSERT_TRUE(menu.waitForLine("failed zam_processIdentifier"));
    EXPECT_FALSE(journal.contains("quit"));
}

TEST_F(CompanionBusTest, TheFirstStartHoldsTheMainServiceNameFromTheStartAndKeepsItForTheService)
{
    using Claim = platform::InterProcessService::BusNameClaim;
    // Another program on the bus: a connection of its own.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "another program");
    ASSERT_TRUE(other.isConnected());
    const QString mainName = QString::fromStdString(platform::makerIdentifier(QuillanCompanionLink::kMainServiceName));

    ASSERT_EQ(QuillanCommandLine::claimProgram(), QuillanCommandLine::Start::Run);
    EXPECT_EQ(platform::InterProcessService::claimBusName(QuillanCompanionLink::kMainServiceName), Claim::Claimed)
        << "claiming again keeps the name";
    EXPECT_EQ(other.interface()->registerService(mainName).value(), QDBusConnectionInterface::ServiceNotRegistered)
        << "a later start does not get the name";

    // The service registers under the name it holds already and answers the menu application.
    launch();
    EXPECT_TRUE(link->isMainServiceOffered());
    MenuStandIn menu;
    ASSERT_TRUE(menu.waitForLine("ready"));
    menu.command("call zamv4.quillan zam_processIdentifier");
    ASSERT_TRUE(menu.waitForLine("reply zam_processIdentifier " + std::to_string(::getpid())));

    // A name another program holds is not ours.
    ASSERT_TRUE(other.registerService(QString::fromStdString(platform::makerIdentifier("zamv4.elsewhere"))));
    EXPECT_EQ(platform::InterProcessService::claimBusName("zamv4.elsewhere"), Claim::HeldByAnother);
    QDBusConnection::disconnectFromBus("another program");
}
