// Our own drawings of the tool windows' pictures that the resources do not carry.

#include "04_Quillan/ToolBar/ZAMToolWindowPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace {

// The palette shared by the drawings below. kBar alone has an alpha below 255, so a panel filled
// with it lets a little of what lies behind show through.
const QColor kBar(52, 57, 62, 235);
const QColor kBarEdge(110, 118, 126);
const QColor kPanel(246, 247, 249);
const QColor kDark(40, 44, 48);
const QColor kDim(150, 156, 162);
const QColor kPress(86, 140, 214);

// A picture of the size drawn by the function (top-left origin, y down).
platform::Image drawn(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; whatever the callback leaves
    // untouched stays transparent.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter must let go of the bitmap before it is moved into the result.
    painter.end();
    return platform::Image(std::move(bitmap));
}

platform::Image background(int width, int height, double radius, const QColor& face)
{
    return drawn(width, height, [&](QPainter& p) {
        p.setPen(QPen(kBarEdge, 1));
        p.setBrush(face);
        // The outline is one pixel wide and centred on its path, so the half-pixel inset puts it
        // exactly on the outermost pixels: at width 320 the path runs from 0.5 to 319.5.
        p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), radius, radius);
    });
}

// A button face with a letter: pressed on a blue tile.
platform::Image letterButton(int width, int height, const QString& letter, bool pressed, const QFont& font)
{
    return drawn(width, height, [&](QPainter& p) {
        if (pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(kPress);
            p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 5, 5);
        }
        // The tile was painted with no pen, so the pen has to be set again here or the letter
        // would not show.
        p.setPen(pressed ? Qt::white : kDark);
        p.setFont(font);
        p.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, letter);
    });
}

// A colour button: an "A" over a bar of the colour, or a filled square for the background.
platform::Image colorButton(int width, int height, bool text, bool pressed, const QColor& bar = QColor(60, 60, 60))
{
    return drawn(width, height, [&](QPainter& p) {
        if (pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(kPress);
            p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 5, 5);
        }
        const QColor ink = pressed ? Qt::white : kDark;
        if (text) {
            QFont font;
            font.setPixelSize(height / 2);
            font.setBold(true);
            p.setFont(font);
            p.setPen(ink);
            // The letter's box ends just above the bar: at height 40 it spans 2 to 28 and the bar
            // starts at 28.8; at height 32 it ends at 22.8 and the bar starts at 23.04.
            p.drawText(QRectF(0, 2, width, height * 0.65), Qt::AlignCenter, QStringLiteral("A"));
            const QRectF swatch(width * 0.25, height * 0.72, width * 0.5, height * 0.12);
            p.fillRect(swatch, bar);
            // A light colour keeps an outline on the light panel.
            if (bar.lightness() > 200) {
                // Lightness is the mean of the largest and smallest channel, so white (255) gets
                // the outline while pure yellow (127) does not.
                p.setPen(QPen(kDim, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(swatch);
            }
        } else {
            p.setPen(QPen(ink, 1.5));
            p.setBrush(QColor(255, 230, 0));
            p.drawRect(QRectF(width * 0.28, height * 0.25, width * 0.44, height * 0.5));
        }
    });
}

// The mode items: whiteboard (a board), annotation (a pen over a screen), mouse (an arrow).
platform::Image modePicture(const std::string& mode, int side)
{
    return drawn(side, side, [&](QPainter& p) {
        // The shapes are laid out on a 40-unit grid and scaled with their pen: side 32 gives 0.8,
        // so the 2.2 stroke becomes 1.76. Any mode other than the first two gets the arrow.
        const double s = side / 40.0;
        p.scale(s, s);
        p.setPen(QPen(kDark, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (mode == "Whiteboard") {
            p.drawRect(QRectF(6, 8, 28, 20));
            p.drawLine(QPointF(14, 34), QPointF(20, 28));
            p.drawLine(QPointF(26, 34), QPointF(20, 28));
        } else if (mode == "Annotation") {
            p.drawRect(QRectF(5, 8, 30, 22));
            p.drawLine(QPointF(12, 24), QPointF(27, 13));
        } else {
            QPainterPath arrow;
            arrow.moveTo(13, 6);
            arrow.lineTo(13, 32);
            arrow.lineTo(19, 26);
            arrow.lineTo(24, 35);
            arrow.lineTo(28, 33);
            arrow.lineTo(23, 24);
            arrow.lineTo(31, 24);
            arrow.closeSubpath();
            p.drawPath(arrow);
        }
    });
}

// Matches whole names first, then prefixes from the more specific to the more general, and returns
// nothing for a name it doesn't know.
std::optional<platform::Image> ownDrawing(const ZAMToolBarServices& services, const std::string& name)
{
    if (name == "QuickToolBar_Background.png")
        return background(320, 188, 8, kBar);
    if (name == "QuickToolBar_Undo_Disable.png")
        return services.imageNamed("ToolBar_Undo_Disable_L.png");
    if (name == "QuickToolBar_Redo_Disable.png")
        return services.imageNamed("ToolBar_Redo_Disable_L.png");
    for (const char* mode : {"Whiteboard", "Annotation", "Mouse"})
        for (const char* letter : {"L", "S"})
            if (name == std::string("Mode_") + mode + "_" + letter + ".png")
                return modePicture(mode, letter[0] == 'L' ? 40 : 32);
    // The length test keeps the unsigned subtraction from wrapping on short names. Any name that
    // doesn't end in "_L.png" takes the small sizes.
    const bool large = name.size() > 6 && name.compare(name.size() - 6, 6, "_L.png") == 0;
    const int side = large ? 40 : 32;
    const int colorWidth = large ? 52 : 41;
    if (name.rfind("Text_Background_", 0) == 0)
        return background(large ? 577 : 460, large ? 50 : 40, 6, kPanel);
    // These names also begin with "Text_BGColor_" or "Text_Color_", so they must be tested before
    // the button prefixes at the end, which would otherwise draw them as buttons.
    if (name.rfind("Text_BGColor_Background_", 0) == 0 || name.rfind("Text_Color_Background_", 0) == 0) {
        const bool withNone = name.rfind("Text_Color_Background_", 0) == 0;
        const int width = large ? 162 : 138;
        return background(width, width - (withNone ? 0 : (large ? 49 : 41)), 6, kPanel);
    }
    if (name.rfind("Text_BGColor_NotFill_", 0) == 0)
        return drawn(large ? 146 : 122, side, [&](QPainter& p) {
            p.setPen(QPen(kDim, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(0.5, 0.5, (large ? 146 : 122) - 1, side - 1));
        });
    const bool pressed = name.find("_Press_") != std::string::npos;
    QFont font;
    font.setPixelSize(side / 2 + 2);
    const std::pair<const char*, const char*> letters[] = {
        {"Text_Bold_", "B"}, {"Text_Italic_", "I"}, {"Text_Underline_", "U"}, {"Text_Finish_", "\u2713"}};
    for (const auto& [stem, letter] : letters) {
        if (name.rfind(stem, 0) != 0)
            continue;
        QFont styled = font;
        // The style follows the first byte of the letter; the check mark's first UTF-8 byte equals
        // none of the three, so it stays plain.
        styled.setBold(letter[0] == 'B');
        styled.setItalic(letter[0] == 'I');
        styled.setUnderline(letter[0] == 'U');
        const bool finish = std::string(stem) == "Text_Finish_";
        return letterButton(side, finish ? (large ? 26 : 20) : side, QString::fromUtf8(letter), pressed, styled);
    }
    if (name.rfind("Text_BGColor_", 0) == 0)
        return colorButton(colorWidth, side, false, pressed);
    if (name.rfind("Text_Color_", 0) == 0)
        return colorButton(colorWidth, side, true, pressed);
    return std::nullopt;
}

} // namespace

// A resource of that name wins over the drawing, so adding one replaces the picture without a
// change here. Drawings aren't cached here: each call that falls through paints a new one.
std::optional<platform::Image> toolWindowPicture(const ZAMToolBarServices& services, const std::string& name)
{
    if (auto picture = services.imageNamed(name))
        return picture;
    return ownDrawing(services, name);
}

// Draws the button with the given colour in its bar, without looking for a resource. The sizes, 41
// by 32 and 52 by 40, repeat colorWidth and side in ownDrawing and must change with them, or this
// picture would differ in size from the named "Text_Color_" ones.
platform::Image textColorButtonPicture(bool small, bool pressed, const platform::Color& color)
{
    return colorButton(small ? 41 : 52, small ? 32 : 40, true, pressed, color.toQColor());
}
