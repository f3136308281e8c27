#pragma once

// The delegate of the application object: its launch steps (with the tuning file
// "overwrites.ini"), activation changes, and its part of termination (the quit-time usage
// records through the sender, then closing the camera on the way out). It keeps the three
// permission flags and reaches the menu application, the slideshow companion and the privacy
// checks through the companion link (ZAMCompanionLinking); without one it answers as a missing
// object does. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"

#include "platform/ui/Event.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QuillanApplication;
class ZAMPreferenceManager;

class QuillanAppDelegate {
public:
    // Answers of applicationShouldTerminate.
    static constexpr std::uint64_t kTerminateCancel = 0;
    static constexpr std::uint64_t kTerminateNow = 1;
    static constexpr std::uint64_t kTerminateLater = 2;
    // The tuning file in the resources folder.
    static constexpr const char* kTuningFileName = "overwrites.ini";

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

    // --- The companions, through the link -----------------------------------------------------
    void receiveAndConnectOfHalvern();
    void halvernActivate();
    void halvernSafeCancelMenuTracking();
    void halvernHide(std::uint16_t keyCode);
    bool isHiddenHalvern() const;
    void halvernShowMenuBarAndDock(bool show);
    std::int32_t halvernProcessIdentifier() const;
    void setModal(bool modal);
    bool handleKeyEquivalent(const platform::Event& event);
    // A slide show runs (the slideshow manager's answer).
    bool isPresentation() const;
    void showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot);
    ZAMSlideshowManaging* slideshowManager() const { return m_slideshowManager.get(); }

private:
    QuillanApplication& m_application;
    ZAMPreferenceManager& m_preferences;
    std::optional<std::filesystem::path> m_resourcesFolder;

    std::unique_ptr<ZAMSlideshowManaging> m_slideshowManager;
    std::int32_t m_menuOpenCount = 0;
    std::optional<std::string> m_filePath;
    bool m_didOpen = false;
    bool m_accessibilityEnabled = true;
    std::vector<std::uint16_t> m_keyCodes;
    bool m_inputMonitoringEnabled = true;
    bool m_screenRecordingEnabled = true;
    std::uint64_t m_terminateReply = 0;
};
