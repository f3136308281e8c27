/*
 * Writes values as binary and XML property lists and reads them back, expecting an equal value or
 * an error in the property list domain. Most tests go through the helpers write and read and run
 * over both formats, with separate expectations where the formats differ, as for fractional dates
 * and NUL characters. libplist serves as a second reader of the binary form, so that a mistake
 * shared by writer and reader does not go unseen. The last tests feed in malformed, cut, changed
 * and random bytes, which must be refused or give a value that can be written again.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/ValuePrinter.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using platform::Bytes;
using platform::bytesOf;
using platform::Date;
using platform::Error;
using platform::PropertyList;
using platform::PropertyListFormat;
using platform::Value;

namespace {

const PropertyListFormat kFormats[] = {PropertyListFormat::Binary, PropertyListFormat::XML};

const char* name(PropertyListFormat format)
{
    return format == PropertyListFormat::Binary ? "binary" : "XML";
}

Bytes write(const Value& value, PropertyListFormat format)
{
    Error error;
    auto data = PropertyList::dataFromPropertyList(value, format, &error);
    EXPECT_TRUE(data) << name(format) << ": " << error.description;
    // After a failure the caller gets empty bytes, which the reader refuses, so the caller's own
    // comparison fails too instead of the test crashing here.
    return data.value_or(Bytes());
}

std::optional<Value> read(const Bytes& data, Error* error = nullptr)
{
    return PropertyList::propertyListFromData(data, error);
}

// A drawing object's pasteboard records: class-name records holding property dictionaries.
Value pasteboardRecords()
{
    // Includes 0x00 and 0xFF, so the data is neither a C string nor valid UTF-8.
    Bytes colour = {0x62, 0x70, 0x00, 0xFF, 0x10};
    Value points = Value::array({Value::dictionary({{"x", 1.5}}), Value::dictionary({{"y", -2}}),
        Value::dictionary({{"nested", Value::array({})}})});
    // Mixes kinds that are easily confused: the real 3.0 beside the integer 12, false and true
    // beside numbers, and data without any bytes.
    return Value::array({Value::dictionary({{"ZAMBezierPath",
        Value::dictionary({{"ZAMGraphicProperty.bounds", "{{1, 2}, {3, 4}}"}, {"ZAMGraphicProperty.rotate", 10.4},
            {"ZAMGraphicProperty.strokeWidth", 3.0}, {"ZAMGraphicProperty.strokeColor", colour},
            {"ZAMGraphicProperty.fillColor", Bytes {}}, {"ZAMGraphicProperty.fixedAspect", false},
            {"ZAMGraphicProperty.infinity", true}, {"count", 12}, {"ZAMBezierPathProperty.points", points}})}})});
}

} // namespace

TEST(PropertyList, RecordsOfDrawingObjectsRoundTripInBothFormats)
{
    const Value records = pasteboardRecords();
    for (PropertyListFormat format : kFormats) {
        PropertyListFormat detected {};
        Error error;
        auto back = PropertyList::propertyListFromData(write(records, format), &error, &detected);
        ASSERT_TRUE(back) << name(format) << ": " << error.description;
        EXPECT_EQ(*back, records) << name(format);
        EXPECT_EQ(detected, format);
    }
}

TEST(PropertyList, ScalarsRoundTripExactly)
{
    const std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    // The integers sit on both sides of the one, two and four byte limits. The texts cover a
    // length above the fourteen that fits into a binary marker, characters outside ASCII, an emoji
    // that takes two UTF-16 units, and "\r\n", which an XML parser turns into "\n" unless the
    // writer escapes the "\r". The NaN row needs Value's equality to hold for two NaNs, which that
    // of double does not.
    const Value values[] = {Value(0), Value(-1), Value(255), Value(256), Value(65535), Value(65536),
        Value(std::int64_t(4294967295)), Value(std::int64_t(4294967296)), Value(int64Min), Value(int64Max), Value(3.0),
        Value(-0.0), Value(0.1), Value(1e300), Value(-1.0 / 3), Value(std::numeric_limits<double>::denorm_min()),
        Value(std::numeric_limits<double>::max()), Value(std::numeric_limits<double>::infinity()),
        Value(-std::numeric_limits<double>::infinity()), Value(std::nan("")), Value(true), Value(false), Value(""),
        Value("plain ascii longer than fifteen chars"), Value("é"), Value("line\r\nbreak\ttab  "),
        Value("snow ☃, emoji 😀, 漢字 and <&> markup"), Value(Bytes {}), Value(Bytes(300, 0xAB)), Value(Date {0}),
        Value(Date {694224000}), Value(Date {-86400}), Value::array({}), Value::dictionary({})};
    for (PropertyListFormat format : kFormats) {
        for (const Value& value : values) {
            // Each value both alone and inside a container.
            const Value wrapped = Value::dictionary({{"v", value}, {"list", Value::array({value})}});
            // read gives an optional, and an empty one never equals a value, so a refused input
            // fails here as well.
            EXPECT_EQ(read(write(value, format)), value) << name(format);
            EXPECT_EQ(read(write(wrapped, format)), wrapped) << name(format);
        }
    }
}

TEST(PropertyList, BinaryKeepsFractionalDatesXMLKeepsWholeSeconds)
{
    const Value date(Date {123456789.123456});
    const Value beforeReference(Date {-0.25});
    EXPECT_EQ(read(write(date, PropertyListFormat::Binary)), date);
    EXPECT_EQ(read(write(beforeReference, PropertyListFormat::Binary)), beforeReference);
    EXPECT_EQ(read(write(date, PropertyListFormat::XML)), Value(Date {123456789}));
    // Fractions are rounded down, not towards zero: -0.25 becomes -1, where cutting off the
    // fraction would give 0.
    EXPECT_EQ(read(write(beforeReference, PropertyListFormat::XML)), Value(Date {-1}));
}

TEST(PropertyList, LargeContainersNeedWideReferences)
{
    Value::Array items;
    Value::Dictionary entries;
    // More than 65536 objects, so references in the binary form no longer fit into two bytes.
    for (int i = 0; i < 70000; ++i) {
        // No two items are equal, so the count stays above that limit even if a writer stores
        // equal values once.
        items.push_back(Value(i % 3 == 0 ? Value(i) : Value("item " + std::to_string(i))));
        // 300 keys also take the size of the dictionary beyond what one byte can count.
        if (i < 300)
            entries.emplace("key " + std::to_string(i), Value(i * 0.5));
    }
    const Value value = Value::dictionary({{"items", items}, {"entries", entries}});
    for (PropertyListFormat format : kFormats)
        EXPECT_EQ(read(write(value, format)), value) << name(format);
}

TEST(PropertyList, BinaryOutputIsReadByAnIndependentReader)
{
    // libplist reads our binary form; its XML form of what it read must read back equal.
    const Value records = pasteboardRecords();
    const Bytes binary = write(records, PropertyListFormat::Binary);
    plist_t parsed = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(binary.data()), binary.size(), &parsed);
    // The pointer was set to null before the call, so a list that libplist could not parse shows
    // here.
    ASSERT_NE(parsed, nullptr);
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(parsed, &xml, &length);
    // The XML text is a buffer of its own, so the parsed tree can go before the text is used.
    plist_free(parsed);
    ASSERT_NE(xml, nullptr);
    // Copied by its length before the buffer is given back. libplist allocated it, so its own
    // function has to free it.
    const Bytes xmlBytes(xml, xml + length);
    plist_to_xml_free(xml);
    EXPECT_EQ(read(xmlBytes), records);
}

TEST(PropertyList, ValuesThatCannotBeWrittenGiveAnError)
{
    struct Case {
        const char* what;
        Value value;
        // False where only XML refuses the value; the binary form must then write it and read it
        // back.
        bool binaryRefuses;
    };
    Value deep = Value(1);
    // Puts kMaxDepth + 1 arrays around the number, which takes it past the limit whatever that is
    // set to.
    for (int i = 0; i < PropertyList::kMaxDepth + 1; ++i)
        deep = Value::array({deep});
    // In "\xC3\x28" the first byte announces a second one that 0x28 cannot be. The text with the
    // NUL is given its length of 3, since as a C string it would end after "a". XML has no way to
    // write that character, while the binary form counts its characters.
    const Case cases[] = {
        {"null", Value(), true},
        {"null inside", Value::dictionary({{"k", Value()}}), true},
        {"bad UTF-8", Value(std::string("\xC3\x28")), true},
        {"bad UTF-8 key", Value::dictionary({{std::string("\xFF"), 1}}), true},
        {"NUL in XML string", Value(std::string("a\0b", 3)), false},
        {"too deep", deep, true},
    };
    for (const Case& c : cases) {
        for (PropertyListFormat format : kFormats) {
            Error error;
            auto data = PropertyList::dataFromPropertyList(c.value, format, &error);
            if (format == PropertyListFormat::Binary && !c.binaryRefuses) {
                EXPECT_TRUE(data) << c.what;
                EXPECT_EQ(read(data.value_or(Bytes())), c.value) << c.what;
                // The refusal checks below do not apply to a value that was written.
                continue;
            }
            EXPECT_FALSE(data) << c.what << " " << name(format);
            EXPECT_EQ(error.domain, PropertyList::kErrorDomain) << c.what;
            EXPECT_EQ(error.code, PropertyList::CannotWrite) << c.what;
        }
    }
}

TEST(PropertyList, MalformedInputGivesAnError)
{
    // A binary list whose only array refers to itself.
    const Bytes selfReference = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xA1, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0,
        0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A};
    // 600 arrays, each holding the next.
    Bytes deepBinary = bytesOf("bplist00");
    // Both deep lists are well formed apart from their nesting, so they are refused only while
    // PropertyList::kMaxDepth is below this number. It has to grow if that limit is raised to
    // reach it.
    const int depth = 600;
    std::vector<std::uint64_t> offsets;
    for (int i = 0; i < depth; ++i) {
        offsets.push_back(deepBinary.size());
        // Every array but the last holds one reference, the two-byte number of the next array with
        // the high byte first: array 299 refers to 300, written as 0x01 0x2C. The last array is
        // empty and ends the chain.
        deepBinary.push_back(i + 1 < depth ? 0xA1 : 0xA0);
        if (i + 1 < depth) {
            deepBinary.push_back(static_cast<std::uint8_t>((i + 1) >> 8));
            deepBinary.push_back(static_cast<std::uint8_t>(i + 1));
        }
    }
    // The 8 bytes of the header, 599 arrays of 3 bytes and one of a single byte put the table at
    // 1806. Offsets are written in two bytes, so the arrays must end below 65536.
    const std::uint64_t table = deepBinary.size();
    for (std::uint64_t offset : offsets) {
        deepBinary.push_back(static_cast<std::uint8_t>(offset >> 8));
        deepBinary.push_back(static_cast<std::uint8_t>(offset));
    }
    // Holds the number of arrays and the position of the table, high byte first: 600 is 2 and
    // 0x58, 1806 is 7 and 0x0E. depth is a constant and may stand in the braces as it is, while
    // table is computed at run time and needs the casts.
    const std::uint8_t trailer[32] = {0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, depth >> 8, depth & 0xFF, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(table >> 8), static_cast<std::uint8_t>(table)};
    deepBinary.insert(deepBinary.end(), std::begin(trailer), std::end(trailer));

    std::string deepXml = "<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i)
        deepXml += "<array>";
    // As many closing tags as opening ones, so the XML itself is in order and only its depth is at
    // fault.
    for (int i = 0; i < depth; ++i)
        deepXml += "</array>";
    deepXml += "</plist>";

    // An array rather than a pointer, so that sizeof counts past the NUL inside the text; the 1
    // taken off below is for the terminating one.
    const char nulInString[] = "<plist version=\"1.0\"><string>a\0b</string></plist>";

    const Bytes cases[] = {
        Bytes {},
        bytesOf("hello"),
        bytesOf("bplist00"),
        bytesOf("bplist00 and some more bytes that are not a trailer at all......"),
        bytesOf("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key></plist>"),
        bytesOf(std::string_view(nulInString, sizeof nulInString - 1)),
        selfReference,
        deepBinary,
        bytesOf(deepXml),
    };
    for (const Bytes& data : cases) {
        Error error;
        // Only the first 40 bytes go into the message, as the deep inputs run to thousands.
        EXPECT_FALSE(read(data, &error)) << std::string(data.begin(), data.end()).substr(0, 40);
        EXPECT_EQ(error.domain, PropertyList::kErrorDomain);
        EXPECT_EQ(error.code, PropertyList::CannotRead);
    }
}

TEST(PropertyList, GarbageIsRefusedOrReadIntoAValueThatWritesBackTheSame)
{
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    int accepted = 0;
    // A refused input gives the reader's error. An accepted one written back and read again is the same
    // value: always in the binary form, which carries every value; in XML unless the writer refuses it
    // with its error (a string holding NUL, a date beyond XML's range).
    auto expectHandled = [&accepted](const Bytes& data) {
        Error error;
        const std::optional<Value> value = read(data, &error);
        if (!value) {
            EXPECT_EQ(error.domain, PropertyList::kErrorDomain);
            return;
        }
        ++accepted;
        for (PropertyListFormat format : kFormats) {
            Error writeError;
            const auto written = PropertyList::dataFromPropertyList(*value, format, &writeError);
            if (!written && format == PropertyListFormat::XML) {
                EXPECT_EQ(writeError.domain, PropertyList::kErrorDomain);
                continue;
            }
            // A failed assertion leaves only this call of the lambda, and the loops below go on
            // with the next input.
            ASSERT_TRUE(written) << name(format) << ": " << writeError.description;
            const std::optional<Value> again = read(*written);
            ASSERT_TRUE(again) << name(format);
            EXPECT_EQ(*again, *value) << name(format);
        }
    };
    const Value records = pasteboardRecords();
    for (PropertyListFormat format : kFormats) {
        const Bytes valid = write(records, format);
        // Every proper beginning of the file, from no bytes up to all but the last one.
        for (std::size_t length = 0; length < valid.size(); ++length)
            expectHandled(Bytes(valid.begin(), valid.begin() + length));
        for (int round = 0; round < 3000; ++round) {
            Bytes mutated = valid;
            // One to four bytes are overwritten. A new byte may equal the old one, so some of
            // these inputs may be unchanged and are then simply accepted.
            const int flips = 1 + random() % 4;
            for (int k = 0; k < flips; ++k)
                mutated[random() % mutated.size()] = static_cast<std::uint8_t>(random());
            expectHandled(mutated);
        }
    }
    for (int round = 0; round < 2000; ++round) {
        Bytes noise(random() % 200);
        for (auto& byte : noise)
            byte = static_cast<std::uint8_t>(random());
        // Half of the rounds get the binary signature, so the noise reaches the code behind the
        // header check. Noise shorter than 8 bytes is left alone, since the copy would run past
        // its end.
        if (round % 2 == 0 && noise.size() >= 8)
            std::memcpy(noise.data(), "bplist00", 8);
        expectHandled(noise);
    }
    // Many cut and changed files still read: the comparisons above did run.
    EXPECT_GT(accepted, 100);
}
