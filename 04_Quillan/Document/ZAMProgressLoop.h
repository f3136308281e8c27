#pragma once

// The modal loop of a running open or save. The document runs it (runModalSession) until stopModal,
// which the road calls once its result has reached the main thread; a stopModal that comes before the
// loop starts makes runModalSession return at once, so that a result is never lost. The loop itself shows
// nothing: documents use it as it is until the window library installs its progress window (ZAMProgress),
// which puts a message line and a bar around the same loop.

#include "04_Quillan/Document/ZAMDocumentServices.h"

#include <string>

class QEventLoop;

class ZAMProgressLoop : public ZAMProgressIndicating {
public:
    ZAMProgressLoop() = default;
    ~ZAMProgressLoop() override;
    ZAMProgressLoop(const ZAMProgressLoop&) = delete;
    ZAMProgressLoop& operator=(const ZAMProgressLoop&) = delete;

    // The rate back at 0 and the message "STR_PROGRESS_READING" / "STR_PROGRESS_SAVING".
    void setProgressTypeOpenDocument();
    void setProgressTypeSaveDocument();
    const std::string& messageKey() const { return m_messageKey; }

    // Without a window the loop counts as visible while it runs.
    bool isVisible() const override { return isInModalSession(); }
    // The share of the work done, kept between 0 and 1.
    void setProgressRate(double rate) override;
    double progressRate() const { return m_rate; }

    virtual void runModalSession();
    void stopModal();
    bool isInModalSession() const { return m_loop != nullptr; }

protected:
    // Called with the message key after the rate was set back.
    virtual void prepare(const std::string& /*messageKey*/) {}
    // Called after the rate changed.
    virtual void showProgressRate(double /*rate*/) {}

private:
    std::string m_messageKey;
    double m_rate = 0.0;
    QEventLoop* m_loop = nullptr;
    bool m_stopRequested = false;
};
