#include "04_Quillan/GraphicCanvas/GraphicSpatialIndex.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include <algorithm>
#include <cmath>

using platform::Rect;

namespace {
// An object covering more cells than this is checked by every query instead.
constexpr std::int64_t kMaxCellsPerObject = 64;
// Half the widest pen, so a group's reach covers the strokes of its children.
constexpr double kWidestHalfStroke = ZAMVirtualHIDMouse::kZAMPenWidthTable.back() / 2.0;
constexpr double kReachSlack = 2.0;

// Whether the rectangles overlap or touch; empty rectangles count by their edges.
bool meets(const Rect& a, const Rect& b)
{
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
}
} // namespace

Rect GraphicSpatialIndex::reachOf(const ZAMGraphic& graphic)
{
    const double grow = std::max(graphic.strokeWidth() / 2.0, kWidestHalfStroke) + kReachSlack;
    return graphic.rotateBounds(std::nullopt).insetBy(-grow, -grow);
}

GraphicSpatialIndex::CellRange GraphicSpatialIndex::cellsOf(const Rect& rect)
{
    return {static_cast<std::int64_t>(std::floor(rect.minX() / kCellSize)),
        static_cast<std::int64_t>(std::floor(rect.minY() / kCellSize)),
        static_cast<std::int64_t>(std::floor(rect.maxX() / kCellSize)),
        static_cast<std::int64_t>(std::floor(rect.maxY() / kCellSize))};
}

void GraphicSpatialIndex::clear()
{
    // The index is rebuilt over much the same list after every change: the cells in use keep their memory, so a
    // rebuild neither frees nor allocates, and leaves the heap as it was for the drawing that follows. Cells left
    // empty since the last build go.
    m_reach.clear();
    std::erase_if(m_cells, [](const auto& cell) { return cell.second.empty(); });
    for (auto& [key, positions] : m_cells)
        positions.clear();
    m_large.clear();
}

void GraphicSpatialIndex::reserveFor(std::size_t count)
{
    // Objects are appended after a rebuild, one a stroke: room for them keeps the first from moving the list.
    m_reach.reserve(count + count / 8 + 16);
}

void GraphicSpatialIndex::build(std::span<const std::shared_ptr<ZAMGraphic>> graphics)
{
    clear();
    reserveFor(graphics.size());
    for (const auto& graphic : graphics)
        append(reachOf(*graphic));
}

void GraphicSpatialIndex::append(const Rect& reach)
{
    const auto position = static_cast<std::uint32_t>(m_reach.size());
    m_reach.push_back(reach);
    if (!std::isfinite(reach.minX()) || !std::isfinite(reach.minY()) || !std::isfinite(reach.maxX()) ||
        !std::isfinite(reach.maxY())) {
        m_large.push_back(position);
        return;
    }
    const CellRange cells = cellsOf(reach);
    if ((cells.maxX - cells.minX + 1) * (cells.maxY - cells.minY + 1) > kMaxCellsPerObject) {
        m_large.push_back(position);
        return;
    }
    for (std::int64_t y = cells.minY; y <= cells.maxY; ++y)
        for (std::int64_t x = cells.minX; x <= cells.maxX; ++x)
            m_cells[cellKey(x, y)].push_back(position);
}

void GraphicSpatialIndex::removeLast()
{
    if (m_reach.empty())
        return;
    // The last object has the highest position, so it ends every cell list holding it.
    const auto position = static_cast<std::uint32_t>(m_reach.size() - 1);
    const Rect reach = m_reach.back();
    m_reach.pop_back();
    if (!m_large.empty() && m_large.back() == position) {
        m_large.pop_back();
        return;
    }
    const CellRange cells = cellsOf(reach);
    for (std::int64_t y = cells.minY; y <= cells.maxY; ++y)
        for (std::int64_t x = cells.minX; x <= cells.maxX; ++x)
            if (const auto cell = m_cells.find(cellKey(x, y));
                cell != m_cells.end() && !cell->second.empty() && cell->second.back() == position)
                cell->second.pop_back();
}

std::vector<std::size_t> GraphicSpatialIndex::candidates(const Rect& rect) const
{
    std::vector<std::size_t> found;
    const auto take = [&](std::uint32_t position) {
        if (meets(m_reach[position], rect))
            found.push_back(position);
    };
    for (const std::uint32_t position : m_large)
        take(position);
    const CellRange cells = cellsOf(rect);
    if ((cells.maxX - cells.minX + 1) * (cells.maxY - cells.minY + 1) > static_cast<std::int64_t>(m_reach.size())) {
        // A query larger than the list: checking every object is cheaper than every cell.
        found.clear();
        for (std::size_t position = 0; position < m_reach.size(); ++position)
            take(static_cast<std::uint32_t>(position));
        return found;
    }
    for (std::int64_t y = cells.minY; y <= cells.maxY; ++y)
        for (std::int64_t x = cells.minX; x <= cells.maxX; ++x)
            if (const auto cell = m_cells.find(cellKey(x, y)); cell != m_cells.end())
                for (const std::uint32_t position : cell->second)
                    take(position);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}
