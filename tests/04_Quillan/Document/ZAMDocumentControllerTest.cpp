/*
 * Drives the document controller through opening, replacing and closing documents, with fakes
 * standing in for file reading and for the rest of the application. FakeRoads settles an open by
 * its path, from the passwords and failures a test enters, and records each attempt and each save
 * question. FakeServices counts calls by name and keeps delayed work until runDelayedWork, so a
 * test can look at the state between a typed password and the reopening it causes. A usual test
 * prepares the fakes, opens a file, answers the prompt or question, and then compares the
 * controller's documents, flags and recent list with what the fakes recorded.
 */
#include "ControllerTestSupport.h"
#include "DocumentTestSupport.h"

#include "04_Quillan/Document/ZAMDocumentController.h"

#include "platform/foundation/ProductIdentity.h"

#include "conversion/testkit/EventLoopWaits.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>

#include <fstream>

namespace fs = std::filesystem;
using namespace controller_test;

namespace {

// The test and the controller share the two fakes, so a test can change their answers between
// calls and read their records afterwards. The controller is declared after the members it is
// built from and is destroyed before them.
class DocumentControllerTest : public testing::Test {
protected:
    DocumentControllerTest()
        : services(std::make_shared<FakeServices>()),
          roads(std::make_shared<FakeRoads>()),
          controller(services, roads, nullptr, scratchRecentDocuments())
    {
    }

    // Call it once an open has asked for a password; before that there is no prompt window to
    // return.
    ZAMPasswordInputWindowController& prompt()
    {
        EXPECT_NE(controller.passwordInputWindow(), nullptr);
        return *controller.passwordInputWindow();
    }
    bool promptShown() const
    {
        // The window can exist while hidden, as it does after a password is confirmed, so both
        // conditions are needed.
        return controller.passwordInputWindow() && controller.passwordInputWindow()->isVisible();
    }
    std::string promptMessage() { return prompt().messageField()->text().toStdString(); }

    document_test::InstalledController editWindow;
    std::shared_ptr<FakeServices> services;
    std::shared_ptr<FakeRoads> roads;
    ZAMDocumentController controller;
    // Used as a key into the fake's passwords and failures; no file is created at this path.
    const fs::path protectedFile {"/boards/protected.dzv"};
};

// --- Password sequence ------------------------------------------------------------------------------

struct PasswordCase {
    // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> typed; // the passwords typed at the prompts, in order
    bool opens; // the last one is right
};

// GoogleTest finds this function through the argument's type, so it stays in the same namespace.
// Failures then show the name of the case in place of the object's bytes.
void PrintTo(const PasswordCase& sequence, std::ostream* out)
{
    *out << sequence.name;
}

class PasswordSequenceTest : public DocumentControllerTest, public testing::WithParamInterface<PasswordCase> {};

// Follows one sequence from the first attempt, made without a password, to its end. The attempt
// count tells the stages apart: 1 after the open, still 1 after the first password is typed, and 2
// once the delayed work has run. The board that was open must stay until a password succeeds, and
// it stays for good if none does.
TEST_P(PasswordSequenceTest, TriesWithoutPasswordThenAtMostThreeTypedOnesEachReopeningAfterOneSecond)
{
    const PasswordCase& sequence = GetParam();
    roads->passwords[protectedFile] = "secret";
    auto oldBoard = controller.openWhiteboardDocument();

    std::vector<std::string> logged;
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture the local
    // list and reaches it through this static pointer. The static outlives one case, so it is set
    // anew for each.
    static std::vector<std::string>* sink = nullptr;
    sink = &logged;
    // Installed before the open, so that messages from all the attempts are collected.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->push_back(message.toStdString()); });

    controller.openDocumentWithURL(protectedFile);
    // The file is tried at once, before any prompt, and the type name is the extension in
    // capitals: ".dzv" gives "DZV".
    ASSERT_EQ(roads->attempts.size(), 1u);
    EXPECT_EQ(roads->attempts[0].password, std::nullopt);
    EXPECT_EQ(roads->attempts[0].typeName, "DZV");
    ASSERT_TRUE(promptShown());
    EXPECT_EQ(promptMessage(), "STR_PASSWORD_MESSAGE");
    EXPECT_EQ(prompt().textField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(prompt().windowLevel(), ZAMPasswordInputWindowController::kShownWindowLevel);
    EXPECT_EQ(services->shieldsShown.back(), ZAMPasswordInputWindowController::kShieldWindowLevel);
    EXPECT_EQ(controller.whiteboardDocument(), oldBoard) << "the board stays while the password is asked";

    for (std::size_t index = 0; index < sequence.typed.size(); ++index) {
        // Confirming hides the prompt and schedules the reopening. Nothing is read yet, so the
        // attempts still number index + 1.
        typePassword(prompt(), sequence.typed[index]);
        EXPECT_FALSE(promptShown());
        EXPECT_EQ(roads->attempts.size(), index + 1) << "the file is reopened only after the delay";
        // The list is cleared in each round, so a size of one means that each confirmed password
        // schedules exactly one reopening.
        ASSERT_EQ(services->delays.size(), 1u);
        EXPECT_EQ(services->delays.back(), std::chrono::milliseconds(1000));
        services->delays.clear();
        services->runDelayedWork();
        ASSERT_EQ(roads->attempts.size(), index + 2);
        EXPECT_EQ(roads->attempts.back().password, sequence.typed[index]);
        // After the last password of a case there is no prompt to expect: it either opened the
        // file or used up the third try.
        const bool last = index + 1 == sequence.typed.size();
        if (!last) {
            ASSERT_TRUE(promptShown());
            EXPECT_EQ(promptMessage(), "STR_ALERT_PASSWORD_ERROR");
            EXPECT_TRUE(prompt().textField()->text().isEmpty()) << "the wrong password is not shown again";
        }
    }

    // The earlier handler returns before the checks below, so their own output is not collected.
    qInstallMessageHandler(previous);
    // No typed password, right or wrong, may appear in any logged message.
    for (const std::string& message : logged)
        for (const std::string& password : sequence.typed)
            EXPECT_EQ(message.find(password), std::string::npos) << message;

    EXPECT_FALSE(promptShown());
    const auto board = controller.whiteboardDocument();
    ASSERT_NE(board, nullptr);
    // Both ways of ending the sequence must leave the same clean state: no count, no password and
    // no open in progress.
    EXPECT_EQ(controller.getPasswordInputCount(), 0);
    EXPECT_EQ(controller.getPassword(), std::nullopt);
    EXPECT_FALSE(controller.processing());
    EXPECT_EQ(services->count("switchWhiteboardMode"), sequence.opens ? 1 : 0);
    const auto recent = controller.recentDocumentURLs();
    if (sequence.opens) {
        EXPECT_NE(board, oldBoard);
        // The fake gives a fully read file two pages, while a new board has one, so the count
        // tells them apart.
        EXPECT_EQ(board->countPages(), 2u) << "the file's pages";
        EXPECT_EQ(recent, std::vector<fs::path> {protectedFile});
        ASSERT_EQ(services->usageEvents.size(), 1u);
        EXPECT_EQ(services->usageEvents[0], std::make_pair(10, std::string(".dzv")));
    } else {
        // One attempt without a password and three with typed ones make four.
        EXPECT_EQ(roads->attempts.size(), 4u) << "no fourth typed password";
        EXPECT_EQ(board, oldBoard) << "the board that was open stays";
        EXPECT_TRUE(recent.empty());
        EXPECT_TRUE(services->usageEvents.empty());
    }
    // The prompt may have been shown up to three times. Each shield must be released and each
    // keyboard window closed, however the sequence ended.
    EXPECT_EQ(services->shieldsShown.size(), services->shieldsReleased.size());
    EXPECT_EQ(services->count("showKeyboardWindowForSave"), services->count("closeKeyboardWindow"));
}

// The cases cover both ends of the limit: success at the first prompt, success at the third and
// last, and failure at the third.
INSTANTIATE_TEST_SUITE_P(Sequences, PasswordSequenceTest,
    testing::Values(PasswordCase {"RightAtFirstPrompt", {"secret"}, true},
        PasswordCase {"RightAtThirdPrompt", {"wrong#1", "wrong#2", "secret"}, true},
        PasswordCase {"ThreeWrong", {"wrong#1", "wrong#2", "wrong#3"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first file uses up one wrong password and then opens. The second gets two wrong ones and
// must still accept a third, which would fail if the first file's wrong try were carried over.
TEST_F(DocumentControllerTest, EveryProtectedFileAllowsThreeTypedPasswords)
{
    roads->passwords[protectedFile] = "secret";
    const fs::path other {"/boards/other.dzv"};
    roads->passwords[other] = "other";

    controller.openDocumentWithURL(protectedFile);
    typePassword(prompt(), "wrong");
    services->runDelayedWork();
    typePassword(prompt(), "secret");
    services->runDelayedWork();
    ASSERT_EQ(controller.getPasswordInputCount(), 0) << "the count ends with the successful open";

    controller.openDocumentWithURL(other);
    // The open starts over with no password, even though "secret" has just worked for the other
    // file.
    EXPECT_EQ(roads->attempts.back().password, std::nullopt) << "the first file's password is not tried";
    for (const char* wrong : {"x", "y"}) {
        typePassword(prompt(), wrong);
        services->runDelayedWork();
        ASSERT_TRUE(promptShown());
    }
    typePassword(prompt(), "other");
    services->runDelayedWork();
    EXPECT_EQ(controller.whiteboardDocument()->countPages(), 2u);
}

TEST_F(DocumentControllerTest, AReadThatAsksForThePromptShowsItOnce)
{
    roads->passwords[protectedFile] = "secret";
    // Makes the fake ask this controller for the prompt from inside the read. The failed open then
    // asks for it as well, and the two requests must lead to a single prompt.
    roads->askingController = &controller;
    controller.openDocumentWithURL(protectedFile);
    ASSERT_TRUE(promptShown());
    EXPECT_EQ(services->shieldsShown, std::vector<int> {ZAMPasswordInputWindowController::kShieldWindowLevel});
    EXPECT_EQ(services->count("showKeyboardWindowForSave"), 1);
    typePassword(prompt(), "secret");
    services->runDelayedWork();
    // The counts cover the whole sequence: one shield shown and the same one released after the
    // right password.
    EXPECT_EQ(services->shieldsShown.size(), 1u);
    EXPECT_EQ(services->shieldsReleased.size(), 1u);
    EXPECT_EQ(controller.whiteboardDocument()->countPages(), 2u);
}

// Here the sequence is left unfinished, unlike the test with two files above: the new file arrives
// while the prompt for the first is still up with one wrong try counted.
TEST_F(DocumentControllerTest, AnotherFileForgetsTheTypedPassword)
{
    roads->passwords[protectedFile] = "secret";
    controller.openDocumentWithURL(protectedFile);
    typePassword(prompt(), "wrong");
    services->runDelayedWork();
    ASSERT_EQ(controller.getPasswordInputCount(), 1);

    // The user opens another protected file from the recent list while the prompt is up.
    const fs::path other {"/boards/other.dzv2"};
    roads->passwords[other] = "other";
    controller.openDocumentWithURL(other);
    EXPECT_EQ(roads->attempts.back().url, other);
    EXPECT_EQ(roads->attempts.back().typeName, "DZV2");
    EXPECT_EQ(roads->attempts.back().password, std::nullopt);
    EXPECT_EQ(controller.getPasswordInputCount(), 0);
    // The first request's message is back in place of the password error, since nothing has been
    // typed for this file.
    EXPECT_EQ(promptMessage(), "STR_PASSWORD_MESSAGE");
}

// One way for the user or the system to dismiss the prompt, with the name that ends the test's
// name.
struct CancelWay {
    const char* name;
    std::function<void(ZAMPasswordInputWindowController&)> cancel;
};

void PrintTo(const CancelWay& way, std::ostream* out)
{
    *out << way.name;
}

class PromptCancelTest : public DocumentControllerTest, public testing::WithParamInterface<CancelWay> {};

// Cancels after one wrong password, so that there are a count and a password to forget. No board
// was open, and the controller must finish with a blank one, so the user is not left without a
// whiteboard.
TEST_P(PromptCancelTest, EndsTheSequenceWithANewWhiteboard)
{
    roads->passwords[protectedFile] = "secret";
    controller.openDocumentWithURL(protectedFile);
    typePassword(prompt(), "wrong");
    services->runDelayedWork();
    ASSERT_TRUE(promptShown());

    GetParam().cancel(prompt());
    EXPECT_FALSE(promptShown());
    // A reopening left in the queue would bring the prompt back after the user had dismissed it.
    EXPECT_TRUE(services->delayed.empty()) << "nothing reopens the file";
    EXPECT_EQ(controller.getPassword(), std::nullopt);
    EXPECT_EQ(controller.getPasswordInputCount(), 0);
    ASSERT_NE(controller.whiteboardDocument(), nullptr);
    EXPECT_TRUE(controller.whiteboardDocument()->isNewDocument());
    EXPECT_EQ(services->count("switchWhiteboardMode"), 1);
    EXPECT_EQ(services->shieldsShown.size(), services->shieldsReleased.size());

    // The next open of the file starts again without a password.
    controller.openDocumentWithURL(protectedFile);
    EXPECT_EQ(roads->attempts.back().password, std::nullopt);
}

// The button, the window's own close and a change of screen reach the controller by different
// routes and must end alike.
INSTANTIATE_TEST_SUITE_P(Ways, PromptCancelTest,
    testing::Values(CancelWay {"CancelButton", [](auto& prompt) { prompt.cancelButtonControl()->click(); }},
        CancelWay {"CloseWindow", [](auto& prompt) { prompt.window()->close(); }},
        CancelWay {"ScreenChange", [](auto& prompt) { prompt.screenDidChange(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the delay that the other tests replace. TimerServices overrides nothing, so the reopening
// depends on the base class's timer and on a running event loop.
TEST(DocumentControllerTimerTest, ConfirmedPromptReopensTheFileOnTheRunLoopAfterOneSecond)
{
    document_test::InstalledController editWindow;
    // Services with the real main-loop timer.
    struct TimerServices : ZAMControllerServices {};
    auto roads = std::make_shared<FakeRoads>();
    const fs::path file {"/boards/protected.dzv"};
    roads->passwords[file] = "secret";
    ZAMDocumentController controller(std::make_shared<TimerServices>(), roads, nullptr, scratchRecentDocuments());

    controller.openDocumentWithURL(file);
    ASSERT_NE(controller.passwordInputWindow(), nullptr);
    typePassword(*controller.passwordInputWindow(), "secret");
    // One pass over the waiting events must not reopen the file, since the second has not gone by.
    QCoreApplication::processEvents();
    EXPECT_EQ(roads->attempts.size(), 1u);
    // The wait ends as soon as the second attempt is recorded. The large limit matters only when
    // it does not come, and the check below then fails.
    testkit::processEventsUntil([&] { return roads->attempts.size() >= 2; }, 10000);
    ASSERT_EQ(roads->attempts.size(), 2u);
    EXPECT_EQ(roads->attempts.back().password, "secret");
    ASSERT_NE(controller.whiteboardDocument(), nullptr);
    EXPECT_EQ(controller.whiteboardDocument()->countPages(), 2u);
}

// --- Replacing the whiteboard document ---------------------------------------------------------------

TEST_F(DocumentControllerTest, OpeningAFileReplacesAnUneditedWhiteboardWithoutAQuestion)
{
    auto annotation = controller.openAnnotationDocument();
    auto board = controller.openWhiteboardDocument();
    controller.changeCurrentDocument(board.get());
    // Set beforehand, so the check at the end shows that the open itself clears it.
    controller.setProcessing(true);

    const fs::path file {"/boards/lesson.iwb"};
    controller.openDocumentWithURL(file);

    EXPECT_TRUE(roads->asked.empty()) << "no save question for an unedited board";
    const auto opened = controller.whiteboardDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, board);
    EXPECT_EQ(opened->docType(), ZAMDocumentTypeWhiteboard);
    EXPECT_EQ(opened->currentPageIndex(), 0u);
    EXPECT_EQ(editWindow.fake->shownPage, opened->pageAtIndex(0));
    EXPECT_EQ(roads->attempts.back().typeName, "IWB");
    EXPECT_EQ(controller.recentDocumentURLs(), std::vector<fs::path> {file});
    EXPECT_EQ(controller.currentDocument(), nullptr) << "the closed board is no longer current";
    // The new board takes the old one's place at the front, and the annotation opened earlier is
    // untouched.
    EXPECT_EQ(controller.documents(), (std::vector<std::shared_ptr<ZAMDocument>> {opened, annotation}));
    EXPECT_FALSE(controller.processing());
    EXPECT_EQ(services->count("switchWhiteboardMode"), 1);
}

// Puts the same question twice. Refusing keeps the board and the file is not even read; agreeing
// on the second open lets the file replace it.
TEST_F(DocumentControllerTest, AnEditedWhiteboardIsAskedAndCancelKeepsIt)
{
    auto board = controller.openWhiteboardDocument();
    board->insertPageAtIndex(1);
    ASSERT_TRUE(board->isDocumentEdited());
    // With no answer set, the fake keeps the question open and stores its callback, so the test
    // can look at the state in between.
    roads->closeAnswer.reset();
    controller.setProcessing(true);

    const fs::path file {"/boards/lesson.zam"};
    // While the question is open the call has nothing new to give and returns the board still in
    // place.
    EXPECT_EQ(controller.openDocumentWithContentsOfURL(file, true, nullptr), board);
    ASSERT_EQ(roads->asked, std::vector<ZAMDocument*> {board.get()});
    EXPECT_TRUE(controller.suppressAlert()) << "the notice waits while the question is open";
    // Takes the callback out of the fake before calling it, so the slot is already empty when the
    // controller goes on.
    std::exchange(roads->pendingAnswer, nullptr)(false);
    EXPECT_EQ(controller.whiteboardDocument(), board);
    EXPECT_FALSE(controller.processing());
    EXPECT_FALSE(controller.suppressAlert());
    EXPECT_TRUE(roads->attempts.empty());

    controller.openDocumentWithContentsOfURL(file, true, nullptr);
    std::exchange(roads->pendingAnswer, nullptr)(true);
    ASSERT_NE(controller.whiteboardDocument(), nullptr);
    EXPECT_NE(controller.whiteboardDocument(), board);
    EXPECT_EQ(roads->attempts.back().typeName, "ZAM");
}

// The order matters here: the camera and the board agree to close first, but nothing may really be
// closed until the file has been read. A failed read must therefore leave the documents, the
// window, the page shown and the edited mark as they were.
TEST_F(DocumentControllerTest, AFailedOpenLeavesTheDocumentsAndTheirWindowsAsTheyWere)
{
    services->videoDevice = true;
    services->cameraShown = true;
    services->mode = 0;
    auto camera = controller.openCameraAnnotationDocument();
    auto board = controller.openWhiteboardDocument();
    board->insertPageAtIndex(1);
    controller.changeCurrentDocument(board.get());
    const auto shownPage = editWindow.fake->shownPage;
    const fs::path broken {"/boards/broken.dzv"};
    roads->failures[broken] = 3007;
    controller.setProcessing(true);

    controller.openDocumentWithURL(broken);
    EXPECT_EQ(services->count("setCameraDocumentStatus:2"), 1) << "the camera was asked too";
    EXPECT_EQ(roads->asked, std::vector<ZAMDocument*> {board.get()});
    EXPECT_EQ(controller.whiteboardDocument(), board);
    EXPECT_EQ(controller.cameraAnnotationDocument(), camera);
    EXPECT_EQ(controller.currentDocument(), board.get());
    EXPECT_EQ(editWindow.fake->shownPage, shownPage);
    EXPECT_EQ(editWindow.fake->document(), board.get());
    EXPECT_EQ(board->countPages(), 2u);
    EXPECT_TRUE(board->isDocumentEdited()) << "nothing was saved or cleared";
    // The camera was asked to close, but its window may go only after a successful read.
    EXPECT_EQ(services->count("closeCameraWindow"), 0);
    EXPECT_EQ(services->count("switchWhiteboardMode"), 0);
    EXPECT_TRUE(services->usageEvents.empty());
    EXPECT_TRUE(controller.recentDocumentURLs().empty());
    EXPECT_FALSE(controller.processing());
    EXPECT_FALSE(controller.suppressAlert());

    // A partial read opens with what could be read.
    const fs::path partial {"/boards/partial.iwb"};
    // Unlike the code above, this one still yields a document. It replaces the board with the one
    // page that could be read, and the camera window is now closed.
    roads->failures[partial] = 3010;
    controller.openDocumentWithURL(partial);
    ASSERT_NE(controller.whiteboardDocument(), board);
    EXPECT_EQ(controller.whiteboardDocument()->countPages(), 1u);
    EXPECT_GT(services->count("closeCameraWindow"), 0);
    EXPECT_EQ(controller.recentDocumentURLs(), std::vector<fs::path> {partial});
}

// The file is read three times: without a password, with a wrong one and with the right one. The
// save question belongs to the first open, and its answer must carry over to the two reopenings.
TEST_F(DocumentControllerTest, AnEditedBoardIsAskedOnceForAProtectedFile)
{
    roads->passwords[protectedFile] = "secret";
    auto board = controller.openWhiteboardDocument();
    board->insertPageAtIndex(1);
    controller.openDocumentWithURL(protectedFile);
    EXPECT_EQ(roads->asked.size(), 1u);
    typePassword(prompt(), "wrong");
    services->runDelayedWork();
    typePassword(prompt(), "secret");
    services->runDelayedWork();
    EXPECT_EQ(roads->asked.size(), 1u) << "the answer holds for the reopened file";
    EXPECT_NE(controller.whiteboardDocument(), board);

    // Another file asks again.
    controller.whiteboardDocument()->insertPageAtIndex(1);
    controller.openDocumentWithURL("/boards/other.zam");
    // The remembered answer ends with its file, so the newly edited board is asked about in its
    // own right.
    EXPECT_EQ(roads->asked.size(), 2u);
}

TEST_F(DocumentControllerTest, CameraInUseIsClosedBeforeTheFileOpens)
{
    services->videoDevice = true;
    services->mode = 0;
    controller.openCameraAnnotationDocument();
    auto board = controller.openWhiteboardDocument();

    // The call returns null although the file opens, so the new board has to be fetched from
    // whiteboardDocument().
    EXPECT_EQ(controller.openDocumentWithContentsOfURL("/boards/a.zam", true, nullptr), nullptr);
    EXPECT_EQ(services->count("setCameraDocumentStatus:2"), 1);
    EXPECT_EQ(services->count("closeCameraWindow"), 1);
    ASSERT_NE(controller.whiteboardDocument(), nullptr);
    EXPECT_NE(controller.whiteboardDocument(), board);
}

// The return value is the board being replaced, not the new one. The pending notice is cleared at
// once but shown later, through the delayed work.
TEST_F(DocumentControllerTest, NewWhiteboardReplacesTheOldOneAndShowsAPendingNotice)
{
    auto board = controller.openWhiteboardDocument();
    controller.setNeedsShowMultiUserDisableAlert(true);
    auto returned = controller.openNewWhiteboardDocument();
    EXPECT_EQ(returned, board) << "the document being replaced";
    const auto fresh = controller.whiteboardDocument();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, board);
    EXPECT_EQ(controller.currentDocument(), fresh.get());
    EXPECT_FALSE(controller.needsShowMultiUserDisableAlert());
    EXPECT_EQ(services->count("showMultiUserDisableAlert"), 0) << "shown on the next turn of the run loop";
    services->runDelayedWork();
    EXPECT_EQ(services->count("showMultiUserDisableAlert"), 1);
}

// A movie takes a separate path: it is handed to the system and no road is tried. It still counts
// as an open for the recent list and the usage record, and the application changes to mouse mode.
TEST_F(DocumentControllerTest, MovieGoesToTheSystemPlayerAndCreatesNoDocument)
{
    services->mode = 2;
    controller.setProcessing(true);
    controller.openDocumentWithURL("/films/clip.mov");
    EXPECT_EQ(services->handedToSystem, std::vector<fs::path> {"/films/clip.mov"});
    EXPECT_TRUE(roads->attempts.empty());
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(controller.recentDocumentURLs(), std::vector<fs::path> {"/films/clip.mov"});
    EXPECT_EQ(services->usageEvents, (std::vector<std::pair<int, std::string>> {{10, ".mov"}}));
    EXPECT_EQ(services->count("mouseModeButton"), 1);
    EXPECT_EQ(services->count("setMouseMode:1"), 1);
    EXPECT_EQ(services->count("deleteAllHiddenWindows"), 1);
    EXPECT_FALSE(controller.processing());

    // When the system refuses, the two records part: usage grows to two while the recent list
    // stays at one.
    services->systemOpens = false;
    controller.openDocumentWithURL("/films/broken.mov");
    EXPECT_EQ(controller.recentDocumentURLs().size(), 1u) << "a movie the system cannot open is not listed";
    EXPECT_EQ(services->usageEvents.size(), 2u) << "but still counted";
}

// --- Recent list, document order, page size ----------------------------------------------------------

TEST_F(DocumentControllerTest, RecentListKeepsOnlyTheApplicationsFileTypes)
{
    EXPECT_FALSE(controller.validateClearRecentDocuments());
    // Of the ten names the first five stay. "notesiwb" has no dot, "x.zam.bak" ends in another
    // extension, and "h.ZAM" shows that the comparison is case-sensitive.
    for (const char* name :
        {"a.zam", "b.iwb", "c.dzv", "d.dzv2", "e.mov", "f.pdf", "g.png", "notesiwb", "x.zam.bak", "h.ZAM"})
        controller.noteNewRecentDocumentURL(fs::path("/files") / name);
    // Noting a listed file again moves it to the front without a second entry. The rest follow
    // with the newest first: e, d, c, b.
    controller.noteNewRecentDocumentURL("/files/a.zam");
    EXPECT_EQ(controller.recentDocumentURLs(),
        (std::vector<fs::path> {"/files/a.zam", "/files/e.mov", "/files/d.dzv2", "/files/c.dzv", "/files/b.iwb"}));
    EXPECT_TRUE(controller.validateClearRecentDocuments());
    controller.clearRecentDocuments();
    EXPECT_FALSE(controller.validateClearRecentDocuments());
}

// Files 0 to 11 are noted, and the list keeps the newest ten, 11 down to 2. Noting 5 again gives
// 5, 11, 10, 9, 8, 7, 6, 4, 3, 2, and the picture is refused. A second controller must read the
// same list back from disk.
TEST(DocumentControllerRecentTest, RecentListSurvivesTheControllerInTheUsersDataFolder)
{
    document_test::InstalledController editWindow;
    ScratchFolder home {"quillan-recent-home"};
    ScopedEnvironment homeVariable("HOME", home.path().string());
    // With this variable unset, the data folder is found from HOME, which points to the scratch
    // folder, so the user's own list is not touched.
    ScopedEnvironment dataVariable("XDG_DATA_HOME", std::nullopt);
    {
        ZAMDocumentController controller(std::make_shared<FakeServices>(), std::make_shared<FakeRoads>(), nullptr);
        for (int index = 0; index < 12; ++index)
            controller.noteNewRecentDocumentURL("/boards/" + std::to_string(index) + ".zam");
        controller.noteNewRecentDocumentURL("/boards/5.zam");
        controller.noteNewRecentDocumentURL("/boards/picture.png");
    }
    EXPECT_TRUE(fs::is_regular_file(
        home.path() / ".local/share" / platform::productBundleIdentifier() / "RecentDocuments.plist"));
    ZAMDocumentController restarted(std::make_shared<FakeServices>(), std::make_shared<FakeRoads>(), nullptr);
    const auto recent = restarted.recentDocumentURLs();
    // Checked with ASSERT, since the lines below index into the list.
    ASSERT_EQ(recent.size(), platform::RecentDocuments::kDefaultMaximumCount);
    EXPECT_EQ(recent.front(), "/boards/5.zam");
    EXPECT_EQ(recent[1], "/boards/11.zam");
    EXPECT_EQ(recent.back(), "/boards/2.zam") << "moving a listed file first drops nothing";
    EXPECT_TRUE(restarted.validateClearRecentDocuments());
}

// The documents are opened in the reverse of the expected order, so the list cannot simply follow
// the order of creation.
TEST_F(DocumentControllerTest, DocumentsListsWhiteboardThenAnnotationThenCamera)
{
    auto camera = controller.openCameraAnnotationDocument();
    auto annotation = controller.openAnnotationDocument();
    auto board = controller.openWhiteboardDocument();
    EXPECT_EQ(controller.documents(), (std::vector<std::shared_ptr<ZAMDocument>> {board, annotation, camera}));
    EXPECT_EQ(controller.openAnnotationDocument(), annotation) << "at most one of each kind";
    EXPECT_EQ(controller.cameraAnnotationDocument(), camera);
}

// There is a single edit window. Making the board current takes the window from the annotation,
// whose window controller becomes null, and the title changes with it.
TEST_F(DocumentControllerTest, ChangingTheCurrentDocumentMovesTheEditWindow)
{
    auto annotation = controller.openAnnotationDocument();
    auto board = controller.openWhiteboardDocument();
    board->setDisplayName("Lesson");
    controller.changeCurrentDocument(annotation.get());
    controller.changeCurrentDocument(board.get());
    EXPECT_EQ(editWindow.fake->document(), board.get());
    EXPECT_EQ(annotation->documentWindowController(), nullptr);
    EXPECT_EQ(editWindow.fake->titleString, "Lesson");
    controller.closeDocument(board);
    // Closing the current document leaves none current; the open annotation does not step in.
    EXPECT_EQ(controller.currentDocument(), nullptr);
}

// The annotation and an untouched board take the size of the screens' frame, here 3840 by 1080,
// with page type 1. A board with a size of its own and an added page keeps 800 by 600 and type 0,
// since a new size would disturb the user's work.
TEST_F(DocumentControllerTest, PageSizeFollowsTheScreensForBlankBoardsAndAnnotations)
{
    auto annotation = controller.openAnnotationDocument();
    auto blank = controller.openWhiteboardDocument();
    controller.closeDocument(blank);
    auto edited = controller.openWhiteboardDocument();
    edited->setPageSizePageType(0, platform::Size(800, 600));
    edited->insertPageAtIndex(1);

    services->arrangement = 2;
    services->frame = platform::Rect(0, 0, 3840, 1080);
    controller.updatePageSize();
    EXPECT_EQ(annotation->pageSize(), platform::Size(3840, 1080));
    EXPECT_EQ(annotation->pageType(), 1);
    EXPECT_EQ(edited->pageSize(), platform::Size(800, 600));
    EXPECT_EQ(edited->pageType(), 0);

    controller.closeDocument(edited);
    auto fresh = controller.openWhiteboardDocument();
    controller.updatePageSize();
    EXPECT_EQ(fresh->pageSize(), platform::Size(3840, 1080));
    EXPECT_EQ(fresh->pageType(), 1);
}

// --- Open panel ------------------------------------------------------------------------------------------

TEST(DocumentControllerPanelTest, OpenPanelOpensTheChosenFileAndIgnoresASecondPanel)
{
    document_test::InstalledController editWindow;
    ScratchFolder folder("quillan-open-panel");
    const fs::path file = folder.path() / "lesson.zam";
    std::ofstream(file) << "zip";
    auto services = std::make_shared<FakeServices>();
    auto roads = std::make_shared<FakeRoads>();
    auto panel = std::make_unique<ZAMOpenPanel>();
    // The controller takes ownership of the panel below. This plain pointer gives access to its
    // dialog for as long as the controller lives.
    ZAMOpenPanel* panelView = panel.get();
    ZAMDocumentController controller(services, roads, std::move(panel), scratchRecentDocuments());

    controller.openDocument();
    QFileDialog* dialog = panelView->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->nameFilters().front().contains("*.dzv2"));
    EXPECT_TRUE(controller.processing());
    EXPECT_EQ(services->count("hideAllWindows"), 1);
    // The call must return without hiding the windows again, since the first panel is still up.
    controller.openDocument();
    EXPECT_EQ(services->count("hideAllWindows"), 1) << "a second panel is ignored";

    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile(QString::fromStdString(file.string()));
    // QFileDialog makes accept() protected while QDialog has it public. The call through the base
    // is virtual, so the file dialog's own version still runs and reports the chosen file.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_EQ(roads->attempts.size(), 1u);
    EXPECT_EQ(roads->attempts[0].url, file);
    EXPECT_FALSE(controller.processing());
    EXPECT_EQ(services->shieldsReleased, std::vector<int> {0});
    EXPECT_EQ(services->count("showAllWindows"), 1);
    EXPECT_EQ(services->count("hideMenuBarAndDock"), 1) << "full-screen whiteboard hides them again";

    controller.openDocument();
    ASSERT_NE(panelView->dialog(), nullptr);
    EXPECT_EQ(panelView->dialog()->directory().absolutePath().toStdString(), folder.path().string())
        << "the folder used last";
    // Dismissing the panel must also end the processing state, and no file may be tried.
    panelView->dialog()->reject();
    EXPECT_FALSE(controller.processing());
    EXPECT_EQ(roads->attempts.size(), 1u);
}

// When the panel closes, the windows it hid normally come back. With the prompt up they must not
// cover it, so the list of hidden windows is dropped and showAllWindows is not called.
TEST_F(DocumentControllerTest, PanelClosedWhileThePromptIsUpForgetsTheHiddenWindows)
{
    struct ImmediatePanel : ZAMOpenPanelRunning {
        void beginSheetForScreen(QScreen*, const fs::path&, const std::vector<std::string>&, Completion done) override
        {
            // Reports the choice before beginSheetForScreen returns, so the whole open, up to the
            // prompt, runs inside openDocument.
            done(1, "/boards/protected.dzv");
        }
    };
    roads->passwords[protectedFile] = "secret";
    // The panel is handed over at construction, so this test needs a controller of its own. It
    // shares the fixture's fakes, and their counts include its calls.
    ZAMDocumentController panelController(
        services, roads, std::make_unique<ImmediatePanel>(), scratchRecentDocuments());
    panelController.openDocument();
    ASSERT_NE(panelController.passwordInputWindow(), nullptr);
    EXPECT_TRUE(panelController.passwordInputWindow()->isVisible());
    EXPECT_EQ(services->count("deleteAllHiddenWindows"), 1);
    EXPECT_EQ(services->count("showAllWindows"), 0);
}

// --- Closing all -----------------------------------------------------------------------------------------

TEST_F(DocumentControllerTest, CloseAllAsksEditedDocumentsAndReportsTheOutcome)
{
    auto annotation = controller.openAnnotationDocument();
    auto board = controller.openWhiteboardDocument();
    board->insertPageAtIndex(1);
    roads->closeAnswer = false;

    // Starts empty, so a callback that is not called differs from one that reports false.
    std::optional<bool> allClosed;
    // The unedited annotation closes without a question. The edited board is asked about and
    // refuses, so the outcome is false and the board alone remains.
    controller.closeAllDocuments([&](bool closed) { allClosed = closed; });
    EXPECT_EQ(allClosed, false);
    EXPECT_EQ(roads->asked, std::vector<ZAMDocument*> {board.get()}) << "the unedited annotation closed first";
    EXPECT_EQ(controller.documents(), std::vector<std::shared_ptr<ZAMDocument>> {board});
    EXPECT_EQ(controller.savePanelScreen(), nullptr);

    roads->closeAnswer = true;
    // With the answer changed to yes, the remaining board closes and the outcome is true.
    controller.reviewUnsavedDocuments([&](bool closed) { allClosed = closed; });
    EXPECT_EQ(allClosed, true);
    EXPECT_TRUE(controller.documents().empty());
}

// No question is expected, as neither document was edited. The camera window closes once, is taken
// out of the hidden windows, and is marked by cameraNeedShow as one to show again.
TEST_F(DocumentControllerTest, CloseAllClosesTheCameraDocumentWithTheAnnotation)
{
    services->cameraShown = true;
    services->cameraWindowMode = 0;
    auto camera = controller.openCameraAnnotationDocument();
    auto annotation = controller.openAnnotationDocument();
    controller.changeCurrentDocument(annotation.get());

    std::optional<bool> allClosed;
    controller.closeAllDocuments([&](bool closed) { allClosed = closed; });
    EXPECT_EQ(allClosed, true);
    EXPECT_TRUE(controller.cameraNeedShow());
    EXPECT_EQ(services->count("deleteCameraWindowsFromHiddenWindows"), 1);
    EXPECT_EQ(services->count("closeCameraWindowShouldClose"), 1);
}

} // namespace
