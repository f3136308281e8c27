/*
 * Converts small SVG pages whose content is path elements and checks which native element each
 * path becomes and with what attributes. A test hands path text to the fixture, which builds a
 * page, converts it through a ReaderTree and returns the shapes. Attributes are compared as exact
 * text, so six decimals and the letter case of colours count as results. The helper for a single
 * shape leaves that shape's element name and box in the fixture, where the next call overwrites
 * them.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "DZVTestSupport.h"
#include "conversion/dzv/CDZVShapeReaders.h"

namespace {

using namespace dzvtest;
using StringMap = CDZVPathReader::StringMap;

// Reads and converts one page with a converter behind the factory, so that copies can be queued.
class DZVShapeReadersTest : public DZVTest {
protected:
    // The shapes are returned through shared pointers, so they stay usable after the local tree
    // that made them is gone.
    std::vector<std::shared_ptr<CXMLShape>> convert(
        const std::string& defs, const std::string& content, const std::string& root = kRootAttributes)
    {
        ReaderTree tree({svgPage(defs, content, root)}, &m_converter);
        tree.convert();
        return tree.page(0).m_shapeList;
    }

    // A wrong number of shapes is reported but does not stop the helper; on an empty list the
    // at(0) that follows throws std::out_of_range. The cast throws std::bad_cast for a shape that
    // is no path reader, so this helper suits paths only.
    StringMap only(const std::string& content, const std::string& root = kRootAttributes)
    {
        const auto shapes = convert("", content, root);
        EXPECT_EQ(shapes.size(), 1U);
        m_name = shapes.at(0)->m_elementName;
        m_rect = dynamic_cast<CDZVPathReader&>(*shapes.at(0)).getRect();
        return shapes.at(0)->m_attrMap;
    }

    // One converter serves every convert call of a test, so its queue of files to copy grows from
    // call to call unless the test clears it.
    ProbeConverter m_converter;
    std::string m_name;
    StringMap m_rect;
};

const std::string kSquare = "M 0 0 L 20 0 L 20 20 L 0 20 Z";

TEST_F(DZVShapeReadersTest, PolylineScalesItsStrokeWithThePage)
{
    // 1920 by 1200 is 1.5 times 1280 by 800, so the stroke width 2 becomes 3. The points and the
    // box keep the numbers of the path.
    const auto attributes = only(pathElement("M 0 0 L 10 0 L 10 10", strokeStyle("rgb(0%,0%,0%)", "2")),
        R"(version="1" width="1920pt" height="1200pt")");
    EXPECT_EQ(m_name, "zam:polyline");
    EXPECT_EQ(attributes,
        (StringMap {{"points", "0.000000,0.000000,10.000000,0.000000,10.000000,10.000000"}, {"stroke", "#ff000000"},
            {"stroke-width", "3.000000"}, {"transform", "rotate(0.000000)"}, {"infinity", "0"}, {"isNative", "1"}}));
    EXPECT_EQ(
        m_rect, (StringMap {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "10.000000"}, {"height", "10.000000"}}));

    // 3 * 0.5 = 1.5 rounds away from zero.
    EXPECT_EQ(
        only(pathElement("M 0 0 L 10 0", strokeStyle("rgb(0%,0%,0%)", "3")), R"(version="1" width="640" height="400")")
            .at("stroke-width"),
        "2.000000");
}

TEST_F(DZVShapeReadersTest, FilledShapesAreOutlinedInTheirOwnColour)
{
    // With fill-rule nonzero the fill colour also becomes the outline and the width is a plain 1;
    // the blue stroke and its width of 7 are dropped.
    const auto filled = only(pathElement(kSquare,
        "fill-rule:nonzero;fill:rgb(100%,0%,0%);stroke:rgb(0%,0%,100%);"
        "stroke-width:7;stroke-linecap:round"));
    EXPECT_EQ(m_name, "zam:rectangle");
    EXPECT_EQ(filled,
        (StringMap {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "20.000000"}, {"height", "20.000000"},
            {"fill", "#FFff0000"}, {"rectangle-type", "square"}, {"stroke", "#FFff0000"}, {"stroke-width", "1"},
            {"stroke-linecap", "round"}, {"transform", "rotate(0.000000)"}, {"infinity", "0"}, {"isNative", "1"}}));

    // Without a fill-rule the fill colour is ignored, and the path's own stroke and width are kept
    // instead.
    const auto unfilled = only(pathElement(kSquare, "fill:rgb(100%,0%,0%);stroke:rgb(0%,0%,100%);stroke-width:7"));
    EXPECT_EQ(unfilled.at("fill"), "none");
    EXPECT_EQ(unfilled.at("stroke"), "#FF0000ff");
    EXPECT_EQ(unfilled.at("stroke-width"), "7.000000");
    EXPECT_EQ(unfilled.at("stroke-linecap"), "");
}

TEST_F(DZVShapeReadersTest, SquaresAndCirclesCompareTheirSixDecimalSides)
{
    // 20.0000004 is written as 20.000000, the same text as the other side, so the shape still
    // counts as a square.
    EXPECT_EQ(only(pathElement("M 0 0 L 20 0 L 20 20.0000004 L 0 20 Z", "fill:none")).at("rectangle-type"), "square");
    EXPECT_EQ(only(pathElement("M 0 0 L 20 0 L 20 20.5 L 0 20 Z", "fill:none")).at("rectangle-type"), "rectangle");

    // The box spans the control points, not just the drawn curve. The right-hand curve reaches
    // only x = (15 + 3*30 + 3*30 + 15) / 8 = 26.25, yet the width is 30 because the control points
    // lie at x = 0 and x = 30.
    const auto circle =
        only(pathElement("M 15 0 C 30 0 30 30 15 30 C 0 30 0 0 15 0 Z", filledStyle("rgb(0%,100%,0%)")));
    EXPECT_EQ(m_name, "zam:ellipse");
    EXPECT_EQ(circle.at("ellipse-type"), "circle");
    EXPECT_EQ(circle.at("width"), "30.000000");
    EXPECT_EQ(only(pathElement("M 0 0 C 40 0 40 30 0 30 Z", "fill:none")).at("ellipse-type"), "ellipse");
}

TEST_F(DZVShapeReadersTest, LineAndTriangle)
{
    // The closing Z adds no third point, so two points still make a line.
    const auto line = only(pathElement("M 1 2 L 3 4 Z", strokeStyle("rgb(0%,0%,0%)", "1")));
    EXPECT_EQ(m_name, "zam:line");
    EXPECT_EQ(line.at("x1"), "1.000000");
    EXPECT_EQ(line.at("y1"), "2.000000");
    EXPECT_EQ(line.at("x2"), "3.000000");
    EXPECT_EQ(line.at("y2"), "4.000000");
    EXPECT_EQ(line.at("isNative"), "1");

    // In SVG y grows downwards: the single corner at y = 0 lies above the base at y = 80, which
    // makes the triangle "upper".
    const auto triangle = only(pathElement("M 50 0 L 100 80 L 0 80 Z", filledStyle("rgb(0%,0%,100%)")));
    EXPECT_EQ(m_name, "zam:triangle");
    EXPECT_EQ(triangle.at("triangle-type"), "upper");
    EXPECT_EQ(triangle.count("isNative"), 0U);
    EXPECT_EQ(triangle.at("height"), "80.000000");
    EXPECT_EQ(only(pathElement("M 0 0 L 100 0 L 50 80 Z", "fill:none")).at("triangle-type"), "lower");
}

TEST_F(DZVShapeReadersTest, RotationIsWrittenApartFromTheBox)
{
    // This matrix sends (x, y) to (-y, x), a quarter turn. The turn goes into the transform
    // attribute, and width and height are not swapped.
    const auto rect = only(pathElement("M 0 0 L 20 0 L 20 10 L 0 10 Z", "fill:none", "matrix(0,1,-1,0,0,0)"));
    EXPECT_EQ(rect.at("transform"), "rotate(90.000000)");
    // The box stays upright and keeps its centre's image: centre (10, 5) goes to (-5, 10).
    EXPECT_EQ(rect.at("x"), "-15.000000");
    // The centre's image has y = 10, and half the height of 10 is taken off to get 5. In the same
    // way x is -5 less half of 20, which is -15.
    EXPECT_EQ(rect.at("y"), "5.000000");
    EXPECT_EQ(rect.at("width"), "20.000000");
    EXPECT_EQ(rect.at("height"), "10.000000");
}

TEST_F(DZVShapeReadersTest, PatternFillsBecomePictures)
{
    const std::string defs =
        R"(<image id="p1" width="40" height="30" xlink:href="pics/photo.png"/>)"
        R"x(<pattern id="pat" patternTransform="matrix(0,1,-1,0,0,0)"><use xlink:href="#p1"/></pattern>)x"
        R"(<image id="p2" width="40" height="30" xlink:href="plain.png"/>)";
    // The first fill reaches its picture through the pattern's use element and takes the rotation
    // from patternTransform; the second names the image directly and gets no rotation. An unknown
    // id raises no error: the shape keeps its place in the list, with an empty name and no
    // attributes.
    const auto shapes = convert(defs,
        pathElement("M 0 0 L 40 0 L 40 30 L 0 30 Z", "fill:url(#pat)") +
            pathElement("M 0 0 L 40 0 L 40 30 L 0 30 Z", "fill:url(#p2)") +
            pathElement("M 0 0 L 40 0 L 40 30 L 0 30 Z", "fill:url(#missing)"));
    ASSERT_EQ(shapes.size(), 3U);
    EXPECT_EQ(shapes[0]->m_elementName, "zam:image");
    EXPECT_EQ(shapes[0]->m_attrMap.at("image"), "./images/pics/photo.png");
    EXPECT_EQ(shapes[0]->m_attrMap.at("transform"), "rotate(90.000000)");
    EXPECT_EQ(shapes[0]->m_attrMap.at("infinity"), "0");
    EXPECT_EQ(shapes[1]->m_elementName, "zam:image");
    EXPECT_EQ(shapes[1]->m_attrMap.at("transform"), "rotate(0.000000)");
    EXPECT_EQ(shapes[1]->m_attrMap.at("width"), "40.000000");
    EXPECT_EQ(shapes[2]->m_elementName, "");
    EXPECT_TRUE(shapes[2]->m_attrMap.empty());
    // The copies are queued in page order, from the path inside the package to the same path below
    // images. The unknown id queues nothing.
    EXPECT_EQ(m_converter.m_copyFiles,
        (std::vector<std::pair<std::string, std::string>> {
            {"pics/photo.png", "images/pics/photo.png"}, {"plain.png", "images/plain.png"}}));
}

TEST_F(DZVShapeReadersTest, PicturesOutsideThePackageMakeNoElement)
{
    // A reference is refused if it climbs above the package, even after first going down a folder,
    // if it is absolute, or if it is empty.
    for (const std::string href : {"../secret.png", "/etc/passwd", "a/../../b.png", ""}) {
        // The converter outlives the loop pass, so the queue is emptied to make the check below
        // speak for this reference alone.
        m_converter.m_copyFiles.clear();
        const auto shapes = convert("<image id=\"p\" width=\"4\" height=\"4\" xlink:href=\"" + href + "\"/>",
            pathElement("M 0 0 L 4 0 L 4 4 L 0 4 Z", "fill:url(#p)"));
        ASSERT_EQ(shapes.size(), 1U);
        EXPECT_EQ(shapes[0]->m_elementName, "") << href;
        EXPECT_TRUE(m_converter.m_copyFiles.empty()) << href;
    }
}

// The exception leaves the conversion of the page, so a single bad element also costs the caller
// the shapes before it.
TEST_F(DZVShapeReadersTest, TooFewCoordinatesFailTheElement)
{
    const std::string marker = "stroke:rgb(30%,0%,30%);stroke-opacity:0.040052";
    // A marker with one point handed to a line.
    EXPECT_THROW(
        convert("", pathElement("M 1 2", marker) + pathElement("M 1 2 L 3 4 Z", "stroke:none")), std::invalid_argument);
    // A triangle whose coordinates were dropped as no numbers.
    EXPECT_THROW(convert("", pathElement("M 0 0 L x 5 L 5 8 Z", "fill:none")), std::invalid_argument);
    // A transform of too few values.
    EXPECT_THROW(convert("", pathElement(kSquare, "fill:none", "translate(5,5)")), std::invalid_argument);
    // A coordinate that passed the token test but is no number.
    EXPECT_THROW(convert("", pathElement("M 0 0 L . 0 L 10 10 L 0 10 Z", "fill:none")), std::invalid_argument);
}

} // namespace
