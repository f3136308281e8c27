#pragma once

#include <QImage>

#include <filesystem>

#include "platform/graphics/Geometry.h"

// A new transparent bitmap of the size in points, one pixel per point (fractions cut off); a null image
// when the size is below one point, not a number, or beyond what the raster painter can draw (32767).
QImage OXMNewBitmap(double width, double height);

// Whether the bitmap placed into the rectangle on a white page of the size gives back exactly its own pixels:
// the page is whole pixels, the rectangle is the page, the bitmap has the page's pixel size, is opaque and
// holds colours of the display's space (none named, or sRGB).
bool OXMCoversPageAsIs(const QImage& bitmap, platform::Size pageSize, const platform::Rect& placement);
// Whether the file begins with the PNG signature.
bool OXMIsPNGFile(const std::filesystem::path& file);
