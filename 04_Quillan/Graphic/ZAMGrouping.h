#pragma once

// The group: holds other drawing objects (its children, back to front) and moves, turns,
// resizes, erases, hit-tests, draws, copies and undoes them as one. The children's geometry lives
// in the group's unrotated space; the group's rotation turns all of them together about the
// centre of the group's bounds and is folded into each child only when the group is dissolved.
//
// While an operation is prepared (prepareOperaion to endOperation) a working list stands in for
// the children: erasing edits it and dissolving turns its children; endOperation makes it the
// children and records the undo of the whole change, holding the children themselves.

#include "04_Quillan/Graphic/ZAMGraphic.h"

#include <algorithm>
#include <span>

namespace ZAMGroupingProperty {
inline constexpr const char* items = "ZAMGroupingProperty.items";
inline constexpr const char* order = "ZAMGroupingProperty.order";
} // namespace ZAMGroupingProperty

// The smallest rectangle containing both (no special case for empty rectangles).
platform::Rect MyUnionRect(const platform::Rect& a, const platform::Rect& b);

// A group's children as it reads them, back to front: a view that stays valid while the group
// lives and its children are not changed.
class ZAMChildGraphics : public std::span<const std::shared_ptr<ZAMGraphic>> {
public:
    using std::span<const std::shared_ptr<ZAMGraphic>>::span;
    // A list of the same objects, for callers that keep or change it.
    ZAMGraphicList list() const { return ZAMGraphicList(begin(), end()); }
    friend bool operator==(ZAMChildGraphics children, const ZAMGraphicList& list)
    {
        return std::ranges::equal(children, list);
    }
};

class ZAMGrouping : public ZAMGraphic {
public:
    ZAMGrouping() = default;
    // A group of the given objects themselves (not copies), deselected, rotation 0.
    explicit ZAMGrouping(ZAMGraphicList graphics);
    ~ZAMGrouping() override;

    std::string_view className() const override { return "ZAMGrouping"; }

    // The group of this group's children and the object on top of them, as the constructor makes
    // it from that list, without walking the children again: this group must be unturned with its
    // bounds and its children's selection as the constructor left them (a group strokes merge into).
    // The new group shares this group's children instead of copying them (see ChildStore).
    std::shared_ptr<ZAMGrouping> groupingByAdding(const std::shared_ptr<ZAMGraphic>& graphic) const;

    // The working list while an operation is prepared, else the children.
    ZAMChildGraphics childGraphics() const;
    // Folds the group's rotation and position into the children of the working list and
    // answers them; none when no operation is prepared.
    std::optional<ZAMGraphicList> ungrouping();
    platform::Rect calcNewBounds() const;
    void calcGroupingBounds();
    void calcEraseGroupingBounds();

    int hitTestRadius(platform::Point point, double radius) const override;
    std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius) override;
    void prepareOperaion() override;
    std::optional<ZAMUndoRecord> endOperation() override;
    void setProperty(const platform::Value::Dictionary& property) override;
    void setUndoProperty(const ZAMUndoRecord& record) override;
    // The largest stroke width among the children, 0 without children.
    double strokeWidth() const override;
    void setDrawScale(double scale) override;
    platform::Value::Dictionary property() const override;
    std::optional<ZAMUndoRecord> undoProperty() const override;
    void draw(QPainter& painter) override;
    bool hasDrawingCache() const override;
    void releaseDrawingCache() override;
    void beginResizing() override;
    void endResizing() override;
    void resize(const platform::Rect& rect) override;
    bool isResizePossible(const platform::Rect& rect) override;
    bool isGroupingResizePossible(const platform::Rect& rect) override;
    void moveTo(platform::Point offset) override;
    platform::Rect operationBounds() const override;
    void setInfinityDuplicate(bool infinityDuplicate) override;
    bool containPathPointInRectTransform(
        const platform::Rect& rect, const platform::AffineTransform& transform) override;
    bool isValidPastedGraphic() override;

    const platform::Rect& actualBounds() const { return m_actualBounds; }

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMGrouping>(); }
    void copyInto(ZAMGraphic& copy) const override;

private:
    struct ChildStore;
    // The children themselves, without the working list.
    ZAMChildGraphics ownChildGraphics() const;
    // Makes the list the children, in a store of this group's own.
    void setChildGraphics(ZAMGraphicList graphics);
    // Gives up the store, handing its last slot back when this group was the one that filled it.
    void releaseChildStore();
    // The union of the children's areas, kept until a change of the group: the operation bounds of
    // a group of thousands of merged strokes are asked at every repaint.
    platform::Rect childrenArea() const;
    void forgetChildrenArea();
    static platform::Rect childAreaOf(const ZAMGraphic& child);

    // The children are the first m_childCount slots of the store, which groups made by
    // groupingByAdding share.
    std::shared_ptr<ChildStore> m_childStore;
    std::size_t m_childCount = 0;
    std::optional<ZAMGraphicList> m_operatingChildGraphics;
    platform::Rect m_actualBounds;
    platform::Rect m_resizeDrawBounds;
    std::vector<platform::Rect> m_resizeChildBounds;
    mutable std::optional<platform::Rect> m_childrenArea;
    // Set once the children went out to be changed apart from the group (ungrouping): no area is kept.
    bool m_childrenLent = false;
};
