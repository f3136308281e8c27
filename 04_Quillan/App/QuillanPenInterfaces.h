#pragma once

// The pens as the application shell reaches them: the sender of an action, the virtual mice and
// their controller, and the projector pen-unit watcher. The pen subsystem implements these
// interfaces; until its objects exist the facade answers for them as for missing objects (nothing,
// NO, 0 or none).

#include "platform/graphics/Geometry.h"
#include "platform/ui/Event.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

class ZAMVirtualHIDMouseInterface;

// Anything passed as the sender of an action: a control, a pen, the application.
class ZAMActionSender {
public:
    virtual ~ZAMActionSender() = default;
};

// Actions of an object by their selectors ("newPageButton:").
template <class Target>
using ZAMActionTable = std::map<std::string_view, void (Target::*)(ZAMActionSender*)>;

// The target performs the action the table gives the selector, with the sender; NO when the table
// has none.
template <class Target>
bool performActionFromTable(
    const ZAMActionTable<Target>& table, Target& target, std::string_view selector, ZAMActionSender* sender)
{
    const auto found = table.find(selector);
    if (found == table.end())
        return false;
    (target.*found->second)(sender);
    return true;
}

// A control that knows the pen that pressed it while its action is dispatched.
class ZAMPenActionSender : public virtual ZAMActionSender {
public:
    // The virtual mouse that pressed the control; none outside its action.
    virtual ZAMVirtualHIDMouseInterface* actionVM() const = 0;
};

// One virtual mouse (a pen, a touch contact or the system cursor) as the shell uses it.
class ZAMVirtualHIDMouseInterface : public virtual ZAMActionSender {
public:
    // Device types.
    static constexpr int kDeviceTypeMouse = 1;
    static constexpr int kDeviceTypePen = 2;
    static constexpr int kDeviceTypeTouch = 3;

    virtual int deviceType() const = 0;
    // The pen's report channel (1 first pen, 2 second pen).
    virtual int reportId() const = 0;
    // The number that names the mouse in notifications ("Pen" of a canvas click).
    virtual std::int64_t identifierValue() const = 0;
    // The same pen, contact or cursor (an equal identifier).
    virtual bool isEqualTo(const ZAMVirtualHIDMouseInterface& other) const = 0;
    // The other contacts of the same touch unit.
    virtual std::vector<ZAMVirtualHIDMouseInterface*> siblingPens() const = 0;
    // Takes over the tool settings of the other mouse.
    virtual void copyCurrentSettingsFromVirtualMouse(ZAMVirtualHIDMouseInterface& other) = 0;
    // A menu of the menu application is open over the system cursor.
    virtual void setMenuOpen(bool /*open*/) {}
    virtual bool isMenuOpen() const { return false; }
};

// The pen devices of the projector's units, for the HID layer.
class ZAMPenDeviceInterface {
public:
    virtual ~ZAMPenDeviceInterface() = default;
};

// The owner of every virtual mouse and the pen modes: 0 mouse, 1 single pen, 2 multi pen.
class ZAMVirtualHIDMouseControlling {
public:
    virtual ~ZAMVirtualHIDMouseControlling() = default;

    // Starts watching the pens and the system cursor.
    virtual void start() = 0;

    virtual void setMouseMode() = 0;
    virtual void setSinglePenMode() = 0;
    virtual void setMultiPenMode(bool hideSystemCursor) = 0;
    virtual int penMode() const = 0;
    virtual bool systemCursorHasPenCursor() const = 0;
    virtual int numCursorInRect(const platform::Rect& rect) const = 0;

    // The virtual mouse of a system mouse event / of the system cursor / with the identifier.
    virtual ZAMVirtualHIDMouseInterface* virtualMouseFromNSEvent(const platform::Event& event) = 0;
    virtual ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() = 0;
    virtual ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier) = 0;
    // Pens and touch contacts (the system cursor's mouse among them), and their devices.
    virtual std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens() = 0;
    virtual std::vector<ZAMPenDeviceInterface*> kyrnoPenDevices() = 0;

    virtual void setAllPenMagnifier(bool magnify) = 0;
    virtual void allButtonsUp() = 0;
    virtual void hideToolTips() = 0;
    // The saved tool colours of every virtual mouse go back to their defaults.
    virtual void setDefaultPenColorForAllPen() = 0;
    // A mouse-down of the system cursor on one of our windows.
    virtual void sendMouseDownEventToSystemCursorController(const platform::Event& event) = 0;
    // A drag or release of the system cursor on one of our windows.
    virtual void sendMouseTrackingEventToSystemCursorController(const platform::Event& /*event*/) {}
};

// The watcher of the projector's pen units.
class ZAMProjectorControlling {
public:
    virtual ~ZAMProjectorControlling() = default;
    virtual void start() = 0;
};
