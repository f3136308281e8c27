#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Notifications between our programs and their companions: signals on the session bus, each with a name (our
// prefix in front, see ProductIdentity.h) and a dictionary of user information. Every centre hears every
// notification posted on the bus, its own included, and tells its observers of that name on the thread that made
// it (which runs an event loop: the main thread). Without a session bus nothing is posted or heard.
class DistributedNotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    // The D-Bus object path and interface of the signal "Notification" (name, user information as a binary
    // property list).
    static constexpr const char* kObjectPath = "/net/quillanboard/DistributedNotifications";
    static constexpr const char* kInterface = "net.quillanboard.DistributedNotifications";

    DistributedNotificationCenter();
    ~DistributedNotificationCenter();
    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

    bool isConnected() const;
    Token addObserver(std::string name, Handler handler);
    void removeObserver(Token token);
    // False when it could not be sent.
    bool postNotificationName(const std::string& name, const Value::Dictionary& userInfo = {});

    class Receiver;

private:
    std::unique_ptr<Receiver> m_receiver;
};

} // namespace platform
