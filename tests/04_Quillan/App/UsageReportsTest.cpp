#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanUsageReports.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"

#include "platform/LoopbackHttpServer.h"
#include "platform/net/HttpsClient.h"

#include <future>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

// The real usage records on the shell under test: the facade's clock is the virtual clock.
class UsageReportsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ZAMGAEndpoints endpoints;
        endpoints.production = {server.baseURL(), "SECRETsecret0123456789", "G-PROD000001"};
        sender = std::make_unique<ZAMGALogSender>(
            *preferences, records, [] { return false; }, endpoints, platform::HttpsClient::shared());
        QuillanUsageLaunchSources sources;
        sources.systemVersionString = [] { return std::optional<std::string>("Debian GNU/Linux 12"); };
        sources.preferredLanguages = [] { return std::vector<std::string> {"de-DE", "en"}; };
        sources.brandModel = [] { return std::string("ThinkPad X1"); };
        sources.applicationName = [] { return std::string("Quillan"); };
        sources.targetScreenSize = [this] { return screenSize; };
        reports = std::make_unique<QuillanUsageReports>(records, *sender, *preferences, sources);
        reports->attach(application.get());
    }

    std::string operateTime() const { return records.referUsageData(9).at("event_action"); }

    LoopbackHttpServer server;
    ZAMGAUsageDataManager records {ZAMGAUsageEventTable(), "Quillan", "2.5"};
    std::unique_ptr<ZAMGALogSender> sender;
    std::unique_ptr<QuillanUsageReports> reports;
    std::optional<platform::Size> screenSize = platform::Size(1920, 1080);
};

TEST_F(UsageReportsTest, OperateTimeAddsTheSecondsOfTheModeLeftOnTheVirtualClock)
{
    launch();
    scheduler.advanceBy(5s);
    reports->measureOperateTime(3);
    EXPECT_EQ(operateTime(), "0/0/5/0");
    // The clock restarted; mode -1 records nothing and leaves it running.
    scheduler.advanceBy(2s);
    reports->measureOperateTime(-1);
    EXPECT_EQ(operateTime(), "0/0/5/0");
    reports->measureOperateTime(0);
    EXPECT_EQ(operateTime(), "0/2/5/0");

    records.collectUsageData({{"name", "OperateMode_Time"}, {"event_action", "10798/0/0/0"}}, 9);
    scheduler.advanceBy(10s);
    reports->measureOperateTime(1);
    EXPECT_EQ(operateTime(), "10800/0/0/0");
}

TEST_F(UsageReportsTest, AtTerminationTheTotalIsFilled)
{
    launch();
    records.collectUsageData({{"name", "OperateMode_Time"}, {"event_action", "0/7/0/0"}}, 9);
    scheduler.advanceBy(4s);
    application->terminate(nullptr);
    reports->measureOperateTime(1);
    EXPECT_EQ(operateTime(), "4/7/0/11");
}

TEST_F(UsageReportsTest, SettingsRecordNamesEachSetting)
{
    struct Case {
        int panel, direction, spotlight, slideshow, rightClick, autoClear, aspect;
        const char* words;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, 0, "Small/Horizontal/Circle/Use/Open Quick ToolBar/Clear/16:9"},
        {1, 1, 1, 1, 1, 0, 1, "Standard/Vertical/Square/Don't Use/Switch between Pen and Eraser/Don't Clear/4:3"},
        {0, 0, 0, 0, 2, 1, 0, "Small/Horizontal/Circle/Use/Switch to Mouse Mode/Clear/16:9"},
        {0, 0, 0, 0, 3, 1, 0, "Small/Horizontal/Circle/Use/Off/Clear/16:9"},
        {0, 0, 0, 0, 4, 1, 0, "Small/Horizontal/Circle/Use/Clear Screen/Clear/16:9"},
        {0, 0, 0, 0, 9, 1, 0, "Small/Horizontal/Circle/Use//Clear/16:9"},
    };
    for (const Case& c : cases) {
        preferences->setToolPanelSize(c.panel);
        preferences->setToolbarDirection(c.direction);
        preferences->setSpotlightShape(c.spotlight);
        preferences->setSlideshowTool(c.slideshow);
        preferences->setRightClickBehavior(c.rightClick);
        preferences->setAutoClearScreen(c.autoClear);
        preferences->setCameraAspectRatio(c.aspect);
        reports->measureSettingsInfo();
        EXPECT_EQ(records.referUsageData(31).at("event_action"), c.words);
        EXPECT_EQ(records.referUsageData(31).at("name"), "Func_Env_Setting");
    }
}

TEST_F(UsageReportsTest, LaunchRecordsComeFromTheSourcesAndAreSentInOnePost)
{
    preferences->setResearchUsageSituation(1);
    std::promise<void> done;
    reports->requestGALogSendingAtAppLaunch();
    sender->requestGALogSendProcess({}, [&done] { done.set_value(); });
    done.get_future().get();
    EXPECT_EQ(records.referUsageData(0).at("event_action"), "Linux Debian GNU/Linux 12");
    EXPECT_EQ(records.referUsageData(1).at("event_action"), "de-DE");
    EXPECT_EQ(records.referUsageData(2).at("event_action"), "ThinkPad X1");
    EXPECT_EQ(records.referUsageData(3).at("event_action"), "Quillan(Linux)");
    EXPECT_EQ(records.referUsageData(13).at("event_action"), "1920/1080");
    ASSERT_EQ(server.requests().size(), 1u);
    for (const char* name :
        {"DevInfo_OS", "DevInfo_Language", "DevInfo_BrandModel", "DevInfo_AppVersion", "Func_WB_Resolution"})
        EXPECT_NE(server.requests()[0].body.find(name), std::string::npos) << name;

    screenSize.reset();
    reports->requestGALogSendingAtAppLaunch();
    EXPECT_EQ(records.referUsageData(13).at("event_action"), "0/0");
}

TEST_F(UsageReportsTest, QuitWithConsentPostsTheQuitRecordsAndEndsAfterTheAnswer)
{
    QuillanShellServices services;
    auto shared = std::shared_ptr<QuillanUsageReports>(reports.get(), [](QuillanUsageReports*) {});
    launch();
    preferences->setResearchUsageSituation(1);
    // The facade of this test calls its usage service; the real one is installed here.
    application.reset();
    services.usage = shared;
    application = std::make_unique<QuillanApplication>(factory, services, preferences.get());
    application->setDelegate(delegate.get());
    std::promise<void> quit;
    application->setQuitHandler([&quit] { quit.set_value(); });
    reports->attach(application.get());
    application->terminate(nullptr);
    // The answer comes from the sender's thread through the main thread's event loop.
    auto ended = quit.get_future();
    while (ended.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string body = server.requests()[0].body;
    for (const char* name : {"UsageStatus", "OperateMode_Time", "Func_Env_Setting", "BG_Type", "Func_Pen_Color"})
        EXPECT_NE(body.find(name), std::string::npos) << name;
    EXPECT_EQ(body.find("DevInfo_OS"), std::string::npos);
}

} // namespace
