/*
 * Checks how the list of pen units is read and how its entries are matched against a HID service.
 * Unusable files give an empty list, and unusable entries are dropped one by one while their
 * neighbours stay. Matching works on one flat dictionary, which registryPropertiesOf gathers from
 * the service and the USB objects above it.
 */
#include "04_Quillan/CursorController/KyrnoPenUnitList.h"

#include "platform/foundation/PropertyList.h"
#include "platform/input/HidBackend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using platform::Value;

namespace {

// The process id keeps parallel test runs apart. The temporary stream closes at the end of its
// statement, so the text is on disk before the path is returned; the caller removes the file.
std::filesystem::path writeFile(const std::string& name, const std::string& text)
{
    const auto path = std::filesystem::temp_directory_path() / ("quillan-units-" + std::to_string(::getpid()) + name);
    std::ofstream(path) << text;
    return path;
}

} // namespace

TEST(KyrnoPenUnitList, TheShippedListHoldsTheTestUnitsAndTheMakersIds)
{
    const KyrnoPenUnitList list = KyrnoPenUnitList::load(std::filesystem::path(QUILLAN_SOURCE_DIR) /
        "04_Quillan/CursorController/resources" / KyrnoPenUnitList::kFileName);
    EXPECT_EQ(list.personalities.size(), 2u);
    ASSERT_EQ(list.devPersonalities.size(), 1u);
    EXPECT_EQ(list.devPersonalities.begin()->second["ReportID"].asInteger(), 3);
    EXPECT_EQ(list.makerVendorID, 0xFFF0);
    EXPECT_EQ(list.penProductIDs, (std::vector<std::int64_t> {1, 2, 3, 4, 5, 6}));
    EXPECT_NE(list.makerDisplayManufacturer, 0u);
}

TEST(KyrnoPenUnitList, MalformedFilesAndEntriesMatchNothing)
{
    for (const char* text :
        {"", "<plist version=\"1.0\"><dict><key>A</key>", "<plist version=\"1.0\"><array/></plist>"}) {
        const auto path = writeFile("broken", text);
        const KyrnoPenUnitList list = KyrnoPenUnitList::load(path);
        EXPECT_TRUE(list.personalities.empty()) << text;
        EXPECT_FALSE(list.makerVendorID) << text;
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(KyrnoPenUnitList::load("/nonexistent/units.plist").personalities.empty());

    const Value good = Value::dictionary({{"VendorID", 1}, {"ReportID", 3}});
    // Only "good" survives. A report id by itself names no unit to match, 300 does not fit the
    // single byte of a HID report id, and the text "3" is not taken as a number.
    const Value table = Value::dictionary({
        {"good", good},
        {"not a dictionary", Value(std::string("VendorID"))},
        {"empty", Value::dictionary({})},
        {"only a report id", Value::dictionary({{"ReportID", 1}})},
        {"array value", Value::dictionary({{"VendorID", Value::array({1})}})},
        {"report id too big", Value::dictionary({{"VendorID", 1}, {"ReportID", 300}})},
        {"report id text", Value::dictionary({{"VendorID", 1}, {"ReportID", std::string("3")}})},
    });
    // The text among the product ids is skipped without using up one of the six places, so 7 is
    // still kept and 8 is cut off. 0x10000 is one more than 16 bits hold and is read as 0.
    const KyrnoPenUnitList list = KyrnoPenUnitList::fromValue(
        Value::dictionary({{"DevPersonalities", table}, {"Personalities", Value(std::string("x"))},
            {"PenProductIDs", Value::array({1, std::string("two"), 3, 4, 5, 6, 7, 8})},
            {"MakerDisplayManufacturer", 0x10000}}),
        "test");
    ASSERT_EQ(list.devPersonalities.size(), 1u);
    EXPECT_EQ(list.devPersonalities.begin()->first, "good");
    EXPECT_TRUE(list.personalities.empty());
    EXPECT_EQ(list.penProductIDs, (std::vector<std::int64_t> {1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(list.makerDisplayManufacturer, 0u);
}

TEST(KyrnoPenUnitList, MatchingLooksAtTheInterfaceAndTheUsbObjectsAboveIt)
{
    platform::HidService service;
    service.properties = {{"VendorID", 0xFFF0}, {"ProductID", 1}};
    service.ancestors = {{{"bInterfaceClass", 3}, {"VendorID", 7}}, {{"idVendor", 0xFFF0}}};
    const Value::Dictionary properties = registryPropertiesOf(service);
    EXPECT_EQ(properties.at("VendorID"), Value(0xFFF0)) << "the interface's own value comes first";

    struct Case {
        Value::Dictionary matching;
        bool matches;
    };
    // Each key asked for must be present with an equal value of the same type: the text "1" does
    // not match the number 1, and the absent LocationID does not count as 0.
    const Case cases[] = {
        {{{"VendorID", 0xFFF0}, {"ProductID", 1}, {"bInterfaceClass", 3}}, true},
        {{{"idVendor", 0xFFF0}}, true},
        {{{"ProductID", 2}}, false},
        {{{"ProductID", std::string("1")}}, false},
        {{{"LocationID", 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchingDictionaryMatches(c.matching, properties), c.matches) << c.matching.begin()->first;
}
