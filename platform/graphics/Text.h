#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <QFont>
#include <QString>

#include <optional>

class QPainter;
class QPaintDevice;

namespace platform {

// The attributes of plain drawn text: a font (none: the label font of size 10) and a colour.
// Rich text comes with the attributed-string type.
struct TextAttributes {
    std::optional<QFont> font;
    Color foregroundColor = Color::blackColor();
};

// The system's label font at the given size.
QFont labelFontOfSize(double size);

// The height of one line of `font` as the vertical alignment uses it: the font's size plus its
// descent below the baseline (the size minus the negative descender), both in the units of the
// device the text is drawn on (on a 72 dpi device, points). A null device measures at 72 dpi.
double lineHeightForFont(const QFont& font, const QPaintDevice* device);

// The rectangle moved down for vertical alignment of one line: 1 centres the line
// (y + (height - lineHeight) / 2), 2 puts it at the bottom (y + height - lineHeight), any
// other value leaves the rectangle. The size never changes.
Rect verticallyAlignedRect(const Rect& rect, double lineHeight, int verticalAlignment);

// Draws the text in the rectangle, wrapped at its width and clipped to it, after moving the
// rectangle by verticallyAlignedRect for the attributes' font.
void drawInRectWithAttributesVerticalAlignment(
    QPainter& painter, const QString& text, const Rect& rect, const TextAttributes& attributes, int verticalAlignment);

} // namespace platform
