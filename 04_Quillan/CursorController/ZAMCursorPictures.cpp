/*
 * Maps a cursor name to a picture painted on the spot with QPainter; nothing is cached, so each
 * successful lookup paints anew. The lookup folds the name to lower case, compares it with the
 * fixed names and hands what follows the shape-tool prefix to a small parser that peels off shape,
 * fill mark and colour. Each drawing function paints on its own canvas and must finish it to get
 * the picture. Callers that place a hot spot rely on where the shapes lie in their pictures, so
 * coordinates here and hot spots there change together.
 */
#include "04_Quillan/CursorController/ZAMCursorPictures.h"

#include "platform/graphics/Color.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cctype>
#include <string>

namespace {

std::string lowercase(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char outside ASCII may have.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Leaves the text untouched on a mismatch, so a caller can go on to try another prefix; on a match
// the view moves past it, "line_red.png" less "line" becoming "_red.png".
bool consumePrefix(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// A clear picture of the size, and a painter on it with antialiasing, in y-down pixels.
struct Canvas {
    explicit Canvas(int width, int height) : image(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        // A QImage made by size has undefined pixels until it is filled.
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    platform::Image finish()
    {
        // Painting ends before the image is handed on, so the picture is complete and no painter
        // is still active on it.
        painter.end();
        return platform::Image(image);
    }
    QImage image;
    QPainter painter;
};

// The arrow: its tip 10 points right of and 22 points above the lower-left corner of 24 x 32.
platform::Image arrowPicture()
{
    Canvas canvas(24, 32);
    // The first vertex is the tip, 10 below the top of a picture 32 high, hence 32 - 10 = 22 above
    // its bottom. ZAMCursorWindow passes (10, 22) as the hot spot; moving this vertex means
    // changing that too.
    const QPolygonF arrow({{10, 10}, {10, 27}, {14, 23}, {17, 30}, {19.5, 29}, {16.5, 22}, {22, 22}});
    canvas.painter.setPen(QPen(Qt::white, 1.5));
    canvas.painter.setBrush(Qt::black);
    canvas.painter.drawPolygon(arrow);
    return canvas.finish();
}

// Disc and dot share the centre (16, 16), since 4 + 24 / 2 = 13 + 6 / 2 = 16. That is the middle
// of the picture, where a hot spot falls when none is given.
platform::Image touchPicture()
{
    Canvas canvas(32, 32);
    canvas.painter.setPen(QPen(QColor(60, 60, 60, 220), 2));
    canvas.painter.setBrush(QColor(255, 255, 255, 110));
    canvas.painter.drawEllipse(QRectF(4, 4, 24, 24));
    canvas.painter.setBrush(QColor(60, 60, 60, 220));
    canvas.painter.drawEllipse(QRectF(13, 13, 6, 6));
    return canvas.finish();
}

platform::Image textPicture()
{
    Canvas canvas(16, 24);
    canvas.painter.setPen(QPen(Qt::black, 1.5));
    // The stem runs through the picture's centre (8, 12), so a centred hot spot lies on it.
    canvas.painter.drawLine(QPointF(8, 3), QPointF(8, 21));
    canvas.painter.drawLine(QPointF(4, 2), QPointF(12, 2));
    canvas.painter.drawLine(QPointF(4, 22), QPointF(12, 22));
    return canvas.finish();
}

platform::Image magnifierPicture()
{
    Canvas canvas(24, 24);
    canvas.painter.setPen(QPen(Qt::black, 2));
    canvas.painter.setBrush(QColor(255, 255, 255, 160));
    canvas.painter.drawEllipse(QRectF(3, 3, 13, 13));
    // The lens rim crosses the diagonal near (14.1, 14.1); the round cap reaches back from (15,
    // 15) and joins the handle to it.
    canvas.painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    canvas.painter.drawLine(QPointF(15, 15), QPointF(21, 21));
    return canvas.finish();
}

platform::Image handPicture(bool closed)
{
    Canvas canvas(24, 24);
    canvas.painter.setPen(QPen(Qt::black, 1.2));
    canvas.painter.setBrush(Qt::white);
    canvas.painter.drawRoundedRect(QRectF(5, 10, 14, 11), 4, 4);
    // Four fingers, stretched out or bent into the palm.
    for (int finger = 0; finger < 4; ++finger) {
        const double x = 5.5 + finger * 3.4;
        // The height below is 14 - top, so every finger ends at y = 14, inside the palm that
        // starts at 10. An open hand has its outer fingers at 4 and its inner ones at 2; a closed
        // one has all four at 8.
        const double top = closed ? 8.0 : 2.0 + (finger == 0 || finger == 3 ? 2.0 : 0.0);
        canvas.painter.drawRoundedRect(QRectF(x, top, 3, 12 - top + 2), 1.5, 1.5);
    }
    if (!closed)
        canvas.painter.drawRoundedRect(QRectF(1, 11, 6, 3), 1.5, 1.5);
    return canvas.finish();
}

// The shape-tool symbols: 24 x 24, the shape in the colour, filled or outlined.
platform::Image diagramPicture(std::string_view shape, bool filled, const platform::Color& color)
{
    Canvas canvas(24, 24);
    const QColor ink = color.toQColor();
    canvas.painter.setPen(QPen(ink, 2));
    canvas.painter.setBrush(filled ? QBrush(ink) : QBrush(Qt::NoBrush));
    if (shape == "line")
        canvas.painter.drawLine(QPointF(4, 20), QPointF(20, 4));
    else if (shape == "triangle")
        canvas.painter.drawPolygon(QPolygonF({{12, 4}, {20, 19}, {4, 19}}));
    else if (shape == "rectangle")
        canvas.painter.drawRect(QRectF(4, 6, 16, 12));
    else
        canvas.painter.drawEllipse(QRectF(4, 4, 16, 16));
    // A thin white edge keeps the symbol visible on a background of its own colour.
    canvas.painter.setPen(QPen(QColor(255, 255, 255, 140), 0.5));
    // Without this reset the ink brush of a filled symbol would flood the whole disc inside the
    // edge.
    canvas.painter.setBrush(Qt::NoBrush);
    canvas.painter.drawEllipse(QRectF(0.5, 0.5, 23, 23));
    return canvas.finish();
}

// "line", "triangle" ... with or without "_fill" and a pen colour name: "Cursor_Diaglam_%s_%s.png".
std::optional<platform::Image> diagramPictureNamed(std::string_view rest)
{
    static constexpr std::array<std::string_view, 4> kShapes {"line", "triangle", "rectangle", "circle"};
    // The order is part of the lookup: the index of the matching name is passed on as the colour
    // type, "red" giving 1.
    static constexpr std::array<std::string_view, 6> kColours {"black", "red", "blue", "green", "yellow", "white"};
    for (std::string_view shape : kShapes) {
        // Each shape starts from a fresh copy, because a partial match may already have consumed
        // the shape's name.
        std::string_view tail = rest;
        if (!consumePrefix(tail, shape) || !consumePrefix(tail, "_"))
            continue;
        // A filled line has no picture of its own.
        const bool filled = shape != "line" && consumePrefix(tail, "fill_");
        // The whole remainder must match. "triangle_fill_red.png" has shrunk to "red.png" here and
        // matches, while "line_fill_red.png" still reads "fill_red.png" and finds no colour.
        for (std::size_t i = 0; i < kColours.size(); ++i)
            if (tail == std::string(kColours[i]) + ".png")
                return diagramPicture(shape, filled, platform::Color::colorWithColorType(static_cast<long>(i)));
    }
    return std::nullopt;
}

} // namespace

std::optional<platform::Image> cursorPictureNamed(std::string_view name)
{
    const std::string lower = lowercase(name);
    if (lower == "cursor_arrow.png")
        return arrowPicture();
    if (lower == "cursor_touch.png")
        return touchPicture();
    if (lower == "cursor_text.png")
        return textPicture();
    if (lower == "cursor_magnifier.png")
        return magnifierPicture();
    // The constants are written in mixed case, so they are folded like the name they are compared
    // with.
    if (lower == lowercase(kCursorOpenHandPictureName))
        return handPicture(false);
    if (lower == lowercase(kCursorClosedHandPictureName))
        return handPicture(true);
    // This view points into the folded string, which lives until the function returns.
    std::string_view rest = lower;
    if (consumePrefix(rest, "cursor_diaglam_"))
        return diagramPictureNamed(rest);
    return std::nullopt;
}
