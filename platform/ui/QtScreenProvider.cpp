/*
 * Turns Qt's screens into ScreenInfo records, placed in a DisplaySpace built from the primary
 * screen's geometry. A nested watcher routes Qt's screen signals to scheduleRefresh, which later
 * rebuilds the whole list and only then posts the notification, so observers read the new screens.
 * The constructor fills the list directly, without a notification. RandR outputs, and Qt's screens
 * on the way back, are matched by output name alone.
 */
#include "platform/ui/QtScreenProvider.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/X11Support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace platform {

namespace {

Rect rectFromQRect(const QRect& rect)
{
    return Rect(rect.x(), rect.y(), rect.width(), rect.height());
}

// A stable number for an output without a RandR id (FNV-1a of its name).
std::uint32_t nameHash(const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    // Unsigned, so that a byte such as 0xC3 enters as 195; sign-extended, it would flip the hash's
    // upper bits too.
    for (const unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash == 0 ? 1 : hash;
}

} // namespace

// Connects to Qt's screen signals; every signal asks for one refresh.
class QtScreenProvider::Watcher : public QObject {
public:
    // Runs while the provider is still being constructed (m_refreshPending is initialised after
    // m_watcher), so it connects but does not call it.
    explicit Watcher(QtScreenProvider& provider) : m_provider(provider)
    {
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!application)
            return;
        connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watch(screen);
            m_provider.scheduleRefresh();
        });
        connect(application, &QGuiApplication::screenRemoved, this, [this] { m_provider.scheduleRefresh(); });
        connect(application, &QGuiApplication::primaryScreenChanged, this, [this] { m_provider.scheduleRefresh(); });
        // Screens already present send no screenAdded.
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
    }

private:
    void watch(QScreen* screen)
    {
        connect(screen, &QScreen::geometryChanged, this, [this] { m_provider.scheduleRefresh(); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { m_provider.scheduleRefresh(); });
    }

    QtScreenProvider& m_provider;
};

QtScreenProvider::QtScreenProvider() : m_watcher(std::make_unique<Watcher>(*this))
{
    refresh();
}

// Defaulted here, where Watcher is a complete type, as unique_ptr needs to delete it.
QtScreenProvider::~QtScreenProvider() = default;

void QtScreenProvider::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // With the watcher as context, a pending call is dropped when the provider is destroyed.
    QTimer::singleShot(0, m_watcher.get(), [this] {
        // Cleared before the notification, so that a change made by an observer schedules another
        // refresh.
        m_refreshPending = false;
        refresh();
        NotificationCenter::defaultCenter().postNotificationName(
            kApplicationDidChangeScreenParametersNotification, this);
    });
}

void QtScreenProvider::refresh()
{
    // Without an application or primary screen the list stays empty and the space default.
    m_screens.clear();
    m_space = DisplaySpace();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    std::vector<QScreen*> ordered {primary};
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            ordered.push_back(screen);
    // Set before the loop, which converts every frame through it.
    m_space = DisplaySpace(rectFromQRect(primary->geometry()));
    const std::vector<x11::RandrOutput> outputs = x11::randrOutputs();
    for (QScreen* screen : ordered) {
        ScreenInfo info;
        info.name = screen->name().toStdString();
        info.frame = m_space.screenRectFromGlobal(rectFromQRect(screen->geometry()));
        info.visibleFrame = m_space.screenRectFromGlobal(rectFromQRect(screen->availableGeometry()));
        info.backingScaleFactor = screen->devicePixelRatio();
        // Kept only when no RandR output has this name.
        info.displayID = nameHash(info.name);
        for (const x11::RandrOutput& output : outputs) {
            if (output.name != info.name)
                continue;
            info.displayID = output.id;
            info.edid = parseEdidIdentity(output.edid);
        }
        m_screens.push_back(std::move(info));
    }
}

QScreen* QtScreenProvider::qscreenForScreen(const ScreenInfo& screen)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QScreen* candidate : QGuiApplication::screens())
        if (candidate->name().toStdString() == screen.name)
            return candidate;
    // Null when Qt has no screen at all.
    return QGuiApplication::primaryScreen();
}

} // namespace platform
