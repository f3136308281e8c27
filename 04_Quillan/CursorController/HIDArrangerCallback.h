#pragma once

#include "04_Quillan/CursorController/HIDEventHandler.h"
#include "04_Quillan/CursorController/HIDRecords.h"

#include <atomic>
#include <memory>
#include <vector>

class HIDDevice;

// A pen device as the arranger callback sees it: the receiver of its interface handler's actions.
class HIDArrangerPenDevice : public HIDEventHandlerCallback {
public:
    // The device's interface; none when it could not be opened.
    virtual HIDDevice* hidDevice() const = 0;
};

using HIDArrangerPenDeviceList = std::vector<std::shared_ptr<HIDArrangerPenDevice>>;

// The application's list of pen devices, read from the arranger's threads.
class HIDArrangerPenDevices {
public:
    virtual ~HIDArrangerPenDevices() = default;
    // An immutable snapshot: the devices in it stay alive while the caller holds it.
    virtual std::shared_ptr<const HIDArrangerPenDeviceList> kyrnoPenDevices() const = 0;
};

// A list published as a whole: the writer swaps in a new snapshot, readers on any thread take the current one.
class PublishedPenDeviceList final : public HIDArrangerPenDevices {
public:
    void publish(HIDArrangerPenDeviceList devices);
    std::shared_ptr<const HIDArrangerPenDeviceList> kyrnoPenDevices() const override;

private:
    std::atomic<std::shared_ptr<const HIDArrangerPenDeviceList>> m_devices {
        std::make_shared<const HIDArrangerPenDeviceList>()};
};

// The arranger's callback: hands an arranged record to the handler of the first device whose interface carries
// the record's report id (16, 17 or 18) among its own elements, with that device as the owner.
void HIDArrangerCallback(const _HID& hid, const HIDArrangerPenDevices& devices);
