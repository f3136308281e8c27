#pragma once

// The camera window's side of movie recording: the save panel road over the application shell, the
// recording alerts of the alert catalogue, the time strip (a clear child window along the bottom of
// the camera image, between the image and the annotation), and the window's recording buttons.

#include "04_Quillan/Camera/ZAMCameraRecordingServices.h"

#include "platform/graphics/Geometry.h"

#include <memory>

class QLabel;
class ZAMBorderlessWindow;
class ZAMCameraWindow;

class ZAMCameraRecordingWindow : public ZAMCameraRecordingServices {
public:
    static constexpr double kRecordingTimeHeight = 36.0;

    explicit ZAMCameraRecordingWindow(ZAMCameraWindow& window);
    ~ZAMCameraRecordingWindow() override;
    ZAMCameraRecordingWindow(const ZAMCameraRecordingWindow&) = delete;
    ZAMCameraRecordingWindow& operator=(const ZAMCameraRecordingWindow&) = delete;

    void hideAllWindowsForSavePanel() override;
    void showAllWindowsAfterSavePanel() override;
    void showKeyboardWindowForSave(ZAMSavePanel& panel) override;
    void closeKeyboardWindow() override;
    std::unique_ptr<ZAMSavePanel> makeSavePanel() override;
    void makeCameraWindowKey() override;

    void alertConfirmSelectAudioAuto(std::function<void(int result)> answer) override;
    void alertConfirmWithoutAudio(std::function<void(int result)> answer) override;
    void alertSaveFileRetry() override;
    void alertSaveFileNoSpace() override;
    void alertSaveFileError() override;
    void alertRecordingMaxDuration(const std::string& path) override;
    void alertRecordingFinished(const std::string& path, std::function<void(int checkBoxState)> answer) override;

    void updateRecordingButtons() override;
    void setStopRecButtonEnabled(bool enabled) override;
    void setCaptureAndDevicesEnabled(bool enabled) override;
    void showRecordingTime() override;
    void setRecordingTimeText(const std::string& text) override;
    void hideRecordingTime() override;
    void recordingDidFinish() override;

    void noteNewRecentDocumentURL(const std::filesystem::path& url) override;
    void measureControlUsageCount(std::int32_t slot, std::int32_t eventType) override;
    std::optional<std::uint64_t> freeSpaceOfFolder(const std::filesystem::path& folder) override;

    // The strip's place in screen coordinates: the bottom of the full-screen camera area when that
    // window exists, else of the camera image's background view. The window calls it again whenever
    // its geometry changes.
    platform::Rect recordingTimeFrame() const;
    void placeRecordingTime();
    ZAMBorderlessWindow* recordingTimeWindow() const { return m_recordingTimeWindow.get(); }
    QLabel* recordingTimeText() const { return m_recordingTimeText; }

private:
    ZAMCameraWindow& m_window;
    std::unique_ptr<ZAMBorderlessWindow> m_recordingTimeWindow;
    QLabel* m_recordingTimeText = nullptr;
};
