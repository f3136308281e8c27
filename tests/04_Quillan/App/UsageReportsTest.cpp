/*
 * Checks what the program records about its use and what it posts, from the launch through mode
 * changes and settings to the quit. Calls on the application and its services fill numbered
 * records in one shared table, and the sender posts chosen records to a loopback server, where the
 * tests read the request bodies. Time spent in a mode comes from the virtual clock, while sends
 * and their time-outs run in real time, so a test must wait for the sends or the quit before it
 * looks at the server.
 */
#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanShellServices.h"
#include "04_Quillan/App/QuillanUsageReports.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"

#include "platform/LoopbackHttpServer.h"
#include "platform/net/HttpsClient.h"

#include <future>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

// The real usage records and sender on the shell under test, posting to a loopback server; the
// facade's clock is the virtual clock.
class UsageReportsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        useServer(std::make_unique<LoopbackHttpServer>());
    }

    // A sender to `newServer` and the reports over it, installed in a new application object.
    void useServer(std::unique_ptr<LoopbackHttpServer> newServer)
    {
        // The reports are built over the sender, and the sender over the server's address, so the
        // fixture lets go of them in that order before the server is replaced.
        reports.reset();
        sender.reset();
        server = std::move(newServer);
        ZAMGAEndpoints endpoints;
        endpoints.production = {server->baseURL(), "SECRETsecret0123456789", "G-PROD000001"};
        sender = std::make_unique<ZAMGALogSender>(
            *preferences, records, [] { return false; }, endpoints, platform::HttpsClient::shared());
        QuillanUsageLaunchSources sources;
        sources.systemVersionString = [] { return std::optional<std::string>("Debian GNU/Linux 12"); };
        sources.preferredLanguages = [] { return std::vector<std::string> {"de-DE", "en"}; };
        sources.brandModel = [] { return std::string("ThinkPad X1"); };
        sources.applicationName = [] { return std::string("Quillan"); };
        // Reads the member when called, so a test can change screenSize after the sources are set
        // up.
        sources.targetScreenSize = [this] { return screenSize; };
        reports = std::make_shared<QuillanUsageReports>(records, *sender, *preferences, sources);
        makeApplication(reports);
        // The application is made with the reports and the reports need the application, so this
        // link can only follow makeApplication.
        reports->attach(application.get());
    }

    // Runs the event loop until the termination road has ended the program (the sender's answer
    // comes through the main thread's event loop).
    void waitForQuit()
    {
        // The 20 seconds are real time and have to outlast the sender's own time-out. A failed
        // ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(processEventsUntil([&] { return journal.contains("quit"); }, 20000));
    }

    std::string action(int type) const { return records.referUsageData(type).at("event_action"); }

    // Waits until every send asked for so far has ended (the sender's queue is serial).
    void waitForSends()
    {
        // The empty request posts no records and only marks a place in the queue. This thread
        // blocks in get() without running its event loop, so the completion must not depend on
        // that loop.
        std::promise<void> done;
        sender->requestGALogSendProcess({}, [&done] { done.set_value(); });
        done.get_future().get();
    }

    // Declared before the sender and the reports, which are built over it: members are destroyed
    // in reverse order, so the table goes last.
    ZAMGAUsageDataManager records {ZAMGAUsageEventTable(), "Quillan", "2.5"};
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<ZAMGALogSender> sender;
    std::shared_ptr<QuillanUsageReports> reports;
    std::optional<platform::Size> screenSize = platform::Size(1920, 1080);
};

// The argument of measureOperateTime is the mode being left. Mode 3 adds to the third number, mode
// 0 to the second, and modes 1 and 2 share the first. The fourth number, the total, stays 0 here
// because it is filled only at termination.
TEST_F(UsageReportsTest, OperateTimeAddsTheSecondsOfTheModeLeftOnTheVirtualClock)
{
    launch();
    scheduler.advanceBy(5s);
    QuillanApplicationClass::measureOperateTime(3);
    EXPECT_EQ(action(9), "0/0/5/0");
    // The clock restarted; mode -1 records nothing and leaves it running.
    scheduler.advanceBy(2s);
    application->measureOperateTime(-1);
    EXPECT_EQ(action(9), "0/0/5/0");
    application->measureOperateTime(0);
    EXPECT_EQ(action(9), "0/2/5/0");
    // A fraction of a second is cut off.
    scheduler.advanceBy(1900ms);
    application->measureOperateTime(2);
    EXPECT_EQ(action(9), "1/2/5/0");

    // Replaces the whole record, so the earlier 2 and 5 are gone. 10798 + 10 would be 10808, but a
    // number stops at 10800.
    records.collectUsageData({{"name", "OperateMode_Time"}, {"event_action", "10798/0/0/0"}}, 9);
    scheduler.advanceBy(10s);
    application->measureOperateTime(1);
    EXPECT_EQ(action(9), "10800/0/0/0");

    // Stopped: nothing more is measured.
    QuillanApplicationClass::deleteOperateTimeWithMode();
    scheduler.advanceBy(10s);
    // Mode 3 has its own number, still 0 and far from the limit, so an unchanged record shows that
    // measuring has stopped and not that the limit held.
    application->measureOperateTime(3);
    EXPECT_EQ(action(9), "10800/0/0/0");
}

TEST_F(UsageReportsTest, AtTerminationTheTotalIsFilled)
{
    launch();
    // Consent comes after the launch, so the launch records are not posted and the single request
    // counted below is the quit's.
    preferences->setResearchUsageSituation(1);
    records.collectUsageData({{"name", "OperateMode_Time"}, {"event_action", "0/7/0/0"}}, 9);
    application->setCurrentZAMMode(1);
    scheduler.advanceBy(4s);
    application->terminate(nullptr);
    waitForQuit();
    // The 4 seconds in mode 1 go to the first number, the 7 was there before, and the total is 4 +
    // 7 + 0 = 11.
    EXPECT_EQ(action(9), "4/7/0/11");
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_NE(server->requests()[0].body.find(R"("event_action":"4/7/0/11")"), std::string::npos);
}

TEST_F(UsageReportsTest, SettingsRecordNamesEachSetting)
{
    struct Case {
        int panel, direction, spotlight, slideshow, rightClick, autoClear, aspect;
        const char* words;
    };
    // Panel sizes 1 and 2 both read "Standard". A right-click value outside 0 to 4 gives an empty
    // word but keeps its slash, as in "Use//Clear", so the later words keep their positions.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, 0, "Small/Horizontal/Circle/Use/Open Quick ToolBar/Clear/16:9"},
        {1, 1, 1, 1, 1, 0, 1, "Standard/Vertical/Square/Don't Use/Switch between Pen and Eraser/Don't Clear/4:3"},
        {2, 0, 0, 0, 2, 1, 1, "Standard/Horizontal/Circle/Use/Switch to Mouse Mode/Clear/4:3"},
        {0, 0, 0, 0, 3, 1, 0, "Small/Horizontal/Circle/Use/Off/Clear/16:9"},
        {0, 0, 0, 0, 4, 1, 0, "Small/Horizontal/Circle/Use/Clear Screen/Clear/16:9"},
        {0, 0, 0, 0, 9, 1, 0, "Small/Horizontal/Circle/Use//Clear/16:9"},
        {0, 0, 0, 0, -1, 1, 0, "Small/Horizontal/Circle/Use//Clear/16:9"},
    };
    for (const Case& c : cases) {
        preferences->setToolPanelSize(c.panel);
        preferences->setToolbarDirection(c.direction);
        preferences->setSpotlightShape(c.spotlight);
        preferences->setSlideshowTool(c.slideshow);
        preferences->setRightClickBehavior(c.rightClick);
        preferences->setAutoClearScreen(c.autoClear);
        // The notice flag does not change the record.
        preferences->setCheckAutoClearScreen(1 - c.autoClear);
        preferences->setCameraAspectRatio(c.aspect);
        QuillanApplicationClass::measureSettingsInfo();
        EXPECT_EQ(action(31), c.words);
        EXPECT_EQ(records.referUsageData(31).at("name"), "Func_Env_Setting");
    }
}

TEST_F(UsageReportsTest, LaunchRecordsComeFromTheSourcesAndAreSentInOnePost)
{
    preferences->setResearchUsageSituation(1);
    launch();
    waitForSends();
    EXPECT_EQ(action(0), "Linux Debian GNU/Linux 12");
    EXPECT_EQ(action(1), "de-DE");
    EXPECT_EQ(action(2), "ThinkPad X1");
    EXPECT_EQ(action(3), "Quillan(Linux)");
    EXPECT_EQ(action(13), "1920/1080");
    ASSERT_EQ(server->requests().size(), 1u);
    const std::string body = server->requests()[0].body;
    std::size_t at = 0;
    for (const char* name :
        {"DevInfo_OS", "DevInfo_Language", "DevInfo_BrandModel", "DevInfo_AppVersion", "Func_WB_Resolution"}) {
        // Each search starts at the previous hit, which checks the order as well. After a miss the
        // position is npos, so the names that follow fail too.
        at = body.find(name, at);
        EXPECT_NE(at, std::string::npos) << name << " in order";
    }

    // Without a target screen the size is 0/0; an unreadable model leaves type 2 out.
    screenSize.reset();
    records.measureSingleEventAction("", 2);
    // A new server starts with no requests, so the count below covers the second sending alone;
    // the records table stays the same.
    useServer(std::make_unique<LoopbackHttpServer>());
    application->requestGALogSendingAtAppLaunch();
    waitForSends();
    EXPECT_EQ(action(13), "0/0");
    ASSERT_EQ(server->requests().size(), 1u);
}

TEST_F(UsageReportsTest, DocumentAndControllerUsageCallsReachTheTableAndTheSender)
{
    preferences->setResearchUsageSituation(1);
    QuillanControllerServices controller(*application);
    controller.measureAndSendUsageEvent(10, ".dzv2");
    ZAMDocumentRoadServices::shared().measureSingleEventAction(".pdf", 11);
    ZAMDocumentRoadServices::shared().requestGALogSendProcessAsync({11});
    // The background chooser counts into the same table.
    ZAMGAUsageCounter& counter = *reports;
    // Only counts: the two posts expected below are those of the import and export records. The
    // call leaves a 1 in the first number of the record and in one further on.
    counter.measureControlUsageCount(18, 33);
    waitForSends();

    EXPECT_EQ(action(10), ".dzv2");
    EXPECT_EQ(action(11), ".pdf");
    EXPECT_EQ(action(33), "1/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/1/0/0");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].body.find(R"("event_action":".dzv2")"), std::string::npos);
    EXPECT_NE(requests[0].body.find("Func_Import_FileExt"), std::string::npos);
    EXPECT_NE(requests[1].body.find("Func_Export_FileExt"), std::string::npos);
}

TEST_F(UsageReportsTest, QuitWithConsentPostsTheQuitRecordsAndEndsAfterTheAnswerOrTheTimeOut)
{
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "server answers" : "server never answers");
        useServer(std::make_unique<LoopbackHttpServer>(answers));
        // The first round leaves consent at 1. Without this reset the second launch would post its
        // own records and open a connection besides the quit's.
        preferences->setResearchUsageSituation(0);
        launch();
        preferences->setResearchUsageSituation(1);
        application->setCurrentZAMMode(0);
        records.measureControlUsageCount(1, 4);
        scheduler.advanceBy(3s);

        application->terminate(nullptr);
        EXPECT_EQ(delegate->terminateReply(), QuillanAppDelegate::kTerminateLater);
        EXPECT_FALSE(journal.contains("quit"));
        // The watchdog of the virtual clock never fires: the answer or the sender's time-out ends it.
        waitForQuit();
        ASSERT_EQ(server->connections(), 1);
        if (!answers)
            continue;
        ASSERT_EQ(server->requests().size(), 1u);
        const std::string body = server->requests()[0].body;
        std::size_t at = 0;
        for (const char* name : {"UsageStatus", "ActualDeviceUsage", "OperateMode_Num", "OperateMode_Time",
                 "Func_Num_Prints", "Func_Pen_Color", "Func_Env_Setting", "Func_Camera", "BG_Type"}) {
            at = body.find(name, at);
            EXPECT_NE(at, std::string::npos) << name << " in order";
        }
        EXPECT_NE(body.find(R"("event_action":"0/1")"), std::string::npos);
        // 3 seconds in mode 0 give the second number and the total.
        EXPECT_NE(body.find(R"("event_action":"0/3/0/3")"), std::string::npos);
        // Launch and device records must stay out of the quit's post.
        for (const char* name : {"DevInfo_OS", "ConDev_USB_OXM", "ConDev_Camera", "Func_WB_Resolution"})
            EXPECT_EQ(body.find(name), std::string::npos) << name;
        EXPECT_FALSE(application->operateModeStartTime());
        // A "quit" left from this round would fail the next round's check that the program is
        // still running, and would end its wait at once.
        journal.clear();
    }
}

TEST_F(UsageReportsTest, QuitWithoutConsentEndsAtOnceWithoutAConnection)
{
    launch();
    application->setCurrentZAMMode(1);
    application->terminate(nullptr);
    EXPECT_EQ(delegate->terminateReply(), QuillanAppDelegate::kTerminateNow);
    EXPECT_TRUE(journal.contains("quit"));
    // Lets a send that was queued by mistake run first; otherwise the count of 0 could be read too
    // early.
    waitForSends();
    EXPECT_EQ(server->connections(), 0);
}

} // namespace
