#pragma once

#include <QImage>

// A new transparent bitmap of the size in points, one pixel per point (fractions cut off); a null image
// when the size is below one point, not a number, or beyond what the raster painter can draw (32767).
QImage OXMNewBitmap(double width, double height);
