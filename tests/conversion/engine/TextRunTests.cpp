/*
 * Sends text runs, which are maps of string attributes, to Base64-coded RTF and back, and compares
 * what returns with what went in. The fixture does the round trip through a tools object of its
 * own, while one test goes through the free functions and the shared tools object they need. The
 * later tests take single steps without the fixture: runs to rich text, rich text to runs, and the
 * size limit with a counting codec. Expected values are the normalised forms, so a difference
 * between input and output is often the point of a check.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "conversion/engine/COXMToolsMac.h"
#include "conversion/engine/OXMRichText.h"
#include "conversion/testkit/GuiEnvironment.h"
#include "platform/foundation/Base64.h"
#include "platform/graphics/RichText.h"

namespace {

// Initialised before main starts, and so before the first test runs. The font queries below need
// Qt's GUI application object.
const auto* const kGuiEnvironment = testkit::addGuiEnvironment("engine-tests");

// Takes whichever family Qt lists first, so the name differs from machine to machine. An empty
// string means that no font is installed, and callers have to handle that.
std::string existingFamily()
{
    const QStringList families = QFontDatabase::families();
    return families.isEmpty() ? std::string() : families.front().toStdString();
}

// Leaves out textDecoration, so tests can tell an underline they added from none. The empty family
// asks for the standard font.
OXMTextRun plainRun(const std::string& text)
{
    return {{"CDATA", text}, {"fill", "#000000"}, {"fontFamily", ""}, {"fontSize", "12"}, {"fontStyle", "normal"},
        {"fontWeight", "normal"}};
}

class TextRunTest : public ::testing::Test {
protected:
    // Passes through the encoder and then the decoder of the same object, so a mistake in either
    // direction shows in the result.
    OXMTextRunList roundTrip(const OXMTextRunList& runs)
    {
        return m_tools.createTextSettingsListFromBase64TextData(m_tools.createBase64TextData(runs));
    }

    COXMToolsMac m_tools;
};

TEST_F(TextRunTest, FormattedRunComesBackWithItsAttributes)
{
    const std::string family = existingFamily();
    // The input is deliberately not in normal form: "#ff0000" returns in capitals, "24" returns as
    // "24.00", and textAlign does not return at all.
    const OXMTextRunList runs = {{{"CDATA", "Hello"}, {"fill", "#ff0000"}, {"fontFamily", family}, {"fontSize", "24"},
        {"fontStyle", "italic"}, {"fontWeight", "bold"}, {"textDecoration", "underline"}, {"textAlign", "center"}}};
    const OXMTextRunList back = roundTrip(runs);
    ASSERT_EQ(back.size(), 1u);
    const OXMTextRun expected = {{"CDATA", "Hello"}, {"fill", "#FF0000"}, {"fontFamily", family}, {"fontSize", "24.00"},
        {"fontStyle", "italic"}, {"fontWeight", "bold"}, {"textDecoration", "underline"}};
    // Without a font the expected family would be an empty string, so the full comparison is left
    // out. The number of runs has been checked by then.
    if (family.empty()) {
        GTEST_SKIP() << "no font installed";
    }
    EXPECT_EQ(back[0], expected);
}

// The two fills fail differently. "none" only turns black and keeps its underline, while "red"
// costs the whole run its formatting: bold, size 30 and underline are lost and the standard font
// takes over.
TEST_F(TextRunTest, ColoursThatAreNotHexadecimalFallBackToBlackAndPlainText)
{
    OXMTextRun none = plainRun("a");
    none["fill"] = "none";
    none["textDecoration"] = "underline";
    OXMTextRun named = plainRun("b");
    named["fill"] = "red";
    named["fontSize"] = "30";
    named["fontWeight"] = "bold";
    named["textDecoration"] = "underline";
    const OXMTextRunList back = roundTrip({none, named});
    // The runs stay apart because one returns underlined and the other does not; equal neighbours
    // would have been joined.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].at("fill"), "#000000");
    EXPECT_EQ(back[0].at("textDecoration"), "underline");
    EXPECT_EQ(back[1].at("fill"), "#000000");
    EXPECT_EQ(back[1].at("fontWeight"), "normal");
    const OXMRichTextFont standard = OXMStandardFont(0);
    EXPECT_EQ(back[1].at("fontFamily"), standard.family);
    // Checks only that the requested size is gone, without fixing which size the standard font
    // has.
    EXPECT_NE(back[1].at("fontSize"), "30.00");
    EXPECT_EQ(back[1].count("textDecoration"), 0u);
}

TEST_F(TextRunTest, EqualNeighboursJoinAndLineFeedsSplitOnce)
{
    // All five runs have the same attributes, so they join to "one\ntwo\nthree". That text is then
    // cut at its first line feed only, which gives "one", "\n" and "two\nthree".
    const OXMTextRunList five = {plainRun("one"), plainRun("\n"), plainRun("two"), plainRun("\n"), plainRun("three")};
    const OXMTextRunList back = roundTrip(five);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].at("CDATA"), "one");
    EXPECT_EQ(back[1].at("CDATA"), "\n");
    EXPECT_EQ(back[2].at("CDATA"), "two\nthree");
    EXPECT_EQ(back[1].count("textDecoration"), 0u);

    // The carriage return and the line feed come back as two line feeds: the first is a run of its
    // own, the second starts the remaining text. The separating run has no underline although the
    // run it came from had one.
    OXMTextRun carriage = plainRun("a\r\nb");
    carriage["textDecoration"] = "underline";
    const OXMTextRunList split = roundTrip({carriage});
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].at("CDATA"), "a");
    EXPECT_EQ(split[0].at("textDecoration"), "underline");
    EXPECT_EQ(split[1].at("CDATA"), "\n");
    EXPECT_EQ(split[1].count("textDecoration"), 0u);
    EXPECT_EQ(split[2].at("CDATA"), "\nb");

    // A line feed at the very end still gives three runs, the last with empty text, so callers
    // must expect an empty CDATA.
    const OXMTextRunList trailing = roundTrip({plainRun("end\n")});
    ASSERT_EQ(trailing.size(), 3u);
    EXPECT_EQ(trailing[2].at("CDATA"), "");
}

TEST_F(TextRunTest, EmptyTextAndUnreadableInput)
{
    // No runs still encode to a non-empty string, which reads back as no runs. A run without CDATA
    // has the same result.
    const std::string empty = m_tools.createBase64TextData({});
    EXPECT_FALSE(empty.empty());
    EXPECT_TRUE(m_tools.createTextSettingsListFromBase64TextData(empty).empty());
    EXPECT_TRUE(roundTrip({OXMTextRun {}}).empty());
    // These two inputs fail at different steps: this one is not Base64, the next one decodes but
    // its bytes are no RTF. Both give an empty list instead of an error.
    EXPECT_TRUE(m_tools.createTextSettingsListFromBase64TextData("not base64!").empty());
    EXPECT_TRUE(m_tools.createTextSettingsListFromBase64TextData("aGVsbG8=").empty()); // not RTF
}

TEST_F(TextRunTest, ThroughTheFunctionInterfaceTheRichTextIsRTF)
{
    // The free functions work through the shared object, so it has to be installed before the
    // first call.
    COXMTools::initTool(std::make_shared<COXMToolsMac>());
    // The last letter is two bytes of UTF-8, so the test also shows that a character outside ASCII
    // survives the RTF.
    const std::string base64 = OXMToolsCreateBase64TextData({plainRun("caf\xc3\xa9")});
    const std::optional<platform::Bytes> rtf = platform::dataWithBase64String(base64);
    ASSERT_TRUE(rtf.has_value());
    EXPECT_EQ(std::string(rtf->begin(), rtf->begin() + 6), "{\\rtf1");
    const OXMTextRunList back = OXMToolsConvertBase64TextDataToString(base64);
    // Both conversions are done and their results are held by value, so the checks below no longer
    // need the shared object.
    COXMTools::destroyTool();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].at("CDATA"), "caf\xc3\xa9");
    EXPECT_EQ(back[0].at("fontSize"), "12.00");
}

TEST(TextRunSteps, RunsBecomeStretchesWithTheStandardFont)
{
    OXMTextRun run = plainRun("x");
    run["fontFamily"] = "";
    // A size of zero is not usable as it stands; the stretch must get a positive size instead.
    run["fontSize"] = "0";
    const OXMRichText text = OXMRichTextFromTextRuns({run});
    ASSERT_EQ(text.size(), 1u);
    ASSERT_TRUE(text[0].font.has_value());
    EXPECT_EQ(text[0].font->family, OXMStandardFont(0).family);
    EXPECT_GT(text[0].font->pointSize, 0);
    EXPECT_FALSE(text[0].underline);
    ASSERT_TRUE(text[0].foregroundColor.has_value());
    EXPECT_EQ(text[0].foregroundColor->convertToRGB(), "#000000");
}

// A family that is not installed here keeps its name, so a file read and written again does not
// rename its fonts.
TEST(TextRunSteps, AFamilyThatIsNotInstalledKeepsItsName)
{
    OXMTextRun run = plainRun("x");
    run["fontFamily"] = "No Such Family 12345";
    const OXMRichText text = OXMRichTextFromTextRuns({run});
    ASSERT_EQ(text.size(), 1u);
    ASSERT_TRUE(text[0].font.has_value());
    EXPECT_EQ(text[0].font->family, "No Such Family 12345");
    // Goes back without RTF in between, so the name is checked for the two conversion steps alone.
    const OXMTextRunList back = OXMTextRunsFromRichText(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].at("fontFamily"), "No Such Family 12345");
}

// Rich text whose RTF would be longer than the application reads gives no text: text whose characters alone are
// longer is refused before anything is written, text whose escapes make it longer once it is written.
TEST(RichTextLimitTest, TextLongerThanTheApplicationReadsIsRefused)
{
    const OXMRTFCodec platformCodec = OXMPlatformRTFCodec();
    int writes = 0;
    OXMRTFCodec codec = platformCodec;
    // Counts the calls and passes the text on to the platform's codec, so the count shows whether
    // a refusal came before or after writing. The lambda refers to local variables and must not
    // outlive this test.
    codec.write = [&](OXMRichText text) {
        ++writes;
        return platformCodec.write(std::move(text));
    };
    const std::size_t limit = platform::kMaximumRTFSize;
    // Neither run is longer than the limit by itself. With an even limit they hold limit + 1
    // characters together, so the lengths have to be added up over the runs.
    EXPECT_EQ(OXMBase64RichTextFromTextRuns(
                  {plainRun(std::string(limit / 2, 'a')), plainRun(std::string(limit / 2 + 1, 'b'))}, codec),
        "");
    EXPECT_EQ(writes, 0);
    // Every backslash is written as two.
    EXPECT_EQ(OXMBase64RichTextFromTextRuns({plainRun(std::string(limit / 2 + 1, '\\'))}, codec), "");
    // The text had only limit / 2 + 1 characters, so it passed the first check and was written
    // once. Doubled, its backslashes exceed the limit and the result is dropped.
    EXPECT_EQ(writes, 1);
    // The counterpart to the refusals: 1000 backslashes become 2000 characters and are accepted,
    // so escapes alone are no reason to refuse.
    EXPECT_FALSE(OXMBase64RichTextFromTextRuns({plainRun(std::string(1000, '\\'))}, codec).empty());
}

} // namespace
