#pragma once

// The progress window that stands in front while a document is opened or saved: a message line and
// a determinate bar from 0 to 1. The document runs a modal loop on it (runModalSession) that ends
// only through stopModal, which the road calls once its result has reached the main thread.

#include "04_Quillan/Document/ZAMDocumentServices.h"

#include <QDialog>

#include <string>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

class ZAMProgress : public QDialog, public ZAMProgressIndicating {
public:
    // The window level of the progress window and of the alerts shown over it.
    static constexpr int kWindowLevel = 999;

    explicit ZAMProgress(QWidget* parent = nullptr);
    ~ZAMProgress() override;

    // Bar at 0, cancel button hidden, the message "STR_PROGRESS_READING" or "STR_PROGRESS_SAVING".
    void setProgressTypeOpenDocument();
    void setProgressTypeSaveDocument();

    bool isVisible() const override { return QDialog::isVisible(); }
    void setProgressRate(double rate) override;
    double progressRate() const;
    QString message() const;
    bool isCancelButtonVisible() const;

    // Shows the window and runs the loop until stopModal; returns at once when stopModal came
    // first (a result that arrived before the loop started is not lost).
    void runModalSession();
    void stopModal();
    bool isInModalSession() const { return m_loop != nullptr; }

    // Only logs: the button is never shown.
    void cancel();

private:
    void prepare(const char* messageKey);

    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QEventLoop* m_loop = nullptr;
    bool m_stopRequested = false;
};
