/*
 * Holds the rate and message key of a running job, passes changes on to the overridable hooks, and
 * blocks its caller in a nested event loop until stopModal.
 */
#include "04_Quillan/Document/ZAMProgressLoop.h"

#include <QEventLoop>

#include <algorithm>

ZAMProgressLoop::~ZAMProgressLoop() = default;

void ZAMProgressLoop::setProgressTypeOpenDocument()
{
    m_messageKey = "STR_PROGRESS_READING";
    setProgressRate(0.0);
    prepare(m_messageKey);
}

void ZAMProgressLoop::setProgressTypeSaveDocument()
{
    m_messageKey = "STR_PROGRESS_SAVING";
    setProgressRate(0.0);
    prepare(m_messageKey);
}

void ZAMProgressLoop::setProgressRate(double rate)
{
    m_rate = std::clamp(rate, 0.0, 1.0);
    showProgressRate(m_rate);
}

void ZAMProgressLoop::runModalSession()
{
    if (!m_stopRequested) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_loop = nullptr;
    }
    // Cleared on both paths, so an early stop skips one session only and the next one blocks
    // again.
    m_stopRequested = false;
}

void ZAMProgressLoop::stopModal()
{
    if (m_loop)
        m_loop->quit();
    else
        m_stopRequested = true;
}
