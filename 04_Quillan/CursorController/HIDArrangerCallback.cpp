/*
 * Passes an arranged record on to the device it belongs to, found by report id in a published
 * snapshot of the device list. Writers replace the whole list atomically, so a reader walks an
 * unchanging one without a lock.
 */
#include "04_Quillan/CursorController/HIDArrangerCallback.h"

#include "04_Quillan/CursorController/HIDDevice.h"

void PublishedPenDeviceList::publish(HIDArrangerPenDeviceList devices)
{
    m_devices.store(std::make_shared<const HIDArrangerPenDeviceList>(std::move(devices)));
}

std::shared_ptr<const HIDArrangerPenDeviceList> PublishedPenDeviceList::kyrnoPenDevices() const
{
    return m_devices.load();
}

void HIDArrangerCallback(const _HID& hid, const HIDArrangerPenDevices& devices)
{
    if (hid.reportId != kHIDReportIdFirstPen && hid.reportId != kHIDReportIdSecondPen &&
        hid.reportId != kHIDReportIdTouch)
        return;
    const std::shared_ptr<const HIDArrangerPenDeviceList> list = devices.kyrnoPenDevices();
    if (!list)
        return;
    for (const std::shared_ptr<HIDArrangerPenDevice>& device : *list) {
        // Empty entries, devices without an interface and those without a handler are passed over,
        // so a later device with the same report id can still take the record.
        HIDDevice* hidDevice = device ? device->hidDevice() : nullptr;
        if (!hidDevice || !hidDevice->hasCustomReportIdElement(hid.reportId) || !hidDevice->eventHandler())
            continue;
        hidDevice->eventHandler()->handleArrangedRecord(hid, device.get());
        return;
    }
}
