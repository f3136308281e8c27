/*
 * Keeps the display awake through the session bus or, failing that, through the X server, and
 * offers a second implementation that only records calls. The system version tries the bus first
 * and remembers under an id of its own which of the two ways worked, so that the release undoes
 * the same one. Whatever is still held goes when the object is destroyed.
 */
#include "platform/input/DisplaySleepAssertions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <map>

namespace platform {

namespace {

constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
// A session that does not answer within this time holds no assertion.
constexpr int kCallTimeoutMs = 2000;

class SystemDisplaySleepAssertions final : public DisplaySleepAssertions {
public:
    ~SystemDisplaySleepAssertions() override
    {
        // Must come before the display is closed, because releasing an X suspension sends a
        // request over that connection.
        for (const auto& [id, assertion] : m_held)
            release(assertion);
        if (m_display)
            XCloseDisplay(m_display);
    }

    std::optional<std::uint32_t> createNoDisplaySleepAssertion(const std::string& name) override
    {
        Assertion assertion;
        if (auto cookie = inhibitOnSessionBus(name)) {
            assertion.cookie = *cookie;
        } else if (suspendScreenSaver(true)) {
            assertion.xSuspend = true;
        } else {
            return std::nullopt;
        }
        // Ids are counted here and are not the service's cookies, so both kinds of assertion share
        // one numbering and an X suspension, which has no cookie, gets an id too.
        const std::uint32_t id = m_next++;
        m_held.emplace(id, assertion);
        return id;
    }

    void releaseAssertion(std::uint32_t id) override
    {
        // An id that is unknown or already released does nothing, so one assertion is never undone
        // twice.
        const auto found = m_held.find(id);
        if (found == m_held.end())
            return;
        release(found->second);
        m_held.erase(found);
    }

private:
    struct Assertion {
        std::optional<std::uint32_t> cookie;
        bool xSuspend = false;
    };

    static std::optional<std::uint32_t> inhibitOnSessionBus(const std::string& name)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kScreenSaverService))
            return std::nullopt;
        QDBusMessage inhibit =
            QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService, "Inhibit");
        inhibit << QStringLiteral("Quillan") << QString::fromStdString(name);
        const QDBusReply<std::uint32_t> reply = bus.call(inhibit, QDBus::Block, kCallTimeoutMs);
        // An error reply or a timeout counts as no cookie, which makes the caller go on to the X
        // server.
        if (!reply.isValid())
            return std::nullopt;
        return reply.value();
    }

    // The connection is opened at first use and then kept, since the X server ends a client's
    // suspension when it disconnects. The server counts suspensions per client, so each call with
    // true needs its own call with false.
    bool suspendScreenSaver(bool suspend)
    {
        if (!m_display)
            m_display = XOpenDisplay(nullptr);
        int event = 0, error = 0;
        if (!m_display || !XScreenSaverQueryExtension(m_display, &event, &error))
            return false;
        XScreenSaverSuspend(m_display, suspend ? True : False);
        // Xlib only buffers the request, and nothing here reads events from this connection, which
        // would otherwise send it on.
        XFlush(m_display);
        return true;
    }

    void release(const Assertion& assertion)
    {
        if (assertion.cookie) {
            QDBusMessage release =
                QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService, "UnInhibit");
            release << *assertion.cookie;
            QDBusConnection::sessionBus().call(release, QDBus::Block, kCallTimeoutMs);
        } else if (assertion.xSuspend) {
            suspendScreenSaver(false);
        }
    }

    std::map<std::uint32_t, Assertion> m_held;
    std::uint32_t m_next = 1;
    Display* m_display = nullptr;
};

} // namespace

std::shared_ptr<DisplaySleepAssertions> makeSystemDisplaySleepAssertions()
{
    return std::make_shared<SystemDisplaySleepAssertions>();
}

std::optional<std::uint32_t> RecordingDisplaySleepAssertions::createNoDisplaySleepAssertion(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the failure check, so a refused creation shows up in the calls as well,
    // though it uses up no id.
    m_calls.push_back("create:" + name);
    if (m_fails)
        return std::nullopt;
    return m_next++;
}

void RecordingDisplaySleepAssertions::releaseAssertion(std::uint32_t assertion)
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back("release:" + std::to_string(assertion));
}

std::vector<std::string> RecordingDisplaySleepAssertions::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingDisplaySleepAssertions::setFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_fails = fails;
}

} // namespace platform
