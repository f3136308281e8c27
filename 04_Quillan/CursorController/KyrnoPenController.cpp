/*
 * Keeps the list of attached pen units, passes their arrivals and removals to observers, and
 * switches the units between driver, system and pen modes. Arranged records come back from the
 * arranger's threads through a callback into this object, while observers are called on the main
 * thread. The device list is guarded by m_devicesMutex and handed out as copies. The arranger has
 * to be stopped before devices or the controller itself go away.
 */
#include "04_Quillan/CursorController/KyrnoPenController.h"

#include "04_Quillan/CursorController/HIDDevice.h"
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/HidBackend.h"
#include "platform/input/InputDeviceSwitch.h"

#include <algorithm>

namespace {

std::atomic<bool> dontMoveCursorFlag {false};

} // namespace

void setDontMoveCursor(bool dontMove)
{
    dontMoveCursorFlag = dontMove;
}

bool dontMoveCursor()
{
    return dontMoveCursorFlag;
}

KyrnoPenController::KyrnoPenController() : KyrnoPenController(Environment {})
{
}

// Each dependency left empty in the environment gets its default here, except the injector, which
// is taken as given.
KyrnoPenController::KyrnoPenController(Environment environment)
    : m_backend(environment.backend ? std::move(environment.backend) : platform::makeLinuxHidBackend()),
      m_units(environment.units
              ? std::move(environment.units)
              : std::make_shared<const KyrnoPenUnitList>(KyrnoPenUnitList::load(KyrnoPenUnitList::defaultFile()))),
      m_deviceSwitch(environment.deviceSwitch ? std::move(environment.deviceSwitch)
                                              : std::make_shared<platform::XInputDeviceSwitch>()),
      m_services(
          environment.services ? std::move(environment.services) : std::make_shared<KyrnoPenControllerServices>()),
      m_injector(environment.injector)
{
    // The driver's private service first, else its public one; without a driver the unit list stands in.
    m_driverProxy2 = std::move(environment.driverPrivate);
    m_driverProxy = std::move(environment.driverPublic);
    // A lookup happens only when it is asked for and neither proxy was supplied. The public
    // service is tried only after the private one was not found, so a lookup sets at most one of
    // them.
    if (environment.lookUpDriver && !m_driverProxy2 && !m_driverProxy) {
        m_driverProxy2 = lookUpDriverAppPrivateService();
        if (!m_driverProxy2)
            m_driverProxy = lookUpDriverAppService();
    }
    if (m_driverProxy2) {
        // A driver that fails to answer yields an empty dictionary; the unit list is used only
        // when there is no driver at all.
        m_matchingPersonalities = m_driverProxy2->personalities().value_or(platform::Value::Dictionary());
    } else if (m_driverProxy) {
        m_matchingPersonalities = m_driverProxy->personalities().value_or(platform::Value::Dictionary());
    } else {
        m_matchingPersonalities = m_units->personalities;
    }
    if (m_units->makerDisplayManufacturer)
        setHIDMakerDisplayManufacturer(m_units->makerDisplayManufacturer);

    m_HidArrangerP = std::make_unique<CHIDArranger>();
    // Set before Start, so the workers have somewhere to deliver their first record. The callback
    // captures this, which is why the destructor aborts the arranger.
    m_HidArrangerP->SetCallback([this](_HID hid) { HIDArrangerCallback(hid, *this); });
    m_HidArrangerP->Start();
}

KyrnoPenController::~KyrnoPenController()
{
    m_alive.reset(); // actions still queued for the main thread are dropped
    m_observers.clear();
    stopCusrorChase();
    m_HidArrangerP->Abort();
    // Input devices disabled by driverPause would otherwise stay disabled after the controller is
    // gone.
    if (m_driverPaused)
        m_deviceSwitch->enableDisabledDevices();
}

// --- Observers ---------------------------------------------------------------------------------------------------

void KyrnoPenController::addObserver(KyrnoPenControllerObserving* observer)
{
    if (!observer)
        return;
    // An observer is listed once however often it is added, so one removeObserver call is enough.
    // No lock is taken, while sendDeviceToObservers reads the list on the main thread, so callers
    // belong on that thread.
    const bool present = std::any_of(m_observers.begin(), m_observers.end(),
        [&](const KyrnoPenControllerObserverItem& item) { return item.m_obsever == observer; });
    if (!present)
        m_observers.push_back({observer, 0});
    if (!m_observers.empty())
        startCusrorChase();
}

void KyrnoPenController::removeObserver(KyrnoPenControllerObserving* observer)
{
    std::erase_if(m_observers, [&](const KyrnoPenControllerObserverItem& item) { return item.m_obsever == observer; });
    if (m_observers.empty())
        stopCusrorChase();
}

bool KyrnoPenController::isWatching() const
{
    return m_notifyTargetRunLoop != nullptr;
}

bool KyrnoPenController::performOnWatchThreadAndWait(std::function<void()> work)
{
    // Returns false without running the work when there is no watch thread.
    return m_notifyTargetRunLoop && m_notifyTargetRunLoop->postAndWait(std::move(work));
}

std::shared_ptr<const HIDArrangerPenDeviceList> KyrnoPenController::kyrnoPenDevices() const
{
    return m_publishedDevices.kyrnoPenDevices();
}

std::vector<std::shared_ptr<KyrnoPenDevice>> KyrnoPenController::penDevices() const
{
    // The lock covers only the copy. Callers can then loop and call into devices without holding
    // it, and the shared pointers keep those devices alive meanwhile.
    std::lock_guard lock(m_devicesMutex);
    return m_penDevices;
}

void KyrnoPenController::publishDevices()
{
    // With m_devicesMutex held.
    m_publishedDevices.publish(HIDArrangerPenDeviceList(m_penDevices.begin(), m_penDevices.end()));
}

void KyrnoPenController::sendDeviceToObservers(const std::shared_ptr<KyrnoPenDevice>& device,
    void (KyrnoPenControllerObserving::*operation)(const KyrnoPenControllerObserving::Device&))
{
    // The posted work holds the device itself but only a weak reference to m_alive, so a queued
    // notice keeps the device alive yet does nothing once the controller is being destroyed.
    platform::postToMainThread([this, alive = std::weak_ptr(m_alive), device, operation] {
        if (!alive.lock())
            return;
        // Iterates over a copy because an observer may add or remove observers from within the
        // call.
        for (const KyrnoPenControllerObserverItem item : std::vector(m_observers))
            (item.m_obsever->*operation)(device);
    });
}

// --- Pen driver and modes ----------------------------------------------------------------------------------------

void KyrnoPenController::driverPause()
{
    if (m_driverProxy2)
        m_driverProxy2->set_ignore_mouse2(true);
    if (m_driverProxy)
        m_driverProxy->set_ignore_mouse(true);
    // The destructor relies on this flag to know that input devices need enabling again.
    m_driverPaused = true;
    for (const std::shared_ptr<KyrnoPenDevice>& device : penDevices())
        m_deviceSwitch->disableDevicesOfUnit(device->serviceKey());
}

void KyrnoPenController::driverResume()
{
    if (m_driverProxy2)
        m_driverProxy2->set_ignore_mouse2(false);
    if (m_driverProxy)
        m_driverProxy->set_ignore_mouse(false);
    m_driverPaused = false;
    // Goes through the switch rather than penDevices(), so it does not depend on a unit still
    // being listed.
    m_deviceSwitch->enableDisabledDevices();
}

void KyrnoPenController::changeModeToSystem()
{
    // The mode changes before the resets, so whatever a device handles after its reset sees the
    // new mode.
    m_isSystemEventMode = true;
    for (const std::shared_ptr<KyrnoPenDevice>& device : penDevices())
        device->reset();
}

void KyrnoPenController::changeModeToVMPen()
{
    m_isSystemEventMode = false;
    for (const std::shared_ptr<KyrnoPenDevice>& device : penDevices())
        device->reset();
}

void KyrnoPenController::setSiblingPenMode(bool sibling)
{
    // Ignored outside system mode. The stored value is not cleared by changeModeToVMPen, so it is
    // still there on return to system mode.
    if (m_isSystemEventMode)
        m_singlePenSiblingPenMode = sibling;
}

void KyrnoPenController::resumeOrSuspend(bool resume)
{
    for (const std::shared_ptr<KyrnoPenDevice>& device : penDevices()) {
        // Devices already in the wanted state are left alone, so repeated calls do not pause or
        // resume one twice.
        if (resume && device->isPaused())
            device->resume();
        else if (!resume && !device->isPaused())
            device->pause();
    }
}

// --- Usage label ---------------------------------------------------------------------------------------------------

std::string KyrnoPenController::getStrOfDeviceOXMTypeProductID(std::int64_t vendorID, std::int64_t productID) const
{
    // An empty string is the answer for another vendor, for a unit list without a maker vendor id
    // and for an unlisted product.
    if (!m_units->makerVendorID || vendorID != *m_units->makerVendorID)
        return {};
    const auto& products = m_units->penProductIDs;
    const auto found = std::find(products.begin(), products.end(), productID);
    if (found == products.end())
        return {};
    // The number is the product's position in the list, counted from 1: the second entry gives
    // KYRNO_DEVICE_2. Reordering penProductIDs therefore changes the labels reported.
    return "KYRNO_DEVICE_" + std::to_string(found - products.begin() + 1);
}

void KyrnoPenController::measurementMatchingDeviceInfoProductID(std::int64_t vendorID, std::int64_t productID)
{
    m_services->measureSingleEventAction(
        getStrOfDeviceOXMTypeProductID(vendorID, productID), kUsageEventTypeConnectedDevice);
}

// --- Removal -------------------------------------------------------------------------------------------------------

void KyrnoPenController::resetCustomHIDDevices()
{
    for (const std::shared_ptr<KyrnoPenDevice>& device : penDevices()) {
        const HIDDevice* hid = device->hidDevice();
        // One matching report id is enough; devices without a HID device are passed over.
        if (hid &&
            (hid->hasCustomReportIdElement(kHIDReportIdFirstPen) ||
                hid->hasCustomReportIdElement(kHIDReportIdSecondPen) ||
                hid->hasCustomReportIdElement(kHIDReportIdTouch)))
            device->reset();
    }
}

// The order matters: stop the arranger, reset the devices that feed it, take the device off the
// list, notify and close it, then start the arranger again for the units that remain. A null
// device removes nothing but still goes through the stop and restart.
void KyrnoPenController::hidDeviceServiceIsTerminated(const std::shared_ptr<KyrnoPenDevice>& device)
{
    m_services->closeQuickToolBarControl();
    // The arranger's workers stop, so no record reaches a device while it goes.
    m_HidArrangerP->Abort();
    resetCustomHIDDevices();
    std::vector<std::shared_ptr<KyrnoPenDevice>> removed;
    {
        std::lock_guard lock(m_devicesMutex);
        for (auto it = m_penDevices.rbegin(); it != m_penDevices.rend();) {
            if (device && *it == device) {
                removed.push_back(*it);
                // std::next(it).base() is the forward iterator to the same element, and the
                // reversed result of erase points at the one before it. Erasing B from A, B, C
                // returns C, whose reverse iterator refers to A, so the walk continues without
                // skipping.
                it = std::make_reverse_iterator(m_penDevices.erase(std::next(it).base()));
            } else {
                ++it;
            }
        }
        // Published under the same lock as the erase, so the published list and m_penDevices
        // cannot drift apart.
        publishDevices();
    }
    // Runs after the lock is released, so code reached from here may call penDevices(). Observers
    // are told on the main thread and may receive the device after close() has already run.
    for (const std::shared_ptr<KyrnoPenDevice>& gone : removed) {
        gone->reset();
        sendDeviceToObservers(gone, &KyrnoPenControllerObserving::penDeviceDestroyed);
        gone->close();
    }
    m_HidArrangerP->Start();
}
