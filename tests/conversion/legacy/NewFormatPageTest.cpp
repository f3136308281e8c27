// The direct translation of one new-format page by the new-format converter, and the new-format group
// reader.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/dzv2/CDZV2ReaderFactory.h"
#include "conversion/legacy/CDZV2GroupReader.h"
#include "conversion/testkit/Golden.h"

namespace {

using namespace legacytest;

// One element of every kind the translation knows, two it must refuse, a page background and a picture,
// and children it passes over.
const char* const kNewFormatPage = R"~(<svg version="2.0" width="800pt" height="600pt" viewBox="0 0 800 600">
  <polyline points="0,0 10,0 10,10" stroke="rgb(0%,0%,100%)" stroke-width="2" opacity="0.5" stroke-linecap="round"/>
  <line x1="0" y1="0" x2="100" y2="50" stroke="rgb(100%,0%,0%)" stroke-width="3" opacity="0.5"
        transform="matrix(1,0,0,1,10,20)"/>
  <polygon points="0,100 100,100 50,0" fill="rgb(0%,100%,0%)" fill-rule="nonzero" stroke="rgb(0%,0%,0%)"
           stroke-width="1"/>
  <polygon points="0,0 1,1" stroke="rgb(0%,0%,0%)" stroke-width="1"/>
  <rect x="10" y="20" width="30" height="40" fill="rgb(100%,0%,0%)" fill-rule="evenodd" stroke="none"
        stroke-width="1" transform="matrix(0,1,-1,0,0,0)"/>
  <ellipse cx="50" cy="40" rx="10" ry="5" stroke="rgb(0%,0%,0%)" stroke-width="1"/>
  <ellipse cx="50" cy="40" ry="5" stroke="rgb(0%,0%,0%)" stroke-width="1"/>
  <image id="background00001" xlink:href="bg.png" x="0" y="0" width="800" height="600"/>
  <image id="item00001" xlink:href="pic.png" x="10" y="10" width="20" height="20" transform="matrix(1,0,0,1,5,5)"/>
  <g><rect x="1" y="1" width="1" height="1" stroke="rgb(0%,0%,0%)" stroke-width="1"/></g>
  <text>not converted</text>
</svg>)~";

// Supplies the two pictures that kNewFormatPage names. The base class is built first, so the
// working folder is installed before the converter is made and the files are written. Their
// content is plain text, which is enough because the tools draw nothing.
class NewFormatPage : public LegacyTest {
protected:
    NewFormatPage()
    {
        testkit::writeFile(process1() / "bg.png", "background");
        testkit::writeFile(process1() / "pic.png", "picture");
    }

    CDZV2Converter m_converter;
};

// Runs the whole sample page through one converter and checks the result three ways: the full tree
// against the stored file, the two picture references, and the requests that reached the tools.
TEST_F(NewFormatPage, ElementsBecomeTheExpectedPage)
{
    const pt::ptree svg = parseXML(kNewFormatPage).get_child("svg");
    // The size comes from the attributes of the svg element itself, and the unit is dropped:
    // "800pt" is reported as "800".
    ASSERT_TRUE(m_converter.setPageSize(svg));
    EXPECT_EQ(m_converter.getPageWidth(), "800");
    EXPECT_EQ(m_converter.getPageHeight(), "600");
    pt::ptree page;
    // The refused polygon and ellipse make the result false; the walk goes on.
    EXPECT_FALSE(m_converter.parserForElementSvgSub(svg, page));
    pt::ptree document;
    // The walk fills only the content of the page, so the tree gets its root element here before
    // it is written as XML.
    document.add_child("zam:page", page);
    EXPECT_TRUE(testkit::matchesGolden(xmlText(document), "legacy/dzv2-page-expected.xml"));
    // The background becomes an attribute of the page and gets a new file name, while the other
    // picture becomes an element of its own and keeps the name pic.png.
    EXPECT_EQ(page.get<std::string>("<xmlattr>.bg-image"), "./images/bgImage_1.png");
    EXPECT_EQ(page.get<std::string>("zam:image.<xmlattr>.image"), "./images/pic.png");
    // The comparison covers the whole list, so it also proves that the polygon, the ellipse and
    // the ordinary picture asked the tools for nothing.
    EXPECT_EQ(tools().requests,
        std::vector<std::string>({"background bgImage_1.png height=600.000000 imageHeight=600 imageWidth=800 "
                                  "width=800.000000 x=0.000000 y=0.000000"}));
}

TEST_F(NewFormatPage, PageSizeNeedsBothDimensions)
{
    EXPECT_TRUE(m_converter.setPageSize(parseXML(R"~(<svg width="800" height="600pt"/>)~").get_child("svg")));
    EXPECT_EQ(m_converter.getPageWidth(), "800");
    // A failed call still has an effect: the width it could read replaces the old one, while the
    // height stays at the 600 of the call before. Callers therefore cannot take false to mean that
    // the size is unchanged.
    EXPECT_FALSE(m_converter.setPageSize(parseXML(R"~(<svg width="640pt"/>)~").get_child("svg")));
    EXPECT_EQ(m_converter.getPageWidth(), "640");
    EXPECT_EQ(m_converter.getPageHeight(), "600");
    EXPECT_FALSE(m_converter.setPageSize(pt::ptree()));
    // The old-format page check reaches this size through the virtual table: no stroke scale is set.
    EXPECT_TRUE(
        m_converter.parserForElementSvg(parseXML(R"~(<svg version="2" width="10pt" height="20pt"><g/></svg>)~")));
    EXPECT_EQ(m_converter.getPageWidth(), "10");
}

TEST_F(NewFormatPage, BackgroundIdsAreToldByTheirFirstLetter)
{
    // The test is case-sensitive, so "Background" does not count, and an empty id is no background
    // either. "rect7" shows that ids starting with "r" count as well as those starting with "b".
    for (const auto& [id, background] : std::map<std::string, bool> {
             {"background00001", true}, {"item00001", false}, {"rect7", true}, {"", false}, {"Background", false}}) {
        EXPECT_EQ(m_converter.isBackgroundImage(id), background) << id;
    }
}

// Opacity becomes the leading two hex digits: 0.5 of 255 is 127.5, rounded to 128, which is 80. A
// polyline applies it, whereas a line with the same opacity stays at ff. A channel above 100% is
// capped at ff, a line without a stroke is opaque black, and a fill counts only together with a
// fill-rule, otherwise it is "none".
TEST_F(NewFormatPage, ColoursFollowTheOldFormatRules)
{
    struct Case {
        const char* element;
        const char* attribute;
        const char* value;
    };
    for (const Case& c :
        {Case {R"~(<polyline points="0,0 1,1" stroke="rgb(0%,0%,100%)" stroke-width="1"/>)~", "stroke", "#ff0000ff"},
            Case {R"~(<polyline points="0,0 1,1" stroke="rgb(0%,0%,100%)" opacity="0.5" stroke-width="1"/>)~", "stroke",
                "#800000ff"},
            Case {R"~(<line x1="0" y1="0" x2="1" y2="1" stroke="rgb(0%,0%,100%)" opacity="0.5" stroke-width="1"/>)~",
                "stroke", "#ff0000ff"},
            Case {R"~(<line x1="0" y1="0" x2="1" y2="1" stroke="none" stroke-width="1"/>)~", "stroke", "none"},
            Case {R"~(<line x1="0" y1="0" x2="1" y2="1" stroke-width="1"/>)~", "stroke", "#ff000000"},
            Case {R"~(<line x1="0" y1="0" x2="1" y2="1" stroke="rgb(300%,0%,0%)" stroke-width="1"/>)~", "stroke",
                "#ffff0000"},
            Case {
                R"~(<rect x="0" y="0" width="1" height="1" fill="rgb(100%,0%,0%)" fill-rule="nonzero" stroke-width="1"/>)~",
                "fill", "#ffff0000"},
            Case {R"~(<rect x="0" y="0" width="1" height="1" fill="none" fill-rule="nonzero" stroke-width="1"/>)~",
                "fill", "none"},
            Case {R"~(<rect x="0" y="0" width="1" height="1" fill="rgb(100%,0%,0%)" stroke-width="1"/>)~", "fill",
                "none"}}) {
        // A new converter for each case keeps one case from influencing the next.
        CDZV2Converter converter;
        pt::ptree page;
        ASSERT_TRUE(converter.parserForElementSvgSub(
            parseXML(std::string("<svg>") + c.element + "</svg>").get_child("svg"), page))
            << c.element;
        // The svg element holds a single shape, so the first child of the page is the converted
        // one.
        EXPECT_EQ(page.front().second.get<std::string>(std::string("<xmlattr>.") + c.attribute), c.value) << c.element;
    }
}

TEST_F(NewFormatPage, ElementsThatCannotBeConvertedAreLeftOut)
{
    // In turn: no stroke width, a line without x1, a polygon of two points, one of none, an
    // ellipse without rx, a rectangle without attributes, and a colour whose channels are not
    // numbers.
    for (const char* element : {R"~(<polyline points="0,0 1,1" stroke="rgb(0%,0%,0%)"/>)~",
             R"~(<line y1="0" x2="1" y2="1" stroke-width="1"/>)~", R"~(<polygon points="0,0 1,1" stroke-width="1"/>)~",
             R"~(<polygon points="" stroke-width="1"/>)~", R"~(<ellipse cx="1" cy="1" ry="1" stroke-width="1"/>)~",
             R"~(<rect/>)~", R"~(<polyline points="0,0 1,1" stroke="rgb(a,0,0)" stroke-width="1"/>)~"}) {
        pt::ptree page;
        const pt::ptree svg = parseXML(std::string("<svg>") + element + "</svg>");
        EXPECT_FALSE(m_converter.parserForElementSvgSub(svg.get_child("svg"), page)) << element;
        // The false result alone would not show this: a refused element must not leave a
        // half-filled entry on the page.
        EXPECT_TRUE(page.empty()) << element;
    }
    // A rectangle reads its box leniently: without "x" it stands at 0.
    pt::ptree page;
    EXPECT_TRUE(m_converter.convertToRect(
        parseXML(R"~(<rect y="1" width="2" height="3" stroke-width="1"/>)~").get_child("rect"), page));
    EXPECT_EQ(page.get<std::string>("zam:rectangle.<xmlattr>.x"), "0.000000");
}

TEST_F(NewFormatPage, TheGroupReaderReadsItsMembersThroughTheFactory)
{
    const pt::ptree group = parseXML(R"~(<g id="g" transform="matrix(1,0,0,1,5,5)">
      <rect x="0" y="0" width="10" height="10" stroke="rgb(0%,0%,0%)" stroke-width="1"/>
      <line x1="0" y1="0" x2="10" y2="10" stroke="rgb(0%,0%,0%)" stroke-width="1"/>
      <g><rect x="0" y="0" width="1" height="1" stroke="rgb(0%,0%,0%)" stroke-width="1"/></g>
      <text>passed over</text>
    </g>)~");
    // No reader factory has been set yet, so the group has nothing to create readers for its
    // members with, and parse throws at the first one.
    CDZV2GroupReader withoutFactory;
    EXPECT_THROW(
        {
            try {
                withoutFactory.parse(nullptr, group.front());
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "parsePageItem error");
                // The inner handler only checks the message. Without the rethrow, EXPECT_THROW
                // would see no exception and fail.
                throw;
            }
        },
        std::runtime_error);

    auto factory = std::make_unique<CDZV2ReaderFactory>();
    // The factory goes into a slot shared by the whole program, which the fixture's guard restores
    // after the test. The readers below depend on it being set first.
    CXMLReaderFactory::setReaderFactory(factory.release());
    CDZV2GroupReader reader;
    ASSERT_TRUE(reader.parse(nullptr, group.front()));
    // The group has four children, but the nested group and the text are passed over. The
    // assertion also keeps the indexing below within the list.
    ASSERT_EQ(reader.m_shapeList.size(), 2U);
    // The native names checked next are read after this conversion, which in turn needs a
    // successful parse.
    ASSERT_TRUE(reader.convertToNative());
    EXPECT_EQ(reader.m_elementName, "zam:g");
    EXPECT_EQ(reader.m_shapeList[0]->m_elementName, "zam:rectangle");
    EXPECT_EQ(reader.m_shapeList[1]->m_elementName, "zam:line");

    CDZV2GroupReader empty;
    EXPECT_TRUE(empty.parse(nullptr, parseXML("<g/>").front()));
    EXPECT_TRUE(empty.m_shapeList.empty());
    // A member that cannot be read fails the group with the factory's error.
    CDZV2GroupReader broken;
    // The group reader is stricter than the page walk, which leaves out a bare rect, returns false
    // and goes on.
    EXPECT_THROW(broken.parse(nullptr, parseXML("<g><rect/></g>").front()), std::runtime_error);
}

} // namespace
