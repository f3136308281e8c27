#include "04_Quillan/App/QuillanAppDelegate.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

QuillanAppDelegate::QuillanAppDelegate(QuillanApplication& application, ZAMPreferenceManager* preferences)
    : m_application(application), m_preferences(preferences ? *preferences : application.preferences())
{
}

QuillanAppDelegate::~QuillanAppDelegate() = default;

// --- Launch ---------------------------------------------------------------------------------------------

void QuillanAppDelegate::applicationDidFinishLaunching()
{
    const std::shared_ptr<ZAMCompanionLinking>& companions = m_application.services().companions;
    // 1.
    setModal(false);
    // 2.
    readTuningFile(m_resourcesFolder.value_or(platform::mainBundleResourcesFolder()));
    // 3.
    m_slideshowManager = m_application.factory().makeSlideshowManager();
    // 4. and 5.: the slideshow companion's listener, then the companion itself; a failed launch
    // is not reported.
    if (companions) {
        companions->offerSlideshowListener();
        companions->launchSlideshowCompanion();
    }
    // 6.
    const std::filesystem::path saveFolder = ZAMPreferenceManager::defaultSaveFolderPath();
    std::error_code error;
    if (!saveFolder.empty() && !std::filesystem::exists(std::filesystem::symlink_status(saveFolder, error)))
        std::filesystem::create_directories(saveFolder, error);
    // 7.
    if (const auto& cameraDevices = m_application.services().cameraDevices)
        cameraDevices->startManager();
    // 8.
    if (const char* debugMessage = std::getenv("DebugMsg"); debugMessage && m_application.services().alerts) {
        const long number = std::strtol(debugMessage, nullptr, 10);
        const long clamped = std::clamp<long>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        m_application.services().alerts->alertDebugMessage(static_cast<int>(clamped));
    }
}

// --- Activation -----------------------------------------------------------------------------------------

void QuillanAppDelegate::applicationDidBecomeActive()
{
    QuillanApplicationClass::makeActiveWindowKeyWindow(nullptr);
}

void QuillanAppDelegate::applicationDidResignActive()
{
    const std::int64_t active = platform::WindowSystem::shared().activeApplicationProcessIdentifier();
    const std::int32_t menuApplication = halvernProcessIdentifier();
    if ((menuApplication != 0 && active == menuApplication) || !zam_isAllPrivacyItemAllowed())
        return;
    if (ZAMToolBarWindowControlling* toolBar = m_application.toolbarWindowController())
        toolBar->closeSubPanel();
    if (ZAMEditWindowControlling* controller = ZAMDocument::currentDocumentWindowController().get())
        controller->breakUserOperation(true);
    auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    if (camera && (camera->isShowWindow() || camera->isShowFullScreenWindow()))
        if (ZAMEditWindowControlling* annotation = camera->annotationWindowController())
            annotation->breakUserOperation(true);
}

// --- Termination ----------------------------------------------------------------------------------------

std::uint64_t QuillanAppDelegate::applicationShouldTerminate()
{
    std::uint64_t reply = kTerminateNow;
    if (m_preferences.researchUsageSituation() != 0 && zam_isAllPrivacyItemAllowed()) {
        reply = kTerminateLater;
        m_application.measureOperateTime(m_application.currentZAMMode());
        m_application.measureSettingsInfo();
        // The completion may come on the sender's thread; the answer is handed to the main thread.
        auto answer = [] { QuillanApplicationClass::replyToApplicationShouldTerminate(true); };
        if (const auto& usage = m_application.services().usage)
            usage->requestGALogSendProcess(QuillanApplication::quitTimeUsageEventTypes(), answer);
        else
            answer(); // no sender: nothing to send
        m_application.deleteOperateTimeWithMode();
    }
    m_terminateReply = reply;
    qInfo("applicationShouldTerminate: %s", reply == kTerminateLater ? "later, after the usage records" : "now");
    return reply;
}

void QuillanAppDelegate::applicationWillTerminate()
{
    if (auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController()))
        camera->terminate();
    if (const auto& cameraDevices = m_application.services().cameraDevices)
        cameraDevices->terminateManager();
}

// --- Companions -----------------------------------------------------------------------------------------

void QuillanAppDelegate::receiveAndConnectOfHalvern()
{
    if (const auto& companions = m_application.services().companions)
        companions->receiveAndConnectOfHalvern(*this);
}

void QuillanAppDelegate::halvernActivate()
{
    if (const auto& companions = m_application.services().companions)
        companions->halvernActivate();
}

void QuillanAppDelegate::halvernSafeCancelMenuTracking()
{
    if (const auto& companions = m_application.services().companions)
        companions->halvernSafeCancelMenuTracking();
}

void QuillanAppDelegate::halvernHide(std::uint16_t keyCode)
{
    if (const auto& companions = m_application.services().companions)
        companions->halvernHide(keyCode);
}

bool QuillanAppDelegate::isHiddenHalvern() const
{
    const auto& companions = m_application.services().companions;
    return companions && companions->isHiddenHalvern();
}

void QuillanAppDelegate::halvernShowMenuBarAndDock(bool show)
{
    if (const auto& companions = m_application.services().companions)
        companions->halvernShowMenuBarAndDock(show);
}

std::int32_t QuillanAppDelegate::halvernProcessIdentifier() const
{
    const auto& companions = m_application.services().companions;
    return companions ? companions->halvernProcessIdentifier() : 0;
}

void QuillanAppDelegate::setModal(bool modal)
{
    if (const auto& companions = m_application.services().companions)
        companions->setModal(modal);
}

bool QuillanAppDelegate::handleKeyEquivalent(const platform::Event& event)
{
    const auto& companions = m_application.services().companions;
    return companions && companions->handleKeyEquivalent(event);
}

bool QuillanAppDelegate::isPresentation() const
{
    return m_slideshowManager && m_slideshowManager->isPresentation();
}

void QuillanAppDelegate::showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot)
{
    if (m_slideshowManager)
        m_slideshowManager->showSlideshowToolBarWindowWithLocation(location, spot);
}
