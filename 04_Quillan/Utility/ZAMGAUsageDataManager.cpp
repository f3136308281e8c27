/*
 * Keeps one usage record per event type in memory and updates its name and its action text. The
 * records are built from the event table in table order, so one type number indexes both the table
 * and the array. The measuring methods go through changeRecord, which takes the mutex, fills in a
 * missing name and writes the changed copy back; reading hands out copies under the same mutex.
 * Counts of several controls share one text, separated by "/", which is split, changed and joined
 * again for each count.
 */
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/foundation/Numbers.h"

#include <QtGlobal>

#include <fstream>

namespace {

// The leading integer of a text, 0 without one (a count slot as the records hold it).
long long intValue(const std::string& text)
{
    // The cast cuts off a fraction, so "12.7" counts as 12.
    return static_cast<long long>(platform::parseLeadingDouble(text).value_or(0.0));
}

} // namespace

ZAMGAUsageDataManager::ZAMGAUsageDataManager(
    const std::vector<ZAMGAUsageEventStart>& table, const std::string& bundleName, const std::string& shortVersion)
    : m_table(table)
{
    initializeGAUsageData(bundleName, shortVersion);
}

void ZAMGAUsageDataManager::initializeGAUsageData(const std::string& bundleName, const std::string& shortVersion)
{
    const std::string os = osString(bundleName);
    const std::string version = "Ver." + shortVersion;
    // Runs from the constructor, before another thread can know the object, and so takes no lock.
    for (const ZAMGAUsageEventStart& start : m_table) {
        m_ZAMUsageDataArray.push_back({{"name", start.namedAtStart ? std::string(start.name) : std::string()},
            {"event_action", std::string(start.startValue)}, {"os", os}, {"app_version", version}});
    }
}

std::string ZAMGAUsageDataManager::osString(const std::string& bundleName)
{
    std::string name = bundleName;
    // Cuts the word and the one character before it: "Foo Agent" is found at 4 and becomes "Foo".
    // The test for a position above 0 keeps agent - 1 from wrapping round when the name begins
    // with the word.
    if (const auto agent = name.find("Agent"); agent != std::string::npos && agent > 0)
        name = name.substr(0, agent - 1);
    return name + " for Linux";
}

void ZAMGAUsageDataManager::collectUsageData(const ZAMGAUsageRecord& record, int typeIndex)
{
    std::lock_guard lock(m_mutex);
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // unknown type is ignored; a known one has its whole record replaced, with name, os and
    // version.
    if (typeIndex >= 0 && static_cast<std::size_t>(typeIndex) < m_ZAMUsageDataArray.size())
        m_ZAMUsageDataArray[typeIndex] = record;
}

ZAMGAUsageRecord ZAMGAUsageDataManager::referUsageData(int typeIndex) const
{
    std::lock_guard lock(m_mutex);
    if (typeIndex < 0 || static_cast<std::size_t>(typeIndex) >= m_ZAMUsageDataArray.size())
        return {};
    return m_ZAMUsageDataArray[typeIndex];
}

std::vector<ZAMGAUsageRecord> ZAMGAUsageDataManager::referUsageDataOfTypes(const std::vector<int>& typeIndexes) const
{
    std::lock_guard lock(m_mutex);
    std::vector<ZAMGAUsageRecord> records;
    // The result has one entry per requested type in the same order, repeated types included. An
    // unknown type gives an empty record, so positions still match the request.
    for (int type : typeIndexes)
        records.push_back(type >= 0 && static_cast<std::size_t>(type) < m_ZAMUsageDataArray.size()
                ? m_ZAMUsageDataArray[type]
                : ZAMGAUsageRecord {});
    return records;
}

template <class Change>
void ZAMGAUsageDataManager::changeRecord(int eventType, Change change)
{
    // The lock is held while the change runs, so a change should use only helpers that take no
    // lock, as those below do.
    std::lock_guard lock(m_mutex);
    if (eventType < 0 || static_cast<std::size_t>(eventType) >= m_ZAMUsageDataArray.size())
        return;
    ZAMGAUsageRecord record = m_ZAMUsageDataArray[eventType];
    if (record["name"].empty())
        record["name"] = getEventNameString(eventType);
    change(record);
    // Written back even if the change gave up early, so the name filled in above is kept in that
    // case too.
    m_ZAMUsageDataArray[eventType] = std::move(record);
}

void ZAMGAUsageDataManager::measureControlUsageCount(int slot, int eventType)
{
    changeRecord(eventType, [&](ZAMGAUsageRecord& record) {
        std::string value = record["event_action"];
        // An event not yet counted starts with a zero for each slot of its table row, "0/0/0" for
        // three.
        if (value.empty())
            value = initializeCountEventActionString(eventType);
        std::vector<std::string> parts = splitCountDataString(value);
        // The number of slots comes from the stored text, not from the table. A slot outside it is
        // logged and the counts stay as they were.
        if (slot < 0 || static_cast<std::size_t>(slot) >= parts.size()) {
            qWarning("Usage count slot %d is outside the %zu slots of event type %d", slot, parts.size(), eventType);
            return;
        }
        // With "0/4/1" and slot 1 the parts are 0, 4 and 1, and the text becomes "0/5/1".
        parts[slot] = std::to_string(intValue(parts[slot]) + 1);
        record["event_action"] = combineCountDataString(parts);
    });
}

void ZAMGAUsageDataManager::measureControlUsageCountForSingle(int eventType)
{
    changeRecord(eventType, [](ZAMGAUsageRecord& record) {
        // Here the text is one count without slots; an empty text reads as 0 and becomes "1".
        record["event_action"] = std::to_string(intValue(record["event_action"]) + 1);
    });
}

void ZAMGAUsageDataManager::measureSingleEventAction(const std::string& text, int eventType)
{
    changeRecord(eventType, [&](ZAMGAUsageRecord& record) {
        // Sets the name even if the record has one, so a name stored by collectUsageData gives way
        // to the table's.
        record["name"] = getEventNameString(eventType);
        record["event_action"] = text;
    });
}

std::string ZAMGAUsageDataManager::getEventNameString(int eventType) const
{
    if (eventType < 0 || static_cast<std::size_t>(eventType) >= m_table.size())
        return {};
    return std::string(m_table[eventType].name);
}

std::string ZAMGAUsageDataManager::initializeCountEventActionString(int eventType) const
{
    if (eventType < 0 || static_cast<std::size_t>(eventType) >= m_table.size())
        return {};
    return combineCountDataString(std::vector<std::string>(m_table[eventType].countSlots, "0"));
}

std::string ZAMGAUsageDataManager::combineCountDataString(const std::vector<std::string>& texts)
{
    std::string joined;
    // The separator goes before each part but the first, so no slash is left at either end and an
    // empty list gives an empty text.
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i ? "/" : "") + texts[i];
    return joined;
}

std::vector<std::string> ZAMGAUsageDataManager::splitCountDataString(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto slash = text.find('/', start);
        // At the last part slash is npos and the length is far too large, which substr cuts to the
        // rest of the text. Empty parts are kept: "1//2" gives "1", "" and "2", and an empty text
        // gives one empty part, so the result is never empty.
        parts.push_back(text.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

double ZAMGAUsageDataManager::getIntervalTime(const std::optional<platform::Date>& date, const platform::Clock& clock)
{
    if (!date)
        return 0.0;
    // The result is negative for a date later than the clock's time; a missing date gives 0, the
    // same as no time passed.
    return clock.now().timeIntervalSinceReferenceDate - date->timeIntervalSinceReferenceDate;
}

std::string ZAMGAUsageDataManager::getBrandModelOfDevice()
{
    // Linux offers the firmware's product name here. Where the file is missing or can't be read,
    // getline leaves the name empty and that is returned.
    std::ifstream in("/sys/class/dmi/id/product_name");
    std::string name;
    std::getline(in, name);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r'))
        name.pop_back();
    return name;
}
