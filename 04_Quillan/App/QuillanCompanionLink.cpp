/*
 * Connects the application delegate with its companion programs in both directions. Incoming bus
 * calls have their arguments checked and are passed to the delegate, either at once or on a later
 * turn of the event loop; outgoing calls go through a proxy that turns a missing answer into NO or
 * 0. Deferred work is tied to the link's context object, so it is dropped when the link is
 * destroyed. The handlers keep plain references to the delegate, which must therefore outlive the
 * link. Each service gets its user id lookup and its handlers before it is registered.
 */
#include "04_Quillan/App/QuillanCompanionLink.h"

#include "04_Quillan/App/QuillanAppDelegate.h"

#include "platform/foundation/ProductIdentity.h"

#include <QTimer>

namespace {

using platform::InterProcessReply;

// The menu application's service through its proxy. Requests without an answer are sent without
// waiting; questions wait at most the time-out and answer NO or 0 when they fail.
class QuillanHalvernProxy final : public ZAMHalvernProtocol {
public:
    explicit QuillanHalvernProxy(std::chrono::milliseconds timeout)
        : m_proxy(QuillanCompanionLink::kHalvernServiceName, timeout)
    {
    }

    platform::InterProcessProxy& proxy() { return m_proxy; }

    std::int32_t zam_agentWillConnect() override
    {
        const std::optional<QVariant> answer = m_proxy.call("zam_agentWillConnect");
        // A failed call and an answer of 0 look the same to the caller.
        return answer ? answer->toInt() : 0;
    }
    void zam_orderKey() override { m_proxy.send("zam_orderKey"); }
    void zam_showMenuBarAndDock(bool show) override { m_proxy.send("zam_showMenuBarAndDock", {show}); }
    bool zam_handleKeyEquivalent(const std::string& characters, const std::string& charactersIgnoringModifiers,
        std::uint64_t modifierFlags, std::uint16_t keyCode) override
    {
        // The numbers are wrapped in explicit types, so the flags travel as 64-bit and the key
        // code as 16-bit unsigned values, whatever the platform's typedefs are.
        return isYes(m_proxy.call("zam_handleKeyEquivalent",
            {QString::fromStdString(characters), QString::fromStdString(charactersIgnoringModifiers),
                QVariant::fromValue<qulonglong>(modifierFlags), QVariant::fromValue<ushort>(keyCode)}));
    }
    void zam_safeCancelMenuTracking() override { m_proxy.send("zam_safeCancelMenuTracking"); }
    void zam_halvernhide() override { m_proxy.send("zam_halvernhide"); }
    bool zam_isHiddenHalvern() override { return isYes(m_proxy.call("zam_isHiddenHalvern")); }
    bool zam_isScreenRecordingEnabled() override { return isYes(m_proxy.call("zam_isScreenRecordingEnabled")); }
    void setCursor_openHandCursor() override { m_proxy.send("setCursor_openHandCursor"); }
    void setCursor_closedHandCursor() override { m_proxy.send("setCursor_closedHandCursor"); }
    void setCursor_arrowCursor() override { m_proxy.send("setCursor_arrowCursor"); }

private:
    // No answer counts as NO, so a time-out cannot be told from a real refusal.
    static bool isYes(const std::optional<QVariant>& answer) { return answer && answer->toBool(); }

    platform::InterProcessProxy m_proxy;
};

// Accepts exactly one argument that is already a string. The type is tested first because
// toString() would convert other types: the number 5 would otherwise pass as "5".
std::optional<std::string> onlyString(const QVariantList& arguments)
{
    if (arguments.size() != 1 || arguments.front().typeId() != QMetaType::QString)
        return std::nullopt;
    return arguments.front().toString().toStdString();
}

InterProcessReply yesNo(bool value)
{
    return InterProcessReply::of(QVariant(value));
}

} // namespace

QuillanCompanionLink::QuillanCompanionLink(std::filesystem::path programFolder, Launcher launcher)
    : m_programFolder(std::move(programFolder)), m_launcher(std::move(launcher))
{
}

QuillanCompanionLink::~QuillanCompanionLink()
{
    // The observer's callback captures this link, so it is removed before the members are
    // destroyed. A token of 0 means that none was added.
    if (m_notifications && m_didLaunchToken)
        m_notifications->removeObserver(m_didLaunchToken);
}

void QuillanCompanionLink::setUserIdLookup(platform::InterProcessService::UserIdLookup lookup)
{
    // Kept for services that are created later, and handed at once to those that exist already.
    m_userIdLookup = std::move(lookup);
    for (platform::InterProcessService* service : {m_main.get(), m_dorvik.get()})
        if (service)
            service->setUserIdLookup(m_userIdLookup);
}

void QuillanCompanionLink::offerMainService(QuillanAppDelegate& delegate)
{
    // The service is set up once; a later call changes nothing, and the first delegate stays the
    // one that answers.
    if (m_main)
        return;
    // The menu application announces its launch.
    m_notifications = std::make_unique<platform::DistributedNotificationCenter>();
    // The callback only queues the delegate call, so halvernDidLaunch runs outside the
    // notification's delivery.
    m_didLaunchToken = m_notifications->addObserver(
        platform::makerIdentifier(kDidLaunchNotificationName), [this, &delegate](const platform::Notification&) {
            QTimer::singleShot(0, &m_context, [&delegate] { delegate.halvernDidLaunch(); });
        });
    // The main service, through which the menu application asks for the program's actions.
    m_main = std::make_unique<platform::InterProcessService>(kMainServiceName);
    platform::InterProcessService& service = *m_main;
    if (m_userIdLookup)
        service.setUserIdLookup(m_userIdLookup);
    service.addNotification("zam_terminate", [&delegate](const QVariantList&) { delegate.zam_terminate(); });
    service.addNotification(
        "zam_appDidBecomeActive", [&delegate](const QVariantList&) { delegate.zam_appDidBecomeActive(); });
    // The action runs on the next turn (it may open a dialog); the answer is YES for every action of
    // the list.
    service.addMethod("zam_sendAction", [this, &delegate](const QVariantList& arguments) {
        const std::optional<std::string> action = onlyString(arguments);
        // Checked before anything is queued, so an unknown name is refused in the reply itself and
        // never reaches the delegate.
        if (!action || !QuillanAppDelegate::isKnownMenuAction(*action))
            return InterProcessReply::refused("not a menu action of the application");
        // The closure owns a copy of the name, because the local string is gone when the timer
        // fires.
        QTimer::singleShot(0, &m_context, [&delegate, action = *action] { delegate.zam_sendAction(action); });
        return yesNo(true);
    });
    service.addMethod("zam_validateUserInterfaceItem", [&delegate](const QVariantList& arguments) {
        const std::optional<std::string> action = onlyString(arguments);
        return action ? yesNo(delegate.zam_validateUserInterfaceItem(*action))
                      : InterProcessReply::refused("one action name expected");
    });
    service.addMethod("zam_hasTargetForAction", [&delegate](const QVariantList& arguments) {
        const std::optional<std::string> action = onlyString(arguments);
        return action ? yesNo(delegate.zam_hasTargetForAction(*action))
                      : InterProcessReply::refused("one action name expected");
    });
    // A notification has no reply, so a call with wrong arguments is dropped without the sender
    // learning of it.
    service.addNotification("zam_openFile", [&delegate](const QVariantList& arguments) {
        if (const std::optional<std::string> path = onlyString(arguments))
            delegate.zam_openFile(*path);
    });
    service.addNotification("zam_appLaunching", [&delegate](const QVariantList&) { delegate.zam_appLaunching(); });
    service.addNotification("zam_quitApp", [&delegate](const QVariantList&) { delegate.zam_quitApp(); });
    service.addNotification("zam_allPrivacyCheckAndShowAlert",
        [&delegate](const QVariantList&) { delegate.zam_allPrivacyCheckAndShowAlert(); });
    service.addMethod("zam_isAllPrivacyItemAllowed",
        [&delegate](const QVariantList&) { return yesNo(delegate.zam_isAllPrivacyItemAllowed()); });
    service.addMethod("zam_processIdentifier", [&delegate](const QVariantList&) {
        return InterProcessReply::of(QVariant::fromValue<qlonglong>(delegate.zam_processIdentifier()));
    });
    service.addMethod(
        "zam_isCanOpenFile", [&delegate](const QVariantList&) { return yesNo(delegate.zam_isCanOpenFile()); });
    // Registered last, so that the first caller finds all the handlers and the user id lookup in
    // place.
    service.registerService();
}

std::shared_ptr<ZAMHalvernProtocol> QuillanCompanionLink::connectToHalvern(QuillanAppDelegate& delegate)
{
    // The caller receives the only lasting reference to the proxy; the link keeps none, so
    // releasing it ends the connection's life.
    auto halvern = std::make_shared<QuillanHalvernProxy>(kHalvernTimeout);
    // Watched before asking, so that an end right after the question is not missed.
    halvern->proxy().setServiceEndHandler([this, &delegate, proxy = std::weak_ptr(halvern)] {
        QTimer::singleShot(0, &m_context, [&delegate, proxy] {
            // Only the link that is still the delegate's ends it.
            if (!proxy.expired())
                delegate.connectionDidDie();
        });
    });
    // On this return the proxy is destroyed, so an end report that is already queued finds it
    // expired and does nothing.
    if (!halvern->proxy().isServiceRegistered())
        return nullptr;
    return halvern;
}

void QuillanCompanionLink::offerSlideshowListener(QuillanAppDelegate& delegate)
{
    // As with the main service, only the first call creates the listener.
    if (m_dorvik)
        return;
    m_dorvik = std::make_unique<platform::InterProcessService>(kDorvikListenerName);
    if (m_userIdLookup)
        m_dorvik->setUserIdLookup(m_userIdLookup);
    m_dorvik->addNotification("slideshowDidBegin", [&delegate](const QVariantList&) { delegate.slideshowDidBegin(); });
    m_dorvik->addNotification("slideshowDidEnd", [&delegate](const QVariantList&) { delegate.slideshowDidEnd(); });
    m_dorvik->registerService();
}

void QuillanCompanionLink::launchSlideshowCompanion()
{
    // With an empty folder the path would be just the program's name, relative to the working
    // folder, so nothing is started.
    if (m_launcher && !m_programFolder.empty())
        m_launcher(m_programFolder / kDorvikProgram, {});
}
