#pragma once

// The dialog that shows and changes the converter's save folder. OK stores the typed folder and
// answers 1 only when the text is the absolute path of an existing folder in which files can be
// created (the default folder is made first when the text names it); any other text keeps the dialog
// open and says why under the field. Cancel, Escape and the close box answer 0 and store nothing.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PathModifyWindowController {
public:
    // Asks for a folder, starting in the given one; none when cancelled.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& start)>;

    PathModifyWindowController();
    ~PathModifyWindowController();

    std::string windowNibName() const { return "PathModifyWindow"; }
    QDialog& window();
    int runModal();
    // The folder chooser (a folder-only file dialog unless another is given).
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }

    void controlTextDidChange(QObject* sender);
    void onClickRestore();
    void onClickOpen();
    void onClickOK();
    void onClickCancel();

    QLabel* saveFolderLabel() { return window(), m_saveFolderLabel; }
    QPushButton* restoreButton() { return window(), m_restoreButton; }
    QPushButton* browseButton() { return window(), m_browseButton; }
    QPushButton* okButton() { return window(), m_okButton; }
    QPushButton* cancelButton() { return window(), m_cancelButton; }
    QLineEdit* referenceFolderField() { return window(), m_referenceFolderField; }
    // Why OK did not take the folder; hidden until then.
    QLabel* messageLabel() { return window(), m_messageLabel; }

    // Whether files can be made in the folder: a hidden file is created there and removed again.
    static bool canCreateFilesIn(const std::filesystem::path& folder);

private:
    void loadWindow();
    void windowDidLoad();
    void localize();
    static QString defaultFolderText();

    std::unique_ptr<QDialog> m_window;
    FolderChooser m_folderChooser;
    QPointer<QLabel> m_saveFolderLabel;
    QPointer<QPushButton> m_restoreButton;
    QPointer<QPushButton> m_browseButton;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QLineEdit> m_referenceFolderField;
    QPointer<QLabel> m_messageLabel;
};
