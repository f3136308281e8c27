#pragma once

// A rectangle that a pen drags out on the canvas: a pen's selection rectangle, or the area it
// marks for the magnifier. It redraws the old and the new rectangle on every step.

#include "platform/graphics/Geometry.h"

#include <cstdint>

class GraphicCanvasView;
class QPainter;

class MarqueeSelector {
public:
    // The canvas is not owned and outlives the selector.
    explicit MarqueeSelector(GraphicCanvasView& view) : m_owerView(view) {}

    void start(platform::Point point, std::uint64_t modifier);
    void drag(platform::Point point, std::uint64_t modifier);
    void end(platform::Point point, std::uint64_t modifier) { drag(point, modifier); }
    // A 1-point frame in the knob colour over a fill of the selected-control colour at alpha 0.3.
    void draw(QPainter& painter) const;
    const platform::Rect& marqueeSelectionBounds() const { return m_marqueeSelectionBounds; }

private:
    platform::Point m_startPoint;
    GraphicCanvasView& m_owerView;
    platform::Rect m_marqueeSelectionBounds;
};
