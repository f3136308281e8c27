// The open and save roads of documents through the conversion engine, with recording fakes of the
// application's services and a save panel that the tests answer.

#include "DocumentTestSupport.h"
#include "NativeContentSamples.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMProgressLoop.h"
#include "04_Quillan/Graphic/ZAMText.h"

#include "base/WriteFaults.h"

#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/testkit/AttributeText.h"
#include "conversion/testkit/Golden.h"
#include "conversion/testkit/NumbersInText.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestDocuments.h"
#include "conversion/testkit/TestFiles.h"
#include "conversion/testkit/ZipBuilder.h"
#include "conversion/testkit/ZipListing.h"

#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/WorkingDirectory.h"

#include <QBuffer>
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <QXmlStreamReader>
#include <boost/property_tree/xml_parser.hpp>

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace document_test;

// A call leaves its trace in a public vector or counter, and the replies it gives (answer,
// terminating, mode) are plain fields that a test sets beforehand. Nothing is cleared between
// saves of one test, so a loop that checks alerts per round has to clear the vector itself.
class RecordingRoadServices : public ZAMDocumentRoadServices {
public:
    void alertOpenFileError(const std::string& messageID) override { alerts.push_back(messageID); }
    // The answer is given before the call returns, so a close that asks has finished by the next
    // line of the test. ClosingAnEditedDocumentAsks depends on this when it reads mayClose without
    // running an event loop.
    void alertConfirmSave(std::int32_t docType, std::function<void(int)> answerWith) override
    {
        questions.push_back(docType);
        answerWith(answer);
    }
    bool isTerminating() const override { return terminating; }
    std::int32_t currentZAMMode() const override { return mode; }
    // The type goes first in the stored text: action "1" with type 12 becomes "12:1", and action
    // ".iwb" with type 11 becomes "11:.iwb". The tests compare these exact strings.
    void measureSingleEventAction(const std::string& action, int eventType) override
    {
        events.push_back(std::to_string(eventType) + ":" + action);
    }
    // Keeps the whole sequence instead of the last value, because a close is expected to set the
    // flag and take it back, and the last value alone would look like no call at all.
    void setExit(bool exiting) override { exits.push_back(exiting); }
    void switchWhiteboardMode() override { ++whiteboardSwitches; }

    std::vector<std::string> alerts;
    std::vector<std::int32_t> questions;
    // The second button is the answer that keeps a document open and saves nothing (see the case
    // table of ClosingAnEditedDocumentAsks), so a question that a test did not plan for writes no
    // file.
    int answer = ZAMAlertSecondButton;
    bool terminating = false;
    std::int32_t mode = 1;
    std::vector<std::string> events;
    std::vector<bool> exits;
    int whiteboardSwitches = 0;
};

// Holds the password side and the notes to the application that come with opening, saving and
// closing. The password and its count are inputs for the document, while the prompts, the recent
// files and the camera flag are results for the test.
class RecordingControllerServices : public ZAMDocumentControllerServices {
public:
    std::optional<std::string> getPassword() const override { return password; }
    int getPasswordInputCount() const override { return passwordCount; }
    void showPasswordWindow() override { ++passwordPrompts; }
    // The lock allows notes to come from more than one thread. Tests read the list without taking
    // it, so they may look only after the save call has returned.
    void noteNewRecentDocumentURL(const fs::path& url) override
    {
        std::lock_guard lock(mutex);
        recent.push_back(url);
    }
    void setCameraNeedShow(bool needShow) override { cameraNeedShow = needShow; }

    // Without a value the user has entered no password yet.
    // AWrongPasswordBringsThePromptInsteadOfAnAlert runs through the three states: none, a wrong
    // one and the right one.
    std::optional<std::string> password;
    // How many times a password was entered, as the document is told. With 3 the document stops
    // prompting, although the right password still opens the file at that count.
    int passwordCount = 0;
    int passwordPrompts = 0;
    std::mutex mutex;
    std::vector<fs::path> recent;
    // Optional so that a test can tell a call with false from no call at all: cancelling a close
    // must set false, while the other two answers must leave it empty.
    std::optional<bool> cameraNeedShow;
};

// A save panel that answers as the test says: the typed name (none keeps the proposal) or cancel.
class AnsweringSavePanel : public ZAMSavePanel {
public:
    // Lives in the fixture and not in the panel, since the factory makes a new panel for each
    // request and the test wants to read the results after that panel is gone. The upper fields
    // are the user's part and stay in force for later panels until the test changes them; items,
    // proposedName and panels are written by the panel.
    struct Script {
        bool cancel = false;
        std::optional<std::string> typedName;
        int selectedType = -1; // -1 keeps the first selection
        std::optional<fs::path> folder; // the folder the user goes to
        std::vector<std::string> items;
        std::string proposedName;
        int panels = 0;
    };
    // Counts construction and not runModal, so a count of 0 proves that the save did not even
    // build a panel.
    explicit AnsweringSavePanel(Script& script) : m_script(script) { ++m_script.panels; }

    // Takes over the document's own choice as the current one; it stands unless the script names
    // another type in runModal. The items are kept so that tests can count the formats offered: 6
    // for saving and 4 for exporting.
    void setAccessory(const std::string&, const std::vector<std::string>& items, int selected) override
    {
        m_script.items = items;
        m_selected = selected;
    }
    int selectedAccessoryIndex() const override { return m_selected; }
    void setDirectory(const fs::path& folder) override { m_folder = folder; }
    fs::path directory() const override { return m_folder; }
    void setNameFieldStringValue(const std::string& name) override { m_name = name; }
    std::string nameFieldStringValue() const override { return m_name; }
    // Plays the user in a fixed order: note the proposal, change the type, change the folder, then
    // cancel or confirm. The proposal has to be noted first, because the delegate gets the panel
    // in the later steps and may put another name into the field.
    std::optional<fs::path> runModal(ZAMSavePanelDelegate& delegate) override
    {
        m_script.proposedName = m_name;
        // The new index is stored before the delegate is told, so that a delegate asking the panel
        // for its selection gets the new type and not the old one.
        if (m_script.selectedType >= 0) {
            m_selected = m_script.selectedType;
            delegate.saveFileFormatDidChange(*this);
        }
        // As with the type, the folder is changed first and reported afterwards, in the way a real
        // panel tells of a move that has already happened.
        if (m_script.folder) {
            m_folder = *m_script.folder;
            delegate.panelDirectoryDidChange(*this, m_folder);
        }
        // Cancel comes after the type and folder changes, so a script may combine them: the
        // delegate has then seen the changes although no path is returned.
        if (m_script.cancel)
            return std::nullopt;
        // Without a typed name the field is read now and not at the start, so a name that the
        // delegate set after a change of type or folder is the one confirmed.
        const std::string entered = m_script.typedName.value_or(m_name);
        // The path is built from what the delegate returns and not from what was typed. This lets
        // the document number a name: a typed "Lesson" ends up as the file Lesson0001.zam.
        return m_folder / delegate.panelUserEnteredFilenameConfirmed(*this, entered, true);
    }

private:
    // Refers to the fixture's member, which outlives the panels because the factory is removed in
    // TearDown, before the fixture's members are destroyed.
    Script& m_script;
    int m_selected = 0;
    fs::path m_folder;
    std::string m_name;
};

// Gives each test its own temporary folder, fakes in place of the shared services and settings
// that save without a panel. Tests mostly start from whiteboard(), save, and then either look at
// the files or read them back through open(). The fakes collect over a whole test, so counts of
// alerts and prompts add up from one open or save to the next.
class ZAMDocumentRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        // The engine's working folder lies in the private temporary folder: one of its own per
        // test, since tests run side by side in separate processes.
        if (const char* previous = std::getenv("TMPDIR"))
            m_previousTemporary = previous;
        ::setenv("TMPDIR", folder().c_str(), 1);
        // The shared services are plain pointers to members of this fixture. They must be taken
        // back in TearDown, or code running after the test would reach destroyed objects.
        ZAMDocumentRoadServices::setShared(&services);
        ZAMDocumentControllerServices::setShared(&controller);
        ZAMDocument::setSavePanelFactory([this] { return std::make_unique<AnsweringSavePanel>(panel); });
        // The value 1 means that a first save picks its name and place by itself; 0 brings up the
        // save panel. Tests that need the panel for saveDocument() set it to 0.
        settings.manager.setCheckWhenSaving(1);
        // Type, name and folder decide where a first save goes: with these values an empty folder
        // gets Whiteboard0001.zam.
        settings.manager.setWhiteboardFileType(ZAMFileTypeZAM);
        settings.manager.setWhiteboardFileName("Whiteboard");
        settings.manager.setWhiteboardFolderPath(saveFolder().string());
        // The folder has to exist before a save, since a save does not make a missing one;
        // AFolderDeletedBeforeTheWriteFailsWithItsAlertForEveryType checks just that.
        fs::create_directories(saveFolder());
    }
    // GoogleTest runs this before it destroys the fixture, so the factory, which captured this,
    // and the pointers to the fakes are gone while their targets still exist.
    void TearDown() override
    {
        ZAMDocument::setSavePanelFactory(nullptr);
        ZAMDocumentControllerServices::setShared(nullptr);
        ZAMDocumentRoadServices::setShared(nullptr);
        // A variable that was not set before is removed and not set to an empty text, since an
        // empty TMPDIR and a missing one are different things to a program that reads it.
        if (m_previousTemporary)
            ::setenv("TMPDIR", m_previousTemporary->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Kept apart from folder(), where the engine's working folder also lies, so that a listing of
    // this folder holds nothing but the files that saves put there.
    fs::path saveFolder() const { return fs::path(m_folder.path().string()) / "saved"; }
    fs::path folder() const { return fs::path(m_folder.path().string()); }

    // Has two uses. Without an argument it builds a 1280 x 800 whiteboard with one page and one
    // red stroke; with a document it leaves type and pages alone and only attaches the test's
    // settings. The settings are passed by address, so the document must not outlive the fixture's
    // use of them.
    std::shared_ptr<ZAMDocument> whiteboard(std::shared_ptr<ZAMDocument> document = nullptr)
    {
        if (!document) {
            document = std::make_shared<ZAMDocument>();
            document->setDocType(ZAMDocumentTypeWhiteboard);
            document->setPageSizePageType(0, platform::Size(1280, 800));
            auto page = std::make_shared<ZAMPage>(document.get());
            page->graphics().push_back(sampleStroke({{10, 10}, {200, 120}}, 3, channelColor(255, 0, 0)));
            document->addPage(page);
        }
        document->setPreferenceManager(&settings.manager);
        return document;
    }

    // Opens the file in a new document; the document, with the read's outcome and error.
    struct Opened {
        // Handed out also when the read failed, so that a test can check that such a document has
        // no pages and is bound to no file.
        std::shared_ptr<ZAMDocument> document;
        bool result = false;
        platform::Error error;
        bool progressShown = false;
    };
    // Reads the file on the same road as the application and returns when the read has ended. The
    // type name comes from the path, so the extension a test gives its file decides how it is
    // read.
    Opened open(const fs::path& file)
    {
        Opened opened;
        opened.document = whiteboard(std::make_shared<ZAMDocument>());
        opened.document->setDocType(ZAMDocumentTypeWhiteboard);
        // Looks at the progress window from inside the modal loop.
        QTimer::singleShot(0, [&opened] {
            // The zero timer fires as soon as an event loop runs, and during the open that is the
            // loop of the progress window. If the window were missing, hidden or not modal at that
            // moment, progressShown would stay false.
            ZAMProgressLoop* progress = opened.document->progressWindow();
            opened.progressShown = progress && progress->isVisible() && progress->isInModalSession() &&
                progress->messageKey() == "STR_PROGRESS_READING";
        });
        opened.result =
            opened.document->initWithContentsOfURLOfType(file, ZAMDocument::typeNameForOpeningURL(file), &opened.error);
        return opened;
    }

    // The native content the engine makes of a file, as an open reads it, made in a working folder of the
    // test's own (a document's goes when its conversion ends).
    std::string importedContent(const fs::path& file)
    {
        // The folder is emptied first, because a content.xml left from an earlier import would
        // otherwise be returned as the result of one that wrote nothing.
        const fs::path working = folder() / "imported";
        fs::remove_all(working);
        testkit::ScopedTools tools(working.string(), std::make_shared<COXMToolsMac>());
        COXMEngine engine;
        engine.setReadSrcPath(file.string());
        engine.read();
        // A first result of 0 counts as success. After any other result the text is empty, and
        // nativePages then reports a failed expectation, because an empty text is no complete XML
        // document.
        return tools.results().next() == 0 ? fileText(working / "data" / "content.xml") : std::string();
    }

    // Sorted, since a directory iterator gives names in no particular order and the tests compare
    // whole lists. Subfolders are listed by name too, but not entered.
    std::vector<std::string> folderNames(const fs::path& path) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the other members and therefore destroyed last, so the folder is still there
    // while the settings and the fakes go.
    testkit::TempFolder m_folder {"document-road"};
    std::optional<std::string> m_previousTemporary;
    ScratchSettings settings;
    RecordingRoadServices services;
    RecordingControllerServices controller;
    AnsweringSavePanel::Script panel;
};

// --- Saving ------------------------------------------------------------------------------------------

TEST_F(ZAMDocumentRoadTest, SaveWithoutQuestionNamesTheFileAndSavesAgainIntoIt)
{
    auto document = whiteboard();
    std::vector<bool> outcomes;
    // Collects the outcome of both saves, so the comparison at the end also shows that each save
    // called back exactly once.
    const auto record = [&outcomes](ZAMDocument&, bool saved) { outcomes.push_back(saved); };
    document->saveDocument(record);
    EXPECT_EQ(panel.panels, 0);
    // The name is the prefix from the settings, a number of four digits starting at 0001, and the
    // extension of the type.
    EXPECT_EQ(folderNames(saveFolder()), std::vector<std::string> {"Whiteboard0001.zam"});
    EXPECT_EQ(document->savedFileTypeIndex(), ZAMFileTypeZAM);
    EXPECT_EQ(document->displayName(), "Whiteboard0001.zam");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->isProcessing());
    EXPECT_EQ(document->oxmProcess(), 0);
    EXPECT_EQ(controller.recent, std::vector<fs::path> {saveFolder() / "Whiteboard0001.zam"});

    // The extra stroke makes the second package differ in size from the first. Without it the
    // check below could not tell a real second write from a save that did nothing.
    document->pages()[0]->graphics().push_back(sampleStroke({{0, 0}, {5, 5}}, 1, channelColor(0, 0, 0)));
    document->updateChangeCount(platform::DocumentChangeType::Done);
    const auto before = fs::file_size(saveFolder() / "Whiteboard0001.zam");
    // The document is now bound to a file, so this save goes to the same name instead of taking
    // Whiteboard0002.
    document->saveDocument(record);
    EXPECT_EQ(folderNames(saveFolder()), std::vector<std::string> {"Whiteboard0001.zam"});
    EXPECT_NE(fs::file_size(saveFolder() / "Whiteboard0001.zam"), before);
    EXPECT_EQ(outcomes, (std::vector<bool> {true, true}));
    EXPECT_TRUE(services.alerts.empty());
    // One event of type 12 for each of the two saves; an export reports type 11 instead.
    EXPECT_EQ(services.events, (std::vector<std::string> {"12:1", "12:1"}));
}

TEST_F(ZAMDocumentRoadTest, ATakenNameGivesTheNextNumber)
{
    // The file holds plain text and no package, so any write over it would show at once. The save
    // has to step to 0002 and leave these bytes alone.
    writeText(saveFolder() / "Whiteboard0001.zam", "taken");
    auto document = whiteboard();
    document->saveDocument();
    EXPECT_EQ(folderNames(saveFolder()), (std::vector<std::string> {"Whiteboard0001.zam", "Whiteboard0002.zam"}));
    EXPECT_EQ(fileText(saveFolder() / "Whiteboard0001.zam"), "taken");
}

TEST_F(ZAMDocumentRoadTest, FreeNamesFollowTheCollisionRuleOfTheType)
{
    // The expected names show the rule. For "zam" only the exact name is a collision, and gaps are
    // filled: with 0001 and 0003 taken the answer is 0002. For "png" on a whiteboard the page file
    // 0001-001 blocks 0001, but other letter case or another extension does not. For "dzv2" a
    // longer name starting with 0001 blocks it. An annotation ignores page files.
    struct Case {
        std::int32_t docType;
        std::string extension;
        std::vector<std::string> existing;
        std::string expected;
    } cases[] = {
        {ZAMDocumentTypeWhiteboard, "zam", {"Whiteboard0001.zam", "Whiteboard0003.zam"}, "Whiteboard0002"},
        {ZAMDocumentTypeWhiteboard, "zam", {"Whiteboard0001-001.zam"}, "Whiteboard0001"},
        {ZAMDocumentTypeWhiteboard, "png", {"Whiteboard0001-001.png"}, "Whiteboard0002"},
        {ZAMDocumentTypeWhiteboard, "png", {"whiteboard0001-001.PNG", "Whiteboard0001.jpg"}, "Whiteboard0001"},
        {ZAMDocumentTypeWhiteboard, "dzv2", {"Whiteboard0001x.dzv2"}, "Whiteboard0002"},
        {ZAMDocumentTypeAnnotation, "png", {"Whiteboard0001-001.png"}, "Whiteboard0001"},
    };
    for (const Case& test : cases) {
        // The position in the table keeps the folders of cases with the same extension apart, as
        // in names-png2 and names-png3. It is computed from addresses, so the loop variable must
        // stay a reference; a copy would give a meaningless number.
        const fs::path where = folder() / ("names-" + test.extension + std::to_string(&test - cases));
        for (const std::string& name : test.existing)
            writeText(where / name, "x");
        auto document = whiteboard();
        document->setDocType(test.docType);
        EXPECT_EQ(document->createSaveFileNameWithPrefixExtensionFolderPath("Whiteboard", test.extension, where),
            test.expected)
            << test.extension << " case " << (&test - cases);
    }
}

TEST_F(ZAMDocumentRoadTest, LongNamesAreCutOnACharacterBoundary)
{
    auto document = whiteboard();
    // 300 letters of two bytes make 600 bytes, far beyond the 255 bytes that common file systems
    // allow for a name.
    std::string prefix;
    for (int i = 0; i < 300; ++i)
        prefix += "\u00e9"; // two bytes each
    const auto stem = document->createSaveFileNameWithPrefixExtensionFolderPath(prefix, "dzv2", saveFolder());
    ASSERT_TRUE(stem);
    // The 5 stands for ".dzv2". With the 4 digits that leaves 246 bytes for the prefix, or 123 of
    // the two-byte letters. The lower bound of 254 allows for the one byte that a cut on a
    // character boundary can lose.
    EXPECT_LE(stem->size() + 5, 255u);
    EXPECT_GE(stem->size() + 5, 254u);
    EXPECT_EQ(stem->substr(stem->size() - 4), "0001");
    // QString replaces broken UTF-8 with a substitute character, so the text survives the way
    // there and back only when no letter was cut in half.
    EXPECT_TRUE(QString::fromStdString(*stem).toStdString() == *stem) << "not valid UTF-8";
    // A document saves under the longest name the folder takes.
    const fs::path longest = saveFolder() / (*stem + ".dzv2");
    // The full name is as long as a name may be, so the write must not depend on a side file named
    // after the target with something added: that name would be too long to create.
    platform::Error error;
    EXPECT_TRUE(document->saveToURLOfTypeForSaveOperation(longest, "DZV2", ZAMSaveToOperation, &error)) << error.code;
    EXPECT_TRUE(fs::is_regular_file(longest));
    // A typed name of 300 characters is first cut to 240 characters.
    panel.typedName = std::string(300, 'L');
    // Brings up the panel, which is the only way for the typed name to reach the document. The
    // result is 240 letters, 4 digits and 4 characters of extension, together 248 bytes and so
    // within the limit.
    settings.manager.setCheckWhenSaving(0);
    document->saveDocumentAs();
    EXPECT_TRUE(fs::is_regular_file(saveFolder() / (std::string(240, 'L') + "0001.zam")));
    EXPECT_TRUE(services.alerts.empty());
}

TEST_F(ZAMDocumentRoadTest, ThePanelProposesAFreeNameAndNumbersTypedOnes)
{
    settings.manager.setCheckWhenSaving(0);
    writeText(saveFolder() / "Whiteboard0001.zam", "taken");
    auto document = whiteboard();
    document->saveDocument();
    EXPECT_EQ(panel.panels, 1);
    // The proposal is already free of collisions and carries no extension: Whiteboard0001.zam is
    // taken, so the panel starts with 0002.
    EXPECT_EQ(panel.proposedName, "Whiteboard0002");
    EXPECT_EQ(panel.items.size(), 6u);
    EXPECT_TRUE(fs::exists(saveFolder() / "Whiteboard0002.zam"));

    // A typed name is treated as a prefix, so it gets a number even when no file of that name
    // exists.
    panel.typedName = "Lesson";
    document->saveDocumentAs();
    EXPECT_TRUE(fs::exists(saveFolder() / "Lesson0001.zam"));
    EXPECT_EQ(document->displayName(), "Lesson0001.zam");
    // A typed "Lesson.zam" is a typed "Lesson".
    panel.typedName = "Lesson.zam";
    // The extension is taken off before numbering; otherwise the file would be called
    // Lesson.zam0001.zam. Lesson0001 exists from the step before, so the number is now 0002.
    document->saveDocumentAs();
    EXPECT_EQ(document->displayName(), "Lesson0002.zam");
    EXPECT_EQ(folderNames(saveFolder()),
        (std::vector<std::string> {"Lesson0001.zam", "Lesson0002.zam", "Whiteboard0001.zam", "Whiteboard0002.zam"}));

    // Cancel changes nothing and tells the caller.
    panel.cancel = true;
    std::optional<bool> outcome;
    document->saveDocumentAs([&outcome](ZAMDocument&, bool saved) { outcome = saved; });
    // The outcome starts without a value, so this comparison fails both when the save reports
    // success and when the callback is not called at all.
    EXPECT_EQ(outcome, false);
    EXPECT_FALSE(document->isProcessing());
}

TEST_F(ZAMDocumentRoadTest, ExportKeepsTheDocumentState)
{
    auto document = whiteboard();
    document->saveDocument();
    ASSERT_EQ(document->savedFileTypeIndex(), ZAMFileTypeZAM);
    document->setDocumentEditedBeforeExport();
    // Positions count within the export chooser, which has 4 entries and an order of its own. The
    // same number means another format in the chooser for saving.
    panel.selectedType = 2; // IWB
    panel.folder = saveFolder();
    document->saveDocumentTo();
    // An export does not use the whiteboard prefix: the proposal is the bare number, and the
    // existing Whiteboard0001.zam in the same folder does not count as a collision.
    EXPECT_TRUE(fs::exists(saveFolder() / "0001.iwb"));
    EXPECT_EQ(panel.items.size(), 4u);
    EXPECT_EQ(panel.proposedName, "0001");
    // These three checks are the difference between an export and a save: the document stays bound
    // to its ".zam" file, keeps its name and does not become edited.
    EXPECT_EQ(document->savedFileTypeIndex(), ZAMFileTypeZAM);
    EXPECT_EQ(document->displayName(), "Whiteboard0001.zam");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(services.events.back(), "11:.iwb");
}

TEST_F(ZAMDocumentRoadTest, ChooserPositionsMapToTypes)
{
    // DZV2 is not among the six types of the loop below and gets position 0, so the way back from
    // its position does not lead to DZV2 in the chooser for saving.
    EXPECT_EQ(ZAMDocument::fileMenuIndexFromTypeIndex(ZAMFileTypePDF), 4);
    EXPECT_EQ(ZAMDocument::fileMenuIndexFromTypeIndex(ZAMFileTypeDZV2), 0);
    // Goes from type to position and back to the type's name. The two mappings are separate
    // functions, so a format moved in one of them alone breaks this loop.
    for (std::int64_t type :
        {ZAMFileTypeJPG, ZAMFileTypeBMP, ZAMFileTypePDF, ZAMFileTypePNG, ZAMFileTypeZAM, ZAMFileTypeIWB})
        EXPECT_EQ(ZAMDocument::fileTypeFromMenuIndex(ZAMSaveAsOperation, ZAMDocument::fileMenuIndexFromTypeIndex(type)),
            ZAMDocument::fileTypeNameFromTypeIndex(type));
    // Position 3 is the last of the export chooser's four entries. Position 9 lies outside it and
    // falls back to ZAM instead of failing.
    EXPECT_EQ(ZAMDocument::fileTypeFromMenuIndex(ZAMSaveToOperation, 3), "DZV2");
    EXPECT_EQ(ZAMDocument::fileTypeFromMenuIndex(ZAMSaveToOperation, 9), "ZAM");
}

TEST_F(ZAMDocumentRoadTest, AFolderDeletedBeforeTheWriteFailsWithItsAlertForEveryType)
{
    // Two package formats, a picture format and PDF are tried, since a missing folder has to end
    // in the same error whichever writer would have done the work.
    for (const char* type : {"ZAM", "IWB", "PNG", "PDF"}) {
        auto document = whiteboard();
        // Marked as edited beforehand, so that the check after the failed save shows that the mark
        // was kept and not that it had never been set.
        document->updateChangeCount(platform::DocumentChangeType::Done);
        platform::Error error;
        const fs::path target =
            folder() / "gone" / (std::string("file.") + *ZAMDocument::saveFileExtensionFromTypeName(type));
        EXPECT_FALSE(document->saveToURLOfTypeForSaveOperation(target, type, ZAMSaveAsOperation, &error)) << type;
        // Domain and code are the same for the four types, and code 2001 is the row of
        // AlertTableByCode that asks the user to try again.
        EXPECT_EQ(error.domain, "Tavorin save file");
        EXPECT_EQ(error.code, 2001);
        EXPECT_EQ(document->progressWindow(), nullptr);
        EXPECT_EQ(document->savedFileTypeIndex(), ZAMFileTypeNone);
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_FALSE(document->isProcessing());
    }
    EXPECT_EQ(services.alerts, std::vector<std::string>(4, "STR_ALERT_SAVE_TRY_AGAIN"));
    // A failed save must not have made the missing folder on its way, not even for the writers
    // that make folders of their own elsewhere.
    EXPECT_FALSE(fs::exists(folder() / "gone"));
}

TEST_F(ZAMDocumentRoadTest, AFailedEngineWriteIsAFailure)
{
    auto document = whiteboard();
    // A good save comes first so that the document is bound to a file. The failure below then has
    // something it could spoil: type, name and the list of recent files.
    document->saveDocument();
    ASSERT_EQ(document->savedFileTypeIndex(), ZAMFileTypeZAM);
    // A target whose name is a folder: the engine cannot put the archive there.
    fs::create_directories(saveFolder() / "blocked.iwb" / "inside");
    document->updateChangeCount(platform::DocumentChangeType::Done);
    platform::Error error;
    EXPECT_FALSE(
        document->saveToURLOfTypeForSaveOperation(saveFolder() / "blocked.iwb", "IWB", ZAMSaveAsOperation, &error));
    // Code 3002 is the general write failure, in contrast to 2001 for a target folder that is
    // missing. It leads to the alert without a particular cause.
    EXPECT_EQ(error.code, 3002);
    EXPECT_EQ(document->savedFileTypeIndex(), ZAMFileTypeZAM);
    EXPECT_EQ(document->displayName(), "Whiteboard0001.zam");
    EXPECT_TRUE(document->isDocumentEdited());
    // Only the first, successful save is in the list. A target that could not be written must not
    // be offered as a recent document.
    EXPECT_EQ(controller.recent.size(), 1u);
    EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_FAILED_SAVE_SCREEN"});
}

// The files of a folder, by name, with their bytes.
std::map<std::string, std::string> folderFiles(const fs::path& folder)
{
    // A map compares names and bytes in one step, so a changed file, a lost file and an extra
    // temporary file all make two snapshots unequal.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = fileText(entry.path());
    return files;
}

// Every format, every step of the write and every cause: the file system's answer is injected where the write
// asks for it (as a process that may write everywhere, permission bits would not stop the test's own writes).
TEST_F(ZAMDocumentRoadTest, AFailedSaveTellsWhyForEveryFormatAndStepAndLeavesTheOldFile)
{
    using Point = base::WritePoint;
    // Ties a readable name to the point where the hook answers with an error, and lists the
    // formats whose write passes that point. Formats that do not pass it must be left out, or the
    // check that the step was reached would fail.
    struct StepCase {
        const char* step;
        Point point;
        std::vector<const char*> types;
    };
    const std::vector<StepCase> steps = {
        {"target, making the new file", Point::Created, {"ZAM", "IWB", "DZV2", "PNG", "PDF"}},
        {"target, writing the new file", Point::Data, {"ZAM", "IWB", "DZV2", "PNG", "PDF"}},
        {"target, flushing the new file", Point::Written, {"ZAM", "IWB", "DZV2", "PNG", "PDF"}},
        // Also a folder made read-only while the file was written.
        {"target, renaming the new file over the old", Point::Linked, {"ZAM", "IWB", "DZV2", "PNG", "PDF"}},
        {"working folder, packing", Point::ArchiveData, {"ZAM", "IWB", "DZV2"}},
    };
    // Groups the system's errors by what the user can do about them. The group, and not the single
    // error number, decides the alert and the document's error code.
    enum Cause { NoSpace, NotWritable, Other };
    struct ErrorCase {
        int error;
        Cause cause;
    };
    const std::vector<ErrorCase> errors = {
        {ENOSPC, NoSpace},
        {EDQUOT, NoSpace},
        {EACCES, NotWritable},
        {EPERM, NotWritable},
        {EROFS, NotWritable},
        // Any other failure of the disk is neither.
        {EIO, Other},
    };
    // The expected keys are written out here and not taken from alertMessageIDForErrorCode, so a
    // wrong entry in the document's table cannot confirm itself.
    const auto alertOf = [](Cause cause) {
        return cause == NoSpace    ? "STR_ALERT_SAVE_DRIVE_NO_SPACE"
            : cause == NotWritable ? "STR_ALERT_SAVE_TRY_AGAIN"
                                   : "STR_ALERT_FAILED_SAVE_SCREEN";
    };
    for (const char* typeName : {"ZAM", "IWB", "DZV2", "PNG", "PDF"}) {
        auto document = whiteboard();
        const fs::path file = saveFolder() / ("lesson." + *ZAMDocument::saveFileExtensionFromTypeName(typeName));
        platform::Error error;
        // Writes the good old file that the failing saves below try to replace. Without it there
        // would be nothing to compare for the promise that the old file stays.
        ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(file, typeName, ZAMSaveAsOperation, &error)) << typeName;
        // Covers the whole folder and not just the target path, because a picture save puts page
        // numbers into its file names and because leftovers under other names have to show as
        // well.
        const std::map<std::string, std::string> before = folderFiles(saveFolder());
        ASSERT_FALSE(before.empty());
        for (const StepCase& step : steps) {
            // The search value is a string_view so that the texts are compared. Two const char
            // pointers would be compared by address, which says nothing about equal literals.
            if (std::find(step.types.begin(), step.types.end(), std::string_view(typeName)) == step.types.end())
                continue;
            for (const ErrorCase& failure : errors) {
                SCOPED_TRACE(std::string(typeName) + ", " + step.step + ", " + std::strerror(failure.error));
                services.alerts.clear();
                // Set again for each failure, so that each round proves on its own that a failed
                // save leaves the document edited.
                document->updateChangeCount(platform::DocumentChangeType::Done);
                error = {};
                bool failed = false;
                // The lambda limits the life of the hook to the one save. Outside it the test's
                // own reading and cleaning meet a file system that answers normally.
                const bool saved = [&] {
                    base::ScopedWriteFaultHook fault([&](Point point, const fs::path& written, std::uintmax_t) {
                        // Files in the working folder can pass the same points as the target file.
                        // The parent folder tells them apart, so an error meant for the target
                        // does not strike an earlier file; packing happens in the working folder
                        // and is let through by its point alone.
                        const bool atTarget = point != Point::ArchiveData && written.parent_path() == saveFolder();
                        if (point != step.point || (point != Point::ArchiveData && !atTarget))
                            return std::error_code();
                        // Remembers that the error was really injected. If a writer no longer
                        // passed the point, the assertion after the save would say so instead of
                        // leaving an unexplained success.
                        failed = true;
                        return std::error_code(failure.error, std::generic_category());
                    });
                    // A plain save over the existing file, in contrast to the first one, which
                    // used the operation for saving under a new name.
                    return document->saveToURLOfTypeForSaveOperation(file, typeName, ZAMSaveOperation, &error);
                }();
                ASSERT_TRUE(failed) << "the write reached the step";
                EXPECT_FALSE(saved);
                EXPECT_EQ(services.alerts, std::vector<std::string> {alertOf(failure.cause)});
                // The PDF writer's own statuses stand for its other failures.
                if (failure.cause != Other || std::string_view(typeName) != "PDF") {
                    // 3001 stands for a full disk, 3000 for a place that cannot be written and
                    // 3002 for the rest, matching the groups of the alert table.
                    EXPECT_EQ(error.code,
                        failure.cause == NoSpace           ? 3001
                            : failure.cause == NotWritable ? 3000
                                                           : 3002)
                        << error.domain;
                }
                EXPECT_TRUE(document->isDocumentEdited());
                // Compared inside EXPECT_TRUE on purpose: EXPECT_EQ would print the bytes of whole
                // packages when it fails.
                EXPECT_TRUE(folderFiles(saveFolder()) == before) << "the old file is unchanged, nothing beside it";
            }
        }
        // The next format starts with an empty folder, so its snapshot holds nothing of the format
        // before.
        for (const auto& entry : fs::directory_iterator(saveFolder()))
            fs::remove_all(entry.path());
    }
}

TEST_F(ZAMDocumentRoadTest, ClosingAnEditedDocumentAsks)
{
    // One row for each button. The first saves and closes, the third closes without saving, and
    // the second keeps the document open and turns the camera flag off. An empty cameraNeedShow
    // means that the flag must not be touched.
    struct Case {
        int answer;
        std::optional<bool> mayClose;
        bool saved;
        std::optional<bool> cameraNeedShow;
    } cases[] = {
        {ZAMAlertFirstButton, true, true, std::nullopt},
        {ZAMAlertThirdButton, true, false, std::nullopt},
        {ZAMAlertSecondButton, false, false, false},
    };
    for (const Case& test : cases) {
        // Starting with an empty folder makes each round use the name Whiteboard0001 again, so the
        // existence of that one file tells whether this round saved.
        fs::remove_all(saveFolder());
        fs::create_directories(saveFolder());
        controller.cameraNeedShow.reset();
        services.answer = test.answer;
        // With mode 3 each close switches to the whiteboard once, whatever the answer is; the
        // count of 3 after three rounds checks this.
        services.mode = 3;
        auto document = whiteboard();
        document->updateChangeCount(platform::DocumentChangeType::Done);
        std::optional<bool> mayClose;
        document->canCloseDocumentWithDelegate([&mayClose](ZAMDocument&, bool close) { mayClose = close; });
        EXPECT_EQ(mayClose, test.mayClose) << test.answer;
        EXPECT_EQ(fs::exists(saveFolder() / "Whiteboard0001.zam"), test.saved) << test.answer;
        EXPECT_EQ(controller.cameraNeedShow, test.cameraNeedShow) << test.answer;
    }
    EXPECT_EQ(services.questions, std::vector<std::int32_t>(3, ZAMDocumentTypeWhiteboard));
    EXPECT_EQ(services.whiteboardSwitches, 3);
    // The flag goes on and off again within each close, also when the user cancels. Six values for
    // three rounds show that it is not left on by any of the answers.
    EXPECT_EQ(services.exits, (std::vector<bool> {true, false, true, false, true, false}));

    // Yes with a save that fails keeps the document open; an unedited document closes unasked.
    services.answer = ZAMAlertFirstButton;
    // The folder is never made, so the save that follows the answer fails, and the close has to be
    // refused or the changes would be lost.
    settings.manager.setWhiteboardFolderPath((folder() / "missing").string());
    auto document = whiteboard();
    document->updateChangeCount(platform::DocumentChangeType::Done);
    std::optional<bool> mayClose;
    document->canCloseDocumentWithDelegate([&mayClose](ZAMDocument&, bool close) { mayClose = close; });
    EXPECT_EQ(mayClose, false);
    // Adding a page through whiteboard() does not count as a change, so this document is unedited
    // and may close without a question. The count stays at 4: three rounds and the one failed
    // save.
    auto clean = whiteboard();
    // The variable still holds false from the close before, so a true afterwards can only come
    // from this callback.
    clean->canCloseDocumentWithDelegate([&mayClose](ZAMDocument&, bool close) { mayClose = close; });
    EXPECT_EQ(mayClose, true);
    EXPECT_EQ(services.questions.size(), 4u);
}

TEST_F(ZAMDocumentRoadTest, AlertTableByCode)
{
    // A null key means that no alert is shown: 0 is success, and 3012 is the wrong password, which
    // has its own window. Several codes share a key, so the table lists codes and not messages.
    const std::pair<long, const char*> table[] = {
        {0, nullptr},
        {3012, nullptr},
        {2001, "STR_ALERT_SAVE_TRY_AGAIN"},
        {2002, "STR_ALERT_SAVE_TRY_AGAIN"},
        {3000, "STR_ALERT_SAVE_TRY_AGAIN"},
        {2003, "STR_ALERT_SAVE_DRIVE_NO_SPACE"},
        {3001, "STR_ALERT_SAVE_DRIVE_NO_SPACE"},
        {3003, "STR_ALERT_CANNOT_OPEN_FILE"},
        {3005, "STR_ALERT_CANNOT_OPEN_FILE"},
        {3008, "STR_ALERT_CANNOT_OPEN_FILE"},
        {3009, "STR_ALERT_IMPORT_FILE_PART_ERROR"},
        {3010, "STR_ALERT_IMPORT_FILE_PART_ERROR"},
        {2000, "STR_ALERT_FAILED_SAVE_SCREEN"},
        {3002, "STR_ALERT_FAILED_SAVE_SCREEN"},
        {3011, "STR_ALERT_FAILED_SAVE_SCREEN"},
        {-20, "STR_ALERT_FAILED_SAVE_SCREEN"},
    };
    // The key is tested before a string is made of it, since building a std::string from a null
    // pointer is undefined.
    for (const auto& [code, key] : table)
        EXPECT_EQ(ZAMDocument::alertMessageIDForErrorCode(code), key ? std::optional<std::string>(key) : std::nullopt)
            << code;
}

// One drawing element of a native content file: its name and attributes.
struct NativeElement {
    std::string name;
    // Sorted by name, so the order in which attributes stand in the file plays no part in a
    // comparison.
    std::map<std::string, std::string> attributes;
};

// The drawing elements of every page of a native content file, in order, with the members of a
// group in its place.
std::vector<std::vector<NativeElement>> nativePages(const std::string& content)
{
    std::vector<std::vector<NativeElement>> pages;
    QXmlStreamReader reader(QString::fromStdString(content));
    while (!reader.atEnd()) {
        // Only start tags are looked at and depth is not tracked. Because of this the members of a
        // group follow each other in the page's list as if the group were not there.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The qualified name keeps the prefix, as in "zam:page"; the plain name would be "page"
        // and match none of the comparisons.
        const std::string name = reader.qualifiedName().toString().toStdString();
        if (name == "zam:page") {
            // A page tag opens a new list, and elements after it go into the last list. Elements
            // before the first page are passed over, as there is no list for them yet.
            pages.emplace_back();
        } else if (name != "zam" && name != "zam:g" && !pages.empty()) {
            NativeElement element {name, {}};
            for (const auto& attribute : reader.attributes())
                element.attributes[attribute.qualifiedName().toString().toStdString()] =
                    attribute.value().toString().toStdString();
            pages.back().push_back(std::move(element));
        }
    }
    // The pages found before an error are still returned. The failed expectation marks the test,
    // and the callers' check of the page count decides whether they go on.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return pages;
}

// What ".dzv2" keeps of native elements: no texts or links; squares and circles come back as
// rectangles and ellipses.
std::vector<NativeElement> carriedByDZV2(std::vector<NativeElement> elements)
{
    std::vector<NativeElement> kept;
    for (auto& element : elements) {
        // Left out of the expected list altogether, so the elements around them must close up in
        // their old order in the file that was read.
        if (element.name == "zam:text" || element.name == "zam:link")
            continue;
        // Asks before it assigns, because the subscript would add the attribute to elements that
        // have none, and expectSameElements would then look for it in vain.
        if (element.attributes.contains("rectangle-type"))
            element.attributes["rectangle-type"] = "rectangle";
        if (element.attributes.contains("ellipse-type"))
            element.attributes["ellipse-type"] = "ellipse";
        kept.push_back(std::move(element));
    }
    return kept;
}

// Two attribute texts are the same when they are equal, ignoring case, with every number taken
// out and the numbers are equal within 0.01.
bool sameNumerically(const std::string& expected, const std::string& actual)
{
    const auto split = [](const std::string& text) {
        // The text is put in lower case before it is split, so colours such as #FF0000 and #ff0000
        // compare as equal.
        testkit::NumbersInText parts = testkit::splitNumbers(QString::fromStdString(text).toLower().toStdString());
        std::vector<double> numbers;
        for (const std::string& number : parts.numbers)
            numbers.push_back(QString::fromStdString(number).toDouble());
        return std::make_pair(std::move(parts.text), numbers);
    };
    const auto [expectedText, expectedNumbers] = split(expected);
    const auto [actualText, actualNumbers] = split(actual);
    // The texts and the number of numbers have to agree first; this also keeps the loop below from
    // reading past the shorter list.
    if (expectedText != actualText || expectedNumbers.size() != actualNumbers.size())
        return false;
    // The tolerance is absolute and applies to each number alone: 120 and 120.005 are equal, 0 and
    // 0.02 are not.
    for (std::size_t i = 0; i < expectedNumbers.size(); ++i)
        if (std::abs(expectedNumbers[i] - actualNumbers[i]) > 0.01)
            return false;
    return true;
}

// Checks in one direction: the attributes of an expected element must be found in the actual one,
// while additional attributes of the actual one are accepted. Its assertions end only this
// function, so the calling test goes on with the next page.
void expectSameElements(
    const std::vector<NativeElement>& expected, const std::vector<NativeElement>& actual, const std::string& where)
{
    // The sizes are asserted before the loop, since both lists are read with the same index.
    ASSERT_EQ(expected.size(), actual.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].name, actual[i].name) << where << " element " << i;
        for (const auto& [key, value] : expected[i].attributes) {
            const auto found = actual[i].attributes.find(key);
            ASSERT_NE(found, actual[i].attributes.end()) << where << " " << expected[i].name << " lacks " << key;
            EXPECT_TRUE(sameNumerically(value, found->second))
                << where << " " << expected[i].name << " " << key << ": \"" << value << "\" read as \"" << found->second
                << "\"";
        }
    }
}

TEST_F(ZAMDocumentRoadTest, ADocumentSavedAsDZV2OpensWithWhatTheFormatCarries)
{
    auto document = whiteboard();
    const auto& pages = document->pages();
    pages[0]->graphics().push_back(
        sampleShape<ZAMRectanglePath>(platform::Rect(100, 50, 200, 100), channelColor(0, 0, 255), true, false, 30));
    pages[0]->graphics().push_back(
        sampleText<ZAMText>(platform::Rect(500, 500, 120, 40), platform::Color::clearColor()));
    // The link and the text before it stand between shapes that the format does carry. Their loss
    // must not change the order of the others: of this page's five objects, three are expected
    // back.
    auto link = sampleText<ZAMLink>(platform::Rect(20, 20, 64, 64), platform::Color::clearColor(), false);
    link->setLinkPath("/home/teacher/slides.pdf");
    pages[0]->graphics().push_back(link);
    // A rectangle with equal sides, which covers the rule that a square comes back as a plain
    // rectangle.
    pages[0]->graphics().push_back(
        sampleShape<ZAMRectanglePath>(platform::Rect(400, 300, 60, 60), channelColor(0, 255, 0), false, true));

    auto second = std::make_shared<ZAMPage>(document.get());
    // The second page holds a picture, a filled shape and a group, so that elements inside a group
    // are checked as well as those directly on the page.
    second->graphics() = {
        std::make_shared<ZAMImage>(samplePicture(64, 32, Qt::darkCyan), document->pageSize()),
        sampleShape<ZAMCirclePath>(platform::Rect(500, 100, 80, 40), channelColor(255, 255, 0), true),
        std::make_shared<ZAMGrouping>(ZAMGraphicList {
            sampleTriangle(platform::Rect(600, 400, 100, 80), true, true),
            sampleStroke({{600, 500}, {700, 520}}, 6, channelColor(0, 0, 0)),
        }),
    };
    document->addPage(second);
    auto third = std::make_shared<ZAMPage>(document.get());
    third->graphics() = {
        sampleTriangle(platform::Rect(50, 50, 100, 80), false, false),
        sampleShape<ZAMCirclePath>(platform::Rect(200, 200, 50, 50), channelColor(255, 0, 0), false, true, 20),
    };
    document->addPage(third);

    const fs::path out = folder() / "lesson.dzv2";
    platform::Error error;
    ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(out, "DZV2", ZAMSaveAsOperation, &error))
        << error.domain << " " << error.code;
    // Saving under a new name binds the document to the ".dzv2" file, although the chooser for
    // saving has no position for that type.
    EXPECT_EQ(document->savedFileTypeIndex(), ZAMFileTypeDZV2);
    EXPECT_EQ(document->displayName(), "lesson.dzv2");
    // The native content the save converted: the same document exported as ".zam" holds it.
    ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(folder() / "lesson.zam", "ZAM", ZAMSaveToOperation, &error));
    const std::vector<std::vector<NativeElement>> saved =
        nativePages(testkit::zipEntryBytes((folder() / "lesson.zam").string(), "data/content.xml"));
    ASSERT_EQ(saved.size(), 3u);

    Opened opened = open(out);
    ASSERT_TRUE(opened.result) << opened.error.code;
    EXPECT_TRUE(services.alerts.empty());
    EXPECT_EQ(opened.document->savedFileTypeIndex(), ZAMFileTypeDZV2);
    EXPECT_EQ(opened.document->pageSize(), document->pageSize());
    ASSERT_EQ(opened.document->countPages(), 3u);
    // The engine imports the file a second time, because the content that the open itself read is
    // no longer there once its conversion has ended.
    const std::vector<std::vector<NativeElement>> read = nativePages(importedContent(out));
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t page = 0; page < saved.size(); ++page) {
        const std::vector<NativeElement> carried = carriedByDZV2(saved[page]);
        expectSameElements(carried, read[page], "page " + std::to_string(page + 1));
        // Counts the opened objects against the flat list, so a group is expected back as its
        // separate members: the second page, with a picture, a circle and a group of two, has
        // four.
        EXPECT_EQ(opened.document->pages()[page]->graphics().size(), carried.size()) << "page " << page + 1;
    }
}

TEST_F(ZAMDocumentRoadTest, APictureSaveWritesOneNumberedFilePerPage)
{
    auto document = whiteboard();
    // An empty second page, which makes the numbering visible and shows that a page without
    // objects still gets its file.
    document->addPage(std::make_shared<ZAMPage>(document.get()));
    // This name is only the pattern: the page number goes between stem and extension, and no file
    // called Lesson0001.png itself is written.
    const fs::path target = saveFolder() / "Lesson0001.png";
    platform::Error error;
    ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(target, "PNG", ZAMSaveAsOperation, &error)) << error.code;
    EXPECT_EQ(folderNames(saveFolder()), (std::vector<std::string> {"Lesson0001-001.png", "Lesson0001-002.png"}));
    const QImage first(QString::fromStdString((saveFolder() / "Lesson0001-001.png").string()));
    ASSERT_EQ(first.size(), QSize(1280, 800));
    // The red stroke of the first page.
    const QRgb stroke = first.pixel(105, 65);
    // The point is the middle of the stroke from (10, 10) to (200, 120): 210 / 2 and 130 / 2. The
    // limits are wide so that smoothing at the edges does not matter, only that the stroke is red
    // and in its place.
    EXPECT_TRUE(qRed(stroke) > 200 && qGreen(stroke) < 60 && qBlue(stroke) < 60) << std::hex << stroke;
    EXPECT_EQ(document->savedFileTypeIndex(), ZAMFileTypePNG);
    EXPECT_TRUE(services.alerts.empty());

    // Into a folder that refuses writing the save stops at the first page with its alert.
    const fs::path locked = folder() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // A process with special rights can write in spite of the permission bits. The failure cannot
    // be brought about then, so this part is left out.
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_FALSE(
            document->saveToURLOfTypeForSaveOperation(locked / "Lesson.png", "PNG", ZAMSaveAsOperation, &error));
        // The error comes from the picture writer, which has a domain of its own; a missing folder
        // is reported under another domain with code 2001.
        EXPECT_EQ(error.domain, "Tavorin save Image");
        EXPECT_EQ(error.code, 3000);
        EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_SAVE_TRY_AGAIN"});
        EXPECT_EQ(document->savedFileTypeIndex(), ZAMFileTypePNG);
    }
    // Gives the rights back, because the temporary folder could otherwise not be cleaned up by a
    // process that obeys them.
    fs::permissions(locked, fs::perms::owner_all);
}

// The capture subsystem with a desktop and a camera window of plain colours.
class CameraPrintServices : public ZAMPrintServices, public ZAMCameraWindowControlling {
public:
    // A single colour makes each source recognisable from one pixel, and the fill is needed since
    // a new QImage has undefined contents.
    static QImage plain(int width, int height, QRgb colour)
    {
        QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(colour);
        return bitmap;
    }
    // Has the size of the annotation page in the test, so that positions on the desktop and on the
    // page agree without scaling.
    platform::Rect targetFrame() const override { return platform::Rect(0, 0, 640, 400); }
    int currentZAMMode() const override { return 0; }
    bool isFullscreen() const override { return false; }
    std::optional<platform::Image> screenCapture(int) override { return std::nullopt; }
    // Answers one kind of capture only. If the document asked for another kind, it would get no
    // picture and the checks of the background would fail.
    std::vector<platform::Image> screenCaptures(int type) override
    {
        if (type != kCaptureDesktopWithoutCanvas)
            return {};
        return {platform::Image(plain(640, 400, kDesktop))};
    }
    // Gives the same green picture for whatever window is asked for, which is enough because the
    // camera window is the only one these services report.
    std::optional<platform::Image> windowCapture(const ZAMPrintWindow&) override
    {
        return platform::Image(plain(100, 80, kCamera));
    }
    double windowUppderShadowHeight(const ZAMPrintWindow&) const override { return 0; }
    std::optional<ZAMPrintWindow> spotlightWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> shadeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> loupeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> cameraLoupeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> cameraWindow() const override
    {
        // The rectangle is measured from the bottom of the desktop, as the test's calculation
        // shows: its lower edge is at 100 and its height is 80.
        return ZAMPrintWindow {5, platform::Rect(200, 100, 100, 80), true};
    }
    std::optional<platform::Rect> cameraAnnotationWindowRect() const override { return std::nullopt; }

    bool isShowWindow() const override { return true; }
    bool isShowFullScreenWindow() const override { return false; }
    ZAMEditWindowControlling* annotationWindowController() const override { return nullptr; }

    // qRgb sets the alpha to full, so these values can be compared directly with pixels read from
    // the saved picture.
    static constexpr QRgb kDesktop = qRgb(0, 0, 200);
    static constexpr QRgb kCamera = qRgb(0, 160, 0);
};

TEST_F(ZAMDocumentRoadTest, AnAnnotationSavesTheDesktopWithTheCameraAsItsBackground)
{
    CameraPrintServices capture;
    // Both pointers lead to a local object, so they are taken back further down, before the first
    // assertion that could leave the test.
    ZAMPrintServices::setShared(&capture);
    ZAMCameraWindowControlling::setSharedWindowController(&capture);
    auto document = whiteboard();
    document->setDocType(ZAMDocumentTypeAnnotation);
    document->setPageSizePageType(0, platform::Size(640, 400));
    // The pictures have to be taken before the save, which uses them as the page's background, and
    // are released after it. The order of these three calls is part of what the test shows.
    document->createImagesForPrint();
    platform::Error error;
    // The result is kept and asserted only after the clean-up, since a failed ASSERT returns from
    // the test at once and would leave the shared pointers set.
    const bool saved =
        document->saveToURLOfTypeForSaveOperation(folder() / "desk.zam", "ZAM", ZAMSaveAsOperation, &error);
    document->deleteImagesForPrint();
    ZAMCameraWindowControlling::setSharedWindowController(nullptr);
    ZAMPrintServices::setShared(nullptr);
    ASSERT_TRUE(saved) << error.code;

    // The page's background during the write was the desktop with the camera window drawn in at
    // its place on the page (y flipped: 400 - 100 - 80 = 220).
    const fs::path desk = folder() / "desk.zam";
    const std::string content = testkit::zipEntryBytes(desk.string(), "data/content.xml");
    // The attribute holds a path that starts with "./" and counts from the data folder of the
    // package, so the two characters are cut off and "data/" is put in front.
    const std::string picture = testkit::attributeText(content, "bg-image");
    ASSERT_TRUE(picture.starts_with("./") && picture.size() > 2) << content;
    const std::string pictureBytes = testkit::zipEntryBytes(desk.string(), "data/" + picture.substr(2));
    const QImage background =
        QImage::fromData(reinterpret_cast<const uchar*>(pictureBytes.data()), static_cast<int>(pictureBytes.size()));
    ASSERT_EQ(background.size(), QSize(640, 400));
    EXPECT_EQ(background.pixel(10, 10), 0xff000000u | CameraPrintServices::kDesktop);
    // The camera covers x from 200 to 299 and y from 220 to 299 on the page, and this is its
    // middle. Without the flip it would lie at y 100 to 179, and this pixel would show the
    // desktop.
    EXPECT_EQ(background.pixel(250, 260), 0xff000000u | CameraPrintServices::kCamera);
    // Ten pixels above the camera's upper edge at 220, so the desktop must show here; this catches
    // a camera picture that is placed too high or drawn too large.
    EXPECT_EQ(background.pixel(250, 210), 0xff000000u | CameraPrintServices::kDesktop);
    // Afterwards the page has no picture background.
    EXPECT_EQ(document->pages()[0]->backgroundType(), 0);
    EXPECT_FALSE(document->pages()[0]->backgroundImages());
}

// A progress window without a window: keeps every rate it is shown.
class RecordingProgressLoop : public ZAMProgressLoop {
public:
    std::vector<double> shown;

protected:
    // Does not call the base class, so the rates are only collected and no window is brought up to
    // date.
    void showProgressRate(double rate) override { shown.push_back(rate); }
};

TEST_F(ZAMDocumentRoadTest, ProgressOfALargeSaveReachesTheWindowThinnedOutAndEndsAtOne)
{
    auto document = whiteboard();
    // Thousands of progress units, each reported by the writer.
    for (int index = 0; index < 3000; ++index) {
        // The remainder keeps the strokes on the page: x runs from 10 to 1009, and the widest
        // point lies 30 further, at 1039 of 1280.
        const double x = 10 + index % 1000;
        document->pages()[0]->graphics().push_back(
            sampleStroke({{x, 20}, {x + 30, 60}, {x + 5, 90}}, 3, channelColor(0, 0, 255)));
    }
    std::shared_ptr<RecordingProgressLoop> window;
    // The lambda also stores the window in the test's variable. The document gives up its window
    // when the save ends, and the recorded rates would be lost with it.
    ZAMDocument::setProgressWindowFactory([&window] {
        window = std::make_shared<RecordingProgressLoop>();
        return window;
    });
    platform::Error error;
    // The time is needed for the limit at the end, which allows more reports the longer the save
    // takes; a fixed number would fail on a slow machine.
    const auto begin = std::chrono::steady_clock::now();
    const bool saved =
        document->saveToURLOfTypeForSaveOperation(folder() / "large.zam", "ZAM", ZAMSaveAsOperation, &error);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
    // The factory refers to a local variable and is therefore removed before any assertion can end
    // the test.
    ZAMDocument::setProgressWindowFactory(nullptr);
    ASSERT_TRUE(saved) << error.code;
    ASSERT_TRUE(window);

    // The window starts at 0 and moves forward only, to 1.
    ASSERT_GE(window->shown.size(), 2u);
    EXPECT_EQ(window->shown.front(), 0.0);
    EXPECT_EQ(window->shown.back(), 1.0);
    // Equal neighbours pass this check as well, so the window may be told the same rate twice but
    // not a smaller one.
    EXPECT_TRUE(std::is_sorted(window->shown.begin(), window->shown.end()));
    // Far fewer than the 3002 reports: a few at once, then about 30 a second.
    EXPECT_LE(static_cast<double>(window->shown.size()),
        2 + ZAMProgressRelay::kBurst + ZAMProgressRelay::kReportsPerSecond * seconds.count());
}

// A progress window that draws whenever the save reports progress to the main thread.
class DrawingProgressLoop : public ZAMProgressLoop {
public:
    // May be empty, and showProgressRate then does nothing. The test fills it in after making the
    // window, so that the function can refer to the groups of the test.
    std::function<void()> draw;

protected:
    void showProgressRate(double) override
    {
        if (draw)
            draw();
    }
};

// The writer walks the page's merged group on the save thread while the main thread, behind the
// progress window, goes on drawing on it: strokes added on top share the group's children, and
// strokes undone give their place back. The file holds the group as it was when the save began.
TEST_F(ZAMDocumentRoadTest, DrawingOnAGroupWhileItIsSavedLeavesTheSavedGroupAsItWas)
{
    auto document = whiteboard();
    const auto strokeAt = [](int index) {
        const double x = 10 + index % 1000;
        return sampleStroke({{x, 20}, {x + 30, 60}, {x + 5, 90}}, 3, channelColor(0, 0, 255));
    };
    // This list grows together with the group and later serves as the expected contents,
    // independent of what the group itself reports.
    ZAMGraphicList strokes {strokeAt(0)};
    auto saved = std::make_shared<ZAMGrouping>(strokes);
    for (int index = 1; index < 3000; ++index) {
        strokes.push_back(strokeAt(index));
        // Adding gives back a new group and leaves the one it was called on as it is. The variable
        // moves on to the newest group, which holds all 3000 strokes at the end.
        saved = saved->groupingByAdding(strokes.back());
    }
    document->pages()[0]->graphics().push_back(saved);
    // Starts as the very group that is being saved, so the first stroke added during the save has
    // to deal with children shared with the writer.
    std::shared_ptr<ZAMGrouping> drawn = saved;
    int draws = 0;
    auto window = std::make_shared<DrawingProgressLoop>();
    window->draw = [&] {
        ++draws;
        for (int index = 0; index < 50; ++index) {
            // Adds a stroke and lets the new group go at once, which is what an undo does. The
            // next line adds to the same group again and so takes the place just given back; only
            // that second stroke stays.
            std::shared_ptr<ZAMGrouping> undone = drawn->groupingByAdding(strokeAt(index));
            undone.reset();
            drawn = drawn->groupingByAdding(strokeAt(index + 1));
        }
    };
    ZAMDocument::setProgressWindowFactory([&window] { return window; });
    platform::Error error;
    const bool wrote =
        document->saveToURLOfTypeForSaveOperation(folder() / "drawn.zam", "ZAM", ZAMSaveAsOperation, &error);
    ZAMDocument::setProgressWindowFactory(nullptr);
    ASSERT_TRUE(wrote) << error.code;
    // If the save reported no progress, nothing was drawn meanwhile and the checks below would
    // prove nothing.
    ASSERT_GT(draws, 0);

    EXPECT_EQ(saved->childGraphics(), strokes);
    // Each call of draw leaves 50 strokes behind, because the undone ones do not count. With 2
    // calls the group would have 3000 + 100.
    EXPECT_EQ(drawn->childGraphics().size(), strokes.size() + 50 * static_cast<std::size_t>(draws));
    const std::string content = testkit::zipEntryBytes((folder() / "drawn.zam").string(), "data/content.xml");
    std::size_t polylines = 0;
    // The search goes on one character after the last hit, so each start tag is counted once. End
    // tags begin with "</" and are not matched.
    for (std::size_t at = content.find("<zam:polyline"); at != std::string::npos;
         at = content.find("<zam:polyline", at + 1))
        ++polylines;
    // The group's strokes and the one the page started with.
    EXPECT_EQ(polylines, strokes.size() + 1);
}

// --- Opening -------------------------------------------------------------------------------------------

TEST_F(ZAMDocumentRoadTest, OpeningAnArchiveBuildsThePagesBehindTheProgressWindow)
{
    auto document = whiteboard();
    document->saveDocument();
    const fs::path file = saveFolder() / "Whiteboard0001.zam";
    Opened opened = open(file);
    EXPECT_TRUE(opened.result);
    // Was noted from inside the modal loop, while the line below sees the state afterwards: the
    // window was there during the read and is released when the read ends.
    EXPECT_TRUE(opened.progressShown);
    EXPECT_EQ(opened.document->progressWindow(), nullptr);
    expectSameContent(*document, *opened.document);
    EXPECT_FALSE(opened.document->isInvalidFile());
    EXPECT_FALSE(opened.document->isDocumentEdited());
    EXPECT_EQ(opened.document->savedFileTypeIndex(), ZAMFileTypeZAM);
    // The bound location is stored without the extension; the type index beside it says which
    // format it is.
    EXPECT_EQ(opened.document->savedFileURL(), saveFolder() / "Whiteboard0001");
    EXPECT_TRUE(services.alerts.empty());
}

TEST_F(ZAMDocumentRoadTest, AWrongPasswordBringsThePromptInsteadOfAnAlert)
{
    const std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"1280pt\" height=\"800pt\"><defs></defs>"
        "<g><path d=\"M 0 0 L 10 10\" "
        "style=\"fill:none;stroke:rgb(0%,0%,0%);stroke-opacity:1;stroke-width:1\"/></g></svg>\n";
    const fs::path file = folder() / "locked.dzv";
    // The page is the only entry and is encrypted, so reading any content at all needs the
    // password.
    testkit::ZipBuilder().addFile("page_001.svg", page, {true, "Passw0rd"}).writeTo(file.string());

    // No password has been entered yet. This is treated like a wrong one, with code 3012, and
    // brings up the password window.
    Opened first = open(file);
    EXPECT_FALSE(first.result);
    EXPECT_TRUE(first.progressShown);
    EXPECT_EQ(first.error.code, 3012);
    EXPECT_EQ(first.error.domain, "ConvertFromZAMFormat");
    EXPECT_EQ(controller.passwordPrompts, 1);
    EXPECT_TRUE(services.alerts.empty());
    // A document that was not read must not be bound to the file, or a later save could write an
    // empty document over it.
    EXPECT_FALSE(first.document->savedFileURL());

    // The third wrong password ends the prompts, still without an alert.
    controller.password = "wrong";
    controller.passwordCount = 3;
    Opened third = open(file);
    EXPECT_EQ(third.error.code, 3012);
    // Still 1 from the first open, so this open did not prompt again. The fakes count over the
    // whole test.
    EXPECT_EQ(controller.passwordPrompts, 1);
    EXPECT_TRUE(services.alerts.empty());

    // The count of entries is still 3. It limits the prompts only and must not lock out the right
    // password.
    controller.password = "Passw0rd";
    Opened right = open(file);
    EXPECT_TRUE(right.result);
    EXPECT_EQ(right.document->countPages(), 1u);
    EXPECT_FALSE(right.document->pages()[0]->graphics().empty());
    EXPECT_EQ(right.document->savedFileTypeIndex(), ZAMFileTypeDZV);
}

TEST_F(ZAMDocumentRoadTest, AFileThatCannotBeReadIsNotBoundAndLeavesNoStaleContent)
{
    // A successful open leaves its content in the native folder.
    auto document = whiteboard();
    document->saveDocument();
    ASSERT_TRUE(open(saveFolder() / "Whiteboard0001.zam").result);

    // The document made before has left usable content behind. If it were picked up for the
    // missing file, pages would appear here, which is why the page count is checked to be 0.
    Opened missing = open(folder() / "missing.zam");
    EXPECT_FALSE(missing.result);
    EXPECT_TRUE(missing.progressShown);
    EXPECT_EQ(missing.error.code, 3006);
    EXPECT_EQ(missing.document->countPages(), 0u);
    EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_CANNOT_OPEN_FILE"});
    EXPECT_TRUE(missing.document->isInvalidFile());
    EXPECT_FALSE(missing.document->savedFileURL());
    // The failed open leaves the document without a type and a location, the same state as a
    // document that has never been saved.
    EXPECT_EQ(missing.document->savedFileTypeIndex(), ZAMFileTypeNone);

    // A package without native content.
    testkit::ZipBuilder().addFile("data/images/a.png", "a").writeTo((folder() / "empty.zam").string());
    // A proper package with a picture but without data/content.xml, so the failure comes from the
    // missing content and not from a damaged archive.
    Opened empty = open(folder() / "empty.zam");
    EXPECT_FALSE(empty.result);
    EXPECT_EQ(services.alerts.size(), 2u);
    EXPECT_EQ(services.alerts.back(), "STR_ALERT_CANNOT_OPEN_FILE");
}

// An archive's content is checked by its reading alone: a text broken anywhere, also after every page, fails
// the open with the syntax error, keeps no page and brings the alert that the file cannot be opened.
TEST_F(ZAMDocumentRoadTest, ABrokenArchiveContentFailsWholeWithTheSyntaxError)
{
    // With the page it starts with and the three added here the document has four, so that a fault
    // in a later page stands behind pages that read well.
    auto saved = whiteboard();
    for (int page = 0; page < 3; ++page) {
        auto extra = std::make_shared<ZAMPage>(saved.get());
        extra->graphics().push_back(sampleStroke({{20, 20}, {300, 200}}, 2, channelColor(0, 0, 255)));
        saved->addPage(extra);
    }
    saved->saveDocument();
    const std::string content =
        testkit::zipEntryBytes((saveFolder() / "Whiteboard0001.zam").string(), "data/content.xml");
    // The blank in the search text matters: it finds the root element, whereas "<zam" alone would
    // also match "<zam:page".
    const std::size_t root = content.find("<zam ");
    // Looks for the first page tag after the end of the first page, and so gives the place between
    // page one and page two.
    const std::size_t secondPage = content.find("<zam:page", content.find("</zam:page>"));
    ASSERT_NE(root, std::string::npos);
    ASSERT_NE(secondPage, std::string::npos);
    // The first case cuts off exactly these 6 characters to put another end tag there, so the text
    // must end with them and with no line break after them.
    ASSERT_EQ(content.substr(content.size() - 6), "</zam>");
    // The cases put the fault before the root, between pages, inside a tag or after the last page.
    // "A page cut short" keeps 12 characters from the start of the second page's tag, and
    // "<zam:page" takes 9 of them, so the text breaks off within the tag.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a wrong end tag after every page", content.substr(0, content.size() - 6) + "</zom>"},
        {"a second root", content + "<zam/>"},
        {"an entity declared", content.substr(0, root) + "<!DOCTYPE zam [<!ENTITY e \"x\">]>" + content.substr(root)},
        {"a byte that is no UTF-8 in a page",
            content.substr(0, secondPage) + "<zam:g a=\"\xff\"/>" + content.substr(secondPage)},
        {"a page cut short", content.substr(0, secondPage + 12) + "</zam>"},
        {"a control character in a page",
            content.substr(0, secondPage) + "<zam:g a=\"\x01\"/>" + content.substr(secondPage)},
        {"an external entity",
            content.substr(0, root) + "<!DOCTYPE zam [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>" +
                content.substr(root, secondPage - root) + "<zam:g a=\"&x;\"/>" + content.substr(secondPage)},
    };
    std::size_t alerts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder() / "broken.zam";
        testkit::ZipBuilder().addFile("data/content.xml", c.text).writeTo(file.string());
        const Opened broken = open(file);
        EXPECT_FALSE(broken.result);
        EXPECT_EQ(broken.error.code, ZAMFormatConverter::SyntaxError) << broken.error.description;
        // The pages in front of the fault were well formed, so a reader that hands over pages as
        // it goes would leave some here. The content counts as a whole or not at all.
        EXPECT_EQ(broken.document->countPages(), 0u);
        // The expected number goes up with each case, so a case that brings two alerts or none is
        // caught in its own round.
        ASSERT_EQ(services.alerts.size(), ++alerts);
        EXPECT_EQ(services.alerts.back(), "STR_ALERT_CANNOT_OPEN_FILE");
    }
}

TEST_F(ZAMDocumentRoadTest, AfterAPartialReadTheFirstSaveAsks)
{
    // A rectangle without usable bounds is dropped: the file is read partly.
    auto saved = whiteboard();
    saved->saveDocument();
    std::string content = testkit::zipEntryBytes((saveFolder() / "Whiteboard0001.zam").string(), "data/content.xml");
    // Finds the end of the first page's start tag, so that the rectangle is put in as the page's
    // first child.
    const std::size_t page = content.find('>', content.find("<zam:page"));
    ASSERT_NE(page, std::string::npos);
    content.insert(page + 1, "<zam:rectangle x=\"40000\"/>");
    const fs::path file = folder() / "partial.zam";
    testkit::ZipBuilder().addFile("data/content.xml", content).writeTo(file.string());
    const std::string original = fileText(file);

    Opened partial = open(file);
    // A partial read is a success that carries an error: the result is true, the pages are there,
    // and the code 3010 only brings the notice.
    ASSERT_EQ(partial.error.code, 3010);
    EXPECT_TRUE(partial.result);
    EXPECT_GT(partial.document->countPages(), 0u);
    EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_IMPORT_FILE_PART_ERROR"});
    // Not bound on purpose of the rule tested here: a save straight into the file would remove
    // from it what could not be read. The name is still shown.
    EXPECT_FALSE(partial.document->savedFileURL());
    EXPECT_EQ(partial.document->displayName(), "partial.zam");

    settings.manager.setCheckWhenSaving(0);
    // Cancelling shows two things at once: the panel did appear for a document that has a name,
    // and without an answer the file keeps its bytes.
    panel.cancel = true;
    partial.document->saveDocument();
    EXPECT_EQ(panel.panels, 1);
    EXPECT_EQ(fileText(file), original);
}

TEST_F(ZAMDocumentRoadTest, AThousandPagesOpenNineHundredNinetyNineWithThePartialReadAlert)
{
    auto saved = whiteboard();
    saved->saveDocument();
    std::string content = testkit::zipEntryBytes((saveFolder() / "Whiteboard0001.zam").string(), "data/content.xml");
    const std::size_t start = content.find("<zam:page");
    const std::size_t end = content.rfind("</zam>");
    ASSERT_NE(start, std::string::npos);
    // The text between the first page tag and the end of the root is taken as one page. That holds
    // only for a document with a single page, so it is checked before the text is repeated.
    ASSERT_EQ(saved->countPages(), 1u);
    const std::string page = content.substr(start, end - start);
    std::string pages;
    for (int i = 0; i < 1000; ++i)
        pages += page;
    content.replace(start, end - start, pages);
    const fs::path file = folder() / "thousand.zam";
    testkit::ZipBuilder().addFile("data/content.xml", content).writeTo(file.string());

    Opened opened = open(file);
    EXPECT_TRUE(opened.result);
    EXPECT_EQ(opened.error.code, 3010);
    // One page more than the limit is enough to show it: the first 999 are kept, and the rest is
    // reported as a partial read and not as a failure.
    EXPECT_EQ(opened.document->countPages(), 999u);
    EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_IMPORT_FILE_PART_ERROR"});
    // Bound to no file: a save asks for a place instead of writing 999 pages over the 1000.
    EXPECT_FALSE(opened.document->savedFileURL());
}

TEST_F(ZAMDocumentRoadTest, DestroyingADocumentRemovesOnlyItsOwnIdleTools)
{
    auto first = whiteboard();
    // Starting the engine makes this document's tools the shared ones, and the same call on the
    // second document replaces them.
    first->oxmEngineInit();
    const auto firstTools = COXMTools::sharedTool();
    auto second = whiteboard();
    second->oxmEngineInit();
    ASSERT_NE(COXMTools::sharedTool(), firstTools);
    // The shared tools belong to the second document by now. The first one has to notice that they
    // are not its own and leave them in place.
    first.reset();
    EXPECT_NE(COXMTools::sharedTool(), nullptr);
    second.reset();
    EXPECT_EQ(COXMTools::sharedTool(), nullptr);
}

// --- End to end ------------------------------------------------------------------------------------------

// The sample document without what the archive leaves out: links, videos and line styles.
std::shared_ptr<ZAMDocument> archivableSample()
{
    auto document = sampleDocument();
    for (const auto& page : document->pages()) {
        auto& graphics = page->graphics();
        // The cast also matches classes derived from ZAMLink, so they are removed with it. The
        // erase is needed because remove_if only moves the kept objects to the front.
        graphics.erase(std::remove_if(graphics.begin(), graphics.end(),
                           [](const auto& graphic) { return dynamic_cast<ZAMLink*>(graphic.get()) != nullptr; }),
            graphics.end());
        for (const auto& graphic : graphics) {
            // The styles are cleared before the save, so the document compared afterwards is the
            // same as the one written, and the comparison does not trip over what the format
            // drops.
            graphic->setStrokeDasharray(std::nullopt);
            graphic->setStrokeLinecap(std::nullopt);
            graphic->setStrokeLineshapeStart(std::nullopt);
            graphic->setStrokeLineshapeEnd(std::nullopt);
        }
    }
    return document;
}

TEST_F(ZAMDocumentRoadTest, ADocumentSavedAsArchiveOpensWithTheSameContent)
{
    auto document = whiteboard(archivableSample());
    const fs::path out = folder() / "out.zam";
    platform::Error error;
    ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(out, "ZAM", ZAMSaveAsOperation, &error))
        << error.domain << " " << error.code;

    const std::vector<std::string> entries = testkit::zipEntryNames(out.string());
    ASSERT_FALSE(entries.empty());
    // Finding the text at position 0 means that the name starts with it. An entry outside the data
    // folder would not belong to this format.
    for (const std::string& entry : entries)
        EXPECT_EQ(entry.rfind("data/", 0), 0u) << entry;

    Opened opened = open(out);
    ASSERT_TRUE(opened.result) << opened.error.code;
    expectSameContent(*document, *opened.document);
    // Only pictures that the content refers to were packed.
    const std::string content = testkit::zipEntryBytes(out.string(), "data/content.xml");
    for (const std::string& entry : entries) {
        // Names ending in a slash are folders and are passed over. The first 5 characters,
        // "data/", are cut off because the content names its pictures from that folder:
        // "data/images/a.png" is looked for as "images/a.png".
        if (entry.rfind("data/images/", 0) == 0 && entry.back() != '/') {
            EXPECT_NE(content.find(entry.substr(5)), std::string::npos) << entry;
        }
    }
}

TEST_F(ZAMDocumentRoadTest, ADocumentSavedAsIWBOpensWithWhatTheFormatCarries)
{
    auto document = whiteboard();
    document->pages()[0]->graphics().push_back(
        sampleShape<ZAMRectanglePath>(platform::Rect(100, 100, 200, 120), channelColor(0, 0, 255), true));
    const fs::path out = folder() / "out.iwb";
    platform::Error error;
    ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(out, "IWB", ZAMSaveAsOperation, &error)) << error.code;
    const std::vector<std::string> entries = testkit::zipEntryNames(out.string());
    // In this format the content stands at the top of the package and not in a data folder as in
    // ".zam".
    EXPECT_NE(std::find(entries.begin(), entries.end(), "content.xml"), entries.end());

    Opened opened = open(out);
    ASSERT_TRUE(opened.result) << opened.error.code;
    ASSERT_EQ(opened.document->countPages(), 1u);
    const auto& graphics = opened.document->pages()[0]->graphics();
    // The order is checked together with the kinds: the stroke from whiteboard() comes first as a
    // path, then the rectangle added above.
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_NE(dynamic_cast<ZAMBezierPath*>(graphics[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ZAMRectanglePath*>(graphics[1].get()), nullptr);
    // The format carries the outline's outer edge: the bounds grow by the stroke width.
    const platform::Rect bounds = graphics[1]->bounds();
    // The rectangle from (100, 100) with 200 x 120 has its middle at (200, 160). Growth on all
    // sides keeps the middle, so it can be compared exactly while the size gets a tolerance.
    EXPECT_DOUBLE_EQ(bounds.origin.x + bounds.size.width / 2, 200);
    EXPECT_DOUBLE_EQ(bounds.origin.y + bounds.size.height / 2, 160);
    // Allows a width from about 200 to 206, so the bounds may grow by up to 6 but must not become
    // smaller than they were.
    EXPECT_NEAR(bounds.size.width, 203, 3.01);
    EXPECT_NEAR(bounds.size.height, 123, 3.01);
}

// --- Working folders of their own, and saves that check what they wrote ------------------------------

// Pages whose first object, a square, stands at x = `mark` + the page's number (its middle 5 further): the
// pages of one process's document told apart from any other's.
void fillMarkedPages(ZAMDocument& document, int mark, int pages)
{
    // Pages are added to those the document already has, and nothing is removed. A later call with
    // another mark therefore changes the contents, which the test with damaged packages uses.
    document.setPageSizePageType(0, platform::Size(1280, 800));
    for (int number = 1; number <= pages; ++number) {
        auto page = std::make_shared<ZAMPage>(&document);
        page->graphics().push_back(sampleShape<ZAMRectanglePath>(
            platform::Rect(mark + number, 40, 10, 10), channelColor(0, 0, 255), true, false, 2));
        // The end of the stroke moves by one with each page, so that pages differ in their second
        // object too.
        page->graphics().push_back(sampleStroke({{20, 300}, {600, 320.0 + number}}, 3, channelColor(255, 0, 0)));
        document.addPage(page);
    }
}

// What differs between the marked pages of `document` and those `mark` and `pages` make; empty when none.
std::string differenceFromMarkedPages(const ZAMDocument& document, int mark, int pages)
{
    // The count comes first, since the loop below reads pages by number and needs them to exist.
    if (document.countPages() != static_cast<std::uint64_t>(pages))
        return std::to_string(document.countPages()) + " pages instead of " + std::to_string(pages);
    // For mark 100 the square of page 3 starts at 103, is 10 wide and has its middle at 108.
    // Neighbouring pages are 1 apart, so a tolerance of 0.5 still tells them from each other.
    for (int number = 1; number <= pages; ++number) {
        const auto& graphics = document.pages()[static_cast<std::size_t>(number - 1)]->graphics();
        // The square's middle: formats that widen its bounds by the line keep that.
        if (graphics.size() != 2 || std::abs(graphics[0]->bounds().midX() - (mark + number + 5)) > 0.5)
            return "page " + std::to_string(number) + " is not this document's: " + std::to_string(graphics.size()) +
                " objects, the first about x " +
                (graphics.empty() ? "-" : std::to_string(graphics[0]->bounds().midX()));
    }
    return {};
}

// The process side of TwoProcessesSaveAndOpenTheirOwnDocumentsSideBySide, run only as its child: rounds of
// saving a document of its own as ".zam" or ".iwb" and opening it again, in the temporary folder that it shares
// with the other child.
TEST_F(ZAMDocumentRoadTest, DISABLED_SavesAndOpensItsOwnDocumentsRoundAfterRound)
{
    // Both values come from the parent test through the environment. Run by hand without them, the
    // test stops at the assertion below.
    const char* shared = std::getenv("QUILLAN_SIDE_BY_SIDE_FOLDER");
    const char* markText = std::getenv("QUILLAN_SIDE_BY_SIDE_MARK");
    ASSERT_TRUE(shared && markText);
    ::setenv("TMPDIR", shared, 1);
    const int mark = std::atoi(markText);
    // ".dzv2" draws a background picture for every page: it takes long enough to be left out.
    const std::vector<std::pair<const char*, const char*>> types {{"ZAM", "zam"}, {"IWB", "iwb"}};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Even rounds save ".zam" and odd rounds ".iwb", so each process switches between the two
        // writers while the other one works.
        const auto& [typeName, extension] = types[static_cast<std::size_t>(round) % types.size()];
        // The two processes and successive rounds get different page counts: mark 100 gives 10 to
        // 14 pages and mark 700 gives 8 to 12. Content taken from a wrong round often shows by the
        // count alone.
        const int pages = 8 + mark % 7 + round % 5;
        auto document = std::make_shared<ZAMDocument>();
        document->setDocType(ZAMDocumentTypeWhiteboard);
        fillMarkedPages(*document, mark, pages);
        whiteboard(document);
        // Mark and round make the file name unique in the shared folder, so the processes can meet
        // only in the working folders and not in the files they save.
        const fs::path file =
            fs::path(shared) / ("side-" + std::to_string(mark) + "-" + std::to_string(round) + "." + extension);
        platform::Error error;
        ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(file, typeName, ZAMSaveAsOperation, &error))
            << error.domain << " " << error.code << " " << error.description;

        Opened opened = open(file);
        ASSERT_TRUE(opened.result) << opened.error.code << " " << opened.error.description;
        EXPECT_EQ(differenceFromMarkedPages(*opened.document, mark, pages), "");
        // The folders of both conversions went when they ended.
        EXPECT_TRUE(fs::is_empty(platform::processWorkingDirectory(nullptr)));
    }
    EXPECT_TRUE(services.alerts.empty());
}

TEST_F(ZAMDocumentRoadTest, TwoProcessesSaveAndOpenTheirOwnDocumentsSideBySide)
{
    // Both share one temporary folder, as two programs of one user do.
    const fs::path shared = folder() / "shared";
    fs::create_directories(shared);
    // The test starts its own program again, found through the link that Linux keeps for the
    // running process, so no path has to be passed in.
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    std::vector<pid_t> children;
    // The marks are far enough apart that no square of one document can stand where one of the
    // other does: 101 to 114 against 701 to 712.
    for (const int mark : {100, 700}) {
        const std::string log = (shared / ("child-" + std::to_string(mark) + ".log")).string();
        // The child runs its one test whatever shard or filter this program was given.
        const std::string command = "unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX GTEST_FILTER GTEST_OUTPUT; "
                                    "QUILLAN_SIDE_BY_SIDE_FOLDER=" +
            testkit::shellQuote(shared.string()) + " QUILLAN_SIDE_BY_SIDE_MARK=" + std::to_string(mark) + " exec " +
            testkit::shellQuote(program) +
            " --gtest_also_run_disabled_tests"
            " --gtest_filter=ZAMDocumentRoadTest.DISABLED_SavesAndOpensItsOwnDocumentsRoundAfterRound >" +
            testkit::shellQuote(log) + " 2>&1";
        // The child does nothing but start the shell. If that fails it leaves by _exit with 127,
        // so it does not run on through the rest of this test program or its exit handlers.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Both children are started before the first is waited for; waiting inside this loop would
        // run them one after the other and test nothing.
        children.push_back(child);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
        // The children are stored in the order of the marks, so index 0 belongs to 100 and index 1
        // to 700.
        const std::string log = fileText(shared / ("child-" + std::to_string(i == 0 ? 100 : 700) + ".log"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        // The exit status alone is not enough: a run whose filter finds no test can also end with
        // 0. The line in the log proves that the one test ran and passed.
        EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
    }
    // Each process removed its working folder when it ended.
    for (const auto& entry : fs::directory_iterator(platform::privateTemporaryDirectoryIn(shared, nullptr)))
        ADD_FAILURE() << "left behind: " << entry.path().filename();
}

TEST_F(ZAMDocumentRoadTest, ASaveWhosePackageComesOutWrongFailsAndLeavesTheFileAsItWas)
{
    // Pairs a name for the trace with a function that damages the finished package in place,
    // before it becomes the target file.
    struct Corruption {
        const char* label;
        std::function<void(const fs::path&)> corrupt;
    };
    const std::vector<Corruption> corruptions {
        {"cut in half", [](const fs::path& package) { fs::resize_file(package, fs::file_size(package) / 2); }},
        {"one byte of data changed",
            [](const fs::path& package) {
                // In the middle of the data of the entry with the most data.
                std::uint64_t middle = 0;
                // Picks the largest entry by its packed size, so the changed byte surely lies in
                // data and not in the small headers between entries.
                std::uint64_t largest = 0;
                unzFile archive = unzOpen64(package.c_str());
                for (int at = unzGoToFirstFile(archive); at == UNZ_OK; at = unzGoToNextFile(archive)) {
                    unz_file_info64 info {};
                    unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
                    // The last argument opens the entry raw, without unpacking it. It has to be
                    // open for the stream position to be known; half of its packed length further
                    // is the middle of its data.
                    if (info.compressed_size > largest && unzOpenCurrentFile2(archive, nullptr, nullptr, 1) == UNZ_OK) {
                        largest = info.compressed_size;
                        middle = unzGetCurrentFileZStreamPos64(archive) + largest / 2;
                        unzCloseCurrentFile(archive);
                    }
                }
                unzClose(archive);
                ASSERT_GT(largest, 0u);
                std::fstream file(package, std::ios::in | std::ios::out | std::ios::binary);
                // Reads the byte and seeks again before writing, as a file stream needs a seek
                // between reading and writing and the read has moved the position. The exclusive
                // or with a value other than 0 always gives a different byte.
                file.seekg(static_cast<std::streamoff>(middle));
                const char byte = static_cast<char>(file.get());
                file.seekp(static_cast<std::streamoff>(middle));
                file.put(static_cast<char>(byte ^ 0x5a));
            }},
    };
    for (const char* typeName : {"ZAM", "IWB", "DZV2"}) {
        for (const Corruption& corruption : corruptions) {
            SCOPED_TRACE(std::string(typeName) + ": " + corruption.label);
            services.alerts.clear();
            auto document = std::make_shared<ZAMDocument>();
            document->setDocType(ZAMDocumentTypeWhiteboard);
            fillMarkedPages(*document, 100, 3);
            whiteboard(document);
            const std::string extension = *ZAMDocument::saveFileExtensionFromTypeName(typeName);
            const fs::path file = folder() / ("lesson." + extension);
            platform::Error error;
            ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(file, typeName, ZAMSaveAsOperation, &error));
            // The good package of the first save, kept to show that the failing save does not
            // touch it.
            const std::string before = fileText(file);

            // Two more pages make the next package differ from the first. Otherwise an overwritten
            // file could look like an unchanged one.
            fillMarkedPages(*document, 500, 2);
            CBaseConverter::setStagedPackageHook(
                [&corruption](const boost::filesystem::path& package) { corruption.corrupt(package.string()); });
            const bool saved = document->saveToURLOfTypeForSaveOperation(file, typeName, ZAMSaveOperation, &error);
            // Taken back before the checks, because the hook refers to the loop's variable and the
            // first save of the next round has to succeed.
            CBaseConverter::setStagedPackageHook(nullptr);
            EXPECT_FALSE(saved);
            EXPECT_EQ(error.domain, ZAMFormatConverter::kConvertFromZAMDocumentErrorDomain);
            // The damage is found by the save itself and reported as a failed write, so the user
            // learns of it before the old file is lost and not at the next open.
            EXPECT_EQ(error.code, ZAMFormatConverter::WriteFailedError);
            EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_FAILED_SAVE_SCREEN"});
            EXPECT_TRUE(fileText(file) == before) << "the previous file is unchanged";
            EXPECT_TRUE(fs::is_empty(platform::processWorkingDirectory(nullptr))) << "the conversion's folder went";
            // The three names are the saved file, the private folder for working folders, which
            // carries the user's number, and the folder made in SetUp. Anything else would be a
            // leftover.
            EXPECT_EQ(folderNames(folder()),
                (std::vector<std::string> {"lesson." + extension, "quillan-" + std::to_string(::geteuid()), "saved"}))
                << "no staged package is left beside it";
            // Removed so that the list of names above fits the next round, which may have another
            // extension.
            fs::remove(file);
        }
    }
}

TEST_F(ZAMDocumentRoadTest, LargePlainPicturesSaveAndOpenAgain)
{
    // A scanned blank page as a single-colour BMP of 4000 x 3000 and a plain TIFF of 20 MiB: pictures that
    // deflate about a thousand to one, so that only the size of what a package unpacks to may limit it.
    QImage white(4000, 3000, QImage::Format_RGB888);
    white.fill(QColor(250, 250, 250));
    const fs::path bmp = folder() / "blank.bmp";
    ASSERT_TRUE(white.save(QString::fromStdString(bmp.string()), "BMP"));
    // 2560 x 2048 pixels of 4 bytes are 20,971,520 bytes, exactly 20 MiB, so the size check below
    // holds only if the TIFF is stored unpacked.
    QImage grey(2560, 2048, QImage::Format_ARGB32);
    grey.fill(QColor(128, 128, 128));
    const fs::path tiff = folder() / "plain.tiff";
    ASSERT_TRUE(grey.save(QString::fromStdString(tiff.string()), "TIFF"));
    ASSERT_GE(fs::file_size(tiff), std::uintmax_t {20} << 20);

    for (const fs::path& pictureFile : {bmp, tiff}) {
        const std::optional<platform::Image> picture = platform::Image::imageWithContentsOfFile(pictureFile);
        ASSERT_TRUE(picture);
        // Size and middle colour are noted from the picture as the platform loads it, so the
        // comparison is with what went into the document and not with the file.
        const QSize pixels = picture->bitmap().size();
        const QRgb colour = picture->bitmap().pixel(pixels.width() / 2, pixels.height() / 2);
        // (".dzv2" carries pictures of up to about four million pixels a page, which these exceed.)
        for (const char* typeName : {"ZAM", "IWB"}) {
            SCOPED_TRACE(pictureFile.filename().string() + " as " + typeName);
            auto document = whiteboard();
            document->pages()[0]->graphics().push_back(std::make_shared<ZAMImage>(picture, document->pageSize()));
            const fs::path file = folder() / ("picture." + *ZAMDocument::saveFileExtensionFromTypeName(typeName));
            platform::Error error;
            ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(file, typeName, ZAMSaveAsOperation, &error))
                << error.code << " " << error.description;

            Opened opened = open(file);
            ASSERT_TRUE(opened.result) << opened.error.code << " " << opened.error.description;
            EXPECT_TRUE(services.alerts.empty());
            ASSERT_EQ(opened.document->countPages(), 1u);
            // Takes the last picture on the page, whatever other objects are there: besides it the
            // page holds the stroke that whiteboard() put on it.
            const ZAMImage* image = nullptr;
            for (const auto& graphic : opened.document->pages()[0]->graphics())
                if (const auto* found = dynamic_cast<const ZAMImage*>(graphic.get()))
                    image = found;
            ASSERT_TRUE(image && image->contents());
            const QImage& read = image->contents()->bitmap();
            // The page is only 1280 x 800, so an equal size shows that the picture itself was
            // stored and not a copy drawn at the size of the page.
            EXPECT_EQ(read.size(), pixels);
            EXPECT_EQ(read.pixel(pixels.width() / 2, pixels.height() / 2), colour);
        }
    }
}

// The outline of a native page: its background attributes, then its element names.
std::string nativePageOutline(const boost::property_tree::ptree& page)
{
    // An attribute that is missing gives an empty text, but the blank between the two stays: a
    // page with a colour and no picture reads "[#ffF2F2F2 ]".
    std::string text =
        "[" + page.get("<xmlattr>.bg-color", std::string()) + " " + page.get("<xmlattr>.bg-image", std::string()) + "]";
    // The property tree keeps attributes as a child named <xmlattr>, which is no element of the
    // page and is passed over.
    for (const auto& [name, child] : page)
        if (name != "<xmlattr>")
            text += " " + name;
    return text;
}

TEST_F(ZAMDocumentRoadTest, ALessonOfAnotherMakerOpensWholeWithThePartialReadNotice)
{
    const fs::path file = folder() / "lesson.iwb";
    testkit::writeOtherMakerPackage(file.string());

    Opened opened = open(file);
    ASSERT_TRUE(opened.result) << opened.error.description;
    // The pages of size 0 and the one too tall took the document's size, the picture the package lost was
    // left out by the import.
    EXPECT_EQ(opened.error.code, ZAMFormatConverter::PartlyReadError);
    // A page or picture is named once for each setting that was replaced or dropped, in the order
    // of the text. The description may hold more than this, so it is searched and not compared as
    // a whole.
    EXPECT_NE(opened.error.description.find("InvalidSettingValue: svg:page, svg:page, svg:page, svg:image"),
        std::string::npos)
        << opened.error.description;
    EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_IMPORT_FILE_PART_ERROR"});
    EXPECT_EQ(opened.document->pageSize(), platform::Size(2560, 1498));

    boost::property_tree::ptree native;
    std::istringstream content(importedContent(file));
    boost::property_tree::read_xml(content, native);
    std::vector<std::string> pages;
    // Only the pages are taken; other children of the root, its attributes among them, would give
    // outlines that match nothing.
    for (const auto& [name, page] : native.get_child("zam"))
        if (name == "zam:page")
            pages.push_back(nativePageOutline(page));
    EXPECT_EQ(pages,
        (std::vector<std::string> {"[#ffF2F2F2 ] zam:text zam:rectangle zam:polyline",
            "[#ff008000 ] zam:rectangle zam:text", "[#00FFFFFF images/background.png] zam:text",
            "[#ffffffff ] zam:line zam:image", "[#ffffffff ] zam:rectangle"}));
    ASSERT_EQ(opened.document->countPages(), 5u);
    EXPECT_EQ(opened.document->pages()[2]->graphics().size(), 1u) << "the caption without the lost picture";

    // The pages are drawn in their colours, the texts in theirs.
    const std::optional<platform::Image> first = opened.document->documentImageAtIndex(0);
    ASSERT_TRUE(first);
    const QImage& firstPixels = first->bitmap();
    // A point away from the objects, which must show the page's colour: F2 is 242 in each channel.
    EXPECT_EQ(QColor(firstPixels.pixel(2000, 1200)), QColor(242, 242, 242));
    EXPECT_EQ(QColor(firstPixels.pixel(400, 500)), QColor(0, 128, 0)) << "the green rectangle";
    const std::optional<platform::Image> second = opened.document->documentImageAtIndex(1);
    ASSERT_TRUE(second);
    // The second page's colour 008000 is (0, 128, 0), taken from a point in its lower left part.
    EXPECT_EQ(QColor(second->bitmap().pixel(100, 1400)), QColor(0, 128, 0));
    std::vector<QColor> textColors;
    for (std::size_t page : {0, 1}) {
        auto* text = dynamic_cast<ZAMText*>(opened.document->pages()[page]->graphics().back().get());
        // On the first page the text is the first object, and on the second the last, as the
        // outlines above list them. So the back is replaced by the front for page 0.
        if (page == 0)
            text = dynamic_cast<ZAMText*>(opened.document->pages()[page]->graphics().front().get());
        ASSERT_NE(text, nullptr);
        // One colour is noted per run, and a run without a colour gives the clear one. The
        // comparison thus also shows that each of the two texts is a single run with a colour of
        // its own.
        text->contents().enumerateRuns([&](const platform::TextRange&, const platform::StringAttributes& attributes) {
            textColors.push_back(attributes.foregroundColor.value_or(platform::Color::clearColor()).toQColor());
        });
    }
    EXPECT_EQ(textColors, (std::vector<QColor> {QColor(0, 0, 0), QColor(255, 255, 255)}));
}

// PNG bytes of the picture.
std::string pngOf(const QImage& picture)
{
    // The buffer writes into this array, so it is declared first and still exists when the buffer
    // is destroyed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Pages in a colour under a see-through picture of ruled rows (tests/fixtures/iwb/coloured-page): the colour
// shows between the rows and through them, however the picture lies on the page and wherever the colour stands
// on it, after the open and after a save as ".zam" or ".iwb" and a new open. An opaque picture that fills its
// page shows as it is.
TEST_F(ZAMDocumentRoadTest, APageKeepsItsColourUnderASeeThroughBackgroundPicture)
{
    const QColor pageColour(109, 165, 122);
    const QColor rowColour(0, 0, 128, 128);
    const QColor photoColour(200, 60, 40);
    // Rows 4 pixels high every 40 pixels, half transparent; nothing between them.
    QImage rows(1280, 800, QImage::Format_ARGB32);
    // A new image has undefined pixels; filling it as transparent first makes the gaps between the
    // rows truly see-through.
    rows.fill(Qt::transparent);
    // The first row covers y 20 to 23, the next 60 to 63, and so on. The checks below rely on it:
    // y 10 lies between rows and y 21 on the first one.
    for (int y = 20; y < 800; y += 40)
        for (int line = y; line < y + 4; ++line)
            for (int x = 0; x < 1280; ++x)
                rows.setPixelColor(x, line, rowColour);
    QImage photo(1280, 800, QImage::Format_RGB32);
    photo.fill(photoColour);
    const fs::path lesson = folder() / "coloured.iwb";
    testkit::ZipBuilder()
        .addFile("content.xml", testkit::readFile(testkit::fixturePath("iwb/coloured-page/content.xml")))
        .addFile("images/rows.png", pngOf(rows))
        .addFile("images/photo.png", pngOf(photo))
        .writeTo(lesson.string());

    // A row: half of the row's colour over the page's.
    const auto blend = [&](int channel, int row) { return (row * 128 + channel * 127 + 127) / 255; };
    // With half cover the red is (109 x 127 + 127) / 255 = 54, the green 82 and the blue, which
    // has 128 from the row, 125. The added 127 rounds to the nearest value.
    const QColor throughRow(blend(pageColour.red(), 0), blend(pageColour.green(), 0), blend(pageColour.blue(), 128));
    // Two steps per channel are allowed, since mixing half-transparent colours and storing them
    // can round in different places.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
            std::abs(a.blue() - b.blue()) <= 2;
    };
    // Used after the first open and again for each saved copy, so the same five pages have to look
    // the same on each road. The page count is asserted first because the pages are drawn by
    // number.
    const auto expectPageColours = [&](ZAMDocument& document, const std::string& road) {
        ASSERT_EQ(document.countPages(), 5u) << road;
        const char* const names[] = {"placed", "stretched", "repeated", "picture first", "opaque"};
        for (std::uint64_t page = 0; page < 5; ++page) {
            SCOPED_TRACE(road + ", page " + names[page]);
            const std::optional<platform::Image> drawn = document.documentImageAtIndex(page);
            ASSERT_TRUE(drawn);
            const QColor between = drawn->bitmap().pixelColor(640, 10);
            const QColor onRow = drawn->bitmap().pixelColor(640, 21);
            // The last page has the opaque picture, which covers both points. On the others the
            // gap shows the pure page colour and the row shows the mixed one.
            if (page == 4) {
                EXPECT_TRUE(near(between, photoColour)) << between.name().toStdString();
                EXPECT_TRUE(near(onRow, photoColour)) << onRow.name().toStdString();
            } else {
                EXPECT_TRUE(near(between, pageColour)) << between.name().toStdString();
                EXPECT_TRUE(near(onRow, throughRow)) << onRow.name().toStdString();
            }
        }
    };

    Opened opened = open(lesson);
    ASSERT_TRUE(opened.result) << opened.error.description;
    expectPageColours(*opened.document, "opened");
    // Both saves are exports, so the opened document keeps its own binding and the second format
    // starts from the same state as the first.
    for (const auto& [type, extension] : {std::pair {"ZAM", "zam"}, std::pair {"IWB", "iwb"}}) {
        const fs::path saved = folder() / (std::string("saved.") + extension);
        platform::Error error;
        ASSERT_TRUE(opened.document->saveToURLOfTypeForSaveOperation(saved, type, ZAMSaveToOperation, &error))
            << error.code;
        Opened reopened = open(saved);
        ASSERT_TRUE(reopened.result) << reopened.error.description;
        expectPageColours(*reopened.document, std::string("saved as ") + type + " and opened again");
    }
}

// A lesson with one long text area opens with the whole text: one span of a few MiB of words in Latin, accented
// and Japanese letters with the characters RTF escapes, line breaks among them, followed by many short spans that
// change their weight in turn (each run's text appended to what came before).
TEST_F(ZAMDocumentRoadTest, ALongTextSpanOpensWhole)
{
    // The words bring together letters of one, two and three bytes, braces and backslashes, which
    // have a meaning in RTF, and & and <, which have one in XML.
    const std::string_view words[] = {
        "lesson", "caf\xc3\xa9", "\xe6\xbc\xa2\xe5\xad\x97", "{braces}", "back\\slash", "a&b<c"};
    // Escapes only the two characters that cannot stand in XML text as they are. The plain text is
    // kept beside it for the comparison.
    const auto escaped = [](const std::string& text) {
        std::string markup;
        for (const char c : text)
            markup += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
        return markup;
    };
    std::string longSpan;
    // Adds words until 3 MiB (3,145,728 bytes) are reached. After every eleventh word comes a line
    // break instead of a blank, so breaks fall after different words.
    for (std::size_t word = 0; longSpan.size() < (std::size_t {3} << 20); ++word) {
        longSpan += words[word % std::size(words)];
        longSpan += word % 11 == 10 ? '\n' : ' ';
    }
    std::string markup = "<svg:tspan fill=\"#1E3FCC\">" + escaped(longSpan) + "</svg:tspan>";
    std::string shortSpans;
    // Weights change from span to span, so no two neighbours can be joined into one run. The texts
    // carry their number, which makes a lost or swapped span visible.
    for (int span = 0; span < 20000; ++span) {
        const std::string text = "w" + std::to_string(span) + " ";
        markup += std::string("<svg:tspan font-weight=\"") + (span % 2 == 0 ? "bold" : "normal") + "\">" + text +
            "</svg:tspan>";
        shortSpans += text;
    }
    const fs::path file = folder() / "long-text.iwb";
    testkit::ZipBuilder()
        .addFile("content.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<iwb version=\"1.0\" xmlns:svg=\"http://www.w3.org/2000/svg\">"
            "<svg:svg viewbox=\"0 0 1280 800\"><svg:pageset><svg:page width=\"1280\" height=\"800\">"
            "<svg:textarea x=\"10\" y=\"10\" width=\"1200\" height=\"700\" font-size=\"18\">" +
                markup + "</svg:textarea></svg:page></svg:pageset></svg:svg></iwb>")
        .writeTo(file.string());

    const Opened opened = open(file);
    ASSERT_TRUE(opened.result) << opened.error.code << " " << opened.error.description;
    // Zero and not the code for a partial read: no part of the text may be dropped with a notice.
    EXPECT_EQ(opened.error.code, 0) << opened.error.description;
    ASSERT_EQ(opened.document->countPages(), 1u);
    const auto& graphics = opened.document->pages()[0]->graphics();
    ASSERT_EQ(graphics.size(), 1u);
    auto* text = dynamic_cast<ZAMText*>(graphics.front().get());
    ASSERT_NE(text, nullptr);
    const std::string read = text->contents().string();
    // The length is compared first, so a cut text is reported by two numbers and not by megabytes
    // of text; the contents follow with EXPECT_TRUE for the same reason.
    ASSERT_EQ(read.size(), longSpan.size() + shortSpans.size());
    EXPECT_TRUE(read == longSpan + shortSpans);
    // The short spans keep their weights: one run each after the long one.
    std::size_t runs = 0;
    text->contents().enumerateRuns([&](const platform::TextRange&, const platform::StringAttributes&) { ++runs; });
    EXPECT_EQ(runs, 1u + 20000u);
}

// A lesson whose page set holds no page fails to open with the alert that it cannot be opened: the import does
// not report success for a document the application would then refuse.
TEST_F(ZAMDocumentRoadTest, ALessonWithoutPagesDoesNotOpen)
{
    const fs::path file = folder() / "empty.iwb";
    testkit::ZipBuilder()
        .addFile("content.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<iwb version=\"1.0\" xmlns:svg=\"http://www.w3.org/2000/svg\">"
            "<svg:svg viewbox=\"0 0 1280 800\"><svg:pageset/></svg:svg></iwb>")
        .writeTo(file.string());
    const Opened opened = open(file);
    // The file is a proper package with well-formed content, so the failure comes only from the
    // empty page set. It has the code for missing content and not the one for a syntax error.
    EXPECT_FALSE(opened.result);
    EXPECT_EQ(opened.error.code, ZAMFormatConverter::NoContentFileError) << opened.error.description;
    EXPECT_EQ(services.alerts, std::vector<std::string> {"STR_ALERT_CANNOT_OPEN_FILE"});
}

// --- Page backgrounds of another maker's lessons ------------------------------------------------------

// A picture of the size with a gradient, shapes and, when `translucent`, a see-through band.
QImage lessonPicture(QSize size, bool translucent)
{
    // The format decides whether the encoded picture has an alpha channel: RGB32 has none, which
    // is the usual case of the opaque pictures in the test.
    QImage picture(size, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(picture.rect(), gradient);
    painter.setBrush(QColor(200, 30, 60));
    painter.drawEllipse(QRectF(size.width() * 0.1, size.height() * 0.2, size.width() * 0.3, size.height() * 0.4));
    if (translucent) {
        // In this mode the painter replaces pixels together with their alpha. With the usual mode
        // the transparent fill below would change nothing, and the band would be mixed with the
        // gradient instead of letting the page through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRectF(0, size.height() * 0.6, size.width(), size.height() * 0.2), QColor(0, 160, 0, 90));
        painter.fillRect(QRectF(size.width() * 0.8, 0, size.width() * 0.1, size.height()), Qt::transparent);
    }
    return picture;
}

QByteArray encodedPicture(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The quality of 90 makes a JPEG lossy, so what comes out of these bytes is not exactly the
    // picture that went in. The test therefore decodes them again for its reference.
    picture.save(&buffer, format, 90);
    return bytes;
}

// The page background as placing the picture on a white page draws it: what the application showed before
// a background could be taken over as it is.
QImage placedOnWhite(const QImage& picture, QSize page, QRectF box)
{
    // Draws on white and scales the whole picture smoothly into the box, the way the expected
    // background is defined. Where picture and box have the same size nothing is scaled, and the
    // result is the picture itself on white.
    QImage drawn(page, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(box, picture, QRectF(0, 0, picture.width(), picture.height()));
    painter.end();
    // Converted to the format that backgroundOf also uses, so that the two images can be compared
    // pixel by pixel.
    return drawn.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ZAMDocumentRoadTest, APictureBackgroundShowsAsThePictureOnAWhitePageWhateverItsSizeKindAndFormat)
{
    // The page, the picture's own size and the box it is placed in are separate, because
    // page-sized, smaller, larger and scaled pictures may take different ways through the import
    // and still have to look the same.
    struct Case {
        const char* name;
        QSize page;
        QSize picture;
        QRectF box;
        bool translucent;
        const char* format;
    };
    const Case cases[] = {
        {"page-sized", {320, 200}, {320, 200}, {0, 0, 320, 200}, false, "PNG"},
        {"page-sized with opaque alpha", {320, 200}, {320, 200}, {0, 0, 320, 200}, false, "PNG"},
        {"large page-sized", {1400, 800}, {1400, 800}, {0, 0, 1400, 800}, false, "PNG"},
        {"smaller, placed", {320, 200}, {120, 80}, {100, 50, 120, 80}, false, "PNG"},
        {"page-sized, scaled into a box", {320, 200}, {320, 200}, {10, 10, 300, 180}, false, "PNG"},
        {"larger than the page", {320, 200}, {400, 250}, {0, 0, 320, 200}, false, "PNG"},
        {"page-sized with transparency", {320, 200}, {320, 200}, {0, 0, 320, 200}, true, "PNG"},
        {"page-sized JPEG", {320, 200}, {320, 200}, {0, 0, 320, 200}, false, "JPEG"},
        {"smaller JPEG", {320, 200}, {160, 100}, {40, 30, 160, 100}, false, "JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture = lessonPicture(c.picture, c.translucent);
        // Recognised by its name in the table, so the two texts must stay equal. The conversion
        // adds an alpha channel that is full everywhere: the picture looks opaque, but its format
        // does not say so.
        if (std::string_view(c.name) == "page-sized with opaque alpha")
            picture = picture.convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes = encodedPicture(picture, c.format);
        const std::string member = std::string("images/slide.") + (std::string_view(c.format) == "PNG" ? "png" : "jpg");
        // Writes whole numbers, as std::to_string on a double would give "320.000000". The sizes
        // and boxes of the table are whole, so nothing is lost by the cast.
        const auto number = [](double value) { return std::to_string(static_cast<int>(value)); };
        const fs::path file = folder() / "backgrounds.iwb";
        testkit::ZipBuilder()
            .addFile("content.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<iwb version=\"1.0\" "
                "xmlns:iwb=\"http://www.becta.org.uk/iwb\""
                " xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                "<svg:svg width=\"" +
                    number(c.page.width()) + "\" height=\"" + number(c.page.height()) + "\" viewbox=\"0 0 " +
                    number(c.page.width()) + " " + number(c.page.height()) +
                    "\"><svg:pageset><svg:page id=\"page1\" width=\"" + number(c.page.width()) + "\" height=\"" +
                    number(c.page.height()) + "\"><svg:image id=\"background1\" xlink:href=\"" + member + "\" x=\"" +
                    number(c.box.x()) + "\" y=\"" + number(c.box.y()) + "\" width=\"" + number(c.box.width()) +
                    "\" height=\"" + number(c.box.height()) +
                    "\"/></svg:page></svg:pageset></svg:svg><iwb:element ref=\"background1\" "
                    "background=\"true\"/></iwb>")
            .addFile(member, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
            .writeTo(file.string());
        // The reference is drawn from the picture as the file gives it back.
        const QImage expected = placedOnWhite(QImage::fromData(bytes, c.format), c.page, c.box);

        // Takes the first picture of the first page's background. Without one it gives an empty
        // image, which differs from the reference and so fails the comparison instead of crashing
        // it.
        const auto backgroundOf = [](const ZAMDocument& document) {
            const ZAMBGImageListRef images = document.pages()[0]->backgroundImages();
            return images && !images->empty() ? images->front().bitmap().convertToFormat(QImage::Format_ARGB32)
                                              : QImage();
        };
        Opened opened = open(file);
        ASSERT_TRUE(opened.result) << opened.error.description;
        ASSERT_EQ(opened.document->countPages(), 1u);
        // Compared exactly, with no tolerance for colour: the import has to give the very pixels
        // that drawing the picture on a white page gives.
        EXPECT_EQ(backgroundOf(*opened.document), expected);

        // The page picture the import left in the document shows the same after a save and an open.
        const fs::path saved = saveFolder() / "backgrounds.zam";
        platform::Error error;
        // Each case writes to the same path under the operation for a new name, so from the second
        // case on it replaces the file of the case before.
        ASSERT_TRUE(opened.document->saveToURLOfTypeForSaveOperation(saved, "ZAM", ZAMSaveAsOperation, &error))
            << error.code;
        Opened reopened = open(saved);
        ASSERT_TRUE(reopened.result) << reopened.error.description;
        EXPECT_EQ(backgroundOf(*reopened.document), expected);
    }
}

} // namespace
