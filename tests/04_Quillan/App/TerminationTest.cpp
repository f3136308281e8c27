#include "ShellTestSupport.h"

#include "04_Quillan/Document/ZAMDocumentController.h"

#include <thread>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

// Close questions that wait for the test's answer.
class HeldCloseRoads : public ZAMDocumentRoads {
public:
    std::shared_ptr<ZAMDocument> makeDocumentWithContentsOfURL(
        const std::filesystem::path&, const std::string&, const std::optional<std::string>&, platform::Error*) override
    {
        return nullptr;
    }
    void canCloseDocument(ZAMDocument&, std::function<void(bool)> answer) override { pending = std::move(answer); }

    std::function<void(bool)> pending;
};

class TerminationTest : public ShellTest {
protected:
    int quits() const
    {
        const auto entries = journal.entries();
        return static_cast<int>(std::count(entries.begin(), entries.end(), "quit"));
    }
    void consent(bool on) { preferences->setResearchUsageSituation(on ? 1 : 0); }
};

} // namespace

TEST_F(TerminationTest, WithoutConsentTheReplyIsNowAndTheProcessEndsAtOnce)
{
    launch();
    consent(false);
    application->terminate(nullptr);
    EXPECT_EQ(delegate->terminateReply(), QuillanAppDelegate::kTerminateNow);
    EXPECT_EQ(journal.entries(),
        (std::vector<std::string> {
            "vc.allButtonsUp", "toolbar.closeSubPanel", "quick.close:all", "camera.terminateManager", "quit"}));
}

TEST_F(TerminationTest, WithConsentTheProcessEndsOnlyAtTheSendersCompletion)
{
    launch();
    application->setCurrentZAMMode(1);
    consent(true);
    application->terminate(nullptr);
    EXPECT_EQ(delegate->terminateReply(), QuillanAppDelegate::kTerminateLater);
    EXPECT_EQ(usage->sentTypes, QuillanApplication::quitTimeUsageEventTypes());
    EXPECT_EQ(usage->sentTypes.size(), 25u);
    const std::vector<std::string> road {"vc.allButtonsUp", "toolbar.closeSubPanel", "quick.close:all",
        "usage.measureOperateTime:1", "usage.measureSettingsInfo", "usage.send:25", "usage.deleteOperateTime"};
    EXPECT_EQ(journal.entries(), road);
    EXPECT_FALSE(application->isTerminating());

    // Still waiting: nothing has answered, and the watchdog is not due yet.
    scheduler.advanceBy(QuillanApplication::kTerminationWatchdog - 1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits(), 0);
    // A second request while the first waits changes nothing.
    application->terminate(nullptr);
    EXPECT_EQ(journal.entries(), road);

    // The sender completes on its own thread.
    std::thread sender(usage->pendingCompletion);
    sender.join();
    ASSERT_TRUE(processEventsUntil([&] { return quits() == 1; }));
    EXPECT_TRUE(journal.contains("camera.terminateManager"));
    scheduler.advanceBy(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits(), 1);
}

TEST_F(TerminationTest, WithoutTheSendersAnswerTheWatchdogEndsTheProcess)
{
    launch();
    consent(true);
    application->terminate(nullptr);
    scheduler.advanceBy(QuillanApplication::kTerminationWatchdog - 1ms);
    EXPECT_EQ(quits(), 0);
    scheduler.advanceBy(1ms);
    EXPECT_EQ(quits(), 1);
    // A late answer ends nothing twice.
    usage->pendingCompletion();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits(), 1);
}

TEST_F(TerminationTest, ACancelledReviewOfUnsavedDocumentsKeepsTheApplicationRunning)
{
    auto roads = std::make_shared<HeldCloseRoads>();
    factory->documentControllerMaker = [roads](std::shared_ptr<ZAMControllerServices> services) {
        return std::make_unique<ZAMDocumentController>(std::move(services), roads);
    };
    launch();
    consent(false);
    auto document = std::make_shared<ZAMDocument>();
    document->setDocType(ZAMDocumentTypeWhiteboard);
    document->updateChangeCount(platform::DocumentChangeType::Done);
    application->documentController()->addDocument(document);

    application->terminate(nullptr);
    ASSERT_TRUE(roads->pending);
    // The close question is open: the documents' road sees the termination under way.
    EXPECT_TRUE(ZAMDocumentRoadServices::shared().isTerminating());
    std::exchange(roads->pending, nullptr)(false);
    EXPECT_FALSE(application->isTerminating());
    EXPECT_EQ(delegate->terminateReply(), 0u);
    EXPECT_EQ(quits(), 0);

    // The next request asks again; now the document may close.
    application->terminate(nullptr);
    ASSERT_TRUE(roads->pending);
    std::exchange(roads->pending, nullptr)(true);
    EXPECT_EQ(quits(), 1);
}
