/*
 * Draws page backgrounds by filling upright rectangles in a fresh bitmap. A pattern method passes
 * its lines as a callback to patternImage, which paints background and frame first, and drawnImage
 * makes the bitmap, runs the painter and wraps the result. The methods named after a colour scheme
 * pick a background and a line colour and forward to the general method. Calls share no state, and
 * when the bitmap cannot be made an empty optional comes back before anything is drawn.
 */
#include "conversion/engine/OXMBGPattern.h"

#include <cmath>
#include <functional>

#include <QPainter>

#include "conversion/engine/OXMPictureSupport.h"

using platform::Color;
using platform::Image;
using platform::Size;

namespace {

// Draws into a new picture of the size; none when it cannot be made.
std::optional<Image> drawnImage(Size size, const std::function<void(QPainter&, double, double)>& draw)
{
    // The bitmap takes the whole part of each side, while the callback and the Image get the size
    // as given: 100.5 by 50 makes 100 by 50 pixels, drawn with a width of 100.5.
    QImage bitmap = OXMNewBitmap(size.width, size.height);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    {
        // The inner scope ends the painter before the bitmap is moved out below; a painter must
        // not still be active on a bitmap that is handed on.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        draw(painter, size.width, size.height);
    }
    return Image(std::move(bitmap), size);
}

void fill(QPainter& painter, const QColor& color, double x, double y, double width, double height)
{
    painter.fillRect(QRectF(x, y, width, height), color);
}

int count(double length, double step)
{
    // Whole steps that fit into the length: 100 / 16 = 6.25 gives 6. A length shorter than one
    // step gives 0 and a negative one gives 0 or less, so the loops using it then draw nothing.
    return static_cast<int>(std::trunc(length / step));
}

// The background and the one-point frame inside the picture's edges, then the pattern's lines.
std::optional<Image> patternImage(Size size, const Color& bgColor, const Color& patternColor,
    const std::function<void(QPainter&, const QColor&, double, double)>& lines)
{
    return drawnImage(size, [&](QPainter& painter, double w, double h) {
        const QColor line = patternColor.toQColor();
        // The background goes first because it covers the whole picture and would wipe out the
        // frame and lines.
        fill(painter, bgColor.toQColor(), 0, 0, w, h);
        fill(painter, line, 0, 0, w, 1);
        fill(painter, line, 0, h - 1, w, 1);
        fill(painter, line, 0, 0, 1, h);
        fill(painter, line, w - 1, 0, 1, h);
        lines(painter, line, w, h);
    });
}

} // namespace

Color OXMBGPattern::bgColorWhite()
{
    return Color::colorWithCalibratedRed(1, 1, 1, 1);
}

Color OXMBGPattern::bgColorBlack()
{
    // 0.2 in each channel is a dark grey (51 of 255), not full black.
    return Color::colorWithCalibratedRed(0.2, 0.2, 0.2, 1);
}

Color OXMBGPattern::bgColorGreen()
{
    // Components run from 0 to 1, so the 8-bit values 5, 48 and 0 are divided by 255.
    return Color::colorWithCalibratedRed(5.0 / 255.0, 48.0 / 255.0, 0, 1);
}

Color OXMBGPattern::patternColorWhite()
{
    return Color::colorWithCalibratedRed(192.0 / 255.0, 192.0 / 255.0, 192.0 / 255.0, 1);
}

Color OXMBGPattern::patternColorBlack()
{
    return Color::colorWithCalibratedRed(150.0 / 255.0, 150.0 / 255.0, 150.0 / 255.0, 1);
}

Color OXMBGPattern::patternColorGreen()
{
    return Color::colorWithCalibratedRed(150.0 / 255.0, 150.0 / 255.0, 150.0 / 255.0, 1);
}

std::optional<Image> OXMBGPattern::graphPaperImageWithSizeBgColorPatternColor(
    Size size, const Color& bgColor, const Color& patternColor)
{
    return patternImage(size, bgColor, patternColor, [](QPainter& painter, const QColor& line, double w, double h) {
        // Lines start one step in, since the frame already marks the edge. A height of 100 gives
        // six, at 16, 32 and so on to 96. With a height of 96 the sixth falls at 96, just below
        // the last pixel row, and is clipped.
        for (int i = 0; i < count(h, 16); ++i) {
            fill(painter, line, 0, 16.0 * (i + 1), w, 1);
        }
        for (int i = 0; i < count(w, 16); ++i) {
            fill(painter, line, 16.0 * (i + 1), 0, 1, h);
        }
    });
}

std::optional<Image> OXMBGPattern::musicPaperImageWithSizeBgColorPatternColor(
    Size size, const Color& bgColor, const Color& patternColor)
{
    return patternImage(size, bgColor, patternColor, [](QPainter& painter, const QColor& line, double w, double h) {
        // The staves begin a tenth of the width plus one point from the left and span eight
        // tenths: a width of 600 gives lines from 61 to 541.
        const double x = static_cast<float>(0.1 * w + 1.0);
        const double width = static_cast<float>(0.8 * w);
        // Staff tops lie 200 apart from 156 down, and a staff is drawn when the full 200 points
        // below its top fit. A height of 842 leaves 686, so three staves start at 156, 356 and
        // 556; a height below 356 gives none.
        for (int staff = 0; staff < count(h - 156.0, 200); ++staff) {
            for (int j = 0; j < 5; ++j) {
                fill(painter, line, x, 156.0 + 200.0 * staff + 21.0 * j, width, 1);
            }
        }
    });
}

std::optional<Image> OXMBGPattern::horizontalLineImageWithSizeBgColorPatternColor(
    Size size, const Color& bgColor, const Color& patternColor)
{
    return patternImage(size, bgColor, patternColor, [](QPainter& painter, const QColor& line, double w, double h) {
        for (int i = 0; i < count(h, 32); ++i) {
            fill(painter, line, 0, 32.0 * (i + 1), w, 1);
        }
    });
}

std::optional<Image> OXMBGPattern::verticalLineImageWithSizeBgColorPatternColor(
    Size size, const Color& bgColor, const Color& patternColor)
{
    return patternImage(size, bgColor, patternColor, [](QPainter& painter, const QColor& line, double w, double h) {
        // A width of 100 gives three lines, at 32, 64 and 96.
        for (int i = 0; i < count(w, 32); ++i) {
            fill(painter, line, 32.0 * (i + 1), 0, 1, h);
        }
    });
}

std::optional<Image> OXMBGPattern::crossImageWithSizeBgColorPatternColor(
    Size size, const Color& bgColor, const Color& patternColor)
{
    return patternImage(size, bgColor, patternColor, [](QPainter& painter, const QColor& line, double w, double h) {
        // Rows before columns; the first, third, ... row and column are dashed, the others solid.
        for (int i = 0; i < count(h, 32); ++i) {
            const double y = 32.0 * (i + 1);
            // The index starts at 0, so odd values are the second, fourth and later rows: y = 64
            // and 128 are solid, y = 32 and 96 dashed.
            if (i % 2 == 1) {
                fill(painter, line, 0, y, w, 1);
                continue;
            }
            // Each 8-point step holds a 4-point dash and a 4-point gap. A width of 100 has 12
            // steps, the last dash covering 88 to 92; the remaining 4 points stay without a dash.
            for (int j = 0; j < count(w, 8); ++j) {
                fill(painter, line, 8.0 * j, y, 4, 1);
            }
        }
        for (int i = 0; i < count(w, 32); ++i) {
            const double x = 32.0 * (i + 1);
            if (i % 2 == 1) {
                fill(painter, line, x, 0, 1, h);
                continue;
            }
            // The same 8-point rhythm runs down the column, counted from the top edge and not from
            // the rows it crosses.
            for (int j = 0; j < count(h, 8); ++j) {
                fill(painter, line, x, 8.0 * j, 1, 4);
            }
        }
    });
}

std::optional<Image> OXMBGPattern::colorImageWithSizeColor(Size size, const Color& color)
{
    // Goes straight to drawnImage, since patternImage would add the frame.
    return drawnImage(
        size, [&](QPainter& painter, double w, double h) { fill(painter, color.toQColor(), 0, 0, w, h); });
}

std::optional<Image> OXMBGPattern::graphPaperImageWithSize(Size size)
{
    return graphPaperImageWithSizeBgColorPatternColor(size, bgColorWhite(), patternColorWhite());
}

std::optional<Image> OXMBGPattern::graphPaperBlackImageWithSize(Size size)
{
    return graphPaperImageWithSizeBgColorPatternColor(size, bgColorBlack(), patternColorBlack());
}

std::optional<Image> OXMBGPattern::graphPaperGreenImageWithSize(Size size)
{
    return graphPaperImageWithSizeBgColorPatternColor(size, bgColorGreen(), patternColorGreen());
}

std::optional<Image> OXMBGPattern::musicPaperImageWithSize(Size size)
{
    return musicPaperImageWithSizeBgColorPatternColor(size, bgColorWhite(), patternColorWhite());
}

std::optional<Image> OXMBGPattern::musicPaperBlackImageWithSize(Size size)
{
    return musicPaperImageWithSizeBgColorPatternColor(size, bgColorBlack(), patternColorBlack());
}

std::optional<Image> OXMBGPattern::musicPaperGreenImageWithSize(Size size)
{
    return musicPaperImageWithSizeBgColorPatternColor(size, bgColorGreen(), patternColorGreen());
}

std::optional<Image> OXMBGPattern::horizontalLineWhiteImageWithSize(Size size)
{
    return horizontalLineImageWithSizeBgColorPatternColor(size, bgColorWhite(), patternColorWhite());
}

std::optional<Image> OXMBGPattern::horizontalLineBlackImageWithSize(Size size)
{
    return horizontalLineImageWithSizeBgColorPatternColor(size, bgColorBlack(), patternColorBlack());
}

std::optional<Image> OXMBGPattern::horizontalLineGreenImageWithSize(Size size)
{
    return horizontalLineImageWithSizeBgColorPatternColor(size, bgColorGreen(), patternColorGreen());
}

std::optional<Image> OXMBGPattern::verticalLineWhiteImageWithSize(Size size)
{
    return verticalLineImageWithSizeBgColorPatternColor(size, bgColorWhite(), patternColorWhite());
}

std::optional<Image> OXMBGPattern::verticalLineBlackImageWithSize(Size size)
{
    return verticalLineImageWithSizeBgColorPatternColor(size, bgColorBlack(), patternColorBlack());
}

std::optional<Image> OXMBGPattern::verticalLineGreenImageWithSize(Size size)
{
    return verticalLineImageWithSizeBgColorPatternColor(size, bgColorGreen(), patternColorGreen());
}

std::optional<Image> OXMBGPattern::crossWhiteImageWithSize(Size size)
{
    return crossImageWithSizeBgColorPatternColor(size, bgColorWhite(), patternColorWhite());
}

std::optional<Image> OXMBGPattern::crossBlackImageWithSize(Size size)
{
    return crossImageWithSizeBgColorPatternColor(size, bgColorBlack(), patternColorBlack());
}

std::optional<Image> OXMBGPattern::crossGreenImageWithSize(Size size)
{
    return crossImageWithSizeBgColorPatternColor(size, bgColorGreen(), patternColorGreen());
}
