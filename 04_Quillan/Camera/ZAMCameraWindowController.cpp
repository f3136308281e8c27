/*
 * Runs the capture session for the camera picked in a pop-up and rebuilds it as cameras come and
 * go. A choice passes from the pop-up through deviceChange, which may first ask about unsaved
 * annotations, to deviceChangeProcess and setVideoDevice, which swaps the session's input and
 * points the writer, the view and the UVC controller at the new camera. Connect and in-use
 * notifications take the same path by reselecting the remembered unique ID; a disconnect first
 * rebuilds the whole session. createSession must come before setVideoDevice can open a camera.
 */
#include "04_Quillan/Camera/ZAMCameraWindowController.h"
#include "04_Quillan/Camera/VykMainController.h"
#include "04_Quillan/Camera/ZAMMovieFileWriter.h"

const char* const ZAMCameraViewDeviceDidChangeNotification = "ZAMCameraViewDeviceDidChangeNotification";

namespace {

// Usage record of the connected camera.
constexpr std::int32_t kUsageEventConnectedCamera = 7;

} // namespace

ZAMCameraWindowController::ZAMCameraWindowController(ZAMCameraWindowEnvironment environment)
    : m_environment(std::move(environment)),
      m_host(*m_environment.host),
      m_cameraView(*m_environment.cameraView),
      m_devicesPop(*m_environment.devicesPop)
{
    // Only members the caller left empty get a default. The host, camera view and pop-up have
    // none: the initializer list dereferences them, so they must be set.
    if (!m_environment.notificationCenter)
        m_environment.notificationCenter = &platform::NotificationCenter::defaultCenter();
    if (!m_environment.makeMovieFileWriter)
        m_environment.makeMovieFileWriter = [] { return std::make_unique<ZAMMovieFileWriter>(); };
    if (!m_environment.vykTransport) {
        // The environment holds a bare pointer, so the default transport is owned by a member and
        // lives as long as the controller.
        m_ownVykTransport = VykUSBTransport::createDefault();
        m_environment.vykTransport = m_ownVykTransport.get();
    }
    if (!m_environment.processControl)
        m_environment.processControl = &platform::ProcessControl::system();
    if (!m_environment.companionPaths)
        m_environment.companionPaths = &ZAMCameraWindowController::companionPathsFromSettings;
}

// The observers capture a bare this, so they must be removed before the members go.
ZAMCameraWindowController::~ZAMCameraWindowController()
{
    stopButtonMonitor();
    stopObservingDeviceNotifications();
    if (m_sessionManager)
        m_sessionManager->stopRunning();
}

void ZAMCameraWindowController::onMainThread(std::function<void()> task)
{
    // The task holds only a weak reference and is dropped if the controller is gone when it runs.
    // The check does not keep the controller alive during the task, so the controller must be
    // destroyed on the main thread too.
    std::weak_ptr<bool> alive = m_alive;
    m_environment.mainThread->post([alive, task = std::move(task)] {
        if (!alive.expired())
            task();
    });
}

// A later camera change does not cancel a delayed task, so the task must read the state as it is
// when it runs.
void ZAMCameraWindowController::onMainThreadAfter(double seconds, std::function<void()> task)
{
    std::weak_ptr<bool> alive = m_alive;
    m_environment.mainThread->postAfter(seconds, [alive, task = std::move(task)] {
        if (!alive.expired())
            task();
    });
}

// A miniaturized window counts as shown, so its camera is still reselected when the device list
// changes.
bool ZAMCameraWindowController::isShownInSomeForm() const
{
    return m_host.isWindowVisible() || m_host.isWindowMiniaturized() ||
        (m_host.hasFullScreenWindow() && m_host.isFullScreenWindowVisible());
}

// Sub-panels, every pen's quick tool bar and the text-edit window.
void ZAMCameraWindowController::closeTransientWindows()
{
    m_host.closeSubPanel();
    m_environment.shell->closeQuickToolBarControl();
    m_host.closeTextEditWindow();
}

// ---- Session ---------------------------------------------------------------------------------------

void ZAMCameraWindowController::createSession()
{
    m_sessionManager = std::make_unique<ZAMSessionManager>();
    m_movieFileWriter = m_environment.makeMovieFileWriter();
    // The writer gets a bare pointer to the session manager, so the manager must outlive it;
    // disposeSession resets the writer first for this reason.
    m_movieFileWriter->setSessionManager(m_sessionManager.get());
    attachRecordingDelegate();
    m_movieFileWriter->createSession();
    m_cameraView.attachPreview(m_sessionManager->videoSession());
    observeDeviceNotifications();
}

void ZAMCameraWindowController::observeDeviceNotifications()
{
    // Dropping the old tokens first keeps a repeated call from registering the handlers twice.
    stopObservingDeviceNotifications();
    platform::NotificationCenter& center = *m_environment.notificationCenter;
    m_deviceObservers.push_back(center.addObserver(
        ZAMCameraWasConnectedNotification, [this](const platform::Notification& n) { devicesDidChange(n); }));
    m_deviceObservers.push_back(center.addObserver(
        ZAMCameraWasDisconnectedNotification, [this](const platform::Notification& n) { deviceWasDisconnected(n); }));
    m_deviceObservers.push_back(center.addObserver(ZAMCameraInUseByAnotherApplicationNotification,
        [this](const platform::Notification& n) { devicesInUseByAnotherApplication(n); }));
}

void ZAMCameraWindowController::stopObservingDeviceNotifications()
{
    for (auto token : m_deviceObservers)
        m_environment.notificationCenter->removeObserver(token);
    m_deviceObservers.clear();
}

// Takes the session apart; device is the one that went away, or null. Does nothing without a
// session. Both the writer and the session manager are gone afterwards, so createSession must run
// before a camera can be opened again.
void ZAMCameraWindowController::disposeSession(const platform::CaptureDevice* device)
{
    if (!m_sessionManager)
        return;
    // Recording ends first, while the session and the writer still exist.
    m_host.stopRecording();
    m_sessionManager->stopRunning();
    m_movieFileWriter->disposeSession();
    stopObservingDeviceNotifications();
    m_environment.deviceManager->unbindAllObject();
    m_cameraView.attachPreview(nullptr);
    // A copy taken before removeAllInput, because the release decision below needs to know whether
    // the session had inputs.
    std::vector<std::shared_ptr<platform::CaptureDeviceInput>> inputs = m_sessionManager->videoSession()->inputs();
    m_sessionManager->removeAllInput();
    m_sessionManager->removeAllOutput();

    ZAMCameraDeviceManager& manager = *m_environment.deviceManager;
    bool stillListed = false;
    // A device counts as still listed if its audio side is known, or if an audio device shares its
    // camera's location ID. For example, a lost camera whose microphone is still listed at the
    // same location gives true, so with one input in the session the two input members are kept. A
    // null device always releases them.
    if (device) {
        if (device->hasMediaType(platform::MediaType::Audio) && manager.audioDeviceWithDevice(device)) {
            stillListed = true;
        } else if (auto wrapper = manager.videoDeviceWithDevice(device)) {
            stillListed = manager.hasAudioDeviceWithLocationId(wrapper->locationID());
        }
    }
    bool release = !stillListed || inputs.empty();
    if (release) {
        m_videoDeviceInput.reset();
        m_audioDeviceInput.reset();
    }
    m_movieFileWriter.reset();
    m_sessionManager.reset();
}

// ---- Device choice ---------------------------------------------------------------------------------

std::shared_ptr<platform::CaptureDevice> ZAMCameraWindowController::selectedVideoDevice() const
{
    // No valid row and the empty row 0 both give null, which callers take as no camera.
    int index = m_devicesPop.indexOfSelectedItem();
    if (index < 0 || index >= m_devicesPop.numberOfItems())
        return nullptr;
    return m_devicesPop.itemAtIndex(index).representedObject;
}

void ZAMCameraWindowController::refreshDevices()
{
    m_devicesPop.removeAllItems();
    m_devicesPop.setSubAction([this] { deviceChange(); });
    // Row 0 stands for no camera, so the camera at list index i sits in row i + 1: two cameras
    // fill rows 1 and 2.
    m_devicesPop.addItem({"", -1, nullptr});
    m_devicesPop.selectItemAtIndex(0);
    ZAMCameraDeviceManager& manager = *m_environment.deviceManager;
    manager.refreshVideoDevices();
    const auto& list = manager.videoDeviceList();
    for (std::size_t i = 0; i < list.size(); ++i)
        m_devicesPop.addItem({list[i]->name(), static_cast<std::int32_t>(i), list[i]->captureDevice()});
    // Reselecting can open the camera and start the session, so a hidden window only gets its list
    // refilled and keeps the remembered ID.
    if (isShownInSomeForm()) {
        selectPopUpItemWithUniqueID(m_selectedVideoDeviceUniqueID);
        m_host.updateControls();
    }
}

void ZAMCameraWindowController::selectPopUpItemWithUniqueID(const std::optional<std::string>& uniqueID)
{
    if (uniqueID && m_devicesPop.numberOfItems() > 1) {
        for (int i = 1; i < m_devicesPop.numberOfItems(); ++i) {
            const auto& device = m_devicesPop.itemAtIndex(i).representedObject;
            if (device && device->uniqueID() == *uniqueID) {
                m_devicesPop.selectItemAtIndex(i);
                // uniqueID may refer to m_selectedVideoDeviceUniqueID itself, which deviceChange
                // can rewrite, so it must not be read after this call.
                deviceChange();
                return;
            }
        }
    }
    // An ID that is absent or not in the list falls back to no camera, and deviceChange then
    // closes the open one.
    m_devicesPop.selectItemAtIndex(0);
    deviceChange();
}

void ZAMCameraWindowController::deviceChange()
{
    closeTransientWindows();
    auto selected = selectedVideoDevice();
    // With an open input the unique IDs decide. Without one, a remembered ID or a selected camera
    // is enough, so a camera that failed to open is tried again. Nothing remembered and row 0
    // selected is no change.
    bool changes;
    if (m_videoDeviceInput)
        changes = !selected || m_videoDeviceInput->device()->uniqueID() != selected->uniqueID();
    else
        changes = m_selectedVideoDeviceUniqueID.has_value() || selected != nullptr;
    if (!changes)
        return;
    // Status 1 lasts until deviceChangeProcess sets 0, so it also covers the wait for the save
    // question.
    m_host.setCameraDocumentStatus(1);
    if (m_videoDeviceInput && m_host.isAnnotationDocumentEdited()) {
        std::weak_ptr<bool> alive = m_alive;
        // The new choice is not passed along: deviceChangeProcess reads the pop-up again after the
        // answer, so the selection then showing is the one that counts.
        m_host.canCloseAnnotationDocument([this, alive](bool shouldClose) {
            if (!alive.expired())
                changeCameraDocumentForDeviceChangeShouldClose(shouldClose);
        });
        return;
    }
    deviceChangeProcess();
}

// The save question during a camera change has no cancel: the change goes on with either answer.
void ZAMCameraWindowController::changeCameraDocumentForDeviceChangeShouldClose(bool)
{
    deviceChangeProcess();
    m_host.makeKeyAndOrderFront();
    m_host.showAnnotationWindow();
}

void ZAMCameraWindowController::deviceChangeProcess()
{
    // The annotation controller is closed around the swap and opened again only after the new
    // camera's view area has been laid out.
    m_host.closeAnnotationWindowController();
    auto selected = selectedVideoDevice();
    setVideoDevice(selected);
    updateAudioDeviceFromPreferences();
    m_host.updateScrollViewRect();
    m_host.updateControls();
    m_host.openAnnotationWindowController();
    m_host.setCameraDocumentStatus(0);
    m_host.updateAnnotationMode();
    m_host.updateControls();
    // Comes last, once the new input is in place; a camera in use elsewhere was not opened, so its
    // audio is not checked.
    if (selected && !selected->isInUseByAnotherApplication())
        validateAudio(selected);
}

// Closes the current camera and opens the given one; null only closes. The same ID is skipped only
// while its input is open, so a failed camera can be retried.
void ZAMCameraWindowController::setVideoDevice(const std::shared_ptr<platform::CaptureDevice>& device)
{
    if (device && m_selectedVideoDeviceUniqueID == device->uniqueID() && m_videoDeviceInput)
        return;
    m_host.stopRecording();
    // Remembered before opening is tried, so a camera that is busy or fails can be found again by
    // a later notification.
    m_selectedVideoDeviceUniqueID =
        device ? std::optional<std::string>(device->uniqueID()) : std::optional<std::string>();
    // The old input leaves first, so canAddInput below is asked about a session without the old
    // camera.
    if (m_videoDeviceInput) {
        if (m_sessionManager)
            m_sessionManager->removeInput(m_videoDeviceInput);
        m_videoDeviceInput.reset();
    }
    m_UVCController.reset();
    m_cameraView.setDefault();

    auto wrapper = m_environment.deviceManager->videoDeviceWithDevice(device.get());
    if (device && !device->isInUseByAnotherApplication()) {
        if (!m_sessionManager)
            return;
        m_sessionManager->setCameraDeviceKind(wrapper ? wrapper->deviceKind() : 0);
        platform::Error error;
        auto input = m_environment.provider->deviceInputWithDevice(device, &error);
        platform::CaptureSession& session = *m_sessionManager->videoSession();
        // On failure m_videoDeviceInput stays empty, which is how deviceChange and
        // deviceWasDisconnected see that no camera is open.
        if (!input || !session.canAddInput(input))
            return;
        m_videoDeviceInput = input;
        session.beginConfiguration();
        session.addInput(input);
        m_cameraView.attachPreview(&session);
        session.commitConfiguration();

        m_movieFileWriter->setVideoDeviceInput(input);
        m_movieFileWriter->setKyrnoCamera(wrapper && wrapper->deviceKind() != 0);
        m_movieFileWriter->replaceAudioDataOutput();

        // Cleared before the writer is told to check, so the previous camera's result does not
        // carry over.
        m_canRecording = false;
        if (!session.isRunning())
            session.startRunning();
        m_movieFileWriter->setCheckCanRecording(true);
        cameraViewFrameDidChange();

        // A camera without a wrapper is treated like kind 0.
        if (wrapper && wrapper->deviceKind() != 0)
            updateDeviceFormat();
        else
            updateDeviceFormatForNoKYRNO();
        m_environment.usage->measureSingleEventAction(wrapper ? wrapper->name() : "", kUsageEventConnectedCamera);
    }

    // Also reached with no camera or a busy one; without a wrapper the location ID is 0.
    m_UVCController =
        std::make_unique<ZAMUVCController>(wrapper ? wrapper->locationID() : 0, *m_environment.usbTransport);
    m_cameraView.setUvcController(useUVCCommand() ? m_UVCController.get() : nullptr);
    m_host.initControls();
    // The button stays disabled until the delayed update decides, one second later.
    m_host.setUVCButtonEnabled(false);
    onMainThreadAfter(1.0, [this] { updateUVCControlButton(); });
    m_environment.notificationCenter->postNotificationName(ZAMCameraViewDeviceDidChangeNotification, this);
}

void ZAMCameraWindowController::showCameraDevice(const void* sender)
{
    closeTransientWindows();
    if (const void* mouse = m_environment.shell->virtualHIDMouseWithSender(sender))
        m_devicesPop.showMenuWithVirtualHIDMouse(mouse);
}

// ---- Device events ---------------------------------------------------------------------------------

void ZAMCameraWindowController::devicesDidChange(const platform::Notification& notification)
{
    const auto* device = static_cast<const platform::CaptureDevice*>(notification.object);
    if (!device)
        return;
    // Two separate tests, as a device with both video and audio needs both updates.
    if (device->hasMediaType(platform::MediaType::Video))
        refreshDevices();
    if (device->hasMediaType(platform::MediaType::Audio))
        updateAudioDeviceFromPreferences();
}

// Posted on the device thread: the pop-up and the session are touched on the main thread only.
void ZAMCameraWindowController::devicesInUseByAnotherApplication(const platform::Notification&)
{
    onMainThread([this] {
        // This goes through deviceChange: a listed camera that is already open is left alone,
        // while one without an input is tried again.
        selectPopUpItemWithUniqueID(m_selectedVideoDeviceUniqueID);
        m_host.updateControls();
    });
}

void ZAMCameraWindowController::deviceWasDisconnected(const platform::Notification& notification)
{
    const auto* device = static_cast<const platform::CaptureDevice*>(notification.object);
    m_host.closeTextEditWindow();
    m_cameraView.resetCursorParams();
    // Told before disposeSession stops the recording, so the writer already knows the cause when
    // it ends.
    if (m_movieFileWriter)
        m_movieFileWriter->setDeviceWasDisconnected(true);

    // Read before disposeSession, which may release the input.
    bool hadVideoInput = m_videoDeviceInput != nullptr;
    disposeSession(device);
    createSession();

    if (device) {
        if (device->hasMediaType(platform::MediaType::Video))
            refreshDevices();
        if (device->hasMediaType(platform::MediaType::Audio)) {
            // With the ID forgotten, the early return in setVideoDevice cannot apply, so the
            // selected camera is opened in the new session even if its old input was kept.
            m_selectedVideoDeviceUniqueID.reset();
            setVideoDevice(selectedVideoDevice());
            updateAudioDeviceFromPreferences();
        }
    }

    bool onScreen = m_host.isWindowVisible() || m_host.isWindowMiniaturized() || m_host.hasFullScreenWindow();
    // Asked only if an open camera was lost, nothing replaced it and at least one camera row
    // remains beside row 0. An existing full-screen window counts even when not visible, unlike in
    // isShownInSomeForm.
    if (hadVideoInput && !m_videoDeviceInput && m_devicesPop.numberOfItems() > 1 && onScreen) {
        std::weak_ptr<bool> alive = m_alive;
        m_environment.alerts->alertConfirmSwitchCamera([this, alive](int result) {
            if (!alive.expired())
                didConfirmSwitchCamera(result);
        });
    }
}

void ZAMCameraWindowController::didConfirmSwitchCamera(int result)
{
    // Result 1000 takes row 1, the first listed camera; other results take row 0, no camera.
    m_devicesPop.selectItemAtIndex(result == 1000 ? 1 : 0);
    deviceChange();
}
