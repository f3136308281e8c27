#include "platform/graphics/PngEncoder.h"

#include <QColorSpace>
#include <QRgb>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <new>

namespace platform::detail {

namespace {

// Rows handed to libpng at once; premultiplied rows are converted a band at a time.
constexpr int kBandRows = 32;

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

void flushNothing(png_structp)
{
}

// Runs libpng calls; false when libpng failed. libpng leaves a failing call by longjmp to here, so the calls
// may live only in frames without destructors: this one and the step's.
template <typename Step>
bool pngStep(png_structp png, const Step& step)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    step();
    return true;
}

bool opaque(const uchar* line, int bytesPerLine, int width, int rows)
{
    for (int row = 0; row < rows; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(line + static_cast<qsizetype>(row) * bytesPerLine);
        for (int x = 0; x < width; ++x)
            if (qAlpha(pixels[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

bool isQuickPngEncodable(const QImage& image)
{
    const QImage::Format format = image.format();
    return !image.isNull() &&
        (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied) &&
        !image.colorSpace().isValid() && image.textKeys().isEmpty();
}

std::optional<QByteArray> encodeQuickPng(const QImage& image, int dotsPerMeterX, int dotsPerMeterY)
{
    if (!isQuickPngEncodable(image))
        return std::nullopt;
    const QImage::Format format = image.format();
    const bool alpha = format != QImage::Format_RGB32;
    QByteArray out;
    // About the size of the pixels at three bytes each: one allocation for most pictures.
    out.reserve(static_cast<qsizetype>(image.width()) * image.height() * 3 / 2);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = info && pngStep(png, [&] {
        png_set_write_fn(png, &out, &appendBytes, &flushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
            alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
        if (dotsPerMeterX > 0 && dotsPerMeterY > 0)
            png_set_pHYs(png, info, static_cast<png_uint_32>(dotsPerMeterX), static_cast<png_uint_32>(dotsPerMeterY),
                PNG_RESOLUTION_METER);
        // "Up" makes the rows of flat or repeating areas runs of zeros, which run matching alone deflates well.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
        png_write_info(png, info);
        // A pixel in memory is one 32-bit value 0xAARRGGBB.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            png_set_bgr(png);
            if (!alpha)
                png_set_filler(png, 0, PNG_FILLER_AFTER);
        } else if (alpha) {
            png_set_swap_alpha(png);
        } else {
            png_set_filler(png, 0, PNG_FILLER_BEFORE);
        }
    });
    std::array<png_bytep, kBandRows> rows {};
    for (int first = 0; written && first < image.height(); first += kBandRows) {
        const int count = std::min(kBandRows, image.height() - first);
        const uchar* line = image.constScanLine(first);
        qsizetype bytesPerLine = image.bytesPerLine();
        QImage straight;
        // The file holds colours without the alpha multiplied in, converted as the PNG writer converts them.
        if (format == QImage::Format_ARGB32_Premultiplied &&
            !opaque(line, static_cast<int>(bytesPerLine), image.width(), count)) {
            straight = QImage(line, image.width(), count, bytesPerLine, format).convertToFormat(QImage::Format_ARGB32);
            if (straight.isNull()) {
                written = false;
                break;
            }
            line = straight.constBits();
            bytesPerLine = straight.bytesPerLine();
        }
        for (int row = 0; row < count; ++row)
            rows[static_cast<std::size_t>(row)] = const_cast<png_bytep>(line + row * bytesPerLine);
        written = pngStep(png, [&] { png_write_rows(png, rows.data(), static_cast<png_uint_32>(count)); });
    }
    written = written && pngStep(png, [&] { png_write_end(png, info); });
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!written)
        return std::nullopt;
    return out;
}

} // namespace platform::detail
