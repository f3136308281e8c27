// Watching for the units: matching on the device-watch thread, the start and end of the watch.

#include "04_Quillan/CursorController/KyrnoPenController.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/HidBackend.h"
#include "platform/input/InputDeviceSwitch.h"

#include <QtGlobal>

// Does nothing while a watch is running. The thread object exists exactly as long as the watch, so
// its presence serves as the running flag.
void KyrnoPenController::startCusrorChase()
{
    if (m_notifyTargetRunLoop)
        return;
    m_notifyTargetRunLoop = std::make_unique<platform::RunLoopThread>("device watch");
    m_notifyTargetRunLoop->start();
    m_notifyTargetRunLoop->post([this] { attachNotifySource(); });
}

// Runs on the watch thread. The watch is set up before the present units are listed, so one
// plugged in between the two steps is not missed; if it shows up in both, the key check in
// hidDevicesAppeared skips the second.
void KyrnoPenController::attachNotifySource()
{
    m_hid_iter = m_backend->watch([this](const platform::HidService& service) { hidDevicesAppeared(service); },
        [this](const std::string& key) { hidDeviceTerminated(key); });
    for (const platform::HidService& service : m_backend->services())
        hidDevicesAppeared(service);
}

void KyrnoPenController::stopCusrorChase()
{
    if (!m_notifyTargetRunLoop)
        return;
    // The units' interfaces are read on the watch thread: they close there, with the watch, before it ends.
    // Nobody observes any more, so they go unannounced and are matched again by the next watch.
    m_HidArrangerP->Abort();
    // Waits for the work, so the list is empty and the interfaces are closed before the thread is
    // stopped.
    m_notifyTargetRunLoop->postAndWait([this] {
        m_hid_iter.reset();
        std::vector<std::shared_ptr<KyrnoPenDevice>> devices;
        {
            std::lock_guard lock(m_devicesMutex);
            // The list is emptied and the empty snapshot published under the lock, but the devices
            // are closed after it is released, so the mutex is not held while interfaces shut
            // down.
            devices = std::exchange(m_penDevices, {});
            publishDevices();
        }
        for (const std::shared_ptr<KyrnoPenDevice>& device : devices)
            device->close();
    });
    m_notifyTargetRunLoop->stop();
    m_notifyTargetRunLoop.reset();
    m_HidArrangerP->Start();
}

// Turns a new HID interface into a listed device if a personality matches. The first match wins
// and ends the search, so an interface yields at most one device.
void KyrnoPenController::hidDevicesAppeared(const platform::HidService& service)
{
    if (m_matchingPersonalities.empty())
        return;
    {
        std::lock_guard lock(m_devicesMutex);
        for (const std::shared_ptr<KyrnoPenDevice>& listed : m_penDevices) {
            if (listed->serviceKey() == service.key)
                return; // announced by the watch and listed at its start alike
        }
    }
    const platform::Value::Dictionary properties = registryPropertiesOf(service);
    for (const auto& [name, personality] : m_matchingPersonalities) {
        const platform::Value::Dictionary* matching = personality.asDictionary();
        if (!matching)
            continue;
        platform::Value::Dictionary withClass = *matching;
        // Class 3 is HID in the USB interface descriptor. It is set on a copy, replacing any class
        // the personality names, so the stored personalities stay as they are.
        withClass["bInterfaceClass"] = 3;
        if (!matchingDictionaryMatches(withClass, properties))
            continue;

        // Opened without holding the list mutex, so readers of the list do not wait for the
        // hardware.
        std::shared_ptr<KyrnoPenDevice> device =
            KyrnoPenDevice::initWithDeviceOwnerHidArranger(*m_backend, service, this, m_HidArrangerP.get());
        qInfo(
            "Pen unit %s matched as \"%s\" with %u contacts", service.key.c_str(), name.c_str(), device->numContacts());
        {
            std::lock_guard lock(m_devicesMutex);
            m_penDevices.push_back(device);
            publishDevices();
        }
        // A unit that comes while the pens are ours leaves the system pointer alone too.
        if (m_driverPaused)
            m_deviceSwitch->disableDevicesOfUnit(service.key);
        // Reads an integer property, turning to the second key when the first is absent or not an
        // integer, and to 0 when neither serves. With no VendorID and an idVendor of 1234 the
        // result is 1234.
        auto number = [&](const char* key, const char* fallback) {
            const auto found = properties.find(key);
            if (found != properties.end() && found->second.asInteger())
                return *found->second.asInteger();
            const auto other = properties.find(fallback);
            return other != properties.end() ? other->second.asInteger().value_or(0) : std::int64_t(0);
        };
        const std::int64_t vendorID = number("VendorID", "idVendor");
        const std::int64_t productID = number("ProductID", "idProduct");
        // The usage record belongs to the main thread, so only the two numbers travel there,
        // guarded by the alive check.
        platform::postToMainThread([this, alive = std::weak_ptr(m_alive), vendorID, productID] {
            if (alive.lock())
                measurementMatchingDeviceInfoProductID(vendorID, productID);
        });
        sendDeviceToObservers(device, &KyrnoPenControllerObserving::penDeviceAppeared);
        return;
    }
}

// Only finds the device here; taking it off the list is left to hidDeviceServiceIsTerminated on
// the main thread. The queued work shares ownership, so the device lasts until then. Keys of
// interfaces that matched no personality find nothing and end here.
void KyrnoPenController::hidDeviceTerminated(const std::string& key)
{
    std::shared_ptr<KyrnoPenDevice> device;
    {
        std::lock_guard lock(m_devicesMutex);
        for (const std::shared_ptr<KyrnoPenDevice>& listed : m_penDevices) {
            if (listed->serviceKey() == key)
                device = listed;
        }
    }
    if (!device)
        return;
    platform::postToMainThread([this, alive = std::weak_ptr(m_alive), device] {
        if (alive.lock())
            hidDeviceServiceIsTerminated(device);
    });
}
