#pragma once

#include "04_Quillan/CursorController/HIDDevice.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/SimulatedHidBackend.h"

#include "04_Quillan/CursorController/RecordingPenOwner.h"
#include "platform/foundation/TestApplication.h"

#include <gtest/gtest.h>

// Simulated units read on a device-watch thread of their own, as the pen controller reads them.
class DeviceWatchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        watchThread.start();
        publishMainDisplay(0x7FFF, 0x7FFF);
    }

    std::unique_ptr<HIDDevice> open(
        const platform::HidService& service, HIDEventHandlerCallback* owner, CHIDArranger* arranger = nullptr)
    {
        std::unique_ptr<HIDDevice> device;
        watchThread.postAndWait(
            [&] { device = HIDDevice::initWithServiceOwnerHidArranger(backend, service, owner, arranger); });
        return device;
    }

    // Lets every report played so far be read and drained.
    void settle()
    {
        watchThread.postAndWait([] {});
    }

    platform::SimulatedHidBackend backend;
    platform::RunLoopThread watchThread {"device watch"};
};
