/*
 * Exercises the RTF reader and writer for attributed strings from three sides. Text is written and
 * read back to compare its runs, written output is searched for the exact controls it should
 * contain, and RTF typed by hand is read to check how single controls are understood. The helpers
 * read and written convert between strings and bytes for all of this. The last tests pass in
 * damaged and random input, where the reader must either give no text or keep the result within
 * bounds.
 */
#include "platform/graphics/RichText.h"
#include "platform/foundation/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace platform;

namespace {

// Passes the characters on as unsigned bytes with their length, so input may contain zero bytes.
// An empty optional means the input was not accepted as RTF, unlike an accepted document without
// text.
std::optional<AttributedString> read(std::string_view rtf)
{
    return attributedStringWithRTF(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

std::string written(const AttributedString& text)
{
    const Bytes rtf = RTFFromAttributedString(text);
    return std::string(rtf.begin(), rtf.end());
}

// Attributes shared by the tests as input and as the expected result; the third font field is
// bold.
StringAttributes boldRed24(const std::string& family)
{
    StringAttributes a;
    a.font = Font {family, 24.0, true, false};
    a.foregroundColor = Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 1.0);
    return a;
}

} // namespace

TEST(RichText, RunsComeBackThroughRTFAndBase64WithTheirAttributes)
{
    AttributedString text;
    text.appendString("Bold red", boldRed24("DejaVu Serif"));
    text.appendString(" and plain", StringAttributes {});

    const std::string base64 = base64RTFFromAttributedString(text);
    // Checks the Base64 layer separately, so a failure there is told apart from one in reading the
    // RTF.
    ASSERT_TRUE(dataWithBase64String(base64));
    const auto back = attributedStringWithBase64RTF(base64);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
    ASSERT_EQ(back->runs().size(), 2u);
    EXPECT_EQ(back->runs()[0].attributes, boldRed24("DejaVu Serif"));
    // The second run must fall back to plain defaults: nothing of the bold red run before it may
    // carry over.
    EXPECT_EQ(back->runs()[1].attributes, StringAttributes {});
}

TEST(RichText, EveryAttributeAndAwkwardCharactersSurviveTheRoundTrip)
{
    StringAttributes underlinedCentred;
    underlinedCentred.font = Font {"Helvetica Neue", 13.5, false, true}; // not installed here: kept
    underlinedCentred.underlineStyle = UnderlineSingle;
    underlinedCentred.paragraphStyle.alignment = TextAlignment::Center;
    // RTF stores each colour channel as a whole number from 0 to 255, so these fractions of 255
    // can return exactly.
    underlinedCentred.foregroundColor = Color::colorWithCalibratedRed(5 / 255.0, 48 / 255.0, 0.0, 1.0);
    StringAttributes oddFont;
    // In a font table a semicolon ends the name, braces open and close groups and a backslash
    // starts a control, so each must be escaped for the name to survive.
    oddFont.font = Font {"Odd;{Name}\\é", 8.0, true, true};
    oddFont.underlineStyle = UnderlineDouble;
    oddFont.paragraphStyle.alignment = TextAlignment::Right;
    StringAttributes black;
    black.foregroundColor = Color::colorWithCalibratedRed(0, 0, 0, 1); // a colour, unlike none
    black.underlineStyle = UnderlineThick;
    black.paragraphStyle.alignment = TextAlignment::Justified;

    AttributedString text;
    text.appendString("Centred line\n", underlinedCentred);
    text.appendString("é € 中文 😀 {braces} \\ back\tslash\n", oddFont);
    // The last hex escape ends here only because s is not a hex digit; a following letter from a
    // to f would be taken into it.
    text.appendString("line\xe2\x80\xa8separated\n", black); // U+2028 inside a paragraph
    // A paragraph's style is the one of its first character, as RTF keeps it per paragraph; each
    // paragraph break above carries the style of the paragraph it ends.
    text.appendString("last", StringAttributes {});

    const auto back = read(written(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->qString(), text.qString());
    ASSERT_EQ(back->runs().size(), text.runs().size());
    for (std::size_t i = 0; i < text.runs().size(); ++i) {
        EXPECT_EQ(back->runs()[i].range, text.runs()[i].range) << i;
        EXPECT_EQ(back->runs()[i].attributes, text.runs()[i].attributes) << i;
    }
}

TEST(RichText, WriterUsesTheControlsOtherReadersKnow)
{
    AttributedString text;
    text.appendString("Aé€中", boldRed24("DejaVu Sans"));
    StringAttributes under;
    under.underlineStyle = UnderlineSingle;
    text.appendString("u", under);
    const std::string rtf = written(text);

    // Finding the prefix from position 0 only amounts to asking whether the text starts with it.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}}"), std::string::npos) << rtf;
    // The empty entry before the first semicolon is colour 0, the default, so red becomes colour 1
    // and is chosen with \cf1.
    EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
    // Font sizes are counted in half points, so 24 points are written as 48.
    EXPECT_NE(rtf.find("\\fs48"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\cf1"), std::string::npos) << rtf;
    // Code page 1252 has é at e9 and € at 80, so both fit a hex escape. 中 is not in it and is
    // written as its decimal code, 0x4E2D = 20013.
    EXPECT_NE(rtf.find("\\b A\\'e9\\'80\\u20013"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\b0"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\ul u"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\uc0"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.back(), '}');
    // Everything written is 7-bit ASCII.
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

TEST(RichText, EmptyTextIsAnEmptyDocumentThatReadsBackEmpty)
{
    const std::string rtf = written(AttributedString());
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    const auto back = read(rtf);
    // Empty text must still be an accepted document, not the empty optional that stands for a
    // refusal.
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());
}

TEST(RichText, ReadsWhatThePlatformTextSystemWrites)
{
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2580 {\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;} "
        "{\\colortbl;\\red255\\green255\\blue255;} {\\*\\expandedcolortbl;;} "
        "\\pard\\tx560\\tx1120\\pardirnatural\\partightenfactor0 \\f0\\fs24 \\cf0 Hello \\'e9 \\u8364 ?}";
    const auto text = read(rtf);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "Hello \xc3\xa9 \xe2\x82\xac");
    ASSERT_EQ(text->runs().size(), 1u);
    const StringAttributes& a = text->runs()[0].attributes;
    EXPECT_EQ(a.font.family, "Helvetica"); // kept although the font is not installed
    EXPECT_EQ(a.font.pointSize, 12.0);
    EXPECT_FALSE(a.font.bold);
    EXPECT_FALSE(a.foregroundColor); // \cf0: the default colour
    EXPECT_EQ(a.underlineStyle, UnderlineNone);
    EXPECT_EQ(a.paragraphStyle.alignment, TextAlignment::Natural);
}

TEST(RichText, ReadsStylesFontNamesColoursAndParagraphsOfThePlatformForm)
{
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2580\n"
        "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;"
        "\\f1\\fnil\\fcharset0 Menlo-BoldItalic;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\n"
        "{\\*\\expandedcolortbl;;\\csgenericrgb\\c100000\\c0\\c0;}\n"
        "{\\info{\\author Someone}}\n"
        "\\pard\\qc\\partightenfactor0\n\n"
        "\\f1\\fs48 \\cf2 Title\\\n"
        "\\pard\\pardirnatural\n"
        "\\f0\\b0\\i0\\fs24 \\cf0 \\ul under\\ulnone  \\uc0\\u8220 q\\u8221 \\b bold\\b0\\line x\\tab y}";
    const auto text = read(rtf);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->qString(), QString::fromUtf8("Title\nunder \u201cq\u201dbold\u2028x\ty"));

    TextRange range;
    const StringAttributes& title = text->attributesAtIndex(0, &range);
    EXPECT_EQ(range, (TextRange {0, 6})); // "Title" and its paragraph break
    // Bold and italic come from the ending of the font name Menlo-BoldItalic, since no \b or \i
    // precedes the title; the family keeps only Menlo.
    EXPECT_EQ(title.font, (Font {"Menlo", 24.0, true, true}));
    ASSERT_TRUE(title.foregroundColor);
    // Colour 0 is the empty entry and colour 1 is white, so \cf2 selects red.
    EXPECT_EQ(title.foregroundColor->convertToRGB(), "#FF0000");
    EXPECT_EQ(title.paragraphStyle.alignment, TextAlignment::Center);

    const StringAttributes& under = text->attributesAtIndex(6, &range);
    EXPECT_EQ(range, (TextRange {6, 5}));
    EXPECT_EQ(under.underlineStyle, UnderlineSingle);
    EXPECT_EQ(under.font, (Font {"Helvetica", 12.0, false, false}));
    EXPECT_FALSE(under.foregroundColor);
    EXPECT_EQ(under.paragraphStyle.alignment, TextAlignment::Natural);

    EXPECT_TRUE(text->attributesAtIndex(text->qString().indexOf("bold")).font.bold);
    EXPECT_FALSE(text->attributesAtIndex(text->qString().indexOf("x")).font.bold);
}

TEST(RichText, UnicodeFallbacksAreSkippedByTheirCount)
{
    struct Case {
        const char* rtf;
        const char* expected;
    };
    const Case cases[] = {
        {"{\\rtf1 \\u233?x}", "\xc3\xa9x"}, // \uc1 is the default
        {"{\\rtf1\\uc2 \\u233??x}", "\xc3\xa9x"}, // two fallback characters
        {"{\\rtf1\\uc1 \\u233\\'e9x}", "\xc3\xa9x"}, // a hex escape is one character
        {"{\\rtf1\\uc0 \\u233 x}", "\xc3\xa9x"}, // no fallback
        {"{\\rtf1 {\\uc3 \\u233}x}", "\xc3\xa9x"}, // the group end stops the skip
        {"{\\rtf1 \\u-10179?\\u-8704?}", "\xf0\x9f\x98\x80"}, // a surrogate pair (U+1F600)
        {"{\\rtf1 \\'80\\'9f}", "\xe2\x82\xac\xc5\xb8"}, // code page 1252
    };
    for (const Case& c : cases) {
        const auto text = read(c.rtf);
        ASSERT_TRUE(text) << c.rtf;
        EXPECT_EQ(text->string(), c.expected) << c.rtf;
    }
}

TEST(RichText, BrokenInputGivesNoTextOrASaneResultWithoutCrashing)
{
    struct Case {
        std::string name;
        std::string rtf;
        std::optional<std::string> expected; // none: no text at all
    };
    // An expected empty string means accepted without text. Input that does not begin with the
    // signature is refused, even if RTF follows later. Numbers too large must not wrap round into
    // valid ones: an impossible character code and a lone surrogate both become U+FFFD, and skips
    // or binary lengths past the end simply use up what is left.
    std::vector<Case> cases = {
        {"empty", "", std::nullopt},
        {"plain text", "Hello", std::nullopt},
        {"other format", "%PDF-1.4 {\\rtf1 x}", std::nullopt},
        {"cut after the signature", "{\\rtf", std::string()},
        {"unclosed groups", "{\\rtf1 abc{\\b def", std::string("abcdef")},
        {"extra closing braces", "{\\rtf1 a}}}}b", std::string("a")},
        {"truncated hex escape", "{\\rtf1 x\\'4", std::string("x")},
        {"bad hex escape", "{\\rtf1 x\\'zzy}", std::string("xzzy")},
        {"backslash at the end", "{\\rtf1 x\\", std::string("x")},
        {"huge font size", "{\\rtf1\\fs99999999999999999999999 big}", std::string("big")},
        {"negative font size", "{\\rtf1\\fs-48 small}", std::string("small")},
        {"unicode overflow", "{\\rtf1\\u99999999999999 ?x}", std::string("\xef\xbf\xbdx")},
        {"lone surrogate", "{\\rtf1\\uc0\\u-10179 x}", std::string("\xef\xbf\xbdx")},
        {"huge unicode skip", "{\\rtf1\\uc999999999 \\u65 BCD}", std::string("A")},
        {"binary beyond the end", "{\\rtf1 a\\bin999999999 xyz}", std::string("a")},
        {"colour index out of range", "{\\rtf1{\\colortbl;}\\cf99 x}", std::string("x")},
        {"font index out of range", "{\\rtf1{\\fonttbl{\\f0 A;}}\\f77 x}", std::string("x")},
        {"unterminated font table", "{\\rtf1{\\fonttbl\\f0 Name", std::string()},
        {"very long control word", "{\\rtf1\\" + std::string(100000, 'a') + " x}", std::string("x")},
        {"very long parameter", "{\\rtf1\\fs" + std::string(100000, '9') + " x}", std::string("x")},
    };
    // This row and the next bracket the nesting limit: 100001 open groups are refused, while 501
    // must still be read.
    cases.push_back({"100000 nested groups", "{\\rtf1 " + std::string(100000, '{') + "x", std::nullopt});
    cases.push_back({"deep but allowed nesting", "{\\rtf1 " + std::string(500, '{') + "x" + std::string(500, '}') + "}",
        std::string("x")});

    for (const Case& c : cases) {
        const auto text = read(c.rtf);
        if (!c.expected) {
            EXPECT_FALSE(text) << c.name;
            continue;
        }
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), *c.expected) << c.name;
        for (const auto& run : text->runs()) {
            // Holds for the huge and negative sizes too, so code using the font never meets a size
            // that is zero, negative or absurdly large.
            EXPECT_TRUE(run.attributes.font.pointSize > 0.0 && run.attributes.font.pointSize < 20000.0) << c.name;
        }
    }
}

TEST(RichText, RandomBytesNeverCrashTheReaderNorGrowTheText)
{
    // The fixed seed makes a failing round repeat in the same way.
    std::mt19937 random(20260514);
    // Mostly characters that carry meaning in RTF, so that random input often forms controls,
    // escapes and groups and does not pass as plain text.
    const std::string alphabet = "{}\\'abcfsu0123456789- ;*\n\xe9\x80";
    for (int round = 0; round < 2000; ++round) {
        // The signature is kept intact, because without it the reader would refuse the input
        // before parsing anything. At most 399 bytes follow, too few to nest beyond the depth
        // accepted in the test above.
        std::string junk = "{\\rtf1";
        const int size = static_cast<int>(random() % 400);
        for (int i = 0; i < size; ++i)
            junk += (random() % 3 == 0) ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        const auto text = read(junk);
        ASSERT_TRUE(text);
        // Each character of text must come from at least one byte of input, so no control may
        // multiply its output.
        EXPECT_LE(text->length(), junk.size());
    }
}
