#pragma once

// Services of our programs on the session bus, and the proxies that call them. A service is a bus
// name (our prefix in front, see ProductIdentity.h) with one object whose methods are named like
// the messages they stand for. Every call is first checked: its caller must run under our user id
// and the method must be one the service offers; other calls get an error reply and are logged.
// Methods with a result run when the call arrives and must not wait; methods without one are
// answered at once and run on the next turn of the main thread, so a method that opens a dialog or
// waits in a modal loop does not hold the caller. Calls arrive from the main thread's event loop,
// also while it runs a modal loop (an alert, a panel, a menu). Main thread only.

#include <QVariant>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The answer of a method with a result: a value, or a refusal with its reason.
struct InterProcessReply {
    std::optional<QVariant> value;
    std::string refusal;

    static InterProcessReply of(QVariant result) { return {std::move(result), {}}; }
    static InterProcessReply refused(std::string reason) { return {std::nullopt, std::move(reason)}; }
};

class InterProcessService {
public:
    enum class BusNameClaim { Claimed, HeldByAnother, NoSessionBus };
    using Method = std::function<InterProcessReply(const QVariantList& arguments)>;
    using Notification = std::function<void(const QVariantList& arguments)>;
    // The user id a caller (its unique bus name) runs under; none when it cannot be told.
    using UserIdLookup = std::function<std::optional<std::uint32_t>(const std::string& caller)>;

    // The object's path: the bus name with slashes ("/net/.../zamv4/quillan").
    static std::string objectPath(const std::string& busName);
    // Takes the bus name of the service `name` (our prefix in front) for this program before the service is
    // made, so that of programs started at the same time only one holds it: Claimed (the service keeps
    // the name when it registers later), HeldByAnother, or NoSessionBus.
    static BusNameClaim claimBusName(std::string_view name);

    // `name` follows our prefix ("zamv4.quillan"); it is also the name of the object's interface.
    explicit InterProcessService(std::string_view name);
    ~InterProcessService();
    InterProcessService(const InterProcessService&) = delete;
    InterProcessService& operator=(const InterProcessService&) = delete;

    const std::string& busName() const { return m_busName; }
    void addMethod(std::string name, Method method);
    void addNotification(std::string name, Notification notification);
    // False without a session bus or when another program holds the name.
    bool registerService();
    bool isRegistered() const { return m_registered; }
    // The bus daemon's answer by default.
    void setUserIdLookup(UserIdLookup lookup);

    class Object;

private:
    std::string m_busName;
    std::unique_ptr<Object> m_object;
    bool m_registered = false;
};

// Calls the methods of a service of ours, each with a time-out, and reports the end of the
// service (its program quit or lost the bus).
class InterProcessProxy {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout {3000};

    explicit InterProcessProxy(std::string_view name, std::chrono::milliseconds timeout = kDefaultTimeout);
    ~InterProcessProxy();
    InterProcessProxy(const InterProcessProxy&) = delete;
    InterProcessProxy& operator=(const InterProcessProxy&) = delete;

    const std::string& busName() const { return m_busName; }
    // Whether a program holds the service's name now.
    bool isServiceRegistered() const;
    // The result (an invalid QVariant for a method without one); none when the call failed (no
    // service, time-out, refusal), which is logged.
    std::optional<QVariant> call(const std::string& method, const QVariantList& arguments = {}) const;
    // As call, but while the service's program holds the name without offering the service yet (it is
    // still starting), tries again until the patience runs out. None when the name has no holder, the
    // call is refused or the time is up, which is logged.
    std::optional<QVariant> callWhenOffered(
        const std::string& method, const QVariantList& arguments, std::chrono::milliseconds patience) const;
    // Sends a call of a method without result and does not wait for its answer; NO when it could
    // not be sent.
    bool send(const std::string& method, const QVariantList& arguments = {}) const;
    // Runs once the service's name has no owner any more.
    void setServiceEndHandler(std::function<void()> handler);

    class Watcher;

private:
    std::string m_busName;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace platform
