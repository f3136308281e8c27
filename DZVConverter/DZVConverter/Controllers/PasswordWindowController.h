#pragma once

// The dialog in which the user answers a password request for one file during a run: OK or Return
// answer 1 (retry with the typed password), Cancel, Escape or the close box 0 (skip the file), the
// abort button -1000 (end the run). Every time the window becomes active the field is emptied and the
// message follows the request's status (-203 needs a password, -204 the password was wrong).

#include "DZVConverter/DZVConverter/Usage situation Reasarching/ConversionResultGroup.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>

class PasswordWindowController {
public:
    static constexpr int kAbortCode = -1000;

    PasswordWindowController();
    ~PasswordWindowController();

    std::string windowNibName() const { return "PasswordWindow"; }
    // The window, loaded on first use.
    QDialog& window();
    // Runs the window application-modal: 1, 0 or -1000.
    int runModal();

    std::optional<DZVConverterStatus> conversionStatus;
    std::optional<std::string> passwordRequiredFilePath;

    // The typed password; the field is emptied as it is read, so no copy stays on screen.
    std::string getTypedPassword();

    void windowDidBecomeKey();
    void onClickOK();
    void onEnterPassword();
    void onClickCancel();
    void onClickQuit();

    QLabel* info1Label() { return window(), m_info1Label; }
    QLabel* passwordLabel() { return window(), m_passwordLabel; }
    QLabel* info234Label() { return window(), m_info234Label; }
    QPushButton* okButton() { return window(), m_okButton; }
    QPushButton* cancelButton() { return window(), m_cancelButton; }
    QPushButton* abortButton() { return window(), m_abortButton; }
    QLineEdit* passwordField() { return window(), m_passwordField; }
    QLineEdit* pathField() { return window(), m_pathField; }

private:
    class Window;
    void loadWindow();
    void windowDidLoad();
    void localize();

    std::unique_ptr<QDialog> m_window;
    QPointer<QLabel> m_info1Label;
    QPointer<QLabel> m_passwordLabel;
    QPointer<QLabel> m_info234Label;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QPushButton> m_abortButton;
    QPointer<QLineEdit> m_passwordField;
    QPointer<QLineEdit> m_pathField;
};
