/*
 * Pins down the text helpers of the conversion with tables of inputs and exact results, including
 * empty, cut-off and non-numeric text. Failure takes two forms: lenient number reading falls back
 * to 0, whereas strict reading and cuts outside a text throw. Numbers must be read and written
 * with a point under the locales the parameterised fixture supplies.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

using frameworktest::LocaleTest;
using Strings = std::vector<std::string>;

class TextHelpers : public LocaleTest {};

TEST_P(TextHelpers, NumbersAreWrittenAndReadWithAPoint)
{
    EXPECT_EQ(OXMDecimalText(12), "12.000000");
    EXPECT_EQ(OXMDecimalText(0.5), "0.500000");
    EXPECT_EQ(OXMDecimalText(-3.25), "-3.250000");
    EXPECT_EQ(OXMDecimalText(2.0 / 3.0), "0.666667");

    struct Case {
        const char* text;
        double value;
    };
    // The leading number counts and the rest is ignored: "1,5" stops at the comma and gives 1,
    // even where a locale has a decimal comma. Without a leading number the result is 0.
    const Case lenient[] = {{"  12.5abc", 12.5}, {"+3", 3.0}, {"-.5", -0.5}, {"1e3", 1000.0}, {"abc", 0.0}, {"", 0.0},
        {"0x1A", 26.0}, {"--1", 0.0}, {"1,5", 1.0}, {"7.", 7.0}};
    for (const auto& c : lenient) {
        EXPECT_DOUBLE_EQ(OXMReadNumberLenient(c.text), c.value) << c.text;
    }
    // Strict reading still ignores leading spaces and a trailing unit; it throws when no number is
    // found or the value overflows.
    EXPECT_DOUBLE_EQ(OXMReadNumberStrict(" 7.25pt"), 7.25);
    EXPECT_THROW(OXMReadNumberStrict("abc"), std::invalid_argument);
    EXPECT_THROW(OXMReadNumberStrict(""), std::invalid_argument);
    EXPECT_THROW(OXMReadNumberStrict("1e999"), std::out_of_range);
}

TEST_P(TextHelpers, SplitKeepsEmptyPiecesAndMatchesTheWholeSeparator)
{
    struct Case {
        const char* text;
        const char* separator;
        Strings expected;
    };
    const Case cases[] = {
        {"", ",", {""}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {",a", ",", {"", "a"}},
        {"a,b", "", {"a,b"}},
        {"a::b:c", "::", {"a", "b:c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitWithSeparator(c.text, c.separator), c.expected) << c.text << " / " << c.separator;
    }
    EXPECT_EQ(
        splitWithSeparator(std::wstring(L"x;;y;"), std::wstring(L";;")), (std::vector<std::wstring> {L"x", L"y;"}));
}

TEST_P(TextHelpers, PointListsToTheNativeForm)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // One trailing space is dropped, but leading and inner spaces each become a comma, so a
    // doubled space leaves an empty entry.
    const Case cases[] = {
        {"10 20 30 40 ", "10,20,30,40"}, {"", ""}, {" ", ""}, {"1  2", "1,,2"}, {" 1", ",1"}, {"0,0 5,5", "0,0,5,5"}};
    for (const auto& c : cases) {
        EXPECT_EQ(convertPointForZAM(std::string(c.text)), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(convertPointForZAM(Strings {}), "");
    EXPECT_EQ(convertPointForZAM(Strings {"1", "2", "3"}), "1,2,3");

    // With a space as separator, pieces that are not one x,y pair are dropped, here the lone 5;
    // with a comma the call is a plain split that keeps empty pieces.
    EXPECT_EQ(convertPointList("1,2 3,4 5", " "), (Strings {"1", "2", "3", "4"}));
    EXPECT_EQ(convertPointList("1,2,3 4,5", " "), (Strings {"4", "5"}));
    EXPECT_EQ(convertPointList("10,20  30,40", " "), (Strings {"10", "20", "30", "40"}));
    EXPECT_EQ(convertPointList("a,,b", ","), (Strings {"a", "", "b"}));
}

TEST_P(TextHelpers, PrefixAndSuffixTestOnlyOneCharacter)
{
    struct Case {
        const char* text;
        const char* affix;
        const char* expected;
    };
    // Matching the last character is enough to cut the affix's full length: "80t" ends in t, loses
    // two characters and leaves 8.
    const Case suffixes[] = {{"800pt", "pt", "800"}, {"rotate(45)", ")", "rotate(45"}, {"80t", "pt", "8"},
        {"", "pt", ""}, {"800", "pt", "800"}, {"x", "", "x"}};
    for (const auto& c : suffixes) {
        EXPECT_EQ(eraseSuffixString(c.text, c.affix), c.expected) << c.text;
    }
    EXPECT_THROW(eraseSuffixString("t", "pt"), std::out_of_range);

    // The first letter of "abc" occurs in "images/", which is enough to cut up to seven
    // characters, so nothing is left.
    const Case prefixes[] = {{"rotate(45)", "rotate(", "45)"}, {"./images/a.png", "./", "images/a.png"},
        {"abc", "images/", ""}, {"45", "rotate(", "45"}, {"", "./", ""}, {"#abc", "#", "abc"}, {"x", "", "x"}};
    for (const auto& c : prefixes) {
        EXPECT_EQ(erasePrefixString(c.text, c.affix), c.expected) << c.text;
    }
}

TEST_P(TextHelpers, HexValues)
{
    // Two digits are the minimum, not a limit, and a negative value shows its 32-bit two's
    // complement.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "00"}, {5, "05"}, {10, "0a"}, {77, "4d"}, {255, "ff"}, {256, "100"}, {300, "12c"}, {-1, "ffffffff"}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(convertHexValue(value), expected) << value;
    }
}

TEST_P(TextHelpers, Colours)
{
    EXPECT_EQ(convertRGBColor("#80FF0000"), "#FF0000");
    EXPECT_EQ(convertRGBColor("#80ff0000"), "#ff0000");
    EXPECT_EQ(convertRGBColor("#"), "#");
    EXPECT_THROW(convertRGBColor(""), std::out_of_range);

    struct Case {
        const char* color;
        const char* alpha;
    };
    // The two digits after # are divided by 255, so 80 gives 128 / 255; reading stops at a bad
    // digit, so 8Z counts as 8.
    const Case alphas[] = {{"#80FF0000", "0.501961"}, {"#FF000000", "1.000000"}, {"#ff000000", "1.000000"},
        {"#", "0.000000"}, {"#8Z0000", "0.031373"}, {"#ZZ0000", "0.000000"}};
    for (const auto& c : alphas) {
        EXPECT_EQ(convertAlphaColor(c.color), c.alpha) << c.color;
    }
    EXPECT_THROW(convertAlphaColor(""), std::out_of_range);

    // The opacity is read with a point whatever the locale; the alpha digits are lower case, the colour
    // digits keep their case.
    EXPECT_EQ(convertARGBColor("#FF0000", "0.5"), "#80FF0000");
    // 0.2 * 255 is 51, hex 33; the opacity 0.5 gives 127.5, which rounds up to 128, hex 80.
    EXPECT_EQ(convertARGBColor("#ABCDEF", "0.2"), "#33ABCDEF");
    EXPECT_EQ(convertARGBColor("#ff0000", "1"), "#ffff0000");
    EXPECT_EQ(convertARGBColor("#FF0000", "0"), "#00FF0000");
    EXPECT_THROW(convertARGBColor("#FF0000", "half"), std::invalid_argument);
}

TEST_P(TextHelpers, FontSizesSnapToTheNativeList)
{
    struct Case {
        const char* size;
        const char* expected;
    };
    // The nearest listed size wins and a tie goes to the smaller: 60 is 12 away from both 48 and
    // 72 and becomes 48. Unreadable text counts as 0 and lands on 8.
    const Case cases[] = {{"13", "12.000000"}, {"15", "14.000000"}, {"32", "28.000000"}, {"60", "48.000000"},
        {"100", "72.000000"}, {"0", "8.000000"}, {"-5", "8.000000"}, {"abc", "8.000000"}, {"8.5", "8.000000"},
        {"70", "72.000000"}, {"10.6", "11.000000"}, {" 24pt", "24.000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(convertFontSizeToZAM(c.size), c.expected) << c.size;
    }
}

FRAMEWORK_LOCALE_SUITE(TextHelpers);

} // namespace
