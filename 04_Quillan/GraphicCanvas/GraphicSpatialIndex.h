#pragma once

// A grid over the objects of one list, for erasing and hit tests on pages with thousands of
// objects: a query answers the positions of the objects whose reach meets a rectangle, in list
// order, so callers walk the candidates exactly as they would walk the whole list. An object's
// reach is its turned bounds grown by half its stroke width and the widest pen's half width, so
// the eraser and the body test never touch an object outside it. The index does not follow
// changes: the owner rebuilds it whenever the list or the objects' bounds change. Main thread only.

#include "04_Quillan/Graphic/ZAMGraphic.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class GraphicSpatialIndex {
public:
    // The side of a grid cell, in page units.
    static constexpr double kCellSize = 128.0;

    void build(std::span<const std::shared_ptr<ZAMGraphic>> graphics);
    // Adds the rectangle of an object appended to the list.
    void append(const platform::Rect& rect);
    // Forgets the last object of the list.
    void removeLast();
    void clear();
    // Makes room for this many objects and some more.
    void reserveFor(std::size_t count);
    // Positions in the built list, ascending, of the objects whose reach meets the rectangle.
    std::vector<std::size_t> candidates(const platform::Rect& rect) const;
    std::size_t size() const { return m_reach.size(); }
    // The rectangle the object at the position entered with.
    const platform::Rect& rectAt(std::size_t position) const { return m_reach[position]; }

    // The rectangle outside which the eraser and the body test leave the object alone.
    static platform::Rect reachOf(const ZAMGraphic& graphic);

private:
    struct CellRange {
        std::int64_t minX, minY, maxX, maxY;
    };
    static CellRange cellsOf(const platform::Rect& rect);
    static std::int64_t cellKey(std::int64_t x, std::int64_t y) { return (x << 32) ^ (y & 0xffffffff); }

    std::vector<platform::Rect> m_reach;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> m_cells;
    // Objects covering too many cells to enter each one: every query checks them.
    std::vector<std::uint32_t> m_large;
};
