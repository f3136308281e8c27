#pragma once

// A virtual mouse held without keeping it: by its identifier, found again through the facade's
// virtual-mouse controller each time it is asked for. A pen that has gone answers none, so a
// control that remembers a pen across event-loop turns never calls a destroyed one.

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include <cstdint>
#include <optional>

class ZAMWeakPen {
public:
    ZAMWeakPen() = default;
    explicit ZAMWeakPen(const ZAMVirtualHIDMouseInterface* pen)
    {
        if (pen)
            m_identifier = pen->identifierValue();
    }

    // The pen while its controller still has it; none otherwise.
    ZAMVirtualHIDMouseInterface* get() const
    {
        return m_identifier ? QuillanApplicationClass::virtualMouseFromIdentifier(*m_identifier) : nullptr;
    }
    ZAMVirtualHIDMouse* mouse() const { return dynamic_cast<ZAMVirtualHIDMouse*>(get()); }
    // Whether this holds the pen (by identity; the pen need not exist any more).
    bool holds(const ZAMVirtualHIDMouseInterface& pen) const
    {
        return m_identifier && *m_identifier == pen.identifierValue();
    }
    bool isSet() const { return m_identifier.has_value(); }
    void reset() { m_identifier.reset(); }

private:
    std::optional<std::int64_t> m_identifier;
};
