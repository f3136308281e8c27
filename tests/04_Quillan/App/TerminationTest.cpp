/*
 * Runs the application's quit request from end to end and reads the result from a shared journal,
 * where the test doubles log their calls in order. A quit first settles the unsaved documents,
 * then either ends at once or, with consent to usage data, waits for the sender's completion or
 * the watchdog. The tests hold the close answer, the sender's completion and the clock themselves,
 * so each waiting point can be inspected before it is released. Each test launches before it asks
 * to quit, and a finished quit must appear exactly once.
 */
#include "ShellTestSupport.h"

#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"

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
        // No test here opens a document from a URL, so null is enough and the error stays unset.
        return nullptr;
    }
    // Storing the answer without calling it leaves the quit suspended until the test decides.
    // There is one slot, so a second question would replace an unanswered one.
    void canCloseDocument(ZAMDocument&, std::function<void(bool)> answer) override { pending = std::move(answer); }

    std::function<void(bool)> pending;
};

class TerminationTest : public ShellTest {
protected:
    // Counts the entries instead of looking for one, so that a process ended twice shows as 2.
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
    // The whole journal is compared, so this also proves that nothing was measured or sent without
    // consent.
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
    // The road stops short of "camera.terminateManager" and "quit": with consent, both wait for
    // the completion.
    const std::vector<std::string> road {"vc.allButtonsUp", "toolbar.closeSubPanel", "quick.close:all",
        "usage.measureOperateTime:1", "usage.measureSettingsInfo", "usage.send:25", "usage.deleteOperateTime"};
    EXPECT_EQ(journal.entries(), road);
    // The flag stays false while only the sender is awaited, unlike during an open close question.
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
    // The join proves only that the completion has returned. The quit it causes may still be
    // queued for this thread, so events are processed until it arrives.
    ASSERT_TRUE(processEventsUntil([&] { return quits() == 1; }));
    EXPECT_TRUE(journal.contains("camera.terminateManager"));
    // The clock stood 1 ms before the watchdog, so this second carries it 999 ms past; a watchdog
    // still armed would add a second quit.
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
    // This reaches the limit exactly: 1 ms earlier there were 0 quits, now there is 1.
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
    // Set before the launch, so that the application's controller is built with these roads; the
    // test shares them to reach the pending answer.
    factory->documentControllerMaker = [roads](std::shared_ptr<ZAMControllerServices> services) {
        return std::make_unique<ZAMDocumentController>(std::move(services), roads);
    };
    launch();
    consent(false);
    auto document = std::make_shared<ZAMDocument>();
    document->setDocType(ZAMDocumentTypeWhiteboard);
    // The change makes the document unsaved; without it there would be nothing to ask about.
    document->updateChangeCount(platform::DocumentChangeType::Done);
    application->documentController()->addDocument(document);

    application->terminate(nullptr);
    ASSERT_TRUE(roads->pending);
    // The close question is open: the documents' road sees the termination under way.
    EXPECT_TRUE(ZAMDocumentRoadServices::shared().isTerminating());
    // The slot is emptied before the answer runs, so a question found there later must be a new
    // one.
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

TEST_F(TerminationTest, AQuitAsksOncePerUnsavedDocumentWhateverElseAsksToQuitMeanwhile)
{
    // An edited whiteboard and an annotation with a stroke: the quit asks about each once, by its board, while
    // more quit requests come (the tool bar's exit again, the menu application's, a signal's) and are ignored.
    launch();
    consent(false);
    ZAMDocumentController& documents = *application->documentController();
    auto whiteboard = std::make_shared<ZAMDocument>();
    whiteboard->setDocType(ZAMDocumentTypeWhiteboard);
    whiteboard->insertPageAtIndex(0);
    whiteboard->updateChangeCount(platform::DocumentChangeType::Done);
    auto annotation = std::make_shared<ZAMDocument>();
    annotation->setDocType(ZAMDocumentTypeAnnotation);
    annotation->insertPageAtIndex(0);
    annotation->pageAtIndex(0)->graphics().push_back(std::make_shared<ZAMRectanglePath>());
    annotation->updateChangeCount(platform::DocumentChangeType::Done);
    documents.addDocument(whiteboard);
    documents.addDocument(annotation);
    const auto questions = [&] {
        std::vector<std::string> asked;
        for (const std::string& entry : journal.entries())
            if (entry.starts_with("alert.confirmSave"))
                asked.push_back(entry);
        return asked;
    };

    application->terminate(nullptr);
    // Each pass answers one document, and the next question must be waiting when the following
    // pass starts.
    for (int answered = 0; answered < 2; ++answered) {
        ASSERT_TRUE(alerts->answerSave) << "question " << answered + 1;
        application->terminate(nullptr);
        delegate->zam_terminate();
        QCoreApplication::processEvents();
        std::exchange(alerts->answerSave, nullptr)(ZAMAlertThirdButton); // No: closes without saving
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(alerts->answerSave) << "asked a third time";
    // Comparing the full list catches a repeated question as well as a changed order.
    EXPECT_EQ(questions(), (std::vector<std::string> {"alert.confirmSave:1", "alert.confirmSave:2"}));
    EXPECT_EQ(quits(), 1);
    EXPECT_TRUE(documents.documents().empty());
}
