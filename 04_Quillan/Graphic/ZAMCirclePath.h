#pragma once

// The ellipse of the shape tool, dragged from one corner of its bounds to the opposite one (a
// circle with the keep-aspect mark). Drawn filled when it has a fill colour; hit on a band about
// its outline, or anywhere inside when filled or small; the eraser removes it whole.

#include "04_Quillan/Graphic/ZAMGraphic.h"

class ZAMCirclePath : public ZAMGraphic {
public:
    ZAMCirclePath() = default;

    std::string_view className() const override { return "ZAMCirclePath"; }

    void updateBounds(platform::Point point);
    static platform::Point updatePointToFixedAspectToPoint(platform::Point start, platform::Point point);
    // Inside the oval grown by `radius`, and (unfilled and larger than 10 x 10) outside the oval
    // shrunk by it.
    bool hitTestCicleFromRadius(platform::Point point, platform::Point from, double radius) const;
    int hitTestRadius(platform::Point point, double radius) const override;
    std::optional<ZAMGraphicList> erasePrePtRadius(platform::Point point, platform::Point prePoint,
                                                   double radius) override;
    void beginCreating(platform::Point point) override;
    void dragCreating(platform::Point point) override;
    void endCreating(platform::Point point) override;
    std::optional<platform::BezierPath> bezierPathForDrawing() override;
    void draw(QPainter& painter) override;

    platform::Point fromPoint() const { return m_fromPoint; }
    platform::Point toPoint() const { return m_toPoint; }

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMCirclePath>(); }
    void copyInto(ZAMGraphic& copy) const override;

private:
    platform::Point m_fromPoint;
    platform::Point m_toPoint;
};
