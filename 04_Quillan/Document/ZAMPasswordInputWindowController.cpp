/*
 * Runs a reusable password dialog and passes its outcome to a sender as either a password or a
 * cancel. showWindow prepares the shield, the keyboard and the message before the dialog appears.
 * OK answers directly, while Cancel, Escape, closing and screen changes all pass through the
 * dialog's rejected signal to windowWillClose. Both routes clear the field and call finish before
 * the sender is told.
 */
#include "04_Quillan/Document/ZAMPasswordInputWindowController.h"

#include "04_Quillan/Document/ZAMControllerServices.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString text(ZAMControllerServices& services, const char* key)
{
    return QString::fromStdString(services.localizedString(key));
}

// Horizontally centred on the screen, its top at four fifths of the screen's height counted
// from the bottom.
void centeringInScreen(QWidget& window, QScreen* screen)
{
    if (!screen)
        return;
    const QRect frame = screen->geometry();
    // The size hint counts too, because a window not yet shown may not have its laid-out size.
    const QSize size = window.sizeHint().expandedTo(window.size());
    // On a 1920 x 1080 screen at the origin, a 400-wide window goes to x = 760, y = 216; Qt counts
    // y downwards.
    window.move(frame.x() + (frame.width() - size.width()) / 2, frame.y() + frame.height() / 5);
}

} // namespace

ZAMPasswordInputWindowController::ZAMPasswordInputWindowController(ZAMControllerServices& services)
    : m_services(services), m_window(std::make_unique<QDialog>())
{
    auto* layout = new QVBoxLayout(m_window.get());
    m_messageField = new QLabel(m_window.get());
    m_messageField->setWordWrap(true);
    m_textField = new QLineEdit(m_window.get());
    m_textField->setEchoMode(QLineEdit::Password);
    m_okButton = new QPushButton(m_window.get());
    // Return in the text field then presses OK.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(m_window.get());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    layout->addWidget(m_messageField);
    layout->addWidget(m_textField);
    layout->addLayout(buttons);

    QObject::connect(m_okButton, &QPushButton::clicked, m_window.get(), [this] { okButton(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_window.get(), [this] { cancelButton(); });
    // Escape and the window's close box reject the dialog.
    QObject::connect(m_window.get(), &QDialog::rejected, m_window.get(), [this] { windowWillClose(); });
    // The application object is not owned here; using the window as context ends these connections
    // when the window is destroyed.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::screenAdded, m_window.get(), [this] { screenDidChange(); });
        QObject::connect(application, &QGuiApplication::screenRemoved, m_window.get(), [this] { screenDidChange(); });
        QObject::connect(
            application, &QGuiApplication::primaryScreenChanged, m_window.get(), [this] { screenDidChange(); });
    }

    initialWindowSetup();
    localizeControls();
}

ZAMPasswordInputWindowController::~ZAMPasswordInputWindowController()
{
    // Leaving must not answer the sender, which may be going away too.
    m_sender = nullptr;
    // Cuts the window's own signals, rejected among them, so tearing it down cannot reach
    // windowWillClose.
    m_window->disconnect();
    releaseShieldWindow();
}

// Called before the window is first shown, since changing window flags hides a visible widget.
void ZAMPasswordInputWindowController::initialWindowSetup()
{
    // Stays in front of the application's full-screen windows and on every desktop.
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_window->setAttribute(Qt::WA_TranslucentBackground, false);
    m_windowLevel = kSetUpWindowLevel;
}

void ZAMPasswordInputWindowController::localizeControls()
{
    m_window->setWindowTitle(text(m_services, "STR_ZAM_APP_NAME_VERSION_NONE"));
    m_messageField->setText(text(m_services, "STR_PASSWORD_MESSAGE"));
    m_okButton->setText(text(m_services, "STR_OK"));
    m_cancelButton->setText(text(m_services, "STR_CANCEL"));
}

void ZAMPasswordInputWindowController::showWindow(ZAMPasswordInputSender* sender)
{
    // Not owned and kept after the answer, so the sender must stay alive as long as the prompt can
    // still answer it.
    m_sender = sender;
    showShieldWindow();
    m_services.setMouseMode();
    centeringInScreen(*m_window, m_services.targetScreen());

    const bool wrongPassword = m_sender && m_sender->getPassword().has_value();
    m_messageField->setText(text(m_services, wrongPassword ? "STR_ALERT_PASSWORD_ERROR" : "STR_PASSWORD_MESSAGE"));
    m_textField->clear();

    m_windowLevel = kShownWindowLevel;
    // Opened before the prompt is shown, so that raising and activating the prompt come last.
    m_services.showKeyboardWindowForSave(m_services.targetScreen());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_textField->setFocus();
}

bool ZAMPasswordInputWindowController::isVisible() const
{
    return m_window->isVisible();
}

void ZAMPasswordInputWindowController::okButton()
{
    const std::string password = m_textField->text().toStdString();
    m_textField->clear();
    // Must precede setPassword: a sender that reopens the prompt from there would otherwise have
    // the new one hidden again.
    finish();
    if (m_sender)
        m_sender->setPassword(password);
}

void ZAMPasswordInputWindowController::cancelButton()
{
    // Emits rejected, which leads to windowWillClose; calling the sender here as well would cancel
    // twice.
    m_window->reject();
}

void ZAMPasswordInputWindowController::windowWillClose()
{
    m_textField->clear();
    finish();
    if (m_sender)
        m_sender->cancel();
}

void ZAMPasswordInputWindowController::screenDidChange()
{
    // One change of screens can raise several of the connected signals. After the first the window
    // is hidden, so the rest do nothing and the sender gets a single cancel.
    if (m_window->isVisible())
        m_window->close();
}

void ZAMPasswordInputWindowController::finish()
{
    // hide() rather than close(): closing would reject the dialog and send a cancel after OK.
    m_window->hide();
    m_windowLevel = kSetUpWindowLevel;
    releaseShieldWindow();
    m_services.closeKeyboardWindow();
}

void ZAMPasswordInputWindowController::showShieldWindow()
{
    // Dropped first so that the old and new shields never exist together; the assignment alone
    // would free the old one only after the new one was made.
    releaseShieldWindow();
    m_shieldWindow = m_services.showShieldWindowWithLevel(kShieldWindowLevel);
}

void ZAMPasswordInputWindowController::releaseShieldWindow()
{
    m_shieldWindow.reset();
}
