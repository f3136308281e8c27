#pragma once

// The web window's view on Qt WebEngine. The engine reports neither each resource's finish nor its
// failure, so ZAMWebResourceTally turns its load progress into those counts: requests are counted by a
// request interceptor, and the share of them the progress says is done is reported finished; what is
// still open when a load fails is reported failed. Main thread only, except the interceptor.

#include "04_Quillan/Window/ZAMWebWindow.h"

#include <cstdint>
#include <memory>

// Turns a load's progress into finished and failed resource reports to the delegate.
class ZAMWebResourceTally {
public:
    void setDelegate(ZAMWebViewDelegate* delegate) { m_delegate = delegate; }
    // A new main-frame load: the counts start again.
    void loadStarted();
    // A resource was requested.
    void requested();
    // The load's progress in percent: requests up to that share are finished.
    void progressed(int percent);
    // The load ended: on success every request is finished, on failure the open ones failed.
    void finished(bool ok);

private:
    void reportUpTo(std::int32_t done);

    ZAMWebViewDelegate* m_delegate = nullptr;
    std::int32_t m_requested = 0;
    std::int32_t m_reported = 0;
    int m_percent = 0;
};

// The production web view; ZAMWebWindow::setWebViewMaker(makeWebEngineView) installs it.
std::unique_ptr<ZAMWebView> makeWebEngineView();
