/*
 * Makes blank bitmaps for drawing, tells whether a picture can serve as a page without being
 * redrawn, and recognises PNG files by their first eight bytes. The first two accept sides from 1
 * to kLargestSide.
 */
#include "conversion/engine/OXMPictureSupport.h"

#include <QColorSpace>

#include "platform/graphics/LargeBitmap.h"

#include <array>
#include <cmath>
#include <fstream>

namespace {
constexpr double kLargestSide = 32767.0;
}

QImage OXMNewBitmap(double width, double height)
{
    // Written as a negated "in range" test so that NaN, which fails every comparison, is refused
    // too.
    if (!(width >= 1.0 && height >= 1.0 && width <= kLargestSide && height <= kLargestSide)) {
        return {};
    }
    // Page-sized pictures take large pages: far fewer first-touch faults.
    QImage bitmap = platform::newLargeBitmap(
        QSize(static_cast<int>(width), static_cast<int>(height)), QImage::Format_ARGB32_Premultiplied);
    if (!bitmap.isNull()) {
        // Drawing blends with what is already there, so the pixels need a defined start.
        bitmap.fill(Qt::transparent);
    }
    return bitmap;
}

bool OXMCoversPageAsIs(const QImage& bitmap, platform::Size pageSize, const platform::Rect& placement)
{
    const double width = pageSize.width;
    const double height = pageSize.height;
    // The range test comes before the casts to int, which are undefined for values that do not
    // fit.
    if (bitmap.isNull() || !(width >= 1.0 && height >= 1.0 && width <= kLargestSide && height <= kLargestSide) ||
        std::floor(width) != width || std::floor(height) != height || bitmap.width() != static_cast<int>(width) ||
        bitmap.height() != static_cast<int>(height) || !(placement == platform::Rect(0, 0, width, height))) {
        return false;
    }
    if (bitmap.colorSpace().isValid() && bitmap.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
        return false;
    }
    if (!bitmap.hasAlphaChannel()) {
        return true;
    }
    // The scan below reads 32-bit QRgb pixels, which these two formats hold; other formats with
    // alpha are refused unread.
    if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            if (qAlpha(pixels[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

bool OXMIsPNGFile(const std::filesystem::path& file)
{
    static constexpr std::array<char, 8> kSignature {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    std::array<char, 8> head {};
    std::ifstream in(file, std::ios::binary);
    // A missing file or one shorter than eight bytes fails the read and gives false.
    return in.read(head.data(), head.size()) && head == kSignature;
}
