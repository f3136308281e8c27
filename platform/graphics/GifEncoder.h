#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace platform::detail {

// Encodes a picture as a single-frame GIF89a. Pictures of at most 256 colours (counting all
// mostly-transparent pixels as one transparent colour) keep their exact colours; others are
// mapped to a 6x7x6 colour cube. Pixels with alpha below 128 become transparent. None for a
// null picture or one larger than 65535 pixels in either direction.
std::optional<QByteArray> encodeGif(const QImage& image);

} // namespace platform::detail
