#pragma once

// The free-hand stroke left by a pen, a finger or the mouse. While the user drags it collects the
// input points and smooths the line by inserting points of cubic curves between them, one segment
// behind the newest point; it is drawn as a polyline through all its points. An eraser cuts it
// into the pieces that lie outside the eraser circle.
//
// The points lie in the object's unrotated space; the rotation is applied through `transform`.
// The drawing path is built on first use and kept until the points change.

#include "04_Quillan/Graphic/ZAMGraphic.h"

#include <QPainterPath>

#include <memory>

namespace ZAMBezierPathProperty {
inline constexpr const char* points = "ZAMBezierPathProperty.points";
inline constexpr const char* originalPoints = "ZAMBezierPathProperty.originalPoints";
inline constexpr const char* originalBounds = "ZAMBezierPathProperty.originalBounds";
} // namespace ZAMBezierPathProperty

class ZAMBezierPath : public ZAMGraphic {
public:
    using PointList = std::vector<platform::Point>;

    ZAMBezierPath() = default;

    std::string_view className() const override { return "ZAMBezierPath"; }

    // A copy of this stroke (same style, selection mark, whole-degree rotation) carrying the
    // given points, replayed as a creation without curve points; with at most one point the
    // copy keeps all of this stroke's points.
    std::shared_ptr<ZAMBezierPath> cloneWithNewPoint(const PointList& points) const;
    // Takes the points (at least two, none equal to the one before it) as a finished creation replayed
    // without curve points: the same points, bounds, original points and bounds and last drag bounds.
    void setCreatedPoints(PointList points);
    // Takes points read from a file (at least one, repeats allowed) as their archived lists would give them:
    // the same points as the original points, the bounds of the points as the bounds.
    void setReadPoints(PointList points);
    void updateBounds(platform::Point point);
    // The point lies in the box of a and b grown by radius, edges included.
    static bool pointOnLinePt1Pt2Radius(platform::Point point, platform::Point a, platform::Point b, double radius);
    // Whether the circle of strokeWidth / 2 + radius about the point touches a segment; with
    // `divLines`, the pieces of the stroke outside the circle are collected there.
    bool hitTestBezierFromRadiusDivLines(
        platform::Point point, platform::Point from, double radius, std::vector<PointList>* divLines) const;
    void removeCachePath();
    void createCachePath();
    void setLastDragCreatingBoundsAfterPoint(platform::Point point, platform::Point afterPoint);

    int hitTestRadius(platform::Point point, double radius) const override;
    // As for any object, from the drawing path's points carried one by one: a long stroke builds no path for it.
    bool containPathPointInRectTransform(
        const platform::Rect& rect, const platform::AffineTransform& transform) override;
    std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius) override;
    void prepareOperaion() override;
    std::optional<ZAMUndoRecord> endOperation() override;
    void setProperty(const platform::Value::Dictionary& property) override;
    platform::Value::Dictionary property() const override;

    // Inserts the cubic p1, c1, c2, p2 flattened into |p2 - p1| / 10 steps before `insertIndex`.
    static void addBezierPointInsertIndexP1C1C2P2(PointList& points, std::size_t insertIndex, platform::Point p1,
        platform::Point c1, platform::Point c2, platform::Point p2);
    // The smoothing step for the three newest points; answers the next control point.
    static platform::Point addBezierPointControlPt(PointList& points, platform::Point controlPoint);

    void beginCreating(platform::Point point) override;
    void dragCreating(platform::Point point) override;
    void endCreating(platform::Point point) override;
    std::optional<platform::BezierPath> bezierPathForDrawing() override;
    // A stroke of more points than kLongStrokePoints (a polyline of another program's file, never a pen's) keeps no
    // drawing cache: its outline and the rasterizer's copies of it would take hundreds of MiB. It is drawn in
    // pieces of kDrawingPiecePoints lines, each outlined, filled and let go; translucent ink through a layer of the
    // pixels it covers, or whole where no such layer can be had (a printer, a composition other than over).
    static constexpr std::size_t kLongStrokePoints = std::size_t {1} << 16;
    static constexpr std::size_t kDrawingPiecePoints = std::size_t {1} << 13;
    void draw(QPainter& painter) override;
    // The drawing cache: the outline (about 24 KB for a short stroke) and the drawing path (a few KB), both
    // rebuilt from the points when next needed.
    bool hasDrawingCache() const override { return m_cacheOutline.has_value() || m_cachePath != nullptr; }
    void releaseDrawingCache() override { removeCachePath(); }
    void resize(const platform::Rect& rect) override;
    bool isResizePossible(const platform::Rect& rect) override;
    void moveTo(platform::Point offset) override;
    platform::Rect lastDragCreatingBounds() const override;
    bool isValidPastedGraphic() override;
    // The drawing path carries the width, so a new width drops it.
    void setStrokeWidth(double width) override;

    const PointList& points() const { return m_points; }
    void setPoints(PointList points);
    // The points that a resize scales from; none before the first creation or archive.
    const PointList* originalPoints() const;
    const platform::Rect& originalBounds() const { return m_originalBounds; }

    static platform::Rect calcNewBoundsBounds(platform::Point point, const platform::Rect& bounds);
    static platform::Rect calcBounds(const PointList& points);

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMBezierPath>(); }
    void copyInto(ZAMGraphic& copy) const override;

private:
    bool isLongStroke() const { return m_points.size() > kLongStrokePoints; }
    // The drawing path of the points; none without points.
    std::optional<platform::BezierPath> drawingPath() const;
    // An empty path of the drawing style: this stroke's width, round joins and caps.
    platform::BezierPath styledDrawingPath() const;
    // Draws this long stroke in pieces; answers false, having drawn nothing, where it is to be drawn whole.
    bool drawPieces(QPainter& painter) const;
    void drawPiecesInColor(QPainter& painter, const QColor& color) const;
    // The cached path, built when missing.
    const platform::BezierPath* cachePath();
    // The cached area that the stroked path covers, built when missing or coarser than the painter's fineness
    // (outlineFinenessOf) asks; none without points.
    const QPainterPath* cacheOutline(std::int8_t fineness);
    void appendCreatingPoint(platform::Point point, bool lastPoint);
    // Strokes only the segments of the path that come near the rectangle (unrotated space).
    void strokePathNear(
        QPainter& painter, const platform::BezierPath& path, const QRectF& area, std::int8_t fineness) const;
    // Gives the original points a copy of their own before the points change.
    void detachOriginalPoints();

    PointList m_points;
    std::optional<PointList> m_preOperatePoints;
    // Held apart: most strokes of a large document are never drawn, and the path is 150 bytes.
    std::unique_ptr<platform::BezierPath> m_cachePath;
    std::optional<QPainterPath> m_cacheOutline;
    platform::Rect m_lastDragCreatingBounds;
    std::optional<PointList> m_originalPoints;
    // The original points are the points (and m_originalPoints is empty) until the points change:
    // a finished or read stroke keeps one list, not two.
    bool m_originalPointsArePoints = false;
    platform::Rect m_originalBounds;
    platform::Point m_tmpContolPt;
    bool m_avoidAddCurvePt = false;
    // How fine the cached outline is: its round parts fit a device of 2^m_cacheOutlineFineness pixels a unit.
    std::int8_t m_cacheOutlineFineness = 0;
    // Between beginCreating and endCreating: the points change on every drag step.
    bool m_creating = false;
};

// A stroke of the preset pens: behaves exactly like ZAMBezierPath and keeps its own class name
// in property and pasteboard records.
class ZAMPresetPenBezierPath : public ZAMBezierPath {
public:
    std::string_view className() const override { return "ZAMPresetPenBezierPath"; }

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMPresetPenBezierPath>(); }
};
