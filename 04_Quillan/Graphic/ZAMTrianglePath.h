#pragma once

// The isosceles triangle of the shape tool, dragged from one corner of its bounds to the
// opposite one. Its apex points to the side where the drag began (up for a drag downward) and
// keeps that direction once created. Its handles, clip and areas follow the circumscribed bounds
// that the stroked triangle with its mitre spikes may cover.

#include "04_Quillan/Graphic/ZAMDraggedShape.h"

namespace ZAMTriangleProperty {
inline constexpr const char* isUpper = "ZAMTriangleProperty.isUpper";
inline constexpr const char* isFixDirection = "ZAMTriangleProperty.isFixDirection";
} // namespace ZAMTriangleProperty

class ZAMTrianglePath : public ZAMDraggedShape {
public:
    using PointList = std::vector<platform::Point>;

    ZAMTrianglePath() = default;

    std::string_view className() const override { return "ZAMTrianglePath"; }

    // The outline for a rectangle; while the direction is not settled it is derived here from
    // where the drag began.
    platform::BezierPath bezierPathForDrawingRect(const platform::Rect& rect);
    platform::Rect calcCircumscribedBounds(double margin) const;
    platform::Rect handleBounds() const;
    static platform::BezierPath bezierPathWithPoints(const std::optional<PointList>& points);
    // The triangle offset outward (inside = false) or inward by `radius`; none inward when the
    // triangle is too small for it.
    std::optional<PointList> pointsOnInsideRadius(bool inside, double radius) const;
    bool hitTestTriangleFromRadius(platform::Point point, platform::Point from, double radius) const;
    int hitPartRadius(platform::Point point, double radius) const override;
    int hitTestRadius(platform::Point point, double radius) const override;
    std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius) override;
    void setProperty(const platform::Value::Dictionary& property) override;
    platform::Value::Dictionary property() const override;
    // As the other shapes, without the keep-aspect constraint; the end settles the direction.
    void endCreating(platform::Point point) override;
    void transformHandlePoint(HandlePoints& points) const override;
    std::optional<platform::BezierPath> bezierPathForDrawing() override;
    void draw(QPainter& painter) override;
    void moveTo(platform::Point offset) override;
    void resize(const platform::Rect& rect) override;
    platform::Rect lastDragCreatingBounds() const override;
    platform::Rect operationBounds() const override;
    platform::Rect rotateBoundsForCalcGrouping() const override;
    platform::Rect operationBoundsForCalcGrouping() const override;
    bool isGroupingResizePossible(const platform::Rect& rect) override;

    bool isUpper() const { return m_isUpper; }
    void setIsUpper(bool upper) { m_isUpper = upper; }
    bool isFixDirection() const { return m_isFixDirection; }

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMTrianglePath>(); }
    void copyInto(ZAMGraphic& copy) const override;
    bool followsFixedAspect() const override { return false; }

private:
    void deriveDirection(const platform::Rect& rect);

    bool m_isUpper = true;
    bool m_isFixDirection = false;
};
