#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace platform::detail {

// Encodes a 32-bit RGB or ARGB bitmap (premultiplied or not) as a PNG built for speed: every row filtered with
// "up" and deflated at level 1 matching runs only, about four times faster than Qt's writer for a page-sized
// picture, in a file of about the same size. The file reads back as Qt's writer's file of the bitmap does:
// RGB without alpha, non-premultiplied RGBA with it, the resolution given in dots per metre (not written when
// either is 0). None for other bitmaps and for those with a colour space or texts, which Qt's writer keeps.
std::optional<QByteArray> encodeQuickPng(const QImage& image, int dotsPerMeterX, int dotsPerMeterY);
// Whether encodeQuickPng takes the bitmap.
bool isQuickPngEncodable(const QImage& image);

} // namespace platform::detail
