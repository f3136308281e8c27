// The edit window's commands: deleting and turning pages, the page list across modes, the loupe's
// pause while the window is dragged, the whiteboard-window button, and inserting pictures.

#include "EditWindowTestSupport.h"

#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include "platform/graphics/Image.h"

#include <QImage>

#include <fstream>

namespace editwindow_test {
namespace {

// Each row gives the page count and the current index before the deletion, then the index shown
// afterwards and the index that page had before. With three pages and the last one deleted, page 1
// is shown and keeps its index. With the first one deleted, former page 1 is shown but has moved
// down to index 0.
TEST_F(EditWindowTest, DeletingAPageShowsItsNeighbourAndLeavesAtLeastOnePage)
{
    ZAMEditWindowController& edit = open();
    struct Case {
        const char* name;
        std::uint64_t count;
        std::uint64_t current;
        std::uint64_t shownIndex;
        std::uint64_t formerIndexShown;
    };
    const Case cases[] = {
        {"the last of three", 3, 2, 1, 1},
        {"the first of three", 3, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // The first case leaves two pages behind, so the document is cut back to one page before
        // pages() sets up the next count.
        while (whiteboard->countPages() > 1)
            whiteboard->removePageAtIndex(0);
        pages(c.count, c.current);
        // The expected page is looked up before the deletion, because removing a page shifts the
        // indexes after it. The raw pointer is only compared, not dereferenced, so it needs no
        // ownership.
        const ZAMPage* expected = whiteboard->pageAtIndex(c.formerIndexShown).get();
        edit.deletePageButton(nullptr);
        // deletePageButton only asks; the deletion waits in the captured answer callback. The test
        // plays the user by calling it, so it must be set first.
        ASSERT_TRUE(services->deleteAnswer) << c.name;
        services->deleteAnswer(ZAMAlertFirstButton);
        EXPECT_EQ(whiteboard->countPages(), c.count - 1) << c.name;
        EXPECT_EQ(whiteboard->currentPageIndex(), c.shownIndex) << c.name;
        EXPECT_EQ(edit.currentPage(), expected) << c.name;
    }

    // The only page: a new empty page takes its place.
    while (whiteboard->countPages() > 1)
        whiteboard->removePageAtIndex(0);
    // Makes the remaining page the current one, so that the pointer taken next is the page the
    // deletion will act on.
    whiteboard->setPageAtIndex(0);
    const ZAMPage* only = edit.currentPage();
    edit.deletePageButton(nullptr);
    services->deleteAnswer(ZAMAlertSecondButton); // cancelled: nothing changes
    EXPECT_EQ(edit.currentPage(), only);
    edit.deletePageButton(nullptr);
    services->deleteAnswer(ZAMAlertFirstButton);
    // The count is 1 whether or not the page was replaced, so the changed pointer and the empty
    // graphics list are what prove that a new page took over.
    EXPECT_EQ(whiteboard->countPages(), 1u);
    EXPECT_NE(edit.currentPage(), only);
    EXPECT_TRUE(edit.currentPage()->graphics().empty());
    EXPECT_EQ(area().pageNumberView().attributedStringValue().string(), "1 / 1");
}

TEST_F(EditWindowTest, NewPageAndThePageButtonsTurnPages)
{
    ZAMEditWindowController& edit = open();
    clickButton(area().newPageButton());
    EXPECT_EQ(whiteboard->countPages(), 2u);
    EXPECT_EQ(area().pageNumberView().attributedStringValue().string(), "2 / 2");
    struct Step {
        ZAMButton& button;
        std::uint64_t index;
    };
    // The new page left the window at index 1, so the steps run 0, 0, 1, 1. The second press of
    // each pair tests the end stop, and the order matters because each step starts from the index
    // the previous one reached.
    const Step steps[] = {
        {area().pagePrevButton(), 0}, {area().pagePrevButton(), 0}, // at the first page nothing changes
        {area().pageNextButton(), 1}, {area().pageNextButton(), 1}, // at the last page nothing changes
    };
    for (const Step& step : steps) {
        clickButton(step.button);
        EXPECT_EQ(whiteboard->currentPageIndex(), step.index);
        // Compares the controller's page with the document's page at that index, so that the two
        // cannot drift apart unnoticed while the index alone looks right.
        EXPECT_EQ(edit.currentPage(), whiteboard->pageAtIndex(step.index).get());
    }
}

TEST_F(EditWindowTest, APageListClosedByItsButtonStaysClosedAcrossAnnotation)
{
    ZAMEditWindowController& edit = open();
    FakePageList& list = *services->pageList;
    struct Case {
        const char* name;
        bool closeByButton;
        bool shownAfterReturn;
    };
    // The second case also shows that showPageList reopens a list that the first case had closed
    // by its button and that stayed closed after the mode change.
    const Case cases[] = {{"closed by its button", true, false}, {"left open", false, true}};
    for (const Case& c : cases) {
        edit.showPageList(nullptr);
        ASSERT_TRUE(list.window()->isVisible()) << c.name;
        EXPECT_TRUE(area().pageListOpenButton().isHidden()) << c.name;
        if (c.closeByButton)
            clickButton(area().pageListCloseButton());
        // The test sets the mode in services itself before each switch: 0 goes with annotation and
        // 1 with the full-screen whiteboard.
        services->mode = 0;
        edit.switchAnnotationMode(nullptr);
        // The list is hidden during annotation in both cases, so only the return to the whiteboard
        // can tell a list the user closed from one that was merely put away.
        EXPECT_FALSE(list.window()->isVisible()) << c.name;
        services->mode = 1;
        edit.switchWhiteboardMode(nullptr);
        EXPECT_EQ(list.window()->isVisible(), c.shownAfterReturn) << c.name;
        // The open button is the counterpart of the list: it is hidden exactly while the list is
        // shown.
        EXPECT_EQ(area().pageListOpenButton().isHidden(), c.shownAfterReturn) << c.name;
    }
}

// The page list draws the pages of the document it was given: when the document lets go of the window (as it
// does while it is freed), the list must not keep drawing from it.
TEST_F(EditWindowTest, ThePageListLetsGoOfTheDocumentTheWindowLetsGoOf)
{
    ZAMEditWindowController& edit = open();
    FakePageList& list = *services->pageList;
    // Gives the list a document first, and the assertion below confirms it arrived. Without that,
    // the null check at the end could pass on a list that had never held one.
    edit.setDocument(whiteboard.get());
    ASSERT_EQ(list.document, whiteboard.get());
    whiteboard->removeWindowController(controller);
    EXPECT_EQ(edit.document(), nullptr);
    EXPECT_EQ(list.document, nullptr);
}

TEST_F(EditWindowTest, MiniaturisingPutsTheLoupeAwayAndTheRestoreBringsItBackRefreshing)
{
    ZAMEditWindowController& edit = open();
    edit.showLoupeWindow();
    ASSERT_NE(services->loupe, nullptr);
    // Gives the fake loupe a window of its own, so that hiding and showing can be read from its
    // visibility.
    services->loupe->loupeWindow = makeWindow({"ZAMLoupeWindow"});
    platform::Window& window = edit.editWindow().window();

    // Clearing the journal limits the comparison to what miniaturising causes. The whole vector is
    // compared, so an extra, repeated or reordered "edit." entry fails the test too.
    journal.clear();
    window.miniaturize();
    EXPECT_EQ(
        entriesStartingWith("edit."), (std::vector<std::string> {"edit.closeZAMSubPanel", "edit.closeQuickToolBars"}));
    EXPECT_FALSE(services->loupe->loupeWindow->isVisible());

    journal.clear();
    window.deminiaturize();
    EXPECT_TRUE(services->loupe->loupeWindow->isVisible());
    EXPECT_EQ(entriesStartingWith("loupe."), (std::vector<std::string> {"loupe.refreshOn"}));
    EXPECT_EQ(entriesStartingWith("edit."), (std::vector<std::string> {"edit.activateZAM"}));
}

TEST_F(EditWindowTest, ASecondTitleStripPressWithinHalfASecondCancelsTheLoupeResume)
{
    ZAMEditWindowController& edit = open();
    edit.showLoupeWindow();
    ASSERT_TRUE(edit.existLoupeWindow());
    auto& center = windowSystem.notificationCenter();
    platform::Window& window = edit.editWindow().window();
    // Posts with the edit window as the sender. The sender matters: the last part of this test
    // posts the same press from another window and expects no reaction.
    const auto titleStrip = [&](const char* name) { center.postNotificationName(name, &window); };

    journal.clear();
    titleStrip(ZAMBorderlessWindowMouseDownOnTitlebarNotification);
    titleStrip(ZAMBorderlessWindowMouseUpFromTitlebarNotification);
    // The first release would resume the loupe after 500 ms. The second press comes at 300 ms and
    // must cancel that, so advancing another full second passes the old due time without a
    // "loupe.refreshOn". The two "loupe.refreshOff" entries are one for each press.
    advance(300ms);
    titleStrip(ZAMBorderlessWindowMouseDownOnTitlebarNotification);
    EXPECT_FALSE(edit.loupeResumePending());
    advance(1s);
    EXPECT_EQ(entriesStartingWith("loupe."), (std::vector<std::string> {"loupe.refreshOff", "loupe.refreshOff"}));

    // This release starts a fresh wait of the full half second: still pending at 499 ms, done at
    // 500 ms. Time already spent on the cancelled wait does not count.
    titleStrip(ZAMBorderlessWindowMouseUpFromTitlebarNotification);
    advance(499ms);
    EXPECT_TRUE(edit.loupeResumePending());
    advance(1ms);
    EXPECT_FALSE(edit.loupeResumePending());
    EXPECT_EQ(entriesStartingWith("loupe.").back(), "loupe.refreshOn");

    // A press on another kind of window changes nothing.
    auto other = makeWindow({"ZAMWindow"});
    journal.clear();
    center.postNotificationName(ZAMBorderlessWindowMouseDownOnTitlebarNotification, other.get());
    EXPECT_TRUE(entriesStartingWith("loupe.").empty());
}

TEST_F(EditWindowTest, TheWhiteboardWindowButtonDuringASlideShowOnlyAlerts)
{
    ZAMEditWindowController& edit = open();
    services->presentation = true;
    clickButton(*edit.whiteboardWindowButtonControl());
    EXPECT_TRUE(journal.contains("edit.alert.slideshowIsRunning"));
    EXPECT_FALSE(journal.contains("edit.saveWhiteboardMode 1"));
    EXPECT_TRUE(edit.isFullscreen());

    services->presentation = false;
    services->mode = 2;
    clickButton(*edit.whiteboardWindowButtonControl());
    // The journal was not cleared between the clicks, but the check above found no such entry
    // after the first one, so this entry must come from the second click.
    EXPECT_TRUE(journal.contains("edit.saveWhiteboardMode 1"));
    EXPECT_FALSE(edit.isFullscreen());
}

class PictureTest : public EditWindowTest {
protected:
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
    {
        const auto path = home() / name;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before its path is handed out. Binary mode keeps the bytes exactly as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The count belongs to the class rather than to one window, so a shield left over from any
    // case would show up in the next check.
    int shields() const { return ShieldWindow::windowShowCount(); }
};

TEST_F(PictureTest, EveryOutcomeOfThePanelBringsTheWindowsBack)
{
    ZAMEditWindowController& edit = open();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto good = home() / "good.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(good.string())));
    // The name ends in .png but the content is text, so the failure has to come from reading the
    // file, not from its extension.
    const auto bad = writeFile("bad.png", "not a picture");

    struct Case {
        const char* name;
        int code;
        std::optional<std::filesystem::path> file;
        std::size_t objects;
        bool alert;
    };
    // The object counts are totals on the page, which is not emptied between cases. The picture
    // that succeeds therefore comes last; placed earlier, its object would be counted in the cases
    // after it.
    const Case cases[] = {
        {"cancelled", 0, std::nullopt, 0, false},
        {"unreadable", 1, bad, 0, true},
        {"a picture", 1, good, 1, false},
    };
    for (const Case& c : cases) {
        journal.clear();
        edit.insertImageButton(nullptr);
        EXPECT_TRUE(journal.contains("edit.hideAllWindows")) << c.name;
        EXPECT_GT(shields(), 0) << c.name;
        ASSERT_TRUE(services->panelCompletion) << c.name;
        // The callback is moved into a local before it runs, so nothing that happens to
        // services->panelCompletion during the call can destroy the function being executed.
        auto done = std::move(services->panelCompletion);
        done(c.code, c.file);
        EXPECT_EQ(edit.currentPage()->graphics().size(), c.objects) << c.name;
        EXPECT_EQ(journal.contains("edit.alert.imageFileReadError"), c.alert) << c.name;
        EXPECT_TRUE(journal.contains("edit.showAllWindows")) << c.name;
        EXPECT_TRUE(journal.contains("edit.menuBar.hide")) << c.name;
        advance(1ms); // the shield goes on the next turn
        EXPECT_EQ(shields(), 0) << c.name;
    }

    // A panel that cannot open: the shield goes and the windows come back all the same.
    services->panelOpens = false;
    // No completion is called in this part, so the windows have to come back through
    // insertImageButton's own handling of the failed opening. The cleared journal keeps the entry
    // of an earlier case from satisfying the check.
    journal.clear();
    edit.insertImageButton(nullptr);
    advance(1ms);
    EXPECT_EQ(shields(), 0);
    EXPECT_TRUE(journal.contains("edit.showAllWindows"));
}

} // namespace
} // namespace editwindow_test
