/*
 * Makes a list of drawing objects behave as one object that is drawn, hit, erased, resized, moved
 * and undone together. Children keep coordinates of the unturned group; drawing applies the
 * group's transform and hit tests turn the point back instead. Between prepareOperaion and
 * endOperation a working list stands beside the group's own children; endOperation compares the
 * two, builds the undo record and adopts the working list. A resize runs through beginResizing,
 * isResizePossible, resize and endResizing, the second leaving the child frames that the third
 * applies. Methods that change children drop the cached children's area first.
 */
#include "04_Quillan/Graphic/ZAMGrouping.h"

#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"

#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

bool isGroup(const ZAMGraphic& graphic)
{
    return dynamic_cast<const ZAMGrouping*>(&graphic) != nullptr;
}

} // namespace

// Flat rectangles count in full, which straight lines need: (0, 5, 10, 0) and (0, 0, 4, 4) give
// (0, 0, 10, 5). An all-zero rectangle counts too and pulls the union to the origin, so callers
// keep their empty start value out of it.
Rect MyUnionRect(const Rect& a, const Rect& b)
{
    const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    const double maxX = std::max(a.maxX(), b.maxX()), maxY = std::max(a.maxY(), b.maxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The children of a group and of the groups made from it by adding objects on top, in one array
// of fixed size: slots [0, filled) are written once each, and a group of n children reads slots
// [0, n) only. A group read on another thread (the save walks the pages on its own thread) thus
// never meets a slot written while it lives, and the array never moves. Slot n is filled for one
// group of n + 1 children at a time: a group adding to one whose next slot is taken (drawing again
// after an undo, while the undone group waits for a redo) or to a full store copies its children
// into a store of its own, and so does every change of a group's children.
struct ZAMGrouping::ChildStore {
    explicit ChildStore(std::size_t size) : items(std::make_unique<std::shared_ptr<ZAMGraphic>[]>(size)), capacity(size)
    {
    }

    // Fills slot `count` with the object when it is the next free one.
    bool append(std::size_t count, const std::shared_ptr<ZAMGraphic>& graphic)
    {
        // With three slots filled, a group of three may append and makes `filled` 4. A second
        // append by the same group finds 4 instead of 3 and is refused, since slot 3 now belongs
        // to the other group.
        const std::lock_guard lock(mutex);
        if (filled != count || count >= capacity)
            return false;
        items[count] = graphic;
        filled = count + 1;
        return true;
    }

    // Frees the slot of a group of `count` children that goes when it was the last filled one, so
    // that the group below it can add there again; answers its object, to be let go after the lock.
    std::shared_ptr<ZAMGraphic> release(std::size_t count)
    {
        const std::lock_guard lock(mutex);
        if (count == 0 || filled != count)
            return nullptr;
        filled = count - 1;
        // The object leaves by move, so the slot is empty for the next append and the object's
        // destructor, which may release a child store of its own, does not run under this lock.
        return std::move(items[count - 1]);
    }

    // Readers take no lock for the items: they stay below their own child count, and those slots
    // were filled before their group existed. The mutex guards `filled` and the slot at its edge.
    const std::unique_ptr<std::shared_ptr<ZAMGraphic>[]> items;
    const std::size_t capacity;
    std::mutex mutex;
    std::size_t filled = 0;
};

// The children lose their selection because from now on the group is selected in their place. The
// bounds can be computed only once the children are in the store.
ZAMGrouping::ZAMGrouping(ZAMGraphicList graphics)
{
    setChildGraphics(std::move(graphics));
    for (const auto& child : ownChildGraphics())
        child->setSelected(false);
    calcGroupingBounds();
    m_actualBounds = m_bounds;
}

ZAMGrouping::~ZAMGrouping()
{
    releaseChildStore();
}

// The own children stay as they were before a prepared operation; childGraphics answers the
// working list instead while there is one. The result is built on a pointer into the store, so
// code that replaces the children takes a list() copy first.
ZAMChildGraphics ZAMGrouping::ownChildGraphics() const
{
    return m_childStore ? ZAMChildGraphics(m_childStore->items.get(), m_childCount) : ZAMChildGraphics();
}

// Ten children get a store of 23 slots, an empty list one of 8. No lock is needed while filling,
// as no other group knows the new store yet.
void ZAMGrouping::setChildGraphics(ZAMGraphicList graphics)
{
    releaseChildStore();
    // Room to add strokes on top before the children are copied again.
    auto store = std::make_shared<ChildStore>(graphics.size() + graphics.size() / 2 + 8);
    std::move(graphics.begin(), graphics.end(), store->items.get());
    store->filled = graphics.size();
    m_childCount = graphics.size();
    m_childStore = std::move(store);
}

void ZAMGrouping::releaseChildStore()
{
    if (!m_childStore)
        return;
    // Kept in a local until the method ends, so the object is let go only after this group has
    // given up its store and count.
    const std::shared_ptr<ZAMGraphic> freed = m_childStore->release(m_childCount);
    m_childStore.reset();
    m_childCount = 0;
}

// Makes a new group with one more child and leaves this group's list alone, so this one can still
// serve as the earlier state. Sharing the store saves copying all the children for each added
// object; bounds and area are extended from the present ones for the same reason.
std::shared_ptr<ZAMGrouping> ZAMGrouping::groupingByAdding(const std::shared_ptr<ZAMGraphic>& graphic) const
{
    auto grouping = std::make_shared<ZAMGrouping>();
    const ZAMChildGraphics children = childGraphics();
    // While an operation is prepared the visible children are the working list, which is not in
    // the store, so the new group has to copy it.
    if (!m_operatingChildGraphics && m_childStore && m_childStore->append(m_childCount, graphic)) {
        grouping->m_childStore = m_childStore;
        grouping->m_childCount = m_childCount + 1;
    } else {
        ZAMGraphicList list;
        list.reserve(children.size() + 1);
        list.assign(children.begin(), children.end());
        list.push_back(graphic);
        grouping->setChildGraphics(std::move(list));
    }
    graphic->setSelected(false);
    const Rect box = graphic->rotateBoundsForCalcGrouping();
    // As in calcNewBounds, a box still at the zero rectangle takes the next child's box.
    const Rect& previous = m_bounds;
    const bool none = children.empty() ||
        (previous.origin.x == 0.0 && previous.origin.y == 0.0 && previous.size.width == 0.0 &&
            previous.size.height == 0.0);
    grouping->m_bounds = none ? box : MyUnionRect(previous, box);
    grouping->m_actualBounds = grouping->m_bounds;
    // Without children the area would be the zero rectangle and would stretch the union to the
    // origin; the new group then measures its area when first asked.
    if (!children.empty() && !m_childrenLent)
        grouping->m_childrenArea = MyUnionRect(childrenArea(), childAreaOf(*graphic));
    // The children already have this group's draw scale.
    grouping->ZAMGraphic::setDrawScale(drawScale());
    graphic->setDrawScale(drawScale());
    return grouping;
}

// Each child is copied too, so changing the copy leaves the original's children alone. The cast
// relies on `copy` coming from newInstance of the same class.
void ZAMGrouping::copyInto(ZAMGraphic& copy) const
{
    ZAMGraphic::copyInto(copy);
    auto& group = static_cast<ZAMGrouping&>(copy);
    ZAMGraphicList copies;
    copies.reserve(m_childCount);
    for (const auto& child : ownChildGraphics())
        copies.push_back(child->copyWithZone());
    group.setChildGraphics(std::move(copies));
    group.m_actualBounds = m_actualBounds;
    group.m_resizeDrawBounds = m_resizeDrawBounds;
}

ZAMChildGraphics ZAMGrouping::childGraphics() const
{
    if (m_operatingChildGraphics)
        return ZAMChildGraphics(m_operatingChildGraphics->data(), m_operatingChildGraphics->size());
    return ownChildGraphics();
}

// Gives the children the place and angle at which they are seen, so they can stand on the page
// without the group. It answers none unless an operation is prepared, because the children are
// changed in place and their earlier state must already be saved.
std::optional<ZAMGraphicList> ZAMGrouping::ungrouping()
{
    // The children go out to be changed on their own: the area is measured afresh from now on.
    m_childrenLent = true;
    forgetChildrenArea();
    if (!m_operatingChildGraphics)
        return std::nullopt;
    const AffineTransform groupTransform = transform();
    for (const auto& child : *m_operatingChildGraphics) {
        const Rect seen = child->rotateBounds(groupTransform);
        // Adding the angles turns the child only about its own centre, while the group's turn also
        // carried that centre along. The move below makes up the difference by bringing the corner
        // of the new box to where the old one was seen. A child at 20 degrees in a group at 30
        // ends at 50.
        child->setRotate(child->rotateDoubleValue() + m_rotate);
        const Rect own = child->rotateBounds(std::nullopt);
        child->moveTo(Point(seen.minX() - own.minX(), seen.minY() - own.minY()));
    }
    return *m_operatingChildGraphics;
}

// The all-zero rectangle stands for "no box yet" and is replaced, not united, so the origin does
// not slip into the result. A group without children gets that rectangle.
Rect ZAMGrouping::calcNewBounds() const
{
    Rect box;
    for (const auto& child : childGraphics()) {
        const Rect childBox = child->rotateBoundsForCalcGrouping();
        if (box.origin.x == 0.0 && box.origin.y == 0.0 && box.size.width == 0.0 && box.size.height == 0.0)
            box = childBox;
        else
            box = MyUnionRect(box, childBox);
    }
    return box;
}

void ZAMGrouping::calcGroupingBounds()
{
    m_bounds = calcNewBounds();
}

void ZAMGrouping::calcEraseGroupingBounds()
{
    forgetChildrenArea();
    Rect bounds = calcNewBounds();
    if (rotate() != 0) {
        // The group turns about the centre of its bounds: moving the new centre to where the
        // present rotation carries it keeps every remaining child where it is seen.
        const Rect turned = rotateBoundsTransform(bounds, transform());
        // A group at 180 degrees about (50, 50) whose remaining children centre on (70, 50) shows
        // them at (30, 50). The offset is (-40, 0), and turning about the new centre (30, 50)
        // leaves them there. The transform must be taken before m_bounds changes, as it depends on
        // the old centre.
        const Point offset(turned.midX() - bounds.midX(), turned.midY() - bounds.midY());
        bounds = bounds.offsetBy(offset.x, offset.y);
        for (const auto& child : childGraphics())
            child->moveTo(offset);
    }
    m_bounds = bounds;
}

int ZAMGrouping::hitTestRadius(Point point, double radius) const
{
    const Point local = counterTransform().transformPoint(point);
    // A cheap test on the whole box comes before the children. With a widest stroke of 6 and a
    // radius of 4 the box grows by 3 + 4 + 12 = 19; a flat group is given a side of 1 first.
    const double grow = strokeWidth() / 2.0 + radius + ZAMGraphicHandleMargin;
    if (!zeroSizesAsOne(m_bounds).insetBy(-grow, -grow).containsPoint(local))
        return 0;
    for (const auto& child : ownChildGraphics()) {
        if (child->hitTestRadius(local, radius) == 12)
            return 12;
    }
    return 0;
}

// Answers none when no child was touched, an empty list when no child is left, and otherwise the
// group itself, which must therefore be owned by a shared_ptr.
std::optional<ZAMGraphicList> ZAMGrouping::erasePrePtRadius(Point point, Point prePoint, double radius)
{
    forgetChildrenArea();
    if (hitPartRadius(point, radius) != 12)
        return std::nullopt;
    const AffineTransform back = counterTransform();
    const Point local = back.transformPoint(point);
    const Point localPrevious = back.transformPoint(prePoint);
    // Erasing edits the working list of a prepared operation (so that it can be undone); without
    // one it edits a copy that becomes the children.
    ZAMGraphicList unprepared;
    if (!m_operatingChildGraphics)
        unprepared = ownChildGraphics().list();
    ZAMGraphicList& children = m_operatingChildGraphics ? *m_operatingChildGraphics : unprepared;
    bool changed = false;
    // Going from the top down keeps the indices still to come valid, whatever number of pieces
    // replaces a child, and the pieces themselves are not erased again in this pass.
    for (std::size_t index = children.size(); index-- > 0;) {
        const auto child = children[index];
        if (child->isProtectedFromEraser())
            continue;
        auto replacement = child->erasePrePtRadius(local, localPrevious, radius);
        if (!replacement)
            continue;
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
        children.insert(
            children.begin() + static_cast<std::ptrdiff_t>(index), replacement->begin(), replacement->end());
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    if (!m_operatingChildGraphics)
        setChildGraphics(std::move(unprepared));
    calcEraseGroupingBounds();
    m_actualBounds = m_bounds;
    if (childGraphics().empty())
        return ZAMGraphicList {};
    return ZAMGraphicList {shared_from_this()};
}

// The working list holds the same objects as the own children, so only changes to the list are
// kept apart. Changes to an object itself show in both lists, which is why each child has to save
// its own state here.
void ZAMGrouping::prepareOperaion()
{
    forgetChildrenArea();
    assert(!m_operatingChildGraphics && "an operation of this group is already prepared");
    ZAMGraphic::prepareOperaion();
    m_operatingChildGraphics = ownChildGraphics().list();
    for (const auto& child : *m_operatingChildGraphics)
        child->prepareOperaion();
}

std::optional<ZAMUndoRecord> ZAMGrouping::endOperation()
{
    forgetChildrenArea();
    ZAMUndoRecord record;
    const std::optional<ZAMUndoRecord> base = ZAMGraphic::endOperation();
    std::vector<ZAMGroupingUndoItem> items;
    bool childGroupChanged = false;
    auto endChild = [&](const std::shared_ptr<ZAMGraphic>& child) {
        if (auto childRecord = child->endOperation()) {
            items.push_back({child, std::make_shared<const ZAMUndoRecord>(std::move(*childRecord))});
            if (isGroup(*child))
                childGroupChanged = true;
        }
    };
    // The children of the working list are ended first. If the list changed, the own children are
    // ended as well, which gathers the records of those that the operation took out.
    if (m_operatingChildGraphics) {
        for (const auto& child : *m_operatingChildGraphics)
            endChild(child);
    }
    if (!m_operatingChildGraphics || ownChildGraphics() == *m_operatingChildGraphics) {
        // A changed child group makes the record carry the full child list even though the list is
        // the same. setUndoProperty then restores that list and applies the items to the children
        // found in it.
        if (childGroupChanged)
            record.order = ownChildGraphics().list();
    } else {
        record.order = ownChildGraphics().list();
        for (const auto& child : ownChildGraphics())
            endChild(child);
        // This has to follow the recording of the order and of the removed children, since it
        // replaces the list that both are read from.
        setChildGraphics(std::move(*m_operatingChildGraphics));
    }
    if (base)
        record.values = base->values;
    if (!items.empty())
        record.items = std::move(items);
    m_operatingChildGraphics.reset();
    if (record.empty())
        return std::nullopt;
    return record;
}

// Each item is a dictionary whose first entry pairs a class name with the child's properties;
// items of unknown classes are skipped. Nested groups build their children through the same call.
// Without an item array the present children stay.
void ZAMGrouping::setProperty(const Value::Dictionary& property)
{
    forgetChildrenArea();
    const Value* items = ZAMGraphicArchiving::entry(property, ZAMGroupingProperty::items);
    if (items && items->isArray()) {
        ZAMGraphicList children;
        for (const Value& item : *items->asArray()) {
            const Value::Dictionary* entries = item.asDictionary();
            if (!entries || entries->empty())
                continue;
            const auto& [className, childProperty] = *entries->begin();
            auto child = ZAMGraphicClassRegistry::makeGraphic(className);
            if (!child)
                continue;
            if (const Value::Dictionary* dictionary = childProperty.asDictionary())
                child->setProperty(*dictionary);
            children.push_back(std::move(child));
        }
        setChildGraphics(std::move(children));
    }
    ZAMGraphic::setProperty(property);
    // The children decide the bounds: what the base has just read from the dictionary is replaced
    // by the union of their boxes.
    calcGroupingBounds();
    m_actualBounds = m_bounds;
}

// Puts back the very child objects instead of building new ones, so other undo records that point
// at them stay usable. With an order, that list becomes the children and the items only restore
// their state. Without one, the items themselves become the child list, so each child to be kept
// needs an item.
void ZAMGrouping::setUndoProperty(const ZAMUndoRecord& record)
{
    forgetChildrenArea();
    if (record.order) {
        setChildGraphics(*record.order);
        if (record.items) {
            const ZAMChildGraphics children = ownChildGraphics();
            for (const auto& item : *record.items) {
                auto found = std::find(children.begin(), children.end(), item.graphic);
                if (found != children.end() && item.property)
                    (*found)->setUndoProperty(*item.property);
            }
        }
    } else if (record.items) {
        ZAMGraphicList children;
        for (const auto& item : *record.items) {
            if (!item.graphic)
                continue;
            if (item.property)
                item.graphic->setUndoProperty(*item.property);
            children.push_back(item.graphic);
        }
        setChildGraphics(std::move(children));
    }
    ZAMGraphic::setProperty(record.values);
    calcGroupingBounds();
    m_actualBounds = m_bounds;
}

// The widest stroke among the children, or 0 without any. It widens the box that hitTestRadius
// checks, so a thick child is not missed at the edge.
double ZAMGrouping::strokeWidth() const
{
    double widest = 0.0;
    for (const auto& child : ownChildGraphics())
        widest = std::max(widest, child->strokeWidth());
    return widest;
}

void ZAMGrouping::setDrawScale(double scale)
{
    // A child group's area holds its handle margin, which follows the scale.
    forgetChildrenArea();
    ZAMGraphic::setDrawScale(scale);
    for (const auto& child : ownChildGraphics())
        child->setDrawScale(scale);
}

Value::Dictionary ZAMGrouping::property() const
{
    Value::Dictionary property = ZAMGraphic::property();
    Value::Array records = propertiesFromGraphics(ownChildGraphics().list());
    if (!records.empty())
        property[ZAMGroupingProperty::items] = Value(std::move(records));
    return property;
}

std::optional<ZAMUndoRecord> ZAMGrouping::undoProperty() const
{
    ZAMUndoRecord record;
    record.values = property();
    std::vector<ZAMGroupingUndoItem> items;
    for (const auto& child : ownChildGraphics()) {
        if (auto childRecord = child->undoProperty())
            items.push_back({child, std::make_shared<const ZAMUndoRecord>(std::move(*childRecord))});
    }
    if (!items.empty()) {
        // The serialised children would describe the same objects a second time; the items point
        // at the objects themselves, which is what setUndoProperty restores from.
        record.values.erase(ZAMGroupingProperty::items);
        record.items = std::move(items);
    }
    if (record.empty())
        return std::nullopt;
    return record;
}

void ZAMGrouping::draw(QPainter& painter)
{
    painter.save();
    // The group's turn is combined with what the painter already has, so a group inside a group is
    // turned by both. The save and restore around it keep the turn from reaching later objects.
    painter.setWorldTransform(transform().toQTransform(), true);
    for (const auto& child : childGraphics())
        child->draw(painter);
    painter.restore();
}

bool ZAMGrouping::hasDrawingCache() const
{
    return std::any_of(childGraphics().begin(), childGraphics().end(),
        [](const std::shared_ptr<ZAMGraphic>& child) { return child->hasDrawingCache(); });
}

void ZAMGrouping::releaseDrawingCache()
{
    for (const auto& child : childGraphics())
        child->releaseDrawingCache();
}

// The start rectangle is m_actualBounds and not m_bounds. The two can differ after an earlier
// resize, because turned children's boxes need not fill the rectangle that was dragged.
void ZAMGrouping::beginResizing()
{
    forgetChildrenArea();
    m_preResizingBoundsValue = m_actualBounds;
    m_resizeDrawBounds = m_actualBounds;
    for (const auto& child : childGraphics())
        child->beginResizing();
}

// Besides answering, this prepares the resize: it leaves one frame per child in
// m_resizeChildBounds and the target in m_resizeDrawBounds. It needs beginResizing before it. A
// side that was not 0 may not shrink below 1, and a side of 0 stays 0 with scale 0, which also
// avoids dividing by it.
bool ZAMGrouping::isResizePossible(const Rect& rect)
{
    forgetChildrenArea();
    Rect pre;
    if (!preResizingBounds(pre))
        return false;
    const Rect actual = m_actualBounds;
    double width = 0.0, scaleX = 0.0, height = 0.0, scaleY = 0.0;
    if (actual.width() != 0.0) {
        width = actual.width() - (pre.width() - rect.width());
        if (width < 1.0)
            return false;
        scaleX = width / actual.width();
    }
    if (actual.height() != 0.0) {
        height = actual.height() - (pre.height() - rect.height());
        if (height < 1.0)
            return false;
        scaleY = height / actual.height();
    }
    const Point origin(actual.minX() - (pre.minX() - rect.minX()), actual.minY() - (pre.minY() - rect.minY()));

    m_resizeChildBounds.clear();
    for (const auto& child : childGraphics()) {
        Rect childPre;
        if (!child->preResizingBounds(childPre))
            continue;
        // The child's centre keeps its relative place. If the group goes from 200 to 100 wide, a
        // centre 50 from the left edge ends 25 from the new left edge.
        const double cx =
            origin.x + (actual.width() != 0.0 ? (childPre.midX() - actual.minX()) * width / actual.width() : 0.0);
        const double cy =
            origin.y + (actual.height() != 0.0 ? (childPre.midY() - actual.minY()) * height / actual.height() : 0.0);
        const long angle = child->rotate();
        const bool across = (45 < angle && angle <= 135) || (215 < angle && angle <= 305);
        // A child turned by 90 degrees shows its width along the group's height, so the scales
        // swap. With scaleX 0.5 and scaleY 1.5 a child of 40 by 20 becomes 60 by 10, but 20 by 30
        // when unturned.
        const double childWidth = childPre.width() * (across ? scaleY : scaleX);
        const double childHeight = childPre.height() * (across ? scaleX : scaleY);
        const Rect frame(cx - childWidth / 2.0, cy - childHeight / 2.0, childWidth, childHeight);
        // Asking a child group fills its own child frames in turn, which its resize needs later.
        // One refusal stops the whole resize, and clearing the frames keeps a partial set from
        // being applied.
        if (!child->isGroupingResizePossible(frame)) {
            m_resizeChildBounds.clear();
            return false;
        }
        m_resizeChildBounds.push_back(frame);
    }
    m_resizeDrawBounds = Rect(origin.x, origin.y, width, height);
    return true;
}

bool ZAMGrouping::isGroupingResizePossible(const Rect& rect)
{
    forgetChildrenArea();
    return isResizePossible(rect);
}

// Applies the frames left by isResizePossible, once. If their number does not match the children,
// as after a refusal, nothing changes.
void ZAMGrouping::resize(const Rect& rect)
{
    forgetChildrenArea();
    const ZAMChildGraphics children = childGraphics();
    if (children.size() != m_resizeChildBounds.size())
        return;
    for (std::size_t index = 0; index < children.size(); ++index) {
        children[index]->resize(m_resizeChildBounds[index]);
        children[index]->setFixedAspect(false);
    }
    m_resizeChildBounds.clear();
    ZAMGraphic::resize(flatSidesKept(rect, m_actualBounds));
}

void ZAMGrouping::endResizing()
{
    forgetChildrenArea();
    ZAMGraphic::endResizing();
    for (const auto& child : childGraphics())
        child->endResizing();
    // The children's boxes give the new bounds, while the last target that was possible is kept as
    // the rectangle the next resize starts from.
    calcGroupingBounds();
    m_actualBounds = m_resizeDrawBounds;
}

// Children and bounds shift by the same offset, so the group's centre goes along and the offset is
// the one seen on the page, even when the group is turned.
void ZAMGrouping::moveTo(Point offset)
{
    forgetChildrenArea();
    for (const auto& child : childGraphics())
        child->moveTo(offset);
    m_actualBounds = m_actualBounds.offsetBy(offset.x, offset.y);
    ZAMGraphic::moveTo(offset);
}

Rect ZAMGrouping::childAreaOf(const ZAMGraphic& child)
{
    return isGroup(child) ? child.operationBounds() : child.operationBoundsForCalcGrouping();
}

void ZAMGrouping::forgetChildrenArea()
{
    m_childrenArea.reset();
}

// The union of the children's operation areas before the group's turn, kept until a change drops
// it. Once ungrouping has handed the children out they can change without the group being told, so
// the area is then measured at each call.
Rect ZAMGrouping::childrenArea() const
{
    if (m_childrenArea && !m_childrenLent)
        return *m_childrenArea;
    Rect area;
    bool first = true;
    for (const auto& child : childGraphics()) {
        const Rect childArea = childAreaOf(*child);
        area = first ? childArea : MyUnionRect(area, childArea);
        first = false;
    }
    if (!m_childrenLent)
        m_childrenArea = area;
    return area;
}

Rect ZAMGrouping::operationBounds() const
{
    const Rect area = childrenArea();
    // The margin is in screen points: at a draw scale of 2 the 120 become 60 page points.
    const double grow = ZAMGraphicResizeHandleMargin / scaleDivisor();
    const Rect turned = rotateBoundsTransform(area, transform()).insetBy(-grow, -grow);
    return MyUnionRect(turned, ZAMGraphic::operationBounds());
}

void ZAMGrouping::setInfinityDuplicate(bool infinityDuplicate)
{
    ZAMGraphic::setInfinityDuplicate(infinityDuplicate);
    for (const auto& child : childGraphics())
        child->setInfinityDuplicate(infinityDuplicate);
}

// One child inside the rectangle is enough. The child's own turn comes first and the transform
// passed in second; a child group adds its children's turns in front in the same way.
bool ZAMGrouping::containPathPointInRectTransform(const Rect& rect, const AffineTransform& transform)
{
    for (const auto& child : ownChildGraphics()) {
        AffineTransform childTransform = child->transform();
        childTransform.appendTransform(transform);
        if (child->containPathPointInRectTransform(rect, childTransform))
            return true;
    }
    return false;
}

// Checking also prunes: children that fail are dropped for good, and a child group has dropped its
// own by then. The bounds are computed again from those that remain before they are checked.
bool ZAMGrouping::isValidPastedGraphic()
{
    ZAMGraphicList children = ownChildGraphics().list();
    std::erase_if(children, [](const std::shared_ptr<ZAMGraphic>& child) { return !child->isValidPastedGraphic(); });
    setChildGraphics(std::move(children));
    if (m_childCount == 0)
        return false;
    calcGroupingBounds();
    m_actualBounds = m_bounds;
    return std::isfinite(m_rotate) && std::isfinite(m_bounds.minX()) && std::isfinite(m_bounds.minY()) &&
        std::isfinite(m_bounds.width()) && std::isfinite(m_bounds.height());
}
