/*
 * Writes a QuickTime movie with a Motion JPEG picture track and an optional Apple Lossless sound
 * track, using FFmpeg. The calls must come in the order open, startSession, appends, finish; the
 * status decides which of them are accepted. Appends count up a backlog and queue a copy of their
 * data, and the encoding queue converts, compresses and writes it through callbacks on the muxer's
 * own file descriptor. The first failure is kept and turns the remaining queued work into no-ops.
 * Video packets are held back by one, since a frame's duration is known only when the next frame
 * arrives.
 */
#include "platform/media/MovieMuxer.h"

#include "platform/foundation/SerialQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr const char* kMuxerErrorDomain = "FFmpeg";
// Video times are kept in 1/90000 s, so that stamps 0.001 s apart stay apart.
constexpr int kVideoTimescale = 90000;
// Limits behind the readiness answers. They are advice to the caller: the append methods do not
// enforce them.
constexpr int kVideoBacklog = 4;
constexpr int kAudioBacklog = 16;
constexpr int kIOBufferSize = 64 * 1024;

std::string avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// av_packet_free wants the address of a pointer and nulls it, so it gets the address of the
// parameter's own copy.
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// The caller's thread opens the movie and writes the header; after that the codecs, the scaler and
// the container are used by tasks on the encoding queue. What both sides touch while writing is
// atomic or guarded by `m_errorMutex`, except `m_startTime`, which is set before the first task
// can be queued.
class FFmpegMovieMuxer : public MovieMuxer {
public:
    ~FFmpegMovieMuxer() override;

    bool open(const std::filesystem::path& path, const MovieVideoSettings& video,
        const std::optional<MovieAudioSettings>& audio, Error* error) override;
    bool hasAudioInput() const override { return m_audioCodec != nullptr; }
    bool startSession(double startTime) override;
    Status status() const override { return m_status.load(); }
    std::optional<Error> error() const override;
    bool isReadyForVideo() const override { return m_videoBacklog.load() < kVideoBacklog; }
    bool isReadyForAudio() const override { return m_audioBacklog.load() < kAudioBacklog; }
    bool appendVideo(const VideoFrame& frame, double presentationTime, double duration) override;
    bool appendAudio(const AudioBuffer& buffer, double presentationTime) override;
    bool finish(double endTime) override;
    void waitForBacklog() override
    {
        // An empty task run synchronously comes back once the tasks queued before it are done;
        // this relies on the queue keeping their order.
        if (m_encoder)
            m_encoder->sync([] {});
    }

private:
    // Static because FFmpeg takes plain function pointers; `opaque` is the muxer handed over in
    // open.
    static int writePacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    bool openVideo(const MovieVideoSettings& video);
    bool openAudio(const MovieAudioSettings& audio);
    // Encoding thread.
    void encodeVideo(const VideoFrame& frame, std::int64_t ticks);
    void encodeAudio(const AudioBuffer& buffer, double presentationTime);
    void encodeAudioFrame(int samples);
    bool receivePackets(AVCodecContext* codec, AVStream* stream, bool video);
    // Gives the held packet its duration and writes it. `nextTicks` is where the following frame
    // starts, and `shortest` is the least duration allowed, both in 1/90000 s.
    bool writeHeldVideo(std::int64_t nextTicks, std::int64_t shortest = 1);
    bool writePacketToFile(AVPacket* packet, AVCodecContext* codec, AVStream* stream);
    void fail(const std::string& what, int code);
    void close();

    std::filesystem::path m_path;
    int m_fd = -1;
    // Set once open has created the file itself, so the destructor cannot delete a file that was
    // there before.
    bool m_created = false;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_videoCodec = nullptr;
    AVStream* m_videoStream = nullptr;
    AVCodecContext* m_audioCodec = nullptr;
    AVStream* m_audioStream = nullptr;
    SwsContext* m_scaler = nullptr;
    // The camera picture size the scaler was made for.
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    FramePtr m_videoFrame;
    FramePtr m_audioFrame;

    // Goes from Unknown to Writing, then to Completed or Failed. It is set on both threads and
    // read on both.
    std::atomic<Status> m_status {Status::Unknown};
    mutable std::mutex m_errorMutex;
    std::optional<Error> m_error;
    double m_startTime = 0.0;

    // Encoding thread only.
    PacketPtr m_heldVideo;
    // Stamp of the last frame the encoder took, in 1/90000 s; -1 until there is one.
    std::int64_t m_lastVideoTicks = -1;
    // Interleaved samples that do not yet fill an encoder frame.
    std::vector<std::int16_t> m_pendingSamples;
    // Position of the next sound frame in samples per channel from the start of the movie; empty
    // until the first sound is accepted.
    std::optional<std::int64_t> m_nextAudioSample;

    // Raised when a frame is queued and lowered when its task ends, so the frame being encoded
    // counts too.
    std::atomic<int> m_videoBacklog {0};
    std::atomic<int> m_audioBacklog {0};
    std::unique_ptr<SerialQueue> m_encoder;
};

FFmpegMovieMuxer::~FFmpegMovieMuxer()
{
    // A movie still being written is closed at its last frame: with that frame at 180000 ticks the
    // end is two seconds after the start.
    if (m_status == Status::Writing)
        finish(m_startTime + double(std::max<std::int64_t>(m_lastVideoTicks, 0)) / kVideoTimescale);
    // The queue goes before close(), which frees the codecs and the file its tasks use.
    m_encoder.reset();
    const bool started = m_status != Status::Unknown;
    close();
    // A movie whose writing never started is no movie: the file made for it goes again.
    if (m_created && !started) {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
}

// Also serves a half-finished open: each handle is either null or owned here, and is nulled once
// freed. The container goes before the I/O context it points to, and the descriptor goes last.
void FFmpegMovieMuxer::close()
{
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    avcodec_free_context(&m_videoCodec);
    avcodec_free_context(&m_audioCodec);
    if (m_format)
        avformat_free_context(m_format);
    m_format = nullptr;
    if (m_io) {
        // Freeing an I/O context leaves its buffer alone. The buffer is taken from the context
        // because FFmpeg may have replaced the one allocated in open.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::optional<Error> FFmpegMovieMuxer::error() const
{
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

void FFmpegMovieMuxer::fail(const std::string& what, int code)
{
    {
        std::lock_guard lock(m_errorMutex);
        // Later errors are often consequences of the first, so that one is kept.
        if (!m_error)
            m_error = makeError(kMuxerErrorDomain, code, what + ": " + avErrorText(code));
    }
    // Set after the error is stored, so a caller who sees Failed also finds the error.
    m_status = Status::Failed;
}

// Hands FFmpeg's buffer to the file. A single write may take fewer bytes than asked or be
// interrupted by a signal, so it repeats until all are written; other errors go back as FFmpeg's
// negative codes.
int FFmpegMovieMuxer::writePacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* self = static_cast<FFmpegMovieMuxer*>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t result = ::write(self->m_fd, buffer + written, static_cast<std::size_t>(size - written));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        written += static_cast<int>(result);
    }
    return written;
}

// The container needs this because a QuickTime file has sizes near its beginning that are filled
// in when the movie is closed.
std::int64_t FFmpegMovieMuxer::seek(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<FFmpegMovieMuxer*>(opaque);
    // With this flag FFmpeg asks for the file's size, and the position must not move.
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(self->m_fd, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked out.
    const off_t result = ::lseek(self->m_fd, offset, whence & ~AVSEEK_FORCE);
    return result < 0 ? AVERROR(errno) : result;
}

bool FFmpegMovieMuxer::open(const std::filesystem::path& path, const MovieVideoSettings& video,
    const std::optional<MovieAudioSettings>& audio, Error* error)
{
    m_path = path;
    // O_EXCL makes open fail when the path exists, so an existing file is never overwritten.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // Saved at once, before another library call can change errno.
        const int code = errno;
        setError(error, makeError(kPOSIXErrorDomain, code, std::strerror(code)));
        return false;
    }
    m_created = true;
    int result = avformat_alloc_output_context2(&m_format, nullptr, "mov", nullptr);
    // Must come from av_malloc, because FFmpeg may reallocate or free it. Once the I/O context is
    // made the buffer belongs to that context; until then it is freed here.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIOBufferSize));
    if (result >= 0 && buffer) {
        m_io = avio_alloc_context(buffer, kIOBufferSize, 1, this, nullptr, &writePacket, &seek);
        if (!m_io)
            av_free(buffer);
    } else {
        av_free(buffer);
    }
    if (result < 0 || !m_io) {
        setError(error, makeError(kMuxerErrorDomain, result, "the movie container cannot be made"));
        return false;
    }
    m_format->pb = m_io;
    // Tells FFmpeg that the I/O context belongs to the caller, so it does not close it.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The failure returns free nothing themselves: the destructor does it, and as the status is
    // still Unknown it removes the new file as well.
    if (!openVideo(video)) {
        setError(error, makeError(kMuxerErrorDomain, AVERROR(EINVAL), "the picture track cannot be made"));
        return false;
    }
    // A refused sound track leaves the movie silent.
    if (audio && !openAudio(*audio))
        avcodec_free_context(&m_audioCodec);
    m_encoder = std::make_unique<SerialQueue>("Movie Encoding");
    return true;
}

bool FFmpegMovieMuxer::openVideo(const MovieVideoSettings& video)
{
    // Motion JPEG compresses each picture on its own, so no frame depends on another.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec || video.width <= 0 || video.height <= 0)
        return false;
    m_videoCodec = avcodec_alloc_context3(codec);
    if (!m_videoCodec)
        return false;
    m_videoCodec->width = video.width;
    m_videoCodec->height = video.height;
    m_videoCodec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    m_videoCodec->time_base = AVRational {1, kVideoTimescale};
    // Asks for constant quality instead of a bit rate. The quality is given in lambda units:
    // quantiser 3 times 118 is 354.
    m_videoCodec->flags |= AV_CODEC_FLAG_QSCALE;
    m_videoCodec->global_quality = FF_QP2LAMBDA * 3;
    // Such a container keeps the codec's setup data in its header, not in the packets. The encoder
    // must know this before it is opened.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_videoCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_videoCodec, codec, nullptr) < 0)
        return false;
    m_videoStream = avformat_new_stream(m_format, nullptr);
    if (!m_videoStream || avcodec_parameters_from_context(m_videoStream->codecpar, m_videoCodec) < 0)
        return false;
    // A wish only: writing the header may choose another time base, which is why writePacketToFile
    // rescales the stamps.
    m_videoStream->time_base = m_videoCodec->time_base;
    m_videoFrame.reset(av_frame_alloc());
    if (!m_videoFrame)
        return false;
    m_videoFrame->format = m_videoCodec->pix_fmt;
    m_videoFrame->width = video.width;
    m_videoFrame->height = video.height;
    // One picture buffer is allocated at the movie's size and used again for each frame.
    return av_frame_get_buffer(m_videoFrame.get(), 0) >= 0;
}

bool FFmpegMovieMuxer::openAudio(const MovieAudioSettings& audio)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ALAC);
    if (!codec || audio.sampleRate <= 0 || audio.channelCount <= 0 || audio.channelCount > 8 ||
        audio.bitsPerChannel != 16)
        return false;
    m_audioCodec = avcodec_alloc_context3(codec);
    if (!m_audioCodec)
        return false;
    // Planar 16-bit samples, one plane per channel, while the buffers arrive interleaved;
    // encodeAudioFrame rearranges them.
    m_audioCodec->sample_fmt = AV_SAMPLE_FMT_S16P;
    m_audioCodec->sample_rate = audio.sampleRate;
    av_channel_layout_default(&m_audioCodec->ch_layout, audio.channelCount);
    m_audioCodec->bits_per_raw_sample = audio.bitsPerChannel;
    // One tick is one sample, so sound stamps are plain sample counts.
    m_audioCodec->time_base = AVRational {1, audio.sampleRate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_audioCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_audioCodec, codec, nullptr) < 0)
        return false;
    m_audioStream = avformat_new_stream(m_format, nullptr);
    if (!m_audioStream || avcodec_parameters_from_context(m_audioStream->codecpar, m_audioCodec) < 0)
        return false;
    m_audioStream->time_base = m_audioCodec->time_base;
    m_audioFrame.reset(av_frame_alloc());
    // The frame gets no buffer yet, because its size depends on the number of samples encoded each
    // time.
    return m_audioFrame != nullptr;
}

// Accepted once, after a successful container setup. `startTime` becomes zero on the movie's time
// line, and later stamps are measured from it.
bool FFmpegMovieMuxer::startSession(double startTime)
{
    if (!m_format || m_status != Status::Unknown)
        return false;
    m_startTime = startTime;
    const int result = avformat_write_header(m_format, nullptr);
    if (result < 0) {
        fail("the movie header cannot be written", result);
        return false;
    }
    // Set last, so that appends are accepted only once the header is written and the start time is
    // in place.
    m_status = Status::Writing;
    return true;
}

// The answer is false only after a failure; a frame that comes before the start or after the end,
// or has no pixels, is dropped and still answers true. The duration passed in is not used, since
// the next frame's stamp determines it.
bool FFmpegMovieMuxer::appendVideo(const VideoFrame& frame, double presentationTime, double)
{
    if (m_status != Status::Writing || !frame.pixels)
        return m_status != Status::Failed;
    // With a start of 10.0 s, a frame at 10.5 s lands on tick 45000.
    const std::int64_t ticks = std::llround((presentationTime - m_startTime) * kVideoTimescale);
    ++m_videoBacklog;
    // The task has its own copy of the frame, but the pixels are shared through their pointer and
    // not copied.
    m_encoder->async([this, frame, ticks] {
        encodeVideo(frame, ticks);
        --m_videoBacklog;
    });
    return true;
}

bool FFmpegMovieMuxer::appendAudio(const AudioBuffer& buffer, double presentationTime)
{
    if (m_status != Status::Writing || !m_audioCodec)
        return m_status != Status::Failed;
    ++m_audioBacklog;
    // The samples are copied into the task, so the caller may reuse its buffer at once.
    m_encoder->async([this, buffer, presentationTime] {
        encodeAudio(buffer, presentationTime);
        --m_audioBacklog;
    });
    return true;
}

void FFmpegMovieMuxer::encodeVideo(const VideoFrame& frame, std::int64_t ticks)
{
    // Tasks queued before a failure still run; they stop here.
    if (m_status != Status::Writing)
        return;
    // The first frame shows from the start; later ones before it (or not after the last) are moved on.
    if (m_lastVideoTicks < 0)
        ticks = std::max<std::int64_t>(ticks, 0);
    else if (ticks <= m_lastVideoTicks)
        ticks = m_lastVideoTicks + 1;
    if (ticks < 0)
        return;
    // The movie's size is fixed at open, but the camera's may change during the recording. A new
    // scaler is then made, and the picture is stretched to the movie's size.
    if (!m_scaler || frame.width != m_scalerWidth || frame.height != m_scalerHeight) {
        // Full-range yuv420p is yuvj420p's layout. Asked for yuvj420p itself, libswscale logs a
        // deprecation and its cached context never matches again, so a scaler would be made per frame.
        sws_freeContext(m_scaler);
        m_scaler = sws_getContext(frame.width, frame.height, AV_PIX_FMT_BGRA, m_videoCodec->width, m_videoCodec->height,
            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (m_scaler) {
            // BT.601 coefficients with full range on both sides, as JPEG pictures use. The last
            // three values are neutral: brightness 0, and contrast and saturation 1.0 in 16.16
            // fixed point.
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(m_scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
        }
        m_scalerWidth = frame.width;
        m_scalerHeight = frame.height;
    }
    // The encoder may still refer to the previous picture's buffer; in that case this gives the
    // frame a new one instead of overwriting it.
    int result = m_scaler ? av_frame_make_writable(m_videoFrame.get()) : AVERROR(EINVAL);
    if (result < 0) {
        fail("the frame cannot be converted", result);
        return;
    }
    const std::uint8_t* planes[1] = {frame.pixels->data()};
    const int strides[1] = {frame.bytesPerRow};
    sws_scale(m_scaler, planes, strides, 0, frame.height, m_videoFrame->data, m_videoFrame->linesize);
    m_videoFrame->pts = ticks;
    // With constant quality the encoder reads the quality from each frame, so it is set here as
    // well as on the codec.
    m_videoFrame->quality = m_videoCodec->global_quality;
    result = avcodec_send_frame(m_videoCodec, m_videoFrame.get());
    if (result < 0) {
        fail("the frame cannot be encoded", result);
        return;
    }
    // Moved on only when the encoder took the frame. The next stamp must be larger: a second frame
    // at 45000 is encoded at 45001.
    m_lastVideoTicks = ticks;
    receivePackets(m_videoCodec, m_videoStream, true);
}

void FFmpegMovieMuxer::encodeAudio(const AudioBuffer& buffer, double presentationTime)
{
    // Nothing is resampled or remixed here, so sound in another format than the track's is
    // dropped.
    if (m_status != Status::Writing || buffer.channelCount != m_audioCodec->ch_layout.nb_channels ||
        buffer.sampleRate != m_audioCodec->sample_rate)
        return;
    std::size_t skip = 0;
    // Only the first accepted buffer is placed by its time stamp; later ones follow on directly,
    // sample after sample.
    if (!m_nextAudioSample) {
        // With a start of 10.0 s, stereo sound at 48000 Hz stamped 9.99 s gives -480: 960 values
        // are skipped and the track begins at sample 0.
        const std::int64_t first = std::llround((presentationTime - m_startTime) * buffer.sampleRate);
        // Sound from before the start is cut off.
        if (first < 0)
            skip = static_cast<std::size_t>(-first) * static_cast<std::size_t>(buffer.channelCount);
        // A buffer that lies wholly before the start leaves the position unset, so the next buffer
        // is placed by its own stamp.
        if (skip >= buffer.samples.size())
            return;
        m_nextAudioSample = std::max<std::int64_t>(first, 0);
    }
    m_pendingSamples.insert(
        m_pendingSamples.end(), buffer.samples.begin() + static_cast<std::ptrdiff_t>(skip), buffer.samples.end());
    // The encoder takes sound in frames of a set size, with 4096 as the fallback when it names
    // none. In stereo 4096 samples are 8192 values; fewer wait for the next buffer or for finish.
    const int frameSize = m_audioCodec->frame_size > 0 ? m_audioCodec->frame_size : 4096;
    while (m_status == Status::Writing &&
        m_pendingSamples.size() >= static_cast<std::size_t>(frameSize) * buffer.channelCount)
        encodeAudioFrame(frameSize);
}

// Encodes the first `samples` samples of each channel from the pending ones, which must hold that
// many. finish uses it for a shorter last frame.
void FFmpegMovieMuxer::encodeAudioFrame(int samples)
{
    const int channels = m_audioCodec->ch_layout.nb_channels;
    m_audioFrame->nb_samples = samples;
    m_audioFrame->format = m_audioCodec->sample_fmt;
    m_audioFrame->sample_rate = m_audioCodec->sample_rate;
    av_channel_layout_copy(&m_audioFrame->ch_layout, &m_audioCodec->ch_layout);
    // The buffer's size follows from the sample count, format and channel layout, so these are set
    // first.
    int result = av_frame_get_buffer(m_audioFrame.get(), 0);
    if (result < 0) {
        fail("the sound cannot be buffered", result);
        return;
    }
    // Interleaved to planar.
    for (int channel = 0; channel < channels; ++channel) {
        // In stereo, sample 2 of channel 1 is value 2 * 2 + 1 = 5 of the interleaved data.
        auto* plane = reinterpret_cast<std::int16_t*>(m_audioFrame->data[channel]);
        for (int index = 0; index < samples; ++index)
            plane[index] = m_pendingSamples[static_cast<std::size_t>(index * channels + channel)];
    }
    m_pendingSamples.erase(m_pendingSamples.begin(), m_pendingSamples.begin() + std::ptrdiff_t(samples) * channels);
    // Stamps run on without gaps: 0, 4096, 8192 for full frames.
    m_audioFrame->pts = *m_nextAudioSample;
    *m_nextAudioSample += samples;
    result = avcodec_send_frame(m_audioCodec, m_audioFrame.get());
    // The encoder keeps its own reference to the samples. This also resets the frame's fields,
    // which is why each call fills them in again.
    av_frame_unref(m_audioFrame.get());
    if (result < 0) {
        fail("the sound cannot be encoded", result);
        return;
    }
    receivePackets(m_audioCodec, m_audioStream, false);
}

// Fetches the packets the encoder has ready, which may be none or several for one frame sent.
// Sound is written straight away; a picture packet first releases the one held before it and then
// takes its place.
bool FFmpegMovieMuxer::receivePackets(AVCodecContext* codec, AVStream* stream, bool video)
{
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        const int result = avcodec_receive_packet(codec, packet.get());
        // EAGAIN means the encoder wants more input, and EOF that it is drained; both are a normal
        // end of the loop.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            fail("the encoder failed", result);
            return false;
        }
        if (!video) {
            if (!writePacketToFile(packet.get(), codec, stream))
                return false;
            continue;
        }
        // A frame lasts until the next one starts, so it is written once the next one is known.
        if (!writeHeldVideo(packet->pts))
            return false;
        m_heldVideo = std::move(packet);
    }
}

bool FFmpegMovieMuxer::writeHeldVideo(std::int64_t nextTicks, std::int64_t shortest)
{
    if (!m_heldVideo)
        return true;
    // A frame at 45000 followed by one at 48000 lasts 3000 ticks, a thirtieth of a second. The
    // lower bound keeps the duration positive when the end lies at or before the frame.
    m_heldVideo->duration = std::max<std::int64_t>(shortest, nextTicks - m_heldVideo->pts);
    // Moved out first, so nothing stays held even when the write fails.
    PacketPtr packet = std::move(m_heldVideo);
    return writePacketToFile(packet.get(), m_videoCodec, m_videoStream);
}

bool FFmpegMovieMuxer::writePacketToFile(AVPacket* packet, AVCodecContext* codec, AVStream* stream)
{
    // Converts from the codec's ticks to the time base the stream has since the header was
    // written.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // Orders the packets of both tracks by time, buffering them where needed, and takes over the
    // packet's data; the caller's pointer then frees just the empty packet.
    const int result = av_interleaved_write_frame(m_format, packet);
    if (result < 0) {
        fail("the movie cannot be written", result);
        return false;
    }
    return true;
}

// Closes the movie and answers whether it is complete on disk. It blocks until the encoding thread
// is done, and a second call answers false.
bool FFmpegMovieMuxer::finish(double endTime)
{
    if (m_status != Status::Writing)
        return false;
    // Running on the queue places this after the frames already appended. The status is checked
    // again inside, because one of those may have failed.
    m_encoder->sync([this, endTime] {
        if (m_status != Status::Writing)
            return;
        if (m_audioCodec && m_nextAudioSample) {
            const int channels = m_audioCodec->ch_layout.nb_channels;
            // The samples left over per channel: 1000 stereo values make a last frame of 500.
            const int rest = static_cast<int>(m_pendingSamples.size()) / channels;
            if (rest > 0)
                encodeAudioFrame(rest);
            // A null frame tells the encoder that no more sound comes, so it hands out the packets
            // it still has.
            if (avcodec_send_frame(m_audioCodec, nullptr) >= 0)
                receivePackets(m_audioCodec, m_audioStream, false);
        }
        if (m_status == Status::Writing)
            // The final frame marks the end: it lasts until then, at least a millisecond.
            writeHeldVideo(std::llround((endTime - m_startTime) * kVideoTimescale), kVideoTimescale / 1000);
        if (m_status != Status::Writing)
            return;
        // The order matters: the trailer completes the container, the flush empties FFmpeg's
        // buffer into the file, and fsync puts the file on disk. Completed is set after all three
        // have been gone through.
        const int result = av_write_trailer(m_format);
        if (result < 0) {
            fail("the movie cannot be closed", result);
            return;
        }
        avio_flush(m_io);
        if (::fsync(m_fd) != 0) {
            fail("the movie cannot be stored", AVERROR(errno));
            return;
        }
        m_status = Status::Completed;
    });
    return m_status == Status::Completed;
}

} // namespace

// The class stays private to its namespace; callers get it through the MovieMuxer interface and
// own it.
std::unique_ptr<MovieMuxer> createFFmpegMovieMuxer()
{
    return std::make_unique<FFmpegMovieMuxer>();
}

} // namespace platform
