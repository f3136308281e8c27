/*
 * Checks the small text and geometry conversions behind the IWB writer, and the XML text the
 * content writer makes. The conversions are called directly with literal values, including
 * malformed ones, where the kind of exception is part of the expectation. The content writer is
 * tested in two ways: by reading its text back with the import's own reader, and by comparing it
 * character for character.
 */
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "conversion/iwb/CFFContentReader.h"
#include "conversion/iwb/CFFContentWriter.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/iwb/CFFWriterTools.h"

namespace {

namespace pt = boost::property_tree;

TEST(WriterToolsTest, PointListsAndAngles)
{
    EXPECT_EQ(CFFWriterTools::convertPointForCFF("1,2"), "1,2");
    // Commas stay inside a pair and blanks go between pairs. A trailing comma, as in the next
    // case, adds no further point.
    EXPECT_EQ(CFFWriterTools::convertPointForCFF("1,2,3,4,5,6"), "1,2 3,4 5,6");
    EXPECT_EQ(CFFWriterTools::convertPointForCFF("1,2,3,4,"), "1,2 3,4");
    // No transform means no turn, but a native transform other than rotate(...) is an error. The
    // IWB side is more lenient: a transform without a rotation gives 0, and of the three numbers
    // in rotate only the first, the angle, is taken.
    EXPECT_EQ(CFFWriterTools::rotateFromZAM(""), 0.0);
    EXPECT_EQ(CFFWriterTools::rotateFromZAM("rotate(-45)"), -45.0);
    EXPECT_EQ(CFFWriterTools::rotateFromZAM("rotate(30.5)"), 30.5);
    EXPECT_THROW(CFFWriterTools::rotateFromZAM("matrix(1,0,0,1,0,0)"), std::invalid_argument);
    EXPECT_EQ(CFFWriterTools::rotateFromCFF("translate(0,0)"), 0.0);
    EXPECT_EQ(CFFWriterTools::rotateFromCFF("translate(0,0) rotate(30.000000,15.000000,5.000000)"), 30.0);
    // One full turn is taken off only when the sum exceeds 360: 370 becomes 10 and 500 becomes
    // 140, while exactly 360 stays as it is.
    EXPECT_EQ(CFFWriterTools::sumAngles(30, 340), 10.0);
    EXPECT_EQ(CFFWriterTools::sumAngles(180, 180), 360.0);
    EXPECT_EQ(CFFWriterTools::sumAngles(200, 300), 140.0);
    EXPECT_EQ(CFFWriterTools::convertPathStringFromZAM(".\\images\\a.png"), "./images/a.png");
}

TEST(WriterToolsTest, TransformsAndGroupTurns)
{
    OXMNumberMap box {{"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}};
    // The turn is about the middle of the box: 10 + 100/2 = 60 and 20 + 50/2 = 45. With an empty
    // box, as below, the middle is 0,0.
    EXPECT_EQ(CFFWriterTools::convertTransformFromZAM("rotate(30)", box),
        "translate(0,0) rotate(30.000000,60.000000,45.000000)");
    OXMNumberMap empty;
    EXPECT_EQ(CFFWriterTools::convertTransformFromZAM("", empty), "translate(0,0) rotate(0.000000,0.000000,0.000000)");

    OXMAttrMap center {{"x", "15.000000"}, {"y", "5.000000"}};
    OXMNumberMap member {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
    // The member's middle 5,5 lies 10 left of the centre 15,5. A turn by 90 degrees, with y
    // pointing down, puts it 10 above, at 15,-5, so the corner moves to 10,-10. Width and height
    // stay unturned.
    const OXMNumberMap turned = CFFWriterTools::rotateRect(90, center, member);
    EXPECT_NEAR(turned.at("x"), 10.0, 1e-9);
    EXPECT_NEAR(turned.at("y"), -10.0, 1e-9);
    EXPECT_EQ(turned.at("width"), 10.0);
    // Even a turn by 0 rewrites the numbers with six decimals and leaves a blank after the last
    // point.
    EXPECT_EQ(CFFWriterTools::rotatePoints(0, center, "1,2 3,4"), "1.000000,2.000000 3.000000,4.000000 ");
    OXMAttrMap noCenter;
    EXPECT_THROW(CFFWriterTools::rotatePoints(90, noCenter, "1,2"), std::invalid_argument);
}

TEST(WriterToolsTest, IntegerWidthsRoundAwayFromZeroAndRefuseWhatHasNoInteger)
{
    EXPECT_EQ(CFFWriterTools::convertIntFromDouble("10"), "10");
    EXPECT_EQ(CFFWriterTools::convertIntFromDouble("0.5"), "1");
    EXPECT_EQ(CFFWriterTools::convertIntFromDouble("2.5"), "3");
    EXPECT_EQ(CFFWriterTools::convertIntFromDouble("-2.5"), "-3");
    EXPECT_EQ(CFFWriterTools::convertIntFromDouble("7.49"), "7");
    EXPECT_EQ(CFFWriterTools::convertIntFromDouble("2147483647"), "2147483647");
    EXPECT_THROW(CFFWriterTools::convertIntFromDouble(""), std::invalid_argument);
    EXPECT_THROW(CFFWriterTools::convertIntFromDouble("wide"), std::invalid_argument);
    // Text that is a number but fits no int is out_of_range, as opposed to the invalid_argument
    // for text that is no number. The last two values lie one beyond each end of the 32-bit range.
    for (const char* text : {"inf", "-inf", "nan", "1e400", "2147483648", "-2147483649"}) {
        EXPECT_THROW(CFFWriterTools::convertIntFromDouble(text), std::out_of_range) << text;
    }
}

// The content writer's text read back by the import's XML reading.
std::string readBack(const std::string& text)
{
    // The attribute with a quote, a line break and an ampersand is checked on each call, next to
    // the text the caller passes. The text goes into a child named CDATA, the key the writer turns
    // into a section.
    const std::string xml = CFFContentXMLText([&] {
        pt::ptree span;
        span.put("<xmlattr>.font-family", "A \"B\"\n&C");
        span.push_back({"CDATA", pt::ptree(text)});
        pt::ptree root;
        root.push_back({"svg:tspan", span});
        return root;
    }());
    std::istringstream stream(xml);
    pt::ptree tree;
    CFFReadContentXML(stream, tree);
    EXPECT_EQ(tree.get<std::string>("svg:tspan.<xmlattr>.font-family"), "A \"B\"\n&C");
    return CFFTools::ownText(tree.get_child("svg:tspan"));
}

TEST(ContentWriterTest, SpanTextsComeBackUnchanged)
{
    // A CDATA section cannot contain ]]>, the CDATA tags look like the tree's own key, and texts
    // made of blanks are easily lost by a trimming reader. The last one mixes a two-byte UTF-8
    // letter with white space.
    for (const std::string text : {"a&b<c>", "]]>", "x]]>y]]>", "</CDATA>x", "<CDATA>", "   ", " ", "\xC3\xA4 \n\t"}) {
        EXPECT_EQ(readBack(text), text);
    }
}

TEST(ContentWriterTest, DeclarationThenOneLineWithEntities)
{
    pt::ptree root;
    root.put("iwb.<xmlattr>.version", "1.0");
    root.put("iwb.empty", "");
    root.put("iwb.spaces", "  ");
    root.put("iwb.text", "a<b");
    // The first blank of a text made only of blanks is written as an entity, so that it is not
    // taken for mere layout. The only line break is the one after the declaration.
    EXPECT_EQ(CFFContentXMLText(root),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<iwb version=\"1.0\"><empty/>"
        "<spaces>&#32; </spaces><text>a&lt;b</text></iwb>");
}

} // namespace
