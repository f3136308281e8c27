// The main window: its controls, the button rule, the file table and the actions of the buttons.

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"

#include "DZVConverter/DZVConverter/Controllers/PathModifyWindowController.h"
#include "DZVConverter/DZVConverter/ConverterApplication.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/WindowCentring.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"

#include "platform/foundation/MainThread.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// The window: closing it is a quit request, which the application may hold back.
class MainWindowController::Window : public QMainWindow {
public:
    explicit Window(ConverterApplication& application) : m_application(application) {}

protected:
    // Ignoring the event keeps the window open; whether it goes away is left to the application's
    // terminate().
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_application.terminate();
    }

private:
    ConverterApplication& m_application;
};

std::shared_ptr<MainWindowController> MainWindowController::create(ConverterApplication& application)
{
    return create(application, ConvertSession::create());
}

std::shared_ptr<MainWindowController> MainWindowController::create(
    ConverterApplication& application, std::shared_ptr<ConvertSession> session)
{
    // The controller must be owned by a shared_ptr: windowDidLoad() calls shared_from_this(), and
    // the list notices hold weak references taken from it.
    return std::shared_ptr<MainWindowController>(new MainWindowController(application, std::move(session)));
}

MainWindowController::MainWindowController(ConverterApplication& application, std::shared_ptr<ConvertSession> session)
    : m_application(application), m_convertSession(std::move(session))
{
}

MainWindowController::~MainWindowController()
{
    // A run still going on ends after its file, and no report of it is waited for any more.
    m_convertSession->shutdown();
    // Destroying a std::thread that is still joinable ends the process, so the worker is joined
    // here, after shutdown() has told the session to stop.
    joinConversionWorker();
}

// Blocks the caller until the worker has ended. Does nothing when no run was started or the last
// one has been joined already.
void MainWindowController::joinConversionWorker()
{
    if (m_conversionWorker.joinable())
        m_conversionWorker.join();
}

QMainWindow& MainWindowController::window()
{
    if (!m_window)
        loadWindow();
    return *m_window;
}

void MainWindowController::showWindow()
{
    window().show();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowController::loadWindow()
{
    // Set before anything else, so a call of window() during loading returns this window instead
    // of loading a second one.
    m_window = std::make_unique<Window>(m_application);
    QMainWindow* frame = m_window.get();
    frame->setObjectName(QString::fromStdString(windowNibName()));
    frame->setWindowTitle(QStringLiteral("Varnel"));
    auto* content = new QWidget(frame);
    auto* layout = new QVBoxLayout(content);
    m_titleLabel = new QLabel(content);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_infoLabel = new QLabel(content);
    m_infoLabel->setWordWrap(true);
    auto* topRow = new QHBoxLayout;
    m_fileChooserButton = new QPushButton(content);
    m_pathModifyButton = new QPushButton(content);
    m_listClearButton = new QPushButton(content);
    topRow->addWidget(m_fileChooserButton);
    topRow->addWidget(m_pathModifyButton);
    topRow->addStretch();
    topRow->addWidget(m_listClearButton);
    m_saveFolderLabel = new QLabel(content);
    m_saveFolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_saveFolderLabel->setWordWrap(true);
    auto* table = new QTableWidget(0, 1, content);
    auto* bottomRow = new QHBoxLayout;
    m_quitButton = new QPushButton(content);
    m_conversionButton = new QPushButton(content);
    bottomRow->addWidget(m_quitButton);
    bottomRow->addStretch();
    bottomRow->addWidget(m_conversionButton);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_infoLabel);
    layout->addLayout(topRow);
    layout->addWidget(m_saveFolderLabel);
    // The stretch factor gives the table the spare height when the window grows.
    layout->addWidget(table, 1);
    layout->addLayout(bottomRow);
    frame->setCentralWidget(content);
    frame->resize(640, 420);
    setFileListView(table);
    // The window is the context object of these connections, so they end with it; the controller
    // owns the window and therefore outlives them.
    QObject::connect(m_fileChooserButton, &QPushButton::clicked, frame, [this] { onClickFileChoose(); });
    QObject::connect(m_pathModifyButton, &QPushButton::clicked, frame, [this] { onClickModifySavePath(); });
    QObject::connect(m_listClearButton, &QPushButton::clicked, frame, [this] { onClickClearFileList(); });
    QObject::connect(m_conversionButton, &QPushButton::clicked, frame, [this] { onClickConvert(); });
    QObject::connect(m_quitButton, &QPushButton::clicked, frame, [this] { onClickQuit(); });
    // Comes last because it fills the labels, the table and the button states, which must all
    // exist by then.
    windowDidLoad();
}

void MainWindowController::setFileListView(QTableWidget* table)
{
    m_fileListView = table;
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The single column can be much wider than the view, and scrolling by item would jump over it
    // as a whole.
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalHeader()->setMinimumSectionSize(kMinimumColumnWidth);
    // Long paths must not be cut off by a section limit, since setFileListWidthToFit() sizes the
    // column to the longest one.
    table->horizontalHeader()->setMaximumSectionSize(std::numeric_limits<int>::max());
    table->setColumnWidth(0, kMinimumColumnWidth);
}

void MainWindowController::windowDidLoad()
{
    localize();
    centreOnScreen(*m_window);
    // A list that is already gone is passed on as null.
    m_convertSession->setTargetFilesModel(m_targetFilesModel.lock());
    m_convertSession->setDelegate(shared_from_this());
    // Applies the stored state again, because a call made before the window existed could only
    // record the flag and had no buttons to set.
    setConvertSessionAlive(m_isConvertSessionAlive);
    // The table shows what the list holds now; later changes come as notices.
    if (const auto model = m_targetFilesModel.lock())
        for (const QUrl& file : model->targetFiles()) {
            // Rows are appended in list order, so a row number equals the file's index in the
            // list; the added and removed notices rely on that.
            const int row = m_fileListView->rowCount();
            m_fileListView->insertRow(row);
            m_fileListView->setItem(row, 0, new QTableWidgetItem(file.toLocalFile()));
        }
    setFileListWidthToFit();
    updateConversionButton();
}

void MainWindowController::localize()
{
    m_titleLabel->setText(qLocalized("STR_CONVERTER_MAIN_TITLE"));
    m_infoLabel->setText(qLocalized("STR_CONVERTER_MAIN_INFO"));
    m_fileChooserButton->setText(qLocalized("STR_CONVERTER_MAIN_CHOOSEFILE"));
    m_pathModifyButton->setText(qLocalized("STR_CONVERTER_MAIN_MODIFY_SAVEPATH"));
    m_listClearButton->setText(qLocalized("STR_CONVERTER_MAIN_CLEAR_LIST"));
    m_conversionButton->setText(qLocalized("STR_CONVERTER_MAIN_CONVERT"));
    m_quitButton->setText(qLocalized("STR_MENU_EXIT"));
    updateSaveFolderLabel();
}

void MainWindowController::updateSaveFolderLabel()
{
    // The folder is read anew on each call, and the "none" text stands in when no save path is
    // available.
    const std::optional<std::filesystem::path> folder = Preference::shared().availableSavePath();
    m_saveFolderLabel->setText(qLocalized("STR_CONVERTER_SAVEPATH_SAVE_FOLDER") + QLatin1Char(' ') +
        (folder ? QString::fromStdString(folder->string()) : qLocalized("STR_CONVERTER_SAVEPATH_NONE")));
}

// Works before the window is loaded too: then only the flag and the results change. The quit
// button is not among those switched, so it stays usable during a run.
void MainWindowController::setConvertSessionAlive(bool alive)
{
    m_isConvertSessionAlive = alive;
    if (m_window) {
        for (QPushButton* button : {m_fileChooserButton.data(), m_pathModifyButton.data(), m_listClearButton.data()})
            button->setEnabled(!alive);
        updateConversionButton();
    }
    // Old results are dropped when a run begins, not when it ends, so this method leaves the
    // results of a finished run in place.
    if (alive)
        m_conversionResults.clear();
}

// Converting needs three things: no run going on, a list that still exists and at least one file
// in it. Call it after a change to any of them. It counts the files in the list, not the rows of
// the table.
void MainWindowController::updateConversionButton()
{
    if (!m_window)
        return;
    const auto model = m_targetFilesModel.lock();
    m_conversionButton->setEnabled(!m_isConvertSessionAlive && model && model->count() > 0);
}

// Measures every row, so the column also shrinks when the longest path is removed. A longest text
// of 500 pixels asks for 512; an empty table falls back to kMinimumColumnWidth.
void MainWindowController::setFileListWidthToFit()
{
    int width = 0;
    for (int row = 0; row < m_fileListView->rowCount(); ++row)
        if (const QTableWidgetItem* item = m_fileListView->item(row, 0))
            width = std::max(width, m_fileListView->fontMetrics().horizontalAdvance(item->text()) + 12);
    m_fileListView->setColumnWidth(0, std::max(width, kMinimumColumnWidth));
}

void MainWindowController::targetFilesModelDidAddedAt(const QUrl& file, int index)
{
    // Widgets may be touched only on the main thread, so the change is posted there. The weak
    // reference lets a notice that arrives after the controller is gone do nothing, and without a
    // window there is no table to change, as windowDidLoad() reads the list itself.
    platform::postToMainThread([weak = weak_from_this(), file, index] {
        const auto controller = weak.lock();
        if (!controller || !controller->m_window)
            return;
        QTableWidget* table = controller->m_fileListView;
        // The table may differ from the list by the time this runs, so the index is kept within
        // what insertRow() accepts: with 3 rows, index 7 appends as row 3 and index -1 becomes row
        // 0.
        const int row = std::clamp(index, 0, table->rowCount());
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(file.toLocalFile()));
        controller->setFileListWidthToFit();
        controller->updateConversionButton();
    });
}

void MainWindowController::targetFilesModelDidRemovedAt(const QUrl& /*file*/, int index)
{
    platform::postToMainThread([weak = weak_from_this(), index] {
        const auto controller = weak.lock();
        if (!controller || !controller->m_window)
            return;
        // An index outside the table removes nothing, but the column width and the button are
        // still brought up to date below.
        if (index >= 0 && index < controller->m_fileListView->rowCount())
            controller->m_fileListView->removeRow(index);
        controller->setFileListWidthToFit();
        controller->updateConversionButton();
    });
}

void MainWindowController::onClickFileChoose()
{
    // The list is locked only after the panel returns, so it is not kept alive while the user
    // chooses. An empty choice adds nothing.
    const std::vector<QUrl> chosen = m_application.openPanelAndChooseFile();
    if (const auto model = m_targetFilesModel.lock())
        for (const QUrl& file : chosen)
            model->add(file);
}

void MainWindowController::onClickModifySavePath()
{
    PathModifyWindowController dialog;
    dialog.runModal();
    // Runs whatever the dialog answered, since the label reads the current preference and is
    // simply unchanged if the path is.
    updateSaveFolderLabel();
}

void MainWindowController::onClickClearFileList()
{
    // The table is not cleared here; its rows go as the removal notices come in.
    if (const auto model = m_targetFilesModel.lock())
        model->removeAll();
}

void MainWindowController::onClickConvert()
{
    if (m_isConvertSessionAlive)
        return;
    // The run is alive from the click on: no second run and no change of the list can start meanwhile.
    setConvertSessionAlive(true);
    // A worker whose run has ended stays joinable until joined, and assigning a new thread over a
    // joinable one ends the process.
    joinConversionWorker();
    // The worker holds its own reference to the session and none to the controller, so the session
    // lasts as long as start() runs and the worker's function does not keep the controller alive.
    m_conversionWorker = std::thread([session = m_convertSession] { session->start(); });
}

void MainWindowController::onClickQuit()
{
    // Takes the same way out as the window's close box.
    m_application.terminate();
}
