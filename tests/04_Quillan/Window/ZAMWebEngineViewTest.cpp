/*
 * Checks how the progress of a page load is turned into calls on a delegate, first by itself and
 * then with the real engine. The tally tests drive ZAMWebResourceTally by hand in the order of a
 * load: delegate, start, requests, progress, end. A Recorder notes what comes back. The last test
 * builds its own QApplication, loads a page held in a data URL and runs events until the recorder
 * hears an ending.
 */
#include "04_Quillan/Window/ZAMWebEngineView.h"

#include "conversion/testkit/EventLoopWaits.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the web window hears, in order.
class Recorder final : public ZAMWebViewDelegate {
public:
    void didStartProvisionalLoad() override { heard.push_back("start"); }
    void didFailProvisionalLoad() override { heard.push_back("fail provisional"); }
    void didFinishLoad() override { heard.push_back("finish"); }
    void didFailLoad() override { heard.push_back("fail"); }
    // Hands out 0, 1, 2 and so on, so the next identifier is also the number of requests made so
    // far.
    std::int32_t identifierForInitialRequest() override { return requested++; }
    void willSendRequest() override {}
    void didFinishLoadingResource() override { ++finished; }
    void didFailLoadingResource() override { ++failed; }

    std::vector<std::string> heard;
    std::int32_t requested = 0;
    std::int32_t finished = 0;
    std::int32_t failed = 0;
};

TEST(ZAMWebResourceTally, ProgressFinishesItsShareOfTheRequestsAndAFailedLoadFailsTheOpenOnes)
{
    // The share is rounded down: 99 percent of 8 requests is 7.92, so 7 finish before the end.
    // After 75 percent 6 are finished, and a later 25 takes none back; a failed end then fails the
    // other 2.
    const struct {
        const char* name;
        int requests;
        std::vector<int> progress;
        bool ok;
        int finishedBeforeEnd;
        int finished;
        int failed;
    } cases[] = {
        {"half way, then done", 8, {50}, true, 4, 8, 0},
        {"half way, then failed", 8, {50}, false, 4, 4, 4},
        {"progress never goes back", 8, {75, 25}, false, 6, 6, 2},
        {"all but one until the end", 8, {99}, true, 7, 8, 0},
        {"no requests", 0, {100}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Recorder delegate;
        ZAMWebResourceTally tally;
        tally.setDelegate(&delegate);
        tally.loadStarted();
        for (int request = 0; request < c.requests; ++request)
            tally.requested();
        for (const int percent : c.progress)
            tally.progressed(percent);
        // Read before the end of the load, because a successful end finishes all requests still
        // open and would hide what progress did.
        EXPECT_EQ(delegate.finished, c.finishedBeforeEnd) << c.name;
        tally.finished(c.ok);
        EXPECT_EQ(delegate.requested, c.requests) << c.name;
        EXPECT_EQ(delegate.finished, c.finished) << c.name;
        EXPECT_EQ(delegate.failed, c.failed) << c.name;
    }
}

TEST(ZAMWebResourceTally, ANewLoadCountsAfresh)
{
    Recorder delegate;
    ZAMWebResourceTally tally;
    tally.setDelegate(&delegate);
    tally.loadStarted();
    tally.requested();
    tally.requested();
    tally.finished(true);
    tally.loadStarted();
    tally.requested();
    tally.finished(false);
    // The recorder adds up both loads: 2 finished in the first, 1 failed in the second.
    EXPECT_EQ(delegate.finished, 2);
    EXPECT_EQ(delegate.failed, 1);
}

TEST(ZAMWebEngineView, ALocalPageLoadsThroughTheEngineAndTellsTheDelegate)
{
    // The engine's own sandbox cannot start as root (as in containers); the test alone runs it without.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Both variables must be in the environment before the engine starts, as it reads them then.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // QApplication keeps references to these, so they are declared first and outlive it.
    int argc = 1;
    char name[] = "quillan_webengine_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    Recorder delegate;
    auto view = makeWebEngineView();
    view->setDelegate(&delegate);
    view->loadURL("data:text/html,<p>Quillan</p>");
    testkit::processEventsUntil(
        [&] {
            // Either ending stops the wait, so a failed load is reported at once by the checks
            // below.
            return std::find(delegate.heard.begin(), delegate.heard.end(), "finish") != delegate.heard.end() ||
                std::find(delegate.heard.begin(), delegate.heard.end(), "fail") != delegate.heard.end();
        },
        60000);
    ASSERT_FALSE(delegate.heard.empty());
    EXPECT_EQ(delegate.heard.front(), "start");
    EXPECT_EQ(delegate.heard.back(), "finish");
    EXPECT_EQ(delegate.finished, delegate.requested);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(view->mainFrameURL().rfind("data:text/html", 0), 0u);
    // Detached while the recorder still exists, so the view reports nothing to it during its own
    // destruction.
    view->setDelegate(nullptr);
}

} // namespace
