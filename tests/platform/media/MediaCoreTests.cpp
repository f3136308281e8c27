/*
 * Exercises the capture layer with synthetic devices, from USB identity numbers up to frames
 * arriving at outputs. The early tests cover plain functions and one device's lock and observer
 * rules. The session tests build the whole path: a provider makes a device, an input wraps it, and
 * a session carries its frames to the outputs added to it. The test thread blocks on a future that
 * the output's promise fulfils with the first frame. Wanted sizes travel the other way, from the
 * outputs back to the drawing of the picture.
 */
#include <gtest/gtest.h>

#include "platform/media/CaptureSession.h"
#include "platform/media/SyntheticMediaDevices.h"
#include "platform/media/UsbIdentity.h"

#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace platform;

TEST(UsbIdentityTest, LocationIdsPutTheBusInTheHighByteAndOneNibblePerPort)
{
    struct Case {
        unsigned bus;
        std::string chain;
        std::uint32_t location;
    };
    // Ports fill the nibbles below the bus byte from the top down: bus 3 with 1.4.2 gives 03, then
    // 1, 4, 2, and zeros for the unused levels. Six ports of 15 on bus 255 use up all 32 bits, so
    // a seventh port, a port above 15 or a bus above 255 has no place. Those, port 0 and malformed
    // chains give 0 instead of a truncated number.
    const Case cases[] = {
        {3, "1.4.2", 0x03142000},
        {1, "1", 0x01100000},
        {255, "15.15.15.15.15.15", 0xFFFFFFFF},
        {2, "1.2.3.4.5.6.7", 0}, // deeper than six ports
        {2, "16", 0}, // a port above 15
        {2, "0", 0},
        {256, "1", 0},
        {2, "", 0},
        {2, "1..2", 0},
        {2, "1.", 0},
        {2, "1.x", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usbDeviceLocationID(c.bus, c.chain), c.location) << c.bus << " " << c.chain;
    // The overload taking port numbers must agree with the one parsing the dotted chain, as 1, 4,
    // 2 is the same path as "1.4.2".
    const std::uint8_t ports[] = {1, 4, 2};
    EXPECT_EQ(usbDeviceLocationID(3, ports), 0x03142000u);
}

TEST(UsbIdentityTest, TheVideoUniqueIdHasLocationVendorAndProductInEighteenCharacters)
{
    // The eighteen characters are "0x", eight digits of location, four of vendor and four of
    // product. The location keeps its leading zero, and the letters are lower case.
    EXPECT_EQ(usbVideoUniqueID(0x03142000, 0xF1E5, 0x0104), "0x03142000f1e50104");
    // The first character lands in the highest byte: d, m, b, 1 are 0x64, 0x6d, 0x62, 0x31.
    EXPECT_EQ(fourCharCode("dmb1"), 0x646d6231u);
    EXPECT_EQ(fourCharCodeString(fourCharCode("420v")), "420v");
}

TEST(SyntheticFrameTest, FourColouredQuartersAndACounterThatChangesThePicture)
{
    VideoFrame frame = renderSyntheticFrame(160, 120, 7);
    ASSERT_EQ(frame.pixels->size(), 160u * 120 * 4);
    // Rows are packed without padding, four bytes to a pixel, so (155, 5) in a 160-wide frame
    // starts at byte (5 * 160 + 155) * 4 = 3820.
    auto pixel = [&](const VideoFrame& f, int x, int y) {
        const std::uint8_t* p = f.pixels->data() + (std::size_t(y) * f.width + x) * 4;
        return std::array<int, 4> {p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(frame, 5, 5), (std::array<int, 4> {0, 0, 255, 255})); // red, BGRA
    EXPECT_EQ(pixel(frame, 155, 5), (std::array<int, 4> {0, 255, 0, 255}));
    EXPECT_EQ(pixel(frame, 5, 115), (std::array<int, 4> {255, 0, 0, 255}));
    EXPECT_EQ(pixel(frame, 155, 115), (std::array<int, 4> {0, 255, 255, 255}));
    VideoFrame next = renderSyntheticFrame(160, 120, 8);
    // Compares the bytes, not the pointers: two frames one number apart must differ in content.
    EXPECT_NE(*frame.pixels, *next.pixels);
    int white = 0;
    for (int x = 0; x < 160; ++x)
        white += pixel(frame, x, 60) == std::array<int, 4> {255, 255, 255, 255};
    EXPECT_GT(white, 0) << "the digits cross the middle row";

    AudioBuffer tone = renderSyntheticTone(48000, 0, 480);
    ASSERT_EQ(tone.samples.size(), 480u);
    EXPECT_EQ(tone.samples[0], 0);
    EXPECT_GT(*std::max_element(tone.samples.begin(), tone.samples.end()), 7000);
}

TEST(CaptureDeviceTest, TheFormatChangesOnlyWhileLockedAndOnlyToOneOfTheDevicesOwn)
{
    CaptureDeviceFormat small {MediaSubType::JPEGOpenDML, 640, 480, {}, 0};
    CaptureDeviceFormat large {MediaSubType::JPEGOpenDML, 1280, 720, {}, 0};
    CaptureDeviceFormat foreign {MediaSubType::JPEGOpenDML, 320, 240, {}, 0};
    CaptureDevice device({"id", "Camera", TransportType::USB, MediaType::Video, {small, large}, ""});
    EXPECT_EQ(device.activeFormat(), small);
    EXPECT_FALSE(device.setActiveFormat(large));
    ASSERT_TRUE(device.lockForConfiguration());
    // Read after locking, so the comparison below sees only what the setActiveFormat calls do to
    // the generation.
    std::uint64_t generation = device.configurationGeneration();
    EXPECT_FALSE(device.setActiveFormat(foreign));
    EXPECT_TRUE(device.setActiveFormat(large));
    EXPECT_GT(device.configurationGeneration(), generation);
    device.unlockForConfiguration();
    EXPECT_EQ(device.activeFormat(), large);
    device.setDisconnected();
    EXPECT_FALSE(device.lockForConfiguration());
}

TEST(CaptureDeviceTest, AnObserverRemovedWhileCalledOnAnotherThreadIsWaitedFor)
{
    CaptureDevice device({"id", "Camera", TransportType::USB, MediaType::Video, {}, ""});
    // Two promises fix the order of the threads: entered tells that the observer is being called,
    // and release keeps it there until the test lets it go.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> finished {false};
    auto token = device.addInUseObserver([&] {
        entered.set_value();
        released.wait();
        finished = true;
    });
    std::thread deviceThread([&] { device.setInUseByAnotherApplication(true); });
    // Without this wait the remover could take the observer away before the device thread has
    // called it, and finished would stay false.
    entered.get_future().wait();
    std::thread remover([&] {
        device.removeInUseObserver(token);
        EXPECT_TRUE(finished.load()) << "removal returned while the call still ran";
    });
    // Must come before the joins: the removal waits for the observer, which itself waits for this
    // value.
    release.set_value();
    remover.join();
    deviceThread.join();
    // A second call of the removed observer would show here, since setting the entered promise
    // twice throws std::future_error.
    device.setInUseByAnotherApplication(false);
}

TEST(CaptureSessionTest, FramesReachTheOutputsWhileRunningAndNotAfterTheInputIsRemoved)
{
    SyntheticMediaDeviceProvider provider;
    auto device = provider.addDevice({"Camera", MediaType::Video,
        {{MediaSubType::JPEGOpenDML, 64, 48, {{100.0, 100.0, {1, 100}, {1, 100}}}, 0}}, std::nullopt, "", 0, false});
    auto input = provider.deviceInputWithDevice(device);
    ASSERT_TRUE(input);
    CaptureSession session;
    auto output = std::make_shared<VideoDataOutput>();
    std::promise<VideoFrame> first;
    std::atomic<int> count {0};
    // Only the first frame goes into the promise, because a second set_value would throw. The
    // handler refers to locals declared after the session, which are destroyed before it, so the
    // session has to be stopped within the test.
    output->setSampleBufferHandler([&](const VideoFrame& frame) {
        if (count++ == 0)
            first.set_value(frame);
    });
    session.addOutput(output);
    session.beginConfiguration();
    session.addInput(input);
    EXPECT_FALSE(session.canAddInput(input));
    // A fresh input object for the same device is refused too, so the rule goes by device and not
    // by input.
    EXPECT_FALSE(session.canAddInput(provider.deviceInputWithDevice(device))) << "one input per device";
    session.commitConfiguration();
    EXPECT_FALSE(input->isRunning()) << "not before the session runs";
    session.startRunning();
    VideoFrame frame = first.get_future().get();
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 48);
    session.removeInput(input);
    EXPECT_FALSE(input->isRunning());
    // Taken once removeInput has returned; a frame delivered later than that would make the two
    // counts differ.
    int after = count.load();
    session.stopRunning();
    EXPECT_EQ(count.load(), after);
}

TEST(SyntheticProviderTest, TheDemonstrationSetHasTheMakersCameraWithItsMicrophone)
{
    auto provider = SyntheticMediaDeviceProvider::demonstration();
    auto videos = provider->devicesWithMediaType(MediaType::Video);
    ASSERT_EQ(videos.size(), 2u);
    // By the encoding tested above, 0x01100000 is bus 1, port 1.
    auto properties = provider->usbDevicePropertiesWithLocationID(0x01100000);
    ASSERT_TRUE(properties);
    EXPECT_EQ((*properties)[UsbPropertyKey::VendorID].integerValue(), MakerUsbIdentity::VendorID);
    auto audios = provider->devicesWithMediaType(MediaType::Audio);
    ASSERT_EQ(audios.size(), 2u);
    EXPECT_TRUE(provider->usbDevicePropertiesOfAudioDevice(audios[0]->uniqueID()));
    // The second microphone has no USB properties, so a lookup by its identifier has to come back
    // empty.
    EXPECT_FALSE(provider->usbDevicePropertiesOfAudioDevice(audios[1]->uniqueID()));
}

TEST(WantedVideoSizeTest, OutputsWantTheLargestBoxAndThePictureFitsIntoItNeverLargerThanTheSource)
{
    const VideoPixelSize camera {1920, 1080};
    struct Case {
        WantedVideoSize wanted;
        VideoPixelSize made;
    };
    // A missing wish (nullopt) and an empty box both leave the camera's size. Otherwise the
    // smaller of the two ratios scales both sides: for 1000 x 300 that is 300 / 1080, giving 1920
    // * 300 / 1080 = 533 by 300. A box larger than the source does not enlarge it, and a 1 x 1 box
    // still yields one pixel each way although the exact height would be 0.56.
    const Case cases[] = {
        {std::nullopt, camera},
        {VideoPixelSize {}, camera},
        {VideoPixelSize {800, 450}, {800, 450}},
        {VideoPixelSize {800, 600}, {800, 450}},
        {VideoPixelSize {1000, 300}, {533, 300}},
        {VideoPixelSize {1920, 1080}, camera},
        {VideoPixelSize {3200, 1800}, camera},
        {VideoPixelSize {1, 1}, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wantedPictureSize(camera, c.wanted), c.made) << c.made.width << " x " << c.made.height;

    // Width and height are maximised separately, so the result may match neither box. A nullopt
    // wins over a box, as that output needs the whole picture, while an empty box adds nothing.
    EXPECT_EQ(combinedWantedVideoSize(VideoPixelSize {800, 300}, VideoPixelSize {400, 600}),
        (WantedVideoSize {VideoPixelSize {800, 600}}));
    EXPECT_EQ(combinedWantedVideoSize(VideoPixelSize {800, 300}, std::nullopt), std::nullopt);
    EXPECT_EQ(combinedWantedVideoSize(VideoPixelSize {}, VideoPixelSize {400, 600}),
        (WantedVideoSize {VideoPixelSize {400, 600}}));
}

// A video output that wants its pictures in a box and keeps the frames it gets.
class BoxedOutput : public CaptureOutput {
public:
    explicit BoxedOutput(WantedVideoSize box) : m_box(box) {}
    MediaType mediaType() const override { return MediaType::Video; }
    WantedVideoSize wantedVideoSize() const override { return m_box; }
    void deliverVideo(const VideoFrame& frame) override
    {
        // Guards m_first, so that two deliveries at once cannot both set the promise. Frames after
        // the first are dropped.
        std::lock_guard lock(m_mutex);
        if (!m_first) {
            m_first = true;
            m_frame.set_value(frame);
        }
    }
    // Call it once per output: a promise gives out its future a single time and throws on a second
    // request.
    std::future<VideoFrame> firstFrame() { return m_frame.get_future(); }

private:
    WantedVideoSize m_box;
    std::mutex m_mutex;
    // True once the first frame has been stored, not while it is still awaited.
    bool m_first = false;
    std::promise<VideoFrame> m_frame;
};

TEST(CaptureSessionTest, TheSyntheticCameraDrawsItsPicturesAtTheSizeItsOutputsWant)
{
    struct Case {
        std::vector<WantedVideoSize> boxes;
        VideoPixelSize made;
    };
    // The third case combines to 960 x 400; height limits it, and 1920 * 400 / 1080 gives 711.
    const Case cases[] = {
        {{VideoPixelSize {480, 270}}, {480, 270}},
        {{VideoPixelSize {480, 270}, VideoPixelSize {}}, {480, 270}}, // with an output that takes any size
        {{VideoPixelSize {480, 270}, VideoPixelSize {960, 400}}, {711, 400}},
        {{VideoPixelSize {480, 270}, std::nullopt}, {1920, 1080}}, // with one that wants the whole picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.made.width << " x " << c.made.height);
        SyntheticMediaDeviceProvider provider;
        auto device = provider.addDevice({"Camera", MediaType::Video,
            {{MediaSubType::JPEGOpenDML, 1920, 1080, {{100.0, 100.0, {1, 100}, {1, 100}}}, 0}}, std::nullopt, "", 0,
            false});
        auto input = provider.deviceInputWithDevice(device);
        ASSERT_TRUE(input);
        CaptureSession session;
        std::vector<std::shared_ptr<BoxedOutput>> outputs;
        // Every output joins before the session starts, because the first frame is the one
        // measured and must already reflect the combined wish.
        for (const WantedVideoSize& box : c.boxes) {
            outputs.push_back(std::make_shared<BoxedOutput>(box));
            session.addOutput(outputs.back());
        }
        std::future<VideoFrame> first = outputs.front()->firstFrame();
        session.addInput(input);
        session.startRunning();
        const VideoFrame frame = first.get();
        session.stopRunning();
        EXPECT_EQ((VideoPixelSize {frame.width, frame.height}), c.made);
        // A frame drawn small still reports the camera's full size as its source.
        EXPECT_EQ(sourceSizeOf(frame), (VideoPixelSize {1920, 1080}));
        // The same picture drawn whole: the quarters at the same places, the counter at the same height.
        const std::optional<VideoFrame> whole = fullSizeVideoFrame(frame);
        ASSERT_TRUE(whole);
        EXPECT_EQ((VideoPixelSize {whole->width, whole->height}), (VideoPixelSize {1920, 1080}));
        // Equality of every byte rules out an enlarged copy of the small picture. The frame's own
        // number is passed on so that both show the same counter.
        EXPECT_EQ(*whole->pixels, *renderSyntheticFrame(1920, 1080, frame.frameNumber).pixels);
    }
}

} // namespace
