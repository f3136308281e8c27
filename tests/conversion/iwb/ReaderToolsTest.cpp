/*
 * Pins down the small functions the IWB reader is built on: colours and opacities, transform
 * terms, fitting a picture, kept attributes and the reading of XML into a tree. The value
 * functions are checked mainly by tables of input text and exact output text, since digits, letter
 * case and trailing blanks all end up in the native document. The XML tests go through parse,
 * which runs the streamed reader on a string, and nested builds the deep documents for the limits.
 * The tests share no state, so their order does not matter.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "conversion/iwb/CFFAttributes.h"
#include "conversion/iwb/CFFContentReader.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/testkit/CaseNames.h"

namespace {

namespace pt = boost::property_tree;

// Colour values as SVG Tiny 1.2 writes them, and what the reader makes of them.
struct ReadColorCase {
    // The attribute's value as written, including blanks around it.
    const char* text;
    CFFColor::Kind kind;
    // Six hex digits without "#", and empty for every kind but RGB. Letters from a hex form keep
    // their case, while computed ones are upper case.
    const char* digits;
};

class ReadColorTest : public ::testing::TestWithParam<ReadColorCase> {};

// Kind and digits are checked together, so a value that is refused must not leave half-read digits
// behind.
TEST_P(ReadColorTest, ReadsEveryFormOfSvgTiny)
{
    const CFFColor color = CFFTools::readColor(GetParam().text);
    EXPECT_EQ(color.kind, GetParam().kind);
    EXPECT_EQ(color.digits, GetParam().digits);
}

using Kind = CFFColor::Kind;

// Three digits are doubled one by one, so "#F0a" gives "FF00aa". 12.5% of 255 is 31.875, rounded
// to 32, hex 20. Names and keywords are matched without regard to case, as "Fuchsia" and "NONE"
// show. Blanks are accepted around the components but not between "rgb" and its parenthesis. An
// empty value, blanks and "inherit" count as Missing, which is a different kind from Unreadable
// and from an explicit "none".
INSTANTIATE_TEST_SUITE_P(Colours, ReadColorTest,
    ::testing::Values(ReadColorCase {"#aa66CC", Kind::RGB, "aa66CC"}, ReadColorCase {"#F0a", Kind::RGB, "FF00aa"},
        ReadColorCase {"rgb(242,242,242)", Kind::RGB, "F2F2F2"},
        ReadColorCase {"rgb( 0 , 128 ,255 )", Kind::RGB, "0080FF"}, ReadColorCase {"RGB(1,2,3)", Kind::RGB, "010203"},
        // Percentages: 50% is 127.5, rounded; both forms are clamped to 0..255.
        ReadColorCase {"rgb(100%, 50%, 0%)", Kind::RGB, "FF8000"},
        ReadColorCase {"rgb(12.5%,0%,0%)", Kind::RGB, "200000"}, ReadColorCase {"rgb(300,-5,+7)", Kind::RGB, "FF0007"},
        ReadColorCase {"rgb(150%,-20%,0%)", Kind::RGB, "FF0000"}, ReadColorCase {"  #000000 ", Kind::RGB, "000000"},
        ReadColorCase {"green", Kind::RGB, "008000"}, ReadColorCase {"Fuchsia", Kind::RGB, "FF00FF"},
        ReadColorCase {"aqua", Kind::RGB, "00FFFF"}, ReadColorCase {"silver", Kind::RGB, "C0C0C0"},
        ReadColorCase {"none", Kind::None, ""}, ReadColorCase {"currentColor", Kind::CurrentColor, ""},
        ReadColorCase {"", Kind::Missing, ""}, ReadColorCase {" ", Kind::Missing, ""},
        ReadColorCase {"inherit", Kind::Missing, ""},
        // Bad forms: wrong digit counts, mixed or missing components, functions and names SVG Tiny lacks.
        ReadColorCase {"#12345", Kind::Unreadable, ""}, ReadColorCase {"#12345G", Kind::Unreadable, ""},
        ReadColorCase {"#1234567", Kind::Unreadable, ""}, ReadColorCase {"#", Kind::Unreadable, ""},
        ReadColorCase {"rgb(1,2)", Kind::Unreadable, ""}, ReadColorCase {"rgb(1,2,3,4)", Kind::Unreadable, ""},
        ReadColorCase {"rgb(10%,20,30)", Kind::Unreadable, ""}, ReadColorCase {"rgb(1.5,2,3)", Kind::Unreadable, ""},
        ReadColorCase {"rgb(a,b,c)", Kind::Unreadable, ""}, ReadColorCase {"rgb(1,,3)", Kind::Unreadable, ""},
        ReadColorCase {"rgb (1,2,3)", Kind::Unreadable, ""}, ReadColorCase {"rgb(1,2,3", Kind::Unreadable, ""},
        ReadColorCase {"rgba(1,2,3,0.5)", Kind::Unreadable, ""},
        ReadColorCase {"hsl(120,100%,50%)", Kind::Unreadable, ""}, ReadColorCase {"orange", Kind::Unreadable, ""},
        ReadColorCase {"NONE", Kind::None, ""}, ReadColorCase {"currentcolor", Kind::CurrentColor, ""}),
    [](const auto& info) { return testkit::caseName(info.index, info.param.text); });

// The second argument is the element's own "color" value, used only when the first one is
// currentColor.
TEST(ReaderToolsTest, CurrentColorTakesTheElementsColour)
{
    EXPECT_EQ(CFFTools::readColor("currentColor", "rgb(0,0,255)").digits, "0000FF");
    EXPECT_EQ(CFFTools::readColor("currentColor", "navy").kind, Kind::RGB);
    // Without a readable "color" the initial black.
    EXPECT_EQ(CFFTools::readColor("currentColor", "").digits, "000000");
    // A colour that refers to itself ends in black and is not looked up again.
    EXPECT_EQ(CFFTools::readColor("currentColor", "currentColor").digits, "000000");
    // A colour that stands on its own ignores the second argument.
    EXPECT_EQ(CFFTools::readColor("red", "blue").digits, "FF0000");
}

// One row feeds three conversions, which shows where they treat the same colour differently.
struct ColorCase {
    const char* color;
    // A number as text. It scales to alpha 0..255 and is rounded: 0.5 gives 127.5 and so 80 in
    // hex, 0.4 gives 102 and so 66.
    const char* opacity;
    // "#", two alpha digits in lower case, then the colour's digits. No colour gives "#00000000",
    // fully transparent black, not a word.
    const char* stroke; // convertARGBColor
    // As for the stroke when there is a colour, otherwise the word "none".
    const char* fill; // convertFillColor
    // Takes no opacity, so no alpha digits appear; without a readable colour it is "none".
    const char* rgb; // convertRGBColor
};

class ARGBColorTest : public ::testing::TestWithParam<ColorCase> {};

// The same colour and opacity go to stroke and fill, so any difference between the two results
// comes from the conversion itself.
TEST_P(ARGBColorTest, JoinsColourAndClampedOpacity)
{
    EXPECT_EQ(CFFTools::convertARGBColor(GetParam().color, GetParam().opacity), GetParam().stroke);
    EXPECT_EQ(CFFTools::convertFillColor(GetParam().color, GetParam().opacity), GetParam().fill);
    EXPECT_EQ(CFFTools::convertRGBColor(GetParam().color), GetParam().rgb);
}

// "nan" ends up as alpha 00, like a negative opacity. An unreadable stroke loses only its colour:
// "#12345G" at 0.5 becomes black with alpha 80. currentColor is converted here without an element
// colour, which makes it black for the stroke, the fill and the plain colour alike.
INSTANTIATE_TEST_SUITE_P(Colours, ARGBColorTest,
    ::testing::Values(ColorCase {"#FFFF00", "1.00", "#ffFFFF00", "#ffFFFF00", "#FFFF00"},
        ColorCase {"#FFFF00", "0.5", "#80FFFF00", "#80FFFF00", "#FFFF00"},
        ColorCase {"#000000", "0", "#00000000", "#00000000", "#000000"},
        ColorCase {"rgb(242,242,242)", "1", "#ffF2F2F2", "#ffF2F2F2", "#F2F2F2"},
        ColorCase {"green", "0.4", "#66008000", "#66008000", "#008000"},
        // Opacities outside 0..1 are clamped, so alpha never has three digits.
        ColorCase {"#FF0000", "2", "#ffFF0000", "#ffFF0000", "#FF0000"},
        ColorCase {"#FF0000", "-1", "#00FF0000", "#00FF0000", "#FF0000"},
        ColorCase {"#FF0000", "nan", "#00FF0000", "#00FF0000", "#FF0000"},
        ColorCase {"#F0a", "1", "#ffFF00aa", "#ffFF00aa", "#FF00aa"},
        // No stroke and no fill; an unreadable stroke is drawn black, an unreadable fill not at all.
        ColorCase {"none", "1", "#00000000", "none", "none"}, ColorCase {"", "1", "#00000000", "none", "none"},
        ColorCase {"orange", "1", "#ff000000", "none", "none"},
        ColorCase {"#12345G", "0.5", "#80000000", "none", "none"},
        ColorCase {"currentColor", "1", "#ff000000", "#ff000000", "#000000"}),
    [](const auto& info) { return testkit::caseName(info.index, info.param.color, info.param.opacity); });

// Text that is no number raises for a stroke, unlike "nan" in the table above, which is read as a
// number.
TEST(ReaderToolsTest, ColourWithoutNumericOpacityRaises)
{
    EXPECT_THROW(CFFTools::convertARGBColor("#000000", ""), std::invalid_argument);
    EXPECT_THROW(CFFTools::convertARGBColor("#000000", "half"), std::invalid_argument);
    // A fill without colour needs no opacity.
    EXPECT_EQ(CFFTools::convertFillColor("none", "x"), "none");
    // The missing colour decides the result first, so the unusable opacity "x" does not raise.
    EXPECT_EQ(CFFTools::convertFillColor("", "x"), "none");
}

// Both functions return maps whose keys depend on the input, so a caller has to check which keys
// are there before using them.
TEST(ReaderToolsTest, TranslateAndRotateTerms)
{
    // Without a translate term the keys are "x" and "y"; with one, even an empty one, they are
    // "tx" and "ty".
    EXPECT_EQ(CFFTools::translate(""), (OXMNumberMap {{"x", 0}, {"y", 0}}));
    EXPECT_EQ(CFFTools::translate("scale(2)"), (OXMNumberMap {{"x", 0}, {"y", 0}}));
    // Only the translate term is taken from a list of several; a missing second number counts as
    // 0.
    EXPECT_EQ(CFFTools::translate("translate(10,20) rotate(30)"), (OXMNumberMap {{"tx", 10}, {"ty", 20}}));
    EXPECT_EQ(CFFTools::translate("translate(5)"), (OXMNumberMap {{"tx", 5}, {"ty", 0}}));
    // The blank splits the term.
    EXPECT_EQ(CFFTools::translate("translate(10 20)"), (OXMNumberMap {{"tx", 10}, {"ty", 0}}));
    EXPECT_EQ(CFFTools::translate("translate"), (OXMNumberMap {{"tx", 0}, {"ty", 0}}));

    EXPECT_EQ(CFFTools::rotate("rotate(45)"), (OXMNumberMap {{"angle", 45}, {"cx", 0}, {"cy", 0}}));
    // With a centre given, only the angle is returned. The keys "cx" and "cy", both 0, appear only
    // when the term has no centre of its own.
    EXPECT_EQ(CFFTools::rotate("rotate(45,1,2)"), (OXMNumberMap {{"angle", 45}}));
    // Blanks split this term too: what is left is the angle 30, and the centre 100 50 is lost.
    EXPECT_EQ(CFFTools::rotate("rotate(30 100 50)"), (OXMNumberMap {{"angle", 30}, {"cx", 0}, {"cy", 0}}));
    EXPECT_EQ(CFFTools::rotate("rotate"), (OXMNumberMap {{"angle", 0}, {"cx", 0}, {"cy", 0}}));
    EXPECT_EQ(CFFTools::convertTransformToRotate(""), "rotate(0.000000)");
    // The centre is dropped and the angle written with six decimals. A transform without rotation
    // becomes a rotation by 0, not an empty text.
    EXPECT_EQ(CFFTools::convertTransformToRotate("rotate(45,10,10)"), "rotate(45.000000)");
    EXPECT_EQ(CFFTools::convertTransformToRotate("translate(3,4)"), "rotate(0.000000)");
}

// A box and the place its origin should move to, all as attribute texts.
struct BoxCase {
    const char* transform;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
    // Six-decimal text, even where the origin does not move.
    const char* movedX;
    const char* movedY;
};

class BoxTranslateTest : public ::testing::TestWithParam<BoxCase> {};

// The box itself is not turned: its centre is transformed, and the origin moves by as much as the
// centre did. Width and height come back exactly as they were passed.
TEST_P(BoxTranslateTest, MovesOriginByCentreShift)
{
    const BoxCase& c = GetParam();
    const OXMAttrMap moved = CFFTools::convertTransformToTranslate(c.transform, c.x, c.y, c.width, c.height);
    EXPECT_EQ(moved.at("x"), c.movedX);
    EXPECT_EQ(moved.at("y"), c.movedY);
    EXPECT_EQ(moved.at("width"), c.width);
    EXPECT_EQ(moved.at("height"), c.height);
}

// For "rotate(90)" the centre (5,5) turns about the origin to (-5,5), a shift of (-10,0), and so x
// becomes -10. Turning about (5,5), the box's own centre, moves nothing. An angle of 1e-17 is too
// small to change the numbers. Texts that are no numbers, such as "abc" or an empty one, count as
// 0 here and do not raise.
INSTANTIATE_TEST_SUITE_P(Boxes, BoxTranslateTest,
    ::testing::Values(BoxCase {"translate(10,20)", "1", "2", "5", "6", "11.000000", "22.000000"},
        BoxCase {"rotate(90)", "0", "0", "10", "10", "-10.000000", "0.000000"},
        BoxCase {"rotate(90,5,5)", "0", "0", "10", "10", "0.000000", "0.000000"},
        BoxCase {"rotate(1e-17)", "3", "4", "10", "10", "3.000000", "4.000000"},
        BoxCase {"", "abc", "", "", "", "0.000000", "0.000000"}),
    [](const auto& info) { return testkit::caseName(info.index, info.param.transform); });

TEST(ReaderToolsTest, PointListMovesEveryPair)
{
    // The points are shifted together, not turned one by one: the centre of their bounds (5,0)
    // goes to (0,5), so every point moves by (-5,5). Each pair is followed by a blank, the last
    // one too.
    EXPECT_EQ(CFFTools::convertTransformToTranslate("rotate(90)", "0,0 10,0"), "-5.000000,5.000000 5.000000,5.000000 ");
    EXPECT_EQ(CFFTools::convertTransformToTranslate("translate(5,5)", "0,0 10,0 10,10"),
        "5.000000,5.000000 15.000000,5.000000 15.000000,15.000000 ");
    // Two blanks leave an empty field, which is dropped; so is a pair of three parts.
    EXPECT_EQ(CFFTools::convertTransformToTranslate("", "1,2  3,4 1,2,3"), "1.000000,2.000000 3.000000,4.000000 ");
    // A pair with an empty number raises, whereas an empty field or a pair with too many parts is
    // passed over.
    EXPECT_THROW(CFFTools::convertTransformToTranslate("", ",5"), std::invalid_argument);
}

// Without a shift each number comes out as the six-decimal text of the double read from it; texts already in
// that form come out unchanged, the others rewritten, whatever road the conversion takes.
TEST(ReaderToolsTest, UnmovedPointListKeepsEveryNumberInSixDecimalForm)
{
    // Negative zero loses its sign, and signs and leading zeros that are not needed go. Near 1e10
    // neighbouring doubles are about 0.0000019 apart, so 9999999999.999999 comes out ending in 8,
    // while the nine-digit number above it survives unchanged.
    const struct {
        const char* points;
        const char* written;
    } cases[] = {
        {"416.818062,186.863962 -0.000001,0.000000", "416.818062,186.863962 -0.000001,0.000000 "},
        {"999999999.999999,-999999999.999999", "999999999.999999,-999999999.999999 "},
        {"-0.000000,0.000000", "0.000000,0.000000 "},
        {"007.250000,+1.500000", "7.250000,1.500000 "},
        {"1.2345675,2.0000004", "1.234568,2.000000 "},
        {"9999999999.999999,1.50", "9999999999.999998,1.500000 "},
        {"1.5e1,.500000", "15.000000,0.500000 "},
        {"2.000000,3.000000", "2.000000,3.000000 "},
    };
    for (const auto& c : cases) {
        // Three ways to write no shift: no transform, zero terms with a centre, and a bare zero
        // rotation. All must give the same text.
        for (const char* transform : {"", "translate(0,0) rotate(0.000000,5,5)", "rotate(0)"}) {
            EXPECT_EQ(CFFTools::convertTransformToTranslate(transform, c.points), c.written)
                << c.points << " " << transform;
        }
    }
    // Numbers already in six-decimal form must still be rewritten once there is a shift, here in x
    // alone.
    EXPECT_EQ(CFFTools::convertTransformToTranslate("translate(1,0)", "2.000000,3.000000"), "3.000000,3.000000 ");
    // A well-formed first number must not keep the bad second one from being noticed.
    EXPECT_THROW(CFFTools::convertTransformToTranslate("", "1.000000,x"), std::invalid_argument);
}

// The smaller of the two ratios decides the scale. For 400 x 300 in 1280 x 800 they are 3.2 and
// 2.667, so the height fills the page and the width becomes 1066.67. Half the remaining 213.33 is
// 106.67, of which the result keeps the whole number 106.
TEST(ReaderToolsTest, ScaledToFitCentresThePicture)
{
    OXMAttrMap rect;
    ASSERT_TRUE(CFFTools::calculateScaledToFitRect("1280", "800", "400", "300", rect));
    EXPECT_EQ(rect, (OXMAttrMap {{"x", "106.000000"}, {"y", "0"}, {"width", "1066.666667"}, {"height", "800.000000"}}));
    // Here the width decides with a ratio of 2, leaving (1280 - 600) / 2 = 340 above the picture.
    // The side that fits exactly is written "0" without decimals. The same map is used again, so
    // all four values have to be replaced.
    ASSERT_TRUE(CFFTools::calculateScaledToFitRect("800", "1280", "400", "300", rect));
    EXPECT_EQ(rect, (OXMAttrMap {{"x", "0"}, {"y", "340.000000"}, {"width", "800.000000"}, {"height", "600.000000"}}));
    // A zero size has no fitted box: nothing is divided by zero.
    OXMAttrMap untouched {{"x", "keep"}};
    EXPECT_FALSE(CFFTools::calculateScaledToFitRect("0", "800", "400", "300", untouched));
    // An empty size is treated like zero. A false result leaves the map as it was, so callers must
    // check it before reading the box.
    EXPECT_FALSE(CFFTools::calculateScaledToFitRect("1280", "800", "400", "", untouched));
    EXPECT_EQ(untouched, (OXMAttrMap {{"x", "keep"}}));
}

// Errors of the reader pass through to the caller, which the tests on refused documents rely on.
pt::ptree parse(const std::string& text)
{
    pt::ptree tree;
    std::istringstream stream(text);
    CFFReadContentXML(stream, tree);
    return tree;
}

// The attributes a reader keeps: every value found by its name whatever its length or place, an empty value
// told from a missing one, the first of a repeated name found, and an erased name gone with the others kept;
// alike with memory of their own and in an import's store (a long set keeps memory of its own there too). A copy
// and a moved set stay readable after the store and the original are gone.
TEST(ReaderToolsTest, KeptAttributesFindEveryValueByName)
{
    // 70000 does not fit into 16 bits, so a length cut down to that size would give a wrong value.
    // The set with 200 characters covers the short case.
    for (const std::size_t pointsLength : {std::size_t {70000}, std::size_t {200}}) {
        for (const bool inStore : {false, true}) {
            SCOPED_TRACE(std::to_string(pointsLength) + (inStore ? " in the store" : " on their own"));
            const std::string points(pointsLength, '7');
            // The pairs are only views; points has to stay alive until the attributes have been
            // built from them. "id" comes twice, and the later "second" must not win.
            const std::vector<std::pair<std::string_view, std::string_view>> read {{"id", "annotation.1"},
                {"points", points}, {"stroke", ""}, {"id", "second"}, {"transform", "translate(1,2)"}};
            auto store = inStore ? std::make_shared<CFFImportStore>() : nullptr;
            auto attributes = std::make_unique<CFFAttributes>(read, store);
            // Worked out from the limit itself, so the test still holds if kLargestKept is
            // changed.
            EXPECT_EQ(attributes->store() != nullptr, inStore && pointsLength < CFFImportStore::kLargestKept);
            EXPECT_EQ(attributes->get("id"), "annotation.1");
            EXPECT_EQ(attributes->get("points"), points);
            EXPECT_EQ(attributes->get("transform"), "translate(1,2)");
            EXPECT_TRUE(attributes->contains("stroke"));
            std::string_view value;
            // An empty value is present for contains but not for findNonEmpty.
            EXPECT_FALSE(attributes->findNonEmpty("stroke", value));
            EXPECT_FALSE(attributes->contains("fill"));
            // "i" is the beginning of "id", so a comparison that stops at the shorter name would
            // find it.
            EXPECT_FALSE(attributes->contains("i"));
            // get answers a missing name with an empty text, just as it does an empty value; only
            // contains tells the two apart.
            EXPECT_EQ(attributes->get("fill"), "");

            // The erased value lies between others and is by far the longest, so values before and
            // behind it are checked afterwards.
            attributes->erase("points");
            EXPECT_FALSE(attributes->contains("points"));
            EXPECT_EQ(attributes->get("id"), "annotation.1");
            EXPECT_EQ(attributes->get("transform"), "translate(1,2)");
            EXPECT_TRUE(attributes->contains("stroke"));

            // The copy is made before the move, while the original still holds its values.
            const CFFAttributes copy = *attributes;
            CFFAttributes moved = std::move(*attributes);
            attributes.reset();
            // After this line the test holds no reference to the store, so the moved set has to
            // keep alive whatever its values lie in.
            store.reset();
            // A copy does not join the store, even when its original was in one.
            EXPECT_EQ(copy.store(), nullptr);
            for (const CFFAttributes* kept : {&copy, static_cast<const CFFAttributes*>(&moved)}) {
                EXPECT_EQ(kept->get("id"), "annotation.1");
                EXPECT_EQ(kept->get("transform"), "translate(1,2)");
                EXPECT_FALSE(kept->contains("points"));
            }
            // Clearing is tried on the moved set last, after both sets have been read.
            moved.clear();
            EXPECT_TRUE(moved.empty());
            EXPECT_FALSE(moved.contains("id"));
        }
    }
}

TEST(ReaderToolsTest, ContentKeepsTextPiecesInDocumentOrder)
{
    const pt::ptree tree = parse("<a>one<b>x</b><![CDATA[<two> & ]]>&amp;three</a>");
    const pt::ptree& a = tree.get_child("a");
    // The child's "x" is left out and splits the text around it. The CDATA section stays a piece
    // of its own with its markup characters as text, while "&amp;" is resolved within the run it
    // belongs to.
    EXPECT_EQ(CFFTools::ownTextPieces(a), (std::vector<std::string> {"one", "<two> & ", "&three"}));
    EXPECT_EQ(CFFTools::ownText(a.get_child("b")), "x");
    EXPECT_TRUE(CFFTools::isLayoutWhitespace("\n  \t"));
    // Blanks alone are content, since they may separate words; with line breaks and tabs, as
    // above, they count as indentation.
    EXPECT_FALSE(CFFTools::isLayoutWhitespace("  "));
    EXPECT_FALSE(CFFTools::isLayoutWhitespace("a\n"));
}

// The streamed reading builds the tree that the property-tree library's reader builds from the whole text: every
// text run between markup, CDATA sections on their own (also empty ones), comments, line breaks as written,
// attributes with their tabs and line breaks, processing instructions skipped.
TEST(ReaderToolsTest, ContentTreeIsThePropertyTreeReadersTree)
{
    // Mixes both kinds of line break, a blank written as a character reference, adjacent and empty
    // CDATA sections and an empty comment, each a place where two readers could easily differ.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!-- top -->\r\n<iwb a=\"1\" b='x&amp;y\tz\nw'>\r\n  "
        "<e>  lead\r\n tail  <![CDATA[ c1 ]]><![CDATA[]]>  <f/>&#32;<?pi data?>after&lt;</e>\n"
        "<g>&#32;</g><h> \t </h><i><!--c--> <![CDATA[  ]]> x <!----></i>text<j/></iwb>\n<!-- end -->";
    pt::ptree expected;
    std::istringstream whole(text);
    // no_concat_text keeps every text run as a node of its own; by default the library would join
    // them into the element's data and their order among the children would be lost.
    pt::read_xml(whole, expected, pt::xml_parser::no_concat_text);
    EXPECT_EQ(parse(text), expected);
}

// The inner text adds no level, so depth is exactly the number of elements inside one another.
// With depth 0 only the inner text is returned.
std::string nested(const std::string& name, std::size_t depth, const std::string& inner = "x")
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += "<" + name + ">";
    }
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) {
        text += "</" + name + ">";
    }
    return text;
}

TEST(ReaderToolsTest, DeepNestingIsRefusedBeforeParsing)
{
    // The limit itself is still accepted; one level more is refused.
    EXPECT_NO_THROW(parse(nested("e", kCFFMaximumXMLDepth)));
    EXPECT_THROW(parse(nested("e", kCFFMaximumXMLDepth + 1)), std::runtime_error);
    // A very deep file fails cleanly instead of exhausting the parser's stack.
    EXPECT_THROW(parse(nested("e", 200000)), std::runtime_error);
    // Self-closing tags, comments, CDATA and quoted ">" do not count as levels.
    std::string flat = "<r>";
    // The real depth is two. Counting the unclosed "<c>" and "<d>" as start tags would add 2000
    // levels.
    for (int i = 0; i < 1000; ++i) {
        flat += "<e a=\"x>\"/><!-- <c> --><![CDATA[<d>]]>";
    }
    EXPECT_NO_THROW(parse(flat + "</r>"));
    // Refused by the well-formedness check before the tree is read.
    EXPECT_THROW(parse("<r><unclosed"), std::runtime_error);
    // XML allows a bare ">" in an attribute value, as used above, but not a bare "<".
    EXPECT_THROW(parse("<r><e a=\"<x>\"/></r>"), std::runtime_error);
}

TEST(ReaderToolsTest, SpanNestingDepthCountsSpansOnly)
{
    const pt::ptree tree = parse("<t>" + nested("svg:tspan", 5) + "<svg:tbreak/></t>");
    // The break element inside the innermost span is no span and adds nothing.
    EXPECT_EQ(CFFTools::spanNestingDepth(tree.get_child("t")), 5u);
    // Other elements are passed through without being counted: x and y lie around and between the
    // spans, and the depth is still 2.
    EXPECT_EQ(
        CFFTools::spanNestingDepth(parse("<t><x><svg:tspan><y><svg:tspan/></y></svg:tspan></x></t>").get_child("t")),
        2u);
    EXPECT_EQ(CFFTools::spanNestingDepth(parse("<t><x/></t>").get_child("t")), 0u);
}

} // namespace
