#pragma once

// The progress window that stands in front while a document is opened or saved: a message line and
// a determinate bar from 0 to 1 around the document's modal loop (ZAMProgressLoop), shown while the
// loop runs.

#include "04_Quillan/Document/ZAMProgressLoop.h"

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

class ZAMProgress : public QDialog, public ZAMProgressLoop {
public:
    // The window level of the progress window and of the alerts shown over it.
    static constexpr int kWindowLevel = 999;

    explicit ZAMProgress(QWidget* parent = nullptr);
    ~ZAMProgress() override;

    bool isVisible() const override { return QDialog::isVisible(); }
    QString message() const;
    bool isCancelButtonVisible() const;

    // Shows the window for the length of the loop.
    void runModalSession() override;

    // Only logs: the button is never shown.
    void cancel();

protected:
    // Bar at 0, cancel button hidden, the localized message.
    void prepare(const std::string& messageKey) override;
    void showProgressRate(double rate) override;

private:
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
