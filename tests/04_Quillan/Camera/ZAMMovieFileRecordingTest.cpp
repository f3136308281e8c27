// Movies written by the recorder through the FFmpeg muxer, read back with libavformat.

#include "04_Quillan/Camera/ZAMMovieFileWriter.h"

#include "platform/foundation/TestEnvironment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What a movie holds, as libavformat reads it.
struct MovieContents {
    // Comes from avformat_find_stream_info, so it is false when the file cannot be opened and also
    // when its streams cannot be probed. The tests assert it before they look at the other fields.
    bool opened = false;
    std::string videoCodec;
    // Stays empty when the movie has no audio stream; the tests for silent movies rely on that.
    std::string audioCodec;
    int videoFrames = 0;
    int truncatedPictures = 0;
    int audioPackets = 0;
    int audioSampleRate = 0;
    int audioChannels = 0;
    // Seconds: where the picture track ends.
    double videoEnd = 0.0;
};

// Reads the stream parameters first, then walks the packets to the end of the file without
// decoding them. Should a movie hold several streams of one type, the last one found is the one
// described.
MovieContents readMovie(const fs::path& path)
{
    MovieContents contents;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return contents;
    contents.opened = avformat_find_stream_info(format, nullptr) >= 0;
    // No packet has a negative stream index, so while a track is missing its -1 matches nothing
    // and its count stays 0.
    int videoIndex = -1;
    int audioIndex = -1;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            videoIndex = static_cast<int>(index);
            contents.videoCodec = avcodec_get_name(parameters->codec_id);
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioIndex = static_cast<int>(index);
            contents.audioCodec = avcodec_get_name(parameters->codec_id);
            contents.audioSampleRate = parameters->sample_rate;
            contents.audioChannels = parameters->ch_layout.nb_channels;
        }
    }
    if (videoIndex >= 0) {
        const AVStream* stream = format->streams[videoIndex];
        // An unset start_time is a large negative number in libavformat, hence the clamp to 0. The
        // sum is in time base units: with a time base of 1/600, a start of 0 and a duration of
        // 1200 give 2.0 seconds.
        contents.videoEnd =
            double(std::max<std::int64_t>(stream->start_time, 0) + stream->duration) * av_q2d(stream->time_base);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            // One packet holds one picture in Motion JPEG, so counting packets counts frames.
            ++contents.videoFrames;
            // A whole JPEG picture ends with its end-of-image marker.
            if (packet->size < 2 || packet->data[packet->size - 2] != 0xFF || packet->data[packet->size - 1] != 0xD9)
                ++contents.truncatedPictures;
        } else if (packet->stream_index == audioIndex)
            ++contents.audioPackets;
        // av_read_frame hands out a new reference on each success; without this release the packet
        // data would leak on the next turn.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return contents;
}

// Delivers nothing, because the tests hand their buffers straight to the writer's captureOutput
// methods. It exists since a device input takes a source.
class NoSource : public platform::CaptureSource {
public:
    void start(platform::CaptureSink) override {}
    void stop() override {}
};

// The video input offers one JPEG format of 64 x 48, the size that grayFrame produces. The
// microphone gets no formats, so its input says nothing about sample rate or channels.
std::shared_ptr<platform::CaptureDeviceInput> makeInput(platform::MediaType type)
{
    platform::CaptureDevice::Description description;
    description.uniqueID = type == platform::MediaType::Video ? "camera" : "microphone";
    description.mediaType = type;
    if (type == platform::MediaType::Video)
        description.formats.push_back(
            platform::CaptureDeviceFormat {platform::MediaSubType::JPEGOpenDML, 64, 48, {}, 0});
    return std::make_shared<platform::CaptureDeviceInput>(
        std::make_shared<platform::CaptureDevice>(description), std::make_unique<NoSource>());
}

// Four bytes a pixel make 256 bytes a row and 12,288 in all, each 0x80. The time given is the
// camera's own, which the fixture keeps apart from the host clock.
platform::VideoFrame grayFrame(double cameraTime)
{
    platform::VideoFrame frame;
    frame.width = 64;
    frame.height = 48;
    frame.bytesPerRow = 64 * 4;
    frame.pixels = std::make_shared<platform::Bytes>(64 * 48 * 4, std::uint8_t {0x80});
    frame.presentationTime = cameraTime;
    return frame;
}

// Keeps just the finish reports; an empty optional stands for a recording that ended without an
// error. The lock allows a callback to come from another thread than the test's.
struct Reports : ZAMMovieFileWriterDelegate {
    std::mutex mutex;
    std::vector<std::optional<platform::Error>> didFinish;
    void fileWriterDidStartRecordingToOutputFileAtURL(const fs::path&) override {}
    void fileWriterWillFinishRecordingToOutputFileAtURLError(const fs::path&, const platform::Error&) override {}
    void fileWriterDidFinishRecordingToOutputFileAtURLError(
        const fs::path&, const std::optional<platform::Error>& error) override
    {
        std::lock_guard lock(mutex);
        didFinish.push_back(error);
    }
    void fileWriterCanRecording() override {}
};

class MovieFileRecordingTest : public ::testing::Test {
protected:
    MovieFileRecordingTest()
    {
        ZAMMovieFileWriter::Options options;
        // The clock is the one option replaced here. The muxer is left at its default, so these
        // tests write real files into the scratch folder.
        options.clock = &clock;
        writer = std::make_unique<ZAMMovieFileWriter>(options);
        writer->setDelegate(reports);
        writer->setVideoDeviceInput(makeInput(platform::MediaType::Video));
    }

    // Camera frames every `interval`, each with as much sound when asked.
    void deliver(int count, std::chrono::milliseconds interval, bool sound = false)
    {
        // The clock moves before the buffers go in, so a frame arrives at the end of its interval.
        // Host time and camera time advance by the same amount.
        for (int index = 0; index < count; ++index) {
            clock.advanceBy(interval);
            cameraTime += std::chrono::duration<double>(interval).count();
            writer->captureOutputDidOutputVideo(grayFrame(cameraTime));
            if (sound) {
                // Samples per channel: 40 ms gives 48000 * 0.04 = 1920, and the buffer then holds
                // 3840 values for its two channels.
                const int samples = static_cast<int>(48000 * std::chrono::duration<double>(interval).count());
                writer->captureOutputDidOutputAudio(
                    platform::AudioBuffer {48000, 2, std::vector<std::int16_t>(std::size_t(samples) * 2, 100), 0.0});
            }
            // Lets the writer handle these buffers before the clock moves again; otherwise they
            // could be handled at a later host time and the expected stamps would shift.
            writer->waitUntilIdle();
        }
    }

    void stop()
    {
        // The wait after the stop matters: the tests read the file and the finish reports straight
        // afterwards.
        writer->stopWriter();
        writer->waitUntilIdle();
    }

    ScratchFolder folder;
    // The writer is given this clock's address, so the clock is declared before the writer and
    // destroyed after it.
    platform::VirtualClock clock;
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    std::unique_ptr<ZAMMovieFileWriter> writer;
    double cameraTime = 0.0;
};

TEST_F(MovieFileRecordingTest, ARealTimeRecordingHoldsMotionJPEGAndAppleLosslessAsStamped)
{
    writer->setKyrnoCamera(true);
    writer->setAudioDeviceInput(makeInput(platform::MediaType::Audio));
    // One frame and one sound buffer go in before the start, so that a frame is already held when
    // the recording begins and the sound format has been seen.
    deliver(1, 40ms, true);
    const fs::path movie = folder.path() / "Movie0001.mov";
    ASSERT_TRUE(writer->startWriterToOutputFileURL(movie));
    // Fifty steps of 40 ms move the host clock by the two seconds that the picture track must
    // last.
    deliver(50, 40ms, true);
    stop();
    ASSERT_EQ(reports->didFinish.size(), 1u);
    EXPECT_FALSE(reports->didFinish[0].has_value());

    const MovieContents contents = readMovie(movie);
    ASSERT_TRUE(contents.opened);
    EXPECT_EQ(contents.videoCodec, "mjpeg");
    EXPECT_EQ(contents.audioCodec, "alac");
    EXPECT_EQ(contents.audioSampleRate, 48000);
    EXPECT_EQ(contents.audioChannels, 2);
    // The encoder cuts the sound into packets of its own size, so their number does not follow the
    // fifty buffers delivered.
    EXPECT_GT(contents.audioPackets, 0);
    // The frame held at the start, fifty more and the final frame; two seconds in all.
    EXPECT_EQ(contents.videoFrames, 52);
    EXPECT_EQ(contents.truncatedPictures, 0);
    EXPECT_NEAR(contents.videoEnd, 2.0, 0.01);
}

TEST_F(MovieFileRecordingTest, ATimeLapseRecordingHasNoSoundAndPlaysThirtyTimesFaster)
{
    writer->setAudioDeviceInput(makeInput(platform::MediaType::Audio));
    // Set before the start. The sound input and the sound buffers stay in place, which shows that
    // time-lapse itself leaves the audio track out.
    writer->setTimeLapse(true);
    deliver(1, 100ms, true);
    const fs::path movie = folder.path() / "Movie0001.mov";
    ASSERT_TRUE(writer->startWriterToOutputFileURL(movie));
    deliver(300, 100ms, true);
    stop();
    const MovieContents contents = readMovie(movie);
    ASSERT_TRUE(contents.opened);
    EXPECT_TRUE(contents.audioCodec.empty());
    // 300 frames at 100 ms are 30 seconds of host time, or one second of movie at thirty times the
    // speed. At a thirtieth of a second a picture that is about 30, plus the final frame.
    EXPECT_NEAR(contents.videoFrames, 31, 2);
    EXPECT_NEAR(contents.videoEnd, 1.0, 0.01);
}

TEST_F(MovieFileRecordingTest, AStopRightAfterTheStartCoversTheWholeTime)
{
    deliver(1, 100ms);
    const fs::path movie = folder.path() / "Movie0001.mov";
    ASSERT_TRUE(writer->startWriterToOutputFileURL(movie));
    // Time passes without a new frame. The picture track must still reach 0.3 seconds, so the stop
    // has to add a final frame beside the one held at the start.
    clock.advanceBy(300ms);
    stop();
    const MovieContents contents = readMovie(movie);
    ASSERT_TRUE(contents.opened);
    EXPECT_GE(contents.videoFrames, 2);
    EXPECT_NEAR(contents.videoEnd, 0.3, 0.01);
}

TEST_F(MovieFileRecordingTest, AnExistingTargetFailsTheStartAndStaysUnchanged)
{
    deliver(1, 100ms);
    const fs::path movie = folder.path() / "Movie0001.mov";
    // The temporary stream closes at the end of this statement, so the four bytes are in the file
    // before the writer is asked to start.
    std::ofstream(movie) << "kept";
    EXPECT_FALSE(writer->startWriterToOutputFileURL(movie));
    std::ifstream in(movie);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");

    // Nor through a symbolic link to another file.
    const fs::path other = folder.path() / "other.txt";
    std::ofstream(other) << "kept";
    const fs::path link = folder.path() / "Movie0002.mov";
    fs::create_symlink(other, link);
    EXPECT_FALSE(writer->startWriterToOutputFileURL(link));
    // The link's target must keep its four bytes; opening the link for writing in the ordinary way
    // would have emptied it.
    EXPECT_EQ(fs::file_size(other), 4u);
    // A refused start shows in the return value alone; no finish report follows it.
    EXPECT_TRUE(reports->didFinish.empty());
}

TEST(FFmpegMovieMuxerTest, ARefusedSoundTrackGivesASilentMovie)
{
    ScratchFolder folder;
    const fs::path movie = folder.path() / "Silent.mov";
    auto muxer = platform::createFFmpegMovieMuxer();
    // A sample rate of 0 cannot be encoded. The open still succeeds, and hasAudioInput tells the
    // caller that the sound was dropped.
    ASSERT_TRUE(muxer->open(movie, {64, 48}, platform::MovieAudioSettings {0, 16, 2}, nullptr));
    EXPECT_FALSE(muxer->hasAudioInput());
    // Picture times are counted from the session's start: 10.0 becomes 0 and 10.5 becomes 0.5. The
    // finish at 11.0 stretches the last picture to 1.0, past the 0.1 seconds it was given.
    ASSERT_TRUE(muxer->startSession(10.0));
    EXPECT_TRUE(muxer->appendVideo(grayFrame(0), 10.0, 0.1));
    EXPECT_TRUE(muxer->appendVideo(grayFrame(0), 10.5, 0.1));
    EXPECT_TRUE(muxer->finish(11.0));
    const MovieContents contents = readMovie(movie);
    ASSERT_TRUE(contents.opened);
    EXPECT_TRUE(contents.audioCodec.empty());
    EXPECT_EQ(contents.videoFrames, 2);
    EXPECT_NEAR(contents.videoEnd, 1.0, 0.001);
}

TEST(FFmpegMovieMuxerTest, AMovieThatNeverStartedLeavesNoFile)
{
    ScratchFolder folder;
    const fs::path movie = folder.path() / "Never.mov";
    {
        // Opening creates the file at once. The muxer is destroyed at the end of this scope
        // without a session, and that must remove the file again.
        auto muxer = platform::createFFmpegMovieMuxer();
        ASSERT_TRUE(muxer->open(movie, {64, 48}, std::nullopt, nullptr));
        EXPECT_TRUE(fs::exists(movie));
    }
    EXPECT_FALSE(fs::exists(movie));
}

// What libav logs while one lives (its messages come from the muxer's encoding thread).
class LibavLog {
public:
    // The callback is one setting for the whole process, so two of these objects must not live at
    // the same time.
    LibavLog() { av_log_set_callback(&LibavLog::gather); }
    ~LibavLog()
    {
        // The default callback goes back first, so that messages logged from then on do not land
        // in the store after it is cleared.
        av_log_set_callback(av_log_default_callback);
        std::lock_guard lock(store().mutex);
        store().messages.clear();
    }
    std::vector<std::string> messages() const
    {
        std::lock_guard lock(store().mutex);
        return store().messages;
    }

private:
    struct Store {
        std::mutex mutex;
        std::vector<std::string> messages;
    };
    // The callback is a plain function without a pointer to this object, so the messages live in a
    // static store that both can reach.
    static Store& store()
    {
        static Store gathered;
        return gathered;
    }
    static void gather(void*, int, const char* format, va_list arguments)
    {
        // Longer messages are cut to 511 characters and still terminated. The level is ignored, so
        // messages of all levels are gathered.
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::lock_guard lock(store().mutex);
        store().messages.emplace_back(text);
    }
};

// The luma of the first picture of the movie at two points, with whether it is full range.
struct FirstPicture {
    bool decoded = false;
    bool fullRange = false;
    // With -1 left in place the check for black would pass, so a test must assert decoded before
    // it compares the luma.
    int lumaLeft = -1;
    int lumaRight = -1;
};

// Feeds the packets of the best video stream to its decoder until one picture comes out. A failure
// on the way leaves decoded false, and the frees at the end accept null pointers.
FirstPicture decodeFirstPicture(const fs::path& path)
{
    FirstPicture picture;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return picture;
    const AVCodec* decoder = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
        : -1;
    AVCodecContext* context = index >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(context, decoder, nullptr) >= 0) {
        while (!picture.decoded && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0 &&
                avcodec_receive_frame(context, frame) >= 0) {
                picture.decoded = true;
                // Full range can be told in two ways: by the frame's colour range or by the older
                // J pixel format that implies it.
                picture.fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
                // Samples the middle row at an eighth and at seven eighths of the width. For 64
                // pixels these are columns 8 and 56, far from the edge at column 32 where
                // compression could blur the values.
                const int row = frame->height / 2;
                picture.lumaLeft = frame->data[0][row * frame->linesize[0] + frame->width / 8];
                picture.lumaRight = frame->data[0][row * frame->linesize[0] + frame->width * 7 / 8];
            }
            av_packet_unref(packet);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return picture;
}

TEST(FFmpegMovieMuxerTest, PicturesKeepTheirFullRangeWithoutAScalerPerFrame)
{
    // Declared before the muxer, so it gathers from before the muxer is created until after it is
    // destroyed.
    LibavLog log;
    ScratchFolder folder;
    const fs::path movie = folder.path() / "Range.mov";
    // Black on the left, white on the right.
    platform::VideoFrame halves = grayFrame(0);
    // Starts all white and opaque; the loops then clear the three colour bytes of the left half
    // and leave the fourth byte at 0xFF.
    auto pixels = std::make_shared<platform::Bytes>(halves.pixels->size(), std::uint8_t {0xFF});
    for (int row = 0; row < halves.height; ++row)
        for (int column = 0; column < halves.width / 2; ++column)
            for (int channel = 0; channel < 3; ++channel)
                (*pixels)[std::size_t(row * halves.bytesPerRow + column * 4 + channel)] = 0x00;
    halves.pixels = std::move(pixels);
    auto muxer = platform::createFFmpegMovieMuxer();
    ASSERT_TRUE(muxer->open(movie, {64, 48}, std::nullopt, nullptr));
    ASSERT_TRUE(muxer->startSession(0.0));
    // Pictures at 0.0 to 0.4 seconds. Several are written so that the later ones pass through the
    // muxer too, not just the first.
    for (int index = 0; index < 5; ++index)
        EXPECT_TRUE(muxer->appendVideo(halves, 0.1 * index, 0.1));
    EXPECT_TRUE(muxer->finish(0.5));

    const FirstPicture picture = decodeFirstPicture(movie);
    ASSERT_TRUE(picture.decoded);
    EXPECT_TRUE(picture.fullRange);
    // Limited range would store black as 16 and white as 235, so these bounds fail if the range is
    // squeezed on the way.
    EXPECT_LE(picture.lumaLeft, 2);
    EXPECT_GE(picture.lumaRight, 253);
    for (const std::string& message : log.messages())
        EXPECT_EQ(message.find("deprecated pixel format"), std::string::npos) << message;
}

} // namespace
