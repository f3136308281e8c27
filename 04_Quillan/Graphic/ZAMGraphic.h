#pragma once

// The base of every drawing object on a page: unrotated bounds, rotation about the centre,
// stroke and fill style, selection and infinite-duplicate marks and the draw scale of the canvas
// that shows the object. It gives the selection handles and their hit test, the coarse hit test,
// the bracket through which the canvas creates, moves, resizes and rotates an object and collects
// an undo record, the property dictionary through which objects are copied, undone, pasted and
// read from native content, and the pasteboard data "ZAM500_OBJECT_DATA" of a selection.
//
// Geometry is in page points with y growing downward (the canvas draws flipped). Drawing goes
// through a QPainter whose coordinates are page points. Main thread only, except the class
// registry, which may be filled and read from any thread.

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class ZAMGraphic;
class ZAMVirtualHIDMouse;

// Screen points between an object and its handle rectangle.
inline constexpr double ZAMGraphicHandleMargin = 12.0;
// Screen points added around the rotated bounds for the area that handles may occupy.
inline constexpr double ZAMGraphicResizeHandleMargin = 120.0;

// Keys of the property dictionary shared by every drawing object.
namespace ZAMGraphicProperty {
inline constexpr const char* bounds = "ZAMGraphicProperty.bounds";
inline constexpr const char* rotate = "ZAMGraphicProperty.rotate";
inline constexpr const char* strokeColor = "ZAMGraphicProperty.strokeColor";
inline constexpr const char* strokeWidth = "ZAMGraphicProperty.strokeWidth";
inline constexpr const char* fillColor = "ZAMGraphicProperty.fillColor";
inline constexpr const char* fixedAspect = "ZAMGraphicProperty.fixedAspect";
inline constexpr const char* infinity = "ZAMGraphicProperty.infinity";
inline constexpr const char* strokeDasharray = "ZAMGraphicProperty.strokeDasharray";
inline constexpr const char* strokeLinecap = "ZAMGraphicProperty.strokeLinecap";
inline constexpr const char* strokeLineshapeStart = "ZAMGraphicProperty.strokeLineshapeStart";
inline constexpr const char* strokeLineshapeEnd = "ZAMGraphicProperty.strokeLineshapeEnd";
} // namespace ZAMGraphicProperty

// The private pasteboard type of copied drawing objects.
inline constexpr const char* ZAMGraphicPasteboardType = "ZAM500_OBJECT_DATA";

using ZAMGraphicList = std::vector<std::shared_ptr<ZAMGraphic>>;

struct ZAMUndoRecord;

// One entry of a group's undo record: a child object itself and the record that restores it.
struct ZAMGroupingUndoItem {
    std::shared_ptr<ZAMGraphic> graphic;
    std::shared_ptr<const ZAMUndoRecord> property;
};

// The state of an object before an operation, applied by setUndoProperty to restore it. `values`
// holds entries under the keys of the property dictionary. A group's record also carries its
// children themselves: `order` ("ZAMGroupingProperty.order", the child list to restore) and
// `items` ("ZAMGroupingProperty.items", per-child records). A record lives in the page's undo
// history only and is never serialised.
struct ZAMUndoRecord {
    platform::Value::Dictionary values;
    std::optional<ZAMGraphicList> order;
    std::optional<std::vector<ZAMGroupingUndoItem>> items;

    bool empty() const { return values.empty() && !order && !items; }
};

// What drawing objects need of the canvas's shared graphic-menu window controller: the object
// the menu is shown for, and closing it. The canvas layer's controller implements it and
// installs itself with setSharedController.
// A target of menu actions named by their selectors ("copy:", "changeDiagramStrokeWidth:"); the
// tag is the sending control's (a thickness button's index).
class ZAMActionTarget {
public:
    virtual ~ZAMActionTarget() = default;
    // NO for an action the target does not answer.
    virtual bool performAction(std::string_view action, int tag) = 0;
};

// A target that tells which of its actions are enabled now.
class ZAMUserInterfaceValidating {
public:
    virtual ~ZAMUserInterfaceValidating() = default;
    virtual bool validateUserInterfaceItem(std::string_view action, int tag) const = 0;
};

class ZAMGraphicMenuControlling {
public:
    virtual ~ZAMGraphicMenuControlling() = default;
    virtual const ZAMGraphic* ownerGraphic() const = 0;
    virtual void close() = 0;
    // Opens the menu beside the screen point for the pen, its items acting on the target, for the
    // object.
    virtual void showWindowWithPoint(platform::Point /*point*/, ZAMVirtualHIDMouse& /*pen*/,
        ZAMActionTarget& /*target*/, const std::shared_ptr<ZAMGraphic>& /*owner*/)
    {
    }

    // The installed controller, or none before the canvas layer installs one.
    static ZAMGraphicMenuControlling* sharedController();
    static void setSharedController(ZAMGraphicMenuControlling* controller);
};

// Marks the eraser tool where a pen records the drawing-object class it creates: such a pen
// erases with a radius of half its pen size. It is not a drawing object and the factory never
// makes it.
class ZAMEraser {
public:
    static constexpr const char* className = "ZAMEraser";
};

class ZAMGraphic : public std::enable_shared_from_this<ZAMGraphic> {
public:
    using HandlePoints = std::array<platform::Point, 12>;
    using ResizePoints = std::array<platform::Point, 8>;

    ZAMGraphic() = default;
    virtual ~ZAMGraphic() = default;
    ZAMGraphic(const ZAMGraphic&) = delete;
    ZAMGraphic& operator=(const ZAMGraphic&) = delete;

    // The registered class name ("ZAMGraphic", "ZAMBezierPath", ...).
    virtual std::string_view className() const { return "ZAMGraphic"; }

    // A new object of the same class with the fields that a copy carries: bounds, marks, the
    // rotation in whole degrees, stroke colour and width, line-style texts and fill colour.
    // Fixed aspect and draw scale are not copied.
    std::shared_ptr<ZAMGraphic> copyWithZone() const;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    virtual void setInfinityDuplicate(bool infinityDuplicate) { m_infinityDuplicate = infinityDuplicate; }
    bool isInfinityDuplicate() const { return m_infinityDuplicate; }

    // Stores the rotation brought into 0..360 (360 stays 360, 725 gives 5, -30 gives 330). A
    // value that is not finite is taken as 0.
    void setRotate(double degrees);
    // The rotation rounded to whole degrees, halves away from zero.
    long rotate() const;
    double rotateDoubleValue() const { return m_rotate; }

    // Turns by `rotate` (whole degrees) about the centre of the bounds; counterTransform undoes it.
    platform::AffineTransform transform() const;
    platform::AffineTransform counterTransform() const;

    // Handles: 0-7 resize points (top-left, then clockwise), 8 rotate, 9 move, 10 menu, 11 check
    // box, each turned with the object.
    void transformHandlePointBoundsTransform(
        HandlePoints& points, const platform::Rect& bounds, const platform::AffineTransform& transform) const;
    virtual void transformHandlePoint(HandlePoints& points) const;

    // The part of a selected object under the point: 1-8 resize, 9 rotate, 10 menu, 11 check box,
    // 12 move; 0 for none or an unselected object.
    int hitTestPart(platform::Point point) const;
    // 12 when the point, turned back, lies in the rectangle grown by strokeWidth / 2 + radius
    // (a size of exactly 0 counts as 1); else 0.
    int hitPartRadiusForRect(platform::Point point, double radius, const platform::Rect& rect) const;
    virtual int hitPartRadius(platform::Point point, double radius) const;
    bool ptInContent(platform::Point point) const;
    // 12 when the point hits the object, else 0.
    virtual int hitTestRadius(platform::Point point, double radius) const;
    // The result of an eraser pass: none when untouched, else the objects that replace this one
    // (an empty list removes it).
    virtual std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius);
    // Objects that neither the eraser nor a group's erase touches (images, links, videos).
    virtual bool isProtectedFromEraser() const { return false; }

    // The box of the bounds carried through `transform` and then through `extra`.
    platform::Rect rotateBounds(const std::optional<platform::AffineTransform>& extra) const;
    virtual platform::Rect rotateBoundsForCalcGrouping() const;
    virtual platform::Rect operationBoundsForCalcGrouping() const;

    // The operation bracket: prepareOperaion saves the state, endOperation answers the record
    // that restores it (none when nothing changed) and forgets it.
    virtual void prepareOperaion();
    virtual std::optional<ZAMUndoRecord> endOperation();

    // Applies a property dictionary; keys that are missing leave their fields, unknown keys and
    // values of the wrong kind are ignored.
    virtual void setProperty(const platform::Value::Dictionary& property);
    virtual void setUndoProperty(const ZAMUndoRecord& record);
    virtual platform::Value::Dictionary property() const;
    virtual std::optional<ZAMUndoRecord> undoProperty() const;

    // Creation by dragging from the first point.
    virtual void beginCreating(platform::Point point);
    virtual void dragCreating(platform::Point point);
    virtual void endCreating(platform::Point point);

    // The outline in unrotated coordinates; none for the base.
    virtual std::optional<platform::BezierPath> bezierPathForDrawing();
    virtual void draw(QPainter& painter);
    // Whether the object keeps something an earlier draw built to draw faster (a stroke's outline), and
    // letting it go; the next draw builds it again.
    virtual bool hasDrawingCache() const { return false; }
    virtual void releaseDrawingCache() {}
    // Draws the object for a picture made once (a page picture of an export, a thumbnail): what this draw
    // builds to draw faster is let go again, so drawing every page of a large document keeps nothing of it.
    void drawOnce(QPainter& painter);

    void drawResizeHandle(QPainter& painter, platform::Point point) const;
    void drawMoveHandle(QPainter& painter, platform::Point point) const;
    void drawMenuHandle(QPainter& painter, platform::Point point) const;
    void drawCheckboxHandle(QPainter& painter, platform::Point point) const;
    void drawRotateHandleLineTo(QPainter& painter, platform::Point point, platform::Point lineTo) const;
    void drawFrame(QPainter& painter, const HandlePoints& points) const;
    virtual void drawHandles(QPainter& painter);

    virtual void beginResizing();
    virtual void endResizing();
    bool preResizingBounds(platform::Rect& bounds) const;
    bool preOperateRotateValue(double& rotate) const;
    virtual void resize(const platform::Rect& rect);
    virtual bool isResizePossible(const platform::Rect& rect);
    virtual bool isGroupingResizePossible(const platform::Rect& rect);
    // Moves by the displacement `offset` (dx, dy).
    virtual void moveTo(platform::Point offset);
    virtual platform::Rect lastDragCreatingBounds() const;
    virtual platform::Rect operationBounds() const;

    bool intersectsRectWithBezier(const platform::Rect& rect, const platform::BezierPath& path) const;
    bool containPathPointInRectPath(const platform::Rect& rect, const platform::BezierPath& path) const;
    // Marquee test: the outline carried through `transform` lies in the rectangle.
    virtual bool containPathPointInRectTransform(
        const platform::Rect& rect, const platform::AffineTransform& transform);

    const platform::Rect& bounds() const { return m_bounds; }
    void setBounds(const platform::Rect& bounds) { m_bounds = bounds; }
    const std::optional<platform::Color>& strokeColor() const { return m_strokeColor; }
    virtual void setStrokeColor(std::optional<platform::Color> color) { m_strokeColor = color; }
    virtual double strokeWidth() const { return m_strokeWidth; }
    virtual void setStrokeWidth(double width) { m_strokeWidth = width; }
    const std::optional<std::string>& strokeDasharray() const { return m_strokeDasharray; }
    void setStrokeDasharray(std::optional<std::string> text) { m_strokeDasharray = std::move(text); }
    const std::optional<std::string>& strokeLinecap() const { return m_strokeLinecap; }
    void setStrokeLinecap(std::optional<std::string> text) { m_strokeLinecap = std::move(text); }
    const std::optional<std::string>& strokeLineshapeStart() const { return m_strokeLineshapeStart; }
    void setStrokeLineshapeStart(std::optional<std::string> text) { m_strokeLineshapeStart = std::move(text); }
    const std::optional<std::string>& strokeLineshapeEnd() const { return m_strokeLineshapeEnd; }
    void setStrokeLineshapeEnd(std::optional<std::string> text) { m_strokeLineshapeEnd = std::move(text); }
    const std::optional<platform::Color>& fillColor() const { return m_fillColor; }
    virtual void setFillColor(std::optional<platform::Color> color) { m_fillColor = color; }
    bool isFixedAspect() const { return m_fixedAspect; }
    void setFixedAspect(bool fixedAspect) { m_fixedAspect = fixedAspect; }
    double drawScale() const { return m_drawScale; }
    virtual void setDrawScale(double scale) { m_drawScale = scale; }

    // Class operations.
    static platform::AffineTransform transformWithBoundsRotate(const platform::Rect& bounds, double degrees);
    static void transformResizePointBoundsTransform(
        ResizePoints& points, const platform::Rect& bounds, const platform::AffineTransform& transform);
    static platform::Rect rotateBoundsTransform(
        const platform::Rect& bounds, const platform::AffineTransform& transform);

    // A new object of the registered class `className` with the property applied; none when
    // no drawing-object class has that name.
    static std::shared_ptr<ZAMGraphic> graphicWithClassNameProperty(
        std::string_view className, const platform::Value::Dictionary& property);
    // Records {class name: property}, one per object in order.
    static platform::Value::Array propertiesFromGraphics(const ZAMGraphicList& graphics);
    static ZAMGraphicList graphicsFromProperties(const platform::Value::Array& records);
    // Copies through the property dictionaries: same draw scale, selected, no infinite-duplicate mark.
    static ZAMGraphicList graphicsFromGraphics(const ZAMGraphicList& graphics);
    // The binary property list of the records; on failure logs and answers empty data.
    static platform::Bytes pasteboardDataFromGraphics(const ZAMGraphicList& graphics);
    // The objects of pasteboard data written by pasteboardDataFromGraphics, possibly by another
    // process: records whose class is unknown, whose values are out of the ranges of native
    // content, or that nest or hold too much are skipped; unreadable data logs and gives none.
    static ZAMGraphicList graphicsFromPasteboardData(std::span<const std::uint8_t> data);

    // Limits of pasted records.
    static constexpr int kMaxPastedGroupDepth = 32;
    static constexpr std::size_t kMaxPastedPoints = 100000;
    static constexpr double kMaxPastedCoordinate = 32767.0;
    static constexpr double kMinPastedStrokeWidth = 1.0;
    static constexpr double kMaxPastedStrokeWidth = 1000.0;
    // A finite point within the coordinate range of native content.
    static bool isPasteablePoint(platform::Point point);

    // Whether the object's values lie in the ranges of native content (finite numbers, coordinates
    // within +-32767, sizes 0 to 32767, stroke width 1 to 1000, bounded point counts). A group
    // drops the children that fail and fails when none are left.
    virtual bool isValidPastedGraphic();

protected:
    // The plain initialiser of the dynamic class.
    virtual std::shared_ptr<ZAMGraphic> newInstance() const { return std::make_shared<ZAMGraphic>(); }
    // Copies the fields that copyWithZone carries into `copy`, an object of the same class made
    // by newInstance. Overrides call their base first.
    virtual void copyInto(ZAMGraphic& copy) const;

    // The draw scale to divide screen sizes by: 0 (not yet set) counts as 1.
    double scaleDivisor() const { return m_drawScale == 0.0 ? 1.0 : m_drawScale; }
    // Handle rectangle of the base: the bounds grown by half the stroke width plus 12 / scale.
    platform::Rect handleRect() const;
    // Draws the named handle picture centred on the point at its natural size / scale; a missing
    // picture is skipped.
    static void drawHandleImage(QPainter& painter, const char* name, platform::Point point, double scale);
    bool baseValuesAreValid(bool checkStrokeWidth) const;
    // The target of a resize with a side of exactly 0 in `present` kept at 0 (a straight
    // horizontal or vertical object stays so).
    static platform::Rect flatSidesKept(const platform::Rect& target, const platform::Rect& present);
    // The rectangle with a width or height of exactly 0 taken as 1.
    static platform::Rect zeroSizesAsOne(const platform::Rect& rect);
    // The hit test of the objects tested on a band: the coarse hit (hitPartRadius) with `radius`
    // must give 12; then `bandTest` of the point turned back through counterTransform with the
    // half band width `band` decides 12 or 0.
    template <class BandTest>
    int hitTestTurnedBack(platform::Point point, double radius, double band, BandTest bandTest) const
    {
        if (hitPartRadius(point, radius) != 12)
            return 0;
        return bandTest(counterTransform().transformPoint(point), band) ? 12 : 0;
    }
    // The eraser's answer for objects removed whole: an empty list when hit, else none.
    static std::optional<ZAMGraphicList> removedWholeWhen(bool hit)
    {
        return hit ? std::optional<ZAMGraphicList>(ZAMGraphicList {}) : std::nullopt;
    }

    platform::Rect m_bounds;
    std::optional<platform::Rect> m_preOperateBoundsValue;
    bool m_selected = false;
    bool m_infinityDuplicate = false;
    double m_rotate = 0.0;
    std::optional<double> m_preOperateRotateValue;
    std::optional<platform::Color> m_strokeColor;
    double m_strokeWidth = 0.0;
    std::optional<double> m_preOperateStrokeWidthValue;
    std::optional<std::string> m_strokeDasharray;
    std::optional<std::string> m_strokeLinecap;
    std::optional<std::string> m_strokeLineshapeStart;
    std::optional<std::string> m_strokeLineshapeEnd;
    std::optional<platform::Rect> m_preResizingBoundsValue;
    std::optional<platform::Color> m_fillColor;
    bool m_fixedAspect = false;
    double m_drawScale = 0.0;
};

// Registry of drawing-object classes by name, for the factory. Registration is explicit:
// registerBuiltInGraphicClasses adds the classes of this folder (the factory calls it), other
// folders register theirs with registerClass. Thread-safe.
class ZAMGraphicClassRegistry {
public:
    using Constructor = std::function<std::shared_ptr<ZAMGraphic>()>;

    // Adds or replaces the constructor (the plain initialiser) of a class.
    static void registerClass(std::string name, Constructor constructor);
    static bool isRegistered(std::string_view name);
    // A new object of the class, or none when no class has that name.
    static std::shared_ptr<ZAMGraphic> makeGraphic(std::string_view name);
};

// Registers ZAMGraphic, ZAMBezierPath, ZAMPresetPenBezierPath, ZAMLinePath, ZAMCirclePath,
// ZAMRectanglePath, ZAMTrianglePath, ZAMGrouping, ZAMImage, ZAMText, ZAMLink and ZAMVideo once;
// later calls do nothing.
void registerBuiltInGraphicClasses();
