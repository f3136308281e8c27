#pragma once

// The page list's scroller, for pens: a pen drags the knob (the value follows the pen's offset
// along the axis, pinned to 0...1) or holds a page or line area, which scrolls once at once, again
// after 0.5 s and then every 0.1 s until the pen lets go or leaves the area. System presses are
// swallowed; the wheel scrolls as usual. Parts are the platform's: 0 none, 1 decrement page, 2
// knob, 3 increment page, 4 decrement line, 5 increment line, 6 knob slot. The view is flipped:
// value 0 puts the knob at the top (vertical) or left (horizontal). Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/PenAwareNode.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class ZAMScroller;

// The scroll view a scroller scrolls, as the scroller uses it.
class ZAMScrollViewing {
public:
    virtual ~ZAMScrollViewing() = default;
    // The content view's bounds origin and the document view's rectangle.
    virtual platform::Point contentViewBoundsOrigin() const = 0;
    virtual platform::Rect documentRect() const = 0;
    virtual double verticalLineScroll() const = 0;
    virtual double horizontalLineScroll() const = 0;
    // The document view scrolls the point into view (page parts).
    virtual void documentViewScrollPoint(platform::Point point) = 0;
    // The content view scrolls to the point (line parts).
    virtual void contentViewScrollToPoint(platform::Point point) = 0;
    // The scroller's action: the view follows the scroller's value.
    virtual void scrollerDidChangeValue(ZAMScroller& scroller) = 0;
};

class ZAMScroller : public QWidget, public platform::PenAwareNode, public ZAMVirtualHIDMouseObserving {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    enum Part : std::uint64_t {
        kNoPart = 0,
        kDecrementPage = 1,
        kKnob = 2,
        kIncrementPage = 3,
        kDecrementLine = 4,
        kIncrementLine = 5,
        kKnobSlot = 6,
    };
    static constexpr std::chrono::milliseconds kFirstRepeatDelay {500};
    static constexpr std::chrono::milliseconds kRepeatInterval {100};
    static constexpr double kMinimumKnobLength = 16.0;

    // With line arrows at both ends of the slot (each as long as the scroller is thick) or none.
    explicit ZAMScroller(const platform::Rect& frame, bool hasLineArrows = false);
    ~ZAMScroller() override;

    ZAMScrollViewing* target() const { return m_target; }
    void setTarget(ZAMScrollViewing* target) { m_target = target; }
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    double knobProportion() const { return m_knobProportion; }
    void setKnobProportion(double proportion);
    bool isVerticalScroller() const;
    // The part a pen operates, else the part the platform would draw pressed (none).
    std::uint64_t hitPart() const { return m_hitPart; }
    // The part under a point of the window; the rectangle of a part in the view.
    std::uint64_t testPart(platform::Point windowLocation) const;
    platform::Rect rectForPart(std::uint64_t part) const;

    void trackKnob(platform::Point location);
    void trackSlots(platform::Point location);
    void periodicTimer();

    std::uint32_t answeredOperations() const override { return PenLeftDown | PenLeftUp | PenLeftDrag | ChangeToArrow; }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Along the scroll axis.
    double thickness() const;
    double slotStart() const;
    double slotLength() const;
    double knobLength() const;
    void stopPeriodicTimer();

    ZAMScrollViewing* m_target = nullptr;
    bool m_hasLineArrows;
    double m_value = 0.0;
    double m_knobProportion = 0.1;

    platform::Point m_firstClickedPt;
    std::uint64_t m_trackingPart = kNoPart;
    std::uint64_t m_hitPart = kNoPart;
    double m_firstTotalSize = 0.0;
    double m_firstControlValue = 0.0;
    std::unique_ptr<platform::Timer> m_periodicTimer;
    bool m_firstPeriod = false;
};
