#include "04_Quillan/Graphic/ZAMGrouping.h"

#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"

#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cmath>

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

Rect MyUnionRect(const Rect& a, const Rect& b)
{
    const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    const double maxX = std::max(a.maxX(), b.maxX()), maxY = std::max(a.maxY(), b.maxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

ZAMGrouping::ZAMGrouping(ZAMGraphicList graphics) : m_childGraphics(std::move(graphics))
{
    for (const auto& child : m_childGraphics)
        child->setSelected(false);
    calcGroupingBounds();
    m_actualBounds = m_bounds;
}

std::shared_ptr<ZAMGrouping> ZAMGrouping::groupingByAdding(const std::shared_ptr<ZAMGraphic>& graphic) const
{
    auto grouping = std::make_shared<ZAMGrouping>();
    const ZAMGraphicList& children = childGraphics();
    grouping->m_childGraphics.reserve(children.size() + 1);
    grouping->m_childGraphics = children;
    grouping->m_childGraphics.push_back(graphic);
    graphic->setSelected(false);
    const Rect box = graphic->rotateBoundsForCalcGrouping();
    // As calcNewBounds: a box still at the zero rectangle takes the next child's box.
    const Rect& previous = m_bounds;
    const bool none = children.empty() ||
        (previous.origin.x == 0.0 && previous.origin.y == 0.0 && previous.size.width == 0.0 &&
            previous.size.height == 0.0);
    grouping->m_bounds = none ? box : MyUnionRect(previous, box);
    grouping->m_actualBounds = grouping->m_bounds;
    if (!children.empty() && !m_childrenLent)
        grouping->m_childrenArea = MyUnionRect(childrenArea(), childAreaOf(*graphic));
    // The children already have this group's draw scale.
    grouping->ZAMGraphic::setDrawScale(drawScale());
    graphic->setDrawScale(drawScale());
    return grouping;
}

void ZAMGrouping::copyInto(ZAMGraphic& copy) const
{
    ZAMGraphic::copyInto(copy);
    auto& group = static_cast<ZAMGrouping&>(copy);
    group.m_childGraphics.clear();
    for (const auto& child : m_childGraphics)
        group.m_childGraphics.push_back(child->copyWithZone());
    group.m_actualBounds = m_actualBounds;
    group.m_resizeDrawBounds = m_resizeDrawBounds;
}

const ZAMGraphicList& ZAMGrouping::childGraphics() const
{
    return m_operatingChildGraphics ? *m_operatingChildGraphics : m_childGraphics;
}

ZAMGraphicList& ZAMGrouping::editableChildGraphics()
{
    forgetChildrenArea();
    return m_operatingChildGraphics ? *m_operatingChildGraphics : m_childGraphics;
}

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
        child->setRotate(child->rotateDoubleValue() + m_rotate);
        const Rect own = child->rotateBounds(std::nullopt);
        child->moveTo(Point(seen.minX() - own.minX(), seen.minY() - own.minY()));
    }
    return *m_operatingChildGraphics;
}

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
    const double grow = strokeWidth() / 2.0 + radius + ZAMGraphicHandleMargin;
    if (!zeroSizesAsOne(m_bounds).insetBy(-grow, -grow).containsPoint(local))
        return 0;
    for (const auto& child : m_childGraphics) {
        if (child->hitTestRadius(local, radius) == 12)
            return 12;
    }
    return 0;
}

std::optional<ZAMGraphicList> ZAMGrouping::erasePrePtRadius(Point point, Point prePoint, double radius)
{
    forgetChildrenArea();
    if (hitPartRadius(point, radius) != 12)
        return std::nullopt;
    const AffineTransform back = counterTransform();
    const Point local = back.transformPoint(point);
    const Point localPrevious = back.transformPoint(prePoint);
    // Erasing edits the working list of a prepared operation (so that it can be undone); without
    // one it edits the children themselves.
    ZAMGraphicList& children = editableChildGraphics();
    bool changed = false;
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
    calcEraseGroupingBounds();
    m_actualBounds = m_bounds;
    if (children.empty())
        return ZAMGraphicList {};
    return ZAMGraphicList {shared_from_this()};
}

void ZAMGrouping::prepareOperaion()
{
    forgetChildrenArea();
    assert(!m_operatingChildGraphics && "an operation of this group is already prepared");
    ZAMGraphic::prepareOperaion();
    m_operatingChildGraphics = m_childGraphics;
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
    if (m_operatingChildGraphics) {
        for (const auto& child : *m_operatingChildGraphics)
            endChild(child);
    }
    if (!m_operatingChildGraphics || *m_operatingChildGraphics == m_childGraphics) {
        if (childGroupChanged)
            record.order = m_childGraphics;
    } else {
        record.order = m_childGraphics;
        for (const auto& child : m_childGraphics)
            endChild(child);
        m_childGraphics = *m_operatingChildGraphics;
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

void ZAMGrouping::setProperty(const Value::Dictionary& property)
{
    forgetChildrenArea();
    const Value* items = ZAMGraphicArchiving::entry(property, ZAMGroupingProperty::items);
    if (items && items->isArray()) {
        m_childGraphics.clear();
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
            m_childGraphics.push_back(std::move(child));
        }
    }
    ZAMGraphic::setProperty(property);
    calcGroupingBounds();
    m_actualBounds = m_bounds;
}

void ZAMGrouping::setUndoProperty(const ZAMUndoRecord& record)
{
    forgetChildrenArea();
    if (record.order) {
        m_childGraphics = *record.order;
        if (record.items) {
            for (const auto& item : *record.items) {
                auto found = std::find(m_childGraphics.begin(), m_childGraphics.end(), item.graphic);
                if (found != m_childGraphics.end() && item.property)
                    (*found)->setUndoProperty(*item.property);
            }
        }
    } else if (record.items) {
        m_childGraphics.clear();
        for (const auto& item : *record.items) {
            if (!item.graphic)
                continue;
            if (item.property)
                item.graphic->setUndoProperty(*item.property);
            m_childGraphics.push_back(item.graphic);
        }
    }
    ZAMGraphic::setProperty(record.values);
    calcGroupingBounds();
    m_actualBounds = m_bounds;
}

double ZAMGrouping::strokeWidth() const
{
    double widest = 0.0;
    for (const auto& child : m_childGraphics)
        widest = std::max(widest, child->strokeWidth());
    return widest;
}

void ZAMGrouping::setDrawScale(double scale)
{
    // A child group's area holds its handle margin, which follows the scale.
    forgetChildrenArea();
    ZAMGraphic::setDrawScale(scale);
    for (const auto& child : m_childGraphics)
        child->setDrawScale(scale);
}

Value::Dictionary ZAMGrouping::property() const
{
    Value::Dictionary property = ZAMGraphic::property();
    Value::Array records = propertiesFromGraphics(m_childGraphics);
    if (!records.empty())
        property[ZAMGroupingProperty::items] = Value(std::move(records));
    return property;
}

std::optional<ZAMUndoRecord> ZAMGrouping::undoProperty() const
{
    ZAMUndoRecord record;
    record.values = property();
    std::vector<ZAMGroupingUndoItem> items;
    for (const auto& child : m_childGraphics) {
        if (auto childRecord = child->undoProperty())
            items.push_back({child, std::make_shared<const ZAMUndoRecord>(std::move(*childRecord))});
    }
    if (!items.empty()) {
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

void ZAMGrouping::beginResizing()
{
    forgetChildrenArea();
    m_preResizingBoundsValue = m_actualBounds;
    m_resizeDrawBounds = m_actualBounds;
    for (const auto& child : childGraphics())
        child->beginResizing();
}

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
        const double cx =
            origin.x + (actual.width() != 0.0 ? (childPre.midX() - actual.minX()) * width / actual.width() : 0.0);
        const double cy =
            origin.y + (actual.height() != 0.0 ? (childPre.midY() - actual.minY()) * height / actual.height() : 0.0);
        const long angle = child->rotate();
        const bool across = (45 < angle && angle <= 135) || (215 < angle && angle <= 305);
        const double childWidth = childPre.width() * (across ? scaleY : scaleX);
        const double childHeight = childPre.height() * (across ? scaleX : scaleY);
        const Rect frame(cx - childWidth / 2.0, cy - childHeight / 2.0, childWidth, childHeight);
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

void ZAMGrouping::resize(const Rect& rect)
{
    forgetChildrenArea();
    const ZAMGraphicList& children = childGraphics();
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
    calcGroupingBounds();
    m_actualBounds = m_resizeDrawBounds;
}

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

bool ZAMGrouping::containPathPointInRectTransform(const Rect& rect, const AffineTransform& transform)
{
    for (const auto& child : m_childGraphics) {
        AffineTransform childTransform = child->transform();
        childTransform.appendTransform(transform);
        if (child->containPathPointInRectTransform(rect, childTransform))
            return true;
    }
    return false;
}

bool ZAMGrouping::isValidPastedGraphic()
{
    std::erase_if(
        m_childGraphics, [](const std::shared_ptr<ZAMGraphic>& child) { return !child->isValidPastedGraphic(); });
    if (m_childGraphics.empty())
        return false;
    calcGroupingBounds();
    m_actualBounds = m_bounds;
    return std::isfinite(m_rotate) && std::isfinite(m_bounds.minX()) && std::isfinite(m_bounds.minY()) &&
        std::isfinite(m_bounds.width()) && std::isfinite(m_bounds.height());
}
