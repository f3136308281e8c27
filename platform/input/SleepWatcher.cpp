/*
 * Turns logind's sleep signal into notifications on a NotificationCenter. A private QObject
 * subscribes when the watcher is made and keeps whether that worked.
 */
#include "platform/input/SleepWatcher.h"

#include <QDBusConnection>
#include <QObject>

namespace platform {

// Being a Q_OBJECT in a source file, it needs the moc include at the end, which supplies its
// meta-object.
class SleepWatcher::Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(NotificationCenter& center) : m_center(center)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        // The subscription is tried only on a connected bus.
        m_listening = bus.isConnected() &&
            bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
    }

    bool isListening() const { return m_listening; }

public slots:
    void prepareForSleep(bool start)
    {
        m_center.postNotificationName(start ? kWorkspaceWillSleepNotification : kWorkspaceDidWakeNotification);
    }

private:
    NotificationCenter& m_center;
    bool m_listening = false;
};

SleepWatcher::SleepWatcher(NotificationCenter& center) : m_receiver(std::make_unique<Receiver>(center))
{
}

SleepWatcher::~SleepWatcher() = default;

bool SleepWatcher::isListening() const
{
    return m_receiver->isListening();
}

} // namespace platform

#include "SleepWatcher.moc"
