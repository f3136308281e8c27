/*
 * Exercises ZAMDocument through its public calls: file type lookups, page list edits, the edited
 * mark, names and save paths, export handling and progress reports. Most tests share one fixture,
 * which holds a controller whose `fake` records what a document tells its window, and which builds
 * unedited whiteboards of a chosen size. A test runs an operation, then compares the document's
 * state, the fake's records or both. The controller is shared between documents and serves the one
 * that last called makeWindowControllers, so a test that reads the fake needs that call first.
 */
#include "DocumentTestSupport.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace document_test;

namespace {

class ZAMDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    // A shown whiteboard document of `count` pages.
    std::shared_ptr<ZAMDocument> whiteboard(int count)
    {
        // The document already has one page before the loop, so the loop starts at 1:
        // whiteboard(3) inserts twice, and whiteboard(0) would still give one page. Tests rely on
        // page 0 being current when this returns.
        auto document = std::make_shared<ZAMDocument>();
        document->setDocType(ZAMDocumentTypeWhiteboard);
        document->setPageSizePageType(0, platform::Size(1280, 800));
        document->makeWindowControllers();
        for (int i = 1; i < count; ++i)
            document->insertPageAtIndex(0);
        // Drops any change counted during setup, so that an edited mark seen later comes from the
        // operation under test.
        document->updateChangeCount(platform::DocumentChangeType::Cleared);
        return document;
    }

    // As a member it outlives the locals of a test body, so documents made there are destroyed
    // while the controller still exists.
    InstalledController controller;
};

TEST(ZAMDocumentFileTypes, MapNamesIndicesAndExtensionsByTheTable)
{
    struct Row {
        const char* name;
        std::int64_t index;
        std::optional<std::string> saveExtension;
    };
    // Lookup is case-sensitive: "ZAM" gives 4, but "zam" is unknown and gives -1 with no
    // extension. "DZV" has an index yet no save extension, so a valid index does not promise that
    // the type can be saved.
    const Row rows[] = {
        {"JPG", 0, "jpg"},
        {"BMP", 1, "bmp"},
        {"PDF", 2, "pdf"},
        {"PNG", 3, "png"},
        {"ZAM", 4, "zam"},
        {"IWB", 5, "iwb"},
        {"DZV", 6, std::nullopt},
        {"DZV2", 7, "dzv2"},
        {"TXT", -1, std::nullopt},
        {"zam", -1, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZAMDocument::fileTypeIndexFromTypeName(row.name), row.index) << row.name;
        EXPECT_EQ(ZAMDocument::saveFileExtensionFromTypeName(row.name), row.saveExtension) << row.name;
    }
    // The way back is not an inverse. Indices 6 and 7 give "ZAM", as do -1 and 99, so "DZV2" maps
    // to 7 and 7 maps to "ZAM".
    const std::pair<std::int64_t, const char*> names[] = {
        {0, "JPG"},
        {1, "BMP"},
        {2, "PDF"},
        {3, "PNG"},
        {4, "ZAM"},
        {5, "IWB"},
        {6, "ZAM"},
        {7, "ZAM"},
        {-1, "ZAM"},
        {99, "ZAM"},
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(ZAMDocument::fileTypeNameFromTypeIndex(index), name) << index;
    // Extensions are one-way for some types too: "DZV2" yields "dzv2" above, but "dzv2" yields no
    // type here.
    EXPECT_EQ(ZAMDocument::saveFileTypeFromExtension("iwb"), std::optional<std::string>("IWB"));
    EXPECT_EQ(ZAMDocument::saveFileTypeFromExtension("dzv2"), std::nullopt);
    EXPECT_EQ(ZAMDocument::saveFileTypeFromExtension("dzv"), std::nullopt);
}

TEST_F(ZAMDocumentTest, NewWhiteboardHasOneCurrentEmptyPageAndIsNotEdited)
{
    // Built by hand because whiteboard() clears the change count, which would hide a new document
    // that wrongly starts out edited.
    ZAMDocument document;
    document.setDocType(ZAMDocumentTypeWhiteboard);
    document.makeWindowControllers();
    ASSERT_EQ(document.countPages(), 1u);
    EXPECT_EQ(document.currentPageIndex(), 0u);
    EXPECT_EQ(controller.fake->shownPage, document.pageAtIndex(0));
    EXPECT_EQ(controller.fake->document(), &document);
    EXPECT_FALSE(document.isDocumentEdited());
    // Comparing with a filled optional requires that the window was actually told "not edited"; an
    // empty optional would fail.
    EXPECT_EQ(controller.fake->editedMark, std::optional<bool>(false));
    EXPECT_TRUE(document.isNewDocument());
    EXPECT_TRUE(document.isInvalidFile());
    EXPECT_EQ(document.displayName(), "Untitled");
}

TEST_F(ZAMDocumentTest, TheSharedControllerMovesToTheDocumentThatMakesWindowControllers)
{
    ZAMDocument first, second;
    first.makeWindowControllers();
    second.makeWindowControllers();
    // The document that loses the controller must see null, not a pointer to a window that now
    // shows another document.
    EXPECT_EQ(first.documentWindowController(), nullptr);
    EXPECT_EQ(second.documentWindowController(), controller.fake.get());
    EXPECT_EQ(controller.fake->document(), &second);
}

TEST_F(ZAMDocumentTest, PageOperationsMarkTheDocumentEditedAsTheTableSays)
{
    struct Case {
        const char* name;
        std::function<void(ZAMDocument&)> operation;
        bool edited;
        std::uint64_t pages;
    };
    // A move target names a gap counted before the page is taken out. Moving 2 to 3 therefore
    // leaves the order as it was and does not mark the document, while moving 1 to 1 also keeps
    // the order but is expected to mark it. Inserting at 0 is the one insert that leaves the
    // document unedited.
    const Case cases[] = {
        {"insert at 0", [](ZAMDocument& d) { d.insertPageAtIndex(0); }, false, 4},
        {"insert at 2", [](ZAMDocument& d) { d.insertPageAtIndex(2); }, true, 4},
        {"insert at the end", [](ZAMDocument& d) { d.insertPageAtIndex(3); }, true, 4},
        {"remove", [](ZAMDocument& d) { d.removePageAtIndex(1); }, true, 2},
        {"duplicate", [](ZAMDocument& d) { d.duplicatePageAtIndex(0); }, true, 4},
        {"move 2 to 3 (no change)", [](ZAMDocument& d) { d.movePageAtIndexToPage(2, 3); }, false, 3},
        {"move 1 to 1 (same place)", [](ZAMDocument& d) { d.movePageAtIndexToPage(1, 1); }, true, 3},
        {"move 2 to 0", [](ZAMDocument& d) { d.movePageAtIndexToPage(2, 0); }, true, 3},
        {"add page (reader)", [](ZAMDocument& d) { d.addPage(std::make_shared<ZAMPage>(&d)); }, false, 4},
    };
    for (const auto& c : cases) {
        auto document = whiteboard(3);
        // The fake lives through all the cases and its count keeps growing, so only the difference
        // from this value tells anything about one case.
        const int notesBefore = controller.fake->changeNotes;
        c.operation(*document);
        EXPECT_EQ(document->isDocumentEdited(), c.edited) << c.name;
        EXPECT_EQ(document->countPages(), c.pages) << c.name;
        // Even the move without effect must notify the window; only addPage stays silent.
        if (std::string(c.name) != "add page (reader)")
            EXPECT_GT(controller.fake->changeNotes, notesBefore) << c.name;
        else
            EXPECT_EQ(controller.fake->changeNotes, notesBefore) << c.name;
    }
}

TEST_F(ZAMDocumentTest, MovingAPageKeepsTheSamePageCurrent)
{
    auto document = whiteboard(4);
    const std::vector<std::shared_ptr<ZAMPage>> before = document->pages();
    document->setPageAtIndex(1);
    document->movePageAtIndexToPage(3, 1);
    // With pages 0 1 2 3 and page 1 current, moving 3 to 1 gives 0 3 1 2. The current page is the
    // same object, so its index goes from 1 to 2.
    const std::vector<std::shared_ptr<ZAMPage>> expected {before[0], before[3], before[1], before[2]};
    EXPECT_EQ(document->pages(), expected);
    EXPECT_EQ(document->currentPageIndex(), 2u);
    EXPECT_EQ(controller.fake->shownPage, before[1]);

    // Target 4 equals the page count and means the gap after the last page. The order becomes 3 1
    // 2 0, and the current page slides back to index 1.
    document->movePageAtIndexToPage(0, 4);
    EXPECT_EQ(document->pages().back(), before[0]);
    EXPECT_EQ(document->pageAtIndex(document->currentPageIndex()), before[1]);
}

TEST_F(ZAMDocumentTest, PagesOutsideTheDocumentAreNotFound)
{
    auto document = whiteboard(2);
    std::vector<std::string> logged;
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture `logged`
    // and reaches it through this static pointer.
    static std::vector<std::string>* sink = nullptr;
    sink = &logged;
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->push_back(message.toStdString()); });
    EXPECT_EQ(document->pageAtIndex(2), nullptr);
    // Restored at once, since a message arriving after the test would otherwise be written into a
    // vector that no longer exists.
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, std::vector<std::string> {"index(2) beyond page bounds"});
    // Constructed with this document but never added to its list, so indexOfPage has to search the
    // pages and not rely on the page's link to a document.
    ZAMPage stranger(document.get());
    EXPECT_EQ(document->indexOfPage(&stranger), ZAMDocument::NSNotFound);
    EXPECT_EQ(document->indexOfPage(document->pageAtIndex(1).get()), 1u);
    ZAMDocument empty;
    EXPECT_EQ(empty.indexOfPage(&stranger), ZAMDocument::NSNotFound);
}

TEST_F(ZAMDocumentTest, ANewPageCanComeWithAPicture)
{
    auto document = whiteboard(2);
    QImage bitmap(64, 32, QImage::Format_ARGB32);
    bitmap.fill(Qt::red);
    document->insertPageAtIndexImage(1, platform::Image(bitmap));
    ASSERT_EQ(document->countPages(), 3u);
    ASSERT_EQ(document->pageAtIndex(1)->graphics().size(), 1u);
    EXPECT_EQ(document->pageAtIndex(1)->graphics()[0]->className(), "ZAMImage");
    EXPECT_TRUE(document->isDocumentEdited());
    // Without a picture the call acts as a plain insert and leaves the page empty.
    document->insertPageAtIndexImage(0, std::nullopt);
    EXPECT_TRUE(document->pageAtIndex(0)->graphics().empty());
}

TEST_F(ZAMDocumentTest, ThePageChangesOnlyWhenTheCanvasAllowsIt)
{
    auto document = whiteboard(3);
    // A refusal must leave the old index in place, so callers cannot assume that setPageAtIndex
    // took effect.
    controller.fake->allowPageChange = false;
    document->setPageAtIndex(2);
    EXPECT_EQ(document->currentPageIndex(), 0u);
    controller.fake->allowPageChange = true;
    document->setPageAtIndex(2);
    EXPECT_EQ(document->currentPageIndex(), 2u);
    EXPECT_EQ(controller.fake->shownPage, document->pageAtIndex(2));
}

TEST_F(ZAMDocumentTest, DuplicatedPageHoldsCopiesRightAfterTheOriginal)
{
    auto document = whiteboard(2);
    auto rectangle = std::make_shared<ZAMRectanglePath>();
    rectangle->setBounds(platform::Rect(10, 10, 50, 40));
    // Selected on purpose: the copy is expected to come out unselected, which an unselected
    // original could not show.
    rectangle->setSelected(true);
    document->pageAtIndex(0)->graphics().push_back(rectangle);
    document->duplicatePageAtIndex(0);
    ASSERT_EQ(document->countPages(), 3u);
    const auto copy = document->pageAtIndex(1);
    ASSERT_EQ(copy->graphics().size(), 1u);
    EXPECT_NE(copy->graphics()[0], rectangle);
    EXPECT_FALSE(copy->graphics()[0]->isSelected());
    // Changing the copy and then reading the original shows that the two share no bounds.
    copy->graphics()[0]->setBounds(platform::Rect(0, 0, 1, 1));
    EXPECT_EQ(rectangle->bounds(), platform::Rect(10, 10, 50, 40));
}

TEST_F(ZAMDocumentTest, EditedStateFollowsTheSavedTypeAndTheSaveSetting)
{
    struct Case {
        std::int32_t kind;
        std::int64_t savedType;
        std::int32_t checkWhenSaving;
        std::int32_t annotationFileType;
        bool edited;
    };
    // With the setting at 0, whiteboards and annotations saved as a picture or PDF count as
    // edited, while ZAM, IWB and DZV2 do not. With 1, a PNG whiteboard is accepted, and an
    // annotation is measured against annotationFileType: PNG is edited against 4 but not against
    // 3, its own index. Camera annotations and documents with no saved type stay unedited in these
    // rows.
    const Case cases[] = {
        {ZAMDocumentTypeWhiteboard, ZAMFileTypePNG, 0, 4, true},
        {ZAMDocumentTypeWhiteboard, ZAMFileTypePDF, 0, 4, true},
        {ZAMDocumentTypeWhiteboard, ZAMFileTypeZAM, 0, 4, false},
        {ZAMDocumentTypeWhiteboard, ZAMFileTypeIWB, 0, 4, false},
        {ZAMDocumentTypeWhiteboard, ZAMFileTypeDZV2, 0, 4, false},
        {ZAMDocumentTypeWhiteboard, ZAMFileTypePNG, 1, 4, false},
        {ZAMDocumentTypeAnnotation, ZAMFileTypePNG, 0, 4, true},
        {ZAMDocumentTypeAnnotation, ZAMFileTypeZAM, 0, 4, false},
        {ZAMDocumentTypeAnnotation, ZAMFileTypeZAM, 1, 4, false},
        {ZAMDocumentTypeAnnotation, ZAMFileTypePNG, 1, 4, true},
        {ZAMDocumentTypeAnnotation, ZAMFileTypePNG, 1, 3, false},
        {ZAMDocumentTypeCameraAnnotation, ZAMFileTypePNG, 0, 4, false},
        {ZAMDocumentTypeWhiteboard, ZAMFileTypeNone, 0, 4, false},
    };
    // Declared ahead of the documents, which get a plain pointer to its manager, so it is
    // destroyed after them.
    ScratchSettings settings;
    for (const auto& c : cases) {
        settings.manager.setCheckWhenSaving(c.checkWhenSaving);
        settings.manager.setAnnotationFileType(c.annotationFileType);
        ZAMDocument document;
        document.setPreferenceManager(&settings.manager);
        document.setDocType(c.kind);
        document.setSavedFileTypeIndex(c.savedType);
        EXPECT_EQ(document.isDocumentEdited(), c.edited)
            << "kind " << c.kind << " saved " << c.savedType << " setting " << c.checkWhenSaving;
    }
}

TEST_F(ZAMDocumentTest, AFileThatWentAwayLeavesTheDocumentEdited)
{
    ScratchFolder folder;
    const auto file = folder.path() / "board.zam";
    writeText(file, "zip");
    ScratchSettings settings;
    auto document = whiteboard(1);
    document->setPreferenceManager(&settings.manager);
    // Set before the URL because the type decides what setFileURL does; with a picture type, as
    // the next test shows, the URL is ignored.
    document->setSavedFileTypeIndex(ZAMFileTypeZAM);
    document->setFileURL(file);
    EXPECT_EQ(document->displayName(), "board.zam");
    EXPECT_EQ(controller.fake->titleString, "board.zam");
    EXPECT_FALSE(document->isDocumentEdited());
    std::filesystem::remove(file);
    // Nothing else runs between the removal and these checks, so the query itself has to notice
    // the missing file and pass the new mark on to the window.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(controller.fake->editedMark, std::optional<bool>(true));
}

TEST_F(ZAMDocumentTest, FileURLOfAPictureSaveChangesNothing)
{
    auto document = whiteboard(1);
    document->setSavedFileTypeIndex(ZAMFileTypePNG);
    document->setFileURL("/tmp/picture.png");
    EXPECT_EQ(document->displayName(), "Untitled");
    EXPECT_TRUE(document->fileURL().empty());
}

TEST_F(ZAMDocumentTest, NamesDropTheirExtensions)
{
    ZAMDocument document;
    document.setDisplayName(std::string("lesson.dzv2"));
    EXPECT_EQ(document.displayName(), "lesson");
    document.setInternalFileURL("/home/user/Tavorin/lesson.zam");
    EXPECT_EQ(document.savedFileURL(), std::optional<std::filesystem::path>("/home/user/Tavorin/lesson"));
}

TEST_F(ZAMDocumentTest, SaveFileNamesCountUpToTheFirstFreeNumber)
{
    ScratchFolder folder;
    writeText(folder.path() / "Board0001.png", "");
    writeText(folder.path() / "Board0002.png", "");
    // Leaves a gap at 3, so the expected answer is the first free number and not one past the
    // highest. Numbers are counted per extension, which is why "jpg" starts at 0001, and the
    // returned name carries no extension.
    writeText(folder.path() / "Board0004.png", "");
    ZAMDocument document;
    EXPECT_EQ(document.saveFileNameWithPrefixExtensionFolderPath("Board", "png", folder.path()), "Board0003");
    EXPECT_EQ(document.saveFileNameWithPrefixExtensionFolderPath("Board", "jpg", folder.path()), "Board0001");
}

TEST_F(ZAMDocumentTest, AnExportOfAnUneditedDocumentLeavesItUnedited)
{
    auto document = whiteboard(1);
    // Remembers the unedited state; the change counted next stands for what an export does, and
    // the revert has to undo it.
    document->setDocumentEditedBeforeExport();
    document->updateChangeCount(platform::DocumentChangeType::Done);
    document->setSaveOperationType(ZAMSaveToOperation);
    document->revertToDocumentEditedBeforExport();
    EXPECT_FALSE(document->isDocumentEdited());

    // The reverse case: the document is edited before the state is remembered, so the revert must
    // not clear it.
    document->updateChangeCount(platform::DocumentChangeType::Done);
    document->setDocumentEditedBeforeExport();
    document->revertToDocumentEditedBeforExport();
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(ZAMDocumentTest, BreakingUserOperationsReachesTheCameraAnnotationOnlyWhileShown)
{
    FakeCameraWindow camera;
    FakeEditWindowController annotation;
    camera.annotation = &annotation;
    // The shared pointer refers to a local object, so it is reset at the end of the test;
    // otherwise later tests would reach a destroyed window.
    ZAMCameraWindowControlling::setSharedWindowController(&camera);
    ZAMDocument::breakUserOperationToCurrentEditWindows();
    EXPECT_EQ(controller.fake->breaks, std::vector<bool> {true});
    EXPECT_TRUE(annotation.breaks.empty());
    camera.fullScreen = true;
    ZAMDocument::breakUserOperationToCurrentEditWindows();
    EXPECT_EQ(annotation.breaks, std::vector<bool> {true});
    ZAMCameraWindowControlling::setSharedWindowController(nullptr);
}

// Keeps the rates in arrival order in a plain vector without a lock, which works because delivery
// is expected on the main thread only.
class RecordingProgress : public ZAMProgressIndicating {
public:
    bool isVisible() const override { return visible; }
    void setProgressRate(double rate) override { rates.push_back(rate); }
    bool visible = true;
    std::vector<double> rates;
};

TEST_F(ZAMDocumentTest, ProgressReachesTheVisibleProgressWindowOnTheMainThread)
{
    auto document = whiteboard(1);
    auto progress = std::make_shared<RecordingProgress>();
    document->setProgress(progress);
    std::thread worker([&] {
        document->updateZAMFormatProgressRate(0.25);
        document->updatePDFProgressRate(0.5);
    });
    worker.join();
    // The worker has finished, yet no rate has arrived: the calls only queue their values, and the
    // main thread's event loop delivers them in order.
    EXPECT_TRUE(progress->rates.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(progress->rates, (std::vector<double> {0.25, 0.5}));

    // A hidden window gets nothing, so the count stays at 2 even after the events are processed.
    progress->visible = false;
    document->updateProgressRate(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(progress->rates.size(), 2u);
}

TEST_F(ZAMDocumentTest, PageSizeChangesReachTheWindowController)
{
    auto document = whiteboard(1);
    document->setPageSizePageType(1, platform::Size(2560, 800));
    EXPECT_EQ(document->pageType(), 1);
    EXPECT_EQ(document->pageSize(), platform::Size(2560, 800));
    // Only the last recorded size is compared, so sizes sent during setup do not matter.
    EXPECT_EQ(controller.fake->pageSizes.back(), platform::Size(2560, 800));
}

} // namespace
