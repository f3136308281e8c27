#pragma once

// The batch converter's application delegate: the launch sequence (menu titles, one instance per
// user, the first save folder, the two consent dialogs, the default save folder, the launch event,
// the main window), the menu actions About, Choose File and Quit with their enabling rule, the open
// panel for ".dzv" files, and the quit road, which the main window may hold back while a file converts.
// A later start of the user's converter hands its launch to the running one, which comes in front
// (ConverterAppDelegateInstance.cpp).

#include "DZVConverter/DZVConverter/ConverterApplication.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/LaunchRequests.h"
#include "DZVConverter/DZVConverter/Models/TargetFilesModel.h"
#include "DZVConverter/DZVConverter/TerminationObserver.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MainWindowController;
class ConvertSession;

class ConverterAppDelegate : public ConverterApplication {
public:
    enum class TerminateReply { TerminateNow, TerminateLater };
    // The menu actions.
    enum class MenuAction { None, About, ChooseFile, Quit, Other };

    // `session` (none: one in the user's construction folder) is the main window's session.
    explicit ConverterAppDelegate(std::shared_ptr<ConvertSession> session = nullptr);
    ~ConverterAppDelegate() override;
    ConverterAppDelegate(const ConverterAppDelegate&) = delete;
    ConverterAppDelegate& operator=(const ConverterAppDelegate&) = delete;

    // The process's launch arguments (the launch event looks for "BootFromZAMViaMenu").
    void setLaunchArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    // What ends the process once termination is granted (QCoreApplication::exit(0) unless given).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // The open panel (a file dialog for ".dzv" files unless given).
    void setFileChooser(std::function<std::vector<QUrl>()> chooser) { m_fileChooser = std::move(chooser); }
    // The startup identifier the process was given (DESKTOP_STARTUP_ID as it was at the start; empty:
    // none): a start that finds the converter running hands it on with its launch.
    void setStartupIdentifier(std::string identifier) { m_startupIdentifier = std::move(identifier); }

    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    // ConverterApplication.
    std::vector<QUrl> openPanelAndChooseFile() override;
    void terminate() override;
    void replyToApplicationShouldTerminate(bool shouldTerminate) override;

    void onClickAbout();
    void onClickChooseFile();
    void onClickQuit();
    bool validateMenuItem(MenuAction action) const;

    // Whether another process of this user runs the converter: its lock file is held. The first
    // caller takes the lock for the rest of the process.
    bool isAlreadyLaunched();
    // The lock file: "<bundle identifier>.lock" in the user's private temporary folder.
    static std::filesystem::path instanceLockPath();
    // Where the instance that holds the lock takes the launches of later starts: "<bundle
    // identifier>.socket" beside the lock file.
    static std::filesystem::path launchRequestSocketPath();
    // A later start was launched with the startup identifier (empty: none): the main window comes in
    // front, shown, restored when minimised and activated, carrying the identifier, as a launch of a
    // running application brings it. While the launch still asks its consent questions, the question
    // comes in front instead, and the main window waits for the answers.
    void applicationShouldHandleReopen(const std::string& startupIdentifier);
    void sendLaunchSourceToGA();
    void localize();
    void localizeMenu(QMenu& menu);

    // Whether the panel lets the user choose or open the URL: folders, and names ending in ".dzv".
    static bool panelShouldEnableURL(const QUrl& url);

    const std::shared_ptr<TargetFilesModel>& targetFilesModel() const { return m_targetFilesModel; }
    MainWindowController& mainWindowController() { return *m_mainWindowController; }
    QMenuBar* mainMenu() const { return m_mainMenu; }
    bool isTerminationPending() const { return m_terminationPending; }

    const int privacyStatementVersion = 1;
    const int researchUsageSituationVersion = 1;

private:
    void buildMainMenu();
    void quitNow();
    // The instance that holds the lock listens for the launches of later starts.
    void listenForLaunchRequests();
    // A later start hands its launch to the running instance and ends, answered or not.
    void handOverLaunchAndTerminate();

    std::shared_ptr<TargetFilesModel> m_targetFilesModel;
    std::shared_ptr<MainWindowController> m_mainWindowController;
    std::shared_ptr<TerminationObserver> m_terminationObserver;
    std::vector<std::string> m_arguments;
    std::function<void()> m_quit;
    std::function<std::vector<QUrl>()> m_fileChooser;
    // Where the open panel starts: the folder of the last choice.
    QString m_panelDirectory;
    bool m_terminationPending = false;
    bool m_quitting = false;
    int m_instanceLock = -1;
    std::string m_startupIdentifier;
    // They call back into this delegate: they go first when it does.
    std::unique_ptr<LaunchRequestServer> m_launchRequests;
    std::unique_ptr<LaunchRequestHandOver> m_launchHandOver;
    // The menu bar until the main window takes it.
    std::unique_ptr<QMenuBar> m_menuOwner;
    QPointer<QMenuBar> m_mainMenu;
};
