/*
 * Carries named notifications between programs as signals on the session bus. Posting packs the
 * user information into a binary property list and sends it with the name. A receiver object
 * subscribed to the same signal unpacks it and calls the handlers registered for that name. The
 * observer list has no lock, so adding, removing and receiving belong on one thread.
 */
#include "platform/ipc/DistributedNotificationCenter.h"

#include "platform/foundation/PropertyList.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class DistributedNotificationCenter::Receiver : public QObject {
    Q_OBJECT
public:
    Receiver()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The empty service name subscribes to the signal from every sender. The slot's parameter
        // types must match the signal's arguments, or nothing is delivered.
        m_connected = bus.isConnected() &&
            bus.connect(QString(), kObjectPath, kInterface, "Notification", this, SLOT(receive(QString, QByteArray)));
    }
    ~Receiver() override
    {
        if (m_connected)
            QDBusConnection::sessionBus().disconnect(
                QString(), kObjectPath, kInterface, "Notification", this, SLOT(receive(QString, QByteArray)));
    }

    bool isConnected() const { return m_connected; }

    Token add(std::string name, Handler handler)
    {
        // Counting up before use makes the first token 1, so 0 matches no observer.
        m_observers.push_back({++m_lastToken, std::move(name), std::make_shared<Handler>(std::move(handler))});
        return m_lastToken;
    }
    void remove(Token token)
    {
        // An unknown token, or one already removed, changes nothing.
        std::erase_if(m_observers, [token](const Observer& observer) { return observer.token == token; });
    }

public slots:
    void receive(const QString& name, const QByteArray& userInfo)
    {
        Notification notification;
        notification.name = name.toStdString();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(userInfo.constData());
        // Empty data stands for a notification without user information, and is told with an empty
        // dictionary.
        if (!userInfo.isEmpty()) {
            const std::optional<Value> value = PropertyList::propertyListFromData(
                std::span(bytes, static_cast<std::size_t>(userInfo.size())), nullptr);
            // A dictionary that is not one is dropped with the notification: a sender of ours never sends it.
            if (!value || !value->asDictionary())
                return;
            notification.userInfo = *value->asDictionary();
        }
        // Observers may remove themselves while told: tell a copy, skipping those removed before their turn.
        const std::vector<Observer> observers = m_observers;
        // The live list decides whether an observer is still told. If 1, 2 and 3 are listed and 1
        // removes 2, the copy still holds 2 but it is skipped and 3 comes next. An observer added
        // meanwhile hears only later notifications.
        for (const Observer& observer : observers) {
            const bool stillThere = std::any_of(m_observers.begin(), m_observers.end(),
                [&](const Observer& held) { return held.token == observer.token; });
            if (stillThere && observer.name == notification.name)
                (*observer.handler)(notification);
        }
    }

private:
    struct Observer {
        Token token;
        std::string name;
        // Shared with the copy made in receive, so a handler that removes its own observer stays
        // alive until it returns.
        std::shared_ptr<Handler> handler;
    };

    bool m_connected = false;
    Token m_lastToken = 0;
    std::vector<Observer> m_observers;
};

DistributedNotificationCenter::DistributedNotificationCenter() : m_receiver(std::make_unique<Receiver>())
{
}

DistributedNotificationCenter::~DistributedNotificationCenter() = default;

bool DistributedNotificationCenter::isConnected() const
{
    return m_receiver->isConnected();
}

DistributedNotificationCenter::Token DistributedNotificationCenter::addObserver(std::string name, Handler handler)
{
    return m_receiver->add(std::move(name), std::move(handler));
}

void DistributedNotificationCenter::removeObserver(Token token)
{
    m_receiver->remove(token);
}

// True means that the connection accepted the signal for sending, not that an observer heard it.
bool DistributedNotificationCenter::postNotificationName(const std::string& name, const Value::Dictionary& userInfo)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QByteArray data;
    // An empty dictionary is sent as empty data, which receive takes without decoding.
    if (!userInfo.empty()) {
        const std::optional<Bytes> encoded =
            PropertyList::dataFromPropertyList(Value(userInfo), PropertyListFormat::Binary, nullptr);
        // User information that a property list cannot hold stops the post, so no signal goes out
        // without it.
        if (!encoded)
            return false;
        data = QByteArray(reinterpret_cast<const char*>(encoded->data()), static_cast<qsizetype>(encoded->size()));
    }
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kInterface, "Notification");
    signal << QString::fromStdString(name) << data;
    return bus.send(signal);
}

} // namespace platform

#include "DistributedNotificationCenter.moc"
