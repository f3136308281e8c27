/*
 * Draws page backgrounds into bitmaps and returns them as images that carry their size in points.
 * The argument-free shortcuts pick a colour pair and pass it to one of five pattern methods. Each
 * of those chooses a width and a lambda that fills its lines, and gives both to framedPattern,
 * which paints the background and frame before running the lambda. framedPattern and colorImage
 * both end in drawnImage, which checks the size, makes the bitmap and runs the drawing callback.
 * The object holds just the page size and the two-screen flag, so calls can come in any order and
 * each draws afresh.
 */
#include "04_Quillan/Graphic/ZAMBGPattern.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

using platform::Color;
using platform::Image;
using platform::Size;

namespace {

// Bitmaps larger than this in either direction are not made (page sizes stop at 32767 points).
constexpr double kMaxSide = 32767.0;

Color rgb255(double red, double green, double blue)
{
    // Scales channels from 0..255 to 0..1, so 48 becomes about 0.188; the result is opaque.
    return Color::colorWithCalibratedRed(red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

// A picture of width x height points (one pixel per point) drawn by `draw` in a y-down space.
std::optional<Image> drawnImage(double width, double height, const std::function<void(QPainter&)>& draw)
{
    // The lower limits are written as negated comparisons so that a NaN side is turned down as
    // well. The upper limit also keeps the casts to int below in range.
    if (!(width >= 1.0) || !(height >= 1.0) || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    // Fractional sides round up, so 841.5 points get 842 pixels while the image returned below is
    // still given 841.5 as its size.
    QImage bitmap(
        static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its pixels cannot be allocated.
    if (bitmap.isNull())
        return std::nullopt;
    // A new QImage has uninitialised pixels, so they are cleared before anything is blended onto
    // them.
    bitmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the bitmap is moved into the result.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        draw(painter);
    }
    return Image(std::move(bitmap), Size(width, height));
}

void fill(QPainter& painter, double x, double y, double width, double height, const QColor& color)
{
    painter.fillRect(QRectF(x, y, width, height), color);
}

// How many whole times `step` goes into `length`.
long count(double length, double step)
{
    // A length of 200 with a step of 16 gives 12.5 and so 12. A length shorter than the step gives
    // 0, and loops counting with it draw nothing.
    return static_cast<long>(std::trunc(length / step));
}

} // namespace

// The pattern's lines as filled rectangles in the pattern colour, on a picture of width x height.
struct ZAMBGPattern::Lines {
    // Borrowed from drawnImage and gone when the drawing callback returns, so a Lines object must
    // not be kept.
    QPainter& painter;
    QColor color;
    double width;
    double height;

    // The leading :: is needed: inside the struct the plain name finds this member, which hides
    // the free function.
    void fill(double x, double y, double w, double h) const { ::fill(painter, x, y, w, h, color); }
};

std::optional<Image> ZAMBGPattern::framedPattern(double width, const Color& bgColor, const Color& patternColor,
    const std::function<void(const Lines&)>& drawLines) const
{
    const double height = m_pageSize.height;
    // Capturing by reference holds because drawnImage runs the callback before it returns.
    return drawnImage(width, height, [&](QPainter& painter) {
        const Lines lines {painter, patternColor.toQColor(), width, height};
        // The background, then a one-point frame inside the picture's edges, then the lines.
        fill(painter, 0, 0, width, height, bgColor.toQColor());
        // The strips lie inside the picture: at height 200 the bottom one starts at y 199. They
        // overlap in the corners, which makes no difference with an opaque colour.
        lines.fill(0, 0, width, 1);
        lines.fill(0, height - 1, width, 1);
        lines.fill(0, 0, 1, height);
        lines.fill(width - 1, 0, 1, height);
        drawLines(lines);
    });
}

ZAMBGPattern::ZAMBGPattern(Size pageSize, bool multi) : m_pageSize(pageSize), m_isMultiPage(multi)
{
}

Color ZAMBGPattern::bgColorWhite()
{
    return rgb255(255, 255, 255);
}
Color ZAMBGPattern::bgColorBlack()
{
    // Already on the 0 to 1 scale, so these values must not go through rgb255.
    return Color::colorWithCalibratedRed(0.2, 0.2, 0.2, 1.0);
}
Color ZAMBGPattern::bgColorGreen()
{
    return rgb255(5, 48, 0);
}
Color ZAMBGPattern::patternColorWhite()
{
    return rgb255(192, 192, 192);
}
Color ZAMBGPattern::patternColorBlack()
{
    return rgb255(150, 150, 150);
}
Color ZAMBGPattern::patternColorGreen()
{
    return rgb255(150, 150, 150);
}

double ZAMBGPattern::halfWidthIfMulti() const
{
    // Rounding down gives a whole pixel width: 1025 points become 512. A two-screen page less than
    // 2 points wide gives 0, which drawnImage turns down.
    return m_isMultiPage ? std::floor(m_pageSize.width / 2.0) : m_pageSize.width;
}

// The shortcuts share one signature, which lets the background chooser keep them in a table of
// member pointers.
std::optional<Image> ZAMBGPattern::graphPaperImage() const
{
    return graphPaperImageWithBGColorPatternColor(bgColorWhite(), patternColorWhite());
}
std::optional<Image> ZAMBGPattern::graphPaperBlackImage() const
{
    return graphPaperImageWithBGColorPatternColor(bgColorBlack(), patternColorBlack());
}
std::optional<Image> ZAMBGPattern::graphPaperGreenImage() const
{
    return graphPaperImageWithBGColorPatternColor(bgColorGreen(), patternColorGreen());
}
std::optional<Image> ZAMBGPattern::musicPaperImage() const
{
    return musicPaperImageWithBGColorPatternColor(bgColorWhite(), patternColorWhite());
}
std::optional<Image> ZAMBGPattern::musicPaperBlackImage() const
{
    return musicPaperImageWithBGColorPatternColor(bgColorBlack(), patternColorBlack());
}
std::optional<Image> ZAMBGPattern::musicPaperGreenImage() const
{
    return musicPaperImageWithBGColorPatternColor(bgColorGreen(), patternColorGreen());
}
std::optional<Image> ZAMBGPattern::horizontalLineWhiteImage() const
{
    return horizontalLineImageWithBGColorPatternColor(bgColorWhite(), patternColorWhite());
}
std::optional<Image> ZAMBGPattern::horizontalLineBlackImage() const
{
    return horizontalLineImageWithBGColorPatternColor(bgColorBlack(), patternColorBlack());
}
std::optional<Image> ZAMBGPattern::horizontalLineGreenImage() const
{
    return horizontalLineImageWithBGColorPatternColor(bgColorGreen(), patternColorGreen());
}
std::optional<Image> ZAMBGPattern::verticalLineWhiteImage() const
{
    return verticalLineImageWithBGColorPatternColor(bgColorWhite(), patternColorWhite());
}
std::optional<Image> ZAMBGPattern::verticalLineBlackImage() const
{
    return verticalLineImageWithBGColorPatternColor(bgColorBlack(), patternColorBlack());
}
std::optional<Image> ZAMBGPattern::verticalLineGreenImage() const
{
    return verticalLineImageWithBGColorPatternColor(bgColorGreen(), patternColorGreen());
}
std::optional<Image> ZAMBGPattern::crossWhiteImage() const
{
    return crossImageWithBGColorPatternColor(bgColorWhite(), patternColorWhite());
}
std::optional<Image> ZAMBGPattern::crossBlackImage() const
{
    return crossImageWithBGColorPatternColor(bgColorBlack(), patternColorBlack());
}
std::optional<Image> ZAMBGPattern::crossGreenImage() const
{
    return crossImageWithBGColorPatternColor(bgColorGreen(), patternColorGreen());
}

std::optional<Image> ZAMBGPattern::graphPaperImageWithBGColorPatternColor(
    const Color& bgColor, const Color& patternColor) const
{
    // Counting starts at 1 because the frame already covers position 0. At height 200 the last row
    // is the twelfth, at y 192. At width 320 the twentieth column falls at x 320, just past the
    // last pixel, and is clipped; the frame closes that edge at 319.
    return framedPattern(m_pageSize.width, bgColor, patternColor, [](const Lines& lines) {
        for (long k = 1; k <= count(lines.height, 16); ++k)
            lines.fill(0, 16.0 * k, lines.width, 1);
        for (long k = 1; k <= count(lines.width, 16); ++k)
            lines.fill(16.0 * k, 0, 1, lines.height);
    });
}

std::optional<Image> ZAMBGPattern::musicPaperImageWithBGColorPatternColor(
    const Color& bgColor, const Color& patternColor) const
{
    return framedPattern(halfWidthIfMulti(), bgColor, patternColor, [](const Lines& lines) {
        // The staff lines span the middle four fifths, their ends rounded to single precision.
        const double x = static_cast<float>(0.1 * lines.width + 1.0);
        // At width 320 a staff line starts at 33 and is 256 long, so it ends at 289.
        const double length = static_cast<float>(0.8 * lines.width);
        // One staff per whole band of 200 points, with lines at 55, 76, 97, 118 and 139 in the
        // first band and from 255 in the second. Below a height of 200 the picture has just its
        // background and frame.
        for (long staff = 0; staff < count(lines.height, 200); ++staff)
            for (int line = 0; line < 5; ++line)
                lines.fill(x, 55.0 + 200.0 * staff + 21.0 * line, length, 1);
    });
}

std::optional<Image> ZAMBGPattern::horizontalLineImageWithBGColorPatternColor(
    const Color& bgColor, const Color& patternColor) const
{
    return framedPattern(halfWidthIfMulti(), bgColor, patternColor, [](const Lines& lines) {
        for (long k = 1; k <= count(lines.height, 32); ++k)
            lines.fill(0, 32.0 * k, lines.width, 1);
    });
}

std::optional<Image> ZAMBGPattern::verticalLineImageWithBGColorPatternColor(
    const Color& bgColor, const Color& patternColor) const
{
    // The full page width keeps the spacing even across the middle: at width 1000 there are lines
    // at 480 and 512, while two copies of a half picture would start counting again at 500.
    return framedPattern(m_pageSize.width, bgColor, patternColor, [](const Lines& lines) {
        for (long k = 1; k <= count(lines.width, 32); ++k)
            lines.fill(32.0 * k, 0, 1, lines.height);
    });
}

std::optional<Image> ZAMBGPattern::crossImageWithBGColorPatternColor(
    const Color& bgColor, const Color& patternColor) const
{
    return framedPattern(m_pageSize.width, bgColor, patternColor, [](const Lines& lines) {
        // Odd rows and columns are dashed (4 points drawn, 4 left out), even ones solid; rows first.
        for (long k = 1; k <= count(lines.height, 32); ++k) {
            const double y = 32.0 * k;
            // So y 32 is dashed, y 64 solid, y 96 dashed, and the solid lines stand 64 points
            // apart.
            if (k % 2 == 1) {
                // Dashes fill whole cells of 8 points: width 100 gives 12, the last from 88 to 92,
                // and the rest stays bare.
                for (long j = 0; j < count(lines.width, 8); ++j)
                    lines.fill(8.0 * j, y, 4, 1);
            } else {
                lines.fill(0, y, lines.width, 1);
            }
        }
        for (long k = 1; k <= count(lines.width, 32); ++k) {
            const double x = 32.0 * k;
            if (k % 2 == 1) {
                for (long j = 0; j < count(lines.height, 8); ++j)
                    lines.fill(x, 8.0 * j, 1, 4);
            } else {
                lines.fill(x, 0, 1, lines.height);
            }
        }
    });
}

std::optional<Image> ZAMBGPattern::colorImage(const Color& color) const
{
    const double w = halfWidthIfMulti();
    return drawnImage(w, m_pageSize.height, [&](QPainter& painter) {
        // Source mode replaces pixels instead of blending, so the colour's own alpha ends up in
        // the picture.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        fill(painter, 0, 0, w, m_pageSize.height, color.toQColor());
    });
}
