/*
 * Offers named methods on the session bus and calls them from other programs. On the service side
 * one object takes each incoming call, checks its interface and the caller's user id, and finds
 * the method among those with a result or those answered at once. On the calling side a proxy
 * derives path and interface from the bus name by the same rule as the service, so the name is all
 * that both ends must share. Both sides use the process's one session bus connection.
 */
#include "platform/ipc/InterProcessService.h"

#include "platform/foundation/ProductIdentity.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <map>

namespace platform {

namespace {

constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// Sent when nothing is exported at the path called. callWhenOffered takes it as the sign of a
// program that is still starting.
constexpr const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
// How often a program that is still starting is asked again for its service.
constexpr unsigned long kOfferPollInterval = 50;

// Asks the bus daemon and waits for its answer. Without an answer there is no id, and
// handleMessage then refuses the call.
std::optional<std::uint32_t> busUserId(const std::string& caller)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return std::nullopt;
    const QDBusReply<uint> reply = bus->serviceUid(QString::fromStdString(caller));
    if (!reply.isValid())
        return std::nullopt;
    return reply.value();
}

} // namespace

// Receives the calls to its path as raw messages, so the methods can be looked up in maps filled
// at run time instead of being declared as slots.
class InterProcessService::Object : public QDBusVirtualObject {
public:
    explicit Object(std::string interface) : m_interface(std::move(interface)), m_userIdOf(busUserId) {}

    QString introspect(const QString&) const override { return {}; }

    // True tells Qt that the message has been dealt with, errors included; false leaves it to Qt.
    // The user id is checked before the method maps are consulted, so a caller under another id
    // does not learn which methods exist.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const std::string method = message.member().toStdString();
        const std::string caller = message.service().toStdString();
        const auto refuse = [&](const char* error, const std::string& why) {
            qWarning("%s: refused %s from %s: %s", m_interface.c_str(), method.c_str(), caller.c_str(), why.c_str());
            connection.send(message.createErrorReply(QString::fromLatin1(error), QString::fromStdString(why)));
            return true;
        };
        // D-Bus lets a call leave out the interface, and then the method name alone decides.
        if (!message.interface().isEmpty() && message.interface().toStdString() != m_interface)
            return refuse(kUnknownMethod, "unknown interface");
        const std::optional<std::uint32_t> userId = m_userIdOf(caller);
        if (!userId || *userId != static_cast<std::uint32_t>(::getuid()))
            return refuse(kAccessDenied, "the caller runs under another user id");
        if (const auto found = m_methods.find(method); found != m_methods.end()) {
            // Runs inside the dispatch, with the caller waiting for the result. A reply without a
            // value counts as a refusal, whatever its reason says.
            const InterProcessReply reply = found->second(message.arguments());
            if (!reply.value)
                return refuse(kInvalidArgs, reply.refusal);
            connection.send(message.createReply(*reply.value));
            return true;
        }
        // Looked up second, so a name present in both maps runs as the method with a result.
        if (const auto found = m_notifications.find(method); found != m_notifications.end()) {
            connection.send(message.createReply());
            // Handler and arguments are copied into the lambda, because the message is gone by the
            // time it runs and the map entry may have been replaced.
            QTimer::singleShot(0, &m_context,
                [notification = found->second, arguments = message.arguments()] { notification(arguments); });
            return true;
        }
        return refuse(kUnknownMethod, "no such method");
    }

    std::string m_interface;
    UserIdLookup m_userIdOf;
    std::map<std::string, Method> m_methods;
    std::map<std::string, Notification> m_notifications;
    // Queued notifications go with the service.
    QObject m_context;
};

namespace {

// The bus name serves as the interface too, which is what handleMessage compares with.
QDBusMessage methodCall(const std::string& busName, const std::string& method, const QVariantList& arguments)
{
    const QString name = QString::fromStdString(busName);
    QDBusMessage message = QDBusMessage::createMethodCall(
        name, QString::fromStdString(InterProcessService::objectPath(busName)), name, QString::fromStdString(method));
    message.setArguments(arguments);
    return message;
}

} // namespace

std::string InterProcessService::objectPath(const std::string& busName)
{
    // For example "a.b.c" becomes "/a.b.c" and then "/a/b/c". The parts of the name must keep to
    // letters, digits and underscores, since a D-Bus path allows no hyphen.
    std::string path = "/" + busName;
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

InterProcessService::BusNameClaim InterProcessService::claimBusName(std::string_view name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return BusNameClaim::NoSessionBus;
    // Without queueing, a taken name is answered at once instead of being handed over later, when
    // its holder ends. The owner cannot be replaced either, so a claim lasts until it is released
    // or the connection closes.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        daemon->registerService(QString::fromStdString(makerIdentifier(name)),
            QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return BusNameClaim::NoSessionBus;
    // A name that this connection already owns counts as registered, so claiming it twice gives
    // Claimed both times.
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? BusNameClaim::Claimed
                                                                        : BusNameClaim::HeldByAnother;
}

InterProcessService::InterProcessService(std::string_view name)
    : m_busName(makerIdentifier(name)), m_object(std::make_unique<Object>(m_busName))
{
}

InterProcessService::~InterProcessService()
{
    // Only a registered service gives its name back here. A name taken by claimBusName alone stays
    // with the connection.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes first. In the other order a caller could meet a held name without an object,
    // which callWhenOffered would take for a program still starting.
    bus.unregisterService(QString::fromStdString(m_busName));
    bus.unregisterObject(QString::fromStdString(objectPath(m_busName)));
}

void InterProcessService::addMethod(std::string name, Method method)
{
    // Adding a name again replaces the earlier handler. The map is read at each call, so this also
    // works after registration.
    m_object->m_methods[std::move(name)] = std::move(method);
}

void InterProcessService::addNotification(std::string name, Notification notification)
{
    m_object->m_notifications[std::move(name)] = std::move(notification);
}

void InterProcessService::setUserIdLookup(UserIdLookup lookup)
{
    // An empty lookup brings back the default, because calling an empty function would throw.
    m_object->m_userIdOf = lookup ? std::move(lookup) : UserIdLookup(busUserId);
}

bool InterProcessService::registerService()
{
    if (m_registered)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("No session bus: the service %s is not offered", m_busName.c_str());
        return false;
    }
    // One object per path and connection: each service of a program has its own path.
    const QString path = QString::fromStdString(objectPath(m_busName));
    // The object is exported before the name is taken, so whoever sees the name appear can call it
    // at once. SingleNode limits it to this path, without the paths below.
    if (!bus.registerVirtualObject(path, m_object.get(), QDBusConnection::SingleNode)) {
        qWarning("The service %s could not export its object", m_busName.c_str());
        return false;
    }
    if (!bus.registerService(QString::fromStdString(m_busName))) {
        qWarning("The service name %s is taken", m_busName.c_str());
        // Undoes the export, so that a later attempt finds the path free.
        bus.unregisterObject(path);
        return false;
    }
    m_registered = true;
    return true;
}

// Holds the Qt watcher behind a pointer, so the header needs no D-Bus classes. It looks only for
// the loss of the name, not for its appearance.
class InterProcessProxy::Watcher {
public:
    explicit Watcher(const std::string& busName)
        : m_watcher(QString::fromStdString(busName), QDBusConnection::sessionBus(),
              QDBusServiceWatcher::WatchForUnregistration)
    {
    }
    QDBusServiceWatcher m_watcher;
};

InterProcessProxy::InterProcessProxy(std::string_view name, std::chrono::milliseconds timeout)
    : m_busName(makerIdentifier(name)), m_timeout(timeout), m_watcher(std::make_unique<Watcher>(m_busName))
{
}

InterProcessProxy::~InterProcessProxy() = default;

bool InterProcessProxy::isServiceRegistered() const
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // A failed query yields false, so an unreachable bus looks the same as a name without a
    // holder.
    return bus && bus->isServiceRegistered(QString::fromStdString(m_busName)).value();
}

std::optional<QVariant> InterProcessProxy::call(const std::string& method, const QVariantList& arguments) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage message = methodCall(m_busName, method, arguments);
    // Blocking without running the event loop: nothing else of ours runs meanwhile.
    const QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(m_timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("%s %s failed: %s", m_busName.c_str(), method.c_str(), qPrintable(reply.errorMessage()));
        return std::nullopt;
    }
    // Only the first value of a reply is passed on. A filled optional with an invalid QVariant
    // therefore still means success.
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst();
}

std::optional<QVariant> InterProcessProxy::callWhenOffered(
    const std::string& method, const QVariantList& arguments, std::chrono::milliseconds patience) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // The deadline is checked only after a failed try, so there is at least one try, even with a
    // patience of 0. The last one may overrun: with a patience of 1000 ms and a time-out of 3000
    // ms, a try begun at 990 ms can last until 3990 ms.
    const QDeadlineTimer deadline(patience);
    for (;;) {
        const QDBusMessage reply =
            bus.call(methodCall(m_busName, method, arguments), QDBus::Block, static_cast<int>(m_timeout.count()));
        if (reply.type() == QDBusMessage::ReplyMessage)
            return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst();
        // The holder has not exported the service's object yet.
        const bool starting = reply.errorName() == QLatin1String(kUnknownObject) && isServiceRegistered();
        if (!starting || deadline.hasExpired()) {
            qWarning("%s %s failed: %s", m_busName.c_str(), method.c_str(), qPrintable(reply.errorMessage()));
            return std::nullopt;
        }
        // Sleeps on the calling thread, so its event loop stands still between the tries as well.
        QThread::msleep(kOfferPollInterval);
    }
}

bool InterProcessProxy::send(const std::string& method, const QVariantList& arguments) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The answer, when one comes, is dropped.
    return bus.send(methodCall(m_busName, method, arguments));
}

void InterProcessProxy::setServiceEndHandler(std::function<void()> handler)
{
    // Drops the earlier handler first, so at most one is in place, and an empty handler simply
    // ends the reports. The watcher is also the context of the new connection, which therefore
    // ends with the proxy.
    QObject::disconnect(&m_watcher->m_watcher, &QDBusServiceWatcher::serviceUnregistered, nullptr, nullptr);
    if (handler)
        QObject::connect(&m_watcher->m_watcher, &QDBusServiceWatcher::serviceUnregistered, &m_watcher->m_watcher,
            [handler = std::move(handler)](const QString&) { handler(); });
}

} // namespace platform
