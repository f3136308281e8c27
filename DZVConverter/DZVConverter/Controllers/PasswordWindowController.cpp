/*
 * Builds the password dialog on first use and keeps it for later requests. The caller sets the
 * status and the file path, then calls runModal; showing or activating the window leads through
 * its event handler to windowDidBecomeKey, which fills the fields from those two values. A button
 * closes the dialog with a number that runModal returns. Closing only hides the window, so the
 * typed text can still be fetched with getTypedPassword, which has to happen before the window is
 * shown again.
 */
#include "DZVConverter/DZVConverter/Controllers/PasswordWindowController.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/WindowCentring.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The dialog window: tells its controller whenever it becomes the active window.
class PasswordWindowController::Window : public QDialog {
public:
    explicit Window(PasswordWindowController& controller) : m_controller(controller) {}

protected:
    // Show is handled besides WindowActivate so that the fields are filled even if showing does
    // not activate the window. One opening may thus run the handler twice. The event still goes on
    // to QDialog, which needs it for its own work.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
            m_controller.windowDidBecomeKey();
        return QDialog::event(event);
    }

private:
    // The controller owns this window through m_window, so the reference stays valid as long as
    // the window exists.
    PasswordWindowController& m_controller;
};

PasswordWindowController::PasswordWindowController() = default;

PasswordWindowController::~PasswordWindowController() = default;

QDialog& PasswordWindowController::window()
{
    if (!m_window)
        loadWindow();
    return *m_window;
}

// The widgets belong to the dialog as their parent; the QPointer members only watch them and turn
// null when it is destroyed. windowDidLoad comes last because it uses the finished widgets.
void PasswordWindowController::loadWindow()
{
    m_window = std::make_unique<Window>(*this);
    QDialog* dialog = m_window.get();
    dialog->setObjectName(QString::fromStdString(windowNibName()));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    m_info1Label = new QLabel(dialog);
    m_pathField = new QLineEdit(dialog);
    m_pathField->setReadOnly(true);
    m_info234Label = new QLabel(dialog);
    for (QLabel* label : {m_info1Label.data(), m_info234Label.data()})
        label->setWordWrap(true);
    // Made without a parent; addLayout below places it under the dialog's layout, which then owns
    // it.
    auto* passwordRow = new QHBoxLayout;
    m_passwordLabel = new QLabel(dialog);
    m_passwordField = new QLineEdit(dialog);
    m_passwordField->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(m_passwordLabel);
    passwordRow->addWidget(m_passwordField, 1);
    auto* buttons = new QHBoxLayout;
    m_abortButton = new QPushButton(dialog);
    m_cancelButton = new QPushButton(dialog);
    m_okButton = new QPushButton(dialog);
    buttons->addWidget(m_abortButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    // Return in the field is handled by the field alone.
    for (QPushButton* button : {m_abortButton.data(), m_cancelButton.data(), m_okButton.data()})
        button->setAutoDefault(false);
    layout->addWidget(m_info1Label);
    layout->addWidget(m_pathField);
    layout->addWidget(m_info234Label);
    layout->addLayout(passwordRow);
    layout->addLayout(buttons);
    QObject::connect(m_okButton, &QPushButton::clicked, dialog, [this] { onClickOK(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, dialog, [this] { onClickCancel(); });
    QObject::connect(m_abortButton, &QPushButton::clicked, dialog, [this] { onClickQuit(); });
    QObject::connect(m_passwordField, &QLineEdit::returnPressed, dialog, [this] { onEnterPassword(); });
    windowDidLoad();
}

void PasswordWindowController::windowDidLoad()
{
    localize();
    // The height hint is taken after localize, since the texts influence it.
    m_window->resize(480, m_window->sizeHint().height());
    centreOnScreen(*m_window);
}

// The second message is left out because it depends on the request's status; windowDidBecomeKey
// sets it.
void PasswordWindowController::localize()
{
    m_info1Label->setText(qLocalized("STR_CONVERTER_PASSWORD_MSG_INFO1"));
    m_passwordLabel->setText(qLocalized("STR_CONVERTER_PASSWORD_PASSWORD"));
    m_okButton->setText(qLocalized("STR_OK"));
    m_cancelButton->setText(qLocalized("STR_CANCEL"));
    m_abortButton->setText(qLocalized("STR_MENU_EXIT"));
}

// exec returns the number given to done; a rejected dialog yields 0, the same as Cancel.
int PasswordWindowController::runModal()
{
    return window().exec();
}

std::string PasswordWindowController::getTypedPassword()
{
    const std::string typed = passwordField()->text().toStdString();
    m_passwordField->clear();
    return typed;
}

void PasswordWindowController::windowDidBecomeKey()
{
    // The path field and the message label are created before this field, so once it exists they
    // can be used without a check.
    if (!m_passwordField)
        return;
    m_passwordField->clear();
    // The password is typed at once, without a click into its field first.
    m_passwordField->setFocus();
    m_pathField->setText(QString::fromStdString(passwordRequiredFilePath.value_or("")));
    // An unset status matches neither number, and the label then keeps its former text.
    if (conversionStatus == -204)
        m_info234Label->setText(qLocalized("STR_CONVERTER_PASSWORD_MSG_INVALID_PASSWORD"));
    else if (conversionStatus == -203)
        m_info234Label->setText(qLocalizedLines({"STR_CONVERTER_PASSWORD_MSG_INFO2", "STR_CONVERTER_PASSWORD_MSG_INFO3",
            "STR_CONVERTER_PASSWORD_MSG_INFO4"}));
}

void PasswordWindowController::onClickOK()
{
    window().done(1);
}

void PasswordWindowController::onEnterPassword()
{
    onClickOK();
}

void PasswordWindowController::onClickCancel()
{
    window().done(0);
}

void PasswordWindowController::onClickQuit()
{
    // The value differs from 0 and 1, so the caller can tell ending the run from skipping a file.
    window().done(kAbortCode);
}
