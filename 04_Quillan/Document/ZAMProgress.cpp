/*
 * A fixed-width dialog with a message line and a bar, wrapped around the modal loop it inherits.
 * The loop's setters call showProgressRate and prepare here, so those two only update widgets
 * while the rate and the message key stay in the base class.
 */
#include "04_Quillan/Document/ZAMProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {
// The bar counts in steps of one in ten thousand.
constexpr int kBarSteps = 10000;
} // namespace

ZAMProgress::ZAMProgress(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_message = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setVisible(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    layout->addWidget(m_message);
    layout->addWidget(m_progress);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
    setFixedWidth(360);
}

ZAMProgress::~ZAMProgress() = default;

void ZAMProgress::prepare(const std::string& messageKey)
{
    m_progress->setRange(0, kBarSteps);
    m_progress->setValue(0);
    m_cancelButton->setVisible(false);
    m_message->setText(QString::fromStdString(ZAMDocumentRoadServices::shared().localizedString(messageKey)));
}

void ZAMProgress::showProgressRate(double rate)
{
    // The base class has already clamped the rate to 0 to 1, so the step stays within the bar's
    // range; the cast drops the fraction, so 0.33337 gives step 3333.
    m_progress->setValue(static_cast<int>(rate * kBarSteps));
}

QString ZAMProgress::message() const
{
    return m_message->text();
}

bool ZAMProgress::isCancelButtonVisible() const
{
    return m_cancelButton->isVisible();
}

void ZAMProgress::runModalSession()
{
    show();
    // Blocks until stopModal; the qualified name is needed, as a plain call would enter this
    // override again.
    ZAMProgressLoop::runModalSession();
    hide();
}

void ZAMProgress::cancel()
{
    qInfo("cancel");
}
