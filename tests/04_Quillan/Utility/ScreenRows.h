#pragma once

// Reading strokes off screenshots of the whole program.

#include <QImage>

namespace screen_rows {

// The places every 4 pixels along a row between two columns where a pixel within 3 rows of it is dark (a black
// stroke on the light page).
inline int darkPixelsAlong(const QImage& picture, int y, int fromX, int toX)
{
    int dark = 0;
    for (int x = fromX; x <= toX; x += 4)
        for (int dy = -3; dy <= 3; ++dy)
            if (qGray(picture.pixel(x, y + dy)) < 100) {
                ++dark;
                break;
            }
    return dark;
}

} // namespace screen_rows
