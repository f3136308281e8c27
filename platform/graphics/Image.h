#pragma once

#include "platform/graphics/Geometry.h"

#include "base/WriteFailure.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace platform {

// A picture: a bitmap (QImage) shown at a size in points. A picture read from a file or bytes is
// one point per pixel. The writers encode the bitmap (TIFF, JPEG, PNG, BMP or GIF; PNG is never
// interlaced), record the point size as the file's resolution, and replace the file atomically
// (base::replaceFile: a short-named temporary file beside the target is renamed over it, and
// removed when anything fails; a symbolic link has the file it points to replaced). They return 0 on success, kNoPermissionError (513) when the
// file system refuses access, kOutOfSpaceError (640) when the disk or quota is full,
// kVolumeReadOnlyError (642) on a read-only file system, the system's errno for any other file
// error, and kUnknownError (-20) when the picture cannot be encoded.
class Image {
public:
    static constexpr int kNoPermissionError = 513;
    static constexpr int kOutOfSpaceError = 640;
    static constexpr int kVolumeReadOnlyError = 642;
    static constexpr int kUnknownError = -20;

    // What a writer's result tells the user: a full disk or quota, a place that may not be written to (no
    // permission, a read-only file system), anything else.
    static base::WriteFailure writeFailureOfResult(int result);

    Image() = default;
    // Size in points = the bitmap's size in pixels.
    explicit Image(QImage bitmap);
    Image(QImage bitmap, Size sizeInPoints);

    // Makes the picture codecs (plugins) on the calling thread, once per process. Codecs made first
    // on a worker thread belong to it and corrupt the heap when they are unloaded at exit, after the
    // thread has gone: code that has pictures read on a worker thread calls this on a thread that
    // lasts (the main thread) before starting it.
    static void makeCodecs();
    static std::optional<Image> imageWithContentsOfFile(const std::filesystem::path& path);
    static std::optional<Image> imageWithData(std::span<const std::uint8_t> bytes);

    bool isValid() const { return !m_bitmap.isNull(); }
    Size size() const { return m_size; }
    void setSize(Size size) { m_size = size; }
    const QImage& bitmap() const { return m_bitmap; }
    // Hands the bitmap over (not shared when this picture held the only reference), leaving no bitmap.
    QImage takeBitmap() { return std::exchange(m_bitmap, QImage()); }

    // Draws the whole picture scaled into the rectangle.
    void drawInRect(QPainter& painter, const Rect& rect,
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver, double opacity = 1.0) const;

    int saveAsTIFFFile(const std::filesystem::path& path) const;
    // compression: 0.0 smallest file .. 1.0 best quality.
    int saveAsJPEGFile(const std::filesystem::path& path, float compression) const;
    int saveAsPNGFile(const std::filesystem::path& path) const;
    // A PNG file written for speed rather than size (for pictures a conversion makes and reads back): about
    // four times faster than saveAsPNGFile for a page-sized picture, in a file of about the same size that
    // reads back as the one saveAsPNGFile writes. Bitmaps that are not 32-bit RGB or ARGB, or that carry a
    // colour space or texts, are written by saveAsPNGFile.
    int saveAsQuickPNGFile(const std::filesystem::path& path) const;
    // The bitmap that a reader gets back from the file saveAsQuickPNGFile wrote of the picture (32-bit, with
    // the file's resolution), without reading it; the picture's pixels are taken over, copied only when they
    // hold premultiplied colours that are not opaque. None for a picture that saveAsPNGFile writes.
    static std::optional<QImage> bitmapAsReadFromQuickPNG(Image picture);
    int saveAsBMPFile(const std::filesystem::path& path) const;
    int saveAsGIFFile(const std::filesystem::path& path) const;

    // The same size in points with a premultiplied ARGB bitmap of exactly one pixel per point
    // (width and height truncated), into which this picture is drawn whole in copy mode.
    Image resizeImagePixelsInRetina() const;

private:
    int save(const std::filesystem::path& path, const char* format, int quality) const;
    QImage bitmapForWriting() const;
    QSize dotsPerMeterForWriting() const;

    QImage m_bitmap;
    Size m_size;
};

} // namespace platform
