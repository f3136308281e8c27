// The termination road: the document controller's review, the delegate's answer, a deferred end
// with its watchdog, and the end itself.

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"

#include "platform/foundation/MainThread.h"
#include "platform/ui/QuitRequests.h"

void QuillanApplication::terminate(ZAMActionSender*)
{
    // One road at a time: a second request while one runs (or waits for its reply) is ignored.
    if (m_terminationRunning || m_terminated || m_terminationWaitsForPanel)
        return;
    // A panel that runs its own event loop (save, print, page layout) is cancelled first, and the road
    // starts once that loop has returned and the panel's caller has finished: the road closes the
    // documents that caller still works on.
    if (platform::cancelModalPanels()) {
        m_terminationWaitsForPanel = true;
        platform::TimerScheduler::main().performAfterDelay(kModalPanelWait, [lifetime = std::weak_ptr(m_lifetime)] {
            const auto self = lifetime.lock();
            if (!self || !*self)
                return;
            (*self)->m_terminationWaitsForPanel = false;
            (*self)->terminate(nullptr);
        });
        return;
    }
    m_terminationRunning = true;
    m_isTerminating = true;
    // A stroke still under a pen, or whose release is held back for a double click, ends now: the review
    // of unsaved documents then sees it, instead of quitting without asking and losing it.
    allButtonsUp();
    closeZAMSubPanel();
    if (m_quickToolBarManager)
        m_quickToolBarManager->closeQuickToolBarControl(nullptr);
    // A text being edited ends as a click on the canvas ends it, its text kept: the documents then
    // know of the change and ask whether to save it.
    ZAMDocument::breakUserOperationToCurrentEditWindows();
    runPlatformTermination();
}

void QuillanApplication::runPlatformTermination()
{
    if (!m_documentController) {
        askDelegateToTerminate();
        return;
    }
    // Unsaved documents first; the close questions may answer later, and the terminating flag
    // holds until they have.
    m_documentController->reviewUnsavedDocuments([lifetime = std::weak_ptr(m_lifetime)](bool allClosed) {
        auto self = lifetime.lock();
        if (!self || !*self)
            return;
        QuillanApplication& application = **self;
        if (allClosed) {
            application.askDelegateToTerminate();
            return;
        }
        qInfo("Termination cancelled while reviewing unsaved documents");
        application.m_isTerminating = false;
        application.m_terminationRunning = false;
    });
}

void QuillanApplication::askDelegateToTerminate()
{
    const std::uint64_t reply = m_delegate ? m_delegate->applicationShouldTerminate() : 1;
    if (reply == 2) {
        m_isTerminating = false;
        m_terminationDeferred = true;
        m_terminationWatchdog = platform::TimerScheduler::main().scheduledTimer(kTerminationWatchdog, false, [this] {
            qWarning("The deferred termination had no answer in time: terminating");
            finishTermination();
        });
        return;
    }
    if (reply == 0) {
        m_isTerminating = false;
        m_terminationRunning = false;
        return;
    }
    finishTermination();
}

void QuillanApplication::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    // Always on a later turn of the main thread, so a reply given before the delegate's answer
    // has been taken finds the termination deferred.
    platform::postToMainThread([lifetime = std::weak_ptr(m_lifetime), shouldTerminate] {
        auto self = lifetime.lock();
        if (!self || !*self || !(*self)->m_terminationDeferred)
            return;
        QuillanApplication& application = **self;
        application.m_terminationDeferred = false;
        application.m_terminationWatchdog.reset();
        if (shouldTerminate)
            application.finishTermination();
        else
            application.m_terminationRunning = false;
    });
}

void QuillanApplication::finishTermination()
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_terminationDeferred = false;
    m_terminationWatchdog.reset();
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    if (m_quit)
        m_quit();
}
