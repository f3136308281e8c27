/*
 * Turns the movement of two contacts into a resize or a rotation of a fixed set of graphics. The
 * start calls store up to two contacts by identifier and, when the second arrives, the reference
 * length and angle. Each later drag updates the current positions, decides the kind if it is still
 * open and applies it, and end closes the resizing that drag began. Changes are computed from the
 * bounds or rotation each graphic reports from before the gesture, not added to the previous
 * drag's result.
 */
#include "04_Quillan/GraphicCanvas/GestureOperator.h"

#include "04_Quillan/App/QuillanTuning.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Graphic/ZAMText.h"

#include <cmath>
#include <numbers>

using platform::Point;
using platform::Rect;

std::optional<double> canvasAngleOfDelta(double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return std::nullopt;
    // The acute angle from the horizontal; for dx = 0 the division gives infinity and atan gives
    // 90. The quadrant is chosen below: (5, -5) gives 90 - 45 = 45, (5, 5) gives 135, and straight
    // up, (0, -5), gives 270 + 90 = 360, not 0.
    const double a = std::atan(std::fabs(dy) / std::fabs(dx)) * 180.0 / std::numbers::pi;
    if (dx > 0.0)
        return dy <= 0.0 ? 90.0 - a : 90.0 + a;
    return dy > 0.0 ? 270.0 - a : 270.0 + a;
}

double GestureOperator::calcPointsLength(Point p, Point q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

double GestureOperator::calcRotation(Point p, Point q)
{
    if (const auto angle = canvasAngleOfDelta(p.x - q.x, p.y - q.y))
        m_lastDegree = *angle;
    return m_lastDegree;
}

std::pair<Point, Point> GestureOperator::currentPair() const
{
    // The map is ordered by identifier, so p and q keep the same order as in start; swapping them
    // would turn the measured direction by 180 degrees. Needs two contacts.
    const auto first = m_prevPoints.begin();
    const auto second = std::next(first);
    return {m_currentPoints.at(first->first), m_currentPoints.at(second->first)};
}

void GestureOperator::start(Point point, const ZAMVirtualHIDMouse& pen, std::uint64_t)
{
    if (m_prevPoints.size() >= 2)
        return;
    m_prevPoints[pen.identifierValue()] = point;
    m_currentPoints[pen.identifierValue()] = point;
    if (m_prevPoints.size() == 2) {
        const Point p = m_prevPoints.begin()->second;
        const Point q = std::next(m_prevPoints.begin())->second;
        m_prevLength = calcPointsLength(p, q);
        m_prevDegree = calcRotation(p, q);
    }
}

void GestureOperator::drag(Point point, const ZAMVirtualHIDMouse& pen, std::uint64_t)
{
    const std::int64_t key = pen.identifierValue();
    if (m_prevPoints.size() == 1) {
        // The reference follows the single finger until the second one joins.
        if (m_prevPoints.contains(key)) {
            m_prevPoints[key] = point;
            m_currentPoints[key] = point;
        }
        return;
    }
    if (!m_prevPoints.contains(key))
        return;
    m_currentPoints[key] = point;
    // beginResizing runs once, before the first resize. The drag that passes the threshold is
    // applied with its full change.
    if (m_gestureType == Undecided) {
        m_gestureType = judgmentGestureType();
        if (m_gestureType == Resize)
            for (const auto& graphic : m_graphics)
                graphic->beginResizing();
    }
    if (m_gestureType == Rotate)
        gestureRotate();
    else if (m_gestureType == Resize)
        gestureResize();
}

void GestureOperator::end(Point, const ZAMVirtualHIDMouse&, std::uint64_t)
{
    if (m_gestureType == Resize)
        for (const auto& graphic : m_graphics)
            graphic->endResizing();
}

std::int32_t GestureOperator::judgmentGestureType()
{
    const auto [p, q] = currentPair();
    // Length is tested first, so a drag passing both thresholds resizes.
    if (std::fabs(calcPointsLength(p, q) - m_prevLength) > GestureOperatorThresholdResizeLength.load())
        return Resize;
    if (std::fabs(calcRotation(p, q) - m_prevDegree) > GestureOperatorThresholdRotateAngle.load())
        return Rotate;
    return Undecided;
}

void GestureOperator::gestureResize()
{
    const auto [p, q] = currentPair();
    const double e = calcPointsLength(p, q) - m_prevLength;
    for (const auto& graphic : m_graphics) {
        Rect saved;
        if (dynamic_cast<const ZAMText*>(graphic.get()) || !graphic->preResizingBounds(saved))
            continue;
        // Half of the change goes to each side: with e = 20, a 50 x 40 box at (10, 10) becomes 70
        // x 60 at (0, 0), still centred on (35, 30).
        Rect rect(saved.origin.x - e / 2.0, saved.origin.y - e / 2.0, saved.width() + e, saved.height() + e);
        rect.size.width = std::max(rect.size.width, 1.0);
        rect.size.height = std::max(rect.size.height, 1.0);
        if (graphic->isResizePossible(rect))
            graphic->resize(rect);
    }
}

void GestureOperator::gestureRotate()
{
    const auto [p, q] = currentPair();
    const double d = calcRotation(p, q) - m_prevDegree;
    for (const auto& graphic : m_graphics) {
        double saved = 0.0;
        if (graphic->preOperateRotateValue(saved))
            graphic->setRotate(saved + d);
    }
}
