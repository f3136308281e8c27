#include "platform/media/VideoFrameConverter.h"
#include "platform/media/V4L2Formats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

namespace platform {

struct VideoFrameConverter::Codec {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> padded;

    ~Codec()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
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
    if (pixelFormat == V4L2PixelMJPG || pixelFormat == V4L2PixelJPEG) {
        if (const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG)) {
            m_codec->context = avcodec_alloc_context3(decoder);
            if (m_codec->context && avcodec_open2(m_codec->context, decoder, nullptr) < 0)
                avcodec_free_context(&m_codec->context);
        }
        m_codec->packet = av_packet_alloc();
        m_codec->frame = av_frame_alloc();
    }
}

VideoFrameConverter::~VideoFrameConverter() = default;

std::optional<VideoFrame> VideoFrameConverter::convert(const std::uint8_t* data, std::size_t size)
{
    if (!data || m_width <= 0 || m_height <= 0 || m_width > 16384 || m_height > 16384)
        return std::nullopt;
    if (m_pixelFormat == V4L2PixelMJPG || m_pixelFormat == V4L2PixelJPEG)
        return decodeJPEG(data, size);
    if (m_pixelFormat == V4L2PixelYUYV) {
        std::size_t stride = m_bytesPerLine > 0 ? std::size_t(m_bytesPerLine) : std::size_t(m_width) * 2;
        if (stride < std::size_t(m_width) * 2 || size < stride * m_height)
            return std::nullopt;
        const std::uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
        int strides[4] = {int(stride), 0, 0, 0};
        return scale(planes, strides, AV_PIX_FMT_YUYV422, m_width, m_height);
    }
    if (m_pixelFormat == V4L2PixelNV12) {
        std::size_t stride = m_bytesPerLine > 0 ? std::size_t(m_bytesPerLine) : std::size_t(m_width);
        std::size_t chromaRows = (std::size_t(m_height) + 1) / 2;
        if (stride < std::size_t(m_width) || size < stride * (m_height + chromaRows))
            return std::nullopt;
        const std::uint8_t* planes[4] = {data, data + stride * m_height, nullptr, nullptr};
        int strides[4] = {int(stride), int(stride), 0, 0};
        return scale(planes, strides, AV_PIX_FMT_NV12, m_width, m_height);
    }
    return std::nullopt;
}

std::optional<VideoFrame> VideoFrameConverter::decodeJPEG(const std::uint8_t* data, std::size_t size)
{
    Codec& codec = *m_codec;
    if (!codec.context || !codec.packet || !codec.frame || size == 0 || size > (1u << 28))
        return std::nullopt;
    // The decoder reads a little past the end of its input: hand it a padded copy.
    codec.padded.assign(data, data + size);
    codec.padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    codec.packet->data = codec.padded.data();
    codec.packet->size = static_cast<int>(size);
    int sent = avcodec_send_packet(codec.context, codec.packet);
    av_packet_unref(codec.packet);
    if (sent < 0)
        return std::nullopt;
    if (avcodec_receive_frame(codec.context, codec.frame) < 0)
        return std::nullopt;
    AVFrame* frame = codec.frame;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > 16384 || frame->height > 16384) {
        av_frame_unref(frame);
        return std::nullopt;
    }
    const std::uint8_t* planes[4] = {frame->data[0], frame->data[1], frame->data[2], frame->data[3]};
    int strides[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], frame->linesize[3]};
    auto result = scale(planes, strides, frame->format, frame->width, frame->height);
    av_frame_unref(frame);
    return result;
}

std::optional<VideoFrame> VideoFrameConverter::scale(
    const std::uint8_t* const planes[], const int strides[], int sourceFormat, std::int32_t width, std::int32_t height)
{
    Codec& codec = *m_codec;
    codec.scaler = sws_getCachedContext(codec.scaler, width, height, AVPixelFormat(sourceFormat), width, height,
        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!codec.scaler)
        return std::nullopt;
    auto pixels = std::make_shared<Bytes>(std::size_t(width) * height * 4);
    std::uint8_t* destination[4] = {pixels->data(), nullptr, nullptr, nullptr};
    int destinationStrides[4] = {width * 4, 0, 0, 0};
    if (sws_scale(codec.scaler, planes, strides, 0, height, destination, destinationStrides) != height)
        return std::nullopt;
    return VideoFrame {width, height, width * 4, std::move(pixels), 0, 0.0};
}

} // namespace platform
