/*
 * Sends a short feature report to a pen unit at a fixed interval and pauses while the machine
 * sleeps. The factory function reads the element descriptions, looks for a feature element with
 * the wanted report id, opens the interface, registers for sleep and wake, and then starts the
 * timer. Sleep drops the timer and wake makes a new one through the same start and reset pair.
 */
#include "04_Quillan/CursorController/FeatureHIDDevice.h"

#include "platform/foundation/RunLoopThread.h"
#include "platform/input/HidBackend.h"
#include "platform/input/SleepWatcher.h"

#include <string>

std::unique_ptr<FeatureHIDDevice> FeatureHIDDevice::initWithDeviceOwnerReportIDInterval(platform::HidBackend& backend,
    const platform::HidService& service, ZAMProjectorController* owner, std::int32_t reportID, std::int32_t interval,
    TimerFactory timers, platform::NotificationCenter& center)
{
    std::unique_ptr<FeatureHIDDevice> device(new FeatureHIDDevice);
    device->m_owner = owner;
    device->m_reportId = reportID;
    device->m_interval = interval;
    device->m_timers = timers ? std::move(timers) : [](std::chrono::milliseconds period, std::function<void()> fire) {
        return std::shared_ptr<void>(std::make_shared<platform::RepeatingTimer>(period, std::move(fire)));
    };
    device->m_elements = createElements(service.properties);
    if (!device->m_elements.head())
        return nullptr;

    bool found = false;
    for (recElement* element = hid_GetDeviceElement(device->m_elements.head(), kHIDElementMaskFeature); element;
         element = hid_GetDeviceElement(element->next, kHIDElementMaskFeature)) {
        if (element->reportID == reportID) {
            found = true;
            break;
        }
    }
    // From here on a device may be returned without interface, observers or thread. The destructor
    // and sendKeepAlive check for that.
    if (!found)
        return device;
    device->m_hidDeviceRef = backend.createInterface(service);
    // An interface that did not open is dropped at once, so that hasDevice answers no and the
    // destructor does not close it.
    if (device->m_hidDeviceRef && device->m_hidDeviceRef->open() != platform::kHidSuccess)
        device->m_hidDeviceRef.reset();
    if (!device->m_hidDeviceRef)
        return device;

    // Sleep and wake arrive on the thread that posts them; they are handled on this device's own thread. The
    // device listens before its keep-alive starts, so a sleep announced meanwhile still pauses it.
    device->m_thread = std::make_unique<platform::ThreadContext>();
    device->m_center = &center;
    FeatureHIDDevice* self = device.get();
    device->m_sleepObserver = center.addObserver(platform::kWorkspaceWillSleepNotification,
        [self](const platform::Notification&) { self->m_thread->post([self] { self->workspaceWillSleep(); }); });
    device->m_wakeObserver = center.addObserver(platform::kWorkspaceDidWakeNotification,
        [self](const platform::Notification&) { self->m_thread->post([self] { self->workspaceWillWakeup(); }); });
    device->start();
    return device;
}

FeatureHIDDevice::~FeatureHIDDevice()
{
    // The order matters: with the observers gone nothing posts to the thread object, which can
    // then go, and the timer stops before the interface it writes to is closed.
    if (m_center) {
        m_center->removeObserver(m_sleepObserver);
        m_center->removeObserver(m_wakeObserver);
    }
    m_thread.reset(); // drops sleep and wake not yet handled
    reset();
    if (m_hidDeviceRef)
        m_hidDeviceRef->close();
}

void FeatureHIDDevice::start()
{
    // Dropping the old timer first keeps a repeated start, such as a wake without a sleep before
    // it, from running two timers. An interval of 0 or less leaves the device silent.
    reset();
    if (m_interval <= 0)
        return;
    m_repeatTimer = m_timers(std::chrono::seconds(m_interval), [this] { sendKeepAlive(); });
}

void FeatureHIDDevice::reset()
{
    m_repeatTimer.reset();
}

void FeatureHIDDevice::sendKeepAlive()
{
    if (!m_hidDeviceRef)
        return;
    // An interval of 2 gives the four bytes of ":K2\r"; the string's terminating null is not sent.
    const std::string text = ":K" + std::to_string(m_interval) + "\r";
    m_hidDeviceRef->setReport(platform::HidReportType::Feature, static_cast<std::uint8_t>(m_reportId),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void FeatureHIDDevice::workspaceWillSleep()
{
    reset();
}

void FeatureHIDDevice::workspaceWillWakeup()
{
    start();
}
