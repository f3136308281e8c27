/*
 * Draws a scroller and turns pen input into scrolling. rectForPart lays the parts out from the
 * value and the knob proportion; hit testing, painting and pen handling read that layout.
 * hitTestLocation fixes the pressed part and the starting values of a gesture, so it has to run
 * before penLeftDown. Drags then go to trackKnob, which sets the value, or to trackSlots, which
 * keeps periodicTimer scrolling the target. m_trackingPart stays the pressed part until the pen
 * lifts, while m_hitPart is the part in operation at the moment.
 */
#include "04_Quillan/Window/ZAMScroller.h"

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMControlSupport.h"

#include <QPainter>

#include <algorithm>

using platform::Point;
using platform::Rect;

ZAMScroller::ZAMScroller(const Rect& frame, bool hasLineArrows)
    : platform::PenAwareNode(this), m_hasLineArrows(hasLineArrows)
{
    setFlipped(true);
    setFrame(frame);
}

ZAMScroller::~ZAMScroller()
{
    // The timer's callback holds this object's pointer, so it must not fire once the scroller is
    // gone.
    stopPeriodicTimer();
}

void ZAMScroller::setDoubleValue(double value)
{
    // The target is not told here; trackKnob does that itself. A target can therefore set the
    // value without being called back.
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

void ZAMScroller::setKnobProportion(double proportion)
{
    m_knobProportion = std::clamp(proportion, 0.0, 1.0);
    update();
}

bool ZAMScroller::isVerticalScroller() const
{
    // A square view counts as horizontal.
    return bounds().height() > bounds().width();
}

double ZAMScroller::thickness() const
{
    return isVerticalScroller() ? bounds().width() : bounds().height();
}

double ZAMScroller::slotStart() const
{
    return m_hasLineArrows ? thickness() : 0.0;
}

double ZAMScroller::slotLength() const
{
    const double length = isVerticalScroller() ? bounds().height() : bounds().width();
    // A view shorter than its two arrows gives 0, not a negative length.
    return std::max(0.0, length - 2 * slotStart());
}

double ZAMScroller::knobLength() const
{
    // The slot length wins over the minimum: a slot of 100 with proportion 0.05 gives 16 instead
    // of 5, a slot of 10 gives 10.
    return std::min(slotLength(), std::max(kMinimumKnobLength, m_knobProportion * slotLength()));
}

Rect ZAMScroller::rectForPart(std::uint64_t part) const
{
    double start = 0;
    double length = 0;
    // The value spreads over the slot less the knob. A vertical view of 20 x 240 with arrows has
    // its slot at 20, 200 long; with proportion 0.25 the knob is 50 long, and value 0.5 puts it at
    // 20 + 0.5 * 150 = 95. The page parts are then 20 to 95 and 145 to 220.
    const double knobStart = slotStart() + m_value * (slotLength() - knobLength());
    switch (part) {
    case kDecrementLine: length = slotStart(); break;
    case kIncrementLine:
        start = slotStart() + slotLength();
        length = slotStart();
        break;
    case kKnobSlot:
        start = slotStart();
        length = slotLength();
        break;
    case kKnob:
        start = knobStart;
        length = knobLength();
        break;
    case kDecrementPage:
        start = slotStart();
        length = knobStart - slotStart();
        break;
    case kIncrementPage:
        start = knobStart + knobLength();
        length = slotStart() + slotLength() - start;
        break;
    default: return Rect();
    }
    return isVerticalScroller() ? Rect(0, start, thickness(), length) : Rect(start, 0, length, thickness());
}

std::uint64_t ZAMScroller::testPart(Point windowLocation) const
{
    const Point point = convertPointFromBase(windowLocation);
    if (!bounds().containsPoint(point))
        return kNoPart;
    // The knob slot is left out because it covers the knob and both page parts.
    for (const std::uint64_t part : {kDecrementLine, kIncrementLine, kKnob, kDecrementPage, kIncrementPage})
        if (rectForPart(part).containsPoint(point))
            return part;
    return kNoPart;
}

void ZAMScroller::stopPeriodicTimer()
{
    if (m_periodicTimer)
        m_periodicTimer->invalidate();
    m_periodicTimer.reset();
}

void ZAMScroller::mousePressEvent(QMouseEvent*)
{
    // System presses are swallowed.
}

void ZAMScroller::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
    const Rect knob = rectForPart(kKnob).insetBy(2, 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hitPart == kKnob ? QColor(0x70, 0x70, 0x70) : QColor(0xA0, 0xA0, 0xA0));
    const double radius = std::min(knob.width(), knob.height()) / 2;
    painter.drawRoundedRect(QRectF(knob.minX(), knob.minY(), knob.width(), knob.height()), radius, radius);
}

// --- Pens --------------------------------------------------------------------------------------------

bool ZAMScroller::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    m_trackingPart = testPart(windowLocationOfScreenPoint(*this, location));
    if (m_trackingPart == kNoPart)
        return false;
    m_firstClickedPt = location;
    m_firstControlValue = m_value;
    const Rect slot = rectForPart(kKnobSlot);
    const Rect knob = rectForPart(kKnob);
    // The knob's travel is kept from the press, so one drag uses the same scale throughout.
    m_firstTotalSize = isVerticalScroller() ? slot.height() - knob.height() : slot.width() - knob.width();
    return true;
}

void ZAMScroller::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (pen.trackingTarget())
        return;
    pen.startTracking(this);
    m_hitPart = kNoPart;
    // The first repeat after this press gets the long delay.
    m_firstPeriod = true;
    switch (m_trackingPart) {
    case kDecrementPage:
    case kIncrementPage:
    case kDecrementLine:
    case kIncrementLine: trackSlots(location); break;
    case kKnob: m_hitPart = kKnob; break;
    default: break;
    }
}

void ZAMScroller::penLeftDrag(ZAMVirtualHIDMouse&, Point location, std::uint64_t)
{
    switch (m_trackingPart) {
    case kDecrementPage:
    case kIncrementPage:
    case kDecrementLine:
    case kIncrementLine: trackSlots(location); break;
    case kKnob: trackKnob(location); break;
    default: break;
    }
}

void ZAMScroller::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    if (pen.trackingTarget() == this)
        pen.endTracking();
    // Stopping here ends the repeats; without it the timer would go on rescheduling itself while
    // m_hitPart names a page or line part.
    stopPeriodicTimer();
    m_trackingPart = kNoPart;
    m_hitPart = kNoPart;
    update();
}

void ZAMScroller::trackKnob(Point location)
{
    m_hitPart = kKnob;
    // Screen y grows upwards but the value grows downwards, hence the swapped difference. With a
    // travel of 150 and a starting value of 0.2, a pen 30 lower gives 0.2 + 30 / 150 = 0.4. A knob
    // that fills its slot has no travel and gives 0.
    const double offset = isVerticalScroller() ? m_firstClickedPt.y - location.y : location.x - m_firstClickedPt.x;
    setDoubleValue(
        m_firstTotalSize != 0.0 ? std::clamp(m_firstControlValue + offset / m_firstTotalSize, 0.0, 1.0) : 0.0);
    if (m_target)
        m_target->scrollerDidChangeValue(*this);
}

void ZAMScroller::trackSlots(Point location)
{
    if (!m_target)
        return;
    const std::uint64_t part = testPart(windowLocationOfScreenPoint(*this, location));
    // Leaving the part stops the repeats; entering another page or line part starts them again at
    // once, now with that part's direction.
    if (part != m_hitPart) {
        stopPeriodicTimer();
        m_hitPart = part;
        update();
    }
    if (!m_periodicTimer &&
        (part == kDecrementPage || part == kIncrementPage || part == kDecrementLine || part == kIncrementLine))
        periodicTimer();
}

void ZAMScroller::periodicTimer()
{
    if (!m_target)
        return;
    Point origin = m_target->contentViewBoundsOrigin();
    const Rect document = m_target->documentRect();
    const bool vertical = isVerticalScroller();
    double& axis = vertical ? origin.y : origin.x;
    switch (m_hitPart) {
    case kIncrementPage:
    case kDecrementPage: {
        // A page is the shown share of the document: proportion 0.25 of a height of 2000 scrolls
        // by 500.
        const double page = m_knobProportion * (vertical ? document.height() : document.width());
        axis += m_hitPart == kIncrementPage ? page : -page;
        m_target->documentViewScrollPoint(origin);
        break;
    }
    case kIncrementLine:
    case kDecrementLine: {
        const double line = vertical ? m_target->verticalLineScroll() : m_target->horizontalLineScroll();
        axis += m_hitPart == kIncrementLine ? line : -line;
        m_target->contentViewScrollToPoint(origin);
        break;
    }
    default: return;
    }
    // The timer fires once and this method sets the next one, which is how the first delay can
    // differ from the later ones.
    m_periodicTimer = platform::TimerScheduler::main().scheduledTimer(
        m_firstPeriod ? kFirstRepeatDelay : kRepeatInterval, false, [this] { periodicTimer(); });
    m_firstPeriod = false;
}
