/*
 * Checks the text helpers mostly through tables of inputs and expected results. Hexadecimal
 * parsing is lenient: it keeps the digits read before the first bad character and gives 0 when
 * there are none. The number and colour checks and the Base64 decoder accept or refuse a text as a
 * whole. Random data is also encoded and then decoded in two ways, at once and byte by byte
 * through a view, and both must give back the original.
 */
#include "platform/foundation/Base64.h"
#include "platform/foundation/NumberFormat.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;

TEST(NumberFormat, HexadecimalNumbers)
{
    struct Case {
        const char* text;
        std::uint64_t value;
    };
    // Leading spaces and a 0x prefix in either case are skipped, then digits count up to the first
    // other character: "7fz9" gives 0x7F, while "0xg" has no digit after its prefix and gives 0.
    // The values fit in 32 bits, so both functions must agree.
    const Case cases[] = {
        {"ff", 0xFF},
        {"0x1A2b", 0x1A2B},
        {"  0XFF", 0xFF},
        {"7fz9", 0x7F},
        {"", 0},
        {"#FF", 0},
        {"zz", 0},
        {"0x", 0},
        {"0xg", 0},
        {"FFFFFFFF", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexIntValue(c.text), c.value) << c.text;
        EXPECT_EQ(hexLongLongValue(c.text), c.value) << c.text;
    }
    // Nine digits need more than 32 bits. The result is the largest value, not the low 32 bits,
    // which would be 0x23456789.
    EXPECT_EQ(hexIntValue("123456789"), 0xFFFFFFFFu) << "too large saturates";
    EXPECT_EQ(hexLongLongValue("123456789"), 0x123456789u);
    EXPECT_EQ(hexLongLongValue("1FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFu);
}

TEST(NumberFormat, DecimalAndIntegerTexts)
{
    struct Case {
        const char* text;
        bool decimal;
        bool integer;
    };
    // A decimal may start with a minus and have dots between its digits, even two in a row, but
    // must end in a digit; an integer has digits only, so "-5" is none. The last row holds digits
    // outside ASCII, which count for neither.
    const Case cases[] = {
        {"-5", true, false},
        {"1.5", true, false},
        {"007", true, true},
        {"5", true, true},
        {"1..2", true, false},
        {"-", false, false},
        {"5.", false, false},
        {".5", false, false},
        {"1-2", false, false},
        {"", false, false},
        {"1,5", false, false},
        {" 1", false, false},
        {"١٢", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDecimal(c.text), c.decimal) << c.text;
        EXPECT_EQ(isInteger(c.text), c.integer) << c.text;
    }
    // The characters of the first text must all occur in the second, compared as whole UTF-8
    // characters. A lone lead byte is refused even though both texts hold it.
    EXPECT_TRUE(checkWithFormat("", "abc"));
    EXPECT_TRUE(checkWithFormat("çaç", "aç"));
    EXPECT_FALSE(checkWithFormat("ça", "a"));
    EXPECT_FALSE(checkWithFormat("\xC3", "\xC3"));
}

TEST(NumberFormat, ColourTexts)
{
    EXPECT_TRUE(isARGBFormat("#FF00FF00"));
    EXPECT_TRUE(isARGBFormat("#80ff00aB"));
    EXPECT_FALSE(isARGBFormat("#FF00FF0G"));
    // Nine characters long like a valid text, so only the missing # can make it fail.
    EXPECT_FALSE(isARGBFormat("FF00FF00F"));
    EXPECT_FALSE(isARGBFormat("#FF0000"));
    EXPECT_TRUE(isRGBFormat("#ABCDEF"));
    EXPECT_FALSE(isRGBFormat("#ABCDEF00"));
    EXPECT_FALSE(isRGBFormat("#ABCDE "));
    EXPECT_FALSE(isRGBFormat(""));
}

TEST(NumberFormat, PathSeparators)
{
    // Backslashes become slashes and one leading "./" is dropped; a leading "../" stays because it
    // changes the folder meant.
    EXPECT_EQ(convertPathSeparator(".\\images\\a.png"), "images/a.png");
    EXPECT_EQ(convertPathSeparator("./images/a.png"), "images/a.png");
    EXPECT_EQ(convertPathSeparator("..\\a"), "../a");
    EXPECT_EQ(convertPathSeparator("a\\b\\"), "a/b/");
    EXPECT_EQ(convertPathSeparator(""), "");
}

TEST(Base64, EncodesAndDecodesStandardText)
{
    struct Case {
        const char* plain;
        const char* encoded;
    };
    // Three bytes fill four characters, so two leave one = and one leaves two. The last row's bits
    // split into 62, 63 and 60, which covers the + and / of the standard alphabet.
    const Case cases[] = {
        {"abc", "YWJj"},
        {"ab", "YWI="},
        {"a", "YQ=="},
        {"abcd", "YWJjZA=="},
        {"\xFB\xFF", "+/8="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringByBase64Encode(bytesOf(c.plain)), c.encoded);
        EXPECT_EQ(dataWithBase64String(c.encoded), bytesOf(c.plain)) << c.encoded;
    }
    EXPECT_EQ(stringByBase64Encode(Bytes {}), "");

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 64; ++length) {
        Bytes data(length);
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(random());
        const std::string text = stringByBase64Encode(data);
        EXPECT_EQ(text.size() % 4, 0u);
        // Zero bytes encode to an empty text, which the decoder refuses, so that length has no
        // round trip.
        if (length > 0) {
            EXPECT_EQ(dataWithBase64String(text), data);
            // The view decoded as it is read gives the same bytes, read forward or backward.
            const std::optional<Base64Bytes> view = Base64Bytes::of(text);
            ASSERT_TRUE(view);
            ASSERT_EQ(view->size(), data.size());
            Bytes forward;
            Bytes backward(length);
            for (std::size_t i = 0; i < length; ++i) {
                forward.push_back((*view)[i]);
                // Reads from both ends take turns, so a view that relied on being read in sequence
                // would fail here.
                backward[length - 1 - i] = (*view)[length - 1 - i];
            }
            EXPECT_EQ(forward, data);
            EXPECT_EQ(backward, data);
        }
    }
}

TEST(Base64, MalformedTextIsRefused)
{
    // These cover lengths that are no multiple of four, characters outside the alphabet including
    // spaces and line ends, and misplaced or excess padding. "YWI=YWJj" is two valid halves, but
    // padding may only close the text.
    for (const char* text : {"", "YWJ", "YWJjZ", "YW*j", "YW Jj", "YWJj\n", "=WJj", "Y=Jj", "YW=j",
             "Y===", "====", "YWI=YWJj", "YWJ\xC3\xA9"}) {
        EXPECT_EQ(dataWithBase64String(text), std::nullopt) << text;
        EXPECT_FALSE(Base64Bytes::of(text)) << text;
    }
}
