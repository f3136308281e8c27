/*
 * Runs pages in a Qt web engine page and passes the course of their loads to a delegate. Qt's
 * start, progress and finish signals go through the tally first, and then the delegate hears of
 * the load itself. Requests take another way: the interceptor queues a call to the view's thread,
 * where the tally counts them. The reported count climbs towards a share of the requested one
 * until the next load start clears both.
 */
#include "04_Quillan/Window/ZAMWebEngineView.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <functional>

void ZAMWebResourceTally::loadStarted()
{
    m_requested = 0;
    m_reported = 0;
    m_percent = 0;
}

void ZAMWebResourceTally::requested()
{
    ++m_requested;
    // The identifier comes first because ZAMWebWindow raises its resource count there and works
    // out its ratio in willSendRequest.
    if (m_delegate) {
        m_delegate->identifierForInitialRequest();
        m_delegate->willSendRequest();
    }
    // One more request can raise the share at the same percent: at 50 percent, 9 requests give 4
    // and 10 give 5.
    progressed(m_percent);
}

void ZAMWebResourceTally::progressed(int percent)
{
    m_percent = std::clamp(percent, 0, 100);
    // Progress of 100 comes with the load's end; until then at least one request stays open.
    const auto share = static_cast<std::int32_t>(static_cast<std::int64_t>(m_requested) * m_percent / 100);
    // With 10 requests at 55 percent the share is 5. Before the first request the limit is -1, and
    // reportUpTo does nothing.
    reportUpTo(m_percent < 100 ? std::min(share, m_requested - 1) : share);
}

void ZAMWebResourceTally::finished(bool ok)
{
    if (ok) {
        reportUpTo(m_requested);
        return;
    }
    for (; m_reported < m_requested; ++m_reported)
        if (m_delegate)
            m_delegate->didFailLoadingResource();
}

// A share smaller than m_reported takes no report back; the loop just does not run.
void ZAMWebResourceTally::reportUpTo(std::int32_t done)
{
    for (; m_reported < done; ++m_reported)
        if (m_delegate)
            m_delegate->didFinishLoadingResource();
}

namespace {

// Counts the page's requests; called on the engine's I/O thread, so it only hands them to the main thread.
class RequestCounter final : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestCounter(QObject* receiver) : m_receiver(receiver) {}
    void setCounter(std::function<void()> counter) { m_counter = std::move(counter); }
    void interceptRequest(QWebEngineUrlRequestInfo&) override
    {
        // m_counter is called on the receiver's thread, and Qt drops the queued call if the
        // receiver is destroyed first.
        QMetaObject::invokeMethod(
            m_receiver,
            [this] {
                if (m_counter)
                    m_counter();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* m_receiver;
    std::function<void()> m_counter;
};

class WebEngineView final : public ZAMWebView {
public:
    WebEngineView()
    {
        // An off-the-record profile of its own: pages leave no cookies or cache behind.
        m_profile.setUrlRequestInterceptor(&m_requests);
        m_view.setPage(&m_page);
        m_requests.setCounter([this] { m_tally.requested(); });
        QObject::connect(&m_page, &QWebEnginePage::loadStarted, &m_view, [this] {
            m_tally.loadStarted();
            if (m_delegate)
                m_delegate->didStartProvisionalLoad();
        });
        QObject::connect(
            &m_page, &QWebEnginePage::loadProgress, &m_view, [this](int percent) { m_tally.progressed(percent); });
        QObject::connect(&m_page, &QWebEnginePage::loadFinished, &m_view, [this](bool ok) {
            // The open resources are settled before the load's own end is told, because
            // ZAMWebWindow hides its progress window on that.
            m_tally.finished(ok);
            if (!m_delegate)
                return;
            if (ok)
                m_delegate->didFinishLoad();
            else
                m_delegate->didFailLoad();
        });
    }
    // The interceptor is detached before the members go. They go in reverse order, so the page is
    // destroyed before the profile it uses, and m_tally outlives the page whose signals reach it.
    ~WebEngineView() override { m_profile.setUrlRequestInterceptor(nullptr); }

    QWidget& widget() override { return m_view; }
    void setDelegate(ZAMWebViewDelegate* delegate) override
    {
        m_delegate = delegate;
        m_tally.setDelegate(delegate);
    }
    void loadURL(const std::string& url) override { m_page.load(QUrl::fromUserInput(QString::fromStdString(url))); }
    std::string mainFrameURL() const override { return m_page.url().toString().toStdString(); }
    void setScrollingEnabled(bool enabled) override
    {
        m_page.settings()->setAttribute(QWebEngineSettings::ShowScrollBars, enabled);
    }

private:
    ZAMWebViewDelegate* m_delegate = nullptr;
    ZAMWebResourceTally m_tally;
    QWebEngineView m_view;
    RequestCounter m_requests {&m_view};
    QWebEngineProfile m_profile;
    QWebEnginePage m_page {&m_profile};
};

} // namespace

std::unique_ptr<ZAMWebView> makeWebEngineView()
{
    return std::make_unique<WebEngineView>();
}
