#pragma once

// Answers the application-modal windows as they open, one scripted answer per window, in order: the
// script runs on the main thread with the window while its modal loop runs.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ModalResponder {
public:
    using Answer = std::function<void(QWidget&)>;

    ModalResponder()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }

    void then(Answer answer) { m_answers.push_back(std::move(answer)); }
    // The object names of the windows answered, in order.
    const std::vector<std::string>& answered() const { return m_answered; }
    bool done() const { return m_answers.empty(); }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || m_answers.empty() || !modal->isVisible())
            return;
        // The window is answered once it is active, as a user would see it (or after 200 ms).
        if (QApplication::activeWindow() != modal && ++m_waited < 40)
            return;
        m_waited = 0;
        m_last = modal;
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        m_answered.push_back(modal->objectName().toStdString());
        answer(*modal);
        // The same window may come back for the next request once it has been closed.
        QTimer::singleShot(0, &m_timer, [this] { m_last = nullptr; });
    }

    QTimer m_timer;
    QWidget* m_last = nullptr;
    int m_waited = 0;
    std::deque<Answer> m_answers;
    std::vector<std::string> m_answered;
};
