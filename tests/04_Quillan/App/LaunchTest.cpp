#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"

#include <QPrinter>

#include <filesystem>

using namespace shell_test;

namespace {

// Kept apart because these steps run in both launches, including the one that a missing permission
// cuts short.
const std::vector<std::string> kDelegateLaunchSteps {
    "make.slideshow", "dorvik.listen", "dorvik.launch", "camera.startManager"};

// `first` is taken by value and extended, so the shared step lists stay unchanged.
std::vector<std::string> concatenated(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

TEST_F(ShellTest, LaunchRunsTheStartUpStepsThenTheDelegatesInOrder)
{
    // Must exist before the launch, which reads it from the resources folder that the fixture gave
    // the delegate.
    writeText(home() / "resources" / "overwrites.ini", "ThresholdDragLength=35\n");
    companions->menuRunning = true;
    application->finishLaunching();
    const std::vector<std::string> startUp {
        "make.documentController", // 1
        "link.offer", "link.connect", "halvern.agentWillConnect", "halvern.activate", // 3
        "make.vc", "vc.start", "make.pjc", "pjc.start", // 6
        "make.toolbar", "toolbar.showWindow", // 7
        "make.settings", "make.keyboard", "make.quickToolBars", // 8
        "toolbar.setMouseMode:NO", // 11
        "halvern.activate", // 12
        "usage.launchRecords", // 13
        "toolbar.enableControls", "toolbar.movable:YES", // the delegate's launch steps
    };
    EXPECT_EQ(journal.entries(), concatenated(startUp, kDelegateLaunchSteps));
    // The number is what the fake menu application returned when told that the agent would
    // connect.
    EXPECT_EQ(delegate->halvernProcessIdentifier(), 4242);

    EXPECT_EQ(application->documentController(), ZAMDocumentController::sharedDocumentController());
    // No mode has been chosen yet.
    EXPECT_EQ(application->currentZAMMode(), -1);
    // The virtual clock stands still unless a test advances it, so the two times can be compared
    // exactly.
    EXPECT_EQ(application->operateModeStartTime()->timeIntervalSinceReferenceDate,
        scheduler.clock().now().timeIntervalSinceReferenceDate);
    EXPECT_TRUE(application->toolBarWindowShown());
    EXPECT_EQ(ZAMDocument::printInfo().pageLayout().orientation(), QPageLayout::Landscape);
    // Step 2 of the delegate: the tuning file; step 6: the default save folder.
    EXPECT_EQ(GraphicCanvasThresholdDragLength.load(), 35.0);
    EXPECT_TRUE(std::filesystem::is_directory(ZAMPreferenceManager::defaultSaveFolderPath()));
    // Step 9: the observations are in place.
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);
    // This entry is not among the launch steps compared above, so it can come just from the
    // notification.
    EXPECT_TRUE(journal.contains("toolbar.closeSubPanel"));
}

TEST_F(ShellTest, AMissingPermissionStopsAfterTheLinkAndForwardingAnswersNothing)
{
    // The fake link runs this while the service is being offered, before the connection, so the
    // permission is already missing when the launch decides whether to go on.
    companions->privacyCheck = [](QuillanAppDelegate& appDelegate) { appDelegate.setScreenRecordingEnabled(false); };
    ScopedEnvironment debug("DebugMsg", "12");
    application->finishLaunching();
    // The menu application is not running here, so link.connect is followed by no halvern entry.
    // None of the steps that make the other controllers appear, yet the delegate's own steps still
    // run.
    EXPECT_EQ(journal.entries(),
        concatenated({"make.documentController", "link.offer", "link.connect"},
            concatenated(kDelegateLaunchSteps, {"alert.debug:12"})));

    // The shared document controller exists; no other controller does.
    EXPECT_NE(ZAMDocumentController::sharedDocumentController(), nullptr);
    EXPECT_EQ(QuillanApplicationClass::toolbarWindowController(), nullptr);
    EXPECT_EQ(QuillanApplicationClass::virtualMouseOfSystemCursor(), nullptr);
    EXPECT_EQ(QuillanApplicationClass::penMode(), 0);
    EXPECT_TRUE(QuillanApplicationClass::kyrnoPens().empty());
    EXPECT_FALSE(QuillanApplicationClass::targetScreen()->name.empty());
    journal.clear();
    QuillanApplicationClass::switchZAMMode(0, nullptr);
    QuillanApplicationClass::showToolBarWindow();
    QuillanApplicationClass::closeKeyboardWindow(nullptr);
    application->settingsDidChange();
    EXPECT_TRUE(journal.entries().empty());
}

// A plain TEST, as the fixture would create an application. The assertion ends the test at once if
// one is left over, since the answers below hold just without it.
TEST(QuillanApplicationClass, WithoutAnApplicationQuestionsAnswerNothing)
{
    ASSERT_EQ(QuillanApplication::sharedApplication(), nullptr);
    EXPECT_EQ(QuillanApplicationClass::currentZAMMode(), -1);
    EXPECT_EQ(QuillanApplicationClass::penMode(), 0);
    EXPECT_FALSE(QuillanApplicationClass::isTerminating());
    EXPECT_FALSE(QuillanApplicationClass::isAllPrivacyItemAllowed());
    EXPECT_FALSE(QuillanApplicationClass::targetScreen());
    // These return nothing; getting past them without a crash is the whole check.
    QuillanApplicationClass::hideAllWindows();
    QuillanApplicationClass::showMenuBarAndDock(true);
}
