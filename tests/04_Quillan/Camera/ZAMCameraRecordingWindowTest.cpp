#include "CameraWindowTestSupport.h"

#include "04_Quillan/Camera/ZAMMovieFileWriter.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <thread>

namespace camera_window_test {
namespace {

class CameraRecordingWindowTest : public CameraWindowTest {
protected:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        // No closing notice in the way.
        preferences->setShowRecordedMessage(1);
    }

    // The writer's queued steps done, and their reports handled on the main thread.
    void finishWriting(ZAMCameraWindow& window)
    {
        if (auto* writer = dynamic_cast<ZAMMovieFileWriter*>(window.controller().movieFileWriter()))
            writer->waitUntilIdle();
        settle();
    }
};

TEST_F(CameraRecordingWindowTest, TheTimeStripLiesAlongTheBottomOfTheImageAboveTheCameraWindow)
{
    ZAMCameraWindow& window = show(0);
    chooseCamera(window);
    window.controller().startRecordingDidSuccess();
    ZAMBorderlessWindow* strip = window.recordingWindow().recordingTimeWindow();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->window().parentWindow(), window.window().get());
    auto& background = window.scrollViewBackgroundView();
    const Rect image = background.convertRectToScreen(background.bounds());
    EXPECT_EQ(strip->frame(), Rect(image.minX(), image.minY(), image.width(), 36.0));
    EXPECT_EQ(window.recordingWindow().recordingTimeText()->text(), QString("00:00"));
    EXPECT_TRUE(window.button(ZAMCameraWindow::kStopRecButton).isEnabled());

    window.stopRecordingAction(nullptr);
    EXPECT_EQ(window.recordingWindow().recordingTimeWindow(), nullptr);
    finishWriting(window);
}

TEST_F(CameraRecordingWindowTest, ClosingWhileRecordingKeepsTheWindowFromShowingUntilTheRecordingEnded)
{
    ZAMCameraWindow& window = show(0);
    chooseCamera(window);
    window.controller().startRecordingDidSuccess();
    ASSERT_TRUE(window.isRecording());
    window.closeCameraWindow();
    // The writer's end report waits for the main thread: until then the window cannot be shown.
    EXPECT_TRUE(ZAMCameraWindow::isCameraWindowClosing());
    EXPECT_FALSE(window.controller().isRecording());
    ZAMCameraWindow::showCameraWindowWithModeTitle(0, "Camera");
    EXPECT_FALSE(window.isVisible());

    finishWriting(window);
    EXPECT_FALSE(ZAMCameraWindow::isCameraWindowClosing());
    show(0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(CameraRecordingWindowTest, TheRecordButtonRecordsTheSyntheticCameraIntoTheRecordingFolder)
{
    ScratchFolder movies("quillan-movies");
    preferences->setCheckWhenRecording(1);
    preferences->setRecordingFolderPath(movies.path().string());
    preferences->setRecordingFileName("Movie");
    preferences->setAudioSetting(1);
    ZAMCameraWindow& window = show(0);
    chooseCamera(window);
    // The camera's first frames reach the writer, which reports that it can record.
    for (int round = 0; round < 500 && !window.controller().canRecording(); ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        settle();
    }
    ASSERT_TRUE(window.controller().canRecording());

    window.startRecordingAction(nullptr);
    mainThread.runDelayed();
    ASSERT_TRUE(window.controller().isRecording());
    window.stopRecordingAction(nullptr);
    finishWriting(window);
    EXPECT_TRUE(window.button(ZAMCameraWindow::kStartRecButton).isEnabled());
    const auto movie = movies.path() / "Movie0001.mov";
    ASSERT_TRUE(std::filesystem::exists(movie));
    EXPECT_GT(std::filesystem::file_size(movie), 1000u);
}

} // namespace
} // namespace camera_window_test
