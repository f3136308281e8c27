/*
 * Checks how definitions of a page (groups, pictures and patterns) are read and then resolved by
 * the elements that refer to them, and which attributes the document takes from its pages. Page
 * texts are parsed by constructing a ReaderTree, and some expectations hold right after that.
 * Transforms, pattern renaming and native attributes are checked after convert(), so a test has to
 * call it before looking at them. Limits and missing versions show up as exceptions during
 * construction.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "DZVTestSupport.h"
#include "conversion/dzv/CDZVDefinitionReaders.h"
#include "conversion/dzv/CDZVShapeReaders.h"

namespace {

using namespace dzvtest;
using StringMap = OXMAttrMap;

class DZVDefinitionReadersTest : public DZVTest {};

// Two drawable members, followed by a use that refers to the group itself and an empty nested
// group. Following that self-reference while reading would never end, so the tests expect just the
// two paths as members.
const std::string kGroup = R"(<g id="grp">)" + pathElement("M 0 0 L 10 0 L 10 10 L 0 10 Z", "fill:none") +
    pathElement("M 0 0 L 10 10", "stroke:none") + "<use xlink:href=\"#grp\"/><g/></g>";

// Uses at(), so a shape that has not been converted yet throws instead of comparing as an empty
// box.
StringMap boxOf(const CXMLShape& shape)
{
    return {{"x", shape.m_attrMap.at("x")}, {"y", shape.m_attrMap.at("y")}, {"width", shape.m_attrMap.at("width")},
        {"height", shape.m_attrMap.at("height")}};
}

TEST_F(DZVDefinitionReadersTest, EveryUseOfAGroupIsTransformedOnce)
{
    // The delimiter x is needed because the text contains a closing parenthesis followed by a
    // quote, which would end a plain raw string early.
    ReaderTree tree({svgPage(kGroup,
        R"x(<use xlink:href="#grp" transform="matrix(1,0,0,1,100,50)"/>)x"
        R"x(<use xlink:href="#grp" transform="matrix(2,0,0,2,0,0)"/>)x"
        R"x(<use xlink:href="#grp" transform="matrix(0,1,-1,0,0,0)"/>)x")});
    tree.convert();
    const auto& shapes = tree.page(0).m_shapeList;
    ASSERT_EQ(shapes.size(), 3U);
    const auto group = [&](std::size_t i) -> CDZVGroupReader& { return dynamic_cast<CDZVGroupReader&>(*shapes[i]); };
    // Two uses of one definition must give separate objects, otherwise the second matrix would be
    // applied on top of the first.
    EXPECT_NE(&group(0), &group(1));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(group(i).m_elementName, "zam:g");
        ASSERT_EQ(group(i).m_shapeList.size(), 2U) << "uses and groups inside a definition are ignored";
    }

    EXPECT_EQ(group(0).m_attrMap.at("transform"), "rotate(0.000000)");
    EXPECT_EQ(boxOf(*group(0).m_shapeList[0]),
        (StringMap {{"x", "100.000000"}, {"y", "50.000000"}, {"width", "10.000000"}, {"height", "10.000000"}}));
    EXPECT_EQ(group(0).m_shapeList[1]->m_attrMap.at("points"), "100.000000,50.000000,110.000000,60.000000");

    // The matrix doubles the 10 by 10 square in place, so the factor ends up in width and height
    // and not in the group's transform.
    EXPECT_EQ(boxOf(*group(1).m_shapeList[0]),
        (StringMap {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "20.000000"}, {"height", "20.000000"}}));
    EXPECT_EQ(group(1).m_shapeList[1]->m_attrMap.at("points"), "0.000000,0.000000,20.000000,20.000000");

    // A quarter turn about the group's centre (5, 5): the members stay upright, the group carries the turn.
    EXPECT_EQ(group(2).m_attrMap.at("transform"), "rotate(90.000000)");
    // This matrix maps (x, y) to (-y, x), so the square from 0 to 10 lands at x from -10 to 0 and
    // y from 0 to 10.
    EXPECT_EQ(boxOf(*group(2).m_shapeList[0]),
        (StringMap {{"x", "-10.000000"}, {"y", "0.000000"}, {"width", "10.000000"}, {"height", "10.000000"}}));

    // The definition itself is left as read.
    EXPECT_TRUE(tree.page(0).m_groupList.at(0)->m_shapeList[0]->m_attrMap.empty());
}

TEST_F(DZVDefinitionReadersTest, ReferencesFindDefinitionsWhereverTheyStand)
{
    // The page group before the definitions; a reference without "#"; references to nothing.
    const std::string page = "<?xml version=\"1.0\"?><svg version=\"1\" width=\"1280\" height=\"800\">"
                             "<g><use xlink:href=\"#grp\"/><use xlink:href=\"grp\"/><use xlink:href=\"#none\"/>"
                             "<use/><g>" +
        pathElement("M 0 0 L 1 1", "stroke:none") +
        "</g></g>"
        "<defs>" +
        kGroup + R"(<g id="unused">)" + pathElement("M 0 0 L 1 1", "stroke:none") +
        "</g><clipPath><path d=\"M 0 0 L 1 1\"/></clipPath></defs>"
        "<g>" +
        pathElement("M 0 0 L 1 1", "stroke:none") + "</g></svg>";
    ReaderTree tree({page});
    // The entries are "grp" and "unused": a definition is kept even if nothing refers to it, while
    // the empty group nested in "grp" and the clipPath add none.
    EXPECT_EQ(tree.page(0).m_groupList.size(), 2U);
    EXPECT_EQ(tree.page(0).m_shapeList.size(), 2U);
}

TEST_F(DZVDefinitionReadersTest, PictureDefinitions)
{
    ReaderTree tree({svgPage(R"(<image id="a" width="10" height="20" xlink:href="images/cache_bg1.png"/>)"
                             R"(<image id="b" width="1" height="2" xlink:href="pictures/photo.png"/>)"
                             R"(<image id="c" xlink:href="ThumbnailCache/page1.png"/>)",
        "")});
    const auto& images = tree.page(0).m_imageList;
    ASSERT_EQ(images.size(), 3U);
    // Three outcomes are told apart here: the first path is cut down to "bg1.png" and marked as a
    // template, the second is kept with its folder and not marked, and the third definition yields
    // no attributes at all.
    EXPECT_EQ(images[0]->getImageAttribute(),
        (StringMap {{"id", "a"}, {"width", "10"}, {"height", "20"}, {"xlink_href", "bg1.png"}, {"template", "true"}}));
    EXPECT_EQ(images[1]->getImageAttribute().at("xlink_href"), "pictures/photo.png");
    EXPECT_EQ(images[1]->getImageAttribute().at("template"), "false");
    EXPECT_TRUE(images[2]->getImageAttribute().empty());
}

TEST_F(DZVDefinitionReadersTest, PatternsRenameThePicturesTheyShow)
{
    ReaderTree tree({svgPage(R"(<image id="img1" xlink:href="a.png"/><image xlink:href="b.png"/>)"
                             R"(<pattern id="p1" patternTransform="t1"><use xlink:href="#img1"/></pattern>)"
                             R"(<pattern id="p2" patternTransform="t2"><use xlink:href="#img1"/></pattern>)"
                             R"(<pattern id="p3" patternTransform="t3"><use xlink:href="#p1"/></pattern>)"
                             R"(<pattern id="p4" patternTransform="t4"><use/></pattern>)"
                             R"(<pattern id="p5"><use xlink:href="img1"/></pattern>)",
        "")});
    // Patterns take effect in document order, and a rename is visible to the patterns after it.
    // The row of a.png goes from img1 to p1 and then to p3, which is why p2 misses it in between.
    tree.convert();
    const auto& table = tree.page(0).m_imageTable;
    // The rows are the two pictures; patterns change rows but add none.
    ASSERT_EQ(table.size(), 2U);
    // p1 renamed img1; p2 found no img1 any more; p3 renamed p1.
    EXPECT_EQ(table[0].at("id"), "p3");
    EXPECT_EQ(table[0].at("transform"), "t3");
    // The picture without id is what a pattern without reference names.
    EXPECT_EQ(table[1].at("id"), "p4");
    // The first character of a reference is dropped without checking that it is "#", so "img1"
    // becomes "mg1" and matches nothing.
    EXPECT_EQ(tree.page(0).m_patternList[4]->getReplaceImageAttribute().at("replace_id"), "mg1");
    EXPECT_EQ(tree.page(0).m_attrMap, (StringMap {{"bg-color", "#FFFFFFFF"}}));
}

TEST_F(DZVDefinitionReadersTest, ManyReferencesToALargeGroupStopAtThePageLimit)
{
    std::string members;
    for (int i = 0; i < 99; ++i) {
        members += pathElement("M 0 0 L 1 1", "stroke:none");
    }
    std::string uses;
    // The loop makes limit / 100 + 1 uses. At 100 elements a use, the group plus its 99 members,
    // the total passes the limit whatever its value: a limit of 1000 would give 11 uses and 1100
    // elements.
    for (std::size_t i = 0; i <= CDZVPageReader::kMaxInstancedMembers / 100; ++i) {
        uses += R"(<use xlink:href="#big"/>)";
    }
    // The tree is only constructed, so the limit has to act while the page is read, before any
    // conversion.
    EXPECT_EQ(errorOf([&] { ReaderTree tree({svgPage("<g id=\"big\">" + members + "</g>", uses)}); }),
        "page element limit exceeded");
}

TEST_F(DZVDefinitionReadersTest, DocumentAttributesAndStrokeScale)
{
    ReaderTree tree({svgPage("", "", R"(version="1.2" width="1920pt" height="1080pt")"),
        svgPage("", "", R"(version="9" width="10" height="10")")});
    // The scale fits the smaller of 1920 / 1280 = 1.5 and 1080 / 800 = 1.35. It comes from the
    // first page; the 10 by 10 second page does not change it.
    EXPECT_DOUBLE_EQ(tree.document().m_strokeScale, 1.35);
    tree.convert();
    // Version and size are fixed values of the native format, whatever the page files declare.
    EXPECT_EQ(tree.document().m_attrMap,
        (StringMap {{"version", "1.0"}, {"date", ""}, {"screen", "1"}, {"width", "1280"}, {"height", "800"}}));
    EXPECT_EQ(tree.document().m_pageList.size(), 2U);

    ReaderTree plain({svgPage("", "", R"(version="1" width="1920" height="1080")")});
    EXPECT_DOUBLE_EQ(plain.document().m_strokeScale, 1.35);
    ReaderTree narrow({svgPage("", "", R"(version="1" height="1080")")});
    // Without a width the horizontal ratio is 0, and as the smaller one it becomes the scale.
    EXPECT_DOUBLE_EQ(narrow.document().m_strokeScale, 0.0);
}

TEST_F(DZVDefinitionReadersTest, FirstPageWithoutVersionFailsTheDocument)
{
    // Covers a missing version, an empty one and a root with no extra attributes; an empty version
    // counts as missing.
    for (const std::string root : {R"(width="1280")", R"(version="" width="1280")", ""}) {
        EXPECT_EQ(errorOf([&] { ReaderTree tree({svgPage("", "", root)}); }), "document parse error") << root;
    }
}

} // namespace
