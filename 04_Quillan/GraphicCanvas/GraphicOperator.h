#pragma once

// The operators that follow a selecting pen while it drags: moving, resizing and rotating the
// operated objects (shared with the page). Each lives from the selection press that makes it to
// the pen's release. Geometry in canvas coordinates (y down).

#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>

class GraphicOperator {
public:
    // initWithGraphics:hitGraphic:hitPart: - a copy of the list.
    GraphicOperator(ZAMGraphicList graphics, std::int64_t part) : m_graphics(std::move(graphics)), m_part(part) {}
    virtual ~GraphicOperator() = default;
    GraphicOperator(const GraphicOperator&) = delete;
    GraphicOperator& operator=(const GraphicOperator&) = delete;

    virtual void start(platform::Point point, std::uint64_t modifier) = 0;
    virtual void drag(platform::Point point, std::uint64_t modifier) = 0;
    virtual void end(platform::Point point, std::uint64_t modifier) { drag(point, modifier); }
    const ZAMGraphicList& childGraphics() const { return m_graphics; }
    void setChildGraphics(const ZAMGraphicList& graphics) { m_graphics = graphics; }
    std::int64_t part() const { return m_part; }

protected:
    ZAMGraphicList m_graphics;
    platform::Point m_startPoint;
    std::int64_t m_part = 0;
};

class MoveOperator : public GraphicOperator {
public:
    MoveOperator(ZAMGraphicList graphics, std::int64_t part) : GraphicOperator(std::move(graphics), part) {}
    void start(platform::Point point, std::uint64_t modifier) override;
    void drag(platform::Point point, std::uint64_t modifier) override;

private:
    platform::Point m_prevPoint;
};
