/*
 * Turns the callbacks of the pen controller and the system cursor controller into calls on virtual
 * mice, one for each contact of a unit plus one for the system cursor. start creates the system
 * cursor's mouse and registers for both event streams; penEvent and systemCursorEvent then find
 * the mouse, check the pen mode, count the input kind, call the operation and keep the display
 * awake. The mode setters, the driver notification and stop share the same mouse list, which also
 * holds the system cursor's mouse, so m_systemCursor points into it and is null while stopped.
 */
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseController.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "04_Quillan/CursorController/HIDScreenGeometryPublisher.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/input/InputInjector.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>

// The constructor observes under exactly this string, so a poster has to build the same name to be
// heard.
std::string ZAMResumeOrSuspendNotificationName()
{
    return platform::makerIdentifier("wux.private.ResumeOrSuspendNotification");
}

namespace {

// Fills only the members left null, so a caller can replace one part and keep the defaults for the
// others. The usage table and the injector are not handled here: the constructor resolves the
// first, hideSystemCursor the second.
ZAMVirtualHIDMouseController::Environment withDefaults(ZAMVirtualHIDMouseController::Environment environment)
{
    if (!environment.penController)
        environment.penController = std::make_unique<KyrnoPenController>();
    if (!environment.systemCursorController)
        environment.systemCursorController = std::make_unique<SystemCursorController>();
    if (!environment.sleepAssertions)
        environment.sleepAssertions = platform::makeSystemDisplaySleepAssertions();
    if (!environment.distributedCenter)
        environment.distributedCenter = std::make_shared<platform::DistributedNotificationCenter>();
    return environment;
}

// Device type of a unit's contacts by its primary usage page and usage.
int deviceTypeOfPageUsage(std::int32_t page, std::int32_t usage)
{
    // Every usage on page 1 counts as a mouse, whereas on page 13, the digitizer page of the HID
    // usage tables, the usage decides between pen and touch.
    if (page == 1)
        return ZAMVirtualHIDMouseInterface::kDeviceTypeMouse;
    if (page == 13 && usage == 2)
        return ZAMVirtualHIDMouseInterface::kDeviceTypePen;
    if (page == 13 && usage == 4)
        return ZAMVirtualHIDMouseInterface::kDeviceTypeTouch;
    // An unlisted pair, such as page 13 with usage 5, is logged and still gets a usable type, so
    // its contacts keep working as mice.
    qWarning("Error: unknown device type (%d, %d)", page, usage);
    return ZAMVirtualHIDMouseInterface::kDeviceTypeMouse;
}

} // namespace

ZAMVirtualHIDMouseController::ZAMVirtualHIDMouseController() : ZAMVirtualHIDMouseController(Environment())
{
}

// The usage table and the injector are held without ownership, so those passed in must outlive the
// controller. A null injector stays null here and is looked up when needed.
ZAMVirtualHIDMouseController::ZAMVirtualHIDMouseController(Environment environment)
    : m_usage(environment.usage ? *environment.usage : ZAMGAUsageDataManager::sharedManager()),
      m_injector(environment.injector),
      m_publishScreenGeometry(environment.publishScreenGeometry)
{
    environment = withDefaults(std::move(environment));
    m_kyrnoPenController = std::move(environment.penController);
    m_systemCursorController = std::move(environment.systemCursorController);
    m_sleepAssertions = std::move(environment.sleepAssertions);
    m_distributedCenter = std::move(environment.distributedCenter);
    // Needs the pen controller moved in above. m_penMode starts at -1, so the early return in
    // setMouseMode does not apply and the pen controller really is put into system mode; the mouse
    // list is still empty.
    setMouseMode();
    // Observed for the controller's whole life, not just between start and stop. The callback
    // captures this, which is why the destructor has to remove it.
    m_resumeOrSuspendObservation = m_distributedCenter->addObserver(ZAMResumeOrSuspendNotificationName(),
        [this](const platform::Notification& notification) { driverResumeOrSuspendNotification(notification); });
}

ZAMVirtualHIDMouseController::~ZAMVirtualHIDMouseController()
{
    stop();
    m_distributedCenter->removeObserver(m_resumeOrSuspendObservation);
}

// --- Lifecycle ---------------------------------------------------------------------------------------------

void ZAMVirtualHIDMouseController::start()
{
    // A second start without a stop in between does nothing; otherwise there would be two mice
    // with the system cursor's identifier.
    if (m_systemCursor)
        return;
    // Without a QGuiApplication the cast gives null, also when there is no application object at
    // all, and no geometry is published.
    if (m_publishScreenGeometry && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_screenGeometry = std::make_unique<HIDScreenGeometryPublisher>();
    m_kyrnoPenController->driverPause();
    // The reference is to the heap object, not to the vector's slot, so it and m_systemCursor stay
    // valid when the vector grows or other mice are erased.
    auto& cursor = *m_kyrnoPens.emplace_back(std::make_unique<ZAMVirtualHIDMouse>(kSystemCursorIdentifier));
    cursor.setDeviceType(ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    cursor.setOwnerController(this);
    m_systemCursor = &cursor;
    // Registered last, so that the first event already finds the system cursor's mouse;
    // systemCursorEvent drops events while m_systemCursor is null.
    m_kyrnoPenController->addObserver(this);
    m_systemCursorController->addObserver(this);
}

void ZAMVirtualHIDMouseController::stop()
{
    // Comes before the started check, so it also runs when the controller was never started. The
    // destructor relies on stop being callable in any state.
    m_kyrnoPenController->removeObserver(this);
    m_systemCursorController->removeObserver(this);
    if (!m_systemCursor)
        return;
    // Each mouse takes its cursor window off the screen before it goes.
    for (const auto& mouse : m_kyrnoPens)
        mouse->shouldRemove();
    // Cleared before the list that owns the mouse, so the pointer never refers to a destroyed
    // object. The pen mode is left as it is, and a later start continues in it.
    m_systemCursor = nullptr;
    m_kyrnoPens.clear();
    m_penDeviceHandles.clear();
    // The counterpart of driverPause in start; reached only if the controller was started, so the
    // two calls stay paired.
    m_kyrnoPenController->driverResume();
    releaseSleepAssertion();
    m_screenGeometry.reset();
}

// --- Pen modes ---------------------------------------------------------------------------------------------

void ZAMVirtualHIDMouseController::setMouseMode()
{
    if (m_penMode == 0)
        return;
    m_penMode = 0;
    // Releases what was pressed under the previous mode. It calls the mice directly, so the mode 0
    // check in penEvent, already in force here, does not swallow the releases.
    allButtonsUp();
    m_kyrnoPenController->changeModeToSystem();
    forEachMouse([](ZAMVirtualHIDMouse& mouse) {
        mouse.cursorHide();
        mouse.hideToolTip();
    });
}

void ZAMVirtualHIDMouseController::setSinglePenMode()
{
    if (m_penMode == 1)
        return;
    m_penMode = 1;
    allButtonsUp();
    // The pen controller gets the same mode as in setMouseMode. The difference lies in m_penMode:
    // 0 makes penEvent drop contacts, 1 lets them through.
    m_kyrnoPenController->changeModeToSystem();
    forEachMouse([](ZAMVirtualHIDMouse& mouse) { mouse.cursorSetHiddenUntilMouseMoves(); });
}

void ZAMVirtualHIDMouseController::setMultiPenMode(bool hideSystemCursor)
{
    // When multi pen mode is already on, hideSystemCursor is ignored too, so a repeated call does
    // not move the pointer.
    if (m_penMode == 2)
        return;
    m_penMode = 2;
    allButtonsUp();
    m_kyrnoPenController->changeModeToVMPen();
    forEachMouse([](ZAMVirtualHIDMouse& mouse) { mouse.cursorSetHiddenUntilMouseMoves(); });
    // The parameter hides the method of the same name, hence the explicit this.
    if (hideSystemCursor)
        this->hideSystemCursor();
}

void ZAMVirtualHIDMouseController::hideSystemCursor()
{
    safeCancelTracking();
    const auto geometry = currentHIDDisplayGeometry();
    const HIDDisplayBounds& main = geometry->mainDisplay;
    // An empty main display has no corner to park in, and the sums below would give a point
    // outside it.
    if (main.width <= 0 || main.height <= 0)
        return;
    platform::InputInjector& injector = m_injector ? *m_injector : platform::InputInjector::shared();
    // The display's bounds are shifted by the desktop origin before the warp. A 1920 by 1080 main
    // display at (0, 0) with origin (0, 0) gives (1919, 980); with origin (1280, 0) it gives
    // (3199, 980).
    injector.warpPointer(
        main.x + main.width - 1 + geometry->desktopOriginX, main.y + main.height - 100 + geometry->desktopOriginY);
}

// --- Lookups -----------------------------------------------------------------------------------------------

ZAMVirtualHIDMouse* ZAMVirtualHIDMouseController::virtualHIDMouseFromIdentifier(std::uint64_t identifier) const
{
    const auto found = std::find_if(m_kyrnoPens.begin(), m_kyrnoPens.end(),
        [identifier](const auto& mouse) { return mouse->identifier() == identifier; });
    return found == m_kyrnoPens.end() ? nullptr : found->get();
}

// Picks the mouse an event belongs to from the identifier packed in its vendor data. Accepts types
// 1 to 7; others give null, and so does an event without a match while the controller is stopped.
ZAMVirtualHIDMouseInterface* ZAMVirtualHIDMouseController::virtualMouseFromNSEvent(const platform::Event& event)
{
    const int type = static_cast<int>(event.type);
    if (type <= 0 || type >= 8) {
        qWarning("Error: Invalid event type.");
        return nullptr;
    }
    if (event.subtype == 1 && event.vendorDefined.size() >= 3) {
        // Each word contributes 16 bits, highest first; the mask keeps a word from spilling into
        // its neighbour's bits. The words 0x1, 0x2, 0x3 give the identifier 0x100020003.
        const auto bits = [&](std::size_t index) {
            return static_cast<std::uint64_t>(event.vendorDefined[index]) & 0xFFFF;
        };
        if (ZAMVirtualHIDMouse* mouse = virtualHIDMouseFromIdentifier((bits(0) << 32) | (bits(1) << 16) | bits(2)))
            return mouse;
    }
    // Events without vendor data, or naming a mouse that has since been removed, are attributed to
    // the system cursor.
    return m_systemCursor;
}

std::vector<ZAMVirtualHIDMouse*> ZAMVirtualHIDMouseController::siblingPens(const ZAMVirtualHIDMouse& mouse)
{
    // Only touch contacts are grouped. Any other mouse is its own single sibling; the const_cast
    // is needed because the result hands out mutable mice.
    if (mouse.deviceType() != ZAMVirtualHIDMouseInterface::kDeviceTypeTouch)
        return {const_cast<ZAMVirtualHIDMouse*>(&mouse)};
    std::vector<ZAMVirtualHIDMouse*> siblings;
    for (const auto& other : m_kyrnoPens)
        if (ZAMVirtualHIDMouse::isSiblingIdentifier(other->identifier(), mouse.identifier()))
            siblings.push_back(other.get());
    return siblings;
}

// A new list of pointers that the controller still owns; they hold until the mouse's unit goes or
// stop runs. forEachMouse walks such a copy, so adding to m_kyrnoPens meanwhile does not disturb
// its loop.
std::vector<ZAMVirtualHIDMouse*> ZAMVirtualHIDMouseController::virtualMice() const
{
    std::vector<ZAMVirtualHIDMouse*> mice;
    for (const auto& mouse : m_kyrnoPens)
        mice.push_back(mouse.get());
    return mice;
}

std::vector<ZAMVirtualHIDMouseInterface*> ZAMVirtualHIDMouseController::kyrnoPens()
{
    std::vector<ZAMVirtualHIDMouseInterface*> pens;
    for (const auto& mouse : m_kyrnoPens)
        pens.push_back(mouse.get());
    return pens;
}

std::vector<ZAMPenDeviceInterface*> ZAMVirtualHIDMouseController::kyrnoPenDevices()
{
    // Handles live only until the next call or stop, so callers must not keep the returned
    // pointers beyond that.
    m_penDeviceHandles.clear();
    std::vector<ZAMPenDeviceInterface*> devices;
    for (const auto& device : m_kyrnoPenController->penDevices())
        devices.push_back(m_penDeviceHandles.emplace_back(std::make_unique<PenDeviceHandle>(device)).get());
    return devices;
}

int ZAMVirtualHIDMouseController::numCursorInRect(const platform::Rect& rect) const
{
    return static_cast<int>(std::count_if(m_kyrnoPens.begin(), m_kyrnoPens.end(), [&](const auto& mouse) {
        // Pen locations are in CG screen coordinates and the rectangle in NS screen coordinates,
        // so each point is converted before the test. Mice without a pen cursor are not counted.
        return mouse->hasPenCursor() && rect.containsPoint(CGScreenPointToNSScreenPoint(mouse->penLocation()));
    }));
}

bool ZAMVirtualHIDMouseController::systemCursorHasPenCursor() const
{
    return m_systemCursor && m_systemCursor->hasPenCursor();
}

bool ZAMVirtualHIDMouseController::hasPenMagnifier() const
{
    return std::any_of(
        m_kyrnoPens.begin(), m_kyrnoPens.end(), [](const auto& mouse) { return mouse->execMagnifier(); });
}

// --- Actions on all virtual mice ---------------------------------------------------------------------------

void ZAMVirtualHIDMouseController::allButtonsUp()
{
    // Sends both releases to every mouse at its last location, whether or not a button is down.
    // Immediate sending is on just for these two calls and ends up off, whatever it was before.
    forEachMouse([](ZAMVirtualHIDMouse& mouse) {
        mouse.setSendEventImmediately(true);
        mouse.leftUp(mouse.penLocation(), 0);
        mouse.rightUp(mouse.penLocation(), 0);
        mouse.setSendEventImmediately(false);
    });
}

void ZAMVirtualHIDMouseController::hideToolTips()
{
    forEachMouse([](ZAMVirtualHIDMouse& mouse) { mouse.hideToolTip(); });
}

void ZAMVirtualHIDMouseController::setDefaultPenColorForAllPen()
{
    forEachMouse([](ZAMVirtualHIDMouse& mouse) { mouse.setDefaultPenColor(); });
}

void ZAMVirtualHIDMouseController::setSiblingPenMode(bool sibling)
{
    m_kyrnoPenController->setSiblingPenMode(sibling);
}

void ZAMVirtualHIDMouseController::sendMouseDownEventToSystemCursorController(const platform::Event& event)
{
    m_systemCursorController->handleMouseDownEvent(event);
}

void ZAMVirtualHIDMouseController::sendMouseTrackingEventToSystemCursorController(const platform::Event& event)
{
    m_systemCursorController->handleMouseTrackingEvent(event);
}

// --- Units and their contacts ------------------------------------------------------------------------------

void ZAMVirtualHIDMouseController::penDeviceAppeared(const Device& device)
{
    if (!device || device->numContacts() < 1)
        return;
    for (std::uint32_t contact = 0; contact < device->numContacts(); ++contact) {
        // Contacts are numbered on from the unit's identifier: unit 0x1200 with three contacts
        // gets mice 0x1200, 0x1201 and 0x1202. penEvent uses the same sum to find them.
        const std::uint64_t identifier = device->identifier() + contact;
        // A unit may be announced again, or have mice that declined removal earlier; those are
        // kept with their state instead of being duplicated.
        if (virtualHIDMouseFromIdentifier(identifier))
            continue;
        auto mouse = std::make_unique<ZAMVirtualHIDMouse>(identifier);
        mouse->setOwnerController(this);
        // Starting from 0 means that a unit leaving these untouched falls through to the mouse
        // type, with a warning.
        std::int32_t page = 0, usage = 0;
        device->getPageUsage(&page, &usage);
        mouse->setDeviceType(deviceTypeOfPageUsage(page, usage));
        std::int64_t reportId = 0;
        device->getReportIdReportId(contact, &reportId);
        mouse->setReportId(static_cast<int>(reportId));
        m_kyrnoPens.push_back(std::move(mouse));
        // The local pointer was moved from and is empty, so the mouse is reached through the list.
        // By now the owner's lookups, such as siblingPens, can find it.
        m_kyrnoPens.back()->resetTouchDeviceSettings();
    }
}

void ZAMVirtualHIDMouseController::penDeviceDestroyed(const Device& device)
{
    if (!device)
        return;
    const std::uint64_t identifier = device->identifier();
    // Runs backwards so that an erase shifts only entries already visited.
    for (auto mouse = m_kyrnoPens.size(); mouse-- > 0;) {
        // The XOR is below 256 when the identifiers differ in the low byte at most: 0x1203 against
        // unit 0x1200 gives 3 and matches, 0x1300 gives 0x100 and does not. A mouse whose
        // shouldRemove returns false stays in the list.
        if ((m_kyrnoPens[mouse]->identifier() ^ identifier) < 256 && m_kyrnoPens[mouse]->shouldRemove())
            m_kyrnoPens.erase(m_kyrnoPens.begin() + static_cast<std::ptrdiff_t>(mouse));
    }
}

// Common path of the seven contact callbacks. An event in mouse mode, or for a contact without a
// mouse, is dropped before it can count as usage or keep the display awake.
void ZAMVirtualHIDMouseController::penEvent(
    const Device& device, std::uint32_t contact, platform::Point location, MouseOperation operation, bool counted)
{
    if (m_penMode == 0 || !device)
        return;
    ZAMVirtualHIDMouse* mouse = virtualHIDMouseFromIdentifier(device->identifier() + contact);
    if (!mouse)
        return;
    // Callers pass counted for moves and presses, not for releases and drags. Once the kind's flag
    // is set, the usage record is no longer touched by further events.
    if (counted && !isMeasuredUsageWithDevice(*mouse))
        measurementActualDeviceUsage(*mouse);
    (mouse->*operation)(location, 0);
    preventSleep();
}

void ZAMVirtualHIDMouseController::penContactMove(const Device& device, std::uint32_t contact, platform::Point location)
{
    penEvent(device, contact, location, &ZAMVirtualHIDMouse::move, true);
}

void ZAMVirtualHIDMouseController::penContactLeftDown(
    const Device& device, std::uint32_t contact, platform::Point location)
{
    penEvent(device, contact, location, &ZAMVirtualHIDMouse::leftDown, true);
}

void ZAMVirtualHIDMouseController::penContactLeftUp(
    const Device& device, std::uint32_t contact, platform::Point location)
{
    penEvent(device, contact, location, &ZAMVirtualHIDMouse::leftUp, false);
}

void ZAMVirtualHIDMouseController::penContactLeftDrag(
    const Device& device, std::uint32_t contact, platform::Point location)
{
    penEvent(device, contact, location, &ZAMVirtualHIDMouse::leftDrag, false);
}

void ZAMVirtualHIDMouseController::penContactRightDown(
    const Device& device, std::uint32_t contact, platform::Point location)
{
    penEvent(device, contact, location, &ZAMVirtualHIDMouse::rightDown, true);
}

void ZAMVirtualHIDMouseController::penContactRightUp(
    const Device& device, std::uint32_t contact, platform::Point location)
{
    penEvent(device, contact, location, &ZAMVirtualHIDMouse::rightUp, false);
}

void ZAMVirtualHIDMouseController::penContactRightDrag(
    const Device& device, std::uint32_t contact, platform::Point location)
{
    penEvent(device, contact, location, &ZAMVirtualHIDMouse::rightDrag, false);
}

// Hides the cursor when a pen or touch contact leaves range; entering range does nothing here, and
// mouse-type units are ignored. Unlike penEvent it applies in every pen mode and does not hold off
// display sleep.
void ZAMVirtualHIDMouseController::penContactLocationInRange(
    const Device& device, std::uint32_t contact, platform::Point, bool inRange)
{
    ZAMVirtualHIDMouse* mouse = device ? virtualHIDMouseFromIdentifier(device->identifier() + contact) : nullptr;
    if (mouse && !inRange &&
        (mouse->deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypePen ||
            mouse->deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypeTouch))
        mouse->cursorSetHiddenUntilMouseMoves();
}

// --- The system cursor -------------------------------------------------------------------------------------

void ZAMVirtualHIDMouseController::systemCursorEvent(
    platform::Point location, std::uint64_t modifier, MouseOperation operation, bool counted)
{
    // In mouse mode the pointer normally draws nothing through here; camera annotation is the
    // exception that lets its events pass.
    if (!m_systemCursor || (m_penMode == 0 && !QuillanApplicationClass::isCameraAnnotationMode()))
        return;
    // The flag can be read directly because start gives this mouse the mouse type, for which
    // measurementActualDeviceUsage sets exactly this flag.
    if (counted && !m_isUsedSystemCursor)
        measurementActualDeviceUsage(*m_systemCursor);
    (m_systemCursor->*operation)(location, modifier);
    preventSleep();
}

void ZAMVirtualHIDMouseController::systemCursorMove(platform::Point location, std::uint64_t modifier)
{
    systemCursorEvent(location, modifier, &ZAMVirtualHIDMouse::move, true);
}

void ZAMVirtualHIDMouseController::systemCursorLeftDown(platform::Point location, std::uint64_t modifier)
{
    systemCursorEvent(location, modifier, &ZAMVirtualHIDMouse::leftDown, true);
}

void ZAMVirtualHIDMouseController::systemCursorLeftUp(platform::Point location, std::uint64_t modifier)
{
    systemCursorEvent(location, modifier, &ZAMVirtualHIDMouse::leftUp, false);
}

void ZAMVirtualHIDMouseController::systemCursorLeftDrag(platform::Point location, std::uint64_t modifier)
{
    systemCursorEvent(location, modifier, &ZAMVirtualHIDMouse::leftDrag, false);
}

void ZAMVirtualHIDMouseController::systemCursorRightDown(platform::Point location, std::uint64_t modifier)
{
    systemCursorEvent(location, modifier, &ZAMVirtualHIDMouse::rightDown, true);
}

void ZAMVirtualHIDMouseController::systemCursorRightUp(platform::Point location, std::uint64_t modifier)
{
    systemCursorEvent(location, modifier, &ZAMVirtualHIDMouse::rightUp, false);
}

void ZAMVirtualHIDMouseController::systemCursorRightDrag(platform::Point location, std::uint64_t modifier)
{
    systemCursorEvent(location, modifier, &ZAMVirtualHIDMouse::rightDrag, false);
}

// --- Usage -------------------------------------------------------------------------------------------------

bool ZAMVirtualHIDMouseController::isMeasuredUsageWithDevice(const ZAMVirtualHIDMouse& mouse) const
{
    switch (mouse.deviceType()) {
    case ZAMVirtualHIDMouseInterface::kDeviceTypeTouch: return m_isUsedTouchDevice;
    // A mouse-like unit counts as the system cursor, so it is measured once like every other input.
    case ZAMVirtualHIDMouseInterface::kDeviceTypeMouse: return m_isUsedSystemCursor;
    // Pens are told apart by report id alone: 1 is one pen, any other value the other.
    // measurementActualDeviceUsage must split them the same way, or a pen would be recorded on
    // every counted event.
    default: return mouse.reportId() == 1 ? m_isUsedOragePen : m_isUsedBluePen;
    }
}

// Merges one input kind into the stored record, whose action has the form pen 1/other
// pen/touch/system cursor. With "0/1/0/0" stored, a touch contact turns it into "0/1/1/0", so
// kinds recorded earlier are kept.
void ZAMVirtualHIDMouseController::measurementActualDeviceUsage(const ZAMVirtualHIDMouse& mouse)
{
    ZAMGAUsageRecord record = m_usage.referUsageData(kUsageTypeActualDeviceUsage);
    if (record["name"].empty())
        record["name"] = "ActualDeviceUsage";
    int flags[4] = {0, 0, 0, 0};
    const std::string& action = record["event_action"];
    std::size_t start = 0;
    for (int& flag : flags) {
        // Ends the parse when fields run out, leaving the rest at 0; compare would throw for a
        // start beyond the end. An empty action passes once, with start 0, and stops at start 1.
        if (start > action.size())
            break;
        // The last field has no slash, so find returns npos and min cuts it to the string's
        // length. Only a field that is exactly "1" sets its flag.
        const std::size_t end = std::min(action.find('/', start), action.size());
        flag = action.compare(start, end - start, "1") == 0 ? 1 : 0;
        start = end + 1;
    }
    switch (mouse.deviceType()) {
    case ZAMVirtualHIDMouseInterface::kDeviceTypeMouse:
        flags[3] = 1;
        m_isUsedSystemCursor = true;
        break;
    case ZAMVirtualHIDMouseInterface::kDeviceTypeTouch:
        flags[2] = 1;
        m_isUsedTouchDevice = true;
        break;
    default:
        if (mouse.reportId() == 1) {
            flags[0] = 1;
            m_isUsedOragePen = true;
        } else {
            flags[1] = 1;
            m_isUsedBluePen = true;
        }
        break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d/%d", flags[0], flags[1], flags[2], flags[3]);
    record["event_action"] = text;
    m_usage.collectUsageData(record, kUsageTypeActualDeviceUsage);
}

// --- Pen driver --------------------------------------------------------------------------------------------

void ZAMVirtualHIDMouseController::driverResumeOrSuspendNotification(const platform::Notification& notification)
{
    const auto found = notification.userInfo.find(kResumeOrSuspendKey);
    // A missing key and a value that is not a boolean both end up as no value, and the
    // notification is ignored rather than taken as a suspend.
    const std::optional<bool> resume = found == notification.userInfo.end() ? std::nullopt : found->second.asBool();
    if (!resume)
        return;
    // Buttons are released before the pen controller changes state, so no press is left hanging
    // across a suspend or resume. The pen mode itself does not change.
    allButtonsUp();
    if (*resume)
        forEachMouse([](ZAMVirtualHIDMouse& mouse) { mouse.cursorSetHiddenUntilMouseMoves(); });
    else
        forEachMouse([](ZAMVirtualHIDMouse& mouse) { mouse.cursorHide(); });
    m_kyrnoPenController->resumeOrSuspend(*resume);
}

// --- Display sleep -----------------------------------------------------------------------------------------

double ZAMVirtualHIDMouseController::now() const
{
    // Seconds on the scheduler's own clock, the one that also times the quiet check, so input
    // times and delays can be compared.
    return platform::TimerScheduler::main().clock().now().timeIntervalSinceReferenceDate;
}

void ZAMVirtualHIDMouseController::preventSleep()
{
    const double time = now();
    // Stamped on every event, ahead of the throttle below, because checkSleepQuiet measures the
    // silence from here.
    m_lastInputTime = time;
    // With the last activity at 100 s, an event at 120 s stops here and one at 131 s goes on.
    if (time <= m_lastActivityTime + static_cast<double>(kSleepAssertionRenewal.count()))
        return;
    // Set before the attempt, so a failed creation is throttled like a successful one.
    m_lastActivityTime = time;
    if (m_sleepAssertion)
        return;
    m_sleepAssertion = m_sleepAssertions->createNoDisplaySleepAssertion("Prevent sleep");
    if (!m_sleepAssertion)
        return;
    // Serves as a sign of life; its value is not used. A new one for each assertion keeps a check
    // left over from an earlier assertion from acting on this one.
    m_sleepQuietCheck = std::make_shared<int>(0);
    scheduleSleepQuietCheck(kSleepAssertionQuiet);
}

void ZAMVirtualHIDMouseController::scheduleSleepQuietCheck(platform::TimerScheduler::Duration delay)
{
    platform::TimerScheduler::main().performAfterDelay(delay, [this, check = std::weak_ptr(m_sleepQuietCheck)] {
        // Once releaseSleepAssertion has dropped the pointer, or the controller is gone, the lock
        // fails and this is not touched.
        if (check.lock())
            checkSleepQuiet();
    });
}

// Instead of restarting a timer on every event, one check runs and waits for whatever is missing.
// If it runs at 60 s and the last input was at 45 s, 15 s have passed, so the next check comes 45
// s later, at 105 s.
void ZAMVirtualHIDMouseController::checkSleepQuiet()
{
    const double quiet = static_cast<double>(kSleepAssertionQuiet.count());
    const double since = now() - m_lastInputTime;
    if (since >= quiet) {
        releaseSleepAssertion();
        return;
    }
    // A check that fires slightly early just schedules another for the small remainder.
    scheduleSleepQuietCheck(
        std::chrono::duration_cast<platform::TimerScheduler::Duration>(std::chrono::duration<double>(quiet - since)));
}

void ZAMVirtualHIDMouseController::releaseSleepAssertion()
{
    // Invalidates the waiting check first, even when no assertion is held, so calling this
    // repeatedly is harmless and an assertion is released once.
    m_sleepQuietCheck.reset();
    if (!m_sleepAssertion)
        return;
    m_sleepAssertions->releaseAssertion(*m_sleepAssertion);
    m_sleepAssertion.reset();
}
