#pragma once

// The converter's main window: the list of chosen files, the buttons to choose files, change the save
// folder, clear the list, convert and quit, and the receiver of everything a conversion run reports on
// the main thread. It owns the session and the thread a run goes on, the password dialog, and the
// per-file outcomes of the last run, which it reports to the usage statistics. As termination observer
// it holds a quit request back until the file in hand is converted.

#include "DZVConverter/DZVConverter/Controllers/PasswordWindowController.h"
#include "DZVConverter/DZVConverter/CoreModule Interface/ConvertSession.h"
#include "DZVConverter/DZVConverter/Models/TargetFilesModel.h"
#include "DZVConverter/DZVConverter/TerminationObserver.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class ConverterApplication;
class ConversionResultAlert;

class MainWindowController : public std::enable_shared_from_this<MainWindowController>,
                             public ConvertSessionDelegate,
                             public TargetFilesModelDelegate,
                             public TerminationObserver {
public:
    // The smallest width of the file column.
    static constexpr int kMinimumColumnWidth = 40;

    // A controller over a session of the user's construction folder.
    static std::shared_ptr<MainWindowController> create(ConverterApplication& application);
    // A controller over the given session (tests hand in one with a scripted library).
    static std::shared_ptr<MainWindowController> create(
        ConverterApplication& application, std::shared_ptr<ConvertSession> session);
    ~MainWindowController() override;
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;

    std::string windowNibName() const { return "MainWindow"; }
    // The window, loaded on first use (which connects the session to the list and to this window).
    QMainWindow& window();
    void showWindow();

    std::shared_ptr<TargetFilesModel> targetFilesModel() const { return m_targetFilesModel.lock(); }
    void setTargetFilesModel(const std::shared_ptr<TargetFilesModel>& model) { m_targetFilesModel = model; }
    ConvertSession& convertSession() { return *m_convertSession; }
    PasswordWindowController& passwordWindowController() { return m_passwordWindowController; }
    bool isConvertSessionAlive() const { return m_isConvertSessionAlive; }
    bool isConverterConversioning() const { return m_isConverterConversioning; }
    const std::vector<std::pair<QUrl, ConversionResultGroup>>& conversionResults() const { return m_conversionResults; }

    // Shows an alert; runs it application-modal unless another presenter is given.
    void setAlertPresenter(std::function<void(ConversionResultAlert&)> presenter)
    {
        m_presentAlert = std::move(presenter);
    }

    void onClickFileChoose();
    void onClickModifySavePath();
    void onClickClearFileList();
    void onClickConvert();
    void onClickQuit();

    // TargetFilesModelDelegate (any thread): the table follows on the main thread.
    void targetFilesModelDidAddedAt(const QUrl& file, int index) override;
    void targetFilesModelDidRemovedAt(const QUrl& file, int index) override;

    // ConvertSessionDelegate (main thread).
    void sessionDidStart(ConvertSession& session) override;
    void sessionDidFailToStart(ConvertSession& session) override;
    void sessionWillStartConversionOfFile(ConvertSession& session, const QUrl& file) override;
    void sessionDidEndConversionOfFile(
        ConvertSession& session, const QUrl& file, ConversionResultGroup status) override;
    ConversionErrorHandleResponse sessionDidOccurredErrorWithStatus(
        ConvertSession& session, DZVConverterStatus status, const QUrl& file) override;
    void sessionDidFinishWithResult(ConvertSession& session, ConvertSessionResult result) override;

    // TerminationObserver.
    void requestTermination() override;

    // The "event_action" of "ConvTool_Result": the outcomes counted per group, joined by "/".
    static std::string resultCounts(const std::vector<std::pair<QUrl, ConversionResultGroup>>& results);

    QLabel* titleLabel() { return window(), m_titleLabel; }
    QLabel* infoLabel() { return window(), m_infoLabel; }
    QPushButton* fileChooserButton() { return window(), m_fileChooserButton; }
    QPushButton* pathModifyButton() { return window(), m_pathModifyButton; }
    QPushButton* listClearButton() { return window(), m_listClearButton; }
    QPushButton* conversionButton() { return window(), m_conversionButton; }
    QPushButton* quitButton() { return window(), m_quitButton; }
    QTableWidget* fileListView() { return window(), m_fileListView; }
    // The save folder in force, under the buttons that change it.
    QLabel* saveFolderLabel() { return window(), m_saveFolderLabel; }

private:
    class Window;
    MainWindowController(ConverterApplication& application, std::shared_ptr<ConvertSession> session);

    void loadWindow();
    void windowDidLoad();
    void localize();
    void setFileListView(QTableWidget* table);
    void setConvertSessionAlive(bool alive);
    void updateSaveFolderLabel();
    void updateConversionButton();
    void setFileListWidthToFit();
    void didEndConversion(const QUrl& file, ConversionResultGroup status);
    void sendConversionTargetCountToGA();
    void sendConversionResultToGA(std::function<void()> completion);
    void showResultAlert(ConvertSessionResult result);
    void joinConversionWorker();

    ConverterApplication& m_application;
    std::weak_ptr<TargetFilesModel> m_targetFilesModel;
    std::shared_ptr<ConvertSession> m_convertSession;
    std::vector<std::pair<QUrl, ConversionResultGroup>> m_conversionResults;
    bool m_isConvertSessionAlive = false;
    bool m_isConverterConversioning = false;
    bool m_isTerminationRequired = false;
    PasswordWindowController m_passwordWindowController;
    std::function<void(ConversionResultAlert&)> m_presentAlert;
    // The thread of the last run; joined before the next run and when the window goes.
    std::thread m_conversionWorker;

    std::unique_ptr<QMainWindow> m_window;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_infoLabel;
    QPointer<QPushButton> m_fileChooserButton;
    QPointer<QPushButton> m_pathModifyButton;
    QPointer<QPushButton> m_listClearButton;
    QPointer<QPushButton> m_conversionButton;
    QPointer<QPushButton> m_quitButton;
    QPointer<QTableWidget> m_fileListView;
    QPointer<QLabel> m_saveFolderLabel;
};
