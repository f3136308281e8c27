#pragma once

// The ellipse of the shape tool, dragged from one corner of its bounds to the opposite one (a
// circle with the keep-aspect mark). Drawn filled when it has a fill colour; hit on a band about
// its outline, or anywhere inside when filled or small; the eraser removes it whole.

#include "04_Quillan/Graphic/ZAMDraggedShape.h"

class ZAMCirclePath : public ZAMDraggedShape {
public:
    ZAMCirclePath() = default;

    std::string_view className() const override { return "ZAMCirclePath"; }

    // Inside the oval grown by `radius`, and (unfilled and larger than 10 x 10) outside the oval
    // shrunk by it.
    bool hitTestCicleFromRadius(platform::Point point, platform::Point from, double radius) const;
    int hitTestRadius(platform::Point point, double radius) const override;
    std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius) override;
    std::optional<platform::BezierPath> bezierPathForDrawing() override;
    void draw(QPainter& painter) override;

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMCirclePath>(); }
};
