#pragma once

// The delegate of the application object: its launch steps (with the tuning file
// "overwrites.ini"), activation changes, and its part of termination (the quit-time usage
// records through the sender, then closing the camera on the way out). It is the root object of
// the services the companions call (the zam_ operations, slideshowDidBegin/End), keeps the link
// with the menu application (a proxy of its service, made through ZAMCompanionLinking; without a
// link every request to it is skipped and answers NO or 0), runs the menu actions and their
// validation from a fixed list of action names, and keeps the three permission flags. Main
// thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"

#include "platform/ui/Event.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QuillanApplication;
class ZAMActionTarget;
class ZAMEditWindowShellControlling;
class ZAMHalvernProtocol;
class ZAMPreferenceManager;

class QuillanAppDelegate {
public:
    // Answers of applicationShouldTerminate.
    static constexpr std::uint64_t kTerminateCancel = 0;
    static constexpr std::uint64_t kTerminateNow = 1;
    static constexpr std::uint64_t kTerminateLater = 2;
    // The tuning file in the resources folder.
    static constexpr const char* kTuningFileName = "overwrites.ini";
    // The delay between the menu application's hide: and the keys it posts.
    static constexpr std::chrono::milliseconds kPostKeyEventDelay {100};

    // The delegate of the application; without a preferences model the application's is used.
    explicit QuillanAppDelegate(QuillanApplication& application, ZAMPreferenceManager* preferences = nullptr);
    ~QuillanAppDelegate();
    QuillanAppDelegate(const QuillanAppDelegate&) = delete;
    QuillanAppDelegate& operator=(const QuillanAppDelegate&) = delete;

    // --- Platform delegate operations ---------------------------------------------------------
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    // kTerminateNow, or kTerminateLater while the quit-time usage records are sent.
    std::uint64_t applicationShouldTerminate();
    void applicationWillTerminate();
    bool applicationShouldOpenUntitledFile() const { return false; }
    std::uint64_t terminateReply() const { return m_terminateReply; }

    // --- Tuning file --------------------------------------------------------------------------
    // Reads "overwrites.ini" of the folder (the program's resources folder by default); nothing
    // changes when it cannot be read.
    static void readTuningFile(const std::filesystem::path& folder);
    // The tuning lines of a text (see the .cpp for the line format).
    static void applyTuningText(std::string_view text);
    void setResourcesFolder(std::filesystem::path folder) { m_resourcesFolder = std::move(folder); }

    // --- Permissions --------------------------------------------------------------------------
    bool accessibilityEnabled() const { return m_accessibilityEnabled; }
    void setAccessibilityEnabled(bool enabled) { m_accessibilityEnabled = enabled; }
    bool inputMonitoringEnabled() const { return m_inputMonitoringEnabled; }
    void setInputMonitoringEnabled(bool enabled) { m_inputMonitoringEnabled = enabled; }
    bool screenRecordingEnabled() const { return m_screenRecordingEnabled; }
    void setScreenRecordingEnabled(bool enabled) { m_screenRecordingEnabled = enabled; }
    bool zam_isAllPrivacyItemAllowed() const
    {
        return m_accessibilityEnabled && m_inputMonitoringEnabled && m_screenRecordingEnabled;
    }

    // --- The menu application's link -----------------------------------------------------------
    // Offers the main service, then links with the menu application when it runs.
    void receiveAndConnectOfHalvern();
    // "zamv4.quillan.didlaunch": links when not linked.
    void halvernDidLaunch();
    void connectToHalvern();
    // The menu application's service ended: the link goes and the application terminates.
    void connectionDidDie();
    bool isLinkedWithHalvern() const { return halvern != nullptr; }
    void halvernActivate();
    void halvernSafeCancelMenuTracking();
    void halvernHide(std::uint16_t keyCode);
    bool isHiddenHalvern() const;
    // Hiding the menu bar and Dock has no meaning on X11; the menu application is told.
    void halvernShowMenuBarAndDock(bool show);
    std::int32_t halvernProcessIdentifier() const { return m_halvernProcessIdentifier; }
    bool handleKeyEquivalent(const platform::Event& event);
    void setCursor_openHandCursor();
    void setCursor_closedHandCursor();
    void setCursor_arrowCursor();
    // Posts, for every key code kept by the last halvernHide, a key-down and a key-up.
    void postKeyEvent();

    // --- The main service "zamv4.quillan" -----------------------------------------------------
    void zam_terminate();
    void zam_appDidBecomeActive();
    // Menu actions of the fixed list (isKnownMenuAction); others are refused and logged (NO).
    bool zam_sendAction(const std::string& action);
    bool zam_validateUserInterfaceItem(const std::string& action);
    bool zam_hasTargetForAction(const std::string& action);
    // Only an existing regular file of a type the documents open; others are refused and logged.
    void zam_openFile(const std::string& path);
    void zam_appLaunching();
    void zam_quitApp();
    void zam_allPrivacyCheckAndShowAlert();
    std::int64_t zam_processIdentifier() const;
    bool zam_isCanOpenFile() const;
    static bool isKnownMenuAction(std::string_view action);
    // The message of the privacy-permission alert for the flags now.
    std::string privacyAlertMessage() const;

    // --- The slideshow listener "zam.DorvikListener" ------------------------------------------
    void slideshowDidBegin();
    void slideshowDidEnd();

    // --- Menu actions -------------------------------------------------------------------------
    // The target of a menu action: the active edit window controller's canvas when it takes the
    // action (and no shield pair is up), else the application when it takes it; none otherwise,
    // and none while a permission is missing.
    struct MenuTarget {
        ZAMActionTarget* canvas = nullptr;
        bool application = false;
        explicit operator bool() const { return canvas || application; }
    };
    MenuTarget targetForMenuAction(const std::string& action) const;
    std::int32_t menuOpenCount() const { return m_menuOpenCount; }

    // --- Privacy checks -----------------------------------------------------------------------
    bool screenRecordingCheck();
    bool inputMonitoringCheck();
    bool accessibilityCheckWithShowAlert(bool prompt);
    void quitApplication();

    // --- Modal state --------------------------------------------------------------------------
    void setModal(bool modal);
    void disableControls();
    void enableControls();
    void appActivate();
    // A slide show runs (the slideshow manager's answer).
    bool isPresentation() const;
    void showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot);
    ZAMSlideshowManaging* slideshowManager() const { return m_slideshowManager.get(); }

private:
    void checkEnvironmentAndOpen(void (QuillanAppDelegate::*continuation)(bool alertShown, int checkBoxState));
    void didPreareOpenFile(bool alertShown, int checkBoxState);
    void didPrepareAppLaunching(bool alertShown, int checkBoxState);
    ZAMEditWindowShellControlling* menuWindowController() const;

    QuillanApplication& m_application;
    ZAMPreferenceManager& m_preferences;
    std::optional<std::filesystem::path> m_resourcesFolder;

    std::shared_ptr<ZAMHalvernProtocol> halvern;
    std::int32_t m_halvernProcessIdentifier = 0;
    std::unique_ptr<ZAMSlideshowManaging> m_slideshowManager;
    std::int32_t m_menuOpenCount = 0;
    std::optional<std::string> m_filePath;
    bool m_didOpen = false;
    bool m_accessibilityEnabled = true;
    std::vector<std::uint16_t> m_keyCodes;
    bool m_inputMonitoringEnabled = true;
    bool m_screenRecordingEnabled = true;
    std::uint64_t m_terminateReply = 0;
    // Guards m_keyCodes.
    mutable std::recursive_mutex m_lock;
    // Queued work holds a weak reference, so it does nothing once the delegate has gone.
    std::shared_ptr<QuillanAppDelegate*> m_lifetime;
};
