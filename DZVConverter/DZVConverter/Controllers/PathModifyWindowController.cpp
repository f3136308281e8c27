/*
 * Lets the user choose the save folder and stores it only after checking that files can be created
 * there. Typing, restoring the default and browsing all end in the one text field, which is filled
 * from the preference when the window is built. OK reads that field, tests the folder and either
 * stores it and closes with 1, or shows a message and stays open. Cancel closes with 0 and leaves
 * the preference as it was.
 */
#include "DZVConverter/DZVConverter/Controllers/PathModifyWindowController.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/WindowCentring.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <stdlib.h>
#include <unistd.h>

#include <system_error>

namespace fs = std::filesystem;

namespace {

// A missing path becomes an empty text, which onClickOK treats as having no default folder.
QString pathText(const std::optional<fs::path>& path)
{
    return path ? QString::fromStdString(path->string()) : QString();
}

// Returns nothing if the user cancels or no folder is selected. An empty start leaves the initial
// folder to the file dialog.
std::optional<fs::path> chooseFolderWithDialog(QWidget* parent, const fs::path& start)
{
    QFileDialog panel(parent);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setWindowModality(Qt::ApplicationModal);
    if (!start.empty())
        panel.setDirectory(QString::fromStdString(start.string()));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return fs::path(panel.selectedFiles().front().toStdString());
}

} // namespace

PathModifyWindowController::PathModifyWindowController() = default;

PathModifyWindowController::~PathModifyWindowController() = default;

QString PathModifyWindowController::defaultFolderText()
{
    return pathText(ZAMPreference::shared().converterDefaultSaveFolderPath());
}

QDialog& PathModifyWindowController::window()
{
    if (!m_window)
        loadWindow();
    return *m_window;
}

void PathModifyWindowController::loadWindow()
{
    m_window = std::make_unique<QDialog>();
    QDialog* dialog = m_window.get();
    dialog->setObjectName(QString::fromStdString(windowNibName()));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    auto* folderRow = new QHBoxLayout;
    m_saveFolderLabel = new QLabel(dialog);
    m_referenceFolderField = new QLineEdit(dialog);
    m_browseButton = new QPushButton(QStringLiteral("…"), dialog);
    folderRow->addWidget(m_saveFolderLabel);
    folderRow->addWidget(m_referenceFolderField, 1);
    folderRow->addWidget(m_browseButton);
    m_messageLabel = new QLabel(dialog);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    // Hidden until onClickOK refuses a folder, and hidden again as soon as the text changes.
    m_messageLabel->hide();
    auto* buttons = new QHBoxLayout;
    m_restoreButton = new QPushButton(dialog);
    m_cancelButton = new QPushButton(dialog);
    m_okButton = new QPushButton(dialog);
    // With auto-default off, these buttons do not take over the default role when focused, so
    // Return in the field presses OK.
    for (QPushButton* button : {m_browseButton.data(), m_restoreButton.data(), m_cancelButton.data()})
        button->setAutoDefault(false);
    m_okButton->setDefault(true);
    buttons->addWidget(m_restoreButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    layout->addLayout(folderRow);
    layout->addWidget(m_messageLabel);
    layout->addLayout(buttons);
    // The field shows the folder in force when it is connected.
    m_referenceFolderField->setText(pathText(Preference::shared().availableSavePath()));
    QObject::connect(m_restoreButton, &QPushButton::clicked, dialog, [this] { onClickRestore(); });
    QObject::connect(m_browseButton, &QPushButton::clicked, dialog, [this] { onClickOpen(); });
    QObject::connect(m_okButton, &QPushButton::clicked, dialog, [this] { onClickOK(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, dialog, [this] { onClickCancel(); });
    windowDidLoad();
}

void PathModifyWindowController::windowDidLoad()
{
    localize();
    m_window->resize(560, m_window->sizeHint().height());
    centreOnScreen(*m_window);
    // Connected after the field has received its first text, so the handler runs only for later
    // changes. These include changes by setText, so restoring and browsing reach it too.
    QObject::connect(m_referenceFolderField, &QLineEdit::textChanged, m_window.get(),
        [this] { controlTextDidChange(m_referenceFolderField.data()); });
}

void PathModifyWindowController::localize()
{
    m_saveFolderLabel->setText(qLocalized("STR_CONVERTER_SAVEPATH_SAVE_FOLDER"));
    m_restoreButton->setText(qLocalized("STR_CONVERTER_SAVEPATH_RESTORE_DEFAULTS"));
    m_okButton->setText(qLocalized("STR_OK"));
    m_cancelButton->setText(qLocalized("STR_CANCEL"));
    m_window->setWindowTitle(qLocalized("STR_CONVERTER_MAIN_MODIFY_SAVEPATH"));
}

int PathModifyWindowController::runModal()
{
    return window().exec();
}

void PathModifyWindowController::controlTextDidChange(QObject* sender)
{
    if (sender != m_referenceFolderField.data())
        return;
    // An empty text can't be confirmed, and a message about the former text no longer applies.
    m_okButton->setEnabled(!m_referenceFolderField->text().isEmpty());
    m_messageLabel->hide();
}

// Only the field changes here; the preference stays as it is until OK. Without a default folder
// the text becomes empty, and onClickOK refuses it.
void PathModifyWindowController::onClickRestore()
{
    referenceFolderField()->setText(defaultFolderText());
    m_okButton->setEnabled(true);
}

void PathModifyWindowController::onClickOpen()
{
    // The accessor builds the window if needed, so the members used further down are set.
    const fs::path typed = referenceFolderField()->text().toStdString();
    std::error_code error;
    // Browsing starts at the typed path if it exists, otherwise at the default folder, otherwise
    // at an empty path. The error code form of exists keeps an unreadable path from throwing.
    fs::path start = !typed.empty() && fs::exists(typed, error) ? typed : fs::path();
    if (start.empty())
        start = ZAMPreference::shared().converterDefaultSaveFolderPath().value_or(fs::path());
    // A chooser set on the controller takes the place of the file dialog; it gets the same start
    // and may likewise return nothing.
    const std::optional<fs::path> chosen =
        m_folderChooser ? m_folderChooser(start) : chooseFolderWithDialog(m_window.get(), start);
    if (!chosen)
        return;
    m_referenceFolderField->setText(QString::fromStdString(chosen->string()));
    m_okButton->setEnabled(true);
}

void PathModifyWindowController::onClickOK()
{
    const QString defaultText = defaultFolderText();
    const QString text = referenceFolderField()->text();
    const fs::path folder = text.toStdString();
    std::error_code error;
    // Only the default folder is created when missing; any other missing folder is refused. A
    // failed creation is not examined here, because the folder test below then refuses the path.
    if (!defaultText.isEmpty() && text == defaultText)
        fs::create_directories(folder, error);
    const char* refusal = nullptr;
    // The tests stop at the first failure, so the write probe runs only on an existing folder. A
    // relative text such as "out" is refused even if such a folder exists under the working
    // directory, as its meaning would change with that directory.
    if (text.isEmpty() || !folder.is_absolute() || !fs::is_directory(folder, error))
        refusal = "STR_CONVERTER_SAVEPATH_NOT_FOLDER";
    else if (!canCreateFilesIn(folder))
        refusal = "STR_CONVERTER_SAVEPATH_NOT_WRITABLE";
    if (refusal) {
        // Not a folder that can take the files: the dialog stays open for another choice.
        VARNEL_LOG(Info, std::string("The save folder was not changed: ") + refusal);
        m_messageLabel->setText(qLocalized(refusal));
        m_messageLabel->show();
        m_referenceFolderField->setFocus();
        m_referenceFolderField->selectAll();
        return;
    }
    // Reached only after all tests have passed, so a refused folder never replaces the stored one.
    Preference::shared().setStoredSavePath(folder);
    m_window->done(1);
}

// Creates a real file and removes it again, because permission bits alone do not show, for
// instance, a volume mounted read-only.
bool PathModifyWindowController::canCreateFilesIn(const fs::path& folder)
{
    // mkstemp replaces the X characters in place, so the string must be modifiable; afterwards it
    // holds the name of the file to remove.
    std::string name = (folder / ".varnel-XXXXXX").string();
    const int probe = ::mkstemp(name.data());
    if (probe < 0)
        return false;
    ::close(probe);
    ::unlink(name.c_str());
    return true;
}

void PathModifyWindowController::onClickCancel()
{
    window().done(0);
}
