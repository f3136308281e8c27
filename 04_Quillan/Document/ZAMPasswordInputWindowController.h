#pragma once

// The prompt that asks for the password of a protected file. The document controller creates it
// once and reuses it; between uses its window is hidden. OK hands the typed text to the sender;
// Cancel, closing the window or a change of the screen setup is a cancel.
//
// The field is masked and is never filled in by the prompt: after a wrong password the message
// says so and the field is empty. Main thread only.

#include <memory>
#include <optional>
#include <string>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class ZAMControllerServices;
class ZAMShield;

// The receiver of the prompt's answer (the document controller).
class ZAMPasswordInputSender {
public:
    virtual ~ZAMPasswordInputSender() = default;
    // The password typed last for the file being opened; none before the first one.
    virtual std::optional<std::string> getPassword() const = 0;
    virtual void setPassword(const std::string& password) = 0;
    virtual void cancel() = 0;
};

class ZAMPasswordInputWindowController {
public:
    // Window levels: while set up, and while shown; the shield stands just below.
    static constexpr int kSetUpWindowLevel = 103;
    static constexpr int kShownWindowLevel = 999;
    static constexpr int kShieldWindowLevel = 102;

    explicit ZAMPasswordInputWindowController(ZAMControllerServices& services);
    ~ZAMPasswordInputWindowController();
    ZAMPasswordInputWindowController(const ZAMPasswordInputWindowController&) = delete;
    ZAMPasswordInputWindowController& operator=(const ZAMPasswordInputWindowController&) = delete;

    // Keeps the sender, shows the shield, puts pens into mouse mode, centres the window on the
    // target screen, chooses the message (a wrong-password message when the sender already
    // holds a password), shows the on-screen keyboard and brings the window front.
    void showWindow(ZAMPasswordInputSender* sender);
    bool isVisible() const;

    // The buttons' actions and the window's closing.
    void okButton();
    void cancelButton();
    void windowWillClose();
    // A change of the screen setup closes the prompt, which is a cancel.
    void screenDidChange();

    void showShieldWindow();
    void releaseShieldWindow();

    QDialog* window() const { return m_window.get(); }
    QLabel* messageField() const { return m_messageField; }
    QLineEdit* textField() const { return m_textField; }
    QPushButton* okButtonControl() const { return m_okButton; }
    QPushButton* cancelButtonControl() const { return m_cancelButton; }
    int windowLevel() const { return m_windowLevel; }

private:
    void initialWindowSetup();
    void localizeControls();
    // Hides the window, releases the shield and closes the keyboard.
    void finish();

    ZAMControllerServices& m_services;
    std::unique_ptr<QDialog> m_window;
    // The controls belong to the window.
    QLabel* m_messageField = nullptr;
    QLineEdit* m_textField = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    ZAMPasswordInputSender* m_sender = nullptr;
    std::unique_ptr<ZAMShield> m_shieldWindow;
    int m_windowLevel = kSetUpWindowLevel;
};
