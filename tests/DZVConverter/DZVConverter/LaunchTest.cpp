// The converter's launch with a scratch home and a loopback usage server: the consent dialogs and what
// they write, the first save folder, the launch event, the menu, and one instance per user.

#include "ModalResponder.h"

#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"
#include "DZVConverter/DZVConverter/ConverterAppDelegate.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "platform/LoopbackHttpServer.h"

#include <QApplication>
#include <QProcess>

#include <future>
#include <list>

namespace {

// Runs ConverterAppDelegate's launch and checks its traces: the settings file, the save folder,
// the window, the quit calls and the requests at the usage server. The fixture sets the
// environment before it builds the delegate and takes both down in reverse. The server and the log
// sender are shared between cases, so the fixture counts earlier requests and flushes the sender
// before it reads or leaves. Dialogs are answered by a responder, whose answers must be queued
// before the launch because the dialogs are modal.
const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("varnel_launch_tests");

namespace fs = std::filesystem;

LoopbackHttpServer& server()
{
    // Built at the first call, which comes from SetUp(), and then kept, so the address stays the
    // same for the whole program.
    static LoopbackHttpServer loopback;
    return loopback;
}

class LaunchTest : public ScratchHome {
protected:
    void SetUp() override
    {
        ScratchHome::SetUp();
        fs::create_directories(home() / "tmp");
        m_variables.emplace_back("TMPDIR", (home() / "tmp").string());
        m_variables.emplace_back("QUILLAN_GA_URL", server().baseURL());
        m_variables.emplace_back("QUILLAN_GA_API_SECRET", "SECRETsecret0123456789");
        m_variables.emplace_back("QUILLAN_GA_MEASUREMENT_ID", "G-VARNEL0001");
        delegate.emplace();
        delegate->setQuit([this] { ++quits; });
        // The server and the sender live as long as the program: a case sees only its own requests, and
        // the settings model the sender asks starts from the defaults of the new home.
        m_earlierRequests = server().requests().size();
        ZAMPreferenceManager::sharedManager().initializeSetting();
        ZAMPreferenceManager::sharedManager().loadFromPreference();
    }
    void TearDown() override
    {
        // What this case asked the sender to do is done before its home goes.
        flushSender();
        // Mirrors SetUp(): the delegate goes while its environment is still in place, then the
        // variables, then the home.
        delegate.reset();
        m_variables.clear();
        ScratchHome::TearDown();
    }

    fs::path settingsFile() const { return home() / "Library/Preferences/net.quillanboard.Tavorin.Settings.plist"; }
    platform::Value::Dictionary settings() const { return ZAMPreference::shared().loadStoredPreferences(); }
    // The requests of this case the usage server has had once the sender's queue has done what it was given.
    std::vector<LoopbackHttpServer::Request> sentRequests() const
    {
        flushSender();
        std::vector<LoopbackHttpServer::Request> requests = server().requests();
        // Cuts off what earlier cases sent: with three requests before this case and four now, one
        // remains.
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(m_earlierRequests));
        return requests;
    }

    // Optional so that it can be built after the environment is set and destroyed before it is
    // restored.
    std::optional<ConverterAppDelegate> delegate;
    int quits = 0;

private:
    static void flushSender()
    {
        // An empty batch is queued as a marker, and its callback tells that the work before it is
        // done. The wait has no time limit, and it also keeps the promise alive until the callback
        // has used it.
        std::promise<void> flushed;
        ZAMGALogSender::sharedSender().requestGALogSendProcessAsync({}, [&flushed] { flushed.set_value(); });
        flushed.get_future().wait();
    }

    // A list does not move its elements when it grows, so each override stays at one address until
    // the list is cleared.
    std::list<ScopedEnvironment> m_variables;
    std::size_t m_earlierRequests = 0;
};

TEST_F(LaunchTest, AFirstLaunchAsksBothQuestionsStoresTheAnswersAndSendsTheStartEvent)
{
    // The second argument says how the program was started; it turns up below as the event action
    // "Menu".
    delegate->setLaunchArguments({"Varnel", "BootFromZAMViaMenu"});
    ModalResponder responder;
    // The buttons are found by position: the last one agrees in both dialogs, and the one at index
    // 1 refuses. A changed button order would break these tests.
    responder.then([](QWidget& window) { window.findChildren<QPushButton*>().back()->click(); });
    responder.then([](QWidget& window) { window.findChildren<QPushButton*>().back()->click(); });
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(responder.answered(), (std::vector<std::string> {"PrivacyWindow", "ResearchUsageSituationWindow"}));
    const platform::Value::Dictionary answers = settings();
    for (const char* key :
        {"LastCheckedPrivacyStatementVersion", "ResearchUsageSituation", "LastResearchUsageSituationVersion"}) {
        ASSERT_TRUE(answers.count(key)) << key;
        EXPECT_EQ(answers.at(key), platform::Value(1)) << key;
    }
    const fs::path folder = home() / "Documents" / "Tavorin" / "DZV2";
    // The launch stores the default save folder and creates it on disk; merely asking for the
    // available path stores nothing.
    EXPECT_EQ(Preference::shared().storedSavePath(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(delegate->mainWindowController().window().isVisible());
    EXPECT_EQ(quits, 0);

    const auto requests = sentRequests();
    // Exactly one: the empty batch used for flushing makes no request of its own.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find(R"("name":"ConvTool_Start")"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find(R"("event_action":"Menu")"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find(R"("os":"Varnel for Linux")"), std::string::npos) << requests[0].body;
}

TEST_F(LaunchTest, RefusingThePrivacyStatementQuitsAndWritesNothing)
{
    ModalResponder responder;
    // Refusing the first question ends the launch there: the second dialog does not come up, and
    // the window stays hidden.
    responder.then([](QWidget& window) { window.findChildren<QPushButton*>()[1]->click(); });
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(responder.answered(), std::vector<std::string> {"PrivacyWindow"});
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(fs::exists(settingsFile()));
    EXPECT_FALSE(delegate->mainWindowController().window().isVisible());
    EXPECT_TRUE(sentRequests().empty());
}

TEST_F(LaunchTest, NotCooperatingIsStoredAndNothingIsSent)
{
    // A stored version of 2 also counts as an answer, so the privacy dialog is left out and the
    // first window to answer is the research one.
    writePlist(settingsFile(), platform::Value::dictionary({{"LastCheckedPrivacyStatementVersion", 2}}),
        platform::PropertyListFormat::XML);
    ModalResponder responder;
    responder.then([](QWidget& window) { window.findChildren<QPushButton*>()[1]->click(); });
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(responder.answered(), std::vector<std::string> {"ResearchUsageSituationWindow"});
    EXPECT_EQ(settings().at("ResearchUsageSituation"), platform::Value(0));
    EXPECT_TRUE(sentRequests().empty());
}

TEST_F(LaunchTest, AnAnswerIsAPositiveIntegerVersion)
{
    // The privacy version is the string "1", which does not count, so that question is asked again
    // and the integer 1 is stored. The research question has a proper version and is not repeated,
    // even though its answer was 0.
    writePlist(settingsFile(),
        platform::Value::dictionary({{"LastCheckedPrivacyStatementVersion", "1"},
            {"LastResearchUsageSituationVersion", 1}, {"ResearchUsageSituation", 0}}),
        platform::PropertyListFormat::XML);
    ModalResponder responder;
    responder.then([](QWidget& window) { window.findChildren<QPushButton*>().back()->click(); });
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(responder.answered(), std::vector<std::string> {"PrivacyWindow"});
    EXPECT_EQ(settings().at("LastCheckedPrivacyStatementVersion"), platform::Value(1));
}

TEST_F(LaunchTest, ASecondInstanceEndsAtOnceAndWritesNothing)
{
    // This process has to hold the place of the first instance, or the program started below would
    // launch normally.
    ASSERT_FALSE(delegate->isAlreadyLaunched());
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The second process gets the same home and temporary folder, so that it meets the first
    // instance and would write where this test looks.
    environment.insert("HOME", QString::fromStdString(home().string()));
    environment.insert("TMPDIR", QString::fromStdString((home() / "tmp").string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(VARNEL_PROGRAM, {});
    // A second instance that went on to its dialogs would still be running after these 20 seconds
    // and fail here.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The launch method was not called in this process, so a file found here could only come from
    // the second one.
    EXPECT_FALSE(fs::exists(settingsFile()));
    EXPECT_FALSE(fs::exists(Preference::userDefaultsPath()));
}

TEST_F(LaunchTest, MenusAreLocalizedAndFollowTheRun)
{
    delegate->setLaunchArguments({"Varnel"});
    // Both questions count as answered, so no dialog comes up; there is no responder here to close
    // one.
    writePlist(settingsFile(),
        platform::Value::dictionary(
            {{"LastCheckedPrivacyStatementVersion", 1}, {"LastResearchUsageSituationVersion", 1}}),
        platform::PropertyListFormat::XML);
    delegate->applicationDidFinishLaunching();
    QStringList titles;
    for (QAction* item : delegate->mainMenu()->actions()) {
        // Flattens the menu bar: a menu's title, then its entries without separators, which checks
        // order and grouping in one list.
        titles << item->text();
        for (QAction* entry : item->menu()->actions())
            if (!entry->isSeparator())
                titles << entry->text();
    }
    EXPECT_EQ(titles,
        (QStringList {qLocalized("STR_MENU_VARNEL"), qLocalized("STR_MENU_ABOUT"), qLocalized("STR_MENU_EXIT"),
            qLocalized("STR_MENU_FILE"), qLocalized("STR_MENU_CHOOSEFILE")}));
    // The comparison above looks its texts up the same way, so an untranslated key would match
    // itself there; this check catches it.
    EXPECT_FALSE(titles.join("").contains("STR_"));
    using Action = ConverterAppDelegate::MenuAction;
    EXPECT_FALSE(delegate->validateMenuItem(Action::None));
    // No run is going on here, so the real actions are available.
    for (Action action : {Action::About, Action::ChooseFile, Action::Quit, Action::Other})
        EXPECT_TRUE(delegate->validateMenuItem(action));
}

TEST(OpenPanelTest, OnlyFoldersAndDzvFilesCanBeChosen)
{
    ScratchFolder folder("varnel-panel");
    const auto url = [&](const char* name) {
        return QUrl::fromLocalFile(QString::fromStdString((folder.path() / name).string()));
    };
    // No such file exists, so a file is judged by its name alone. The extension has to match whole
    // and in lower case: "plan.DZV" and "plan.dzv2" are both refused.
    EXPECT_TRUE(ConverterAppDelegate::panelShouldEnableURL(url("plan.dzv")));
    EXPECT_FALSE(ConverterAppDelegate::panelShouldEnableURL(url("plan.DZV")));
    EXPECT_FALSE(ConverterAppDelegate::panelShouldEnableURL(url("plan.Dzv")));
    EXPECT_FALSE(ConverterAppDelegate::panelShouldEnableURL(url("plan.dzv2")));
    EXPECT_FALSE(ConverterAppDelegate::panelShouldEnableURL(url("plan")));
    // The scratch folder exists and is accepted as a directory, although its name has no ".dzv"
    // ending.
    EXPECT_TRUE(ConverterAppDelegate::panelShouldEnableURL(
        QUrl::fromLocalFile(QString::fromStdString(folder.path().string()))));
}

TEST_F(LaunchTest, ChoosingTwelveFilesListsTheFirstTen)
{
    std::vector<QUrl> files;
    for (int i = 0; i < 12; ++i)
        files.push_back(QUrl::fromLocalFile(QStringLiteral("/files/f%1.dzv").arg(i)));
    delegate->setFileChooser([&files] { return files; });
    delegate->onClickChooseFile();
    // Choosing the same twelve again changes nothing: f0 to f9 stay listed once, and f10 and f11
    // still find no room.
    delegate->onClickChooseFile();
    EXPECT_EQ(delegate->targetFilesModel()->targetFiles(), std::vector<QUrl>(files.begin(), files.begin() + 10));
}

} // namespace
