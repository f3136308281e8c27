/*
 * Drives the converter from launch to quit. A launch builds the menu, gives way if another
 * instance holds the lock, stores a first save folder, asks the consent questions still open, and
 * only then connects the file list to the main window and shows it. Until that window is the
 * termination observer a quit is immediate; afterwards the window is asked, and its reply through
 * replyToApplicationShouldTerminate() decides.
 */
#include "DZVConverter/DZVConverter/ConverterAppDelegate.h"

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"
#include "DZVConverter/DZVConverter/Controllers/PrivacyWindowController.h"
#include "DZVConverter/DZVConverter/Controllers/ResearchUsageSituationWindowController.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"

#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>

#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kLaunchEvent = 0;
constexpr const char* kActionProperty = "varnelMenuAction";

// The consent answers are read as versions: an integer of at least `version` counts as answered.
bool isAnswered(const platform::Value::Dictionary& settings, const std::string& key, int version)
{
    // A missing entry, or one that is no integer, counts as unanswered. With version 1, a stored 1
    // is enough and a stored 0 asks again; raising the version reopens the question for users who
    // answered the old one.
    const auto entry = settings.find(key);
    return entry != settings.end() && entry->second.isInteger() && entry->second.asInteger().value_or(0) >= version;
}

// Shows only what the panel lets the user choose or open.
class DZVFileFilter : public QSortFilterProxyModel {
public:
    explicit DZVFileFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return ConverterAppDelegate::panelShouldEnableURL(QUrl::fromLocalFile(files->filePath(index)));
    }
};

} // namespace

// The controller receives this delegate while the members declared after it do not exist yet, so
// it may keep the reference but must not call back from create().
ConverterAppDelegate::ConverterAppDelegate(std::shared_ptr<ConvertSession> session)
    : m_targetFilesModel(std::make_shared<TargetFilesModel>()),
      m_mainWindowController(
          session ? MainWindowController::create(*this, std::move(session)) : MainWindowController::create(*this))
{
}

ConverterAppDelegate::~ConverterAppDelegate()
{
    // Both launch objects call back into the delegate, so they go while it is whole. After a full
    // launch the main window controller is held twice, as observer and as controller, and both
    // holds are dropped here.
    m_launchHandOver.reset();
    m_launchRequests.reset();
    m_terminationObserver.reset();
    m_mainWindowController.reset();
    // Closing the descriptor gives up the instance lock. It comes last, when the launch listener
    // is gone and a new start may take over its socket path; -1 means this process does not hold
    // the lock.
    if (m_instanceLock >= 0)
        ::close(m_instanceLock);
}

void ConverterAppDelegate::applicationDidFinishLaunching()
{
    buildMainMenu();
    localize();
    if (isAlreadyLaunched()) {
        VARNEL_LOG(Info, "Varnel runs already; this process hands its launch to it and ends.");
        handOverLaunchAndTerminate();
        return;
    }
    // Listening begins before the consent dialogs, so a start made while a question is open still
    // reaches this process, which then brings the question in front.
    listenForLaunchRequests();
    Preference& preference = Preference::shared();
    ZAMPreference& zamPreference = ZAMPreference::shared();
    if (!preference.storedSavePath()) {
        VARNEL_LOG(Info, "No save folder stored yet; the default one is stored.");
        preference.setStoredSavePath(zamPreference.converterDefaultSaveFolderPath());
    }
    if (!isAnswered(
            zamPreference.loadStoredPreferences(), "LastCheckedPrivacyStatementVersion", privacyStatementVersion)) {
        PrivacyWindowController privacy;
        // No version is stored on refusal, so the next launch asks again. No termination observer
        // is set yet, so terminate() quits without asking the main window, and the return skips
        // the rest of the launch.
        if (privacy.runModal() != 1) {
            terminate();
            return;
        }
        zamPreference.set(privacyStatementVersion, "LastCheckedPrivacyStatementVersion");
    }
    if (!isAnswered(zamPreference.loadStoredPreferences(), "LastResearchUsageSituationVersion",
            researchUsageSituationVersion)) {
        ResearchUsageSituationWindowController research;
        const int answer = research.runModal();
        // Unlike the privacy statement, a refusal does not end the launch: 0 is stored along with
        // the version, and the question stays away until the version rises.
        zamPreference.set(answer == 1 ? 1 : 0, "ResearchUsageSituation");
        zamPreference.set(researchUsageSituationVersion, "LastResearchUsageSituationVersion");
        // The sender asks the settings model, which may have read the store before the answer.
        ZAMPreferenceManager::sharedManager().setResearchUsageSituation(answer == 1 ? 1 : 0);
    }
    if (const std::optional<fs::path> folder = zamPreference.converterDefaultSaveFolderPath()) {
        std::error_code ignored;
        fs::create_directories(*folder, ignored);
    }
    sendLaunchSourceToGA();
    // From here a quit goes through the main window, and a later start brings that window in front
    // instead of an open question.
    m_terminationObserver = m_mainWindowController;
    m_mainWindowController->setTargetFilesModel(m_targetFilesModel);
    m_targetFilesModel->setDelegate(m_mainWindowController);
    if (m_menuOwner)
        m_mainWindowController->window().setMenuBar(m_menuOwner.release());
    m_mainWindowController->showWindow();
}

ConverterAppDelegate::TerminateReply ConverterAppDelegate::applicationShouldTerminate()
{
    if (!m_terminationObserver)
        return TerminateReply::TerminateNow;
    VARNEL_LOG(Info, "Termination requested.");
    m_terminationObserver->requestTermination();
    return TerminateReply::TerminateLater;
}

void ConverterAppDelegate::terminate()
{
    if (m_quitting)
        return;
    // Set before the observer is asked, because a reply that comes inside that call would
    // otherwise be dropped as unrequested. Such a reply quits from there, and TerminateLater keeps
    // this method from quitting a second time.
    m_terminationPending = true;
    if (applicationShouldTerminate() == TerminateReply::TerminateNow)
        quitNow();
}

void ConverterAppDelegate::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!m_terminationPending)
        return;
    m_terminationPending = false;
    if (shouldTerminate)
        quitNow();
}

void ConverterAppDelegate::quitNow()
{
    m_quitting = true;
    m_terminationPending = false;
    if (m_quit)
        m_quit();
    else
        QCoreApplication::exit(0);
}

void ConverterAppDelegate::sendLaunchSourceToGA()
{
    const bool fromMenu = std::find(m_arguments.begin(), m_arguments.end(), "BootFromZAMViaMenu") != m_arguments.end();
    VARNEL_LOG(Info, std::string("Varnel is launched via ") + (fromMenu ? "ZAM" : "Finder") + ".");
    ZAMGAUsageDataManager& table = ZAMGAUsageDataManager::sharedManager();
    ZAMGAUsageRecord record = table.referUsageData(kLaunchEvent);
    record["name"] = "ConvTool_Start";
    record["event_action"] = fromMenu ? "Menu" : "StartMenu";
    table.collectUsageData(record, kLaunchEvent);
    ZAMGALogSender::sharedSender().requestGALogSendProcessAsync({kLaunchEvent});
}

void ConverterAppDelegate::buildMainMenu()
{
    if (m_mainMenu)
        return;
    m_menuOwner = std::make_unique<QMenuBar>();
    m_mainMenu = m_menuOwner.get();
    // Items get their string keys as texts, and localize() replaces them later. The menu bar is
    // the context of the connections, so they end with it.
    const auto addAction = [this](
                               QMenu* menu, const char* key, MenuAction action, void (ConverterAppDelegate::*run)()) {
        QAction* item = menu->addAction(QString::fromLatin1(key));
        item->setProperty(kActionProperty, static_cast<int>(action));
        QObject::connect(item, &QAction::triggered, m_mainMenu, [this, run] { (this->*run)(); });
    };
    QMenu* application = m_mainMenu->addMenu(QStringLiteral("STR_MENU_VARNEL"));
    addAction(application, "STR_MENU_ABOUT", MenuAction::About, &ConverterAppDelegate::onClickAbout);
    application->addSeparator();
    addAction(application, "STR_MENU_EXIT", MenuAction::Quit, &ConverterAppDelegate::onClickQuit);
    QMenu* file = m_mainMenu->addMenu(QStringLiteral("STR_MENU_FILE"));
    addAction(file, "STR_MENU_CHOOSEFILE", MenuAction::ChooseFile, &ConverterAppDelegate::onClickChooseFile);
    for (QMenu* menu : {application, file})
        QObject::connect(menu, &QMenu::aboutToShow, m_mainMenu, [this, menu] {
            // The enabling rule runs each time the menu opens, since a conversion may have started
            // or ended in between; separators carry no action.
            for (QAction* item : menu->actions())
                if (!item->isSeparator())
                    item->setEnabled(
                        validateMenuItem(static_cast<MenuAction>(item->property(kActionProperty).toInt())));
        });
}

void ConverterAppDelegate::localize()
{
    if (!m_mainMenu)
        return;
    for (QAction* item : m_mainMenu->actions()) {
        // Only texts that still begin with the key prefix are translated, so another call leaves
        // finished titles alone.
        if (item->text().startsWith(QLatin1String("STR_")))
            item->setText(qLocalized(item->text().toStdString()));
        if (QMenu* submenu = item->menu())
            localizeMenu(*submenu);
    }
}

void ConverterAppDelegate::localizeMenu(QMenu& menu)
{
    if (menu.title().startsWith(QLatin1String("STR_")))
        menu.setTitle(qLocalized(menu.title().toStdString()));
    for (QAction* item : menu.actions()) {
        if (item->text().startsWith(QLatin1String("STR_")))
            item->setText(qLocalized(item->text().toStdString()));
        if (QMenu* submenu = item->menu())
            localizeMenu(*submenu);
    }
}

bool ConverterAppDelegate::validateMenuItem(MenuAction action) const
{
    // About and Choose File are off while a run is alive; for the latter this keeps the list from
    // changing under ConvertSession::start(), which walks it by index.
    switch (action) {
    case MenuAction::None: return false;
    case MenuAction::About:
    case MenuAction::ChooseFile: return !m_mainWindowController->isConvertSessionAlive();
    case MenuAction::Quit:
    case MenuAction::Other: return true;
    }
    return true;
}

void ConverterAppDelegate::onClickAbout()
{
    QMessageBox::about(m_mainWindowController ? &m_mainWindowController->window() : nullptr, QStringLiteral("Varnel"),
        QStringLiteral("Varnel %1").arg(QCoreApplication::applicationVersion()));
}

void ConverterAppDelegate::onClickQuit()
{
    terminate();
}

void ConverterAppDelegate::onClickChooseFile()
{
    for (const QUrl& file : openPanelAndChooseFile())
        m_targetFilesModel->add(file);
}

std::vector<QUrl> ConverterAppDelegate::openPanelAndChooseFile()
{
    if (m_fileChooser)
        return m_fileChooser();
    QFileDialog panel(m_mainWindowController ? &m_mainWindowController->window() : nullptr);
    panel.setObjectName(QStringLiteral("OpenPanel"));
    panel.setFileMode(QFileDialog::ExistingFiles);
    // The proxy model takes effect only in Qt's own dialog, not in the platform's.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    // The panel takes the filter as its child and deletes it with itself.
    panel.setProxyModel(new DZVFileFilter(&panel));
    panel.setNameFilter(qLocalized("STR_CONVERTER_OPEN_PANEL_FILTER"));
    // The folder of the last choice, else the user's home (never the working folder of the conversions).
    panel.setDirectory(m_panelDirectory.isEmpty() ? QDir::homePath() : m_panelDirectory);
    panel.setWindowModality(Qt::ApplicationModal);
    std::vector<QUrl> chosen;
    if (panel.exec() == QDialog::Accepted) {
        m_panelDirectory = panel.directory().absolutePath();
        // A name typed into the panel need not have passed the row filter, so the choice is tested
        // again.
        for (const QUrl& url : panel.selectedUrls())
            if (panelShouldEnableURL(url))
                chosen.push_back(url);
    }
    return chosen;
}

// Folders pass so that the user can open them on the way to a file. Otherwise the last suffix
// decides, whether or not the file exists: plan.dzv passes, plan.dzv2 and plan.dzv.txt do not.
bool ConverterAppDelegate::panelShouldEnableURL(const QUrl& url)
{
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (info.exists() && info.isDir())
            return true;
    }
    return QFileInfo(url.path()).suffix() == QLatin1String("dzv");
}
