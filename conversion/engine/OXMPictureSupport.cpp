#include "conversion/engine/OXMPictureSupport.h"

namespace {
constexpr double kLargestSide = 32767.0;
}

QImage OXMNewBitmap(double width, double height)
{
    if (!(width >= 1.0 && height >= 1.0 && width <= kLargestSide && height <= kLargestSide)) {
        return {};
    }
    QImage bitmap(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (!bitmap.isNull()) {
        bitmap.fill(Qt::transparent);
    }
    return bitmap;
}
