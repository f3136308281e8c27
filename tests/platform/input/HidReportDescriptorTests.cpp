/*
 * Checks how a HID report descriptor becomes a flat list of elements, how an input report is split
 * into values for them, and which descriptors are refused. Most tests parse a descriptor, compare
 * its elements as rows and pass sample reports through split(). Elements keep descriptor order,
 * and their cookies and parent indexes depend on that order, so a change in the parser's order
 * shifts nearly every expectation here. The last test sets out the parser's bounds, each from the
 * refused side and two also from the accepted one.
 */
#include "platform/input/HidElementProperties.h"
#include "platform/input/HidReportDescriptor.h"

#include "platform/input/TestDescriptors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testdescriptors;
using platform::HidDescriptorElement;
using platform::HidValue;
using platform::parseHidReportDescriptor;
using platform::splitHidInputReport;
using platform::Value;

namespace {

// One element as a row: type, page, usage, report id, bit offset, bit size, parent, byte string.
struct Row {
    std::uint32_t type, page, usage, reportId, bitOffset, bitSize;
    // An index into the element list counted from 0, or -1 at the top level. It is one less than
    // the parent's cookie: parent 1 is the element with cookie 2.
    int parent;
    bool byteString;
    // Lets whole vectors of rows be compared in one check; the output operator below makes a
    // mismatch readable, with pages and usages in hex as in the tables.
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& r)
    {
        return out << "{" << r.type << ", 0x" << std::hex << r.page << ", 0x" << r.usage << std::dec << ", id "
                   << r.reportId << ", @" << r.bitOffset << "+" << r.bitSize << ", parent " << r.parent
                   << (r.byteString ? ", bytes}" : "}");
    }
};

std::vector<Row> rows(const platform::HidReportDescriptor& descriptor)
{
    std::vector<Row> result;
    for (std::size_t i = 0; i < descriptor.elements.size(); ++i) {
        const HidDescriptorElement& e = descriptor.elements[i];
        EXPECT_EQ(e.cookie, i + 1) << "cookies count elements from 1 in descriptor order";
        result.push_back({e.type, e.usagePage, e.usage, e.reportId, e.bitOffset, e.bitSize, e.parent, e.isByteString});
    }
    return result;
}

constexpr std::uint32_t kCollection = platform::kHidElementTypeCollection;
constexpr std::uint32_t kButton = platform::kHidElementTypeInputButton;
constexpr std::uint32_t kAxis = platform::kHidElementTypeInputAxis;
constexpr std::uint32_t kMisc = platform::kHidElementTypeInputMisc;
constexpr std::uint32_t kFeature = platform::kHidElementTypeFeature;

// Starts from an empty list each time, so the size of the result is the number of values this one
// report gave.
std::vector<HidValue> split(const platform::HidReportDescriptor& descriptor, const Bytes& report)
{
    std::vector<HidValue> values;
    splitHidInputReport(descriptor, report, values);
    return values;
}

} // namespace

TEST(HidReportDescriptorTest, PenDigitizerGivesItsSwitchesAxesAndOneByteStringPerVendorField)
{
    const auto descriptor = parseHidReportDescriptor(penDigitizer());
    ASSERT_TRUE(descriptor);
    // Bit offsets count from the first bit after the report id byte and start again at 0 for each
    // report. The three switches take bits 0 to 2, and x starts at 8 because the rest of that byte
    // is padding, which gets no element. The vendor fields have parent 0, as they sit beside the
    // inner collection and not in it.
    const std::vector<Row> expected {
        {kCollection, 0x0D, 0x02, 0, 0, 0, -1, false},
        {kCollection, 0x0D, 0x20, 0, 0, 0, 0, false},
        {kButton, 0x0D, 0x42, 1, 0, 1, 1, false},
        {kButton, 0x0D, 0x44, 1, 1, 1, 1, false},
        {kButton, 0x0D, 0x32, 1, 2, 1, 1, false},
        {kAxis, 0x01, 0x30, 1, 8, 16, 1, false},
        {kAxis, 0x01, 0x31, 1, 24, 16, 1, false},
        {kMisc, 0xFF00, 0x01, 16, 0, 8 * kPenFieldBytes, 0, true},
        {kMisc, 0xFF00, 0x02, 17, 0, 8 * kPenFieldBytes, 0, true},
    };
    EXPECT_EQ(rows(*descriptor), expected);
    EXPECT_TRUE(descriptor->usesReportIds);
    EXPECT_EQ(descriptor->primaryUsagePage, 0x0Du);
    EXPECT_EQ(descriptor->primaryUsage, 0x02u);
    // One byte of switches and two each for x and y make 5. The report id byte is not counted.
    EXPECT_EQ(descriptor->inputReportBytes[1], 5u);
    EXPECT_EQ(descriptor->inputReportBytes[16], kPenFieldBytes);
    EXPECT_EQ(descriptor->elements[5].logicalMax, 32767);
}

TEST(HidReportDescriptorTest, TouchScreenListsEachFingerCollectionAndTheMaximumAsFeature)
{
    const auto descriptor = parseHidReportDescriptor(touchScreen(2, 10, true));
    ASSERT_TRUE(descriptor);
    // Each finger takes 48 bits: a byte of switches, a byte for usage 0x51 and two 16-bit axes.
    // The second finger therefore starts at bit 48, and its members name parent 7, the index of
    // its own collection. The field after both fingers lands at 2 * 48 = 96.
    const std::vector<Row> expected {
        {kCollection, 0x0D, 0x04, 0, 0, 0, -1, false},
        {kCollection, 0x0D, 0x22, 0, 0, 0, 0, false},
        {kButton, 0x0D, 0x42, 1, 0, 1, 1, false},
        {kButton, 0x0D, 0x32, 1, 1, 1, 1, false},
        {kMisc, 0x0D, 0x51, 1, 8, 8, 1, false},
        {kAxis, 0x01, 0x30, 1, 16, 16, 1, false},
        {kAxis, 0x01, 0x31, 1, 32, 16, 1, false},
        {kCollection, 0x0D, 0x22, 0, 0, 0, 0, false},
        {kButton, 0x0D, 0x42, 1, 48, 1, 7, false},
        {kButton, 0x0D, 0x32, 1, 49, 1, 7, false},
        {kMisc, 0x0D, 0x51, 1, 56, 8, 7, false},
        {kAxis, 0x01, 0x30, 1, 64, 16, 7, false},
        {kAxis, 0x01, 0x31, 1, 80, 16, 7, false},
        {kMisc, 0x0D, 0x54, 1, 96, 8, 0, false},
        {kFeature, 0x0D, 0x55, 2, 0, 8, 0, false},
        {kMisc, 0xFF00, 0x03, 18, 0, 8 * kTouchFieldBytes, 0, true},
    };
    EXPECT_EQ(rows(*descriptor), expected);
    // Index 14 is the feature row. The 10 passed to touchScreen() appears as its logical maximum.
    EXPECT_EQ(descriptor->elements[14].logicalMax, 10);
    // Two fingers of 6 bytes and one byte for the field at bit 96 make 13. The feature belongs to
    // report 2 and adds nothing here.
    EXPECT_EQ(descriptor->inputReportBytes[1], 13u);
}

TEST(HidReportDescriptorTest, ElementDescriptionsNestCollectionsWithTheKeysTheDeviceLayerReads)
{
    const auto descriptor = parseHidReportDescriptor(touchScreen(1, 10));
    ASSERT_TRUE(descriptor);
    // The flat list turns into a tree: a collection's members move into its "Elements", so only
    // the application collection is left at the top.
    const Value elements(platform::hidElementDescriptions(*descriptor));
    ASSERT_EQ(elements.size(), 1u);
    // A bare 0 also converts to a null pointer, and Value takes text keys as well; the cast
    // settles that an index is meant.
    const Value& application = elements[std::size_t(0)];
    EXPECT_EQ(application["Type"].integerValue(), 513);
    EXPECT_EQ(application["UsagePage"].integerValue(), 0x0D);
    EXPECT_EQ(application["Usage"].integerValue(), 4);
    EXPECT_EQ(application["ElementCookie"].integerValue(), 1);
    const Value& members = application["Elements"];
    ASSERT_EQ(members.size(), 3u) << "finger collection, contact count, contact count maximum";
    const Value& finger = members[std::size_t(0)];
    EXPECT_EQ(finger["Elements"].size(), 5u);
    // Member order follows the descriptor: two switches and usage 0x51 come first, so index 3 is
    // x.
    const Value& x = finger["Elements"][std::size_t(3)];
    EXPECT_EQ(x["Usage"].integerValue(), 0x30);
    EXPECT_EQ(x["Max"].integerValue(), 32767);
    // The descriptor gives no physical range for x, so the scaled maximum equals the logical one.
    EXPECT_EQ(x["ScaledMax"].integerValue(), 32767) << "without physical bounds the logical ones stand in";
    EXPECT_EQ(x["Size"].integerValue(), 16);
    EXPECT_EQ(x["ReportID"].integerValue(), 1);
    EXPECT_FALSE(x["IsRelative"].boolValue());
    const Value& maximum = members[std::size_t(2)];
    EXPECT_EQ(maximum["Type"].integerValue(), 257);
    EXPECT_EQ(maximum["Usage"].integerValue(), 0x55);
    EXPECT_EQ(maximum["ReportID"].integerValue(), 2);
}

TEST(HidReportDescriptorTest, MouseButtonsFromAUsageRangeAndSignedRelativeAxes)
{
    const auto descriptor = parseHidReportDescriptor(mouse());
    ASSERT_TRUE(descriptor);
    EXPECT_FALSE(descriptor->usesReportIds);
    const auto& e = descriptor->elements;
    // Two collections, three buttons, two axes and one vendor field. The buttons come from a
    // single usage range, which gives one element per usage, so usages 1 to 3 sit at indexes 2 to
    // 4.
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[2].usagePage, 0x09u);
    EXPECT_EQ(e[2].usage, 1u);
    EXPECT_EQ(e[4].usage, 3u);
    EXPECT_EQ(e[5].logicalMin, -127);
    EXPECT_TRUE(e[5].isRelative);
    EXPECT_EQ(e[7].usagePage, 0xFF01u);
    EXPECT_TRUE(e[7].isByteString);

    // Buttons 1 and 3 down, x -3, y +5, the other maker page's byte 0xAB.
    const auto values = split(*descriptor, {0x05, 0xFD, 0x05, 0xAB});
    ASSERT_EQ(values.size(), 6u);
    std::vector<std::int64_t> numbers;
    for (std::size_t i = 0; i < 5; ++i)
        numbers.push_back(values[i].value);
    EXPECT_EQ(numbers, (std::vector<std::int64_t> {1, 0, 1, -3, 5}));
    EXPECT_EQ(values[5].cookie, 8u);
    // A byte string delivers its content in data, not in value, which is why the loop above stops
    // after five values.
    EXPECT_EQ(values[5].data, Bytes {0xAB});
}

TEST(HidReportDescriptorTest, SplitterGivesEachReportsOwnValuesAndOnlyThoseAShortReportHolds)
{
    const auto descriptor = parseHidReportDescriptor(penDigitizer());
    ASSERT_TRUE(descriptor);

    auto values = split(*descriptor, penReport(true, false, true, 0x1234, 0x7FFF));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].cookie, 3u);
    EXPECT_EQ(values[0].value, 1);
    EXPECT_EQ(values[1].value, 0);
    EXPECT_EQ(values[2].value, 1);
    EXPECT_EQ(values[3].value, 0x1234);
    EXPECT_EQ(values[4].value, 0x7FFF);

    // Cut after x: y is left out rather than read past the end.
    Bytes shortReport = penReport(false, true, true, 10, 20);
    // Four bytes are the report id, the switches and both bytes of x. The three switches and x
    // remain, which makes four values.
    shortReport.resize(4);
    values = split(*descriptor, shortReport);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[1].value, 1);
    EXPECT_EQ(values[3].value, 10);

    const Bytes record = penRecord(1, 0x0102, 0x0304, 2, 2);
    values = split(*descriptor, vendorReport(17, {record}, kPenFieldBytes));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].cookie, 9u);
    ASSERT_EQ(values[0].data.size(), kPenFieldBytes);
    // The 7 bytes of the record come first in the field. The value still has the field's full
    // length, so a reader must not take its size for the length of the record.
    EXPECT_EQ(Bytes(values[0].data.begin(), values[0].data.begin() + 7), record);

    Bytes shortVendor = vendorReport(16, {record}, kPenFieldBytes);
    // A byte string is one value and is delivered whole or not at all, unlike the pen report
    // above, whose complete fields survived the cut.
    shortVendor.resize(10);
    EXPECT_TRUE(split(*descriptor, shortVendor).empty()) << "the field does not fit: nothing";
    // The first byte is taken as the report id because this descriptor uses ids, and no input
    // report has id 5.
    EXPECT_TRUE(split(*descriptor, {0x05, 1, 2, 3}).empty()) << "no input report 5";
    EXPECT_TRUE(split(*descriptor, {}).empty());
}

TEST(HidReportDescriptorTest, ArrayFieldsGiveOneElementPerUsageSetWhileListed)
{
    // A keyboard-like array: usages 4 to 7 (page 7), two slots of 8 bits, logical 4 to 7.
    const Bytes descriptor {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0x04, 0x29, 0x07, 0x15, 0x04, 0x25,
        0x07, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00, 0xC0};
    const auto parsed = parseHidReportDescriptor(descriptor);
    ASSERT_TRUE(parsed);
    // One collection and four usages. The elements follow the usages and not the two slots, so
    // their number does not depend on the report count.
    ASSERT_EQ(parsed->elements.size(), 5u);
    EXPECT_EQ(parsed->elements[1].type, platform::kHidElementTypeInputScanCodes);
    // The slots name the usages now held, here 6 and 4. The result runs over usages 4 to 7 in
    // element order, whatever the order of the slots: 4 is down, 5 up, 6 down, 7 up. Unlisted
    // usages report 0, so a release can be seen.
    const auto values = split(*parsed, {0x06, 0x04});
    std::vector<std::int64_t> states;
    for (const HidValue& value : values)
        states.push_back(value.value);
    EXPECT_EQ(states, (std::vector<std::int64_t> {1, 0, 1, 0}));
}

TEST(HidReportDescriptorTest, AUsagePageOfFourBytesKeepsItsLowSixteenBits)
{
    // Usage Page 0x0001FF00, then a field that names no usage: the maker's page, one byte string.
    const auto parsed =
        parseHidReportDescriptor(Bytes {0x07, 0x00, 0xFF, 0x01, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02});
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->elements.size(), 1u);
    EXPECT_EQ(parsed->elements[0].usagePage, 0xFF00u);
    EXPECT_TRUE(parsed->elements[0].isByteString);
    // No report id is declared, so both bytes belong to the field, including the first.
    EXPECT_EQ(split(*parsed, {0xAA, 0xBB})[0].data, (Bytes {0xAA, 0xBB}));
}

TEST(HidReportDescriptorTest, DescriptorsBeyondABoundOrWithBrokenItemsAreRefused)
{
    // Opens the given number of collections and closes them all again, so the depth is the only
    // thing that can be refused.
    auto nested = [](int depth) {
        Bytes d;
        for (int i = 0; i < depth; ++i)
            append(d, {0x09, 0x01, 0xA1, 0x00});
        for (int i = 0; i < depth; ++i)
            append(d, {0xC0});
        return d;
    };
    // One byte over the limit. Round brackets matter here and in the push cases: they give a
    // length and a fill byte, while braces would list two single bytes.
    Bytes tooLong(4097, 0x00);
    Bytes tooManyElements {0x05, 0x09, 0x75, 0x01, 0x95, 0xFF};
    // 17 * 255 = 4335 elements pass the limit of 4096, while 16 rounds would give 4080 and stay
    // below it. Page, size and count are set once and carry over between fields, but the usage
    // range is used up by each field and has to be repeated.
    for (int i = 0; i < 17; ++i)
        append(tooManyElements, {0x19, 0x01, 0x29, 0xFF, 0x81, 0x02}); // 255 buttons each
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"collections nested 33 deep", nested(33)},
        {"a 2-byte item cut after 1 byte", {0x05, 0x0D, 0x26, 0xFF}},
        {"a 4-byte item cut after 2 bytes", {0x05, 0x0D, 0x27, 0x01, 0x02}},
        {"a long item longer than the rest", {0xFE, 0x10, 0x00, 0x01}},
        {"report count 65535", {0x05, 0x01, 0x09, 0x30, 0x75, 0x08, 0x96, 0xFF, 0xFF, 0x81, 0x02}},
        {"report size 1024 bits", {0x75, 0x00, 0x76, 0x00, 0x04}},
        {"a report of more than 4096 bytes",
            {0x06, 0x00, 0xFF, 0x09, 0x01, 0x75, 0xFF, 0x96, 0x00, 0x10, 0x81, 0x02, 0x81, 0x02}},
        {"a usage range of 65536", {0x05, 0x09, 0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02}},
        {"more than 4096 elements", tooManyElements},
        {"an end without a collection", {0xC0}},
        {"a collection left open", {0x09, 0x01, 0xA1, 0x01}},
        {"a pop without a push", {0xB4}},
        {"pushes 9 deep", Bytes(9, 0xA4)},
        {"report id 0", {0x85, 0x00}},
        {"more than 4096 bytes", tooLong},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message found here comes from this parse and not from
        // an earlier one.
        std::string error;
        EXPECT_FALSE(parseHidReportDescriptor(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Both checks sit exactly on a limit, one step below the refused cases of 33 collections and 9
    // pushes.
    EXPECT_TRUE(parseHidReportDescriptor(nested(32))) << "32 levels are the limit, not beyond it";
    // The pushes are never popped and the descriptor still passes, whereas a collection left open
    // is refused.
    EXPECT_TRUE(parseHidReportDescriptor(Bytes(8, 0xA4)));
}
