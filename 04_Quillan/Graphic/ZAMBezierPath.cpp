#include "04_Quillan/Graphic/ZAMBezierPath.h"

#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"

#include "platform/graphics/StrokeOutline.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

bool pointsArePasteable(const std::vector<Point>& points)
{
    return points.size() <= ZAMGraphic::kMaxPastedPoints &&
        std::all_of(points.begin(), points.end(), [](Point point) { return ZAMBezierPath::isPasteablePoint(point); });
}

// The outline's round parts stay within this of the circle on the device: a 64th of a pixel, below what 256
// levels of edge coverage show.
constexpr double kOutlineTolerance = 1.0 / 64.0;

// How many times finer than a page unit the painter draws, as a power of two rounded up: 0 at one pixel a unit,
// 1 up to two pixels a unit, -1 down to half a pixel.
std::int8_t outlineFinenessOf(const QPainter& painter)
{
    const QTransform turn = painter.combinedTransform();
    const double scale = std::sqrt(std::abs(turn.m11() * turn.m22() - turn.m12() * turn.m21()));
    if (!(scale > 0.0) || !std::isfinite(scale))
        return 0;
    return static_cast<std::int8_t>(std::clamp(std::ceil(std::log2(scale)), -4.0, 16.0));
}

double outlineToleranceFor(std::int8_t fineness)
{
    return std::ldexp(kOutlineTolerance, -fineness);
}

// The drawing path of the points, element by element as element(isMove, point): a move to the first point and a
// line to it (the dot of a one-point stroke), then a line to every point more than half a unit from the last one
// kept, with a new sub-path from the last point where the line turns back in x or y.
template <typename ElementFn>
void forEachDrawingElement(const std::vector<Point>& points, ElementFn&& element)
{
    if (points.empty())
        return;
    const Point first = points.front();
    element(true, first);
    element(false, first);
    Point last = first;
    Point beforeLast = first;
    bool twoKept = false;
    for (std::size_t index = 1; index < points.size(); ++index) {
        const Point q = points[index];
        if (!(std::fabs(q.x - last.x) > 0.5 || std::fabs(q.y - last.y) > 0.5))
            continue;
        if (twoKept &&
            ((last.x - q.x) * (beforeLast.x - last.x) < 0.0 || (last.y - q.y) * (beforeLast.y - last.y) < 0.0))
            element(true, last);
        element(false, q);
        beforeLast = last;
        last = q;
        twoKept = true;
    }
}

} // namespace

void ZAMBezierPath::copyInto(ZAMGraphic& copy) const
{
    ZAMGraphic::copyInto(copy);
    auto& stroke = static_cast<ZAMBezierPath&>(copy);
    stroke.m_points = m_points;
    stroke.m_lastDragCreatingBounds = m_lastDragCreatingBounds;
    stroke.m_originalPoints = m_originalPoints;
    stroke.m_originalPointsArePoints = m_originalPointsArePoints;
    stroke.m_originalBounds = m_originalBounds;
}

std::shared_ptr<ZAMBezierPath> ZAMBezierPath::cloneWithNewPoint(const PointList& points) const
{
    auto clone = std::static_pointer_cast<ZAMBezierPath>(copyWithZone());
    if (points.size() <= 1)
        return clone;
    clone->m_avoidAddCurvePt = true;
    // Without curve points the replay keeps every point: room for exactly these, not the doubling growth.
    clone->m_points.reserve(points.size());
    clone->beginCreating(points.front());
    for (std::size_t index = 1; index < points.size(); ++index)
        clone->dragCreating(points[index]);
    clone->endCreating(points.back());
    clone->m_avoidAddCurvePt = false;
    return clone;
}

void ZAMBezierPath::setCreatedPoints(PointList points)
{
    m_bounds = calcBounds(points);
    // The creation ends by adding its last point again.
    setLastDragCreatingBoundsAfterPoint(points.back(), points.back());
    m_originalBounds = m_bounds;
    m_originalPoints.reset();
    m_originalPointsArePoints = true;
    m_tmpContolPt = points.front();
    m_points = std::move(points);
    m_creating = false;
    removeCachePath();
}

void ZAMBezierPath::setReadPoints(PointList points)
{
    m_bounds = calcBounds(points);
    m_originalBounds = m_bounds;
    m_originalPoints.reset();
    m_originalPointsArePoints = true;
    m_points = std::move(points);
    removeCachePath();
}

Rect ZAMBezierPath::calcNewBoundsBounds(Point point, const Rect& bounds)
{
    Rect grown = bounds;
    if (point.x < grown.origin.x) {
        grown.size.width += grown.origin.x - point.x;
        grown.origin.x = point.x;
    }
    if (point.y < grown.origin.y) {
        grown.size.height += grown.origin.y - point.y;
        grown.origin.y = point.y;
    }
    if (point.x > grown.maxX())
        grown.size.width = point.x - grown.origin.x;
    if (point.y > grown.maxY())
        grown.size.height = point.y - grown.origin.y;
    return grown;
}

Rect ZAMBezierPath::calcBounds(const PointList& points)
{
    if (points.empty())
        return Rect();
    Rect bounds(points.front(), platform::Size());
    for (const Point& point : points)
        bounds = calcNewBoundsBounds(point, bounds);
    return bounds;
}

void ZAMBezierPath::updateBounds(Point point)
{
    m_bounds = calcNewBoundsBounds(point, m_bounds);
}

bool ZAMBezierPath::pointOnLinePt1Pt2Radius(Point point, Point a, Point b, double radius)
{
    return std::min(a.x, b.x) - radius <= point.x && point.x <= std::max(a.x, b.x) + radius &&
        std::min(a.y, b.y) - radius <= point.y && point.y <= std::max(a.y, b.y) + radius;
}

bool ZAMBezierPath::hitTestBezierFromRadiusDivLines(
    Point p, Point, double radius, std::vector<PointList>* divLines) const
{
    const std::size_t count = m_points.size();
    if (count == 0)
        return false;
    const double r = strokeWidth() / 2.0 + radius;
    const double r2 = r * r;
    PointList piece;
    auto closePiece = [&] {
        if (!piece.empty()) {
            divLines->push_back(std::move(piece));
            piece = PointList();
        }
    };
    auto keep = [&](Point a, Point b) {
        if (!divLines)
            return;
        if (piece.empty())
            piece.push_back(a);
        piece.push_back(b);
    };
    // The piece so far ends where the segment enters the circle.
    auto endAt = [&](Point a, Point entry) {
        if (piece.empty())
            piece.push_back(a);
        piece.push_back(entry);
        closePiece();
    };
    auto inThousandths = [](double value, double low, double high) {
        const double v = std::trunc(value * 1000.0);
        return std::trunc(low * 1000.0) <= v && v <= std::trunc(high * 1000.0);
    };

    bool hit = false;
    const std::size_t segments = count == 1 ? 1 : count - 1;
    for (std::size_t index = 0; index < segments; ++index) {
        const Point a = m_points[count == 1 ? 0 : index];
        const Point b = m_points[count == 1 ? 0 : index + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double n = dy * (p.x - a.x) - dx * (p.y - a.y);
        const double dd = dx * dx + dy * dy;
        const double dA2 = (a.x - p.x) * (a.x - p.x) + (a.y - p.y) * (a.y - p.y);
        const double dB2 = (b.x - p.x) * (b.x - p.x) + (b.y - p.y) * (b.y - p.y);

        if (!pointOnLinePt1Pt2Radius(p, a, b, r) || r2 * dd < n * n) {
            keep(a, b);
            continue;
        }
        if (r2 > dA2 && r2 > dB2) {
            hit = true;
            if (!divLines)
                return true;
            closePiece();
            continue;
        }
        if (dd == 0.0) {
            // A point segment is hit only strictly within the circle (above).
            keep(a, b);
            continue;
        }
        const double s = std::sqrt(r2 * dd - n * n);
        const Point foot(p.x - (n / dd) * dy, p.y + (n / dd) * dx);
        const Point entry(foot.x - (s / dd) * dx, foot.y - (s / dd) * dy);
        const Point exit(foot.x + (s / dd) * dx, foot.y + (s / dd) * dy);
        if (r2 > dA2) {
            hit = true;
            if (!divLines)
                return true;
            closePiece();
            piece = {exit, b};
        } else if (r2 > dB2) {
            hit = true;
            if (!divLines)
                return true;
            endAt(a, entry);
        } else {
            const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
            const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
            const bool cuts = inThousandths(entry.x, minX, maxX) && inThousandths(exit.x, minX, maxX) &&
                inThousandths(entry.y, minY, maxY) && inThousandths(exit.y, minY, maxY);
            if (!cuts) {
                keep(a, b);
                continue;
            }
            hit = true;
            if (!divLines)
                return true;
            endAt(a, entry);
            piece = {exit, b};
        }
    }
    if (divLines)
        closePiece();
    return hit;
}

void ZAMBezierPath::removeCachePath()
{
    m_cachePath.reset();
    m_cacheOutline.reset();
}

void ZAMBezierPath::createCachePath()
{
    removeCachePath();
    if (auto path = drawingPath())
        m_cachePath = std::make_unique<platform::BezierPath>(std::move(*path));
}

std::optional<platform::BezierPath> ZAMBezierPath::drawingPath() const
{
    if (m_points.empty())
        return std::nullopt;
    platform::BezierPath path = styledDrawingPath();
    path.reserve(m_points.size() + 2);
    forEachDrawingElement(m_points, [&](bool move, Point point) {
        if (move)
            path.moveTo(point);
        else
            path.lineTo(point);
    });
    return path;
}

platform::BezierPath ZAMBezierPath::styledDrawingPath() const
{
    platform::BezierPath path;
    path.setLineWidth(strokeWidth());
    path.setLineJoinStyle(platform::BezierPath::LineJoin::Round);
    path.setLineCapStyle(platform::BezierPath::LineCap::Round);
    return path;
}

const platform::BezierPath* ZAMBezierPath::cachePath()
{
    if (!m_cachePath)
        createCachePath();
    return m_cachePath.get();
}

const QPainterPath* ZAMBezierPath::cacheOutline(std::int8_t fineness)
{
    if (m_cacheOutline && m_cacheOutlineFineness >= fineness)
        return &*m_cacheOutline;
    const platform::BezierPath* path = cachePath();
    if (!path)
        return nullptr;
    // Filling the stroked area kept from the last change is much cheaper than stroking the path again on every
    // frame. The area is what round joins and caps cover (a path of only the zero-length line at the first point
    // gives the dot of its round caps), drawn as finely as the painter shows it.
    m_cacheOutline = platform::roundStrokeOutline(*path, outlineToleranceFor(fineness));
    m_cacheOutlineFineness = fineness;
    return &*m_cacheOutline;
}

void ZAMBezierPath::setLastDragCreatingBoundsAfterPoint(Point point, Point afterPoint)
{
    const double grow = strokeWidth();
    m_lastDragCreatingBounds = platform::rectWithCorners(point, afterPoint).insetBy(-grow, -grow);
}

int ZAMBezierPath::hitTestRadius(Point point, double radius) const
{
    if (hitPartRadius(point, radius) != 12)
        return 0;
    const Point local = counterTransform().transformPoint(point);
    return hitTestBezierFromRadiusDivLines(local, local, radius, nullptr) ? 12 : 0;
}

bool ZAMBezierPath::containPathPointInRectTransform(const Rect& rect, const platform::AffineTransform& transform)
{
    if (!isLongStroke())
        return ZAMGraphic::containPathPointInRectTransform(rect, transform);
    // The path of moves and lines lies in the rectangle when its box does or when every point does.
    platform::PointBounds box;
    bool everyPoint = true;
    forEachDrawingElement(m_points, [&](bool, Point point) {
        const Point carried = transform.transformPoint(point);
        box.add(carried);
        everyPoint = everyPoint && rect.containsPoint(carried);
    });
    return everyPoint || rect.containsRect(box.rect());
}

std::optional<ZAMGraphicList> ZAMBezierPath::erasePrePtRadius(Point point, Point prePoint, double radius)
{
    if (hitPartRadius(point, radius) != 12)
        return std::nullopt;
    const platform::AffineTransform back = counterTransform();
    const Point local = back.transformPoint(point);
    const Point localPrevious = back.transformPoint(prePoint);
    std::vector<PointList> pieces;
    if (!hitTestBezierFromRadiusDivLines(local, localPrevious, radius, &pieces))
        return std::nullopt;
    const platform::AffineTransform turn = transform();
    ZAMGraphicList replacements;
    replacements.reserve(pieces.size());
    for (const PointList& piece : pieces) {
        auto clone = cloneWithNewPoint(piece);
        const Point centre(clone->bounds().midX(), clone->bounds().midY());
        const Point turned = turn.transformPoint(centre);
        clone->moveTo(Point(turned.x - centre.x, turned.y - centre.y));
        replacements.push_back(std::move(clone));
    }
    return replacements;
}

void ZAMBezierPath::prepareOperaion()
{
    ZAMGraphic::prepareOperaion();
    m_preOperatePoints = m_points;
}

std::optional<ZAMUndoRecord> ZAMBezierPath::endOperation()
{
    ZAMUndoRecord record = ZAMGraphic::endOperation().value_or(ZAMUndoRecord {});
    if (m_preOperatePoints && *m_preOperatePoints != m_points)
        record.values[ZAMBezierPathProperty::points] = ZAMGraphicArchiving::archivedPoints(*m_preOperatePoints);
    m_preOperatePoints.reset();
    if (record.empty())
        return std::nullopt;
    return record;
}

void ZAMBezierPath::setProperty(const Value::Dictionary& property)
{
    using namespace ZAMGraphicArchiving;
    ZAMGraphic::setProperty(property);
    if (const Value* value = entry(property, ZAMBezierPathProperty::originalPoints)) {
        if (auto points = unarchivedOptionalPoints(*value)) {
            m_originalPoints = std::move(*points);
            m_originalPointsArePoints = false;
        }
    }
    if (const Value* value = entry(property, ZAMBezierPathProperty::originalBounds)) {
        if (auto text = unarchivedText(*value))
            m_originalBounds = platform::rectFromString(*text);
    }
    if (const Value* value = entry(property, ZAMBezierPathProperty::points)) {
        if (auto points = unarchivedPoints(*value)) {
            detachOriginalPoints();
            m_points = std::move(*points);
            removeCachePath();
        }
    }
}

Value::Dictionary ZAMBezierPath::property() const
{
    using namespace ZAMGraphicArchiving;
    Value::Dictionary property = ZAMGraphic::property();
    property[ZAMBezierPathProperty::points] = archivedPoints(m_points);
    property[ZAMBezierPathProperty::originalPoints] =
        archivedOptionalPoints(m_originalPointsArePoints ? std::optional<PointList>(m_points) : m_originalPoints);
    property[ZAMBezierPathProperty::originalBounds] = archivedText(platform::stringFromRect(m_originalBounds));
    return property;
}

void ZAMBezierPath::addBezierPointInsertIndexP1C1C2P2(
    PointList& points, std::size_t insertIndex, Point p1, Point c1, Point c2, Point p2)
{
    const double length = std::hypot(p2.x - p1.x, p2.y - p1.y);
    if (!(length / 10.0 >= 2.0))
        return;
    const auto steps = static_cast<std::size_t>(length / 10.0);
    PointList curve;
    curve.reserve(steps - 1);
    for (std::size_t i = 1; i < steps; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(steps);
        const double u = 1.0 - t;
        const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
        curve.emplace_back(a * p1.x + b * c1.x + c * c2.x + d * p2.x, a * p1.y + b * c1.y + c * c2.y + d * p2.y);
    }
    insertIndex = std::min(insertIndex, points.size());
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(insertIndex), curve.begin(), curve.end());
}

Point ZAMBezierPath::addBezierPointControlPt(PointList& points, Point controlPoint)
{
    const std::size_t count = points.size();
    const Point a = points[count - 3];
    const Point b = points[count - 2];
    const Point c = points[count - 1];
    if (a == c)
        return b;
    const double dx = c.x - a.x, dy = c.y - a.y;
    const double dd = dx * dx + dy * dy;
    const double n = dy * (b.x - a.x) - dx * (b.y - a.y);
    const Point foot(b.x - (n / dd) * dy, b.y + (n / dd) * dx);
    if (foot.x < std::min(a.x, c.x) || foot.x > std::max(a.x, c.x) || foot.y < std::min(a.y, c.y) ||
        foot.y > std::max(a.y, c.y))
        return b;
    const Point control2(b.x + 0.3 * (a.x - foot.x), b.y + 0.3 * (a.y - foot.y));
    addBezierPointInsertIndexP1C1C2P2(points, count - 2, a, controlPoint, control2, b);
    return Point(b.x + 0.3 * (c.x - foot.x), b.y + 0.3 * (c.y - foot.y));
}

void ZAMBezierPath::beginCreating(Point point)
{
    detachOriginalPoints();
    m_points.assign(1, point);
    m_tmpContolPt = point;
    m_bounds = Rect(point.x, point.y, 0.0, 0.0);
    m_creating = true;
    removeCachePath();
}

void ZAMBezierPath::appendCreatingPoint(Point point, bool lastPoint)
{
    if (m_points.empty()) {
        beginCreating(point);
        return;
    }
    const Point last = m_points.back();
    if (point != last) {
        detachOriginalPoints();
        m_points.push_back(point);
        if (!m_avoidAddCurvePt && m_points.size() > 2) {
            if (lastPoint)
                addBezierPointInsertIndexP1C1C2P2(m_points, m_points.size() - 1, last, m_tmpContolPt, point, point);
            else
                m_tmpContolPt = addBezierPointControlPt(m_points, m_tmpContolPt);
        }
    }
    updateBounds(point);
    setLastDragCreatingBoundsAfterPoint(last, point);
    removeCachePath();
}

void ZAMBezierPath::dragCreating(Point point)
{
    appendCreatingPoint(point, false);
}

void ZAMBezierPath::endCreating(Point point)
{
    appendCreatingPoint(point, true);
    m_creating = false;
    m_originalPoints.reset();
    m_originalPointsArePoints = true;
    m_originalBounds = m_bounds;
}

std::optional<platform::BezierPath> ZAMBezierPath::bezierPathForDrawing()
{
    // A long stroke keeps no drawing path: it is built for the caller alone.
    if (isLongStroke())
        return drawingPath();
    const platform::BezierPath* path = cachePath();
    if (!path)
        return std::nullopt;
    return *path;
}

void ZAMBezierPath::strokePathNear(
    QPainter& painter, const platform::BezierPath& path, const QRectF& area, std::int8_t fineness) const
{
    const double reach = strokeWidth() / 2.0 + 1.0;
    const QRectF near = area.adjusted(-reach, -reach, reach, reach);
    std::vector<PointList> runs;
    Point current;
    bool continuing = false;
    for (const auto& element : path.elements()) {
        const Point to = element.points[0];
        if (element.kind == platform::BezierPath::ElementKind::LineTo) {
            const QRectF segment = QRectF(current.toQPointF(), to.toQPointF()).normalized();
            if (segment.adjusted(0, 0, 1e-9, 1e-9).intersects(near)) {
                if (!continuing)
                    runs.push_back({current});
                runs.back().push_back(to);
                continuing = true;
            } else {
                continuing = false;
            }
        } else if (element.kind != platform::BezierPath::ElementKind::MoveTo || !(to == current)) {
            // A sub-path that starts where the one before ended continues its run, as in the whole outline.
            continuing = false;
        }
        current = to;
    }
    if (!runs.empty())
        painter.fillPath(platform::roundStrokeOutline(runs, strokeWidth(), outlineToleranceFor(fineness)),
            m_strokeColor->toQColor());
}

bool ZAMBezierPath::drawPieces(QPainter& painter) const
{
    if (m_creating || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QColor color = m_strokeColor->toQColor();
    if (color.alpha() == 255 && painter.opacity() >= 1.0) {
        drawPiecesInColor(painter, color);
        return true;
    }
    // Pieces meet in a shared point whose ink they both give, which translucent ink would show darker: they are
    // drawn in opaque ink on a layer of the device pixels the stroke may cover, laid on with the ink's alpha. Only
    // on pixels, and on no more than a 4K screen has (at most 40 MiB): a printer's page would take hundreds.
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (!device || !engine || engine->type() != QPaintEngine::Raster)
        return false;
    const double pixelRatio = device->devicePixelRatio();
    const QTransform toDevice = painter.deviceTransform();
    // The stroke lies within half its width of its points, and a line narrower than a pixel within a pixel.
    const double reach = strokeWidth() / 2.0;
    QRectF covered =
        toDevice.mapRect(rotateBoundsTransform(calcBounds(m_points).insetBy(-reach, -reach), transform()).toQRectF())
            .adjusted(-2, -2, 2, 2);
    covered &= QRectF(0, 0, device->width() * pixelRatio, device->height() * pixelRatio);
    if (painter.hasClipping())
        covered &= toDevice.mapRect(painter.clipBoundingRect());
    const QRect pixels = covered.toAlignedRect();
    if (pixels.isEmpty())
        return true;
    constexpr qint64 kLargestLayerPixels = qint64 {4096} * 2560;
    if (qint64 {pixels.width()} * pixels.height() > kLargestLayerPixels)
        return false;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return false;
    layer.fill(Qt::transparent);
    const double alpha = color.alphaF();
    color.setAlpha(255);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setTransform(toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        drawPiecesInColor(layerPainter, color);
    }
    layer.setDevicePixelRatio(pixelRatio);
    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * alpha);
    painter.drawImage(QPointF(pixels.x() / pixelRatio, pixels.y() / pixelRatio), layer);
    painter.restore();
    return true;
}

void ZAMBezierPath::drawPiecesInColor(QPainter& painter, const QColor& color) const
{
    const bool turned = rotate() != 0;
    if (turned) {
        painter.save();
        painter.setWorldTransform(transform().toQTransform(), true);
    }
    // What the painter shows, in the stroke's unrotated space. Lines that come nowhere near it are left out (a
    // redraw of a small area outlines only the few lines there): the caps and joins at the ends of the runs left
    // show only beyond it.
    std::optional<QRectF> shown;
    bool invertible = false;
    const QTransform toPage = painter.deviceTransform().inverted(&invertible);
    if (const QPaintDevice* device = painter.device(); device && invertible) {
        // A widget measures itself in device-independent pixels, an image in its pixels: taken as the former,
        // both are covered.
        const double pixelRatio = device->devicePixelRatio();
        shown = toPage.mapRect(QRectF(0, 0, device->width() * pixelRatio, device->height() * pixelRatio));
    }
    if (painter.hasClipping())
        shown = shown ? shown->intersected(painter.clipBoundingRect()) : painter.clipBoundingRect();

    const double width = strokeWidth();
    const double scale = std::sqrt(std::abs(painter.combinedTransform().determinant()));
    // As a whole stroke is drawn: one device pixel wide when narrower, else the area its round joins and caps cover.
    const bool hairline = width * scale < 1.0;
    const double tolerance = outlineToleranceFor(outlineFinenessOf(painter));
    if (shown) {
        const double reach = width / 2.0 + (scale > 0.0 ? 2.0 / scale : 0.0);
        shown = shown->adjusted(-reach, -reach, reach, reach);
    }
    const auto near = [&](Point a, Point b) {
        return !shown ||
            (std::min(a.x, b.x) <= shown->right() && std::max(a.x, b.x) >= shown->left() &&
                std::min(a.y, b.y) <= shown->bottom() && std::max(a.y, b.y) >= shown->top());
    };
    QPen pen = styledDrawingPath().penWithStyle(QPen(color));
    pen.setWidthF(0.0);

    platform::BezierPath piece = styledDrawingPath();
    piece.reserve(kDrawingPiecePoints + 2);
    std::size_t lines = 0;
    Point last;
    const auto drawPiece = [&] {
        if (lines > 0) {
            if (hairline)
                painter.strokePath(piece.toQPainterPath(), pen);
            else
                painter.fillPath(platform::roundStrokeOutline(piece, tolerance), color);
        }
        piece.removeAllPoints();
        lines = 0;
    };
    forEachDrawingElement(m_points, [&](bool move, Point point) {
        if (move) {
            if (!piece.isEmpty())
                piece.moveTo(point);
        } else if (!near(last, point)) {
            drawPiece();
        } else {
            if (piece.isEmpty())
                piece.moveTo(last);
            piece.lineTo(point);
            if (++lines == kDrawingPiecePoints) {
                // The next piece goes on from this point.
                drawPiece();
                piece.moveTo(point);
            }
        }
        last = point;
    });
    drawPiece();
    if (turned)
        painter.restore();
}

void ZAMBezierPath::draw(QPainter& painter)
{
    if (!m_strokeColor || !(strokeWidth() > 0.0))
        return;
    if (isLongStroke() && drawPieces(painter))
        return;
    const platform::BezierPath* path = cachePath();
    if (!path)
        return;
    const bool turned = rotate() != 0;
    const platform::AffineTransform turn = transform();
    // While the stroke is being drawn out its points change on every drag step and the canvas
    // redraws a small area: outlining the few segments there beats outlining the whole stroke.
    const bool partial = m_creating && painter.hasClipping() && path->elementCount() > 2;

    // Pages hold thousands of strokes and are often redrawn in a small area: strokes wholly
    // outside the painter's clip or device are passed over. The stroke lies within half its
    // width of its points; a cached outline knows its box without walking the points again.
    const double reach = strokeWidth() / 2.0;
    QRectF area = m_cacheOutline ? m_cacheOutline->boundingRect()
                                 : path->controlPointBounds().toQRectF().adjusted(-reach, -reach, reach, reach);
    if (turned)
        area = rotateBoundsTransform(Rect::fromQRectF(area), turn).toQRectF();
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    if (painter.hasClipping() && !clip.intersects(area))
        return;
    if (const QPaintDevice* device = painter.device()) {
        bool invertible = false;
        const QTransform toPage = painter.combinedTransform().inverted(&invertible);
        if (invertible && !toPage.mapRect(QRectF(0, 0, device->width(), device->height())).intersects(area))
            return;
    }

    if (turned) {
        painter.save();
        painter.setWorldTransform(turn.toQTransform(), true);
    }
    const std::int8_t fineness = outlineFinenessOf(painter);
    // A stroke narrower than a pixel of the device (a page drawn small, as on the camera picture's
    // layer) would cover no pixel's centre where it runs level or upright, and vanish: it is drawn
    // one pixel wide.
    const bool hairline = path->elementCount() > 2 &&
        strokeWidth() * std::sqrt(std::abs(painter.combinedTransform().determinant())) < 1.0;
    if (hairline) {
        QPen pen = path->penWithStyle(QPen(m_strokeColor->toQColor()));
        pen.setWidthF(0.0); // a cosmetic pen: one pixel of the device
        painter.strokePath(path->toQPainterPath(), pen);
    } else if (partial) {
        strokePathNear(painter, *path, turned ? counterTransform().toQTransform().mapRect(clip) : clip, fineness);
    } else if (const QPainterPath* outline = cacheOutline(fineness)) {
        painter.fillPath(*outline, m_strokeColor->toQColor());
    }
    if (turned)
        painter.restore();
}

void ZAMBezierPath::resize(const Rect& rect)
{
    Rect preResizing;
    if (!preResizingBounds(preResizing))
        return;
    const Rect target = flatSidesKept(rect, m_bounds);
    detachOriginalPoints();
    if (m_originalPoints) {
        const Rect& original = m_originalBounds;
        const std::size_t count = std::min(m_points.size(), m_originalPoints->size());
        for (std::size_t index = 0; index < count; ++index) {
            const Point& source = (*m_originalPoints)[index];
            m_points[index].x = original.size.width == 0.0
                ? target.origin.x
                : target.origin.x + (source.x - original.origin.x) * target.size.width / original.size.width;
            m_points[index].y = original.size.height == 0.0
                ? target.origin.y
                : target.origin.y + (source.y - original.origin.y) * target.size.height / original.size.height;
        }
    }
    removeCachePath();
    ZAMGraphic::resize(target);
}

bool ZAMBezierPath::isResizePossible(const Rect& rect)
{
    return rect.width() >= 1.0 || rect.height() >= 1.0;
}

void ZAMBezierPath::moveTo(Point offset)
{
    detachOriginalPoints();
    for (Point& point : m_points) {
        point.x += offset.x;
        point.y += offset.y;
    }
    // A move (dragged every frame) carries the drawing path and outline along instead of
    // rebuilding them.
    if (m_cachePath) {
        platform::AffineTransform shift;
        shift.translate(offset.x, offset.y);
        m_cachePath->transformUsingAffineTransform(shift);
    }
    if (m_cacheOutline)
        m_cacheOutline->translate(offset.x, offset.y);
    ZAMGraphic::moveTo(offset);
}

Rect ZAMBezierPath::lastDragCreatingBounds() const
{
    return m_lastDragCreatingBounds;
}

void ZAMBezierPath::setStrokeWidth(double width)
{
    if (width != m_strokeWidth)
        removeCachePath();
    ZAMGraphic::setStrokeWidth(width);
}

void ZAMBezierPath::setPoints(PointList points)
{
    detachOriginalPoints();
    m_points = std::move(points);
    removeCachePath();
}

bool ZAMBezierPath::isValidPastedGraphic()
{
    if (!baseValuesAreValid(true) || m_points.empty() || !pointsArePasteable(m_points))
        return false;
    if (!m_originalPointsArePoints && m_originalPoints && !pointsArePasteable(*m_originalPoints))
        return false;
    const Rect& original = m_originalBounds;
    return std::isfinite(original.origin.x) && std::isfinite(original.origin.y) && std::isfinite(original.size.width) &&
        std::isfinite(original.size.height);
}

const ZAMBezierPath::PointList* ZAMBezierPath::originalPoints() const
{
    if (m_originalPointsArePoints)
        return &m_points;
    return m_originalPoints ? &*m_originalPoints : nullptr;
}

void ZAMBezierPath::detachOriginalPoints()
{
    if (!m_originalPointsArePoints)
        return;
    m_originalPoints = m_points;
    m_originalPointsArePoints = false;
}
