/*
 * Checks how a camera document saves its picture and what it asks before it closes with unsaved
 * changes. The document takes a picture from the window, gets a file name either from the
 * preferences or from a save panel whose delegate it is, writes the file and reports through an
 * invocation whether closing may go on. Fakes replace the window, the alerts and the panel, and
 * they answer within the call, so a test can read the outcome as soon as the document's method
 * returns. The panel factory is shared by all documents, so the fixture installs it for each test
 * and takes it away again.
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/Camera/ZAMCameraDocument.h"
#include "04_Quillan/Window/ZAMAlert.h"

#include <cstdio>
#include <fstream>

namespace camera_window_test {
namespace {

namespace fs = std::filesystem;

// The camera window of the document: a picture to save and the window's state.
class FakeCameraWindow : public ZAMCameraDocumentWindow {
public:
    // Delivers a plain 64 by 48 picture whatever is asked, and notes the flag so that tests can
    // see whether the camera's picture was wanted.
    std::optional<platform::Image> captureImageWithCameraImage(bool withCamera) override
    {
        asked.push_back(withCamera);
        QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        return platform::Image(picture);
    }
    bool hasSelectedVideoDevice() const override { return selected; }
    bool isShownWithVideoInput() const override { return shown; }
    // Counted, so a test can tell that the window made way for the panel exactly once.
    void orderOutForSavePanel() override { ++orderedOut; }

    std::vector<bool> asked;
    bool selected = true;
    bool shown = true;
    int orderedOut = 0;
};

// The alerts: the close question answers from a script; the others are recorded.
class FakeDocumentAlerts : public ZAMCameraDocumentAlerts {
public:
    // Records which buttons were offered and then answers at once, before returning to the
    // document.
    void alertConfirmSaveCameraAnnotation(bool withCancel, std::function<void(int)> answer) override
    {
        shown.push_back(withCancel ? "question Yes Cancel No" : "question Yes No");
        answer(reply);
    }
    void alertSaveFileNoSpace() override { shown.push_back("STR_ALERT_SAVE_DRIVE_NO_SPACE"); }
    void alertSaveFileError() override { shown.push_back("STR_ALERT_FAILED_SAVE_SCREEN"); }

    // 1000 is Yes. 1001 is the second button, so it means No when there is no Cancel and Cancel
    // when there is one; 1002 is then No.
    int reply = 1000;
    std::vector<std::string> shown;
};

// A save panel run by a script with the document as its delegate; none: cancelled.
class ScriptedSavePanel : public ZAMSavePanel {
public:
    using Script = std::function<std::optional<fs::path>(ZAMSavePanel&, ZAMSavePanelDelegate&)>;
    // An empty script makes runModal return no path, which is how a cancelled panel looks to the
    // document.
    explicit ScriptedSavePanel(Script script) : m_script(std::move(script)) {}
    void setAccessory(const std::string&, const std::vector<std::string>& items, int selected) override
    {
        itemCount = static_cast<int>(items.size());
        m_selected = selected;
    }
    int selectedAccessoryIndex() const override { return m_selected; }
    // Changes the index without telling the delegate, so a script has to call
    // saveFileFormatDidChange itself, as a real chooser would.
    void select(int index) { m_selected = index; }
    void setDirectory(const fs::path& folder) override { m_folder = folder; }
    fs::path directory() const override { return m_folder; }
    void setNameFieldStringValue(const std::string& name) override { m_name = name; }
    std::string nameFieldStringValue() const override { return m_name; }
    // Runs the script with the document as delegate. The script may ask it for names, and its
    // result is the path the user is taken to have confirmed.
    std::optional<fs::path> runModal(ZAMSavePanelDelegate& delegate) override
    {
        return m_script ? m_script(*this, delegate) : std::nullopt;
    }

    int itemCount = 0;

private:
    Script m_script;
    int m_selected = 0;
    fs::path m_folder;
    std::string m_name;
};

// A document whose writes fail with a given code.
class FailingCameraDocument : public ZAMCameraDocument {
public:
    // With 0 the real write takes place; another value is returned as the error code without
    // touching the disk.
    int failure = 0;

protected:
    int writeCameraImage(const fs::path& url, const std::string& typeName) override
    {
        return failure ? failure : ZAMCameraDocument::writeCameraImage(url, typeName);
    }
};

class CameraDocumentTest : public CameraWindowTest {
protected:
    void SetUp() override
    {
        // Goes first because the home folder and the preferences used below come from the base
        // fixture.
        CameraWindowTest::SetUp();
        folder = home() / "Pictures";
        // Must exist before touch and the saves put files into it.
        fs::create_directories(folder);
        preferences->setCameraImageFolderPath(folder.string());
        preferences->setCameraImageFileName("Image");
        document = std::make_shared<FailingCameraDocument>();
        document->setPreferenceManager(preferences.get());
        document->setCameraWindow(&window);
        document->setAlerts(&alerts);
        // The application's file dialog would wait for a user: panels are scripted, cancelled by default.
        usePanel(nullptr);
    }
    void TearDown() override
    {
        // The factory is static and would otherwise pass this test's script on to later tests.
        ZAMDocument::setSavePanelFactory(nullptr);
        CameraWindowTest::TearDown();
    }
    // Occupies a file name, so that the search for a free number has to step over it; the content
    // does not matter.
    void touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
    void usePanel(ScriptedSavePanel::Script script)
    {
        // The script is captured by value, so it outlives this call and each panel made gets its
        // own copy.
        ZAMDocument::setSavePanelFactory([script] { return std::make_unique<ScriptedSavePanel>(script); });
    }
    void edit() { document->updateChangeCount(platform::DocumentChangeType::Done); }
    // The answers the invocation got.
    ZAMCameraDocument::Invocation recorder()
    {
        return [this](ZAMDocument&, bool shouldClose) { answers.push_back(shouldClose); };
    }
    static std::string head(const fs::path& file, std::size_t count)
    {
        std::ifstream in(file, std::ios::binary);
        // Filled with zero bytes first, so a file shorter than count gives a string that does not
        // match the signature.
        std::string bytes(count, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        return bytes;
    }

    fs::path folder;
    FakeCameraWindow window;
    FakeDocumentAlerts alerts;
    // Declared after the window and the alerts, whose addresses it holds, so that the fixture's
    // reference to it is released before they are destroyed.
    std::shared_ptr<FailingCameraDocument> document;
    std::vector<bool> answers;
};

TEST_F(CameraDocumentTest, WithoutThePanelThePictureIsWrittenAtOnceUnderTheNextFreeNumber)
{
    struct Case {
        std::int32_t typeSetting;
        const char* written;
        std::string signature;
    };
    // With this setting the document writes straight into the preferred folder and no panel runs.
    preferences->setCheckWhenRecording(1);
    touch("Image0001.png");
    // Numbers are counted per extension. Image0001.png is taken, so the PNG gets 0002, while the
    // JPEG and the bitmap still find 0001 free. The signature shows that the content, and not just
    // the name, has the chosen format.
    for (const Case& c : {Case {3, "Image0002.png", "\x89PNG"}, Case {7, "Image0001.jpg", "\xFF\xD8\xFF"},
             Case {1, "Image0001.bmp", "BM"}}) {
        preferences->setCameraImageFileType(c.typeSetting);
        answers.clear();
        edit();
        document->saveCameraImage(recorder());
        EXPECT_EQ(answers, std::vector<bool> {true}) << c.written;
        ASSERT_TRUE(fs::exists(folder / c.written)) << c.written;
        EXPECT_EQ(head(folder / c.written, c.signature.size()), c.signature);
        EXPECT_FALSE(document->isDocumentEdited());
    }
    EXPECT_EQ(window.asked, (std::vector<bool> {true, true, true}));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(CameraDocumentTest, ChangingTheChooserFromJPEGToPNGRenumbersTheUnchangedProposal)
{
    // Takes 1 to 3 for JPEG alone, so the first proposal is Image0004 and a switch to PNG has to
    // fall back to Image0001.
    for (const char* name : {"Image0001.jpg", "Image0002.jpg", "Image0003.jpg"})
        touch(name);
    std::vector<std::string> names;
    usePanel([&](ZAMSavePanel& panel, ZAMSavePanelDelegate& delegate) -> std::optional<fs::path> {
        names.push_back(panel.nameFieldStringValue());
        // Item 3 of the chooser is PNG, as the file written at the end shows.
        static_cast<ScriptedSavePanel&>(panel).select(3);
        delegate.saveFileFormatDidChange(panel);
        names.push_back(panel.nameFieldStringValue());
        const std::string typed = delegate.panelUserEnteredFilenameConfirmed(panel, "Image0001", true);
        // The path has no extension; the document adds the one that fits the chosen type.
        return panel.directory() / typed;
    });
    document->saveCameraImage(recorder());
    EXPECT_EQ(names, (std::vector<std::string> {"Image0004", "Image0001"}));
    EXPECT_TRUE(fs::exists(folder / "Image0001.png"));
    EXPECT_EQ(answers, std::vector<bool> {true});
    EXPECT_EQ(window.orderedOut, 1);
    EXPECT_FALSE(document->cameraImageDefaultSaveName()) << "the proposal lives only while the panel runs";
}

TEST_F(CameraDocumentTest, TypedNamesGetTheNextNumberAndStayWithin255BytesOnCharacterBoundaries)
{
    std::string longName;
    // Two bytes per character make 600 bytes, far beyond the limit, and a cut at an odd byte would
    // split a character.
    for (int count = 0; count < 300; ++count)
        longName += "\xC3\xA9"; // é
    std::vector<std::string> results;
    usePanel([&](ZAMSavePanel& panel, ZAMSavePanelDelegate& delegate) -> std::optional<fs::path> {
        results.push_back(delegate.panelUserEnteredFilenameConfirmed(panel, "Lecture", true));
        results.push_back(delegate.panelUserEnteredFilenameConfirmed(panel, longName, true));
        return panel.directory() / results.back();
    });
    document->saveCameraImage(recorder());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], "Lecture0001");
    const std::string file = results[1] + ".jpg";
    // The extension and the number take four bytes each, which leaves 247 for the stem. As the
    // characters have two bytes, at most 246 of them can be used.
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(results[1].substr(results[1].size() - 4), "0001");
    const std::string stem = results[1].substr(0, results[1].size() - 4);
    EXPECT_EQ(stem.size() % 2, 0u) << "cut between the two bytes of a character";
    // The stem must be an unchanged beginning of the typed name, so shortening takes away from the
    // end only.
    EXPECT_EQ(stem, longName.substr(0, stem.size()));
    EXPECT_TRUE(fs::exists(folder / file));
}

TEST_F(CameraDocumentTest, TheCloseQuestionFitsTheStatus)
{
    // The reply is what the alert returns, and panelSaves tells whether the panel then gives a
    // path or is cancelled. The last two fields are the expected answer to closing and the
    // expected edited state.
    struct Case {
        const char* name;
        bool edited;
        std::int32_t status;
        int reply;
        bool panelSaves;
        std::vector<std::string> shown;
        bool answer;
        bool editedAfter;
    };
    // With status 1 there is no Cancel and closing goes on in both rows: Yes with a cancelled
    // panel even clears the edited state, while No leaves it set. With status 2 the same Yes and
    // cancelled panel refuses the closing and keeps the changes.
    const std::vector<Case> cases {
        {"unedited asks nothing", false, 0, 1000, false, {}, true, false},
        {"camera change: Yes, then Cancel closes", true, 1, 1000, false, {"question Yes No"}, true, false},
        {"camera change: No closes unsaved", true, 1, 1001, false, {"question Yes No"}, true, true},
        {"opening: Cancel keeps it", true, 2, 1001, false, {"question Yes Cancel No"}, false, true},
        {"opening: Yes, then Cancel keeps it", true, 2, 1000, false, {"question Yes Cancel No"}, false, true},
        {"opening: No closes", true, 2, 1002, false, {"question Yes Cancel No"}, true, true},
        {"ordinary: Yes and saved closes", true, 0, 1000, true, {"question Yes Cancel No"}, true, false},
    };
    for (const Case& c : cases) {
        // A new document for each row, so that no edited state or status is carried over from the
        // row before.
        document = std::make_shared<FailingCameraDocument>();
        document->setPreferenceManager(preferences.get());
        document->setCameraWindow(&window);
        document->setAlerts(&alerts);
        alerts.shown.clear();
        answers.clear();
        alerts.reply = c.reply;
        // Copied, so that the script held by the factory does not refer to the loop's row.
        const bool saves = c.panelSaves;
        usePanel([saves](ZAMSavePanel& panel, ZAMSavePanelDelegate&) -> std::optional<fs::path> {
            if (!saves)
                return std::nullopt;
            return panel.directory() / panel.nameFieldStringValue();
        });
        if (c.edited)
            edit();
        document->setCameraDocumentStatus(c.status);
        document->canCloseDocument(recorder());
        EXPECT_EQ(alerts.shown, c.shown) << c.name;
        EXPECT_EQ(answers, std::vector<bool> {c.answer}) << c.name;
        EXPECT_EQ(document->isDocumentEdited(), c.editedAfter) << c.name;
    }
}

TEST_F(CameraDocumentTest, AFailedWriteRefusesARefusableClosingAndShowsWhy)
{
    struct Case {
        int failure;
        std::int32_t status;
        const char* alert;
        bool answer;
    };
    preferences->setCheckWhenRecording(1);
    preferences->setCameraImageFileType(3);
    // Code 640 leads to the alert about space and 5 to the general one. The answer depends on the
    // status instead: 0 and 2 can still refuse the closing, 1 and 3 let it go on although nothing
    // was written.
    for (const Case& c :
        {Case {640, 0, "STR_ALERT_SAVE_DRIVE_NO_SPACE", false}, Case {5, 2, "STR_ALERT_FAILED_SAVE_SCREEN", false},
            Case {640, 1, "STR_ALERT_SAVE_DRIVE_NO_SPACE", true}, Case {5, 3, "STR_ALERT_FAILED_SAVE_SCREEN", true}}) {
        alerts.shown.clear();
        answers.clear();
        document->failure = c.failure;
        document->setCameraDocumentStatus(c.status);
        edit();
        document->saveCameraImage(recorder());
        EXPECT_EQ(alerts.shown, std::vector<std::string> {c.alert}) << c.status;
        EXPECT_EQ(answers, std::vector<bool> {c.answer}) << c.status;
        // The changes are still unsaved, even where closing was allowed.
        EXPECT_TRUE(document->isDocumentEdited()) << c.status;
    }
    // The override returned its code before the real write, so no file may have appeared.
    EXPECT_FALSE(fs::exists(folder / "Image0001.png"));
}

TEST_F(CameraDocumentTest, AnUnknownTypeOrAMissingPictureIsAFailureAndLeavesTheDocumentChanged)
{
    edit();
    EXPECT_EQ(document->saveCameraImageToURLOfType(folder / "a.gif", "GIF"), ZAMCameraDocument::kOutcomeFailed)
        << "no picture taken yet";
    // The default panel is cancelled, so this writes no file but has the document take a picture.
    // The next failure is then due to the unknown type and not to a missing picture.
    document->saveCameraImage(recorder());
    edit();
    EXPECT_EQ(document->saveCameraImageToURLOfType(folder / "a.gif", "GIF"), ZAMCameraDocument::kOutcomeFailed);
    // The type is valid here, so it is the empty path that makes the save fail.
    EXPECT_EQ(document->saveCameraImageToURLOfType(fs::path(), "PNG"), ZAMCameraDocument::kOutcomeFailed);
    EXPECT_TRUE(document->isDocumentEdited());
    // One alert for each of the three failures; the cancelled panel in between adds none.
    EXPECT_EQ(alerts.shown.size(), 3u);
    EXPECT_FALSE(fs::exists(folder / "a.gif"));
}

TEST_F(CameraDocumentTest, APDFSaveHasOnePage)
{
    preferences->setCheckWhenRecording(1);
    preferences->setCameraImageFileType(2);
    document->saveCameraImage(recorder());
    const fs::path pdf = folder / "Image0001.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << (alerts.shown.empty() ? "" : alerts.shown.front());
    // Needs the pdfinfo tool on the machine. The quotes protect spaces in the path, but a path
    // with a single quote in it would break the command.
    const std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
    std::string output;
    // If the pipe cannot be opened or the tool is absent, output stays empty and the check at the
    // end fails.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        // A long line may come in several pieces; joining them restores the text before it is
        // searched.
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    // The spaces before the 1 and the line end after it rule out counts such as 11 or 10.
    EXPECT_NE(output.find("Pages:           1\n"), std::string::npos) << output;
}

TEST_F(CameraDocumentTest, SavingBeforeClosingTakesTheCameraPictureOnlyWhileACameraIsChosen)
{
    preferences->setCheckWhenRecording(1);
    // Without a chosen camera the document must ask for the picture with false; once one is chosen
    // it must ask with true, which gives the sequence compared below.
    window.selected = false;
    document->savingCameraAnnotationWithContextInfo(recorder());
    window.selected = true;
    document->savingCameraAnnotationWithContextInfo(recorder());
    EXPECT_EQ(window.asked, (std::vector<bool> {false, true}));
    EXPECT_EQ(document->displayName(), ZAMAlert::localized("STR_TOOLTIP_CAMERA"));
    EXPECT_EQ(document->docType(), ZAMDocumentTypeCameraAnnotation);
}

} // namespace
} // namespace camera_window_test
