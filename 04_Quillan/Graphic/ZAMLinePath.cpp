/*
 * Keeps a straight line as two end points beside the base class's bounds, and creates, hit-tests,
 * draws, resizes and stores it. Creation, resizing and moving must change ends and bounds
 * together, since drawing and hit-testing use the ends while resizing works from the box. Two
 * separate snapshots of the ends serve the longer actions: one from prepareOperaion to
 * endOperation for undo, one from beginResizing to endResizing as the reference for each resize
 * step.
 */
#include "04_Quillan/Graphic/ZAMLinePath.h"

#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"

#include <QPainter>

#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Value;

void ZAMLinePath::copyInto(ZAMGraphic& copy) const
{
    ZAMGraphic::copyInto(copy);
    auto& line = static_cast<ZAMLinePath&>(copy);
    line.m_fromPoint = m_fromPoint;
    line.m_toPoint = m_toPoint;
}

Rect ZAMLinePath::calcNewBoundsBounds(Point point, const Rect& bounds)
{
    return ZAMBezierPath::calcNewBoundsBounds(point, bounds);
}

Rect ZAMLinePath::calcBoundsToPoint(Point from, Point to)
{
    return calcNewBoundsBounds(to, Rect(from, platform::Size()));
}

void ZAMLinePath::updateBounds(Point point)
{
    m_bounds = calcBoundsToPoint(m_fromPoint, point);
}

bool ZAMLinePath::pointOnLinePt1Pt2Radius(Point point, Point a, Point b, double radius)
{
    return ZAMBezierPath::pointOnLinePt1Pt2Radius(point, a, b, radius);
}

bool ZAMLinePath::hitTestLineFromRadiusDivLines(Point p, Point, double radius, std::vector<std::vector<Point>>*) const
{
    const double r = strokeWidth() / 2.0 + radius;
    const Point a = m_fromPoint, b = m_toPoint;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The cross product n is the distance from the line times the line's length, so comparing
    // squares avoids a root and a division. From (0, 0) to (10, 0) with p (5, 3), n is -30; with r
    // 3, 9 * 100 >= 900 is just a hit. For a zero-length line both sides are 0 and the first test
    // alone decides.
    const double n = dy * (p.x - a.x) - dx * (p.y - a.y);
    return pointOnLinePt1Pt2Radius(p, a, b, r) && r * r * (dx * dx + dy * dy) >= n * n;
}

int ZAMLinePath::hitTestRadius(Point point, double radius) const
{
    return hitTestTurnedBack(point, radius, radius,
        [this](Point local, double band) { return hitTestLineFromRadiusDivLines(local, local, band, nullptr); });
}

std::optional<ZAMGraphicList> ZAMLinePath::erasePrePtRadius(Point point, Point, double radius)
{
    // Only the eraser's current position is tested; the previous one is ignored.
    return removedWholeWhen(hitTestRadius(point, radius) == 12);
}

void ZAMLinePath::prepareOperaion()
{
    ZAMGraphic::prepareOperaion();
    m_preOperateFromPoint = m_fromPoint;
    m_preOperateToPoint = m_toPoint;
    m_preOperatePointExist = true;
}

std::optional<ZAMUndoRecord> ZAMLinePath::endOperation()
{
    ZAMUndoRecord record = ZAMGraphic::endOperation().value_or(ZAMUndoRecord {});
    // The record takes the ends from before the operation, and only when one of them changed. The
    // flag keeps a call without prepareOperaion from recording the reset (0, 0) points as an old
    // state.
    if (m_preOperatePointExist && (m_preOperateFromPoint != m_fromPoint || m_preOperateToPoint != m_toPoint))
        record.values[ZAMLinePath_points] =
            ZAMGraphicArchiving::archivedPoints({m_preOperateFromPoint, m_preOperateToPoint});
    m_preOperateFromPoint = Point();
    m_preOperateToPoint = Point();
    m_preOperatePointExist = false;
    if (record.empty())
        return std::nullopt;
    return record;
}

void ZAMLinePath::setProperty(const Value::Dictionary& property)
{
    if (const Value* value = ZAMGraphicArchiving::entry(property, ZAMLinePath_points)) {
        auto points = ZAMGraphicArchiving::unarchivedPoints(*value);
        // Fewer than two points, or an unreadable value, leave the present ends alone; further
        // points are ignored.
        if (points && points->size() >= 2) {
            m_fromPoint = (*points)[0];
            m_toPoint = (*points)[1];
        }
    }
    ZAMGraphic::setProperty(property);
}

Value::Dictionary ZAMLinePath::property() const
{
    Value::Dictionary property = ZAMGraphic::property();
    property[ZAMLinePath_points] = ZAMGraphicArchiving::archivedPoints({m_fromPoint, m_toPoint});
    return property;
}

void ZAMLinePath::beginCreating(Point point)
{
    m_fromPoint = point;
    m_toPoint = point;
    m_bounds = Rect(point.x, point.y, 0.0, 0.0);
}

void ZAMLinePath::dragTo(Point point)
{
    // An unmoved point needs no work, as the bounds already match; endCreating often repeats the
    // last drag position.
    if (point == m_toPoint)
        return;
    // The box is always computed afresh from the fixed first end, so it shrinks again when the
    // pointer comes back.
    updateBounds(point);
    m_toPoint = point;
}

void ZAMLinePath::dragCreating(Point point)
{
    dragTo(point);
}

void ZAMLinePath::endCreating(Point point)
{
    dragTo(point);
}

std::optional<platform::BezierPath> ZAMLinePath::bezierPathForDrawing()
{
    platform::BezierPath path;
    path.moveTo(m_fromPoint);
    path.lineTo(m_toPoint);
    path.setLineJoinStyle(platform::BezierPath::LineJoin::Round);
    path.setLineCapStyle(platform::BezierPath::LineCap::Round);
    path.setLineWidth(strokeWidth());
    return path;
}

void ZAMLinePath::draw(QPainter& painter)
{
    if (!m_strokeColor)
        return;
    const QColor colour = m_strokeColor->toQColor();
    painter.save();
    painter.setWorldTransform(transform().toQTransform(), true);
    if (m_fromPoint == m_toPoint) {
        // The stroker draws nothing for a zero-length line; its round caps make a dot.
        QPainterPath dot;
        dot.addEllipse(m_fromPoint.toQPointF(), strokeWidth() / 2.0, strokeWidth() / 2.0);
        painter.fillPath(dot, colour);
    } else {
        const auto path = bezierPathForDrawing();
        // bezierPathForDrawing returns a path in every case here, so it is dereferenced without a
        // check.
        painter.strokePath(path->toQPainterPath(), path->penWithStyle(QPen(colour)));
    }
    painter.restore();
}

void ZAMLinePath::beginResizing()
{
    ZAMGraphic::beginResizing();
    // Every resize step reads the direction of the line from these copies, not from the current
    // ends, which may coincide once the box has been squeezed flat.
    m_preResizingFromPoint = m_fromPoint;
    m_preResizingToPoint = m_toPoint;
}

void ZAMLinePath::endResizing()
{
    m_preResizingFromPoint = Point();
    m_preResizingToPoint = Point();
    ZAMGraphic::endResizing();
}

void ZAMLinePath::resize(const Rect& rect)
{
    Rect preResizing;
    // Without a resize in progress there is no reference, and nothing changes.
    if (!preResizingBounds(preResizing))
        return;
    const Rect target = flatSidesKept(rect, m_bounds);
    // Each end keeps the side of the box it had when the resize began.
    auto stretch = [](double& from, double& to, double preFrom, double preTo, double low, double high) {
        // A line that ran from x 10 to x 0, resized to a box from 0 to 20, gets from 20 and to 0,
        // so it keeps its slant.
        from = preTo > preFrom ? low : high;
        to = preTo > preFrom ? high : low;
    };
    stretch(m_fromPoint.x, m_toPoint.x, m_preResizingFromPoint.x, m_preResizingToPoint.x, target.minX(), target.maxX());
    stretch(m_fromPoint.y, m_toPoint.y, m_preResizingFromPoint.y, m_preResizingToPoint.y, target.minY(), target.maxY());
    // Comes last because flatSidesKept above needs the bounds as they were before this step.
    ZAMGraphic::resize(target);
}

bool ZAMLinePath::isResizePossible(const Rect& rect)
{
    // One side is enough, so that level and upright lines can be resized: 40 x 0 passes, 0.5 x 0.5
    // does not.
    return rect.width() >= 1.0 || rect.height() >= 1.0;
}

void ZAMLinePath::moveTo(Point offset)
{
    m_fromPoint.x += offset.x;
    m_fromPoint.y += offset.y;
    m_toPoint.x += offset.x;
    m_toPoint.y += offset.y;
    ZAMGraphic::moveTo(offset);
}

bool ZAMLinePath::isValidPastedGraphic()
{
    // The ends are stored apart from the bounds, so valid base values say nothing about them and
    // each is checked itself.
    return baseValuesAreValid(true) && isPasteablePoint(m_fromPoint) && isPasteablePoint(m_toPoint);
}
