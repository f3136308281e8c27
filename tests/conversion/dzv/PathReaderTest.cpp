/*
 * Checks how one path element becomes a shape: the commands decide the class, the numbers become
 * the point list, and the style text becomes a map. It also covers the marker path, which yields
 * no shape and leaves its data with the page until a later path takes it. These tests look at the
 * state after reading and do not call convert(), so points and styles are still the original
 * strings.
 */
#include <stdexcept>
#include <typeinfo>

#include <gtest/gtest.h>

#include "DZVTestSupport.h"
#include "conversion/dzv/CDZVPathReader.h"
#include "conversion/dzv/CDZVShapeReaders.h"

namespace {

using namespace dzvtest;
using StringList = CDZVPathReader::StringList;
using StringMap = CDZVPathReader::StringMap;

class DZVPathReaderTest : public DZVTest {
protected:
    // The shapes that one page with the given page-group content yields.
    static std::vector<std::shared_ptr<CXMLShape>> shapesOf(const std::string& content)
    {
        ReaderTree tree({svgPage("", content)});
        // The list is copied and shares ownership of the shapes, so they outlive the tree, which
        // is destroyed on return.
        return tree.page(0).m_shapeList;
    }

    // The reference points into a shape owned by the caller's list, which has to stay alive. With
    // no shape, at() throws after the failed expectation.
    static CDZVPathReader& only(const std::vector<std::shared_ptr<CXMLShape>>& shapes)
    {
        EXPECT_EQ(shapes.size(), 1U);
        return dynamic_cast<CDZVPathReader&>(*shapes.at(0));
    }
};

struct Recognition {
    std::string d;
    const std::type_info* kind; // null: no shape
    StringList points;
};

TEST_F(DZVPathReaderTest, ShapeKindFollowsTheCommandCounts)
{
    // With a closing "Z", one "L" gives a line, two a triangle, three a rectangle and four no
    // shape; without "Z" the lines stay a polyline. In "M10 20L30 40" the tokens are "M10",
    // "20L30" and "40", so one number is left.
    const Recognition cases[] = {
        {"M 10 20 L 30 40 Z", &typeid(CDZVLineReader), {"10", "20", "30", "40"}},
        {"M 0 0 L 10 0 L 5 8 Z", &typeid(CDZVTriangleReader), {"0", "0", "10", "0", "5", "8"}},
        {"M 0 0 L 10 0 L 10 5 L 0 5 Z", &typeid(CDZVRectangleAndImageReader),
            {"0", "0", "10", "0", "10", "5", "0", "5"}},
        {"M 0 0 L 10 0 L 10 5 L 0 5 L 0 2 Z", nullptr, {}},
        {"M 0 0 L 5 5 L 9 9", &typeid(CDZVPolyLine), {"0", "0", "5", "5", "9", "9"}},
        {"M 0 0 C 1 1 2 2 3 3 Z", &typeid(CDZVCircleReader), {"0", "0", "1", "1", "2", "2", "3", "3"}},
        // Counting stops at the first "Z", and so does the point list.
        {"M 0 0 L 1 1 Z M 5 5 L 6 6 L 7 7 Z", &typeid(CDZVLineReader), {"0", "0", "1", "1"}},
        // Commands glued to numbers count, but those tokens are no numbers.
        {"M10 20L30 40", &typeid(CDZVPolyLine), {"40"}},
        {"m 0 0 l 5 5 z", nullptr, {}},
        {"Z", nullptr, {}},
    };
    for (const auto& c : cases) {
        const auto shapes = shapesOf(pathElement(c.d, strokeStyle("rgb(0%,0%,0%)", "1")));
        if (c.kind == nullptr) {
            EXPECT_TRUE(shapes.empty()) << c.d;
            continue;
        }
        ASSERT_EQ(shapes.size(), 1U) << c.d;
        // typeid compares the exact class, so a shape of a derived class would not pass.
        EXPECT_EQ(typeid(*shapes[0]), *c.kind) << c.d;
        EXPECT_EQ(dynamic_cast<CDZVPathReader&>(*shapes[0]).m_pointList, c.points) << c.d;
    }
}

TEST_F(DZVPathReaderTest, StyleDeclarationsAndNumberTokens)
{
    const auto shapes = shapesOf("<path d=\"M 12 12.5 L -3.25 1e-5 . +2 1,2 1E5 -1.5e-3 M10 20L30\" "
                                 "style=\"fill: rgb(1%,2%,3%) ; stroke : none;stroke:b;fill-rule:a:b;;opacity:\" "
                                 "transform=\"matrix(1,0,0,1,0,0)\"/>");
    auto& path = only(shapes);
    // Spaces around names and values are cut, the first "stroke" wins over the second,
    // "fill-rule:a:b" is dropped for its second colon, and "opacity:" stays with an empty value.
    EXPECT_EQ(path.m_styleMap, (StringMap {{"fill", "rgb(1%,2%,3%)"}, {"stroke", "none"}, {"opacity", ""}}));
    // Tokens are kept as text and filtered by form: a plus sign, a comma, a capital E or a second
    // minus sign rules a token out, while a lone "." passes.
    EXPECT_EQ(path.m_pointList, (StringList {"12", "12.5", "-3.25", "1e-5", "."}));
    EXPECT_EQ(path.m_transform, "matrix(1,0,0,1,0,0)");
}

TEST_F(DZVPathReaderTest, PathWithoutCommandsFailsTheRead)
{
    EXPECT_THROW(shapesOf("<path style=\"stroke:none\"/>"), std::invalid_argument);
}

const std::string kMarker = "stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;stroke-width:4;fill:rgb(1%,1%,1%);"
                            "fill-rule:nonzero;stroke-linecap:round";

TEST_F(DZVPathReaderTest, MarkerHandsPointsTransformAndStyleToTheNextShape)
{
    // The middle path has four "L" and a "Z", so it forms no shape and must not use up the marker.
    // The data reaches the third path, whose own points 9 9 8 8 are replaced.
    ReaderTree tree({svgPage("",
        pathElement("M 1 2 L 3 4 L 5 6", kMarker, "matrix(1,0,0,1,5,5)") +
            pathElement("M 0 0 L 1 1 L 0 1 L 1 0 L 0 0 Z", "stroke:none") +
            pathElement("M 9 9 L 8 8", "stroke:rgb(0%,0%,100%)"))});
    auto& page = tree.page(0);
    ASSERT_EQ(page.m_shapeList.size(), 1U);
    auto& line = dynamic_cast<CDZVPolyLine&>(*page.m_shapeList[0]);
    EXPECT_EQ(line.m_pointList, (StringList {"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(line.m_transform, "matrix(1,0,0,1,5,5)");
    // Own values win; "fill-rule" is not taken over, so the fill is "none".
    EXPECT_EQ(line.m_styleMap,
        (StringMap {{"stroke", "rgb(0%,0%,100%)"}, {"stroke-opacity", "0.040052"}, {"stroke-width", "4"},
            {"stroke-linecap", "round"}, {"fill", "none"}}));
    // The stored data is cleared once it is used, otherwise later paths would receive it too.
    EXPECT_FALSE(page.m_prePathAttribute);
}

TEST_F(DZVPathReaderTest, MergedFillKeepsAFilledShapesColour)
{
    CDZVRectangleAndImageReader reader;
    reader.m_styleMap = {{"fill-rule", "nonzero"}, {"fill", "rgb(0%,0%,0%)"}};
    reader.mergeStyleMap({{"stroke", "rgb(30%,0%,30%)"}});
    // With a "fill-rule" of its own the shape keeps its fill, and the merge adds an empty
    // "fill-opacity" that neither map contained.
    EXPECT_EQ(reader.m_styleMap,
        (StringMap {
            {"fill-rule", "nonzero"}, {"fill", "rgb(0%,0%,0%)"}, {"fill-opacity", ""}, {"stroke", "rgb(30%,0%,30%)"}}));
    CDZVRectangleAndImageReader unruled;
    unruled.mergeStyleMap({{"fill-rule", "nonzero"}, {"fill", "rgb(0%,0%,0%)"}});
    // Without a rule of its own the shape takes neither rule nor colour from the merged map and
    // ends up unfilled.
    EXPECT_EQ(unruled.m_styleMap, (StringMap {{"fill", "none"}}));
}

} // namespace
