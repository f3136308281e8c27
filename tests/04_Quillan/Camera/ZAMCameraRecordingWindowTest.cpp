/*
 * Records through the whole camera window with the real movie writer, from the buttons and the
 * time strip to the file on disk. The writer works through a queue of its own and reports on the
 * main thread, so the tests wait for the writer first and then settle the main thread. One fixture
 * swaps in a fake muxer, a virtual clock and frames handed over one by one, which lets it tell
 * which camera pixels each written frame shows. The last tests close the window by several roads
 * during a recording and check that it cannot reopen before the writer's end report is handled.
 */
#include "CameraWindowTestSupport.h"
#include "FakeMovieMuxer.h"

#include "04_Quillan/Camera/ZAMMovieFileWriter.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "conversion/testkit/EventLoopWaits.h"

#include <chrono>
#include <stdexcept>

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
        // The wait comes before settle(): the reports are queued for the main thread while the
        // writer works, so settling first could leave some of them behind. Another kind of writer,
        // or none, skips the wait.
        if (auto* writer = dynamic_cast<ZAMMovieFileWriter*>(window.controller().movieFileWriter()))
            writer->waitUntilIdle();
        settle();
    }
};

TEST_F(CameraRecordingWindowTest, TheTimeStripLiesAlongTheBottomOfTheImageAboveTheCameraWindow)
{
    ZAMCameraWindow& window = show(0);
    chooseCamera(window);
    // Puts the window straight into its recording state, past the file name, the microphone and
    // the delayed start.
    window.controller().startRecordingDidSuccess();
    ZAMBorderlessWindow* strip = window.recordingWindow().recordingTimeWindow();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->window().parentWindow(), window.window().get());
    auto& background = window.scrollViewBackgroundView();
    // The strip is a window with a frame in screen coordinates, so the image's bounds are
    // converted before they are compared. With y pointing up, minY is the bottom edge, and the
    // strip reaches 36 points up from there.
    const Rect image = background.convertRectToScreen(background.bounds());
    EXPECT_EQ(strip->frame(), Rect(image.minX(), image.minY(), image.width(), 36.0));
    EXPECT_EQ(window.recordingWindow().recordingTimeText()->text(), QString("00:00"));
    EXPECT_TRUE(window.button(ZAMCameraWindow::kStopRecButton).isEnabled());

    window.stopRecordingAction(nullptr);
    // Stopping takes the strip away, so the pointer fetched above must not be used from here on.
    EXPECT_EQ(window.recordingWindow().recordingTimeWindow(), nullptr);
    finishWriting(window);
}

TEST_F(CameraRecordingWindowTest, TheStopButtonShowsNoOnStateAfterAPenEndedARecording)
{
    ZAMCameraWindow& window = show(0);
    chooseCamera(window);
    ZAMButton& start = window.button(ZAMCameraWindow::kStartRecButton);
    ZAMButton& stop = window.button(ZAMCameraWindow::kStopRecButton);
    ZAMVirtualHIDMouse& mouse = pen();
    // A state left behind by the pen's click would show only when the next recording starts, hence
    // the second round.
    for (int recording = 1; recording <= 2; ++recording) {
        SCOPED_TRACE(recording);
        window.controller().startRecordingDidSuccess();
        ASSERT_TRUE(stop.isEnabled());
        EXPECT_TRUE(start.cell().isOn());
        EXPECT_FALSE(stop.cell().isOn());
        // The pen works in screen coordinates, so the button's middle is converted from its own
        // ones.
        const Rect frame = stop.convertRectToScreen(stop.bounds());
        click(mouse, Point(frame.midX(), frame.midY()));
        EXPECT_FALSE(window.isRecording());
        finishWriting(window);
        EXPECT_FALSE(start.cell().isOn());
    }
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
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        // Settled on every turn, because the writer's report waits for the main thread and
        // canRecording() changes only once it is handled.
        settle();
        return window.controller().canRecording();
    })) << "no frame reached the writer";

    window.startRecordingAction(nullptr);
    mainThread.runDelayed();
    ASSERT_TRUE(window.controller().isRecording());
    window.stopRecordingAction(nullptr);
    finishWriting(window);
    EXPECT_TRUE(window.button(ZAMCameraWindow::kStartRecButton).isEnabled());
    // The folder is new and empty, so the automatic name takes the first number.
    const auto movie = movies.path() / "Movie0001.mov";
    ASSERT_TRUE(std::filesystem::exists(movie));
    // A file that was merely created would pass the check above; the size shows that something was
    // written into it.
    EXPECT_GT(std::filesystem::file_size(movie), 1000u);
}

// The camera window over the real writer whose movie goes to the fake muxer, on the test's clock.
class CameraRecordingCropTest : public CameraRecordingWindowTest {
protected:
    void SetUp() override
    {
        CameraRecordingWindowTest::SetUp();
        // Set before a test shows the window, so that its controller gets this writer; writerOf()
        // relies on that.
        environment.makeMovieFileWriter = [this] {
            ZAMMovieFileWriter::Options options;
            // Time passes for the writer only when a test advances the scheduler, which keeps the
            // spacing of the frames exact.
            options.clock = &scheduler.virtualClock();
            // The lambda holds its own share of the log, so a muxer can still write to it whatever
            // the order in which the fixture's members go.
            options.makeMuxer = [log = log] { return std::make_unique<FakeMuxer>(log); };
            // A fixed answer, so the result does not depend on the disk of the machine that runs
            // the tests.
            options.freeSpace = [](const std::filesystem::path&, platform::Error*) {
                return std::optional<std::uint64_t>(std::uint64_t {1} << 40);
            };
            return std::make_unique<ZAMMovieFileWriter>(options);
        };
        // The image zooms and pans in software.
        preferences->setForciblySoftzoompanImmediateSave(1, false);
        // An info byte of 0 says that the control can be neither read nor set, so the camera has
        // no pan and tilt of its own to move instead of the image.
        uvc.set(kPanTilt, UVC_GET_INFO, {0x00});
        preferences->setCheckWhenRecording(1);
        preferences->setRecordingFolderPath(movies.path().string());
        preferences->setRecordingFileName("Movie");
        preferences->setAudioSetting(1);
    }

    ZAMMovieFileWriter& writerOf(ZAMCameraWindow& window)
    {
        // The reference form of the cast throws std::bad_cast if the controller holds another kind
        // of writer.
        return dynamic_cast<ZAMMovieFileWriter&>(*window.controller().movieFileWriter());
    }
    // One camera frame handed to the writer.
    void handFrame(ZAMCameraWindow& window)
    {
        // The writer's clock and the frame's own time move on together by 100 ms, so both tell the
        // same story from frame to frame.
        scheduler.advanceBy(std::chrono::milliseconds(100));
        cameraTime += 0.1;
        writerOf(window).captureOutputDidOutputVideo(coordinateFrame(8, cameraTime));
        // Once the writer is idle the muxer's log is complete for this frame and can be read from
        // the test's thread.
        writerOf(window).waitUntilIdle();
    }
    // One camera frame handed to the writer while it records; what it wrote of it.
    const platform::VideoFrame& written(ZAMCameraWindow& window)
    {
        // Counted before and after, so that neither a missing nor a doubled picture passes. The
        // reference returned points into the log and is used before the next frame is handed over.
        const std::size_t before = log->pictures.size();
        handFrame(window);
        // The test fails here (Google Test reports the exception) rather than read a frame never written.
        if (log->pictures.size() != before + 1)
            throw std::runtime_error("the writer wrote no frame of the one handed to it");
        return log->pictures.back().frame;
    }
    // A pen's drag over the image by (dx, dy) in screen coordinates (y up).
    void dragImage(ZAMCameraWindow& window, double dx, double dy)
    {
        const Rect image = imageOnScreen(window);
        const Point from(image.midX(), image.midY());
        ZAMVirtualHIDMouse& mouse = pen();
        press(mouse, from);
        // A small first step begins the drag and the next one carries it to its end. The distance
        // need not be exact: the cases ask for 5000 points, and the pan stops at the image's edge.
        drag(mouse, Point(from.x + 1, from.y + 1));
        drag(mouse, Point(from.x + dx, from.y + dy));
        release(mouse, Point(from.x + dx, from.y + dy));
    }

    ScratchFolder movies {"quillan-crop-movies"};
    std::shared_ptr<MuxerLog> log = std::make_shared<MuxerLog>();
    double cameraTime = 0.0;
};

TEST_F(CameraRecordingCropTest, ZoomAndPanOfTheWindowDuringARecordingCropTheFramesWrittenAfterThem)
{
    ZAMCameraWindow& window = show(0);
    chooseCamera(window);
    // Only the test's frames reach the writer from now on.
    window.controller().sessionManager()->stopRunning();
    writerOf(window).waitUntilIdle();
    // The writer needs to have seen a frame before the start, just as the record button's test
    // waits until it can record.
    handFrame(window);
    window.startRecordingAction(nullptr);
    mainThread.runDelayed();
    ASSERT_TRUE(window.controller().isRecording());
    // Each pixel of this frame tells its own position, so (7, 7) coming from (7, 7) shows that
    // nothing is cropped yet.
    ASSERT_EQ(sourceOf(written(window), 7, 7), std::make_pair(7, 7));
    // Pens drag the image instead of drawing on it.
    window.pantiltAction(nullptr);

    struct Case {
        const char* name;
        std::function<void()> act;
        // The camera pixels that the written frame's top-left and bottom-right pixels show.
        std::pair<int, int> topLeft;
        std::pair<int, int> bottomRight;
    };
    // At 2x the 8 x 8 picture shows 4 x 4 camera pixels: columns and rows 2 to 5 about the centre.
    // Dragging the image right brings its left columns 0 to 3 into view, and dragging it up brings
    // the lower rows 4 to 7, since rows count from the top.
    const Case cases[] = {
        {"zoom in four times: 2x about the centre",
            [&] {
                for (int step = 0; step < 4; ++step)
                    window.zoomInAction(nullptr);
            },
            {2, 2}, {5, 5}},
        {"dragged right and up to the edge: the lower-left quarter", [&] { dragImage(window, 5000, 5000); }, {0, 4},
            {3, 7}},
        {"dragged left and down to the edge: the upper-right quarter", [&] { dragImage(window, -5000, -5000); }, {4, 0},
            {7, 3}},
        {"zoom back to the default: the whole frame", [&] { window.zoomDefaultAction(nullptr); }, {0, 0}, {7, 7}},
    };
    // The order matters: each drag starts at the magnification and place that the case before has
    // left.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.act();
        const platform::VideoFrame& frame = written(window);
        EXPECT_EQ(sourceOf(frame, 0, 0), test.topLeft);
        EXPECT_EQ(sourceOf(frame, 7, 7), test.bottomRight);
    }
    EXPECT_EQ(window.cameraView().magnification(), 1.0);

    window.stopRecordingAction(nullptr);
    finishWriting(window);
    // The end time reaches the muxer only when the movie is closed, so the recording was finished
    // and not just dropped.
    EXPECT_TRUE(log->endTime.has_value());
}

// The roads by which the camera window closes while a recording runs.
struct ClosingRoad {
    const char* name;
    std::function<void(ZAMCameraWindow&)> close;
};

// Google Test finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const ClosingRoad& road, std::ostream* out)
{
    *out << road.name;
}

class CameraClosingWhileRecordingTest : public CameraRecordingWindowTest,
                                        public ::testing::WithParamInterface<ClosingRoad> {};

TEST_P(CameraClosingWhileRecordingTest, TheWindowCannotBeShownUntilTheWriterReportsTheEnd)
{
    ZAMCameraWindow& window = show(0);
    chooseCamera(window);
    window.controller().startRecordingDidSuccess();
    ASSERT_TRUE(window.isRecording());

    GetParam().close(window);
    // The writer's end report waits for the main thread: until then the window cannot be shown.
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.controller().isRecording());
    // The flag belongs to the class and not to one window, so it has to be cleared again before
    // any camera window can be shown.
    EXPECT_TRUE(ZAMCameraWindow::isCameraWindowClosing());
    ZAMCameraWindow::showCameraWindowWithModeTitle(0, "Camera");
    EXPECT_FALSE(window.isVisible());

    // The end report clears the flag; a later close without a recording leaves it clear.
    finishWriting(window);
    EXPECT_FALSE(ZAMCameraWindow::isCameraWindowClosing());
    show(0);
    EXPECT_TRUE(window.isVisible());
    // Closed by the same road, but with no recording running there is no end report to wait for.
    GetParam().close(window);
    EXPECT_FALSE(ZAMCameraWindow::isCameraWindowClosing());
}

// The names become parts of the test names, for which Google Test takes only letters, digits and
// underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Roads, CameraClosingWhileRecordingTest,
    ::testing::Values(
        ClosingRoad {"CloseButton", [](ZAMCameraWindow& window) { window.resizableWindow().performClose(); }},
        ClosingRoad {"CloseCameraWindow", [](ZAMCameraWindow& window) { window.closeCameraWindow(); }},
        ClosingRoad {"AnnotationDocumentClosedForAModeChange",
            [](ZAMCameraWindow& window) { window.closeCameraWindowShouldClose(3, true); }},
        ClosingRoad {"AnnotationDocumentClosedUnchanged",
            [](ZAMCameraWindow& window) { window.closeCameraWindowShouldClose(2, true); }},
        ClosingRoad {"BeforeAWhiteboardDocument",
            [](ZAMCameraWindow& window) {
                // This road has two steps, and the first must not clear the way for reopening
                // before the recording has ended.
                window.prepareCloseWindow();
                window.closeCameraWindow();
            }},
        ClosingRoad {"ModeChange", [](ZAMCameraWindow&) { ZAMCameraWindow::modeWillChange(); }}),
    [](const ::testing::TestParamInfo<ClosingRoad>& info) { return std::string(info.param.name); });

} // namespace
} // namespace camera_window_test
