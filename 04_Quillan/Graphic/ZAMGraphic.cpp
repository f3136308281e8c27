/*
 * Holds the state and default behaviour that drawing objects share, from handles and hit tests to
 * undo and the pasteboard. The stored bounds are never rotated; the rotation about their centre is
 * worked out whenever points or boxes are needed. One array of handle points feeds both
 * hitTestPart and drawHandles, so its index order binds the two. An edit is bracketed by
 * prepareOperaion and endOperation, which hands back the old values. The dictionary written by
 * property() and read by setProperty() carries objects through undo, duplication and the
 * pasteboard.
 */
#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "04_Quillan/Graphic/ZAMCurveGeometry.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMGraphicImages.h"
#include "platform/foundation/PropertyList.h"

#include <QPainter>
#include <QtGlobal>

#include <atomic>
#include <cmath>

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

// Starts as null, so setSelected tests it before use. The controller is not owned here and has to
// stay alive while it is registered.
std::atomic<ZAMGraphicMenuControlling*> sharedMenuController {nullptr};

const char* const kResizeImage = "Graphic_Resize.png";
const char* const kRotateImage = "Graphic_Rotate.png";
const char* const kMoveImage = "Graphic_Move.png";
const char* const kMenuImage = "Graphic_Menu.png";
const char* const kCheckboxOnImage = "Graphic_Checkbox_On.png";
const char* const kCheckboxOffImage = "Graphic_Checkbox_Off.png";

QColor handleFrameColor()
{
    return platform::Color::colorWithCalibratedRed(180.0 / 255.0, 180.0 / 255.0, 180.0 / 255.0, 1.0).toQColor();
}

bool isFiniteRect(const Rect& rect)
{
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
        std::isfinite(rect.size.height);
}

// Depth of nested group records under a property dictionary, counted up to `limit` + 1.
int groupingDepth(const Value::Dictionary& property, int limit)
{
    auto items = property.find("ZAMGroupingProperty.items");
    if (items == property.end() || !items->second.isArray())
        return 0;
    // Stops the recursion. With a limit of 1 and three nested lists, the inner call answers 1 and
    // the outer one 2, which is already enough for a caller that tests for more than the limit.
    if (limit <= 0)
        return 1;
    int deepest = 0;
    for (const Value& record : *items->second.asArray()) {
        const Value::Dictionary* entries = record.asDictionary();
        if (!entries || entries->empty())
            continue;
        // Only the first entry is followed, because graphicFromRecord builds its object from that
        // entry alone.
        if (const Value::Dictionary* child = entries->begin()->second.asDictionary())
            deepest = std::max(deepest, groupingDepth(*child, limit - 1));
    }
    return 1 + deepest;
}

// The object of one record {class name: property}; none when the record is malformed or its
// class is unknown.
std::shared_ptr<ZAMGraphic> graphicFromRecord(const Value& record)
{
    const Value::Dictionary* entries = record.asDictionary();
    if (!entries || entries->empty())
        return nullptr;
    const auto& [className, property] = *entries->begin();
    const Value::Dictionary* dictionary = property.asDictionary();
    if (!dictionary)
        return nullptr;
    return ZAMGraphic::graphicWithClassNameProperty(className, *dictionary);
}

} // namespace

ZAMGraphicMenuControlling* ZAMGraphicMenuControlling::sharedController()
{
    return sharedMenuController.load();
}

void ZAMGraphicMenuControlling::setSharedController(ZAMGraphicMenuControlling* controller)
{
    sharedMenuController.store(controller);
}

// newInstance supplies the object and copyInto fills it. An override of copyInto, as in
// ZAMDraggedShape, calls the base and then casts the copy to its own type, so newInstance has to
// return an object of the class being copied.
std::shared_ptr<ZAMGraphic> ZAMGraphic::copyWithZone() const
{
    std::shared_ptr<ZAMGraphic> copy = newInstance();
    copyInto(*copy);
    return copy;
}

void ZAMGraphic::copyInto(ZAMGraphic& copy) const
{
    copy.m_bounds = m_bounds;
    copy.m_selected = m_selected;
    copy.m_infinityDuplicate = m_infinityDuplicate;
    // The copy receives the angle in whole degrees: 30.6 is copied as 31, while property() writes
    // 30.6.
    copy.m_rotate = static_cast<double>(rotate());
    copy.m_strokeColor = m_strokeColor;
    copy.m_strokeWidth = m_strokeWidth;
    copy.m_strokeDasharray = m_strokeDasharray;
    copy.m_strokeLinecap = m_strokeLinecap;
    copy.m_strokeLineshapeStart = m_strokeLineshapeStart;
    copy.m_strokeLineshapeEnd = m_strokeLineshapeEnd;
    copy.m_fillColor = m_fillColor;
}

void ZAMGraphic::setSelected(bool selected)
{
    m_selected = selected;
    if (!selected) {
        ZAMGraphicMenuControlling* menu = ZAMGraphicMenuControlling::sharedController();
        // Only the menu opened for this object is closed; deselecting one object leaves the menu
        // of another alone.
        if (menu && menu->ownerGraphic() == this)
            menu->close();
    }
}

// Keeps m_rotate within 0 to 360, both ends included. For example 370 becomes 10, -90 becomes 270,
// and 360 itself is stored unchanged.
void ZAMGraphic::setRotate(double degrees)
{
    // Same result as subtracting (adding) 360 until the value is in range, without looping.
    if (!std::isfinite(degrees)) {
        // The remainder of an infinite angle is not a number, and that would spread into every
        // transform, so such input counts as no rotation.
        m_rotate = 0.0;
        return;
    }
    if (degrees > 360.0) {
        degrees = std::fmod(degrees, 360.0);
        // 720 has remainder 0, but repeated subtraction would stop at 360, since 360 is not above
        // 360.
        if (degrees == 0.0)
            degrees = 360.0;
    } else if (degrees < 0.0) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees < 0.0)
            degrees += 360.0;
        // The remainder of -360 is -0.0, which compares equal to zero and is replaced by the
        // positive one.
        if (degrees == 0.0)
            degrees = 0.0; // no negative zero
    }
    m_rotate = degrees;
}

// Whole degrees, halves rounded away from zero, so 359.6 gives 360. The transforms use this value,
// while undo and property() work with the unrounded m_rotate.
long ZAMGraphic::rotate() const
{
    return std::lround(m_rotate);
}

// The two translations make the centre of the bounds the fixed point of the rotation. Zero degrees
// gives the identity without passing through trigonometry.
AffineTransform ZAMGraphic::transformWithBoundsRotate(const Rect& bounds, double degrees)
{
    AffineTransform transform;
    if (degrees == 0.0)
        return transform;
    const double cx = bounds.midX();
    const double cy = bounds.midY();
    transform.translate(cx, cy);
    transform.rotateByDegrees(degrees);
    transform.translate(-cx, -cy);
    return transform;
}

AffineTransform ZAMGraphic::transform() const
{
    return transformWithBoundsRotate(m_bounds, static_cast<double>(rotate()));
}

// Undoes transform(), because both use the same centre and the same rounded angle. Using m_rotate
// in just one of them would leave a small turn behind.
AffineTransform ZAMGraphic::counterTransform() const
{
    return transformWithBoundsRotate(m_bounds, -static_cast<double>(rotate()));
}

void ZAMGraphic::transformResizePointBoundsTransform(
    ResizePoints& points, const Rect& bounds, const AffineTransform& transform)
{
    // The walk round the box starts at the minimum corner: even indices are corners, odd ones the
    // middles of sides. drawFrame, drawHandles and hitTestPart depend on this order.
    points = {Point(bounds.minX(), bounds.minY()), Point(bounds.midX(), bounds.minY()),
        Point(bounds.maxX(), bounds.minY()), Point(bounds.maxX(), bounds.midY()), Point(bounds.maxX(), bounds.maxY()),
        Point(bounds.midX(), bounds.maxY()), Point(bounds.minX(), bounds.maxY()), Point(bounds.minX(), bounds.midY())};
    for (Point& point : points)
        point = transform.transformPoint(point);
}

void ZAMGraphic::transformHandlePointBoundsTransform(
    HandlePoints& points, const Rect& bounds, const AffineTransform& transform) const
{
    ResizePoints resize;
    transformResizePointBoundsTransform(resize, bounds, transform);
    std::copy(resize.begin(), resize.end(), points.begin());
    // The four further handles are rotate (8), move (9), menu (10) and checkbox (11). Their
    // distances are divided by the scale, so at 2 the rotate handle lies 18.5 outside the box
    // instead of 37. They are added before the transform and therefore turn with the object.
    const double scale = scaleDivisor();
    points[8] = transform.transformPoint(Point(bounds.midX(), bounds.minY() - 37.0 / scale));
    points[9] = transform.transformPoint(Point(bounds.midX(), bounds.midY()));
    points[10] = transform.transformPoint(Point(bounds.maxX() + 25.0 / scale, bounds.maxY() + 25.0 / scale));
    points[11] = transform.transformPoint(Point(bounds.maxX() + 25.0 / scale, bounds.minY() - 25.0 / scale));
}

Rect ZAMGraphic::handleRect() const
{
    // Half the stroke lies outside the outline, so it is added to the margin before the box grows.
    // A negative inset enlarges the rectangle.
    const double margin = strokeWidth() / 2.0 + ZAMGraphicHandleMargin / scaleDivisor();
    return m_bounds.insetBy(-margin, -margin);
}

void ZAMGraphic::transformHandlePoint(HandlePoints& points) const
{
    // The box is larger than m_bounds, yet the transform taken from m_bounds still fits, because
    // growing equally on all sides leaves the centre where it was.
    transformHandlePointBoundsTransform(points, handleRect(), transform());
}

// Answers 1 to 8 for the resize handles, 9 for rotate, 10 for menu, 11 for checkbox, 12 for move
// and 0 for none. An object that is not selected has no handles to hit. The first match wins, so
// on a small object, where the squares overlap, a resize handle goes before the move handle.
int ZAMGraphic::hitTestPart(Point point) const
{
    if (!m_selected)
        return 0;
    HandlePoints points;
    transformHandlePoint(points);
    const double scale = scaleDivisor();
    // The centre is already rotated but the square stays parallel to the axes. A half size of 8 at
    // a scale of 2 reaches 4 units each way.
    auto inSquare = [&](Point centre, double halfSize) {
        const double k = halfSize / scale;
        return Rect(centre.x - k, centre.y - k, 2.0 * k, 2.0 * k).containsPoint(point);
    };
    for (int index = 0; index < 8; ++index) {
        if (inSquare(points[index], 8.0))
            return index + 1;
    }
    if (inSquare(points[8], 15.0))
        return 9;
    // The move handle is point 9 but answers 12, the same code hitPartRadiusForRect gives for a
    // hit on the body.
    if (inSquare(points[9], 20.0))
        return 12;
    if (inSquare(points[10], 14.0))
        return 10;
    if (inSquare(points[11], 14.0))
        return 11;
    return 0;
}

// The point is turned back instead of turning the rectangle, which leaves a plain containment
// test. The turn is about the centre of m_bounds, even when another rectangle is passed.
int ZAMGraphic::hitPartRadiusForRect(Point point, double radius, const Rect& rect) const
{
    const Point local = counterTransform().transformPoint(point);
    // With a stroke of 4 and a radius of 3 the box grows by 5, so a flat one at x = 10, taken as 1
    // wide, accepts x from 5 up to but not including 16.
    const double grow = strokeWidth() / 2.0 + radius;
    return zeroSizesAsOne(rect).insetBy(-grow, -grow).containsPoint(local) ? 12 : 0;
}

int ZAMGraphic::hitPartRadius(Point point, double radius) const
{
    return hitPartRadiusForRect(point, radius, m_bounds);
}

bool ZAMGraphic::ptInContent(Point point) const
{
    // Even at radius 0 the outer half of the stroke counts as content.
    return hitPartRadius(point, 0.0) != 0;
}

int ZAMGraphic::hitTestRadius(Point point, double radius) const
{
    return hitPartRadius(point, radius);
}

std::optional<ZAMGraphicList> ZAMGraphic::erasePrePtRadius(Point, Point, double)
{
    return std::nullopt;
}

// All four corners are needed, since any of them can become an extreme after a turn. A box of 10
// by 4 turned by 90 degrees yields one of 4 by 10.
Rect ZAMGraphic::rotateBoundsTransform(const Rect& bounds, const AffineTransform& transform)
{
    const Point corners[4] = {transform.transformPoint(Point(bounds.minX(), bounds.minY())),
        transform.transformPoint(Point(bounds.maxX(), bounds.minY())),
        transform.transformPoint(Point(bounds.maxX(), bounds.maxY())),
        transform.transformPoint(Point(bounds.minX(), bounds.maxY()))};
    return platform::boundingRectOfPoints(corners);
}

Rect ZAMGraphic::rotateBounds(const std::optional<AffineTransform>& extra) const
{
    AffineTransform turned = transform();
    if (extra)
        turned.appendTransform(*extra);
    return rotateBoundsTransform(m_bounds, turned);
}

Rect ZAMGraphic::rotateBoundsForCalcGrouping() const
{
    return rotateBounds(std::nullopt);
}

Rect ZAMGraphic::operationBoundsForCalcGrouping() const
{
    // Works on a local copy, so m_bounds keeps its zero size. An unrotated line of 100 by 0 is
    // reported as 100 by 0.01, giving the box an area.
    Rect bounds = m_bounds;
    if (bounds.size.width == 0.0)
        bounds.size.width = 0.01;
    if (bounds.size.height == 0.0)
        bounds.size.height = 0.01;
    return rotateBoundsTransform(bounds, transform());
}

// Call before the change; a second call replaces the earlier snapshot. The unrounded angle is
// kept, so a turn of less than a degree is still noticed.
void ZAMGraphic::prepareOperaion()
{
    m_preOperateBoundsValue = m_bounds;
    m_preOperateRotateValue = m_rotate;
    m_preOperateStrokeWidthValue = strokeWidth();
}

// The record holds the old values of just what changed: a stroke taken from 2 to 5 is recorded as
// 2, and setUndoProperty puts it back. Without a preceding prepareOperaion there is nothing to
// compare and the answer is empty.
std::optional<ZAMUndoRecord> ZAMGraphic::endOperation()
{
    ZAMUndoRecord record;
    if (m_preOperateBoundsValue && *m_preOperateBoundsValue != m_bounds)
        record.values[ZAMGraphicProperty::bounds] = Value(platform::stringFromRect(*m_preOperateBoundsValue));
    if (m_preOperateRotateValue && *m_preOperateRotateValue != m_rotate)
        record.values[ZAMGraphicProperty::rotate] = Value(*m_preOperateRotateValue);
    if (m_preOperateStrokeWidthValue && *m_preOperateStrokeWidthValue != strokeWidth())
        record.values[ZAMGraphicProperty::strokeWidth] = Value(*m_preOperateStrokeWidthValue);
    // The snapshots are dropped even when nothing changed, so the next operation cannot be
    // compared with stale values.
    m_preOperateBoundsValue.reset();
    m_preOperateRotateValue.reset();
    m_preOperateStrokeWidthValue.reset();
    if (record.empty())
        return std::nullopt;
    return record;
}

// Only the keys present are applied, which lets the partial records of endOperation pass through
// here as well as the full dictionary of property(). A colour that cannot be unarchived leaves the
// present one in place.
void ZAMGraphic::setProperty(const Value::Dictionary& property)
{
    using namespace ZAMGraphicArchiving;
    if (const std::string* bounds = stringEntry(property, ZAMGraphicProperty::bounds))
        m_bounds = platform::rectFromString(*bounds);
    // Going through the setter brings the angle into range, so a stored 370 arrives as 10.
    if (auto rotate = numberEntry(property, ZAMGraphicProperty::rotate))
        setRotate(*rotate);
    if (const Value* colour = entry(property, ZAMGraphicProperty::strokeColor)) {
        if (auto stroke = unarchivedColor(*colour))
            setStrokeColor(*stroke);
    }
    if (auto width = numberEntry(property, ZAMGraphicProperty::strokeWidth))
        setStrokeWidth(*width);
    if (const std::string* text = stringEntry(property, ZAMGraphicProperty::strokeDasharray))
        m_strokeDasharray = *text;
    if (const std::string* text = stringEntry(property, ZAMGraphicProperty::strokeLinecap))
        m_strokeLinecap = *text;
    if (const std::string* text = stringEntry(property, ZAMGraphicProperty::strokeLineshapeStart))
        m_strokeLineshapeStart = *text;
    if (const std::string* text = stringEntry(property, ZAMGraphicProperty::strokeLineshapeEnd))
        m_strokeLineshapeEnd = *text;
    if (const Value* colour = entry(property, ZAMGraphicProperty::fillColor)) {
        if (auto fill = unarchivedColor(*colour))
            setFillColor(*fill);
    }
    if (auto fixed = boolEntry(property, ZAMGraphicProperty::fixedAspect))
        m_fixedAspect = *fixed;
    if (auto infinity = boolEntry(property, ZAMGraphicProperty::infinity))
        setInfinityDuplicate(*infinity);
}

void ZAMGraphic::setUndoProperty(const ZAMUndoRecord& record)
{
    setProperty(record.values);
}

Value::Dictionary ZAMGraphic::property() const
{
    using namespace ZAMGraphicArchiving;
    Value::Dictionary property;
    property[ZAMGraphicProperty::bounds] = Value(platform::stringFromRect(m_bounds));
    property[ZAMGraphicProperty::rotate] = Value(m_rotate);
    property[ZAMGraphicProperty::strokeColor] = archivedColor(m_strokeColor);
    property[ZAMGraphicProperty::strokeWidth] = Value(strokeWidth());
    property[ZAMGraphicProperty::fillColor] = archivedColor(m_fillColor);
    property[ZAMGraphicProperty::fixedAspect] = Value(m_fixedAspect);
    property[ZAMGraphicProperty::infinity] = Value(m_infinityDuplicate);
    // An unset text gets no key at all, so setProperty leaves that field of the receiver
    // untouched.
    if (m_strokeDasharray)
        property[ZAMGraphicProperty::strokeDasharray] = Value(*m_strokeDasharray);
    if (m_strokeLinecap)
        property[ZAMGraphicProperty::strokeLinecap] = Value(*m_strokeLinecap);
    if (m_strokeLineshapeStart)
        property[ZAMGraphicProperty::strokeLineshapeStart] = Value(*m_strokeLineshapeStart);
    if (m_strokeLineshapeEnd)
        property[ZAMGraphicProperty::strokeLineshapeEnd] = Value(*m_strokeLineshapeEnd);
    return property;
}

// Takes every property, unlike endOperation, which records only differences. The empty case can
// arise only when an override of property() returns nothing.
std::optional<ZAMUndoRecord> ZAMGraphic::undoProperty() const
{
    ZAMUndoRecord record;
    record.values = property();
    if (record.empty())
        return std::nullopt;
    return record;
}

// The three creation steps do nothing here; a class built by dragging, such as ZAMDraggedShape,
// supplies its own.
void ZAMGraphic::beginCreating(Point)
{
}
void ZAMGraphic::dragCreating(Point)
{
}
void ZAMGraphic::endCreating(Point)
{
}

// Without a path, containPathPointInRectTransform answers false.
std::optional<platform::BezierPath> ZAMGraphic::bezierPathForDrawing()
{
    return std::nullopt;
}

void ZAMGraphic::draw(QPainter&)
{
}

void ZAMGraphic::drawOnce(QPainter& painter)
{
    // Has to be asked before drawing, because draw may build the cache. One that existed
    // beforehand survives; one made for this drawing is released.
    const bool kept = hasDrawingCache();
    draw(painter);
    if (!kept)
        releaseDrawingCache();
}

void ZAMGraphic::drawHandleImage(QPainter& painter, const char* name, Point point, double scale)
{
    const QImage image = ZAMGraphicImageNamed(name);
    if (image.isNull())
        return;
    // The image is centred on the point and shrinks as the scale grows: 32 pixels at a scale of 2
    // cover 16 units.
    const double width = image.width() / scale;
    const double height = image.height() / scale;
    painter.save();
    // The painter may still carry the mode or opacity of earlier drawing, so both are set for the
    // handle and restored afterwards.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRectF(point.x - width / 2.0, point.y - height / 2.0, width, height), image);
    painter.restore();
}

void ZAMGraphic::drawResizeHandle(QPainter& painter, Point point) const
{
    drawHandleImage(painter, kResizeImage, point, scaleDivisor());
}

void ZAMGraphic::drawMoveHandle(QPainter& painter, Point point) const
{
    drawHandleImage(painter, kMoveImage, point, scaleDivisor());
}

void ZAMGraphic::drawMenuHandle(QPainter& painter, Point point) const
{
    drawHandleImage(painter, kMenuImage, point, scaleDivisor());
}

void ZAMGraphic::drawCheckboxHandle(QPainter& painter, Point point) const
{
    drawHandleImage(painter, m_infinityDuplicate ? kCheckboxOnImage : kCheckboxOffImage, point, scaleDivisor());
}

void ZAMGraphic::drawRotateHandleLineTo(QPainter& painter, Point point, Point lineTo) const
{
    platform::BezierPath line;
    line.moveTo(point);
    line.lineTo(lineTo);
    line.setLineWidth(4.0 / scaleDivisor());
    painter.save();
    painter.setPen(QPen(handleFrameColor()));
    line.stroke(painter);
    painter.restore();
    // Drawn after the line so that the image covers the line's end.
    drawHandleImage(painter, kRotateImage, point, scaleDivisor());
}

void ZAMGraphic::drawFrame(QPainter& painter, const HandlePoints& points) const
{
    const double scale = scaleDivisor();
    platform::BezierPath frame;
    // The even indices are the corners, already rotated, so the frame turns with the object.
    frame.moveTo(points[0]);
    frame.lineTo(points[2]);
    frame.lineTo(points[4]);
    frame.lineTo(points[6]);
    frame.closePath();
    frame.setLineWidth(3.0 / scale);
    frame.setLineDash({10.0 / scale}, 0.0);
    painter.save();
    painter.setPen(QPen(handleFrameColor()));
    frame.stroke(painter);
    painter.restore();
}

void ZAMGraphic::drawHandles(QPainter& painter)
{
    if (!m_selected)
        return;
    HandlePoints points;
    transformHandlePoint(points);
    drawFrame(painter, points);
    drawRotateHandleLineTo(painter, points[8], points[1]);
    drawMoveHandle(painter, points[9]);
    // Goes row by row from the minimum y to the maximum, so where handles overlap the corner at
    // maximum x and y ends on top.
    for (int index : {0, 1, 2, 7, 3, 6, 5, 4})
        drawResizeHandle(painter, points[index]);
    drawMenuHandle(painter, points[10]);
    drawCheckboxHandle(painter, points[11]);
}

// This snapshot is separate from that of prepareOperaion, so a resize can begin and end without
// disturbing the values kept for undo.
void ZAMGraphic::beginResizing()
{
    m_preResizingBoundsValue = m_bounds;
}

void ZAMGraphic::endResizing()
{
    m_preResizingBoundsValue.reset();
}

// Outside beginResizing and endResizing it answers false and leaves the argument unchanged.
bool ZAMGraphic::preResizingBounds(Rect& bounds) const
{
    if (!m_preResizingBoundsValue)
        return false;
    bounds = *m_preResizingBoundsValue;
    return true;
}

// Has a value only between prepareOperaion and endOperation, and gives the unrounded angle.
bool ZAMGraphic::preOperateRotateValue(double& rotate) const
{
    if (!m_preOperateRotateValue)
        return false;
    rotate = *m_preOperateRotateValue;
    return true;
}

// Takes the rectangle as it stands. The minimum of 1 in each direction is tested by
// isResizePossible, which is not called from here.
void ZAMGraphic::resize(const Rect& rect)
{
    m_bounds = rect;
}

bool ZAMGraphic::isResizePossible(const Rect& rect)
{
    return rect.width() >= 1.0 && rect.height() >= 1.0;
}

bool ZAMGraphic::isGroupingResizePossible(const Rect&)
{
    return true;
}

// The argument is a distance, not a target: bounds at (10, 10) moved by (5, -2) end at (15, 8).
// The centre of rotation moves along with them.
void ZAMGraphic::moveTo(Point offset)
{
    m_bounds.origin.x += offset.x;
    m_bounds.origin.y += offset.y;
}

Rect ZAMGraphic::lastDragCreatingBounds() const
{
    // Grows by the full stroke width, where handleRect counts half, and takes no account of
    // rotation.
    const double grow = strokeWidth();
    return m_bounds.insetBy(-grow, -grow);
}

Rect ZAMGraphic::operationBounds() const
{
    // The margin is added after the rotation, so it has the same width on every side of the
    // upright box.
    const double grow = ZAMGraphicResizeHandleMargin / scaleDivisor();
    return rotateBounds(std::nullopt).insetBy(-grow, -grow);
}

bool ZAMGraphic::intersectsRectWithBezier(const Rect& rect, const platform::BezierPath& path) const
{
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return ::intersectsRectWithBezier(rect, path);
}

bool ZAMGraphic::containPathPointInRectPath(const Rect& rect, const platform::BezierPath& path) const
{
    return ::containPathPointInRectPath(rect, path, strokeWidth());
}

bool ZAMGraphic::containPathPointInRectTransform(const Rect& rect, const AffineTransform& transform)
{
    // The path is moved by the transform while the rectangle stays as given.
    std::optional<platform::BezierPath> path = bezierPathForDrawing();
    if (!path)
        return false;
    return containPathPointInRectPath(rect, path->transformed(transform));
}

bool ZAMGraphic::baseValuesAreValid(bool checkStrokeWidth) const
{
    // Comes before the range tests because a value that is not a number compares false with
    // everything and would pass them.
    if (!isFiniteRect(m_bounds) || !std::isfinite(m_rotate))
        return false;
    const double limit = kMaxPastedCoordinate;
    if (std::fabs(m_bounds.origin.x) > limit || std::fabs(m_bounds.origin.y) > limit)
        return false;
    // Zero is accepted, so flat objects such as a horizontal line stay valid.
    if (m_bounds.size.width < 0.0 || m_bounds.size.width > limit || m_bounds.size.height < 0.0 ||
        m_bounds.size.height > limit)
        return false;
    if (checkStrokeWidth) {
        const double width = strokeWidth();
        // Written as a negated range so that a width that is not a number is rejected too.
        if (!(width >= kMinPastedStrokeWidth && width <= kMaxPastedStrokeWidth))
            return false;
    }
    return true;
}

bool ZAMGraphic::isPasteablePoint(Point point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::fabs(point.x) <= kMaxPastedCoordinate &&
        std::fabs(point.y) <= kMaxPastedCoordinate;
}

// Keeps a flat object flat through a resize: a target of 50 by 1 for a present size of 40 by 0
// becomes 50 by 0.
Rect ZAMGraphic::flatSidesKept(const Rect& target, const Rect& present)
{
    Rect kept = target;
    if (present.width() == 0.0)
        kept.size.width = 0.0;
    if (present.height() == 0.0)
        kept.size.height = 0.0;
    return kept;
}

// Only an exact zero is replaced; a width of 0.3 stays, whereas ZAMDraggedShape::sizesRaisedToOne
// would raise it to 1.
Rect ZAMGraphic::zeroSizesAsOne(const Rect& rect)
{
    return Rect(rect.origin,
        platform::Size(rect.width() == 0.0 ? 1.0 : rect.width(), rect.height() == 0.0 ? 1.0 : rect.height()));
}

bool ZAMGraphic::isValidPastedGraphic()
{
    return baseValuesAreValid(true);
}

// An unknown class name gives null, which callers have to test. Ranges are not checked here;
// graphicsFromPasteboardData does that afterwards.
std::shared_ptr<ZAMGraphic> ZAMGraphic::graphicWithClassNameProperty(
    std::string_view className, const Value::Dictionary& property)
{
    std::shared_ptr<ZAMGraphic> graphic = ZAMGraphicClassRegistry::makeGraphic(className);
    if (graphic)
        graphic->setProperty(property);
    return graphic;
}

// Null objects and empty dictionaries are skipped, so the result can be shorter than the input and
// positions need not correspond.
Value::Array ZAMGraphic::propertiesFromGraphics(const ZAMGraphicList& graphics)
{
    Value::Array records;
    records.reserve(graphics.size());
    for (const auto& graphic : graphics) {
        if (!graphic)
            continue;
        Value::Dictionary property = graphic->property();
        if (property.empty())
            continue;
        records.push_back(Value::dictionary({{std::string(graphic->className()), Value(std::move(property))}}));
    }
    return records;
}

ZAMGraphicList ZAMGraphic::graphicsFromProperties(const Value::Array& records)
{
    ZAMGraphicList graphics;
    for (const Value& record : records) {
        if (auto graphic = graphicFromRecord(record))
            graphics.push_back(std::move(graphic));
    }
    return graphics;
}

// Duplicates by way of the property dictionary instead of copyWithZone, so the angle keeps its
// fraction. Objects whose class is not registered drop out.
ZAMGraphicList ZAMGraphic::graphicsFromGraphics(const ZAMGraphicList& graphics)
{
    ZAMGraphicList copies;
    for (const auto& source : graphics) {
        if (!source)
            continue;
        auto copy = graphicWithClassNameProperty(source->className(), source->property());
        if (!copy)
            continue;
        // The draw scale is not among the values written by property(), so it is carried over
        // separately.
        copy->setDrawScale(source->drawScale());
        copy->setSelected(true);
        // The dictionary has just copied the source's mark, so it has to be cleared after the
        // object is built.
        copy->setInfinityDuplicate(false);
        copies.push_back(std::move(copy));
    }
    return copies;
}

platform::Bytes ZAMGraphic::pasteboardDataFromGraphics(const ZAMGraphicList& graphics)
{
    platform::Error error;
    auto data = platform::PropertyList::dataFromPropertyList(
        Value(propertiesFromGraphics(graphics)), platform::PropertyListFormat::Binary, &error);
    if (!data) {
        qWarning("NSPropertyListSerialization dataFromPropertyList error : %s", error.description.c_str());
        return {};
    }
    return std::move(*data);
}

ZAMGraphicList ZAMGraphic::graphicsFromPasteboardData(std::span<const std::uint8_t> data)
{
    platform::Error error;
    std::optional<Value> list = platform::PropertyList::propertyListFromData(data, &error);
    // A readable property list that is not an array is turned into the same failure as unreadable
    // data, with a message of its own.
    if (list && !list->isArray()) {
        list.reset();
        error.description = "the data is not a list of records";
    }
    if (!list) {
        qWarning("NSPropertyListSerialization propertyListFromData error : %s", error.description.c_str());
        return {};
    }
    ZAMGraphicList graphics;
    for (const Value& record : *list->asArray()) {
        const Value::Dictionary* entries = record.asDictionary();
        if (!entries || entries->empty())
            continue;
        const Value::Dictionary* property = entries->begin()->second.asDictionary();
        // Nesting is measured on the raw dictionary before any object is made, so a record beyond
        // the limit never reaches graphicFromRecord.
        if (!property || groupingDepth(*property, kMaxPastedGroupDepth) > kMaxPastedGroupDepth)
            continue;
        auto graphic = graphicFromRecord(record);
        // A record that fails is dropped by itself; the others are still returned in their order.
        if (graphic && graphic->isValidPastedGraphic())
            graphics.push_back(std::move(graphic));
    }
    return graphics;
}
