/*
 * Turns a property list into the unit list and compares HID interfaces with its entries. load
 * parses the file and passes the value to fromValue, which filters both personality tables and
 * checks the ids one by one, so a bad part is logged and dropped while the rest stays usable. For
 * matching, registryPropertiesOf merges an interface with its ancestors into the flat dictionary
 * that matchingDictionaryMatches takes. No state is kept between calls.
 */
#include "04_Quillan/CursorController/KyrnoPenUnitList.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/input/HidBackend.h"

#include <QtGlobal>

#include <fstream>
#include <iterator>

namespace {

// The integer test asks whether a number is present, so 0 is a valid value to match.
bool isMatchingValue(const platform::Value& value)
{
    return value.asInteger() || value.asString() || value.type() == platform::Value::Type::Bool;
}

// The well-formed entries of a personality table: dictionaries of scalar values with at least one property to
// match (an empty one would take every HID interface) and, where `withReportID`, a "ReportID" from 0 to 255 if any.
platform::Value::Dictionary wellFormedPersonalities(
    const platform::Value& table, const char* key, bool withReportID, const std::string& source)
{
    platform::Value::Dictionary result;
    // An absent table is allowed and gives no warning, unlike one of the wrong type.
    if (table.isNull())
        return result;
    const platform::Value::Dictionary* entries = table.asDictionary();
    if (!entries) {
        qWarning("%s: \"%s\" is not a dictionary; no unit matches it", source.c_str(), key);
        return result;
    }
    for (const auto& [name, matching] : *entries) {
        const platform::Value::Dictionary* properties = matching.asDictionary();
        bool valid = properties != nullptr;
        std::size_t matched = 0;
        for (const auto& [property, value] : properties ? *properties : platform::Value::Dictionary()) {
            // The report id is checked but not counted as a property to match: an entry holding
            // only "ReportID" 5 ends with matched at 0 and is dropped. Without withReportID the
            // key counts like any other.
            if (withReportID && property == "ReportID") {
                const auto id = value.asInteger();
                valid = valid && id && *id >= 0 && *id <= 255;
                continue;
            }
            valid = valid && isMatchingValue(value);
            ++matched;
        }
        if (!valid || matched == 0) {
            qWarning(
                "%s: the entry \"%s\" of \"%s\" is malformed; no unit matches it", source.c_str(), name.c_str(), key);
            continue;
        }
        result.emplace(name, matching);
    }
    return result;
}

} // namespace

KyrnoPenUnitList KyrnoPenUnitList::fromValue(const platform::Value& value, const std::string& source)
{
    KyrnoPenUnitList list;
    if (!value.isDictionary()) {
        qWarning("%s: the unit list is not a dictionary; no unit is matched", source.c_str());
        return list;
    }
    list.personalities = wellFormedPersonalities(value["Personalities"], "Personalities", false, source);
    list.devPersonalities = wellFormedPersonalities(value["DevPersonalities"], "DevPersonalities", true, source);
    // A missing id stays unset without a warning; only a present value of another type is logged.
    if (!value["MakerVendorID"].isNull()) {
        list.makerVendorID = value["MakerVendorID"].asInteger();
        if (!list.makerVendorID)
            qWarning("%s: \"MakerVendorID\" is not a number", source.c_str());
    }
    if (const platform::Value::Array* ids = value["PenProductIDs"].asArray()) {
        for (const platform::Value& id : *ids) {
            // Only accepted numbers count towards the six, so seven entries of which one is text
            // still give six ids without this warning.
            if (list.penProductIDs.size() == 6) {
                qWarning("%s: \"PenProductIDs\" holds more than six ids; the others are left out", source.c_str());
                break;
            }
            if (const auto number = id.asInteger())
                list.penProductIDs.push_back(*number);
            else
                qWarning("%s: an entry of \"PenProductIDs\" is not a number", source.c_str());
        }
    } else if (!value["PenProductIDs"].isNull()) {
        qWarning("%s: \"PenProductIDs\" is not an array", source.c_str());
    }
    // 0 is refused because it is the field's value when nothing is set. The upper bound keeps the
    // cast from cutting bits: 65535 is taken, 65536 is logged and leaves 0.
    const auto manufacturer = value["MakerDisplayManufacturer"].asInteger();
    if (manufacturer && *manufacturer > 0 && *manufacturer <= 0xFFFF)
        list.makerDisplayManufacturer = static_cast<std::uint32_t>(*manufacturer);
    else if (!value["MakerDisplayManufacturer"].isNull())
        qWarning("%s: \"MakerDisplayManufacturer\" is not a 16-bit number", source.c_str());
    return list;
}

KyrnoPenUnitList KyrnoPenUnitList::load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        qWarning("The unit list %s cannot be read; no unit is matched", file.c_str());
        return {};
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const platform::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::Error error;
    const std::optional<platform::Value> value = platform::PropertyList::propertyListFromData(data, &error);
    if (!value) {
        qWarning("The unit list %s is malformed (%s); no unit is matched", file.c_str(), error.description.c_str());
        return {};
    }
    return fromValue(*value, file.string());
}

std::filesystem::path KyrnoPenUnitList::defaultFile()
{
    return platform::mainBundleResourcesFolder() / kFileName;
}

platform::Value::Dictionary registryPropertiesOf(const platform::HidService& service)
{
    // The interface's own properties go in first and insert never replaces an existing key, so the
    // order decides: a name held by two ancestors takes its value from the earlier one.
    platform::Value::Dictionary properties = service.properties;
    for (const platform::Value::Dictionary& ancestor : service.ancestors)
        properties.insert(ancestor.begin(), ancestor.end());
    return properties;
}

bool matchingDictionaryMatches(
    const platform::Value::Dictionary& matching, const platform::Value::Dictionary& properties)
{
    // Properties that the matching dictionary doesn't name are ignored, and an empty one matches
    // everything, which is why wellFormedPersonalities drops such entries.
    for (const auto& [key, value] : matching) {
        const auto found = properties.find(key);
        if (found == properties.end() || !(found->second == value))
            return false;
    }
    return true;
}
