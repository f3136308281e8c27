#pragma once

// What movie recording needs of the camera window and the application: the save panel road, the
// recording alerts, the time strip, the window's buttons, the recent list, free space and usage
// counts. The camera window installs the real ones; tests install recording fakes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZAMSavePanel;

class ZAMCameraRecordingServices {
public:
    virtual ~ZAMCameraRecordingServices() = default;

    // ---- The save panel road ----
    // Hides the application's windows (remembering them) and shows the menu bar and Dock; and back.
    virtual void hideAllWindowsForSavePanel() = 0;
    virtual void showAllWindowsAfterSavePanel() = 0;
    // The on-screen keyboard for saving, on the camera window's screen, clear of the panel (placed on that
    // screen first); its closing.
    virtual void showKeyboardWindowForSave(ZAMSavePanel& panel) = 0;
    virtual void closeKeyboardWindow() = 0;
    virtual std::unique_ptr<ZAMSavePanel> makeSavePanel() = 0;
    virtual void makeCameraWindowKey() = 0;

    // ---- Alerts (answers on the main thread, 1000 for the first button) ----
    virtual void alertConfirmSelectAudioAuto(std::function<void(int result)> answer) = 0;
    virtual void alertConfirmWithoutAudio(std::function<void(int result)> answer) = 0;
    virtual void alertSaveFileRetry() = 0;
    virtual void alertSaveFileNoSpace() = 0;
    virtual void alertSaveFileError() = 0;
    virtual void alertRecordingMaxDuration(const std::string& path) = 0;
    // With a do-not-show-again check box, whose state (0 or 1) comes with the answer.
    virtual void alertRecordingFinished(const std::string& path, std::function<void(int checkBoxState)> answer) = 0;

    // ---- The window ----
    // The record, time-lapse and stop buttons as the recording state says.
    virtual void updateRecordingButtons() = 0;
    virtual void setStopRecButtonEnabled(bool enabled) = 0;
    // The capture button and the camera pop-up.
    virtual void setCaptureAndDevicesEnabled(bool enabled) = 0;
    // The time strip along the bottom of the camera image; its text ("01:01").
    virtual void showRecordingTime() = 0;
    virtual void setRecordingTimeText(const std::string& text) = 0;
    virtual void hideRecordingTime() = 0;
    // The writer reported the end of a recording: a window closed meanwhile may be shown again.
    virtual void recordingDidFinish() = 0;

    // ---- The application ----
    virtual void noteNewRecentDocumentURL(const std::filesystem::path& url) = 0;
    virtual void measureControlUsageCount(std::int32_t slot, std::int32_t eventType) = 0;
    // Free bytes of the file system that holds the folder; none when it cannot be read.
    virtual std::optional<std::uint64_t> freeSpaceOfFolder(const std::filesystem::path& folder) = 0;
};
