// The document controller over the documents' real open road: protected old-format packages read
// through the conversion engine behind the progress window.

#include "ControllerTestSupport.h"
#include "DocumentTestSupport.h"

#include "04_Quillan/Document/ZAMDocumentController.h"

#include "conversion/testkit/ZipBuilder.h"

#include <QLabel>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace controller_test;

// One drawn page with a single stroked path. The path matters: the tests check that the page read
// back has graphics, or as many as before, which an empty page could not show.
const std::string kPage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"1280pt\" height=\"800pt\"><defs></defs>"
    "<g><path d=\"M 0 0 L 10 10\" "
    "style=\"fill:none;stroke:rgb(0%,0%,0%);stroke-opacity:1;stroke-width:1\"/></g></svg>\n";

// The controller is declared last, so it is destroyed first, while its services, the edit window
// and the working folder still exist. Its second argument is null where the tests with fakes pass
// FakeRoads, so these opens really read the packages from disk.
class DocumentControllerRoadTest : public testing::Test {
protected:
    // The body runs after the members are built, and the destructor's body before they are
    // destroyed, so the shared pointer is set only while roadServices is alive.
    DocumentControllerRoadTest() { ZAMDocumentRoadServices::setShared(&roadServices); }
    ~DocumentControllerRoadTest() override { ZAMDocumentRoadServices::setShared(nullptr); }

    ScratchFolder folder {"quillan-controller-road"};
    // The engine's working folder lies in the temporary folder: one per test, since tests run
    // side by side.
    ScopedEnvironment temporary {"TMPDIR", folder.path().string()};
    // Records the alerts an open would show, so a test can require a certain alert or none.
    document_test::RecordingAlerts roadServices;
    document_test::InstalledController editWindow;
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    ZAMDocumentController controller {services, nullptr, nullptr, scratchRecentDocuments()};
};

TEST_F(DocumentControllerRoadTest, ProtectedPackageOpensAfterThePromptIsAnsweredWithItsPassword)
{
    ASSERT_EQ(ZAMDocumentController::sharedDocumentController(), &controller);
    const fs::path file = folder.path() / "locked.dzv";
    // The entry itself is encrypted, so the package can be found and opened while its page stays
    // unreadable without the password.
    testkit::ZipBuilder().addFile("page_001.svg", kPage, {true, "Passw0rd"}).writeTo(file.string());
    auto blank = controller.openWhiteboardDocument();

    controller.openDocumentWithURL(file);
    ASSERT_TRUE(controller.isPasswordWindowVisible());
    EXPECT_EQ(controller.whiteboardDocument(), blank) << "the board stays while the password is asked";
    ZAMPasswordInputWindowController& prompt = *controller.passwordInputWindow();
    // Each showing of the prompt puts up one shield, so the number of shields tells how often it
    // was shown.
    EXPECT_EQ(services->shieldsShown.size(), 1u) << "one prompt although the read asks for it too";

    typePassword(prompt, "wrong");
    // The retry is held back as delayed work. Until this call the file has not been read with the
    // typed password.
    services->runDelayedWork();
    ASSERT_TRUE(controller.isPasswordWindowVisible());
    EXPECT_EQ(prompt.messageField()->text().toStdString(), "STR_ALERT_PASSWORD_ERROR");

    typePassword(prompt, "Passw0rd");
    // The delays are not cleared between the two passwords, so both retries are listed here, at
    // one second each.
    EXPECT_EQ(services->delays, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(1000))));
    services->runDelayedWork();

    EXPECT_FALSE(controller.isPasswordWindowVisible());
    const auto board = controller.whiteboardDocument();
    ASSERT_NE(board, nullptr);
    EXPECT_NE(board, blank);
    EXPECT_TRUE(board->result());
    ASSERT_EQ(board->countPages(), 1u);
    EXPECT_FALSE(board->pages()[0]->graphics().empty());
    EXPECT_EQ(board->savedFileTypeIndex(), ZAMFileTypeDZV);
    EXPECT_EQ(board->displayName(), "locked.dzv");
    // Success ends the sequence: the count returns to zero and the password is dropped, so neither
    // reaches the next file.
    EXPECT_EQ(controller.getPasswordInputCount(), 0);
    EXPECT_EQ(controller.getPassword(), std::nullopt);
    EXPECT_EQ(controller.recentDocumentURLs(), std::vector<fs::path> {file});
    // The wrong password was reported in the prompt's own message, not by an alert.
    EXPECT_TRUE(roadServices.shown.empty());
}

TEST_F(DocumentControllerRoadTest, ThreeWrongPasswordsEndWithANewWhiteboardAndNoAlert)
{
    const fs::path file = folder.path() / "locked.dzv";
    testkit::ZipBuilder().addFile("page_001.svg", kPage, {true, "Passw0rd"}).writeTo(file.string());

    controller.openDocumentWithURL(file);
    // The prompt must be up before each password. It returns after the first and the second, and
    // the third ends the sequence, which the check after the loop confirms.
    for (const char* wrong : {"wrong#1", "wrong#2", "wrong#3"}) {
        ASSERT_TRUE(controller.isPasswordWindowVisible());
        typePassword(*controller.passwordInputWindow(), wrong);
        services->runDelayedWork();
    }
    EXPECT_FALSE(controller.isPasswordWindowVisible());
    const auto board = controller.whiteboardDocument();
    ASSERT_NE(board, nullptr);
    // No board was open before, so the controller supplies a blank one with a single page.
    EXPECT_TRUE(board->isNewDocument());
    EXPECT_EQ(board->countPages(), 1u);
    EXPECT_EQ(controller.getPasswordInputCount(), 0);
    EXPECT_TRUE(roadServices.shown.empty());
    EXPECT_TRUE(controller.recentDocumentURLs().empty());
}

TEST_F(DocumentControllerRoadTest, FilesThatCannotBeReadLeaveTheOpenBoardAsItWas)
{
    const fs::path good = folder.path() / "lesson.dzv";
    testkit::ZipBuilder().addFile("page_001.svg", kPage).writeTo(good.string());
    controller.openDocumentWithURL(good);
    const auto board = controller.whiteboardDocument();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->countPages(), 1u);
    // The board must be current and in the edit window, or the checks on both after each failed
    // open would prove nothing.
    controller.changeCurrentDocument(board.get());
    const std::size_t graphics = board->pages()[0]->graphics().size();

    // A ".dzv" cut short, and an ".iwb" whose content is not XML.
    std::string bytes;
    {
        // The stream is closed at the end of this block, before the copy is written.
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path truncated = folder.path() / "truncated.dzv";
    // A zip archive keeps its directory at the end, so half of the bytes lacks it. The temporary
    // stream is flushed and closed at the end of this statement, before the controller opens the
    // file.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const fs::path unreadable = folder.path() / "unreadable.iwb";
    // This archive is whole and its content is found, so the failure comes later than for the
    // truncated file, in reading the XML.
    testkit::ZipBuilder()
        .addFile("content.xml", "<?xml version=\"1.0\"?><iwb version=\"1.0\"><svg:svg")
        .writeTo(unreadable.string());

    for (const fs::path& file : {truncated, unreadable}) {
        SCOPED_TRACE(file.filename().string());
        // Cleared for each file, so that exactly one alert is required from each failure.
        roadServices.shown.clear();
        controller.openDocumentWithURL(file);
        EXPECT_EQ(roadServices.shown, std::vector<std::string> {"STR_ALERT_CANNOT_OPEN_FILE"});
        EXPECT_EQ(controller.whiteboardDocument(), board);
        EXPECT_EQ(controller.currentDocument(), board.get());
        EXPECT_EQ(editWindow.fake->document(), board.get());
        ASSERT_EQ(board->countPages(), 1u);
        EXPECT_EQ(board->pages()[0]->graphics().size(), graphics);
        EXPECT_EQ(board->displayName(), "lesson.dzv");
        EXPECT_FALSE(controller.processing());
    }
    // Neither failed file enters the recent list.
    EXPECT_EQ(controller.recentDocumentURLs(), std::vector<fs::path> {good});
}

} // namespace
