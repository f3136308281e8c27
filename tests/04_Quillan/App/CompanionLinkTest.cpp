// The delegate's side of the companion links: the menu application's link, menu actions and their
// validation, open requests and the privacy checks, over the recording links of the shell test.

#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanApplicationClass.h"

#include "platform/foundation/Locale.h"

#include <unistd.h>

using namespace shell_test;
using platform::RecordingInputInjector;
using platform::Rect;

namespace {

// Adds an edit window with a fake canvas to the shell fixture. A test that never calls
// installCanvas runs without one, and one that does can change the canvas or its frame afterwards,
// because the fixture keeps hold of both.
class CompanionLinkTest : public ShellTest {
protected:
    // The edit window controller with its canvas, installed as the documents' shared one.
    void installCanvas(std::optional<Rect> canvasFrame = Rect(0, 0, 800, 600))
    {
        // The controller gets only the address of the fixture's canvas, so the canvas has to
        // outlive it. The same controller is kept in editWindow, which lets a test change
        // canvasFrame after the installation.
        auto controller = std::make_shared<FakeEditWindowController>(makeWindow({kZAMEditWindowClass}));
        controller->canvas = &canvas;
        controller->canvasFrame = canvasFrame;
        editWindow = controller;
        installed.emplace(controller);
    }

    // Members are destroyed in reverse order of declaration: the installation ends first, then the
    // fixture's hold on the controller goes, and the canvas they point to goes last. Keep this
    // order.
    FakeCanvasTarget canvas;
    std::shared_ptr<FakeEditWindowController> editWindow;
    std::optional<InstalledEditWindowController> installed;
};

// Stands for a system where the input-monitoring permission is missing.
class MissingInputMonitoring : public ZAMPrivacyChecking {
public:
    // Only this permission is missing while accessibility is granted, so the quit alert has
    // exactly one item to list.
    bool inputMonitoringEnabled() override { return false; }
    bool accessibilityEnabled(bool) override { return true; }
};

} // namespace

TEST_F(CompanionLinkTest, TheMenuApplicationLinksOnItsLaunchNotificationOnceAndItsEndTerminates)
{
    launch();
    EXPECT_FALSE(delegate->isLinkedWithHalvern());
    EXPECT_EQ(delegate->halvernProcessIdentifier(), 0);
    // Requests to an absent menu application are skipped and answer NO.
    EXPECT_FALSE(delegate->isHiddenHalvern());
    // A key event with nothing but its type set is enough here: without a link the delegate
    // answers false.
    platform::Event key;
    key.type = platform::EventType::KeyDown;
    EXPECT_FALSE(delegate->handleKeyEquivalent(key));

    companions->menuRunning = true;
    delegate->halvernDidLaunch();
    EXPECT_TRUE(delegate->isLinkedWithHalvern());
    EXPECT_EQ(delegate->halvernProcessIdentifier(), 4242);
    // Comparing the whole journal fixes the order as well: the connection comes first, then the
    // announcement, then the activation.
    EXPECT_EQ(
        journal.entries(), (std::vector<std::string> {"link.connect", "halvern.agentWillConnect", "halvern.activate"}));
    // The link already stands, so this call must not announce the application again; the count
    // stays at 1.
    delegate->halvernDidLaunch();
    EXPECT_EQ(journal.count("halvern.agentWillConnect"), 1u);

    delegate->connectionDidDie();
    EXPECT_FALSE(delegate->isLinkedWithHalvern());
    EXPECT_TRUE(journal.contains("quit"));
}

TEST_F(CompanionLinkTest, TwoMenusOpenAndOneClosedKeepTheSystemCursorInMenuState)
{
    launch();
    // A reference, so the checks below see the cursor's state as the delegate changes it.
    FakePen& cursor = factory->mice->systemCursor;
    // The delegate counts open menus instead of keeping a flag: two openings give 2, the first
    // close leaves 1 and the cursor stays in menu state, the second close gives 0 and ends it.
    delegate->zam_sendAction("mainMenuWillOpen:");
    delegate->zam_sendAction("mainMenuWillOpen:");
    EXPECT_TRUE(journal.contains("quick.close:all"));
    EXPECT_TRUE(journal.contains("toolbar.closeSubPanel"));
    delegate->zam_sendAction("mainMenuDidClose:");
    EXPECT_TRUE(cursor.menuOpen);
    EXPECT_EQ(delegate->menuOpenCount(), 1);
    delegate->zam_sendAction("mainMenuDidClose:");
    EXPECT_FALSE(cursor.menuOpen);
}

TEST_F(CompanionLinkTest, HideAfterHalvernHidePostsTheKeyDownAndUpATenthOfASecondLaterEachTime)
{
    // Set before launch, so the link is made during the launch and halvernHide has a menu
    // application to reach without a separate launch notification.
    companions->menuRunning = true;
    launch();
    // This call asks the menu application to hide and remembers the key; the key itself is posted
    // only when hide: comes back.
    delegate->halvernHide(116);
    EXPECT_TRUE(journal.contains("halvern.hide"));
    const std::vector<RecordingInputInjector::KeyEvent> press {{116, true, 0}, {116, false, 0}};

    EXPECT_TRUE(delegate->zam_sendAction("hide:"));
    // 99 ms post nothing and one more makes 100 ms, which pins the delay exactly. The scheduler's
    // time is moved by hand, so the test does not really wait.
    scheduler.advanceBy(std::chrono::milliseconds(99));
    EXPECT_TRUE(keys.keyEvents().empty());
    scheduler.advanceBy(std::chrono::milliseconds(1));
    EXPECT_EQ(keys.keyEvents(), press);
    EXPECT_FALSE(windowSystem.isHidden()) << "the key stands in for hiding the application";

    // Every later hide: posts the key again, until the next halvernHide replaces it.
    delegate->zam_sendAction("hide:");
    // Down and up make two events for each hide:, so the second one brings the total from 2 to 4.
    scheduler.advanceBy(QuillanAppDelegate::kPostKeyEventDelay);
    EXPECT_EQ(keys.keyEvents().size(), 4u);
    delegate->halvernHide(121);
    delegate->zam_sendAction("hide:");
    scheduler.advanceBy(QuillanAppDelegate::kPostKeyEventDelay);
    EXPECT_EQ(keys.keyEvents().back(), (RecordingInputInjector::KeyEvent {121, false, 0}));
}

TEST_F(CompanionLinkTest, MenuActionsGoToTheCanvasOrTheApplicationAndUnknownOnesAreRefused)
{
    launch();
    installCanvas();
    EXPECT_TRUE(delegate->zam_sendAction("copy:"));
    EXPECT_TRUE(delegate->zam_sendAction("undo:"));
    EXPECT_EQ(canvas.performed, (std::vector<std::string> {"copy:", "undo:"}));
    EXPECT_TRUE(delegate->zam_hasTargetForAction("showHelp:"));

    // Names outside the list reach nobody, whatever a target would do with them.
    EXPECT_FALSE(delegate->zam_sendAction("terminate:"));
    EXPECT_FALSE(delegate->zam_sendAction("performSelector:"));
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("terminate:"));
    EXPECT_FALSE(delegate->zam_hasTargetForAction("terminate:"));
    // Still the two events of copy: and undo:. Neither the refused names nor the question about
    // showHelp: made the canvas perform anything.
    EXPECT_EQ(canvas.performed.size(), 2u);

    // A shield pair up: the canvas is not the target.
    shields->pairs = 1;
    delegate->zam_sendAction("paste:");
    EXPECT_EQ(canvas.performed.size(), 2u);
}

TEST_F(CompanionLinkTest, CaptureItemsAreDisabledAt999PagesAndOnACanvasNarrowerThan300)
{
    launch();
    installCanvas();
    auto whiteboard = std::make_shared<ZAMDocument>();
    whiteboard->setDocType(ZAMDocumentTypeWhiteboard);
    application->documentController()->addDocument(whiteboard);
    // A new document has no pages, so 998 insertions give 998 pages, the highest count at which
    // capturing is still enabled. The default canvas of 800 by 600 is large enough, which leaves
    // the page count to decide.
    for (int page = 0; page < 998; ++page)
        whiteboard->insertPageAtIndex(0);
    ASSERT_EQ(whiteboard->countPages(), 998u);
    EXPECT_TRUE(delegate->zam_validateUserInterfaceItem("selectAreaCapture:"));
    EXPECT_TRUE(delegate->zam_validateUserInterfaceItem("fullscreenCapture:"));
    whiteboard->insertPageAtIndex(0);
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("selectAreaCapture:"));
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("fullscreenCapture:"));
    // Back to 998 pages, so that the cases below depend on the canvas frame alone.
    whiteboard->removePageAtIndex(0);

    struct Case {
        Rect frame;
        bool enabled;
    };
    // Width and height are each tried one short of the limit with the other side large enough; 300
    // by 300 shows that the limit itself is still enabled.
    for (const Case& c :
        {Case {Rect(0, 0, 299, 600), false}, Case {Rect(0, 0, 600, 299), false}, Case {Rect(0, 0, 300, 300), true}}) {
        editWindow->canvasFrame = c.frame;
        EXPECT_EQ(delegate->zam_validateUserInterfaceItem("selectAreaCapture:"), c.enabled) << c.frame.size.width;
    }
}

TEST_F(CompanionLinkTest, ValidationFollowsTheModeTheShieldsAndTheTarget)
{
    launch();
    installCanvas();
    application->setCurrentZAMMode(2);
    EXPECT_TRUE(delegate->zam_validateUserInterfaceItem("insertImage:"));
    // Assigning replaces the fake's list of declined actions, so grouping: is no longer in it once
    // copy: is assigned below.
    canvas.disabled = {"grouping:"};
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("grouping:"));
    // Full-screen whiteboard: everything but copy, paste and cut is disabled; those ask the target.
    application->setCurrentZAMMode(1);
    // The canvas declines only grouping: at this point, so the refusal of undo: comes from the
    // mode.
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("undo:"));
    EXPECT_TRUE(delegate->zam_validateUserInterfaceItem("copy:"));
    canvas.disabled = {"copy:"};
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("copy:"));
    application->setCurrentZAMMode(0);
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("insertImage:"));
    EXPECT_TRUE(delegate->zam_validateUserInterfaceItem("undo:"));
    // undo: was enabled just before with the same mode and canvas, so the dimming shield alone
    // disables it.
    shields->dimming = 1;
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("undo:"));
}

TEST_F(CompanionLinkTest, OpenRequestsOpenOnlyExistingFilesOfTheTypesThatOpen)
{
    launch();
    const auto folder = home() / "files";
    // Creates the parent folder too, which the text file below needs. The directory carries the
    // extension of a document, so a check of the name alone would let it through.
    std::filesystem::create_directories(folder / "folder.zam");
    writeText(folder / "notes.txt", "text");
    for (const std::filesystem::path& path : {folder / "missing.zam", folder / "notes.txt", folder / "folder.zam",
             std::filesystem::path("relative/../../etc/passwd")}) {
        // The request's outcome is read from zam_isCanOpenFile, asked after each path so that a
        // wrong acceptance is not hidden by the next request.
        delegate->zam_openFile(path.string());
        EXPECT_FALSE(delegate->zam_isCanOpenFile());
    }
    // Nothing was opened: the whiteboard document controller holds no document.
    EXPECT_TRUE(application->documentController()->documents().empty());
}

TEST_F(CompanionLinkTest, AMissingPermissionLeavesOnlyTheServicesAndTheQuitAlertListsIt)
{
    // The checker has to be in place before the application is built again, and the hook before
    // finishLaunching runs.
    privacy = std::make_shared<MissingInputMonitoring>();
    makeApplication(usage);
    companions->privacyCheck = [](QuillanAppDelegate& appDelegate) { appDelegate.zam_allPrivacyCheckAndShowAlert(); };
    application->finishLaunching();
    EXPECT_FALSE(delegate->zam_isAllPrivacyItemAllowed());
    EXPECT_EQ(application->toolbarWindowController(), nullptr);
    EXPECT_EQ(application->virtualHIDMouseController(), nullptr);
    // The services answer.
    EXPECT_EQ(delegate->zam_processIdentifier(), static_cast<std::int64_t>(::getpid()));
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("copy:"));
    EXPECT_FALSE(delegate->zam_hasTargetForAction("showHelp:"));

    // Quitting only puts up the alert here. The quit itself waits in the confirmation callback, so
    // the journal has no quit until that is called; the assertion guards against calling an empty
    // one.
    delegate->zam_quitApp();
    ASSERT_TRUE(alerts->confirmPrivacy);
    const auto text = [](const char* key) { return platform::LocalizedStrings::main().localizedString(key); };
    // Two general texts separated by an empty line, then one line for each missing permission.
    // Accessibility is granted, so it must not appear.
    EXPECT_EQ(alerts->privacyMessage,
        text("STR_ALERT_PRIVACY_MESSEGE_1") + "\n\n" + text("STR_ALERT_PRIVACY_MESSEGE_2") + "\n" +
            text("STR_ALERT_PRIVACY_MESSEGE_INPUTMONITORING") + "\n");
    EXPECT_FALSE(journal.contains("quit"));
    alerts->confirmPrivacy();
    EXPECT_TRUE(journal.contains("quit"));
}

TEST_F(CompanionLinkTest, AModalStateDisablesTheToolBarAndPinsItUntilItEnds)
{
    launch();
    delegate->setModal(true);
    EXPECT_EQ(journal.entries(), (std::vector<std::string> {"toolbar.disableControls", "toolbar.movable:NO"}));
    // Cleared so that the second comparison holds only what the end of the modal state causes.
    journal.clear();
    delegate->setModal(false);
    EXPECT_EQ(journal.entries(), (std::vector<std::string> {"toolbar.enableControls", "toolbar.movable:YES"}));
}

TEST_F(CompanionLinkTest, HideWithoutAKeyHidesTheWindowsUntilTheMenuApplicationActivatesUs)
{
    launch();
    // Takes the windows of the launch off the screen, so that the exact lists below hold only this
    // test's own windows.
    for (const auto& window : windowSystem.windows())
        window->orderOut();
    const auto back = makeWindow({"Back"});
    const auto closedMeanwhile = makeWindow({"Closed"});
    const auto front = makeWindow({"Front"});
    // Created but never ordered in, unlike the windows from makeWindow, so it is absent from the
    // ordered list and must not appear when the others return.
    const auto neverShown = windowSystem.createWindow(platform::WindowDescription::make({"Out"}, Rect(0, 0, 10, 10)));
    using Windows = std::vector<std::shared_ptr<platform::Window>>;
    ASSERT_EQ(windowSystem.orderedWindows(), (Windows {front, closedMeanwhile, back}));

    EXPECT_TRUE(delegate->zam_validateUserInterfaceItem("hide:"));
    // No halvernHide came before, so there is no key to post and the action really hides the
    // windows.
    EXPECT_TRUE(delegate->zam_sendAction("hide:"));
    EXPECT_TRUE(windowSystem.isHidden());
    EXPECT_TRUE(windowSystem.orderedWindows().empty());
    EXPECT_FALSE(delegate->zam_validateUserInterfaceItem("hide:"));
    // A second hide changes nothing; a window closed meanwhile stays closed.
    delegate->zam_sendAction("hide:");
    closedMeanwhile->close();

    // Brings back the windows that hide: took away, in their former order. Had the second hide:
    // recorded the empty screen anew, nothing would return here.
    delegate->zam_appDidBecomeActive();
    EXPECT_FALSE(windowSystem.isHidden());
    EXPECT_EQ(windowSystem.orderedWindows(), (Windows {front, back}));
    EXPECT_FALSE(neverShown->isVisible());
    EXPECT_TRUE(delegate->zam_validateUserInterfaceItem("hide:"));
}
