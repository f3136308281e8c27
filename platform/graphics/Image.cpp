/*
 * Reads pictures through Qt, draws them, and writes them to files in several formats. Saving
 * encodes the whole file in memory first and only then replaces the target, so a picture that
 * cannot be encoded leaves an existing file untouched. The bitmap and the size in points are held
 * separately; their ratio becomes the resolution of the written file, except in a GIF, which gets
 * none. Failures of the file system arrive as errno values and are folded into the class's own
 * result codes.
 */
#include "platform/graphics/Image.h"

#include "base/FileReplacement.h"

#include "platform/graphics/GifEncoder.h"
#include "platform/graphics/LargeBitmap.h"
#include "platform/graphics/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

int errorCodeForErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return Image::kNoPermissionError;
    case ENOSPC:
    case EDQUOT: return Image::kOutOfSpaceError;
    case EROFS: return Image::kVolumeReadOnlyError;
    // An errno of 0 becomes kUnknownError because the writers return 0 for success; other values
    // pass through unchanged.
    default: return error != 0 ? error : Image::kUnknownError;
    }
}

// Replaces the target with the bytes (base::replaceFile); 0 or the error code of the first failing step.
int writeFileAtomically(const std::filesystem::path& target, const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::error_code error = base::replaceFile(target, std::span(data, static_cast<std::size_t>(bytes.size())));
    return error ? errorCodeForErrno(error.value()) : 0;
}

} // namespace

base::WriteFailure Image::writeFailureOfResult(int result)
{
    switch (result) {
    case 0: return base::WriteFailure::None;
    case kNoPermissionError:
    case kVolumeReadOnlyError: return base::WriteFailure::NotWritable;
    case kOutOfSpaceError: return base::WriteFailure::NoSpace;
    // Takes in kUnknownError and the errno values that errorCodeForErrno passes through.
    default: return base::WriteFailure::Other;
    }
}

// The size is read from m_bitmap because the parameter has been moved from by then. This depends
// on m_bitmap being declared before m_size, as members are initialised in order of declaration.
Image::Image(QImage bitmap) : m_bitmap(std::move(bitmap)), m_size(m_bitmap.width(), m_bitmap.height())
{
}

Image::Image(QImage bitmap, Size sizeInPoints) : m_bitmap(std::move(bitmap)), m_size(sizeInPoints)
{
}

void Image::makeCodecs()
{
    // A reader of each format asked about an option makes that format's codec (without reading,
    // so no codec complains of the empty device).
    static std::once_flag made;
    // Later calls return at once, and a call made while the first is still running waits for it to
    // finish.
    std::call_once(made, [] {
        QBuffer device;
        device.open(QIODevice::ReadOnly);
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            QImageReader(&device, format).supportsOption(QImageIOHandler::Size);
    });
}

std::optional<Image> Image::imageWithContentsOfFile(const std::filesystem::path& path)
{
    QImageReader reader(QString::fromStdString(path.string()));
    // Applies the orientation recorded in the file, so a photo taken sideways comes out upright.
    reader.setAutoTransform(true);
    // The reader decodes into a bitmap of the picture's size and format given to it: a large picture goes
    // into large pages.
    QImage bitmap;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    // When the size or format cannot be told in advance, the bitmap stays null and the reader
    // allocates one itself.
    if (size.isValid() && format != QImage::Format_Invalid)
        bitmap = newLargeBitmap(size, format);
    if (!reader.read(&bitmap) || bitmap.isNull())
        return std::nullopt;
    return Image(std::move(bitmap));
}

std::optional<Image> Image::imageWithData(std::span<const std::uint8_t> bytes)
{
    QImage bitmap;
    if (!bitmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        return std::nullopt;
    return Image(std::move(bitmap));
}

void Image::drawInRect(QPainter& painter, const Rect& rect, QPainter::CompositionMode mode, double opacity) const
{
    if (m_bitmap.isNull())
        return;
    // The mode and opacity set below are undone by restore, so the caller's painter keeps its own
    // state.
    painter.save();
    painter.setCompositionMode(mode);
    painter.setOpacity(opacity);
    // The source rectangle is the whole bitmap in pixels; the size in points plays no part, and
    // the target rectangle alone sets the scale.
    painter.drawImage(rect.toQRectF(), m_bitmap, QRectF(m_bitmap.rect()));
    painter.restore();
}

QSize Image::dotsPerMeterForWriting() const
{
    // The point size as the resolution: pixels per point times 72 dots per inch.
    constexpr double kInchesPerMeter = 1.0 / 0.0254;
    // Written as a negated test so that a NaN size is caught along with zero and negative ones;
    // the bitmap then keeps its own resolution.
    if (!(m_size.width > 0.0 && m_size.height > 0.0))
        return QSize(m_bitmap.dotsPerMeterX(), m_bitmap.dotsPerMeterY());
    // A bitmap 200 pixels wide shown at 100 points has 2 pixels per point, or 144 dots per inch,
    // which is 144 / 0.0254 = 5669 dots per metre after rounding.
    return QSize(static_cast<int>(std::lround(m_bitmap.width() / m_size.width * 72.0 * kInchesPerMeter)),
        static_cast<int>(std::lround(m_bitmap.height() / m_size.height * 72.0 * kInchesPerMeter)));
}

QImage Image::bitmapForWriting() const
{
    const QSize dotsPerMeter = dotsPerMeterForWriting();
    if (dotsPerMeter == QSize(m_bitmap.dotsPerMeterX(), m_bitmap.dotsPerMeterY()))
        return m_bitmap;
    // The resolution goes on a bitmap over the same pixels: set on a copy of m_bitmap, which shares them, it
    // would copy every pixel first. The pixels outlive the writing that uses it.
    QImage bitmap(const_cast<uchar*>(m_bitmap.constBits()), m_bitmap.width(), m_bitmap.height(),
        m_bitmap.bytesPerLine(), m_bitmap.format());
    // The wrapper starts with nothing but pixels, so whatever else the writer needs is carried
    // over by hand; without the colour table an indexed picture would lose its colours.
    bitmap.setColorTable(m_bitmap.colorTable());
    bitmap.setColorSpace(m_bitmap.colorSpace());
    for (const QString& key : m_bitmap.textKeys())
        bitmap.setText(key, m_bitmap.text(key));
    bitmap.setDotsPerMeterX(dotsPerMeter.width());
    bitmap.setDotsPerMeterY(dotsPerMeter.height());
    return bitmap;
}

int Image::save(const std::filesystem::path& path, const char* format, int quality) const
{
    if (m_bitmap.isNull())
        return kUnknownError;
    QByteArray encoded;
    // GIF goes through the project's own encoder, which takes neither the quality nor the
    // resolution.
    if (std::string_view(format) == "gif") {
        auto gif = detail::encodeGif(m_bitmap);
        if (!gif)
            return kUnknownError;
        encoded = std::move(*gif);
    } else {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // A negative quality leaves the writer's default in place.
        if (quality >= 0)
            writer.setQuality(quality);
        if (!writer.write(bitmapForWriting()))
            return kUnknownError;
    }
    return writeFileAtomically(path, encoded);
}

int Image::saveAsTIFFFile(const std::filesystem::path& path) const
{
    return save(path, "tiff", -1);
}

int Image::saveAsJPEGFile(const std::filesystem::path& path, float compression) const
{
    // NaN is sorted out first because clamp would let it through and lround has no meaningful
    // result for it. After clamping, 0.85 becomes quality 85 and 1.7 becomes 100.
    const double factor = std::isnan(compression) ? 1.0 : std::clamp(static_cast<double>(compression), 0.0, 1.0);
    return save(path, "jpeg", static_cast<int>(std::lround(factor * 100.0)));
}

int Image::saveAsPNGFile(const std::filesystem::path& path) const
{
    return save(path, "png", -1);
}

int Image::saveAsQuickPNGFile(const std::filesystem::path& path) const
{
    const QSize dotsPerMeter = dotsPerMeterForWriting();
    std::optional<QByteArray> encoded = detail::encodeQuickPng(m_bitmap, dotsPerMeter.width(), dotsPerMeter.height());
    // No result means the quick encoder does not take this bitmap, so the ordinary writer does the
    // work.
    if (!encoded)
        return saveAsPNGFile(path);
    return writeFileAtomically(path, *encoded);
}

std::optional<QImage> Image::bitmapAsReadFromQuickPNG(Image picture)
{
    if (!detail::isQuickPngEncodable(picture.m_bitmap))
        return std::nullopt;
    // Must come before the bitmap is moved out, since the resolution is worked out from its width
    // and height.
    const QSize dotsPerMeter = picture.dotsPerMeterForWriting();
    QImage bitmap = std::move(picture.m_bitmap);
    if (bitmap.format() == QImage::Format_ARGB32_Premultiplied) {
        // The file holds colours without the alpha multiplied in, which an opaque picture has already.
        bool opaque = true;
        // Both loops stop at the first pixel that is not opaque, so only an opaque picture is
        // scanned to its end.
        for (int y = 0; y < bitmap.height() && opaque; ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
            for (int x = 0; x < bitmap.width() && opaque; ++x)
                opaque = qAlpha(pixels[x]) == 255;
        }
        // With alpha 255 the premultiplied and plain values are equal, so relabelling the format
        // is enough. Otherwise each colour must be divided by its alpha: a red of 128 at alpha 128
        // becomes 255.
        if (opaque)
            bitmap.reinterpretAsFormat(QImage::Format_ARGB32);
        else
            bitmap.convertTo(QImage::Format_ARGB32);
    }
    bitmap.setDotsPerMeterX(dotsPerMeter.width());
    bitmap.setDotsPerMeterY(dotsPerMeter.height());
    return bitmap;
}
int Image::saveAsBMPFile(const std::filesystem::path& path) const
{
    return save(path, "bmp", -1);
}
int Image::saveAsGIFFile(const std::filesystem::path& path) const
{
    return save(path, "gif", -1);
}

Image Image::resizeImagePixelsInRetina() const
{
    // A size below one point, or NaN, gives 0, and a bitmap with a zero side is null: the result
    // then has the size but no valid picture. A width of 100.7 gives 100 pixels.
    const int width = m_size.width >= 1.0 ? static_cast<int>(m_size.width) : 0;
    const int height = m_size.height >= 1.0 ? static_cast<int>(m_size.height) : 0;
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!bitmap.isNull()) {
        // A new QImage has undefined contents, and drawInRect draws nothing when this picture has
        // no bitmap; the fill makes the result transparent in that case.
        bitmap.fill(Qt::transparent);
        // The painter lives only inside this block, so it has finished with the bitmap before the
        // bitmap is moved into the result.
        QPainter painter(&bitmap);
        drawInRect(painter, Rect(0, 0, width, height), QPainter::CompositionMode_Source, 1.0);
    }
    return Image(std::move(bitmap), m_size);
}

} // namespace platform
