/*
 * Collects usage records and hands them to the log sender by event type. Launch facts come through
 * replaceable source functions, settings are turned into one combined text, and operating time is
 * added up in a stored record each time it is measured. Measuring only writes to the records;
 * sending is a separate request that names the event types, so a value must be recorded before its
 * type is requested. Operating time also depends on the application's mode start time, which every
 * successful measurement resets.
 */
#include "04_Quillan/App/QuillanUsageReports.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/TimerScheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Each source is a function, so its value is read when the launch report asks for it and not when
// this object is built.
QuillanUsageLaunchSources QuillanUsageLaunchSources::system()
{
    QuillanUsageLaunchSources sources;
    // The leading :: selects the free function; without it the member of the same name would be
    // found.
    sources.systemVersionString = [] { return ::systemVersionString(); };
    sources.preferredLanguages = [] { return platform::preferredLanguages(); };
    sources.brandModel = [] { return ZAMGAUsageDataManager::getBrandModelOfDevice(); };
    sources.applicationName = [] { return platform::LocalizedStrings::main().localizedString("STR_ZAM_APP_NAME"); };
    // The return type is spelled out because the two returns have different types and could not be
    // deduced together.
    sources.targetScreenSize = []() -> std::optional<platform::Size> {
        if (const auto screen = QuillanApplicationClass::targetScreen())
            return screen->frame.size;
        return std::nullopt;
    };
    return sources;
}

// Records, sender and preferences are kept by reference and must outlive this object; only the
// sources are owned.
QuillanUsageReports::QuillanUsageReports(ZAMGAUsageDataManager& records, ZAMGALogSender& sender,
    ZAMPreferenceManager& preferences, QuillanUsageLaunchSources sources)
    : m_records(records), m_sender(sender), m_preferences(preferences), m_sources(std::move(sources))
{
}

// Adds the time since the mode start to the slot of the given mode. Slot 2 belongs to mode 3, slot
// 1 to mode 0 and slot 0 to every other mode. With counts 10, 5, 0, 0 and 7 seconds in mode 0,
// slot 1 becomes 12; when the application is terminating, slot 3 then becomes 22.
void QuillanUsageReports::measureOperateTime(int mode)
{
    if (mode < 0 || !m_application || !m_application->operateModeStartTime())
        return;
    const platform::Clock& clock = platform::TimerScheduler::main().clock();
    // Whole seconds; a clock set back counts as none.
    const auto elapsed = static_cast<long long>(std::max(
        0.0, std::trunc(ZAMGAUsageDataManager::getIntervalTime(m_application->operateModeStartTime(), clock))));
    ZAMGAUsageRecord record = m_records.referUsageData(kOperateTimeType);
    if (record["name"].empty())
        record["name"] = "OperateMode_Time";
    std::string value = record["event_action"];
    std::vector<std::string> counts = ZAMGAUsageDataManager::splitCountDataString(value.empty() ? "0/0/0/0" : value);
    // Pads a short stored value and cuts a long one, so the slot indexes 0 to 3 below are always
    // valid.
    counts.resize(4, "0");
    const auto number = [&counts](std::size_t slot) { return std::atoll(counts[slot].c_str()); };
    const std::size_t slot = mode == 3 ? 2 : mode == 0 ? 1 : 0;
    // The limit applies to the mode's own slot, not to the sum in slot 3.
    counts[slot] = std::to_string(std::min<long long>(number(slot) + elapsed, kMaximumModeSeconds));
    if (m_application->isTerminating())
        counts[3] = std::to_string(number(0) + number(1) + number(2) + number(3));
    record["event_action"] = ZAMGAUsageDataManager::combineCountDataString(counts);
    m_records.collectUsageData(record, kOperateTimeType);
    // Starts the next interval, so the same seconds are not counted twice. A dropped fraction is
    // not carried over: 7.9 seconds count as 7.
    m_application->setOperateModeStartTime(clock.now());
}

// The order of the entries is the record's format. A right-click behavior outside 0 to 4 gives an
// empty entry instead of reading past the table; 2 gives "Switch to Mouse Mode". The other
// settings treat every non-zero value alike.
std::string QuillanUsageReports::settingsInfoString(const ZAMPreferenceManager& preferences)
{
    static const char* const rightClick[] = {
        "Open Quick ToolBar", "Switch between Pen and Eraser", "Switch to Mouse Mode", "Off", "Clear Screen"};
    const int behavior = preferences.rightClickBehavior();
    return ZAMGAUsageDataManager::combineCountDataString({
        preferences.toolPanelSize() == 0 ? "Small" : "Standard",
        preferences.toolbarDirection() == 0 ? "Horizontal" : "Vertical",
        preferences.spotlightShape() == 0 ? "Circle" : "Square",
        preferences.slideshowTool() == 0 ? "Use" : "Don't Use",
        behavior >= 0 && behavior <= 4 ? rightClick[behavior] : "",
        // The record describes automatic clearing itself, not the notice about it.
        preferences.autoClearScreen() == 0 ? "Don't Clear" : "Clear",
        preferences.cameraAspectRatio() == 0 ? "16:9" : "4:3",
    });
}

void QuillanUsageReports::measureSettingsInfo()
{
    m_records.measureSingleEventAction(settingsInfoString(m_preferences), kSettingsType);
}

// Missing facts still produce a record: an unknown version leaves "Linux ", no language gives an
// empty text and no screen gives "0/0". Sizes lose their fraction, so 1920.5 by 1080 becomes
// "1920/1080".
void QuillanUsageReports::requestGALogSendingAtAppLaunch()
{
    const std::vector<std::string> languages = m_sources.preferredLanguages();
    const auto size = m_sources.targetScreenSize();
    m_records.measureSingleEventAction("Linux " + m_sources.systemVersionString().value_or(""), 0);
    m_records.measureSingleEventAction(languages.empty() ? std::string() : languages.front(), 1);
    m_records.measureSingleEventAction(m_sources.brandModel(), 2);
    m_records.measureSingleEventAction(m_sources.applicationName() + "(Linux)", 3);
    m_records.measureSingleEventAction(size ? std::to_string(static_cast<long long>(size->width)) + "/" +
                std::to_string(static_cast<long long>(size->height))
                                            : std::string("0/0"),
        13);
    // The list must match the types recorded above; a type left out would be recorded but not
    // requested here.
    m_sender.requestGALogSendProcessAsync({0, 1, 2, 3, 13});
}

void QuillanUsageReports::requestGALogSendProcess(const std::vector<int>& eventTypes, std::function<void()> completion)
{
    m_sender.requestGALogSendProcess(eventTypes, std::move(completion));
}

void QuillanUsageReports::measureSingleEventAction(const std::string& action, int eventType)
{
    m_records.measureSingleEventAction(action, eventType);
}

void QuillanUsageReports::requestGALogSendProcessAsync(const std::vector<int>& eventTypes)
{
    m_sender.requestGALogSendProcessAsync(eventTypes);
}

void QuillanUsageReports::measureControlUsageCount(int slot, int eventType)
{
    m_records.measureControlUsageCount(slot, eventType);
}
