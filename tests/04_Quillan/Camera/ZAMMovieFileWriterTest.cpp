/*
 * Checks a movie writer's timing, cropping, limits and reports with a virtual clock, a fake muxer
 * and small synthetic frames. The fixture moves the clock, hands a frame to the writer and waits
 * until it is idle, so the results do not depend on real time. What reaches the muxer is read from
 * a shared log, and delegate calls are read from a recorder. A frame has to be delivered before a
 * recording starts, which the fixture's start helper does. Crop tests mark the pixels so that a
 * written picture shows which part of the camera image it came from.
 */
#include "FakeMovieMuxer.h"

#include "04_Quillan/Camera/ZAMMovieFileWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::Rect;

// Records the calls under a lock, since they may come from another thread than the test's. Most
// tests read the fields without it, after waitUntilIdle has returned.
struct Reports : ZAMMovieFileWriterDelegate {
    std::mutex mutex;
    int started = 0;
    // Errors that ask for a stop while the recording still runs; didFinish gets its entry when the
    // stop is done.
    std::vector<platform::Error> willFinish;
    // An empty optional means that the recording ended without an error.
    std::vector<std::optional<platform::Error>> didFinish;
    int canRecording = 0;

    void fileWriterDidStartRecordingToOutputFileAtURL(const std::filesystem::path&) override
    {
        std::lock_guard lock(mutex);
        ++started;
    }
    void fileWriterWillFinishRecordingToOutputFileAtURLError(
        const std::filesystem::path&, const platform::Error& error) override
    {
        std::lock_guard lock(mutex);
        willFinish.push_back(error);
    }
    void fileWriterDidFinishRecordingToOutputFileAtURLError(
        const std::filesystem::path&, const std::optional<platform::Error>& error) override
    {
        std::lock_guard lock(mutex);
        didFinish.push_back(error);
    }
    void fileWriterCanRecording() override
    {
        std::lock_guard lock(mutex);
        ++canRecording;
    }
};

// Delivers nothing; the tests call the writer's captureOutput methods themselves.
class NoSource : public platform::CaptureSource {
public:
    void start(platform::CaptureSink) override {}
    void stop() override {}
};

// The video format is 4 x 4 to match quadrantFrame. The microphone has no formats, so the sound
// format can be learnt from the delivered buffers but not from the input.
std::shared_ptr<platform::CaptureDeviceInput> makeInput(platform::MediaType type)
{
    platform::CaptureDevice::Description description;
    description.uniqueID = type == platform::MediaType::Video ? "camera" : "microphone";
    description.mediaType = type;
    if (type == platform::MediaType::Video)
        description.formats.push_back(platform::CaptureDeviceFormat {platform::MediaSubType::JPEGOpenDML, 4, 4, {}, 0});
    return std::make_shared<platform::CaptureDeviceInput>(
        std::make_shared<platform::CaptureDevice>(description), std::make_unique<NoSource>());
}

// A 4 x 4 frame whose quadrants are 1 (top left), 2 (top right), 3 (bottom left) and 4 (bottom
// right) in the blue byte, rows top down.
platform::VideoFrame quadrantFrame(double cameraTime = 0.0)
{
    platform::VideoFrame frame;
    frame.width = 4;
    frame.height = 4;
    frame.bytesPerRow = 16;
    auto pixels = std::make_shared<platform::Bytes>(64, std::uint8_t {0});
    // Row 3, column 2 lies at byte 3 * 16 + 2 * 4 = 56 and gets 3 + 1 = 4, the bottom right
    // quadrant. The other three bytes of a pixel stay 0.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            (*pixels)[static_cast<std::size_t>(row * 16 + column * 4)] =
                static_cast<std::uint8_t>((row < 2 ? 1 : 3) + (column < 2 ? 0 : 1));
    frame.pixels = std::move(pixels);
    frame.presentationTime = cameraTime;
    return frame;
}

// Row 0 is the top row, and the first of a pixel's four bytes is read. The column and row must lie
// inside the frame, as nothing checks them.
std::uint8_t blueAt(const platform::VideoFrame& frame, int column, int row)
{
    return (*frame.pixels)[static_cast<std::size_t>(row * frame.bytesPerRow + column * 4)];
}

// Seconds since the steady clock's epoch, the scale in which the tests pass setRecordingStartTime
// its value.
double hostSeconds(const platform::Clock& clock)
{
    return std::chrono::duration<double>(clock.steadyNow().time_since_epoch()).count();
}

class MovieFileWriterTest : public ::testing::Test {
protected:
    MovieFileWriterTest()
    {
        ZAMMovieFileWriter::Options options;
        options.clock = &clock;
        // The capture copies the shared pointer, so the muxers made here write to the log that the
        // test reads, and the log outlives them.
        options.makeMuxer = [log = log] { return std::make_unique<FakeMuxer>(log); };
        // Reads the fixture's value at the time of the call, so a test can change the free space
        // in the middle of a recording.
        options.freeSpace = [this](const std::filesystem::path&, platform::Error*) {
            return std::optional<std::uint64_t>(freeBytes.load());
        };
        writer = std::make_unique<ZAMMovieFileWriter>(options);
        writer->setDelegate(reports);
        writer->setVideoDeviceInput(makeInput(platform::MediaType::Video));
    }

    // Delivers camera frames `interval` apart in host time and `cameraStep` seconds apart in camera
    // time (by default the same), each handled before the next.
    void deliverFrames(int count, std::chrono::microseconds interval, std::optional<double> cameraStep = std::nullopt)
    {
        for (int index = 0; index < count; ++index) {
            // Host time moves first, so the frame arrives at the new time. Camera time is stepped
            // on its own, which lets a test give the two clocks slightly different rates.
            clock.advanceBy(interval);
            cameraTime += cameraStep.value_or(std::chrono::duration<double>(interval).count());
            writer->captureOutputDidOutputVideo(quadrantFrame(cameraTime));
            // Without this wait several frames could be handled at one later host time, and frame
            // counts and stamps would vary between runs.
            writer->waitUntilIdle();
        }
    }

    bool start()
    {
        // The interval of zero leaves both clocks where they are; the frame is sent just so that
        // the writer holds one when it starts.
        deliverFrames(1, 0us);
        return writer->startWriterToOutputFileURL("/movies/Movie0001.mov");
    }

    void stop()
    {
        // Once the writer is idle again the final frame, the end time and the finish report can be
        // checked.
        writer->stopWriter();
        writer->waitUntilIdle();
    }

    platform::VirtualClock clock;
    std::shared_ptr<MuxerLog> log = std::make_shared<MuxerLog>();
    // 2 to the power of 40 bytes, far above the limit of 41,943,040, so free space plays no part
    // unless a test lowers it. It is atomic because the writer may ask from another thread.
    std::atomic<std::uint64_t> freeBytes {std::uint64_t {1} << 40};
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    // Declared after the clock, the log and the free space, so it is destroyed before the things
    // it was given.
    std::unique_ptr<ZAMMovieFileWriter> writer;
    double cameraTime = 0.0;
};

TEST_F(MovieFileWriterTest, EachClockStepsOnAMillisecondWhenTheHostClockReadsTheSame)
{
    // The virtual clock stands still here, so the three calls must give t, t + 0.001 and t + 0.002
    // to stay strictly increasing.
    const double first = writer->currentTimeInterval(true);
    EXPECT_NEAR(writer->currentTimeInterval(true) - first, 0.001, 1e-9);
    EXPECT_NEAR(writer->currentTimeInterval(true) - first, 0.002, 1e-9);
    // The audio clock keeps its own last value.
    EXPECT_DOUBLE_EQ(writer->currentTimeInterval(false), first);
    clock.advanceBy(1s);
    // Once the host clock is ahead of the last value it is used as it is: the result is t + 1.0,
    // and the two added milliseconds are not carried along.
    EXPECT_DOUBLE_EQ(writer->currentTimeInterval(true), first + 1.0);
}

TEST_F(MovieFileWriterTest, AnotherMakersCameraAtThirtyFramesKeepsEveryThirdAtATenthOfASecond)
{
    writer->setKyrnoCamera(false);
    ASSERT_TRUE(start());
    // Three host intervals make 99.999 ms while three camera steps make a tenth of a second, so
    // the choice of every third frame must bear a small difference between the clocks. 90 frames
    // give 30 kept ones, plus the two at the ends.
    deliverFrames(90, 33333us, 1.0 / 30.0);
    stop();
    // The first frame at the start, then every third, and the final frame at the stop.
    ASSERT_GE(log->pictures.size(), 30u);
    ASSERT_LE(log->pictures.size(), 32u);
    // Leaves out the first picture and the final one, whose lengths depend on the start and the
    // stop. The gap is checked from index 2, as the one after the held frame depends on when the
    // start fell.
    for (std::size_t index = 1; index + 1 < log->pictures.size(); ++index) {
        EXPECT_DOUBLE_EQ(log->pictures[index].duration, 0.1);
        if (index >= 2) {
            EXPECT_NEAR(log->pictures[index].presentationTime - log->pictures[index - 1].presentationTime, 0.1, 0.002);
        }
    }
    EXPECT_EQ(reports->started, 1);
    ASSERT_EQ(reports->didFinish.size(), 1u);
    EXPECT_FALSE(reports->didFinish[0].has_value());
    // The session ends at the final frame's own stamp. The size assertion above makes back()
    // valid.
    EXPECT_DOUBLE_EQ(*log->endTime, log->pictures.back().presentationTime);
}

TEST_F(MovieFileWriterTest, TheMakersCameraWritesEveryFrameAtItsArrivalWithSound)
{
    writer->setKyrnoCamera(true);
    writer->setAudioDeviceInput(makeInput(platform::MediaType::Audio));
    // Sent before the start so that the sound format is known when the muxer is opened; the
    // settings checked below match this buffer. Its 960 values are 480 samples on two channels, or
    // 10 ms.
    writer->captureOutputDidOutputAudio(platform::AudioBuffer {48000, 2, std::vector<std::int16_t>(960), 0.0});
    ASSERT_TRUE(start());
    ASSERT_TRUE(log->audioSettings.has_value());
    EXPECT_EQ(log->audioSettings->sampleRate, 48000);
    EXPECT_EQ(log->audioSettings->channelCount, 2);
    for (int index = 0; index < 5; ++index) {
        deliverFrames(1, 40ms);
        writer->captureOutputDidOutputAudio(platform::AudioBuffer {48000, 2, std::vector<std::int16_t>(960), 0.0});
        writer->waitUntilIdle();
    }
    stop();
    // The frame held at the start, five more, and the last converted frame repeated at the stop.
    ASSERT_EQ(log->pictures.size(), 7u);
    // Pictures 1 to 5 are the delivered frames, with 0 held from the start and 6 repeated at the
    // stop. The four gaps between the delivered ones must equal the 40 ms between arrivals.
    for (std::size_t index = 2; index < 6; ++index)
        EXPECT_NEAR(log->pictures[index].presentationTime - log->pictures[index - 1].presentationTime, 0.04, 1e-6);
    // Six buffers were sent; the one from before the start is not written.
    EXPECT_EQ(log->sounds.size(), 5u);
}

TEST_F(MovieFileWriterTest, SixtySecondsOfTimeLapseAtTenFramesGiveAboutSixtyFramesThirtyTimesFasterWithoutSound)
{
    writer->setAudioDeviceInput(makeInput(platform::MediaType::Audio));
    // With the input set and a buffer already received, sound could be recorded. That none is
    // written below is therefore due to time-lapse.
    writer->captureOutputDidOutputAudio(platform::AudioBuffer {48000, 1, std::vector<std::int16_t>(480), 0.0});
    writer->setTimeLapse(true);
    ASSERT_TRUE(start());
    const double start = *log->startTime;
    // 600 steps of 100 ms are 60 seconds of host time. Divided by 30 they make two seconds of
    // movie, or about 60 pictures of a thirtieth of a second.
    for (int index = 0; index < 600; ++index) {
        deliverFrames(1, 100ms);
        writer->captureOutputDidOutputAudio(platform::AudioBuffer {48000, 1, std::vector<std::int16_t>(480), 0.0});
    }
    writer->waitUntilIdle();
    // Read before the stop; the virtual clock does not move by itself, so this is exactly the time
    // at which the writer stops.
    const double stopTime = hostSeconds(clock);
    stop();

    EXPECT_FALSE(log->audioSettings.has_value());
    EXPECT_TRUE(log->sounds.empty());
    EXPECT_GE(log->pictures.size(), 58u);
    EXPECT_LE(log->pictures.size(), 63u);
    for (const auto& picture : log->pictures)
        EXPECT_DOUBLE_EQ(picture.duration, 1.0 / 30.0);
    // The final frame is stamped S + (T - S) / 30 for the stop time T: two seconds of movie.
    EXPECT_NEAR(log->pictures.back().presentationTime, start + (stopTime - start) / 30.0, 0.001);
    EXPECT_NEAR(log->pictures.back().presentationTime - start, 2.0, 0.01);
    // Two neighbours from the middle, away from the held first frame and the final one.
    EXPECT_NEAR(log->pictures[10].presentationTime - log->pictures[9].presentationTime, 1.0 / 30.0, 0.001);
}

TEST_F(MovieFileWriterTest, TheCropShowsWhatTheZoomedViewShows)
{
    struct Case {
        const char* name;
        double magnification;
        // The document's place relative to the view: an origin of -50, -50 means that the view has
        // been moved 50 units right and up across it.
        Rect documentRect;
        Rect visibleRect;
        // Blue bytes of the four corners of the result: top left, top right, bottom left, bottom right.
        std::uint8_t corners[4];
    };
    // View coordinates start at the lower left while frame rows run from the top. The visible 50
    // of 100 units at the origin is thus the bottom left quadrant, whose value is 3, and the far
    // corner is the top right one with 2.
    const Case cases[] = {
        {"zoom 1 keeps the frame", 1.0, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), {1, 2, 3, 4}},
        {"zoom 2 at the document origin: the lower-left quarter", 2.0, Rect(0, 0, 100, 100), Rect(0, 0, 50, 50),
            {3, 3, 3, 3}},
        {"zoom 2 scrolled to the far corner: the upper-right quarter", 2.0, Rect(-50, -50, 100, 100),
            Rect(0, 0, 50, 50), {2, 2, 2, 2}},
    };
    const platform::VideoFrame frame = quadrantFrame();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Two steps, as for a written frame: the zoom and the two view rectangles become a crop
        // rectangle in frame coordinates, and then the filter applies it.
        const Rect converted = ZAMMovieFileWriter::rectConverterMagnificationDocRectVisRect(
            Rect(0, 0, 4, 4), test.magnification, test.documentRect, test.visibleRect);
        const platform::VideoFrame result =
            ZAMMovieFileWriter::createFilteredImage(frame, converted, test.magnification);
        // The result keeps the full width even when a 2 x 2 quadrant was cut out, so the crop is
        // enlarged to the frame's size.
        ASSERT_EQ(result.width, 4);
        EXPECT_EQ(blueAt(result, 0, 0), test.corners[0]);
        EXPECT_EQ(blueAt(result, 3, 0), test.corners[1]);
        EXPECT_EQ(blueAt(result, 0, 3), test.corners[2]);
        EXPECT_EQ(blueAt(result, 3, 3), test.corners[3]);
    }
}

TEST_F(MovieFileWriterTest, WrittenFramesAreCroppedToTheView)
{
    // Set before the start, so that the frame held at the start is cropped as well. Its top right
    // pixel shows 3 from the lower left quadrant, where an uncropped frame would show 2.
    writer->setCameraViewSettingDocRectVisRect(2.0, Rect(0, 0, 100, 100), Rect(0, 0, 50, 50));
    ASSERT_TRUE(start());
    stop();
    ASSERT_FALSE(log->pictures.empty());
    EXPECT_EQ(blueAt(log->pictures.front().frame, 3, 0), 3);
}

TEST_F(MovieFileWriterTest, ZoomAndPanChangedDuringARecordingCropTheFramesWrittenAfterThem)
{
    struct Case {
        const char* name;
        double magnification;
        Rect documentRect;
        Rect visibleRect;
        // The camera pixels that the written frame's top-left and bottom-right pixels show.
        std::pair<int, int> topLeft;
        std::pair<int, int> bottomRight;
    };
    // Zoom 2 shows 4 x 4 pixels of the 8 x 8 frame. An origin of -25 in a document of 100 skips a
    // quarter, or 2 pixels, so the middle half covers 2 to 5. Pairs are column and row, with rows
    // from the top.
    const Case cases[] = {
        {"zoom 2 about the centre: the middle half", 2.0, Rect(-25, -25, 100, 100), Rect(0, 0, 50, 50), {2, 2}, {5, 5}},
        {"panned to the document origin: the lower-left quarter", 2.0, Rect(0, 0, 100, 100), Rect(0, 0, 50, 50), {0, 4},
            {3, 7}},
        {"panned to the far corner: the upper-right quarter", 2.0, Rect(-50, -50, 100, 100), Rect(0, 0, 50, 50), {4, 0},
            {7, 3}},
        {"back to zoom 1: the whole frame", 1.0, Rect(0, 0, 50, 50), Rect(0, 0, 50, 50), {0, 0}, {7, 7}},
    };
    // This camera's frames are all written, so one frame sent gives one picture to look at for
    // each case.
    writer->setKyrnoCamera(true);
    ASSERT_TRUE(start());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Changed between frames while one recording goes on. The writer is idle at this point, so
        // the next frame is the first to see the new view.
        writer->setCameraViewSettingDocRectVisRect(test.magnification, test.documentRect, test.visibleRect);
        const std::size_t before = log->pictures.size();
        clock.advanceBy(100ms);
        cameraTime += 0.1;
        writer->captureOutputDidOutputVideo(coordinateFrame(8, cameraTime));
        writer->waitUntilIdle();
        // Makes sure that back() is the picture just sent and not one left from the case before.
        ASSERT_EQ(log->pictures.size(), before + 1);
        const platform::VideoFrame& written = log->pictures.back().frame;
        EXPECT_EQ(sourceOf(written, 0, 0), test.topLeft);
        EXPECT_EQ(sourceOf(written, 7, 7), test.bottomRight);
    }
    stop();
}

TEST_F(MovieFileWriterTest, TheLimitsOfFreeSpaceAndLength)
{
    struct Case {
        const char* name;
        bool timeLapse;
        std::uint64_t freeBytes;
        std::chrono::milliseconds length;
        long expectedCode; // 0: passes
    };
    // Both limits are inclusive, so each is tried at its edge and one step past it. 41,943,040 is
    // 40 * 1024 * 1024. The time-lapse limit of 108,000 seconds is thirty times an hour, which
    // plays for one hour at thirty times the speed.
    const Case cases[] = {
        {"41,943,040 bytes free pass", false, 41'943'040, 10ms, 0},
        {"41,943,039 bytes free fail", false, 41'943'039, 10ms, kZAMMovieFileWriterErrorDiskFull},
        {"exactly an hour passes", false, 1u << 30, 3'600'000ms, 0},
        {"longer than an hour fails", false, 1u << 30, 3'600'001ms, kZAMMovieFileWriterErrorMaximumDurationReached},
        {"thirty hours of time-lapse pass", true, 1u << 30, 108'000'000ms, 0},
        {"longer time-lapse fails", true, 1u << 30, 108'000'001ms, kZAMMovieFileWriterErrorMaximumDurationReached},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writer->setTimeLapse(test.timeLapse);
        freeBytes = test.freeBytes;
        // From a whole second, so that the lengths are exact.
        clock.advanceTo(platform::Clock::SteadyTime(
            std::chrono::ceil<std::chrono::seconds>(clock.steadyNow().time_since_epoch()) + 1s));
        // The start is taken from the clock before it advances, so the elapsed time is exactly the
        // length of the case. No recording runs; isWritable is asked directly.
        writer->setRecordingStartTime(hostSeconds(clock));
        clock.advanceBy(test.length);
        platform::Error error;
        EXPECT_EQ(writer->isWritable(&error), test.expectedCode == 0);
        if (test.expectedCode != 0) {
            EXPECT_EQ(error.domain, kZAMMovieFileWriterErrorDomain);
            EXPECT_EQ(error.code, test.expectedCode);
        }
    }
}

TEST_F(MovieFileWriterTest, ABufferBeforeTheWindowGivesItsStartTimeMeasuresFromTheWritersStart)
{
    // A previous recording's start lies long ago; the host clock itself is far beyond an hour.
    writer->setRecordingStartTime(hostSeconds(clock) - 10'000.0);
    // Measured from the old start, the elapsed time would now be 10,000 + 7,200 seconds, well over
    // the hour. The recording passes only if the writer's own start is used instead.
    clock.advanceBy(2h);
    ASSERT_TRUE(start());
    deliverFrames(5, 100ms);
    stop();
    // No limit was reported while the frames were written, so the old start time was not used.
    EXPECT_TRUE(reports->willFinish.empty());
    ASSERT_EQ(reports->didFinish.size(), 1u);
    EXPECT_FALSE(reports->didFinish[0].has_value());
}

TEST_F(MovieFileWriterTest, ALimitAsksToStopAndTheStopReportsIt)
{
    ASSERT_TRUE(start());
    writer->setRecordingStartTime(hostSeconds(clock));
    // Lowered after the start, so that the start itself succeeds and the limit is met by a frame
    // written later.
    freeBytes = 1000;
    deliverFrames(3, 100ms);
    {
        // The recording is still running here, so the reports are read under their lock.
        std::lock_guard lock(reports->mutex);
        ASSERT_FALSE(reports->willFinish.empty());
        EXPECT_EQ(reports->willFinish.front().code, kZAMMovieFileWriterErrorDiskFull);
    }
    // After the first failure nothing more is queued for writing.
    EXPECT_LE(reports->willFinish.size(), 1u);
    stop();
    // Exactly one finish report, carrying the error that had asked for the stop; the stop itself
    // does not replace it with success.
    ASSERT_EQ(reports->didFinish.size(), 1u);
    ASSERT_TRUE(reports->didFinish[0].has_value());
    EXPECT_EQ(reports->didFinish[0]->code, kZAMMovieFileWriterErrorDiskFull);
    // The movie was still closed, so it stays playable.
    EXPECT_TRUE(log->endTime.has_value());
}

TEST_F(MovieFileWriterTest, ARefusedWriterFailsTheStartWithoutReports)
{
    // First refusal: the muxer cannot be opened, although a camera and a held frame are there.
    log->refuseOpen = true;
    EXPECT_FALSE(start());
    writer->setVideoDeviceInput(nullptr);
    // Second refusal: the muxer would open again, so the missing camera input is what makes this
    // start fail.
    log->refuseOpen = false;
    EXPECT_FALSE(writer->startWriterToOutputFileURL("/movies/Movie0002.mov"));
    EXPECT_EQ(reports->started, 0);
    EXPECT_TRUE(reports->didFinish.empty());
}

TEST_F(MovieFileWriterTest, TheCanRecordReportComesOnceWhenTheFirstBuffersOfThePresentInputsArrived)
{
    writer->setAudioDeviceInput(makeInput(platform::MediaType::Audio));
    writer->setCheckCanRecording(true);
    // Frames alone are not enough while a sound input is present, so the count must still be 0
    // after two of them.
    deliverFrames(2, 100ms);
    EXPECT_EQ(reports->canRecording, 0);
    writer->captureOutputDidOutputAudio(platform::AudioBuffer {48000, 1, std::vector<std::int16_t>(480), 0.0});
    writer->waitUntilIdle();
    // Another frame follows the sound before the count is read. It has to be exactly 1, as the
    // report is not repeated until it is asked for again.
    deliverFrames(1, 100ms);
    EXPECT_EQ(reports->canRecording, 1);
    // A delegate that is gone gets nothing, and nothing breaks.
    writer->setCheckCanRecording(true);
    // Drops the fixture's reference after the report was armed again, so the next frame leads to a
    // report with nobody to receive it. From here on the test must not touch reports.
    reports.reset();
    deliverFrames(1, 100ms);
}

TEST_F(MovieFileWriterTest, ADisconnectedCameraIsIgnoredUntilTheNextStart)
{
    writer->setDeviceWasDisconnected(true);
    // These frames must not even be kept as the newest one, so a start could not pick up a picture
    // from a camera that is gone.
    deliverFrames(2, 100ms);
    EXPECT_FALSE(writer->newestFrame().has_value());
    // The flag is cleared directly here, without starting a recording; the next frame is then
    // accepted as usual.
    writer->setDeviceWasDisconnected(false);
    deliverFrames(1, 100ms);
    ASSERT_TRUE(writer->newestFrame().has_value());
    EXPECT_EQ(writer->newestFrame()->width, 4);
}

} // namespace
