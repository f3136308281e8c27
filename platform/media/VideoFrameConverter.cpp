/*
 * Turns one capture buffer at a time into BGRA pixels. convert checks the dimensions and the
 * buffer's length, then sends compressed pictures through decodeJPEG and on to scale, while YUYV
 * and NV12 go to scale directly. The libav objects live in Codec and are reused from call to call,
 * so calls on one converter must not overlap. A picture that comes out smaller than the stream
 * carries a CompressedOriginal, which shares the compressed bytes and can decode them again later.
 */
#include "platform/media/VideoFrameConverter.h"
#include "platform/media/V4L2Formats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The compressed picture of a frame decoded smaller: decoded again at its full size when asked.
class CompressedOriginal : public VideoFrameOriginal {
public:
    CompressedOriginal(std::shared_ptr<const Bytes> padded, std::size_t size, std::uint32_t pixelFormat,
        std::int32_t width, std::int32_t height)
        : m_padded(std::move(padded)), m_size(size), m_pixelFormat(pixelFormat), m_width(width), m_height(height)
    {
    }

    // Uses a converter of its own, so it does not depend on the one that made the frame. The
    // result is not kept: each call decodes again.
    std::optional<VideoFrame> fullSizeFrame() const override
    {
        VideoFrameConverter converter(m_pixelFormat, m_width, m_height);
        return converter.convert(m_padded->data(), m_size);
    }

private:
    std::shared_ptr<const Bytes> m_padded;
    // Length of the picture without the padding; convert adds fresh padding to its own copy.
    std::size_t m_size;
    std::uint32_t m_pixelFormat;
    std::int32_t m_width;
    std::int32_t m_height;
};

std::int32_t reducedSide(std::int32_t side, int reduction)
{
    // Rounds up, as the decoder does for a reduced picture: 1080 at reduction 3 is (1080 + 7) >> 3
    // = 135, and 1082 gives 136. decodeJPEG compares the decoded size with this result, so the
    // rounding has to agree.
    return (side + (1 << reduction) - 1) >> reduction;
}

} // namespace

// Owns the libav objects of one converter. For uncompressed formats just the scaler is ever made,
// and the other pointers stay null.
struct VideoFrameConverter::Codec {
    // One decoder per reduction, made when first needed: the reduction is fixed when a decoder opens.
    std::array<AVCodecContext*, kMaxReduction + 1> contexts {};
    const AVCodec* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;

    ~Codec()
    {
        // These free functions accept null, so a partly filled Codec needs no special case.
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        for (AVCodecContext*& context : contexts)
            avcodec_free_context(&context);
    }

    AVCodecContext* context(int reduction)
    {
        // A reference into the array, so that a new decoder is stored in its slot. If opening
        // fails, avcodec_free_context sets the slot back to null and the next call tries again.
        AVCodecContext*& context = contexts[std::size_t(reduction)];
        if (!context && decoder) {
            context = avcodec_alloc_context3(decoder);
            if (context) {
                // Has to be set before avcodec_open2, which reads it.
                context->lowres = reduction;
                if (avcodec_open2(context, decoder, nullptr) < 0)
                    avcodec_free_context(&context);
            }
        }
        return context;
    }
};

VideoFrameConverter::VideoFrameConverter(
    std::uint32_t pixelFormat, std::int32_t width, std::int32_t height, std::int32_t bytesPerLine)
    : m_pixelFormat(pixelFormat),
      m_width(width),
      m_height(height),
      m_bytesPerLine(bytesPerLine),
      m_codec(std::make_unique<Codec>())
{
    // Failures here are not reported at once: decodeJPEG returns no frame when the packet or the
    // frame is null, or when no decoder was found.
    if (pixelFormat == V4L2PixelMJPG || pixelFormat == V4L2PixelJPEG) {
        m_codec->decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        m_codec->packet = av_packet_alloc();
        m_codec->frame = av_frame_alloc();
    }
}

// Defaulted here, where Codec is a complete type that unique_ptr can delete.
VideoFrameConverter::~VideoFrameConverter() = default;

std::optional<VideoFrame> VideoFrameConverter::convert(
    const std::uint8_t* data, std::size_t size, const WantedVideoSize& wanted)
{
    // The upper limit keeps a BGRA row at 16384 * 4 = 65536 bytes at most, well within the int
    // strides that libswscale takes.
    if (!data || m_width <= 0 || m_height <= 0 || m_width > 16384 || m_height > 16384)
        return std::nullopt;
    if (m_pixelFormat == V4L2PixelMJPG || m_pixelFormat == V4L2PixelJPEG) {
        // At most 256 MiB, so the length fits the packet's int size in decodeJPEG.
        if (size == 0 || size > (1u << 28))
            return std::nullopt;
        // The decoder reads a little past the end of its input: it gets a padded copy, which a frame decoded
        // smaller keeps as its original.
        auto padded = std::make_shared<Bytes>(size + AV_INPUT_BUFFER_PADDING_SIZE, std::uint8_t(0));
        std::memcpy(padded->data(), data, size);
        return decodeJPEG(std::move(padded), size, wantedPictureSize({m_width, m_height}, wanted));
    }
    const VideoPixelSize full {m_width, m_height};
    if (m_pixelFormat == V4L2PixelYUYV) {
        std::size_t stride = m_bytesPerLine > 0 ? std::size_t(m_bytesPerLine) : std::size_t(m_width) * 2;
        // Rows may be padded but not shorter than two bytes per pixel. A packed 640x480 picture
        // needs 1280 * 480 = 614400 bytes.
        if (stride < std::size_t(m_width) * 2 || size < stride * m_height)
            return std::nullopt;
        const std::uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
        int strides[4] = {int(stride), 0, 0, 0};
        return scale(planes, strides, AV_PIX_FMT_YUYV422, m_width, m_height, full);
    }
    if (m_pixelFormat == V4L2PixelNV12) {
        std::size_t stride = m_bytesPerLine > 0 ? std::size_t(m_bytesPerLine) : std::size_t(m_width);
        // One row of interleaved chroma serves two rows of luma, rounded up for an odd height: 481
        // rows need 241. The chroma plane follows the luma at the same stride, so a packed 640x480
        // picture has it at byte 307200 and needs 460800 in all.
        std::size_t chromaRows = (std::size_t(m_height) + 1) / 2;
        if (stride < std::size_t(m_width) || size < stride * (m_height + chromaRows))
            return std::nullopt;
        const std::uint8_t* planes[4] = {data, data + stride * m_height, nullptr, nullptr};
        int strides[4] = {int(stride), int(stride), 0, 0};
        return scale(planes, strides, AV_PIX_FMT_NV12, m_width, m_height, full);
    }
    return std::nullopt;
}

std::optional<VideoFrame> VideoFrameConverter::decodeJPEG(
    std::shared_ptr<const Bytes> padded, std::size_t size, VideoPixelSize target)
{
    Codec& codec = *m_codec;
    if (!codec.packet || !codec.frame)
        return std::nullopt;
    // The coarsest reduction that still gives at least the target's pixels.
    int reduction = 0;
    const int largest = codec.decoder ? std::min(kMaxReduction, int(codec.decoder->max_lowres)) : 0;
    // Both sides must still reach the target. For a 1920x1080 stream and a 480x270 target the
    // steps give 960x540, then 480x270; 240x135 would be too small, so the loop stops at 2.
    while (reduction < largest && reducedSide(m_width, reduction + 1) >= target.width &&
        reducedSide(m_height, reduction + 1) >= target.height)
        ++reduction;
    AVCodecContext* context = codec.context(reduction);
    if (!context)
        return std::nullopt;
    // The packet merely borrows the bytes and has no buffer reference, so the unref below clears
    // its fields without freeing them. They stay owned by padded, which may become the frame's
    // original.
    codec.packet->data = const_cast<std::uint8_t*>(padded->data());
    codec.packet->size = static_cast<int>(size);
    int sent = avcodec_send_packet(context, codec.packet);
    av_packet_unref(codec.packet);
    if (sent < 0)
        return std::nullopt;
    if (avcodec_receive_frame(context, codec.frame) < 0)
        return std::nullopt;
    AVFrame* frame = codec.frame;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > 16384 || frame->height > 16384) {
        av_frame_unref(frame);
        return std::nullopt;
    }
    // Set after a successful decode, so a failed picture leaves the previous value.
    m_lastReduction = reduction;
    // A picture of another size than the stream's is handed on as it came.
    const bool streamSized =
        reducedSide(m_width, reduction) == frame->width && reducedSide(m_height, reduction) == frame->height;
    // The target was worked out from the stream's sides and could distort a picture that has
    // others.
    if (!streamSized)
        target = {frame->width, frame->height};
    const std::uint8_t* planes[4] = {frame->data[0], frame->data[1], frame->data[2], frame->data[3]};
    int strides[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], frame->linesize[3]};
    auto result = scale(planes, strides, frame->format, frame->width, frame->height, target);
    // Not before scale has returned, because the planes point into this frame's buffers.
    av_frame_unref(frame);
    // A full-size result already holds all its pixels and gets no original.
    if (result && streamSized && (result->width != m_width || result->height != m_height)) {
        result->sourceSize = {m_width, m_height};
        result->original =
            std::make_shared<CompressedOriginal>(std::move(padded), size, m_pixelFormat, m_width, m_height);
    }
    return result;
}

std::optional<VideoFrame> VideoFrameConverter::scale(const std::uint8_t* const planes[], const int strides[],
    int sourceFormat, std::int32_t width, std::int32_t height, VideoPixelSize target)
{
    Codec& codec = *m_codec;
    // Returns the same context while sizes and formats stay as they were; otherwise it frees the
    // old one and makes another. The stored pointer must therefore be replaced by the result.
    codec.scaler = sws_getCachedContext(codec.scaler, width, height, AVPixelFormat(sourceFormat), target.width,
        target.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!codec.scaler)
        return std::nullopt;
    // The rows go straight into the bytes that the frame hands on.
    auto pixels = std::make_shared<Bytes>(std::size_t(target.width) * target.height * 4);
    std::uint8_t* destination[4] = {pixels->data(), nullptr, nullptr, nullptr};
    int destinationStrides[4] = {target.width * 4, 0, 0, 0};
    // The return value is the number of rows written; a picture with fewer is dropped.
    if (sws_scale(codec.scaler, planes, strides, 0, height, destination, destinationStrides) != target.height)
        return std::nullopt;
    return VideoFrame {target.width, target.height, target.width * 4, std::move(pixels), 0, 0.0, {}, nullptr};
}

} // namespace platform
