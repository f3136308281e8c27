#pragma once

// The links with the companion applications over the session bus: the main service
// "zamv4.quillan" and the slideshow listener "zam.DorvikListener", both answered by the delegate;
// the proxy of the menu application's service "zamv4.halvern", whose calls have a time-out and
// whose end a watcher reports; the notification "zamv4.quillan.didlaunch", on which the delegate
// links again; and the start of the slideshow companion from the program's own folder. Every call
// of the services is checked for the caller's user id; the menu actions are checked against the
// delegate's fixed list. Main thread only.

#include "04_Quillan/App/QuillanServiceInterfaces.h"

#include "platform/ipc/DistributedNotificationCenter.h"
#include "platform/ipc/InterProcessService.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QuillanCompanionLink final : public ZAMCompanionLinking {
public:
    static constexpr const char* kMainServiceName = "zamv4.quillan";
    static constexpr const char* kHalvernServiceName = "zamv4.halvern";
    static constexpr const char* kDidLaunchNotificationName = "zamv4.quillan.didlaunch";
    static constexpr const char* kDorvikListenerName = "zam.DorvikListener";
    // The slideshow companion's program in the program's folder.
    static constexpr const char* kDorvikProgram = "Tavorin Dorvik";
    static constexpr std::chrono::milliseconds kHalvernTimeout {3000};

    using Launcher = std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)>;
    // The slideshow companion is started by the launcher from the folder.
    QuillanCompanionLink(std::filesystem::path programFolder, Launcher launcher);
    ~QuillanCompanionLink() override;

    void offerMainService(QuillanAppDelegate& delegate) override;
    std::shared_ptr<ZAMHalvernProtocol> connectToHalvern(QuillanAppDelegate& delegate) override;
    void offerSlideshowListener(QuillanAppDelegate& delegate) override;
    void launchSlideshowCompanion() override;

    // The user id of a caller of our services; the bus daemon's answer by default.
    void setUserIdLookup(platform::InterProcessService::UserIdLookup lookup);
    bool isMainServiceOffered() const { return m_main && m_main->isRegistered(); }

private:
    std::filesystem::path m_programFolder;
    Launcher m_launcher;
    platform::InterProcessService::UserIdLookup m_userIdLookup;
    std::unique_ptr<platform::InterProcessService> m_main;
    std::unique_ptr<platform::InterProcessService> m_dorvik;
    std::unique_ptr<platform::DistributedNotificationCenter> m_notifications;
    platform::DistributedNotificationCenter::Token m_didLaunchToken = 0;
    // Work handed to a later turn goes with the link.
    QObject m_context;
};
