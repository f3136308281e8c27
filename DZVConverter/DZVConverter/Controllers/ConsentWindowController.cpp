/*
 * Builds and runs a modal question with an agree and a refuse button, whose wording comes from the
 * subclass. The first call of window() creates the dialog, and later runs use the same one. The
 * button handlers end the run with a result code that runModal() returns.
 */
#include "DZVConverter/DZVConverter/Controllers/ConsentWindowController.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/WindowCentring.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ConsentWindowController::~ConsentWindowController() = default;

QDialog& ConsentWindowController::window()
{
    if (!m_window)
        loadWindow();
    return *m_window;
}

void ConsentWindowController::loadWindow()
{
    m_window = std::make_unique<QDialog>();
    m_window->setObjectName(QString::fromStdString(windowNibName()));
    m_window->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(m_window.get());
    m_firstLabel = new QLabel(m_window.get());
    m_secondLabel = new QLabel(m_window.get());
    for (QLabel* label : {m_firstLabel.data(), m_secondLabel.data()}) {
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    m_privacyButton = new PrivacyButton(m_window.get());
    layout->addWidget(m_privacyButton, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    m_disallowButton = new QPushButton(m_window.get());
    m_allowButton = new QPushButton(m_window.get());
    // Push buttons in a dialog are auto-default unless told otherwise; without this the refuse
    // button would become the default whenever it had the focus.
    m_disallowButton->setAutoDefault(false);
    m_allowButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_disallowButton);
    buttons->addWidget(m_allowButton);
    layout->addLayout(buttons);
    QObject::connect(m_allowButton, &QPushButton::clicked, m_window.get(), [this] { onClickAllow(); });
    QObject::connect(m_disallowButton, &QPushButton::clicked, m_window.get(), [this] { onClickDisallow(); });
    QObject::connect(
        m_privacyButton, &QPushButton::clicked, m_window.get(), [this] { onClickPrivacy(m_privacyButton.data()); });
    // Comes last because the subclass's localize() writes into the labels and buttons made above.
    windowDidLoad();
}

void ConsentWindowController::windowDidLoad()
{
    // The texts go in before the size is taken, and the size is settled before centring, since
    // each step depends on the one before.
    localize();
    m_window->setMinimumWidth(440);
    m_window->adjustSize();
    centreOnScreen(*m_window);
}

int ConsentWindowController::runModal()
{
    return window().exec();
}

void ConsentWindowController::onClickAllow()
{
    // The values match QDialog's Accepted (1) and Rejected (0), so Escape gives the same answer as
    // the refuse button.
    window().done(1);
}

void ConsentWindowController::onClickDisallow()
{
    window().done(0);
}

void ConsentWindowController::onClickPrivacy(QObject* sender)
{
    if (auto* link = dynamic_cast<PrivacyButton*>(sender))
        link->openStatement();
}
