#pragma once

// The rectangle of the shape tool, dragged from one corner to the opposite one (a square with
// the keep-aspect mark); also the base of the image and text objects. Drawn filled when it has a
// fill colour; hit on a band about its outline, or anywhere inside when filled and larger than
// 10 x 10; the eraser removes it whole.

#include "04_Quillan/Graphic/ZAMDraggedShape.h"

class ZAMRectanglePath : public ZAMDraggedShape {
public:
    ZAMRectanglePath() = default;

    std::string_view className() const override { return "ZAMRectanglePath"; }

    // The box of the start point and the point, exact sizes (the outline is drawn at least 1 x 1).
    void updateBounds(platform::Point point) override;
    // The band test of the outline for a point in page coordinates (the rotation is undone here).
    bool hitTestRectangleFromRadius(platform::Point point, platform::Point from, double radius) const;
    int hitTestRadius(platform::Point point, double radius) const override;
    std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius) override;
    std::optional<platform::BezierPath> bezierPathForDrawing() override;
    void draw(QPainter& painter) override;

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMRectanglePath>(); }
};
