// Movie recording on the camera window: the movie's folder and name (a save panel or an automatic
// numbered name), the microphone question, the checks of the target, the start and stop of the writer,
// the running time, and the notice of how the recording ended. Main thread; the writer's reports are
// moved here.

#include "04_Quillan/Camera/ZAMCameraWindowController.h"

#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMSaveFileNames.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCanRecordingNotification = "ZAMCameraViewCanRecordingNotification";
constexpr const char* kDidStartRecordingNotification = "ZAMCameraViewDidStartRecordingNotification";
constexpr const char* kMovieExtension = "mov";
// Free space must stay above this many bytes at the start.
constexpr std::uint64_t kMinimumFreeBytes = 0x27FFFFF;
// Seconds between settling the target and microphone and the call of startRecording.
constexpr double kStartDelay = 0.5;
constexpr std::int32_t kUsageEventCamera = 32;
constexpr int kAlertFirstButton = 1000;
// The writer's limits.
constexpr long kErrorDiskFull = -11807;
constexpr long kErrorMaximumDurationReached = -11810;

// Steady-clock seconds with an arbitrary zero point: only differences between two readings mean
// anything, and a change of the system time does not disturb them.
double hostSeconds()
{
    return std::chrono::duration<double>(platform::TimerScheduler::main().clock().steadyNow().time_since_epoch())
        .count();
}

// Appends instead of replacing: "Lesson 1.2" becomes "Lesson 1.2.mov", where replace_extension
// would cut off the ".2". A name that already ends in ".mov" would get a second one, so paths are
// passed around without it until startRecording.
fs::path moviePath(const fs::path& path)
{
    return fs::path(path.string() + "." + kMovieExtension);
}

// The writer's reports, moved to the main thread; they reach the controller only while it lives.
class RecordingDelegate : public ZAMMovieFileWriterDelegate {
public:
    RecordingDelegate(ZAMCameraWindowController& controller, ZAMCameraMainThread& mainThread, std::weak_ptr<bool> alive)
        : m_controller(controller), m_mainThread(mainThread), m_alive(std::move(alive))
    {
    }

    // Nothing to do: startRecording already learns of the start from the return value of
    // startWriterToOutputFileURL.
    void fileWriterDidStartRecordingToOutputFileAtURL(const fs::path&) override {}
    // The error is dropped here because this report only has to stop the controller's running
    // state; the notice is chosen from the error of the finish report.
    void fileWriterWillFinishRecordingToOutputFileAtURLError(const fs::path&, const platform::Error&) override
    {
        post([](ZAMCameraWindowController& controller) { controller.fileWriterWillFinishRecording(); });
    }
    void fileWriterDidFinishRecordingToOutputFileAtURLError(
        const fs::path& url, const std::optional<platform::Error>& error) override
    {
        // The path and error are captured by value, since the writer's references may be gone when
        // the task runs on the main thread.
        post([url, error](
                 ZAMCameraWindowController& controller) { controller.fileWriterDidFinishRecording(url, error); });
    }
    void fileWriterCanRecording() override
    {
        post([](ZAMCameraWindowController& controller) { controller.fileWriterCanRecording(); });
    }

private:
    // The closure copies the controller pointer and the weak token but not this, so it can still
    // run after the delegate is destroyed. The token is tested inside the task, just before the
    // pointer is used; testing it when posting would miss a controller destroyed in between. This
    // relies on the controller being destroyed on the main thread.
    void post(std::function<void(ZAMCameraWindowController&)> task)
    {
        m_mainThread.post([controller = &m_controller, alive = m_alive, task = std::move(task)] {
            if (!alive.expired())
                task(*controller);
        });
    }

    ZAMCameraWindowController& m_controller;
    ZAMCameraMainThread& m_mainThread;
    std::weak_ptr<bool> m_alive;
};

// The controller as the save panel's delegate.
class MovieSavePanelDelegate : public ZAMSavePanelDelegate {
public:
    // Lives on the stack of showSavePanel, just for the length of the modal run.
    explicit MovieSavePanelDelegate(ZAMCameraWindowController& controller) : m_controller(controller) {}
    void panelDirectoryDidChange(ZAMSavePanel& panel, const fs::path& folder) override
    {
        m_controller.panelDirectoryDidChange(panel, folder);
    }
    void saveFileFormatDidChange(ZAMSavePanel&) override {}
    std::string panelUserEnteredFilenameConfirmed(
        ZAMSavePanel& panel, const std::string& filename, bool confirmed) override
    {
        return m_controller.panelUserEnteredFilenameConfirmed(panel, filename, confirmed);
    }

private:
    ZAMCameraWindowController& m_controller;
};

} // namespace

// Call this once the writer and the main-thread environment are set, as both are dereferenced
// unchecked. The delegate takes m_alive as a weak pointer, so it does not prolong the token's
// life.
void ZAMCameraWindowController::attachRecordingDelegate()
{
    m_writerDelegate = std::make_shared<RecordingDelegate>(*this, *m_environment.mainThread, m_alive);
    m_movieFileWriter->setDelegate(m_writerDelegate);
}

// ---- Name and folder -------------------------------------------------------------------------------

std::string ZAMCameraWindowController::saveFileNameWithPrefixExtensionFolderPath(
    const std::string& prefix, const std::string& extension, const fs::path& folder)
{
    return ZAMSaveFileNames::numberedName(prefix, extension, folder);
}

void ZAMCameraWindowController::startRecordingAction(bool timeLapse)
{
    if (m_isRecording || !m_environment.recording)
        return;
    // Stored now because the start happens later, possibly after a panel, a question and the
    // delay; startRecordingDidFail clears it again.
    m_isTimeLapse = timeLapse;
    ZAMPreferenceManager& preferences = *m_environment.preferences;
    if (preferences.checkWhenRecording() == 0) {
        showSavePanel();
        return;
    }
    const fs::path folder = preferences.recordingFolderPath();
    prepareStartRecording(
        folder / saveFileNameWithPrefixExtensionFolderPath(preferences.recordingFileName(), kMovieExtension, folder));
}

// Runs the panel modally, so control stays in runModal until the user decides. Whatever is hidden,
// shielded or opened here is undone in savePanelDidEnd, which therefore has to run for a cancelled
// panel too.
void ZAMCameraWindowController::showSavePanel()
{
    ZAMCameraRecordingServices& recording = *m_environment.recording;
    recording.hideAllWindowsForSavePanel();
    m_shieldWindow = m_environment.shields->showShieldWindowWithLevel(0);

    std::unique_ptr<ZAMSavePanel> panel = recording.makeSavePanel();
    recording.showKeyboardWindowForSave(*panel);
    const ZAMPreferenceManager& preferences = *m_environment.preferences;
    const fs::path folder = preferences.recordingFolderPath();
    // Must be set before runModal: the delegate calls compare the name field with this proposal to
    // tell whether the user has typed a name.
    m_defaultSaveName =
        saveFileNameWithPrefixExtensionFolderPath(preferences.recordingFileName(), kMovieExtension, folder);
    if (!folder.empty())
        panel->setDirectory(folder);
    panel->setNameFieldStringValue(*m_defaultSaveName);
    MovieSavePanelDelegate delegate(*this);
    const std::optional<fs::path> chosen = panel->runModal(delegate);
    savePanelDidEnd(*panel, chosen);
}

// An unconfirmed name is passed through as typed; a confirmed one is checked against the proposal
// and the panel's current folder. The result is also kept in m_saveFileName, from which
// savePanelDidEnd corrects the chosen path.
std::string ZAMCameraWindowController::panelUserEnteredFilenameConfirmed(
    ZAMSavePanel& panel, const std::string& filename, bool confirmed)
{
    std::string result = filename;
    if (confirmed)
        result = ZAMSaveFileNames::checkedEnteredName(
            filename, m_defaultSaveName.value_or(std::string()), kMovieExtension, panel.directory());
    m_saveFileName = result;
    return result;
}

void ZAMCameraWindowController::panelDirectoryDidChange(ZAMSavePanel& panel, const fs::path& folder)
{
    // A name the user typed is left alone; the unchanged proposal is numbered for the new folder.
    if (!m_defaultSaveName || panel.nameFieldStringValue() != *m_defaultSaveName)
        return;
    // The new proposal is stored as well as shown, so that the next folder change still recognises
    // the name as untouched.
    m_defaultSaveName = saveFileNameWithPrefixExtensionFolderPath(
        m_environment.preferences->recordingFileName(), kMovieExtension, folder);
    panel.setNameFieldStringValue(*m_defaultSaveName);
}

void ZAMCameraWindowController::savePanelDidEnd(ZAMSavePanel&, const std::optional<fs::path>& chosen)
{
    ZAMCameraRecordingServices& recording = *m_environment.recording;
    if (chosen) {
        fs::path path = *chosen;
        // The checked name wins over the panel's own: if the panel returns "/Movies/a" and the
        // check gave "a 2", the path becomes "/Movies/a 2".
        if (m_saveFileName && path.filename() != *m_saveFileName)
            path = path.parent_path() / *m_saveFileName;
        // This only schedules the start or asks about the microphone; the delay gives the clean-up
        // below time to bring the windows back before recording begins.
        prepareStartRecording(path);
    } else {
        // Cancelling takes the failure path, which shows no alert itself and just puts the buttons
        // and the time-lapse flag back.
        startRecordingDidFail();
    }
    m_environment.shields->resetProcessingButton();
    m_environment.shields->releaseShieldWindow(m_shieldWindow);
    m_shieldWindow = 0;
    recording.showAllWindowsAfterSavePanel();
    recording.closeKeyboardWindow();
    m_defaultSaveName.reset();
    recording.makeCameraWindowKey();
}

// ---- Microphone and start --------------------------------------------------------------------------

void ZAMCameraWindowController::prepareStartRecording(const fs::path& path)
{
    ZAMPreferenceManager& preferences = *m_environment.preferences;
    const auto& microphones = m_environment.deviceManager->audioDeviceList();
    if (preferences.audioSetting() == 0) {
        // In automatic mode the first listed microphone becomes the stored choice. With an empty
        // list the stored choice stays and the start goes on without a question.
        if (preferences.audioAuto() == 1) {
            if (!microphones.empty()) {
                preferences.setAudioDeviceUniqueID(microphones.front()->uniqueID());
                preferences.saveAudioDeviceUniqueID();
            }
        } else if (!m_environment.deviceManager->audioDeviceWithUniqueID(preferences.audioDeviceUniqueID())) {
            // The chosen microphone is missing: the start goes on only from the answer.
            if (!microphones.empty())
                m_environment.recording->alertConfirmSelectAudioAuto(
                    [this, path](int result) { didSelectAudioAuto(result, path); });
            else
                m_environment.recording->alertConfirmWithoutAudio(
                    [this, path](int result) { didWithoutAudio(result, path); });
            return;
        }
    }
    onMainThreadAfter(kStartDelay, [this, path] { startRecording(path); });
    m_environment.recording->measureControlUsageCount(m_isTimeLapse ? 1 : 0, kUsageEventCamera);
}

// Only the first button goes on; any other result counts as a cancelled start.
void ZAMCameraWindowController::didSelectAudioAuto(int result, const fs::path& path)
{
    if (result != kAlertFirstButton) {
        startRecordingDidFail();
        return;
    }
    // The list is read again because devices may have come or gone while the question was open. If
    // it is empty by now, the stored microphone is left as it was and the start still goes ahead.
    const auto& microphones = m_environment.deviceManager->audioDeviceList();
    if (!microphones.empty()) {
        m_environment.preferences->setAudioDeviceUniqueID(microphones.front()->uniqueID());
        m_environment.preferences->saveAudioDeviceUniqueID();
    }
    onMainThreadAfter(kStartDelay, [this, path] { startRecording(path); });
}

// Same rule as didSelectAudioAuto, but the microphone preference is left unchanged.
void ZAMCameraWindowController::didWithoutAudio(int result, const fs::path& path)
{
    if (result != kAlertFirstButton) {
        startRecordingDidFail();
        return;
    }
    onMainThreadAfter(kStartDelay, [this, path] { startRecording(path); });
}

// Checks the target, then the free space, then starts the writer. Each failing step shows its own
// alert before startRecordingDidFail, so exactly one outcome is reported.
void ZAMCameraWindowController::startRecording(const fs::path& path)
{
    m_isRecording = false;
    const fs::path movie = moviePath(path);
    const fs::path folder = movie.parent_path();
    ZAMCameraRecordingServices& recording = *m_environment.recording;

    // The folder is writable for this process (groups, ACLs and read-only mounts count) and the
    // movie does not exist yet, not even as a dangling link.
    std::error_code error;
    // The error_code overload does not throw, and a folder that already exists is no error. Its
    // result is not read, because the is_directory test below decides.
    fs::create_directories(folder, error);
    const bool writable = fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0 &&
        !fs::exists(fs::symlink_status(movie, error));
    // Space is asked for only when the folder is usable. An unknown amount is treated like a full
    // disk, and the limit itself is refused: 41,943,039 bytes free fails, 41,943,040 passes.
    const std::optional<std::uint64_t> freeBytes = writable ? recording.freeSpaceOfFolder(folder) : std::nullopt;
    if (!writable) {
        recording.alertSaveFileRetry();
        startRecordingDidFail();
    } else if (!freeBytes || *freeBytes <= kMinimumFreeBytes) {
        recording.alertSaveFileNoSpace();
        startRecordingDidFail();
    } else {
        // Set before the writer starts, so that it begins in the right mode.
        m_movieFileWriter->setTimeLapse(m_isTimeLapse);
        if (m_movieFileWriter->startWriterToOutputFileURL(movie)) {
            startRecordingDidSuccess();
        } else {
            recording.alertSaveFileError();
            startRecordingDidFail();
        }
    }
}

void ZAMCameraWindowController::startRecordingDidSuccess()
{
    ZAMCameraRecordingServices& recording = *m_environment.recording;
    m_isRecording = true;
    // Taken before updateRecordingTime runs, which subtracts it; the writer gets the same value,
    // so both count from one moment.
    m_recordingStartTime = hostSeconds();
    m_movieFileWriter->setRecordingStartTime(m_recordingStartTime);
    recording.setStopRecButtonEnabled(true);
    recording.setCaptureAndDevicesEnabled(false);
    updateUVCControlButton();
    m_movieFileWriter->setTimeLapse(m_isTimeLapse);
    // A time-lapse recording shows no running time and needs no timer. Otherwise the text is set
    // at once, as the repeating timer first fires after a second.
    if (!m_isTimeLapse) {
        recording.showRecordingTime();
        updateRecordingTime();
        m_recordingTimer = platform::TimerScheduler::main().scheduledTimer(
            std::chrono::seconds(1), true, [this] { updateRecordingTime(); });
    }
    recording.updateRecordingButtons();
    m_environment.notificationCenter->postNotificationName(kDidStartRecordingNotification, nullptr);
}

// Common end of each start that did not happen, including a cancelled panel or a declined
// microphone question. It enables the capture and device controls again, which
// startRecordingDidSuccess disables.
void ZAMCameraWindowController::startRecordingDidFail()
{
    m_isTimeLapse = false;
    m_environment.recording->updateRecordingButtons();
    m_environment.recording->setCaptureAndDevicesEnabled(true);
    updateUVCControlButton();
}

// ---- Running and stopping --------------------------------------------------------------------------

void ZAMCameraWindowController::stopRecording()
{
    // Makes a second call harmless, for instance when the writer reports its end after the user
    // has already stopped.
    if (!m_isRecording)
        return;
    m_movieFileWriter->stopWriter();
    m_isRecording = false;
    // Stopping has two stages: from here until fileWriterDidFinishRecording the recording no
    // longer runs but the movie is not complete. The capture and device controls stay disabled
    // until that report.
    m_isFinishingRecording = true;
    m_isTimeLapse = false;
    m_recordingTimer.reset();
    if (m_environment.recording) {
        m_environment.recording->hideRecordingTime();
        m_environment.recording->setStopRecButtonEnabled(false);
    }
}

void ZAMCameraWindowController::cameraViewFrameDidChange()
{
    // The writer needs the current magnification and visible part of the picture; frame changes
    // that come before a writer exists are ignored.
    if (m_movieFileWriter)
        m_movieFileWriter->setCameraViewSettingDocRectVisRect(
            m_cameraView.magnification(), m_cameraView.documentVisibleRect(), m_cameraView.contentBounds());
}

void ZAMCameraWindowController::updateRecordingTime()
{
    // The fraction is cut off, so 59.9 seconds shows as 00:59. Minutes do not roll over into
    // hours: 3725 seconds gives 62:05.
    const auto seconds = static_cast<long long>(hostSeconds() - m_recordingStartTime);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
    m_environment.recording->setRecordingTimeText(text);
}

// Covers a writer that ends by itself, such as at one of its limits, so the timer and stop button
// are reset as after a manual stop. After a manual stop the flag is already false and nothing
// happens.
void ZAMCameraWindowController::fileWriterWillFinishRecording()
{
    if (m_isRecording)
        stopRecording();
}

void ZAMCameraWindowController::fileWriterDidFinishRecording(
    const fs::path& url, const std::optional<platform::Error>& error)
{
    // Cleared before the early return, so the finishing state ends even without recording
    // services.
    m_isFinishingRecording = false;
    if (!m_environment.recording)
        return;
    ZAMCameraRecordingServices& recording = *m_environment.recording;
    recording.recordingDidFinish();
    // Only a movie finished without an error joins the recent documents; one ended by the maximum
    // duration does not, since that also arrives as an error.
    if (!error)
        recording.noteNewRecentDocumentURL(url);
    showFinishRecordingAlert(url, error);
    recording.updateRecordingButtons();
    recording.setCaptureAndDevicesEnabled(true);
    updateUVCControlButton();
}

// The writer may report this repeatedly; the flag lets just the first report post the
// notification.
void ZAMCameraWindowController::fileWriterCanRecording()
{
    if (m_canRecording)
        return;
    m_canRecording = true;
    m_environment.notificationCenter->postNotificationName(kCanRecordingNotification, nullptr);
}

void ZAMCameraWindowController::showFinishRecordingAlert(
    const fs::path& url, const std::optional<platform::Error>& error)
{
    ZAMCameraRecordingServices& recording = *m_environment.recording;
    if (!error) {
        // The success notice appears only while the preference is 0, and its answer is stored as
        // the new value. The callback captures the preferences pointer rather than this, so it
        // does not depend on the controller still being there.
        if (m_environment.preferences->checkShowRecordedMessage() == 0)
            recording.alertRecordingFinished(url.string(),
                [preferences = m_environment.preferences](int state) { preferences->setShowRecordedMessage(state); });
    } else if (error->code == kErrorMaximumDurationReached) {
        // Reaching the maximum duration comes as an error, yet its alert is given the movie's
        // path, unlike the two other error alerts.
        recording.alertRecordingMaxDuration(url.string());
    } else if (error->code == kErrorDiskFull) {
        recording.alertSaveFileNoSpace();
    } else {
        recording.alertSaveFileError();
    }
}
