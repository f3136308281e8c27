#pragma once

// The application's usage records on the real table and sender: the time in each operating mode on
// the facade's operate-time clock (the shell's clock, virtual in tests), the settings record, and the
// launch records, which it sends at once. The documents' and document controller's usage calls and
// the background chooser's counts reach the same table and sender through it.

#include "04_Quillan/App/QuillanServiceInterfaces.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"

#include "platform/graphics/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QuillanApplication;
class ZAMGALogSender;
class ZAMGAUsageDataManager;
class ZAMPreferenceManager;

// Where the launch records come from.
struct QuillanUsageLaunchSources {
    std::function<std::optional<std::string>()> systemVersionString;
    std::function<std::vector<std::string>()> preferredLanguages;
    std::function<std::string()> brandModel;
    // The localized "STR_ZAM_APP_NAME".
    std::function<std::string()> applicationName;
    // The target screen's frame size; none without a target screen.
    std::function<std::optional<platform::Size>()> targetScreenSize;

    // The running system's values, the program's texts and the facade's target screen.
    static QuillanUsageLaunchSources system();
};

class QuillanUsageReports : public ZAMUsageReporting, public ZAMGAUsageCounter {
public:
    static constexpr int kOperateTimeType = 9;
    static constexpr int kSettingsType = 31;
    static constexpr int kMaximumModeSeconds = 10800;

    QuillanUsageReports(ZAMGAUsageDataManager& records, ZAMGALogSender& sender, ZAMPreferenceManager& preferences,
        QuillanUsageLaunchSources sources);
    // The facade whose operate-time clock and terminating flag the measurement uses.
    void attach(QuillanApplication* application) { m_application = application; }

    void measureOperateTime(int mode) override;
    void measureSettingsInfo() override;
    void deleteOperateTimeWithMode() override {}
    void requestGALogSendingAtAppLaunch() override;
    void requestGALogSendProcess(const std::vector<int>& eventTypes, std::function<void()> completion) override;
    void measureSingleEventAction(const std::string& action, int eventType) override;
    void requestGALogSendProcessAsync(const std::vector<int>& eventTypes) override;
    void measureControlUsageCount(int slot, int eventType) override;

    // The seven words of the settings record.
    static std::string settingsInfoString(const ZAMPreferenceManager& preferences);

private:
    ZAMGAUsageDataManager& m_records;
    ZAMGALogSender& m_sender;
    ZAMPreferenceManager& m_preferences;
    QuillanUsageLaunchSources m_sources;
    QuillanApplication* m_application = nullptr;
};
