#pragma once

// The pen-aware protocol: how a view or window receives the presses, drags, releases, hover and
// cursor questions of the virtual mice. Every pen-aware view is a platform::PenAwareNode that also
// adopts this protocol; a pen-aware window is the platform::WindowRepresentedObject of its window.
// Locations are screen coordinates (origin at the bottom left of the first screen, y up);
// modifiers are the virtual mouse's bit set. Main thread only.

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ZAMVirtualHIDMouse;

// Modifier bits of the pen operations.
inline constexpr std::uint64_t ZAMPenModifierFromLoupe = 0x10000000;
// A left release that a right press of the same mouse flushed.
inline constexpr std::uint64_t ZAMPenModifierRightClick = 0x20000000;
// A system-cursor drag whose press the application never saw; it arrives as a movement.
inline constexpr std::uint64_t ZAMPenModifierForeignDrag = 0x40000000;

class ZAMVirtualHIDMouseObserving {
public:
    // The optional operations, one bit each, in the order of declaration.
    enum Operation : std::uint32_t {
        PenLeftDown = 1u << 0,
        PenLeftUp = 1u << 1,
        PenRightDown = 1u << 2,
        PenRightUp = 1u << 3,
        PenMove = 1u << 4,
        PenLeftDrag = 1u << 5,
        PenRightDrag = 1u << 6,
        TooltipString = 1u << 7,
        ChangeToArrow = 1u << 8,
        CanMagnifier = 1u << 9,
        ChangeToOpenHand = 1u << 10,
        ChangeToClosedHand = 1u << 11,
        ChangeToDiagram = 1u << 12,
        PenTargetDidChange = 1u << 13,
        PenRollover = 1u << 14,
    };

    ZAMVirtualHIDMouseObserving() : m_lifetime(std::make_shared<ZAMVirtualHIDMouseObserving*>(this)) {}
    virtual ~ZAMVirtualHIDMouseObserving() = default;
    ZAMVirtualHIDMouseObserving(const ZAMVirtualHIDMouseObserving&) = delete;
    ZAMVirtualHIDMouseObserving& operator=(const ZAMVirtualHIDMouseObserving&) = delete;

    // The optional operations this receiver answers; an operation outside the mask is never sent.
    virtual std::uint32_t answeredOperations() const { return 0; }
    bool respondsTo(Operation operation) const { return (answeredOperations() & operation) != 0; }

    // Required: YES claims the location for this receiver during a target search.
    virtual bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) = 0;

    virtual void penLeftDown(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t) {}
    virtual void penLeftUp(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t) {}
    virtual void penRightDown(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t) {}
    virtual void penRightUp(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t) {}
    virtual void penMove(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t) {}
    virtual void penLeftDrag(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t) {}
    virtual void penRightDrag(ZAMVirtualHIDMouse&, platform::Point, std::uint64_t) {}
    // A text opens a tool tip; none gives none.
    virtual std::optional<std::string> tooltipString(ZAMVirtualHIDMouse&, platform::Point) { return std::nullopt; }
    virtual bool changeToArrow(ZAMVirtualHIDMouse&) { return false; }
    virtual bool canMagnifier(ZAMVirtualHIDMouse&) { return true; }
    virtual bool changeToOpenHand(ZAMVirtualHIDMouse&) { return false; }
    virtual bool changeToClosedHand(ZAMVirtualHIDMouse&) { return false; }
    virtual bool changeToDiagram(ZAMVirtualHIDMouse&) { return false; }
    // The target under the mouse changed: sent to the old target, then to the new one (none when
    // the mouse is over no target).
    virtual void penTargetDidChange(ZAMVirtualHIDMouse&, ZAMVirtualHIDMouseObserving*) {}
    virtual void penRollover(ZAMVirtualHIDMouse&, platform::Point) {}

private:
    friend class ZAMWeakObserver;
    // Cleared with the receiver, so weak references to it see that it has gone.
    std::shared_ptr<ZAMVirtualHIDMouseObserving*> m_lifetime;
};

// A reference to a receiver that does not keep it: it answers none once the receiver has gone.
class ZAMWeakObserver {
public:
    ZAMWeakObserver() = default;
    ZAMWeakObserver(ZAMVirtualHIDMouseObserving* observer)
    {
        if (observer)
            m_lifetime = observer->m_lifetime;
    }

    ZAMVirtualHIDMouseObserving* get() const
    {
        const auto lifetime = m_lifetime.lock();
        return lifetime ? *lifetime : nullptr;
    }

private:
    std::weak_ptr<ZAMVirtualHIDMouseObserving*> m_lifetime;
};
