#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {
struct HidService;
}

// The maker's unit list, a data file of ours ("KyrnoPenUnits.plist" in the application's resources, an XML
// property list): the matching dictionaries of the pen and touch units ("Personalities", name to dictionary),
// those of the projector pen units kept alive ("DevPersonalities", each with its keep-alive "ReportID"), the maker's
// USB vendor id ("MakerVendorID"), its six pen product ids ("PenProductIDs") and the EDID manufacturer number of its
// displays ("MakerDisplayManufacturer"). A matching dictionary holds property names and integer, text or YES/NO
// values. A file or entry that is malformed is logged and matches nothing.
struct KyrnoPenUnitList {
    static constexpr const char* kFileName = "KyrnoPenUnits.plist";

    platform::Value::Dictionary personalities;
    platform::Value::Dictionary devPersonalities;
    std::optional<std::int64_t> makerVendorID;
    std::vector<std::int64_t> penProductIDs;
    std::uint32_t makerDisplayManufacturer = 0;

    // The list of the file; an empty one (logged) when it is missing or malformed.
    static KyrnoPenUnitList load(const std::filesystem::path& file);
    // The list of a property-list value; `source` names it in the log.
    static KyrnoPenUnitList fromValue(const platform::Value& value, const std::string& source);
    // The file in the running program's resources.
    static std::filesystem::path defaultFile();
};

// The properties of a HID interface as its matching dictionaries see them: its own, then those of the USB interface
// and device above it where it has none of that name.
platform::Value::Dictionary registryPropertiesOf(const platform::HidService& service);

// Whether every key of the matching dictionary has an equal value in the properties.
bool matchingDictionaryMatches(
    const platform::Value::Dictionary& matching, const platform::Value::Dictionary& properties);
