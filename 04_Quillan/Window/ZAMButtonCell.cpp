/*
 * Draws buttons, check boxes and menu rows into images. ZAMCell::render makes a transparent canvas
 * and runs three steps on it, bezel, image and title, so that each paints over the one before. The
 * other cells replace whole steps or the smaller hooks these call, such as colours, margins,
 * rectangles and changedStateDrawImage. The steps read the cell's fields (enabled, highlighted,
 * state, image, title) and draw accordingly. Several steps open their own QPainter on the shared
 * canvas, so a painter must have ended before the next step or helper starts one.
 */
#include "04_Quillan/Window/ZAMButtonCell.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

QRectF toQRect(const Rect& rect)
{
    return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height());
}

// The menu's font at the size.
QFont menuFont(double size)
{
    QFont font = QApplication::font("QMenu");
    font.setPointSizeF(size);
    return font;
}

// Colours the platform's menus use.
Color selectedMenuItemColor()
{
    return Color::colorWithDeviceRed(0.22, 0.46, 0.84, 1.0);
}
Color selectedMenuItemTextColor()
{
    return Color::whiteColor();
}

// Our drawing of the menu check mark in the rectangle.
void paintCheckMark(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the mark but never gets thinner than 1.5: a width of 12 gives 2, a
    // width of 6 gives 1.5.
    painter.setPen(QPen(Qt::black, std::max(1.5, rect.width() / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // The points are fractions of the rectangle with y running down: start left of centre, dip to
    // the low point, then rise to the upper right.
    path.moveTo(rect.left() + rect.width() * 0.15, rect.top() + rect.height() * 0.55);
    path.lineTo(rect.left() + rect.width() * 0.42, rect.top() + rect.height() * 0.82);
    path.lineTo(rect.left() + rect.width() * 0.88, rect.top() + rect.height() * 0.18);
    painter.drawPath(path);
}

} // namespace

// Darkens the destination with the source placed at the offset. Source pixels that fall outside
// the destination are skipped, so negative or overhanging offsets are allowed. The destination is
// converted to premultiplied ARGB in place if needed, which changes the caller's image format.
void plusDarker(QImage& destination, const QImage& source, QPoint offset)
{
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (destination.format() != QImage::Format_ARGB32_Premultiplied)
        destination = destination.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
        const int dy = y + offset.y();
        if (dy < 0 || dy >= destination.height())
            continue;
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(destination.scanLine(dy));
        for (int x = 0; x < src.width(); ++x) {
            const int dx = x + offset.x();
            if (dx < 0 || dx >= destination.width())
                continue;
            const QRgb sp = s[x];
            const QRgb dp = d[dx];
            const int sa = qAlpha(sp);
            const int da = qAlpha(dp);
            // On premultiplied values: max(0, (sa - sc) + (da - dc) ... ) written as the darker sum.
            const int alpha = sa + da - sa * da / 255;
            // Each side's distance from its own full alpha adds up. For opaque pixels with 200 and
            // 100 this is 255 - (55 + 155) = 45; with 50 and 100 it would be -105 and is held at
            // 0. A fully transparent source leaves the destination as it was. Holding the result
            // between 0 and alpha keeps the pixel valid in premultiplied form.
            const auto channel = [&](int sc, int dc) { return std::clamp(alpha - ((sa - sc) + (da - dc)), 0, alpha); };
            d[dx] = qRgba(
                channel(qRed(sp), qRed(dp)), channel(qGreen(sp), qGreen(dp)), channel(qBlue(sp), qBlue(dp)), alpha);
        }
    }
}

// --- ZAMCell -----------------------------------------------------------------------------------------

QImage ZAMCell::render(Size size) const
{
    // Sizes round up and are at least one pixel, because a QImage without pixels cannot be painted
    // on: 79.5 by 0 gives a canvas of 80 by 1. The steps still get the unrounded frame.
    QImage canvas(std::max(1, static_cast<int>(std::ceil(size.width))),
        std::max(1, static_cast<int>(std::ceil(size.height))), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const Rect frame(0, 0, size.width, size.height);
    drawBezelWithFrame(canvas, frame);
    drawImageWithFrame(canvas, frame);
    drawTitleWithFrame(canvas, frame);
    return canvas;
}

// A plain cell has no background, so its canvas stays transparent behind the image and title.
void ZAMCell::drawBezelWithFrame(QImage&, const Rect&) const
{
}

void ZAMCell::drawCentredImage(
    QImage& canvas, const platform::Image& picture, const Rect& frame, QPainter::CompositionMode mode) const
{
    const Size size = picture.size();
    // The picture keeps its own size and starts on a whole pixel: 25 wide in a frame 40 wide gives
    // 7.5, rounded to 8. A picture larger than the frame gets a negative start and loses its
    // overhang at the canvas edges.
    const Rect rect(
        std::round(frame.midX() - size.width / 2), std::round(frame.midY() - size.height / 2), size.width, size.height);
    QPainter painter(&canvas);
    picture.drawInRect(painter, rect, mode);
}

void ZAMCell::drawImageWithFrame(QImage& canvas, const Rect& frame) const
{
    if (image && image->isValid())
        drawCentredImage(canvas, *image, frame);
}

Rect ZAMCell::drawTitleWithFrame(QImage& canvas, const Rect& frame) const
{
    if (title.empty())
        return frame;
    QPainter painter(&canvas);
    painter.setPen(enabled ? Qt::black : Color::disabledControlTextColor().toQColor());
    painter.drawText(toQRect(frame), Qt::AlignCenter, QString::fromStdString(title));
    return frame;
}

// --- Gradient buttons --------------------------------------------------------------------------------

namespace {

void drawGradientBezel(QImage& canvas, const Rect& frame, bool pressed)
{
    QPainter painter(&canvas);
    const platform::Gradient gradient =
        pressed ? platform::Gradient::highlightButtonGradient() : platform::Gradient::buttonGradient();
    // At 90 degrees: from the bottom edge up, in the flipped control from its bottom to its top.
    painter.fillRect(toQRect(frame),
        gradient.toQLinearGradient(QPointF(frame.minX(), frame.maxY()), QPointF(frame.minX(), frame.minY())));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Color::zamButtonFrameColor().toQColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the width it is given, so a frame 40 wide passes
    // 39 and its right edge lands on column 39.
    painter.drawRect(QRectF(frame.minX(), frame.minY() + 1, frame.width() - 1, frame.height() - 1));
}

} // namespace

void ZAMButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    drawGradientBezel(canvas, frame, highlighted || isOn());
}

void ZAMButtonCell::drawImageWithFrame(QImage& canvas, const Rect& frame) const
{
    // A lit, enabled cell draws its normal image first and the alternate one on top; the alternate
    // is never drawn without a valid normal image.
    if (enabled && (highlighted || isOn()) && image && image->isValid()) {
        drawCentredImage(canvas, *image, frame);
        if (alternateImage && alternateImage->isValid())
            changedStateDrawImage(canvas, *alternateImage, frame);
        return;
    }
    // The disabled picture starts at the top left corner instead of being centred, and takes the
    // normal image's size when there is one. Without a valid disabled picture the cell falls
    // through to the normal image.
    if (!enabled && disableImage && disableImage->isValid()) {
        const Size size = image ? image->size() : disableImage->size();
        QPainter painter(&canvas);
        disableImage->drawInRect(painter, Rect(0, 0, size.width, size.height), QPainter::CompositionMode_Source);
        return;
    }
    ZAMCell::drawImageWithFrame(canvas, frame);
}

void ZAMButtonCell::changedStateDrawImage(QImage& canvas, const platform::Image& picture, const Rect& frame) const
{
    // Source mode replaces what lies beneath instead of blending, so transparent parts of the
    // alternate picture do not let the normal image show through.
    drawCentredImage(canvas, picture, frame, QPainter::CompositionMode_Source);
}

void ZAMPageControlButtonCell::changedStateDrawImage(
    QImage& canvas, const platform::Image& picture, const Rect& frame) const
{
    // Blends instead of replacing, so the normal image stays visible through the transparent parts
    // of the alternate one.
    drawCentredImage(canvas, picture, frame, QPainter::CompositionMode_SourceOver);
}

void ZAMMatrixButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    drawGradientBezel(canvas, frame, highlighted || isOn());
}

void ZAMTextColorButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    QPainter painter(&canvas);
    const Color frameColor = Color::colorButtonHighlightColor();
    painter.fillRect(toQRect(frame), (highlighted || isOn() ? frameColor : Color::colorButtonColor()).toQColor());
    // A tag of -1 has no colour to show and leaves just the background.
    if (tag == -1)
        return;
    // The four-pixel border keeps the background visible around the swatch, which is how a lit
    // button shows: a frame of 24 by 24 leaves a swatch of 16 by 16.
    const Rect swatch = frame.insetBy(4, 4);
    painter.fillRect(toQRect(swatch), Color::colorWithColorType(tag).toQColor());
    if (tag == 5) {
        painter.setPen(QPen(frameColor.toQColor(), 1));
        // Half a pixel inwards puts the one-pixel line on whole pixels: a swatch from 4 to 20 gets
        // its line from 4.5 to 19.5, inside its own edge.
        painter.drawRect(QRectF(swatch.minX() + 0.5, swatch.minY() + 0.5, swatch.width() - 1, swatch.height() - 1));
    }
}

void ZAMTextColorButtonCell::drawImageWithFrame(QImage& canvas, const Rect& frame) const
{
    if (image && image->isValid())
        drawCentredImage(canvas, *image, frame);
}

// --- Check boxes -------------------------------------------------------------------------------------

Rect ZAMCheckBoxButtonCell::boxRect(const Rect& frame) const
{
    // One pixel stays free at the edge where the box sits. Right to left, a box of 14 in a frame
    // 100 wide would start at 85 and end at 99.
    const double x = rightToLeft ? frame.maxX() - kBoxSize - 1 : frame.minX() + 1;
    return Rect(x, std::round(frame.midY() - kBoxSize / 2), kBoxSize, kBoxSize);
}

void ZAMCheckBoxButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    const QRectF box = toQRect(boxRect(frame));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = highlighted ? QColor(0xd0, 0xd0, 0xd0) : QColor(Qt::white);
    // Disabled wins over highlighted, so a box that cannot be used does not react to a press.
    painter.setBrush(enabled ? fill : QColor(0xf0, 0xf0, 0xf0));
    painter.setPen(QPen(Color::zamButtonFrameColor().toQColor(), 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (state == 1)
        paintCheckMark(painter, box.adjusted(2, 2, -2, -2));
}

Rect ZAMCheckBoxButtonCell::drawTitleWithFrame(QImage& canvas, const Rect& frame) const
{
    // The same one-pixel margin and box size as in boxRect, plus the gap; change them together or
    // the title runs into the box. With a box of 14 and a gap of 4 the indent is 19, leaving 81 of
    // a width of 100.
    const double indent = kBoxSize + 1 + kTitleGap;
    const Rect rect(
        rightToLeft ? frame.minX() : frame.minX() + indent, frame.minY(), frame.width() - indent, frame.height());
    // Even an empty title returns the indented rectangle, where ZAMCell returns the whole frame.
    if (title.empty())
        return rect;
    QPainter painter(&canvas);
    painter.setPen(enabled ? Qt::black : Color::disabledControlTextColor().toQColor());
    const Qt::Alignment horizontal = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(toQRect(rect), horizontal | Qt::AlignVCenter, QString::fromStdString(title));
    return rect;
}

// --- Menu rows ---------------------------------------------------------------------------------------

QFont ZAMMenuButtonCell::attributesFont() const
{
    return menuFont(smallControlSize ? 11 : 14);
}

Color ZAMMenuButtonCell::backgroundColor() const
{
    // A disabled row keeps its plain background under the pointer.
    return m_isMouseEntered && enabled ? selectedMenuItemColor() : Color::whiteColor();
}

Color ZAMMenuButtonCell::titleColor() const
{
    if (!enabled)
        return Color::disabledControlTextColor();
    return m_isMouseEntered ? selectedMenuItemTextColor() : Color::blackColor();
}

Rect ZAMMenuButtonCell::checkMarkRect(const Rect& frame) const
{
    // (x, -7, 10, 10) flipped about y = 5 in the control: (x, 7, 10, 10).
    const double x = rightToLeft ? frame.width() - 12 : 2;
    // Two pixels stay free at either edge: in a right-to-left row 200 wide the mark runs from 188
    // to 198.
    return Rect(x, 7, kCheckMarkSize, kCheckMarkSize);
}

void ZAMMenuButtonCell::drawCheckMark(QImage& canvas, const Rect& rect) const
{
    QPainter painter(&canvas);
    paintCheckMark(painter, toQRect(rect));
}

void ZAMMenuButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    {
        // The braces end this painter before drawCheckMark opens its own, as an image takes only
        // one active painter at a time.
        QPainter painter(&canvas);
        painter.fillRect(toQRect(frame), backgroundColor().toQColor());
    }
    if (state == 1)
        drawCheckMark(canvas, checkMarkRect(frame));
}

void ZAMMenuButtonCell::drawTitleInRect(QImage& canvas, const Rect& rect, const QFont& font) const
{
    QPainter painter(&canvas);
    painter.setClipRect(toQRect(rect));
    // A title longer than its row is drawn smaller, so that it shows whole.
    const QString text = QString::fromStdString(title);
    QFont fitting = font;
    // Shrinks by one point at a time until the text fits: a 14-point title that fits at 12 is
    // measured at 14, 13 and 12. The size stops at kSmallestTitleSize, and a title still too wide
    // there is cut by the clip rectangle.
    for (double size = font.pointSizeF();
         size > kSmallestTitleSize && QFontMetricsF(fitting).horizontalAdvance(text) > rect.width();) {
        size = std::max(kSmallestTitleSize, size - 1);
        fitting.setPointSizeF(size);
    }
    painter.setFont(fitting);
    painter.setPen(titleColor().toQColor());
    const Qt::Alignment horizontal = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(toQRect(rect), horizontal | Qt::AlignVCenter, text);
}

Rect ZAMMenuButtonCell::drawTitleWithFrame(QImage& canvas, const Rect& frame) const
{
    // The margin comes off both sides, so 15 leaves 170 of a row 200 wide. Adding 2 above and
    // below keeps the vertical centre where it was.
    const Rect rect(
        frame.minX() + titleMargin(), frame.minY() - 2, frame.width() - 2 * titleMargin(), frame.height() + 4);
    drawTitleInRect(canvas, rect, attributesFont());
    return frame;
}

Rect ZAMRecentFileMenuButtonCell::checkMarkRect(const Rect&) const
{
    return Rect(2, 7, kCheckMarkSize, kCheckMarkSize);
}

Color ZAMRecentFileMenuButtonCell::backgroundColor() const
{
    return isMouseEntered() && enabled ? Color::menuHighlightColor() : Color::menuNormalColor();
}

Color ZAMRecentFileMenuButtonCell::titleColor() const
{
    // The text keeps its colour under the pointer; in these rows only the background answers it.
    return enabled ? Color::menuTextColor() : Color::disabledControlTextColor();
}

double ZAMSubPanelMenuButtonCell::titleLeftMargin() const
{
    // The title starts after the image and its gap: a margin of 10, an image of 24 and a gap of 6
    // give 40.
    return leftMargin() + imageWidth() + titleGap();
}

QFont ZAMSubPanelMenuButtonCell::attributesFont() const
{
    return menuFont(16);
}

Rect ZAMSubPanelMenuButtonCell::checkMarkRect(const Rect&) const
{
    const Size size = checkedImageSize();
    return Rect(0, 0, size.width, size.height);
}

Rect ZAMSubPanelMenuButtonCell::imageRect() const
{
    // Without an image the rectangle has no size but keeps its offset, so it can be asked for at
    // any time.
    const Size size = image ? image->size() : Size();
    return Rect(imageOffsetX(), imageOffsetY(), size.width, size.height);
}

void ZAMSubPanelMenuButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    {
        QPainter painter(&canvas);
        painter.fillRect(toQRect(frame), backgroundColor().toQColor());
    }
    if (state == 1)
        drawCheckMark(canvas, checkMarkRect(frame));
}

void ZAMSubPanelMenuButtonCell::drawImageWithFrame(QImage& canvas, const Rect&) const
{
    if (image && image->isValid())
        internalDrawImage(canvas, *image, imageRect());
}

void ZAMSubPanelMenuButtonCell::internalDrawImage(
    QImage& canvas, const platform::Image& picture, const Rect& rect) const
{
    // An unlit row draws its picture directly. A lit one darkens the canvas with it instead, which
    // takes the detour through an image of its own because plusDarker copies pixel for pixel and
    // cannot scale.
    if (!(highlighted || isOn())) {
        QPainter painter(&canvas);
        picture.drawInRect(painter, rect);
        return;
    }
    QImage scaled(std::max(1, static_cast<int>(std::ceil(rect.width()))),
        std::max(1, static_cast<int>(std::ceil(rect.height()))), QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    {
        // This painter has to end before plusDarker reads the pixels.
        QPainter painter(&scaled);
        picture.drawInRect(painter, Rect(0, 0, rect.width(), rect.height()));
    }
    // plusDarker works on whole pixels, so the position is rounded to the nearest: 20.5 becomes
    // 21.
    plusDarker(
        canvas, scaled, QPoint(static_cast<int>(std::lround(rect.minX())), static_cast<int>(std::lround(rect.minY()))));
}

Rect ZAMSubPanelMenuButtonCell::drawTitleWithFrame(QImage& canvas, const Rect& frame) const
{
    const double left = titleLeftMargin();
    // Left and right differ here, unlike in the plain menu row: 40 on the left and 10 on the right
    // leave 150 of a width of 200.
    const Rect rect(
        frame.minX() + left, frame.minY() - 2, frame.width() - (left + titleRightMargin()), frame.height() + 4);
    drawTitleInRect(canvas, rect, attributesFont());
    return frame;
}

Rect ZAMCaptureMenuButtonCell::imageRect() const
{
    // A fixed place for the picture, whatever its own size; the unlit and the lit drawing both use
    // this rectangle.
    return Rect(20, 0, 40, 40);
}

Rect ZAMModeMenuButtonCell::separatorRect() const
{
    // The line takes the last column of the square at the row's left: column 31 of 32 in a small
    // row, column 39 of 40 otherwise.
    return small ? Rect(31, 0, 1, 32) : Rect(39, 0, 1, 40);
}

void ZAMModeMenuButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    ZAMSubPanelMenuButtonCell::drawBezelWithFrame(canvas, frame);
    // Opened only after the base drawing has ended its painters. The line lies over the background
    // and check mark, while the image and title come later and can cover it.
    QPainter painter(&canvas);
    painter.fillRect(toQRect(separatorRect()), Color::menuSparatorColor().toQColor());
}
