/*
 * Draws one key of the on-screen keyboard and works out the text on it. Drawing takes two passes:
 * the bezel fills and edges the outline built from the shape's rectangles, and the title pass
 * looks up the cap for the tag and the stored modifier flags, then fits it into the largest
 * rectangle of the key. The cap is looked up again on each title drawing and not kept, so a change
 * of modifiers or layout shows as soon as the key is repainted.
 */
#include "04_Quillan/ToolBar/ZAMKeyboardButtonCell.h"

#include "platform/foundation/Locale.h"
#include "platform/graphics/Color.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <array>
#include <utility>

using platform::Color;
using platform::Rect;

// Uniting the rectangles drops the edges they share, so stroking the path of an L-shaped key
// follows its outer contour and draws no line across the inside.
QPainterPath keyShapePath(const ZAMKeyShape& shape)
{
    QPainterPath path;
    for (const Rect& rect : shape.rects) {
        if (rect.isEmpty())
            continue;
        QPainterPath part;
        part.addRect(rect.toQRectF());
        path = path.united(part);
    }
    return path;
}

ZAMKeyboardButtonCell::ZAMKeyboardButtonCell(std::shared_ptr<const platform::KeyCapTranslator> translator)
    : m_translator(std::move(translator))
{
    showsStateByChangingBackground = false;
}

std::string ZAMKeyboardButtonCell::stringForKeyCode(std::uint16_t keyCode, std::uint32_t modifierFlags) const
{
    if (modifierFlags & platform::KeyCapModifier::Function) {
        // Pairs of plain code and Fn code: with Fn, 36 becomes 76, and the search below then runs
        // for "76". A code not in the table keeps its value.
        static constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 6> kFunctionKeys {
            {{36, 76}, {51, 117}, {123, 115}, {124, 119}, {125, 121}, {126, 116}}};
        for (const auto& [from, to] : kFunctionKeys)
            if (keyCode == from) {
                keyCode = to;
                break;
            }
        // Fn is spent once the code is replaced, so the translator is asked without it, even for a
        // key that has no pair.
        modifierFlags &= ~platform::KeyCapModifier::Function;
    }
    const std::string key = std::to_string(keyCode);
    const std::string localized = platform::LocalizedStrings::main().localizedString(key);
    // A missing string comes back as the key itself, so a result equal to the key counts as not
    // found.
    if (localized != key)
        return localized;
    if (std::optional<std::string> text = stringForKeyCode_LeopardOrLater(keyCode, modifierFlags))
        return *text;
    return "?<" + key + ">";
}

std::optional<std::string> ZAMKeyboardButtonCell::stringForKeyCode_LeopardOrLater(
    std::uint16_t keyCode, std::uint32_t modifierFlags) const
{
    // An empty string is still a value: without a translator the caller shows a blank cap, and
    // "?<code>" appears only when a translator has no text for the key.
    if (!m_translator)
        return std::string();
    return m_translator->textForKeyCode(keyCode, modifierFlags);
}

void ZAMKeyboardButtonCell::drawBezelWithFrame(QImage& canvas, const Rect& frame) const
{
    if (!m_shape)
        return;
    QPainter painter(&canvas);
    const QPainterPath outline = keyShapePath(*m_shape);
    // The clip keeps the frame-wide gradient inside the outline and cuts off the outer half of the
    // strokes. The shape's rectangles are not moved by the frame, so both must be in the same
    // coordinates.
    painter.setClipPath(outline);
    const QRectF area = frame.toQRectF();
    const platform::Gradient gradient =
        m_isSelected ? platform::Gradient::highlightButtonGradient() : platform::Gradient::buttonGradient();
    // At 90 degrees: from the bottom edge up.
    painter.fillRect(area, gradient.toQLinearGradient(area.bottomLeft(), area.topLeft()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor white = Qt::white;
    const QColor darker = Color::colorWithDeviceRed(0.6, 0.6, 0.6, 1).toQColor();
    const QColor dark = Color::colorWithDeviceWhite(0.5, 1).toQColor();
    // The second stroke lies one pixel lower and is painted over the first, which leaves a
    // two-tone edge. A highlighted key swaps light and dark; the latched state changes only the
    // gradient.
    painter.strokePath(outline, QPen(highlighted ? white : darker, 1));
    painter.strokePath(outline.translated(0, 1), QPen(highlighted ? dark : white, 1));
    painter.setClipPath(outline);
    const double x = frame.minX(), y = frame.minY(), w = frame.width(), h = frame.height();
    painter.setPen(QPen(Color::colorWithDeviceWhite(125.0 / 255.0, 1).toQColor(), 1));
    painter.drawRect(QRectF(x, y + 1, w - 1, h - 1));
    if (highlighted) {
        painter.setPen(QPen(white, 1));
        painter.drawRect(QRectF(x + 1, y + 2, w - 2, h - 2));
    } else {
        painter.setPen(QPen(Color::colorWithDeviceWhite(0.7353, 1).toQColor(), 1));
        painter.drawRect(QRectF(x, y + 1, w - 2, h - 2));
        painter.setPen(QPen(white, 1));
        // Painted last, white covers the left and top of the grey rectangle. On a 40 by 30 frame
        // at the origin it runs (0,29), (0,1), (38,1), leaving grey on the right and bottom.
        const std::array<QPointF, 3> edge {QPointF(x, y + h - 1), QPointF(x, y + 1), QPointF(x + w - 2, y + 1)};
        painter.drawPolyline(edge.data(), static_cast<int>(edge.size()));
    }
}

Rect ZAMKeyboardButtonCell::capArea(const Rect& frame) const
{
    // The widest part of an outline of several rectangles (the upper part of an L-shaped Return).
    Rect area = frame;
    if (m_shape && m_shape->rects.size() > 1) {
        double largest = 0;
        for (const Rect& rect : m_shape->rects) {
            // Size is judged by area inside the frame: 50 by 20 gives 1000 and loses to 40 by 30
            // with 1200. On a tie the earlier rectangle stays, and if none meets the frame the
            // whole frame is used.
            const Rect part = rect.intersectionWith(frame);
            if (!part.isEmpty() && part.width() * part.height() > largest) {
                largest = part.width() * part.height();
                area = part;
            }
        }
    }
    return area;
}

Rect ZAMKeyboardButtonCell::drawTitleWithFrame(QImage& canvas, const Rect& frame) const
{
    const QString text = QString::fromStdString(stringForKeyCode(static_cast<std::uint16_t>(tag), m_modifierFlags));
    // The cap's font: 18 points on keys higher than 20, else 12, made smaller until the cap fits its
    // part of the key (a few points free at either side).
    QFont font = QApplication::font();
    double size = frame.height() > 20 ? 18 : 12;
    font.setPointSizeF(size);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QRectF rect = capArea(frame).toQRectF();
    const QRectF room = rect.adjusted(kCapMargin, 0, -kCapMargin, 0);
    QRectF bounding = QFontMetricsF(font).boundingRect(room, flags, text);
    // One point is taken off per round, so the size runs from 18 or 12 down to 7 at the least; a
    // cap too large even then is drawn at 7.
    while (size > kSmallestCapSize && (bounding.width() > room.width() || bounding.height() > room.height())) {
        size -= 1;
        font.setPointSizeF(size);
        bounding = QFontMetricsF(font).boundingRect(room, flags, text);
    }
    if (bounding.height() < rect.height()) {
        // Centres the cap by height: in an area 30 high, a text 20 high gets an inset of 5 above
        // and below. A text that fills the area stays at its top and is not shifted when
        // highlighted.
        const double inset = (rect.height() - bounding.height()) / 2;
        rect.adjust(0, inset, 0, -inset);
        if (highlighted)
            rect.translate(1, 1);
    }
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Color::blackColor().toQColor());
    painter.drawText(rect, flags, text);
    return Rect::fromQRectF(rect);
}
