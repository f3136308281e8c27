/*
 * Checks how a note document's values become text and how that text is read back: decimals,
 * rotations, colours, pattern names and file references. Readers that can refuse answer with an
 * empty optional, so most tables pair an input with a value or std::nullopt. The decimal reader is
 * also held against std::from_chars on fixed and generated digits. Only the reference test touches
 * the disk, inside a scratch folder, because links have to exist to be resolved.
 */
#include "DocumentTestSupport.h"

#include "04_Quillan/Document/ZAMNativeFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace ZAMNativeFormat;

namespace {

TEST(ZAMNativeFormatValues, NumbersAreWrittenWithSixFractionDigits)
{
    EXPECT_EQ(numberText(1280), "1280.000000");
    EXPECT_EQ(numberText(-12.5), "-12.500000");
    EXPECT_EQ(rotationText(46), "rotate(46.000000)");
    EXPECT_EQ(rotationText(360), "rotate(360.000000)");
}

// The accepted form is an optional minus, digits, and a point only with digits on both sides. A
// second point ends the number, so "1.5.2" gives 1.5, while an exponent, comma, plus or blank
// refuses the whole text.
TEST(ZAMNativeFormatValues, DecimalTextIsReadByItsLeadingNumber)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12", 12.0},
        {"-12.5", -12.5},
        {"1.5.2", 1.5},
        {"007", 7.0},
        {"0.000001", 0.000001},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {" 1", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"-", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(decimalValue(text), value) << '"' << text << '"';
    // The limits belong to the range: -32767 is taken and -32768, one below, is refused rather
    // than clamped.
    EXPECT_EQ(decimalValueInRange("-32767", -32767, 32767), -32767.0);
    EXPECT_EQ(decimalValueInRange("-32768", -32767, 32767), std::nullopt);
}

// Decimal text reads as the correctly rounded value of its digits: long mantissas, many decimals, leading
// zeros and numbers at the edge of exact doubles read as the general conversion reads them.
TEST(ZAMNativeFormatValues, DecimalTextReadsAsTheExactConversion)
{
    // std::from_chars rounds correctly and ignores the locale, which makes it a fit reference; the
    // fixed format leaves exponents out.
    const auto exact = [](const std::string& text) {
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
        return value;
    };
    // 9007199254740993 is 2^53 + 1, which no double holds; it lies halfway between two doubles and
    // rounds to the even one, 9007199254740992.
    std::vector<std::string> texts = {"9007199254740992", "9007199254740993", "-9007199254740993.5",
        "0.1234567890123456789", "0.00000000000000000000001", "0.0000000000000000000001", "1234567890123456789012",
        "000000000000000000001.5", "-0", "0.30000000000000004", "2.2250738585072014", "1.7976931348623157"};
    // The fixed seed gives the same texts on every run, so a failing text can be reproduced.
    std::mt19937_64 random(20);
    for (int index = 0; index < 20000; ++index) {
        std::string text = index % 3 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 24);
        // A point drawn as 0 or as the digit count is never written, so a text cannot start or end
        // with a point, which decimalValue refuses. With 3 digits and point 1 the text looks like
        // 4.07.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int at = 0; at < digits; ++at) {
            if (at == point && at > 0)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const auto& text : texts) {
        const auto value = decimalValue(text);
        ASSERT_TRUE(value.has_value()) << text;
        ASSERT_EQ(*value, exact(text)) << text;
        // -0.0 and 0.0 compare equal, so the sign of "-0" needs its own check.
        ASSERT_EQ(std::signbit(*value), std::signbit(exact(text))) << text;
    }
}

TEST(ZAMNativeFormatValues, RotationIsAnyDecimalBetweenTheBrackets)
{
    // The object brings the value into one turn (setRotate).
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"rotate(46.000000)", 46.0},
        {"rotate(360.5)", 360.5},
        {"rotate(0)", 0.0},
        {"x(12)y", 12.0},
        {"rotate(-0.5)", -0.5},
        {"rotate(361)", 361.0},
        {"rotate(-15.000000)", -15.0},
        {"rotate(nan)", std::nullopt},
        {"rotate(inf)", std::nullopt},
        {"rotate(45", std::nullopt},
        {"rotate 45)", std::nullopt},
        {"rotate()", std::nullopt},
        {"rotate(4e1)", std::nullopt},
    };
    // The word before the bracket and anything after the closing one do not matter, but both
    // brackets must be there. 361 comes back as 361, not as 1.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(rotationValue(text), value) << text;
}

// The order is alpha, red, green, blue: alpha 0x80 and red 0x12 give "#8012...". Writing uses
// capitals, reading takes both cases.
TEST(ZAMNativeFormatValues, ColourTextIsAlphaFirstInEitherCase)
{
    const auto color = platform::Color::colorWithCalibratedRed(0x12 / 255.0, 0xAB / 255.0, 0xFF / 255.0, 0x80 / 255.0);
    EXPECT_EQ(colorText(color), "#8012ABFF");
    EXPECT_EQ(colorValue("#8012abff"), color);
    EXPECT_EQ(colorValue("#8012ABFF"), color);
    // Nine characters, as many as the valid form, but without the leading sign.
    EXPECT_EQ(colorValue("8012ABFF0"), std::nullopt);
    EXPECT_EQ(colorValue("#8012ABF"), std::nullopt);
    EXPECT_EQ(colorTextOrNone(platform::Color::clearColor()), "none");
    // Zero alpha alone does not make "none": transparent white keeps its colour as text.
    EXPECT_EQ(colorTextOrNone(platform::Color::colorWithCalibratedRed(1, 1, 1, 0)), "#00FFFFFF");
    // Every channel value survives the trip through the text.
    for (int n = 0; n < 256; ++n) {
        const auto channel = platform::Color::colorWithCalibratedRed(n / 255.0, n / 255.0, n / 255.0, n / 255.0);
        EXPECT_EQ(colorValue(colorText(channel)), channel) << n;
    }
}

TEST(ZAMNativeFormatValues, LeadingNumbersAndIntegers)
{
    EXPECT_EQ(leadingNumber("1280.000000"), 1280.0);
    EXPECT_EQ(leadingNumber(" 800px"), 800.0);
    // Without a number leadingNumber falls back to 0, whereas leadingInteger answers std::nullopt,
    // so only the latter tells "0" from no number.
    EXPECT_EQ(leadingNumber("wide"), 0.0);
    EXPECT_EQ(leadingInteger("2"), 2);
    EXPECT_EQ(leadingInteger(" 1x"), 1);
    EXPECT_EQ(leadingInteger("-3"), -3);
    EXPECT_EQ(leadingInteger("x"), std::nullopt);
}

TEST(ZAMNativeFormatValues, PatternNamesByType)
{
    EXPECT_EQ(patternNameForType(4), std::optional<std::string_view>("squared-paper"));
    EXPECT_EQ(patternNameForType(14), std::optional<std::string_view>("vline-paper-black"));
    EXPECT_EQ(patternNameForType(3), std::nullopt);
    EXPECT_EQ(typeForPatternName("graph-paper-darkgreen"), 18);
    EXPECT_EQ(typeForPatternName("squared-paper-white"), std::nullopt);
    // Having a name and being written by it differ: type 14 has a name above, yet lies in the gap
    // 13 to 15 that is not written by name.
    for (int type = 0; type <= 21; ++type)
        EXPECT_EQ(isPatternWrittenByName(type), (type >= 4 && type <= 12) || (type >= 16 && type <= 18)) << type;
}

TEST(ZAMNativeFormatReferences, ReferencesStayInsideTheFolder)
{
    ScratchFolder scratch;
    const auto folder = scratch.path() / "data";
    std::filesystem::create_directories(folder / "images");
    document_test::writeText(folder / "images" / "bgimage_1.png", "png");
    document_test::writeText(scratch.path() / "secret.png", "png");
    // Both links lie inside the folder but lead out of it, so their references contain no ".." and
    // can only be refused once the links are resolved.
    std::filesystem::create_symlink(scratch.path() / "secret.png", folder / "images" / "link.png");
    std::filesystem::create_directory_symlink(scratch.path(), folder / "outside");

    const auto expected = folder / "images" / "bgimage_1.png";
    EXPECT_EQ(confinedPath(folder, "./images/bgimage_1.png"), expected);
    EXPECT_EQ(confinedPath(folder, ".\\images\\bgimage_1.png"), expected);
    EXPECT_EQ(confinedPath(folder, "images\\bgimage_1.png"), expected);
    // The files behind the secret.png references do exist, so a refusal there comes from where
    // they lie and not from a missing file.
    const char* refused[] = {
        "",
        "./",
        "/etc/passwd",
        "../secret.png",
        "./images/../../secret.png",
        "images/link.png",
        "outside/secret.png",
    };
    for (const char* reference : refused)
        EXPECT_EQ(confinedPath(folder, reference), std::nullopt) << reference;
}

} // namespace
