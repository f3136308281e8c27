#include "04_Quillan/Document/ZAMProgress.h"

#include <QEventLoop>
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

void ZAMProgress::prepare(const char* messageKey)
{
    m_progress->setRange(0, kBarSteps);
    m_progress->setValue(0);
    m_cancelButton->setVisible(false);
    m_message->setText(QString::fromStdString(ZAMDocumentRoadServices::shared().localizedString(messageKey)));
}

void ZAMProgress::setProgressTypeOpenDocument()
{
    prepare("STR_PROGRESS_READING");
}

void ZAMProgress::setProgressTypeSaveDocument()
{
    prepare("STR_PROGRESS_SAVING");
}

void ZAMProgress::setProgressRate(double rate)
{
    m_progress->setValue(static_cast<int>(qBound(0.0, rate, 1.0) * kBarSteps));
}

double ZAMProgress::progressRate() const
{
    return static_cast<double>(m_progress->value()) / kBarSteps;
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
    if (!m_stopRequested) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_loop = nullptr;
    }
    m_stopRequested = false;
    hide();
}

void ZAMProgress::stopModal()
{
    if (m_loop)
        m_loop->quit();
    else
        m_stopRequested = true;
}

void ZAMProgress::cancel()
{
    qInfo("cancel");
}
