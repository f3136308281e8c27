#pragma once

// The usage-record table: one record per event type, counted into by the user-interface code and
// read by the usage-report sender on its own queue. Each program builds it with its own event table
// (the main application's is ZAMGAUsageEventTable of quillan_usage_records, which also makes the
// shared table and sender). Every access takes the table's lock; a record is replaced whole.

#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A record: "name", "event_action", "os" and "app_version", all text.
using ZAMGAUsageRecord = std::map<std::string, std::string>;

// One event type of a program's table: its name, whether the record carries the name from the
// start, the value at start, and the slots of its zero count string (0: none).
struct ZAMGAUsageEventStart {
    std::string_view name;
    bool namedAtStart;
    std::string_view startValue;
    int countSlots = 0;
};

// The main application's event table, indexed by event type (quillan_usage_records).
const std::vector<ZAMGAUsageEventStart>& ZAMGAUsageEventTable();
// The batch converter's three event types: "ConvTool_Start", "ConvTool_ConvertNum" and "ConvTool_Result"
// (quillan_converter_usage_records).
const std::vector<ZAMGAUsageEventStart>& ZAMGAConverterUsageEventTable();

class ZAMGAUsageDataManager {
public:
    // The one table of the process, made on first use with the program's event table, name and
    // version (defined by the program's table target).
    static ZAMGAUsageDataManager& sharedManager();

    // A table of the event types whose records carry "os" and "app_version" made of `bundleName`
    // and `shortVersion`. `table` must outlive it.
    ZAMGAUsageDataManager(
        const std::vector<ZAMGAUsageEventStart>& table, const std::string& bundleName, const std::string& shortVersion);

    void collectUsageData(const ZAMGAUsageRecord& record, int typeIndex);
    // The record of a type; an empty record for types outside the table.
    ZAMGAUsageRecord referUsageData(int typeIndex) const;
    // Copies of the records of the types, in their order, taken under one lock.
    std::vector<ZAMGAUsageRecord> referUsageDataOfTypes(const std::vector<int>& typeIndexes) const;

    // Adds one to slot `slot` of the count string of a type; a slot outside the string is ignored
    // (and logged).
    void measureControlUsageCount(int slot, int eventType);
    void measureControlUsageCountForSingle(int eventType);
    void measureSingleEventAction(const std::string& text, int eventType);

    std::string getEventNameString(int eventType) const;
    std::string initializeCountEventActionString(int eventType) const;
    static std::string combineCountDataString(const std::vector<std::string>& texts);
    static std::vector<std::string> splitCountDataString(const std::string& text);
    // Seconds from `date` to the clock's now; 0 without a date.
    static double getIntervalTime(
        const std::optional<platform::Date>& date, const platform::Clock& clock = platform::Clock::system());
    // The machine's product name from the firmware tables; empty when unreadable.
    static std::string getBrandModelOfDevice();
    // "os" of a record: the bundle name, cut before the character that precedes "Agent" (a name
    // that begins with "Agent" stays whole), then " for Linux".
    static std::string osString(const std::string& bundleName);

private:
    void initializeGAUsageData(const std::string& bundleName, const std::string& shortVersion);
    template <class Change>
    void changeRecord(int eventType, Change change);

    const std::vector<ZAMGAUsageEventStart>& m_table;
    mutable std::mutex m_mutex;
    std::vector<ZAMGAUsageRecord> m_ZAMUsageDataArray;
};
