#pragma once

// The straight line of the shape tool: a segment from the press point to the release point,
// drawn with round ends, hit and erased by its distance from the segment's line, resized by
// stretching its end points with the bounds. Line-style texts read from files are kept and
// written back but not drawn.

#include "04_Quillan/Graphic/ZAMGraphic.h"

inline constexpr const char* ZAMLinePath_points = "ZAMLinePath_points";

class ZAMLinePath : public ZAMGraphic {
public:
    ZAMLinePath() = default;

    std::string_view className() const override { return "ZAMLinePath"; }

    // The bounds become the box of the start point and the given point.
    void updateBounds(platform::Point point);
    static bool pointOnLinePt1Pt2Radius(platform::Point point, platform::Point a, platform::Point b, double radius);
    // Within strokeWidth / 2 + radius of the line, inside the segment's box grown by as much.
    bool hitTestLineFromRadiusDivLines(platform::Point point, platform::Point from, double radius,
        std::vector<std::vector<platform::Point>>* divLines) const;
    int hitTestRadius(platform::Point point, double radius) const override;
    std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius) override;
    void prepareOperaion() override;
    std::optional<ZAMUndoRecord> endOperation() override;
    void setProperty(const platform::Value::Dictionary& property) override;
    platform::Value::Dictionary property() const override;
    void beginCreating(platform::Point point) override;
    void dragCreating(platform::Point point) override;
    void endCreating(platform::Point point) override;
    std::optional<platform::BezierPath> bezierPathForDrawing() override;
    void draw(QPainter& painter) override;
    void beginResizing() override;
    void endResizing() override;
    void resize(const platform::Rect& rect) override;
    bool isResizePossible(const platform::Rect& rect) override;
    void moveTo(platform::Point offset) override;
    bool isValidPastedGraphic() override;

    platform::Point fromPoint() const { return m_fromPoint; }
    void setFromPoint(platform::Point point) { m_fromPoint = point; }
    platform::Point toPoint() const { return m_toPoint; }
    void setToPoint(platform::Point point) { m_toPoint = point; }

    static platform::Rect calcNewBoundsBounds(platform::Point point, const platform::Rect& bounds);
    static platform::Rect calcBoundsToPoint(platform::Point from, platform::Point to);

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMLinePath>(); }
    void copyInto(ZAMGraphic& copy) const override;

private:
    void dragTo(platform::Point point);

    platform::Point m_fromPoint;
    platform::Point m_toPoint;
    bool m_preOperatePointExist = false;
    platform::Point m_preOperateFromPoint;
    platform::Point m_preOperateToPoint;
    platform::Point m_preResizingFromPoint;
    platform::Point m_preResizingToPoint;
};
