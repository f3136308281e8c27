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
    // A copy of the list, and the part of the object that was hit.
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

class RotateOperator : public GraphicOperator {
public:
    // The centre is the centre of the hit object's unrotated bounds.
    RotateOperator(ZAMGraphicList graphics, const ZAMGraphic& hitGraphic, std::int64_t part);
    void start(platform::Point point, std::uint64_t modifier) override;
    void drag(platform::Point point, std::uint64_t modifier) override;
    // The angle of the point about the centre, 0 up and clockwise on the flipped canvas; a point
    // on the centre keeps the last valid angle.
    double calcRotation(platform::Point point);

private:
    platform::Point m_centerPoint;
    double m_prevDegree = 0.0;
    double m_lastDegree = 0.0;
};

class ResizeOperator : public GraphicOperator {
public:
    // `part` is the handle as seen on the screen.
    ResizeOperator(ZAMGraphicList graphics, std::int64_t part) : GraphicOperator(std::move(graphics), part) {}
    void start(platform::Point point, std::uint64_t modifier) override;
    void drag(platform::Point point, std::uint64_t modifier) override;
    void end(platform::Point point, std::uint64_t modifier) override;

    // From the object's own handle to the handle seen on the screen at the rotation, and back.
    static std::int64_t convertPart(std::int64_t part, long rotate);
    static std::int64_t reverseConvertPart(std::int64_t part, long rotate);
    // The opposite handle's point; none for a part outside 1 to 8.
    static std::optional<platform::Point> anchorPointWithPart(
        std::int64_t part, long rotate, const ZAMGraphic::ResizePoints& points);
    // The delta in the object's unrotated frame.
    static platform::Point transform(const ZAMGraphic& graphic, platform::Point delta);
    static void resizeGraphic(ZAMGraphic& graphic, std::int64_t part, platform::Point delta);

private:
    platform::Point m_prevPoint;
};
