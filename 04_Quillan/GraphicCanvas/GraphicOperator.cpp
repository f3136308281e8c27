#include "04_Quillan/GraphicCanvas/GraphicOperator.h"

using platform::Point;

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
