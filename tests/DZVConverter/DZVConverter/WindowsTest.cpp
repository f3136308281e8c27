// The converter's windows offscreen: the main window over a session with a scripted library, the
// password, save-folder and consent dialogs, and the result alert.

#include "ModalResponder.h"
#include "SessionTestSupport.h"

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"
#include "DZVConverter/DZVConverter/Controllers/PathModifyWindowController.h"
#include "DZVConverter/DZVConverter/Controllers/PrivacyWindowController.h"
#include "DZVConverter/DZVConverter/Controllers/ResearchUsageSituationWindowController.h"
#include "DZVConverter/DZVConverter/ConverterApplication.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"
#include "DZVConverter/DZVConverter/Views/ConversionResultAlert.h"

#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include "platform/foundation/MainThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMetaObject>

#include <fstream>

namespace {

// The variable exists for its initialiser, which registers the environment during static
// initialisation; nothing below reads the pointer. Qt needs a QApplication before the first widget
// is built, and the tests here build widgets without making one themselves.
const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("varnel_window_tests");

namespace fs = std::filesystem;

// The application as the main window sees it: quit requests go to the window as the delegate would
// hand them on, confirmations are counted.
class FakeApplication : public ConverterApplication {
public:
    // No panel opens. The caller gets a copy of the list a test has put in `chosen`, so a second
    // click on the chooser button would hand over the same files again.
    std::vector<QUrl> openPanelAndChooseFile() override { return chosen; }
    void terminate() override
    {
        // The pointer is weak, so the fake does not keep the window's controller alive. Once the
        // controller is gone, the lock fails and a quit request is dropped.
        if (auto window = observer.lock())
            window->requestTermination();
    }
    // The bool is added as a number: true counts 1 and false counts 0, so a refused quit leaves
    // the count as it was.
    void replyToApplicationShouldTerminate(bool shouldTerminate) override { confirmations += shouldTerminate; }

    std::vector<QUrl> chosen;
    std::weak_ptr<MainWindowController> observer;
    int confirmations = 0;
};

// Values copied out of an alert while the presenter holds it, so the checks can come later without
// keeping a reference to the alert itself.
struct ShownAlert {
    QString text;
    QMessageBox::Icon icon;
    QString details;
};

// Puts a real main window controller on top of the session, scripted library and file model of
// SessionFixture. Tests click the window's buttons, let events run, then look at the widgets, the
// captured alerts and the recorded usage data.
class MainWindowTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The controller has to exist before the other two sides can be tied to it: the
        // application sends quit requests to it, and the model reports to it as its delegate.
        controller = MainWindowController::create(application, session);
        application.observer = controller;
        controller->setTargetFilesModel(model);
        model->setDelegate(controller);
        // The presenter takes the place of showing the alert, so no result alert opens as a dialog
        // here and a ModalResponder script needs no answer for one.
        controller->setAlertPresenter([this](ConversionResultAlert& alert) {
            alerts.push_back({alert.text(), alert.icon(), alert.informativeText()});
        });
        controller->window();
    }
    void TearDown() override
    {
        // The controller goes first, while the session and model it was wired to are still held by
        // the base fixture.
        controller.reset();
        SessionFixture::TearDown();
    }

    // Runs the events already queued. Tests call it between a change of the file list and a look
    // at the table or the buttons, so that updates sent through the event loop have arrived.
    void settle() { QApplication::processEvents(); }
    // Returns false when no alert came before the wait gave up. It serves one run per test:
    // `alerts` is not emptied here, so a second call would be satisfied by the alert of the first
    // run.
    bool convertAndWaitForAlert()
    {
        // The button has to be enabled by now, because click() on a disabled Qt button does
        // nothing and the wait below would then find no alert.
        settle();
        controller->conversionButton()->click();
        return testkit::processEventsUntil([this] { return !alerts.empty(); });
    }
    // Reads slot 2 of the usage data, where a finished run leaves seven counts parted by slashes.
    // With three files of which one failed it reads "2/1/0/0/0/0/0": two converted, one in the
    // next group.
    static std::string resultEvent()
    {
        return ZAMGAUsageDataManager::sharedManager().referUsageData(2)["event_action"];
    }

    // Declared before the controller and therefore destroyed after it, so the controller does not
    // outlive the application it was created with.
    FakeApplication application;
    std::shared_ptr<MainWindowController> controller;
    std::vector<ShownAlert> alerts;
};

// Follows the button through an empty list, one chosen file and a cleared list: disabled, enabled,
// disabled. The click on the chooser takes the whole way through openPanelAndChooseFile() to the
// table.
TEST_F(MainWindowTest, TheConvertButtonNeedsAFileAndNoRun)
{
    EXPECT_FALSE(controller->conversionButton()->isEnabled());
    application.chosen = {url(sources() / "a.dzv")};
    controller->fileChooserButton()->click();
    settle();
    EXPECT_EQ(controller->fileListView()->rowCount(), 1);
    EXPECT_TRUE(controller->conversionButton()->isEnabled());
    controller->listClearButton()->click();
    settle();
    EXPECT_EQ(controller->fileListView()->rowCount(), 0);
    EXPECT_FALSE(controller->conversionButton()->isEnabled());
    // With no rows left the column is back at its minimum width; the next test shows it wider than
    // that while files are listed.
    EXPECT_EQ(controller->fileListView()->columnWidth(0), MainWindowController::kMinimumColumnWidth);
}

// Covers a run in which everything succeeds: the buttons while it goes on, the one alert, the
// usage data, and the state of the window afterwards.
TEST_F(MainWindowTest, ThreeFilesConvertedEmptyTheTableAndSucceed)
{
    listFiles({"a.dzv", "b.dzv", "c.dzv"});
    settle();
    EXPECT_EQ(controller->fileListView()->rowCount(), 3);
    EXPECT_GT(controller->fileListView()->columnWidth(0), MainWindowController::kMinimumColumnWidth);
    std::vector<bool> enabledDuringRun;
    // The hook runs once for each written file. It reads the buttons on the main thread, where
    // widgets belong, and waits for that, so the file's conversion is still in progress while the
    // states are collected.
    library->afterWriting([&] {
        platform::postToMainThreadAndWait([&] {
            for (QPushButton* button : {controller->fileChooserButton(), controller->pathModifyButton(),
                     controller->listClearButton(), controller->conversionButton(), controller->quitButton()})
                enabledDuringRun.push_back(button->isEnabled());
        });
    });
    ASSERT_TRUE(convertAndWaitForAlert());
    // Five buttons looked at for each of three files make 15 entries.
    EXPECT_EQ(enabledDuringRun.size(), 15u);
    // The first five entries belong to the first file, in the order of the list above: chooser,
    // save folder, clear and convert are off, and Quit alone stays usable during a run.
    EXPECT_EQ(std::vector<bool>(enabledDuringRun.begin(), enabledDuringRun.begin() + 5),
        (std::vector<bool> {false, false, false, false, true}));
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, qLocalized("STR_CONVERTER_RESULT_SUCCESS"));
    EXPECT_EQ(alerts[0].icon, QMessageBox::Information);
    EXPECT_EQ(resultEvent(), "3/0/0/0/0/0/0");
    // Slot 1 holds the number of files the run was started with, here as the text "3".
    EXPECT_EQ(ZAMGAUsageDataManager::sharedManager().referUsageData(1)["event_action"], "3");
    // The rows may go after the alert has been presented, so the events are run once more before
    // the table is counted.
    settle();
    EXPECT_EQ(controller->fileListView()->rowCount(), 0);
    EXPECT_FALSE(controller->conversionButton()->isEnabled());
    EXPECT_TRUE(controller->fileChooserButton()->isEnabled());
    // The results outlast the emptied list: all three can still be asked for.
    EXPECT_EQ(controller->conversionResults().size(), 3u);
}

// One file asks for a password and the user turns the dialog down. The rest of the run must not
// suffer, and the file must stay listed for another try.
TEST_F(MainWindowTest, ASkippedPasswordFailsTheRunAndKeepsItsRow)
{
    listFiles({"a.dzv", "b.dzv", "c.dzv"});
    // The scripted status -203 is one of those that open the password dialog; a.dzv and c.dzv have
    // no script and convert.
    library->script("b.dzv", {-203});
    ModalResponder responder;
    responder.then([](QWidget& dialog) {
        ASSERT_EQ(dialog.objectName(), "PasswordWindow");
        // Rejecting skips this file alone. The run goes on to c.dzv, which gives the two converted
        // and one failed file checked below.
        static_cast<QDialog&>(dialog).reject();
    });
    ASSERT_TRUE(convertAndWaitForAlert());
    EXPECT_TRUE(responder.done());
    // A single file left unconverted is enough for the failure text and the warning icon, even
    // though two of three succeeded.
    EXPECT_EQ(alerts[0].text, qLocalized("STR_CONVERTER_RESULT_FAILURE"));
    EXPECT_EQ(alerts[0].icon, QMessageBox::Warning);
    // The file not converted is named with its reason.
    EXPECT_EQ(alerts[0].details, "b.dzv: " + qLocalized("STR_CONVERTER_REASON_PASSWORD"));
    EXPECT_EQ(resultEvent(), "2/1/0/0/0/0/0");
    settle();
    EXPECT_EQ(controller->fileListView()->rowCount(), 1);
    // The remaining row makes the button usable again, so the file can be tried once more without
    // being chosen anew.
    EXPECT_TRUE(controller->conversionButton()->isEnabled());
}

TEST_F(MainWindowTest, TheSaveFolderInForceIsShownAndFollowsTheSaveFolderDialog)
{
    // Reads the label afresh at each call, so the same lambda serves before and after the dialog.
    const auto shown = [this] { return controller->saveFolderLabel()->text(); };
    EXPECT_EQ(
        shown(), qLocalized("STR_CONVERTER_SAVEPATH_SAVE_FOLDER") + " " + QString::fromStdString(save().string()));
    // The folder has to be there before OK is pressed, since the dialog refuses a path that is no
    // folder.
    fs::create_directories(home() / "Elsewhere");
    ModalResponder responder;
    responder.then([this](QWidget& dialog) {
        ASSERT_EQ(dialog.objectName(), "PathModifyWindow");
        // The dialog's controller cannot be reached from this test, so the field is found by its
        // type and the OK button by its localized title.
        dialog.findChild<QLineEdit*>()->setText(QString::fromStdString((home() / "Elsewhere").string()));
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == qLocalized("STR_OK"))
                button->click();
    });
    // The click returns only after the dialog has been answered and closed, which is why the label
    // can be checked without settle().
    controller->pathModifyButton()->click();
    EXPECT_TRUE(responder.done());
    EXPECT_EQ(shown(),
        qLocalized("STR_CONVERTER_SAVEPATH_SAVE_FOLDER") + " " +
            QString::fromStdString((home() / "Elsewhere").string()));
}

// A status other than a password one, here -205, counts the file as failed without asking the user
// anything: "0/1" and no dialog answered.
TEST_F(MainWindowTest, OnlyPasswordStatusesOpenTheDialog)
{
    listFiles({"a.dzv"});
    library->script("a.dzv", {-205});
    ModalResponder responder;
    ASSERT_TRUE(convertAndWaitForAlert());
    EXPECT_TRUE(responder.answered().empty());
    EXPECT_EQ(resultEvent(), "0/1/0/0/0/0/0");
}

// Quit comes while the second of three files is being written. That file is finished, the third is
// not begun, the usage data is recorded, and then the quit is confirmed exactly once.
TEST_F(MainWindowTest, QuitDuringTheSecondFileFinishesItReportsAndThenQuits)
{
    listFiles({"a.dzv", "b.dzv", "c.dzv"});
    // calls() already includes the file being written, so a size of 2 means the hook is inside the
    // second file. Clicking through the main thread and waiting keeps that file unfinished until
    // the click has been handled.
    library->afterWriting([this] {
        if (library->calls().size() == 2)
            platform::postToMainThreadAndWait([this] {
                controller->quitButton()->click();
                EXPECT_EQ(application.confirmations, 0) << "a file is converting";
            });
    });
    settle();
    controller->conversionButton()->click();
    // Waits for the confirmation and not for an alert, because a run ended by Quit shows none;
    // convertAndWaitForAlert() would wait in vain.
    ASSERT_TRUE(testkit::processEventsUntil([this] { return application.confirmations > 0; }));
    settle();
    EXPECT_EQ(application.confirmations, 1);
    EXPECT_EQ(library->calls().size(), 2u);
    EXPECT_EQ(resultEvent(), "2/0/0/0/0/0/0");
    EXPECT_TRUE(alerts.empty());
    // The session still counts as alive after the confirmed quit, and the convert button stays
    // off, so no new run can start while the application is closing.
    EXPECT_TRUE(controller->isConvertSessionAlive());
    EXPECT_FALSE(controller->conversionButton()->isEnabled());
}

// No events are run between the click and the check: without a run the request passes through
// terminate() and requestTermination() and is answered within the click.
TEST_F(MainWindowTest, QuitWhileIdleIsConfirmedAtOnce)
{
    controller->quitButton()->click();
    EXPECT_EQ(application.confirmations, 1);
}

// One controller serves several requests in a row, so anything kept from one request would show in
// the next.
class PasswordWindowTest : public ::testing::Test {
protected:
    PasswordWindowController password;
};

// Three requests are ended in three ways: Enter in the field gives 1, closing the window gives 0,
// and the abort button gives kAbortCode.
TEST_F(PasswordWindowTest, EachRequestShowsItsMessageAndAnEmptyField)
{
    ModalResponder responder;
    std::vector<QString> messages;
    std::vector<QString> fields;
    // Notes what the dialog shows at the moment it opens. Password and path are joined with "|",
    // so an entry that starts with "|" proves the password field was empty.
    const auto look = [&](QWidget&) {
        messages.push_back(password.info234Label()->text());
        fields.push_back(password.passwordField()->text() + "|" + password.pathField()->text());
    };
    responder.then([&](QWidget& window) {
        look(window);
        password.passwordField()->setText("secret");
        // Emits the field's signal by name, which reaches the same slots as the Enter key without
        // a key event or keyboard focus.
        QMetaObject::invokeMethod(password.passwordField(), "returnPressed");
    });
    responder.then([&](QWidget& window) {
        look(window);
        window.close();
    });
    responder.then([&](QWidget& window) {
        look(window);
        password.abortButton()->click();
    });
    password.passwordRequiredFilePath = "/files/locked.dzv";
    password.conversionStatus = -203;
    EXPECT_EQ(password.runModal(), 1);
    // Taking the password empties the field, as the next check shows, so the text does not linger
    // for a later request.
    EXPECT_EQ(password.getTypedPassword(), "secret");
    EXPECT_TRUE(password.passwordField()->text().isEmpty()) << "read once";
    // The path is left as it was: this is the second request for the same file after a wrong
    // password, and status -204 changes the message.
    password.conversionStatus = -204;
    EXPECT_EQ(password.runModal(), 0);
    password.passwordRequiredFilePath = "/files/other.dzv";
    password.conversionStatus = -203;
    EXPECT_EQ(password.runModal(), PasswordWindowController::kAbortCode);
    const QString explanation = qLocalizedLines(
        {"STR_CONVERTER_PASSWORD_MSG_INFO2", "STR_CONVERTER_PASSWORD_MSG_INFO3", "STR_CONVERTER_PASSWORD_MSG_INFO4"});
    EXPECT_EQ(messages,
        (std::vector<QString> {explanation, qLocalized("STR_CONVERTER_PASSWORD_MSG_INVALID_PASSWORD"), explanation}));
    // Three texts joined by line breaks have two breaks between them. This also shows that none of
    // the three brings a break of its own.
    EXPECT_EQ(explanation.count('\n'), 2);
    EXPECT_EQ(fields, (std::vector<QString> {"|/files/locked.dzv", "|/files/locked.dzv", "|/files/other.dzv"}));
    EXPECT_EQ(password.passwordField()->echoMode(), QLineEdit::Password);
}

class PathModifyWindowTest : public ScratchHome {
protected:
    // The folder the dialog proposes when none is stored. It lies under the scratch home, so the
    // tests can have it made without touching the user's documents.
    fs::path defaultFolder() const { return home() / "Documents" / "Tavorin" / "DZV2"; }
};

// Five answers are queued before runModal(): four refused texts and one good folder. All are given
// to the same open dialog, so the refusals must not close it.
TEST_F(PathModifyWindowTest, OnlyAnExistingFolderThatTakesFilesIsStoredAndClosesTheDialog)
{
    PathModifyWindowController dialog;
    EXPECT_EQ(dialog.referenceFolderField()->text().toStdString(), defaultFolder().string());
    dialog.referenceFolderField()->setText("");
    // An empty text is held back earlier than the others: OK is disabled and no message is needed.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    fs::create_directories(home() / "Elsewhere");
    std::ofstream(home() / "a-file") << "x";
    // Each refused text keeps the dialog open and says why; no file is left behind by the check.
    const struct {
        std::string text;
        const char* message;
    } refused[] = {{(home() / "missing").string(), "STR_CONVERTER_SAVEPATH_NOT_FOLDER"},
        {"relative/folder", "STR_CONVERTER_SAVEPATH_NOT_FOLDER"},
        {(home() / "a-file").string(), "STR_CONVERTER_SAVEPATH_NOT_FOLDER"},
        // A folder in which nobody, not even the superuser, can make a file.
        {"/proc/sys", "STR_CONVERTER_SAVEPATH_NOT_WRITABLE"}};
    std::vector<QString> messages;
    ModalResponder responder;
    for (const auto& each : refused)
        responder.then([&dialog, &messages, text = each.text](QWidget&) {
            dialog.referenceFolderField()->setText(QString::fromStdString(text));
            // Typing a new text takes away the message of the previous refusal. isVisibleTo() asks
            // whether the label would show in its window, whatever the state of the window itself.
            EXPECT_FALSE(dialog.messageLabel()->isVisibleTo(&dialog.window()));
            dialog.okButton()->click();
            messages.push_back(
                dialog.messageLabel()->isVisibleTo(&dialog.window()) ? dialog.messageLabel()->text() : QString());
        });
    responder.then([&dialog, this](QWidget&) {
        dialog.referenceFolderField()->setText(QString::fromStdString((home() / "Elsewhere").string()));
        dialog.okButton()->click();
    });
    EXPECT_EQ(dialog.runModal(), 1);
    EXPECT_EQ(responder.answered().size(), 5u);
    // An ASSERT, because the loop below uses the index of a message to reach the matching entry of
    // `refused`.
    ASSERT_EQ(messages.size(), std::size(refused));
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i], qLocalized(refused[i].message)) << refused[i].text;
    EXPECT_EQ(Preference::shared().storedSavePath(), home() / "Elsewhere");
    // The check whether the folder takes files must clean up after itself, also when the answer is
    // yes.
    EXPECT_TRUE(fs::is_empty(home() / "Elsewhere"));
}

// The restore button only fills in the dialog; storing waits for OK. Closed after a restore, the
// dialog leaves the stored folder alone. With OK, the default folder is created and stored.
TEST_F(PathModifyWindowTest, RestoringTheDefaultMakesItAndStoresIt)
{
    Preference::shared().setStoredSavePath(home() / "Elsewhere");
    PathModifyWindowController cancelled;
    ModalResponder responder;
    responder.then([&cancelled](QWidget& window) {
        cancelled.restoreButton()->click();
        window.close();
    });
    EXPECT_EQ(cancelled.runModal(), 0);
    EXPECT_EQ(Preference::shared().storedSavePath(), home() / "Elsewhere");

    PathModifyWindowController restored;
    responder.then([&restored](QWidget&) {
        restored.restoreButton()->click();
        restored.okButton()->click();
    });
    EXPECT_EQ(restored.runModal(), 1);
    // Here a folder that did not exist is accepted, unlike a typed path: the default is made on
    // the way.
    EXPECT_TRUE(fs::is_directory(defaultFolder()));
    EXPECT_EQ(Preference::shared().storedSavePath(), defaultFolder());
}

// The injected chooser replaces the system's folder dialog and notes where it was told to start.
// Its answer goes into the field and enables OK, but nothing is stored.
TEST_F(PathModifyWindowTest, TheFolderChooserFillsTheFieldOnly)
{
    PathModifyWindowController dialog;
    fs::path started;
    dialog.setFolderChooser([&](const fs::path& start) -> std::optional<fs::path> {
        started = start;
        return home() / "Chosen";
    });
    dialog.browseButton()->click();
    EXPECT_EQ(started, defaultFolder());
    EXPECT_EQ(dialog.referenceFolderField()->text().toStdString(), (home() / "Chosen").string());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(Preference::shared().storedSavePath(), std::nullopt);
}

// Asks the same privacy window three times: agree gives 1, while disagree and closing both give 0.
// Closing the window can therefore not pass as consent.
TEST(ConsentWindowTest, AgreeingAnswersOneAndEveryOtherWayZero)
{
    ModalResponder responder;
    PrivacyWindowController privacy;
    responder.then([&](QWidget&) { privacy.agreeButton()->click(); });
    EXPECT_EQ(privacy.runModal(), 1);
    responder.then([&](QWidget&) { privacy.disAgreeButton()->click(); });
    EXPECT_EQ(privacy.runModal(), 0);
    responder.then([](QWidget& window) { window.close(); });
    EXPECT_EQ(privacy.runModal(), 0);
    EXPECT_EQ(privacy.privacyStatement12Label()->text(),
        qLocalizedLines({"STR_MSG_PRIVACY_STATEMENT1", "STR_MSG_PRIVACY_STATEMENT2"}));
    EXPECT_EQ(privacy.window().windowTitle(), qLocalized("STR_LINK_PRIVACY_STATEMENT"));

    ResearchUsageSituationWindowController research;
    responder.then([&](QWidget&) { research.cooperateButton()->click(); });
    EXPECT_EQ(research.runModal(), 1);
    responder.then([&](QWidget&) { research.noCooperateButton()->click(); });
    EXPECT_EQ(research.runModal(), 0);
    // The names of the answered dialogs, in order: three privacy requests, then two research
    // requests.
    EXPECT_EQ(responder.answered(),
        (std::vector<std::string> {"PrivacyWindow", "PrivacyWindow", "PrivacyWindow", "ResearchUsageSituationWindow",
            "ResearchUsageSituationWindow"}));
}

TEST(PrivacyButtonTest, TheStatementOfTheFirstLanguageWithAPage)
{
    ScratchFolder resources("varnel-resources");
    // Pages exist for three languages only, each holding its own code as text.
    for (const char* code : {"en", "ja", "zh"})
        std::ofstream(resources.path() / (std::string("ZAM_DZVConverter_PrivacyStatement_") + code + ".html")) << code;
    // Cuts the result down to the file name, since the folder is a scratch one with a changing
    // path.
    const auto page = [&](std::vector<std::string> languages) {
        return PrivacyButton::privacyStatementPath(languages, resources.path()).filename().string();
    };
    EXPECT_EQ(page({"ja-JP", "en-US"}), "ZAM_DZVConverter_PrivacyStatement_ja.html");
    // German has no page here, so the next language in the user's order is tried before any
    // fall-back.
    EXPECT_EQ(page({"de-DE", "en-US"}), "ZAM_DZVConverter_PrivacyStatement_en.html");
    EXPECT_EQ(page({"zh-Hans-CN"}), "ZAM_DZVConverter_PrivacyStatement_zh.html");
    // When no entry leads to a page, as with the one-letter "f" and French, the English page is
    // given.
    EXPECT_EQ(page({"f", "fr-FR"}), "ZAM_DZVConverter_PrivacyStatement_en.html");
    // Entries made of dots and slashes are not language codes. They must not become part of a
    // path, and the answer is the English page again.
    EXPECT_EQ(page({"..", "./"}), "ZAM_DZVConverter_PrivacyStatement_en.html");
}

TEST(ConversionResultAlertTest, SuccessOnlyForARunThatConvertedEverything)
{
    // Under the failure text, each file not converted with the reason of its group.
    ConversionResultAlert listed(ConvertSessionResult::PartiallyFailed);
    // The converted plan.dzv must be left out of the text. The other two appear as "name: reason"
    // in the given order, parted by one line break with none at the end.
    listed.setConversionResults({{QUrl::fromLocalFile("/a/plan.dzv"), ConversionResultGroup::Success},
        {QUrl::fromLocalFile("/a/broken.dzv"), ConversionResultGroup::FileError_Format},
        {QUrl::fromLocalFile("/a/late.dzv"), ConversionResultGroup::FileError_Access}});
    EXPECT_EQ(listed.informativeText(),
        "broken.dzv: " + qLocalized("STR_CONVERTER_REASON_FORMAT") +
            "\nlate.dzv: " + qLocalized("STR_CONVERTER_REASON_ACCESS"));
    // A text starting with "!!" is taken as the sign of a key without a translation. A group added
    // to kConversionResultGroups therefore needs a reason text as well.
    for (ConversionResultGroup group : kConversionResultGroups)
        EXPECT_FALSE(qLocalized(ConversionResultAlert::reasonKey(group)).startsWith("!!")) << static_cast<int>(group);

    const ConversionResultAlert succeeded(ConvertSessionResult::Succeeded);
    EXPECT_EQ(succeeded.icon(), QMessageBox::Information);
    EXPECT_EQ(succeeded.text(), qLocalized("STR_CONVERTER_RESULT_SUCCESS"));
    // A cancelled run gets the same icon and text as a partly failed one.
    for (ConvertSessionResult result : {ConvertSessionResult::PartiallyFailed, ConvertSessionResult::Cancelled}) {
        const ConversionResultAlert failed(result);
        EXPECT_EQ(failed.icon(), QMessageBox::Warning);
        EXPECT_EQ(failed.text(), qLocalized("STR_CONVERTER_RESULT_FAILURE"));
    }
}

} // namespace
