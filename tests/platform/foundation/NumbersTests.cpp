/*
 * Checks that numbers are written and parsed the same in whatever locale is in force, and that
 * fixed notation rounds exactly. One function holds the expectations about locales, and runs first
 * as the process stands and then under a German locale with a decimal comma. The last test
 * compares formatFixed and appendFixed with std::to_chars over chosen and random values. The
 * locale is state of the whole process, so the test that changes it has to put it back.
 */
#include "platform/foundation/Numbers.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

void expectNumbersIndependentOfLocale()
{
    EXPECT_EQ(formatFixed(12), "12.000000");
    EXPECT_EQ(formatFixed(-0.5), "-0.500000");
    // 1234567.125 is exact in binary, so this is a true tie between .12 and .13, and the even
    // digit wins.
    EXPECT_EQ(formatFixed(1234567.125, 2), "1234567.12") << "ties round to even like printf";
    EXPECT_EQ(formatFixed(2.5, 0), "2");
    // Beyond the range of a 64-bit integer, so the digits cannot come from a plain conversion to
    // one.
    EXPECT_EQ(formatFixed(1e20), "100000000000000000000.000000");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(formatFixed(std::nan("")), "nan");
    EXPECT_EQ(formatShortest(0.1), "0.1");
    EXPECT_EQ(formatShortest(3.0), "3");
    EXPECT_EQ(formatShortest(1e300), "1e+300");
    EXPECT_EQ(formatShortest(-2.5), "-2.5");
    for (double value : {0.1, 1.0 / 3, 123456.789e-12, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(parseDouble(formatShortest(value)), value);

    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // White space around a number is accepted, any other rest is not. A number too large for a
    // double is refused rather than read as infinity.
    const Case cases[] = {
        {"1.5", 1.5},
        {"  -2.25\n", -2.25},
        {"+3", 3.0},
        {"1e3", 1000.0},
        {"1,5", {}},
        {"", {}},
        {"  ", {}},
        {"1.5x", {}},
        {"x1.5", {}},
        {"+-1", {}},
        {"0x10", {}},
        {"1e999", {}},
        {".5", 0.5},
        {"5.", 5.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDouble(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(parseInteger(" 42 "), 42);
    // The lowest value has no positive counterpart in 64 bits, so parsing the digits first and
    // negating afterwards would overflow.
    EXPECT_EQ(parseInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseInteger("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseInteger("4.2"), std::nullopt);

    std::size_t used = 0;
    EXPECT_EQ(parseLeadingDouble(" 12.5,7", &used), 12.5);
    // The count includes the leading space: one for it and four for "12.5", which leaves it at the
    // comma.
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(parseLeadingDouble("abc", &used), std::nullopt);

    // Property lists in XML carry reals as text too.
    const Value value = Value::dictionary({{"half", 0.5}, {"third", 1.0 / 3}});
    auto xml = PropertyList::dataFromPropertyList(value, PropertyListFormat::XML, nullptr);
    ASSERT_TRUE(xml);
    EXPECT_NE(std::string(xml->begin(), xml->end()).find("<real>0.5</real>"), std::string::npos);
    EXPECT_EQ(PropertyList::propertyListFromData(*xml, nullptr), value);
}

} // namespace

TEST(Numbers, FormatAndParseInTheCLocale)
{
    expectNumbersIndependentOfLocale();
}

TEST(Numbers, CommaDecimalLocaleChangesNothing)
{
    // Copied into a string, because later setlocale calls may overwrite the text that the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::locale previousGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    // Without this check the test could pass without a decimal comma ever having been in force.
    EXPECT_STREQ(buffer, "0,5") << "the locale is in force";

    expectNumbersIndependentOfLocale();

    // Making a named C++ locale global also sets the C locale, so setlocale has to come last.
    std::locale::global(previousGlobal);
    std::setlocale(LC_ALL, previous.c_str());
}

// Fixed notation rounds the exact binary value, ties to even, as to_chars does: near-ties (k / 128 at six
// decimals), ties of every precision, values just around them, negative zero and rounding to zero, and
// random values of every magnitude the native format writes and beyond.
TEST(Numbers, FixedNotationMatchesTheExactConversion)
{
    const auto exact = [](double value, int precision) {
        char buffer[512];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
        // to_chars writes no terminating NUL, so the end comes from result.ptr.
        return std::string(buffer, result.ptr);
    };
    std::vector<double> values = {0.0, -0.0, 1e-7, -1e-7, 0.4999999, 0.5, 1.5, 2.5, -2.5, 0.0078125, -0.0078125,
        32767.0000005, 8796093022.2080002, 1e13, 123456789.123456789, std::nextafter(0.5, 1.0),
        std::nextafter(0.5, 0.0)};
    for (int k = -300; k <= 300; ++k) {
        // At six decimals 1/128 = 0.0078125 is a tie that goes down to 0.007812, and 3/128 =
        // 0.0234375 one that goes up to 0.023438.
        values.push_back(k / 128.0);
        // These have up to ten decimals, so they give ties at nine: 1000.0009765625 becomes
        // 1000.000976562.
        values.push_back(k / 1024.0 + 1000.0);
        // The nearest doubles on either side of a tie must round to their own side, not to even.
        values.push_back(std::nextafter(k / 128.0, 1e9));
        values.push_back(std::nextafter(k / 128.0, -1e9));
    }
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The exponent runs from -6 to 9, and the fixed seed lets a failure be repeated.
    for (int index = 0; index < 20000; ++index)
        values.push_back(unit(random) * std::pow(10.0, index % 16 - 6));
    for (const double value : values) {
        for (int precision = 0; precision <= 10; ++precision) {
            ASSERT_EQ(formatFixed(value, precision), exact(value, precision)) << value << " at " << precision;
            // Appended after the text there is, as a writer builds a list of numbers.
            std::string list = "1,";
            appendFixed(list, value, precision);
            ASSERT_EQ(list, "1," + exact(value, precision)) << value << " at " << precision;
        }
    }
}
