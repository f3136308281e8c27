#pragma once

// The common frame of the two consent dialogs that run before the main window: two paragraphs, the
// privacy-statement link, and a refuse and an agree button. The dialog answers 1 (agree) or 0 (refuse,
// Escape or the close box) as the result of its application-modal run.

#include "DZVConverter/DZVConverter/Views/PrivacyButton.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>

class ConsentWindowController {
public:
    virtual ~ConsentWindowController();

    // The layout resource the window is named after.
    virtual std::string windowNibName() const = 0;
    // The window, loaded on first use.
    QDialog& window();
    // Runs the window application-modal; 1 or 0.
    int runModal();

    void onClickAllow();
    void onClickDisallow();
    // Opens the statement when the sender is the link.
    void onClickPrivacy(QObject* sender);

protected:
    ConsentWindowController() = default;
    virtual void windowDidLoad();
    virtual void localize() = 0;

    QPointer<QLabel> m_firstLabel;
    QPointer<QLabel> m_secondLabel;
    QPointer<QPushButton> m_disallowButton;
    QPointer<QPushButton> m_allowButton;
    QPointer<PrivacyButton> m_privacyButton;

private:
    void loadWindow();
    std::unique_ptr<QDialog> m_window;
};
