#pragma once

#include "04_Quillan/CursorController/FeatureHIDDevice.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class HidBackend;
class HidWatch;
struct HidService;
class RunLoopThread;
class SleepWatcher;
} // namespace platform

// Keeps the projector pen units talking: watches, on a thread of its own, for HID interfaces that match the
// "DevPersonalities" of the unit list and keeps one FeatureHIDDevice for each, which sends the keep-alive feature
// report every 2 seconds. The list and the keep-alive timers are touched only on the watcher thread. While it runs,
// its sleep watcher tells the units of the machine's sleep and wake (logind), which pause and resume the
// keep-alive.
class ZAMProjectorController {
public:
    static constexpr std::int32_t kKeepAliveInterval = 2;

    struct Environment {
        std::shared_ptr<platform::HidBackend> backend; // the Linux one when none
        // Name to matching dictionary with its "ReportID"; the unit list's of the application's resources when none.
        std::shared_ptr<const platform::Value::Dictionary> personalities;
        FeatureHIDDevice::TimerFactory timers; // the run loop's repeating timers when none
    };

    ZAMProjectorController();
    explicit ZAMProjectorController(Environment environment);
    // Stops the watcher thread and every keep-alive.
    ~ZAMProjectorController();
    ZAMProjectorController(const ZAMProjectorController&) = delete;
    ZAMProjectorController& operator=(const ZAMProjectorController&) = delete;

    // Starts the watcher thread and the sleep watcher (on the calling thread, which runs an event loop); once.
    void start();
    void stop();
    // Removal of a unit's keep-alive, by the interface's key; from any thread, done on the watcher thread.
    void projectorsServiceIsTerminated(const std::string& key);
    // The keys of the units kept alive (asked of the watcher thread).
    std::vector<std::string> projectorKeys();

private:
    void startChaseThread();
    void attachNotifySource();
    void projectorsAppeared(const platform::HidService& service);

    std::shared_ptr<platform::HidBackend> m_backend;
    platform::Value::Dictionary m_matchingPersonalities;
    FeatureHIDDevice::TimerFactory m_timers;
    std::vector<std::pair<std::string, std::unique_ptr<FeatureHIDDevice>>> m_kyrnoProjectors;
    std::unique_ptr<platform::RunLoopThread> m_notifyTargetRunLoop;
    std::unique_ptr<platform::HidWatch> m_hid_iter;
    std::unique_ptr<platform::SleepWatcher> m_sleepWatcher;
};
