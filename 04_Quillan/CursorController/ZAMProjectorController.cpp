/*
 * Keeps a list of device objects, one for each HID service whose registry properties match a known
 * personality. start() creates the run loop thread and posts the attach step to it. New services
 * then arrive both from the backend's watch and from one listing of those already present, and
 * both ways end in projectorsAppeared(). Removals and key queries are moved to the same thread
 * instead of taking a lock on the list. stop() undoes all this, after which start() may be called
 * again.
 */
#include "04_Quillan/CursorController/ZAMProjectorController.h"

#include "04_Quillan/CursorController/KyrnoPenUnitList.h"
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/HidBackend.h"
#include "platform/input/SleepWatcher.h"

#include <QtGlobal>

#include <algorithm>

ZAMProjectorController::ZAMProjectorController() : ZAMProjectorController(Environment {})
{
}

ZAMProjectorController::ZAMProjectorController(Environment environment)
    : m_backend(environment.backend ? std::move(environment.backend) : platform::makeLinuxHidBackend()),
      m_timers(std::move(environment.timers))
{
    // Given personalities are copied, so later changes to the caller's dictionary have no effect
    // here. Otherwise the unit list is loaded once, at construction.
    if (environment.personalities)
        m_matchingPersonalities = *environment.personalities;
    else
        m_matchingPersonalities = KyrnoPenUnitList::load(KyrnoPenUnitList::defaultFile()).devPersonalities;
}

ZAMProjectorController::~ZAMProjectorController()
{
    stop();
}

void ZAMProjectorController::start()
{
    // The run loop's existence is the mark of a running controller; the other methods test it too.
    if (m_notifyTargetRunLoop)
        return;
    m_notifyTargetRunLoop = std::make_unique<platform::RunLoopThread>("projector watch");
    m_notifyTargetRunLoop->start();
    // Attaching on the watcher thread makes the first devices there as well. start() does not wait
    // for it.
    m_notifyTargetRunLoop->post([this] { startChaseThread(); });
    m_sleepWatcher = std::make_unique<platform::SleepWatcher>();
}

void ZAMProjectorController::stop()
{
    if (!m_notifyTargetRunLoop)
        return;
    // The devices and their timers were made on the watcher thread and end there.
    m_notifyTargetRunLoop->postAndWait([this] {
        // The watch goes before the list, so that no later announcement fills the list again.
        m_hid_iter.reset();
        m_kyrnoProjectors.clear();
    });
    m_notifyTargetRunLoop->stop();
    m_notifyTargetRunLoop.reset();
    m_sleepWatcher.reset();
}

void ZAMProjectorController::startChaseThread()
{
    attachNotifySource();
}

void ZAMProjectorController::attachNotifySource()
{
    // Watching starts before the listing, so a unit plugged in between the two is not missed;
    // projectorsAppeared() drops the repeat by its key.
    m_hid_iter = m_backend->watch([this](const platform::HidService& service) { projectorsAppeared(service); },
        [this](const std::string& key) { projectorsServiceIsTerminated(key); });
    for (const platform::HidService& service : m_backend->services())
        projectorsAppeared(service);
}

void ZAMProjectorController::projectorsAppeared(const platform::HidService& service)
{
    if (m_matchingPersonalities.empty())
        return;
    if (std::any_of(m_kyrnoProjectors.begin(), m_kyrnoProjectors.end(),
            [&](const auto& entry) { return entry.first == service.key; }))
        return; // announced by the watch and listed at its start alike
    const platform::Value::Dictionary properties = registryPropertiesOf(service);
    for (const auto& [name, personality] : m_matchingPersonalities) {
        const platform::Value::Dictionary* entry = personality.asDictionary();
        if (!entry)
            continue;
        // A copy, because the entry is changed below while the stored personality must keep its
        // "ReportID" for the next service.
        platform::Value::Dictionary matching = *entry;
        std::int32_t reportID = 0;
        if (const auto found = matching.find("ReportID"); found != matching.end()) {
            // A value that is not an integer counts as report 0, as a missing one does.
            reportID = static_cast<std::int32_t>(found->second.asInteger().value_or(0));
            // The report number is meant for the device object; left in, it would be compared with
            // the service's properties.
            matching.erase(found);
        }
        // 3 is the USB interface class for HID; it replaces whatever the personality says.
        matching["bInterfaceClass"] = 3;
        if (!matchingDictionaryMatches(matching, properties))
            continue;
        auto device = FeatureHIDDevice::initWithDeviceOwnerReportIDInterval(
            *m_backend, service, this, reportID, kKeepAliveInterval, m_timers);
        if (device) {
            qInfo("Projector unit %s matched as \"%s\"; keep-alive report %d%s", service.key.c_str(), name.c_str(),
                reportID, device->hasDevice() ? "" : " cannot be sent");
            m_kyrnoProjectors.emplace_back(service.key, std::move(device));
        }
        // The first matching personality settles the service, even when no device came of it.
        return;
    }
}

void ZAMProjectorController::projectorsServiceIsTerminated(const std::string& key)
{
    if (!m_notifyTargetRunLoop)
        return;
    if (!m_notifyTargetRunLoop->isCurrentThread()) {
        // The key is captured by value, since the caller's string may be gone when the task runs.
        m_notifyTargetRunLoop->post([this, key] { projectorsServiceIsTerminated(key); });
        return;
    }
    // Walking backwards keeps the iterator usable after erase(). With A, B, C and key B: C is
    // passed, B is erased, the iterator then stands on C again, and the decrement leads to A.
    for (auto it = m_kyrnoProjectors.end(); it != m_kyrnoProjectors.begin();) {
        --it;
        if (it->first != key)
            continue;
        it->second->reset();
        it = m_kyrnoProjectors.erase(it);
    }
}

std::vector<std::string> ZAMProjectorController::projectorKeys()
{
    std::vector<std::string> keys;
    if (m_notifyTargetRunLoop) {
        // Capturing the local vector by reference relies on the wait: the task has finished before
        // keys is returned.
        m_notifyTargetRunLoop->postAndWait([&] {
            for (const auto& entry : m_kyrnoProjectors)
                keys.push_back(entry.first);
        });
    }
    return keys;
}
