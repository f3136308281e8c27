#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <memory>

namespace platform {

// Posted before the machine sleeps and after it woke.
inline constexpr const char* kWorkspaceWillSleepNotification = "WorkspaceWillSleepNotification";
inline constexpr const char* kWorkspaceDidWakeNotification = "WorkspaceDidWakeNotification";

// Hears logind's "PrepareForSleep" on the system bus and posts the will-sleep notification when the machine is
// about to sleep and the did-wake notification when it resumed, on the given centre from the thread that made
// the watcher (which must run an event loop). Without a system bus it does nothing.
class SleepWatcher {
public:
    explicit SleepWatcher(NotificationCenter& center = NotificationCenter::defaultCenter());
    ~SleepWatcher();
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

    // Whether the watcher listens on a system bus.
    bool isListening() const;

    class Receiver;

private:
    std::unique_ptr<Receiver> m_receiver;
};

} // namespace platform
