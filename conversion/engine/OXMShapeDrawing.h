#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QPen>

// The outline of a shape picture: width, dash lengths ("a,b,..." in points, empty for a solid line), the
// join of its corners and its colour (none: black).
struct OXMShapeStroke {
    double width = 1.0;
    std::string dashes;
    Qt::PenJoinStyle join = Qt::SvgMiterJoin;
    std::optional<QColor> color;
};

// The colour of "#RRGGBB" with the opacity text (1 when it is not a plain decimal number); none for a
// colour text of any other form.
std::optional<QColor> OXMShapeColor(const std::string& color, const std::string& opacity);

// The pen of the outline: butt caps; mitred corners are cut off beyond ten times the width.
QPen OXMShapePen(const OXMShapeStroke& stroke);
