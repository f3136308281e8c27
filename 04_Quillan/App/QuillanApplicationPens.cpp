// The facade's pens: forwarding to the virtual-mouse controller, the pen behind a control and the
// pens by colour.

#include "04_Quillan/App/QuillanApplication.h"

#include <algorithm>

// Hands the pen operations to m_vc and answers for it while there is none: commands do nothing,
// and questions give 0, false, null or an empty list. On top of that it finds the pen behind a
// control and picks pens by colour. The colour searches go through kyrnoPens() on each call and
// take the first match by device type and report id, so the order of that list decides between
// several candidates.
void QuillanApplication::setMouseMode()
{
    if (m_vc)
        m_vc->setMouseMode();
}

void QuillanApplication::setSinglePenMode()
{
    if (m_vc)
        m_vc->setSinglePenMode();
}

void QuillanApplication::setMultiPenMode(bool hideSystemCursor)
{
    if (m_vc)
        m_vc->setMultiPenMode(hideSystemCursor);
}

// hideSystemCursor counts only for mode 2. Numbers outside 0 to 2 leave the current mode as it is.
void QuillanApplication::setPenModeHideSystemCursor(int penMode, bool hideSystemCursor)
{
    switch (penMode) {
    case 0: setMouseMode(); break;
    case 1: setSinglePenMode(); break;
    case 2: setMultiPenMode(hideSystemCursor); break;
    default: break;
    }
}

int QuillanApplication::penMode() const
{
    // The answer without a controller is the number that setPenModeHideSystemCursor takes for
    // mouse mode, so callers cannot tell the two apart.
    return m_vc ? m_vc->penMode() : 0;
}

bool QuillanApplication::systemCursorHasPenCursor() const
{
    return m_vc && m_vc->systemCursorHasPenCursor();
}

int QuillanApplication::numCursorInRect(const platform::Rect& rect) const
{
    return m_vc ? m_vc->numCursorInRect(rect) : 0;
}

ZAMVirtualHIDMouseInterface* QuillanApplication::virtualMouseFromNSEvent(const platform::Event& event) const
{
    return m_vc ? m_vc->virtualMouseFromNSEvent(event) : nullptr;
}

ZAMVirtualHIDMouseInterface* QuillanApplication::virtualMouseOfSystemCursor() const
{
    return m_vc ? m_vc->virtualMouseOfSystemCursor() : nullptr;
}

ZAMVirtualHIDMouseInterface* QuillanApplication::virtualMouseFromIdentifier(std::int64_t identifier) const
{
    return m_vc ? m_vc->virtualMouseFromIdentifier(identifier) : nullptr;
}

std::vector<ZAMVirtualHIDMouseInterface*> QuillanApplication::kyrnoPens() const
{
    return m_vc ? m_vc->kyrnoPens() : std::vector<ZAMVirtualHIDMouseInterface*>();
}

std::vector<ZAMPenDeviceInterface*> QuillanApplication::kyrnoPenDevices() const
{
    return m_vc ? m_vc->kyrnoPenDevices() : std::vector<ZAMPenDeviceInterface*>();
}

void QuillanApplication::setAllPenMagnifier(bool magnify)
{
    if (m_vc)
        m_vc->setAllPenMagnifier(magnify);
}

void QuillanApplication::allButtonsUp()
{
    if (m_vc)
        m_vc->allButtonsUp();
}

void QuillanApplication::hideToolTips()
{
    if (m_vc)
        m_vc->hideToolTips();
}

void QuillanApplication::copyToSystemVirtualMouseSettings(ZAMVirtualHIDMouseInterface* pen)
{
    ZAMVirtualHIDMouseInterface* system = virtualMouseOfSystemCursor();
    // The settings go from the given pen to the system cursor's. When both are the same object
    // there is nothing to copy.
    if (pen && system && system != pen)
        system->copyCurrentSettingsFromVirtualMouse(*pen);
}

ZAMVirtualHIDMouseInterface* QuillanApplication::virtualHIDMouseWithSender(ZAMActionSender* sender) const
{
    // In pen mode 1 or operating mode 3 the sender is not looked at: even a control that knows its
    // own pen gives the system cursor's virtual mouse, which is null without a controller.
    if (penMode() == 1 || m_currentZAMMode == 3)
        return virtualMouseOfSystemCursor();
    // The cast gives null for a null sender as well as for one of another kind, and both end in
    // the null below.
    if (const auto* control = dynamic_cast<const ZAMPenActionSender*>(sender))
        return control->actionVM();
    return nullptr;
}

namespace {

using Pens = std::vector<ZAMVirtualHIDMouseInterface*>;

// Null entries are passed over before matches sees them, so the tests may take a reference.
// matches is a plain function pointer, so only lambdas without captures fit. A null skipped leaves
// no pen out.
ZAMVirtualHIDMouseInterface* firstPen(
    const Pens& pens, const ZAMVirtualHIDMouseInterface* skipped, bool (*matches)(const ZAMVirtualHIDMouseInterface&))
{
    const auto found = std::find_if(pens.begin(), pens.end(),
        [&](const ZAMVirtualHIDMouseInterface* pen) { return pen && pen != skipped && matches(*pen); });
    return found == pens.end() ? nullptr : *found;
}

} // namespace

ZAMVirtualHIDMouseInterface* QuillanApplication::orangePen() const
{
    // The system cursor's own virtual mouse is left out, so it is never returned as a coloured
    // pen.
    return firstPen(kyrnoPens(), virtualMouseOfSystemCursor(), [](const ZAMVirtualHIDMouseInterface& pen) {
        // A pen must have report id 1, while a mouse fits with any id but 2. A mouse with id 0 or
        // 3 is therefore found here, one with id 2 by bluePen, and a pen with id 3 by neither.
        return (pen.deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypePen && pen.reportId() == 1) ||
            (pen.deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypeMouse && pen.reportId() != 2);
    });
}

ZAMVirtualHIDMouseInterface* QuillanApplication::bluePen() const
{
    // Here pens and mice follow the same rule, report id 2, so no device can match both colours.
    return firstPen(kyrnoPens(), virtualMouseOfSystemCursor(), [](const ZAMVirtualHIDMouseInterface& pen) {
        return (pen.deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypePen ||
                   pen.deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypeMouse) &&
            pen.reportId() == 2;
    });
}

ZAMVirtualHIDMouseInterface* QuillanApplication::touchDevice() const
{
    // Nothing is skipped, so the system cursor's virtual mouse can be the answer if it is a touch
    // device in the list.
    return firstPen(kyrnoPens(), nullptr, [](const ZAMVirtualHIDMouseInterface& pen) {
        return pen.deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypeTouch;
    });
}
