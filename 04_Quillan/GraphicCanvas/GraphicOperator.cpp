/*
 * Applies pen positions to the operated objects. Moving and rotating add the step since the last
 * event, so each drag builds on the state the objects already have, while resizing recomputes from
 * the bounds held before the resize and the whole distance from the press. In all three, start
 * sets the reference that drag measures from and must run first. The press and release of a resize
 * also open and close the resizing state of the objects.
 */
#include "04_Quillan/GraphicCanvas/GraphicOperator.h"

#include "04_Quillan/GraphicCanvas/GestureOperator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::Point;
using platform::Rect;

void MoveOperator::start(Point point, std::uint64_t)
{
    m_startPoint = point;
    m_prevPoint = point;
}

void MoveOperator::drag(Point point, std::uint64_t)
{
    if (point == m_prevPoint)
        return;
    const Point offset(point.x - m_prevPoint.x, point.y - m_prevPoint.y);
    for (const auto& graphic : m_graphics)
        graphic->moveTo(offset);
    m_prevPoint = point;
}

RotateOperator::RotateOperator(ZAMGraphicList graphics, const ZAMGraphic& hitGraphic, std::int64_t part)
    : GraphicOperator(std::move(graphics), part), m_centerPoint(hitGraphic.bounds().midX(), hitGraphic.bounds().midY())
{
}

double RotateOperator::calcRotation(Point point)
{
    // With no angle to be had, the stored one stands, which is 0 until a first valid angle
    // arrives.
    if (const auto angle = canvasAngleOfDelta(point.x - m_centerPoint.x, point.y - m_centerPoint.y))
        m_lastDegree = *angle;
    return m_lastDegree;
}

void RotateOperator::start(Point point, std::uint64_t)
{
    m_startPoint = point;
    m_prevDegree = calcRotation(point);
}

void RotateOperator::drag(Point point, std::uint64_t)
{
    const double angle = calcRotation(point);
    // Where the angle wraps, say from 350 to 10, delta is -340, a full turn away from +20, so the
    // object ends up facing the same way.
    const double delta = angle - m_prevDegree;
    if (delta == 0.0)
        return;
    m_prevDegree = angle;
    for (const auto& graphic : m_graphics)
        graphic->setRotate(graphic->rotateDoubleValue() + delta);
}

namespace {
// The quarter a rotation in whole degrees falls in, as handle steps of 2.
int quarterSteps(long rotate)
{
    if (rotate > 45 && rotate <= 135)
        return 2;
    if (rotate > 135 && rotate <= 215)
        return 4;
    if (rotate > 215 && rotate <= 305)
        return 6;
    return 0;
}
} // namespace

std::int64_t ResizeOperator::convertPart(std::int64_t part, long rotate)
{
    const std::int64_t converted = part + quarterSteps(rotate);
    // Handles run from 1 to 8 in a ring: handle 7 at 90 degrees gives 9, which wraps to 1.
    return converted > 8 ? converted - 8 : converted;
}

std::int64_t ResizeOperator::reverseConvertPart(std::int64_t part, long rotate)
{
    const std::int64_t converted = part - quarterSteps(rotate);
    // Handle 1 at 90 degrees gives -1, which wraps back to 7.
    return converted < 1 ? converted + 8 : converted;
}

std::optional<Point> ResizeOperator::anchorPointWithPart(
    std::int64_t part, long, const ZAMGraphic::ResizePoints& points)
{
    if (part <= 0)
        part += 8;
    // A part still outside 1 to 8 has no opposite handle.
    if (part < 1 || part > 8)
        return std::nullopt;
    // The opposite handle is four further on, and the points count from 0: part 1 reads index 4,
    // part 6 reads index 1.
    return points[static_cast<std::size_t>((part + 3) % 8)];
}

Point ResizeOperator::transform(const ZAMGraphic& graphic, Point delta)
{
    // The negative angle undoes the object's turn: at 90 degrees a drag of (0, 10) becomes (10,
    // 0), a change of width.
    const double radians = -graphic.rotateDoubleValue() * std::numbers::pi / 180.0;
    return Point(delta.x * std::cos(radians) - delta.y * std::sin(radians),
        delta.x * std::sin(radians) + delta.y * std::cos(radians));
}

void ResizeOperator::resizeGraphic(ZAMGraphic& graphic, std::int64_t part, Point delta)
{
    Rect saved;
    if (!graphic.preResizingBounds(saved))
        return;
    const long rotate = graphic.rotate();
    // The pen's handle is the one seen on the screen, so each object maps it through its own
    // rotation.
    const std::int64_t own = reverseConvertPart(part, rotate);
    Point d = transform(graphic, delta);
    // A side saved as zero ignores the drag along it, and if nothing is left of the drag the
    // object stays untouched.
    if (saved.width() == 0.0)
        d.x = 0.0;
    if (saved.height() == 0.0)
        d.y = 0.0;
    if (d.x == 0.0 && d.y == 0.0)
        return;
    ZAMGraphic::ResizePoints before;
    ZAMGraphic::transformResizePointBoundsTransform(
        before, saved, ZAMGraphic::transformWithBoundsRotate(saved, static_cast<double>(rotate)));
    double width = saved.width();
    double height = saved.height();
    // Handles go clockwise from the top left, so 1, 7 and 8 lose width as x grows, and 1, 2 and 3
    // lose height as y grows.
    switch (own) {
    case 1:
        width -= d.x;
        height -= d.y;
        break;
    case 2: height -= d.y; break;
    case 3:
        width += d.x;
        height -= d.y;
        break;
    case 4: width += d.x; break;
    case 5:
        width += d.x;
        height += d.y;
        break;
    case 6: height += d.y; break;
    case 7:
        width -= d.x;
        height += d.y;
        break;
    case 8: width -= d.x; break;
    default: return;
    }
    // Dragging past the opposite side stops at 1 instead of turning the object inside out: 100 -
    // 130 gives 1.
    height = std::max(height, 1.0);
    width = std::max(width, 1.0);
    // Both sides become equal: a corner takes the larger, so 80 by 50 becomes 80 by 80, and an
    // edge handle sets the other side to its own.
    if (graphic.isFixedAspect()) {
        if (own % 2 == 1)
            width = height = std::max(width, height);
        else if (own == 2 || own == 6)
            width = height;
        else
            height = width;
    }
    Rect resized(saved.origin, platform::Size(width, height));
    ZAMGraphic::ResizePoints after;
    ZAMGraphic::transformResizePointBoundsTransform(
        after, resized, ZAMGraphic::transformWithBoundsRotate(resized, static_cast<double>(rotate)));
    const auto anchorBefore = anchorPointWithPart(own, rotate, before);
    const auto anchorAfter = anchorPointWithPart(own, rotate, after);
    if (!anchorBefore || !anchorAfter)
        return;
    // Shifts the origin so that the opposite handle stays put. Unrotated, narrowing 100 to 90 by
    // handle 1 moves handle 5 left by 10, so the origin moves right by 10.
    resized.origin =
        Point(saved.origin.x + anchorBefore->x - anchorAfter->x, saved.origin.y + anchorBefore->y - anchorAfter->y);
    if (graphic.isResizePossible(resized))
        graphic.resize(resized);
}

void ResizeOperator::start(Point point, std::uint64_t)
{
    m_startPoint = point;
    m_prevPoint = point;
    for (const auto& graphic : m_graphics)
        graphic->beginResizing();
}

void ResizeOperator::drag(Point point, std::uint64_t)
{
    if (point == m_prevPoint)
        return;
    // Measured from the press, because resizeGraphic starts from the saved bounds each time: steps
    // to 110 and 120 after a press at 100 give 10, then 20.
    const Point delta(point.x - m_startPoint.x, point.y - m_startPoint.y);
    m_prevPoint = point;
    for (const auto& graphic : m_graphics)
        resizeGraphic(*graphic, m_part, delta);
}

void ResizeOperator::end(Point point, std::uint64_t modifier)
{
    // The last position must be applied before the resizing state is closed.
    drag(point, modifier);
    for (const auto& graphic : m_graphics)
        graphic->endResizing();
}
