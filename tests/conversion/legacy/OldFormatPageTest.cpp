// The direct translation of one old-format page by the old-format converter.

#include <string>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "conversion/dzv/CDZVConverter.h"
#include "conversion/testkit/Golden.h"

namespace {

using namespace legacytest;

// A page with picture, pattern and group definitions, uses of them and paths of every kind.
const char* const kOldFormatPage = R"~(<svg version="1.1" width="1600pt" height="900pt">
  <defs>
    <image id="tpl" xlink:href="Template/cache_bg.png" width="1280" height="800"/>
    <image id="p0" xlink:href="pic.png" width="100" height="100"/>
    <image id="thumb" xlink:href="x/ThumbnailCache/t.png"/>
    <clipPath id="c"/>
    <pattern id="pat1" patternTransform="matrix(1,0,0,1,0,0)"><use xlink:href="#p0"/></pattern>
    <g id="g1">
      <path d="M 0 0 L 10 10" style="stroke:rgb(0%,0%,100%);stroke-width:2"/>
      <path d="M 0 0 L 20 0 L 20 20 L 0 20 Z" style="fill:rgb(100%,0%,0%);fill-rule:nonzero"/>
    </g>
  </defs>
  <g>
    <use xlink:href="#tpl"/>
    <use xlink:href="#p0"/>
    <use xlink:href="#g1" transform="matrix(1,0,0,1,5,5)"/>
    <path d="M 10 10 L 20 20" style="stroke : rgb(0%,0%,100%) ; stroke-width:4;stroke-opacity:1"/>
    <path d="M 0 0 L 100 0 Z" style="stroke:rgb(0%,0%,0%);stroke:rgb(100%,0%,0%)"/>
    <path d="M 0 100 L 100 100 L 50 0 Z" style="fill:rgb(100%,0%,0%);fill-rule:nonzero"/>
    <path d="M 0 0 L 80 0 L 80 80 L 0 80 Z" style="stroke:rgb(0%,100%,0%);stroke-width:2;stroke-linecap:round"/>
    <path d="M 0 0 C 50 0 50 40 0 40 Z" style="stroke:rgb(0%,0%,0%)"/>
    <path d="M 0 0 L 10 0 L 10 10 L 0 10 Z" style="fill:url(#pat1)"/>
    <path d="M 1 1 L 9 1 L 9 9 L 1 9 Z"
          style="stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;fill:rgb(0%,0%,100%);fill-rule:nonzero"/>
    <path d="M 10 10 L 20 20"/>
    <path d="M 0 0 L 1 0 L 0 1 Z" style="fill-rule:nonzero"/>
    <path d="M - - L 5 5 Z"/>
    <g><path d="M 0 0 L 1 1"/></g>
  </g>
</svg>)~";

// A converter whose working state the tests can read.
class PageConverter : public CDZVConverter {
public:
    using CDZVConverter::m_bgImageCount;
    using CDZVConverter::m_carriedAttributes;
    using CDZVConverter::m_groupTemplates;
    using CDZVConverter::m_imageSettings;
    using CDZVConverter::m_pageScale;
};

// Keeps one converter for the whole test, so state such as group templates and carried attributes
// lasts from one call to the next and can be read afterwards. Tests that need a clean state for
// each case make their own PageConverter.
class OldFormatPage : public LegacyTest {
protected:
    OldFormatPage()
    {
        testkit::writeFile(process1() / "bg.png", "background");
        testkit::writeFile(process1() / "pic.png", "picture");
    }

    // The page tree of the svg document's "svg" element, after the page check.
    pt::ptree translate(const std::string& text)
    {
        const pt::ptree document = parseXML(text);
        // The check takes the whole document, the walk only its svg element. The check has to come
        // first because it sets the page size and the stroke scale. Both results are dropped, so
        // tests judge by the returned tree, which may be incomplete.
        m_converter.parserForElementSvg(document);
        pt::ptree page;
        m_converter.parserForElementSvgSub(document.get_child("svg"), page);
        return page;
    }

    PageConverter m_converter;
};

TEST_F(OldFormatPage, DefinitionsUsesAndPathsBecomeTheExpectedPage)
{
    pt::ptree document;
    document.add_child("zam:page", translate(kOldFormatPage));
    EXPECT_TRUE(testkit::matchesGolden(xmlText(document), "legacy/dzv-page-expected.xml"));
    EXPECT_EQ(document.get<std::string>("zam:page.<xmlattr>.bg-image"), "./images/bgImage_1.png");
    // The value matches the smaller of the two ratios to the 1280 by 800 page: 1600 / 1280 = 1.25
    // and 900 / 800 = 1.125.
    EXPECT_DOUBLE_EQ(m_converter.m_pageScale, 1.125);
    // An ordinary picture is copied from process1 to the images folder of process2 without a
    // request to the tools, which saw only the background.
    EXPECT_EQ(testkit::readFile(process2() / "images" / "pic.png"), "picture");
    EXPECT_EQ(tools().requests,
        std::vector<std::string>({"background bgImage_1.png height=800 imageHeight=800 imageWidth=1280 width=1280 "
                                  "x=0 y=0"}));
    // The thumbnail was not recorded; the pattern renamed the picture it uses.
    ASSERT_EQ(m_converter.m_imageSettings.size(), 2U);
    // The entry takes its id and transform from the pattern, and its size and file from the
    // picture p0 that the pattern uses.
    EXPECT_EQ(m_converter.m_imageSettings[1],
        (OXMAttrMap {{"id", "pat1"}, {"width", "100"}, {"height", "100"}, {"xlink_href", "pic.png"},
            {"template", "false"}, {"transform", "matrix(1,0,0,1,0,0)"}}));
}

// For a path closed by Z the number of points decides: two make a line, three a triangle, four a
// rectangle, and five nothing. A curve makes an ellipse, and an open path of two points a
// polyline. Whatever follows the first Z is ignored. Lower-case commands, a missing M, a point
// with one coordinate and unreadable numbers give no element.
TEST_F(OldFormatPage, PathsAreClassifiedByTheirCommands)
{
    struct Case {
        const char* d;
        const char* element;
    };
    for (const Case& c : {Case {"M 10 10 L 20 20", "zam:polyline"}, Case {"M 10 10 L 20 20 Z", "zam:line"},
             Case {"M 0 0 L 10 0 L 10 10 Z", "zam:triangle"}, Case {"M 0 0 L 10 0 L 10 10 L 0 10 Z", "zam:rectangle"},
             Case {"M 0 0 C 1 1 2 2 3 3 Z", "zam:ellipse"}, Case {"m 0 0 l 10 0 l 10 10 z", ""}, Case {"L 10 10 Z", ""},
             Case {"M 0 0 L 1 0 L 1 1 L 0 1 L 0 0 Z", ""}, Case {"M 0 0 L 10 0 Z L 5 5", "zam:line"},
             Case {"M -1.5 2e3 L 5 5", "zam:polyline"}, Case {"M - . L 5 5 Z", ""}, Case {"M 0 0 L 1 Z", ""},
             Case {"M 0 0 L 1 1 Z 2", "zam:line"}}) {
        PageConverter converter;
        const pt::ptree path = parseXML(std::string(R"~(<path style="stroke:rgb(0%,0%,0%)" d=")~") + c.d + "\"/>");
        pt::ptree page;
        // A path that fits no shape is no error: the call still returns true, and only the empty
        // page tells the difference.
        EXPECT_TRUE(converter.parserForElementPath(path.get_child("path"), page)) << c.d;
        // front() must not be called on an empty tree, so the empty page is turned into an empty
        // name first.
        EXPECT_EQ(page.empty() ? std::string() : page.front().first, c.element) << c.d;
    }
}

TEST_F(OldFormatPage, ThePageCheckSetsTheSizeAndTheStrokeScale)
{
    struct Case {
        const char* svg;
        bool result;
        double scale;
    };
    // The scale is the smaller of width / 1280 and height / 800: 640 by 800 gives 0.5 and 1, hence
    // 0.5, and a missing width counts as 0. Without a version the check returns false, yet the
    // scale has been set.
    for (const Case& c : {Case {R"~(<svg version="1" width="1600pt" height="900pt"><g/></svg>)~", true, 1.125},
             Case {R"~(<svg version="1" width="640" height="800"><g/></svg>)~", true, 0.5},
             Case {R"~(<svg width="1600pt" height="900pt"><g/></svg>)~", false, 1.125},
             Case {R"~(<svg version="1" height="900pt"><g/></svg>)~", true, 0.0}}) {
        PageConverter converter;
        EXPECT_EQ(converter.parserForElementSvg(parseXML(c.svg)), c.result) << c.svg;
        EXPECT_DOUBLE_EQ(converter.m_pageScale, c.scale) << c.svg;
        // The reported page size is the same for all four inputs; the size in the document shows
        // only in the scale.
        EXPECT_EQ(converter.getPageWidth(), "1280");
        EXPECT_EQ(converter.getPageHeight(), "800");
    }
    for (const char* broken : {"<other/>", "<svg/>", "<svg><g/></svg>"}) {
        PageConverter converter;
        EXPECT_FALSE(converter.parserForElementSvg(parseXML(broken))) << broken;
    }
    PageConverter converter;
    // An empty tree throws here, whereas the new-format converter returns false for it.
    EXPECT_THROW(converter.setPageSize(pt::ptree()), std::runtime_error);
}

TEST_F(OldFormatPage, GroupDefinitionsAndUses)
{
    // A use before the definition adds nothing; a second definition of the same id does not replace the first;
    // a use of a picture that is no template adds nothing.
    const pt::ptree page = translate(R"~(<svg version="1" width="1280" height="800">
      <g><use xlink:href="#g1"/></g>
      <defs>
        <image id="p0" xlink:href="pic.png" width="1" height="1"/>
        <g id="g1"><path d="M 0 0 L 10 10" style="stroke:rgb(0%,0%,0%);stroke-width:1"/></g>
        <g id="g1"><path d="M 0 0 L 50 50 Z" style="stroke:rgb(0%,0%,0%);stroke-width:1"/></g>
      </defs>
      <g><use xlink:href="#g1" transform="matrix(0,1,-1,0,0,0)"/><use xlink:href="#p0"/></g>
    </svg>)~");
    // The single entry is the group from the last use of g1. The early use and the use of p0 left
    // nothing behind.
    ASSERT_EQ(page.size(), 1U);
    const pt::ptree& group = page.get_child("zam:g");
    EXPECT_EQ(attributesOf(group), "transform=rotate(90.000000)");
    // The two children are the attributes and the one shape. That shape is a polyline, which
    // proves the first definition was used, since the closed path of the second would have become
    // a line.
    ASSERT_EQ(group.size(), 2U);
    // The matrix maps (x, y) to (-y, x), so the centre (5, 5) moves to (-5, 5). The points keep
    // their unrotated shape around that centre, from (-10, 0) to (0, 10), and the turn itself is
    // left to the transform of the group. The 45 characters end exactly after the points.
    EXPECT_EQ(
        attributesOf(group.get_child("zam:polyline")).substr(0, 45), "points=-10.000000,0.000000,0.000000,10.000000");
    EXPECT_EQ(m_converter.m_groupTemplates.size(), 1U);

    // A group definition without attributes fails and stops the page.
    const pt::ptree stopped = translate(R"~(<svg version="1" width="1280" height="800">
      <defs><g><path d="M 0 0 L 10 10" style="stroke-width:1"/></g></defs>
      <g><path d="M 0 0 L 10 10" style="stroke-width:1"/></g>
    </svg>)~");
    // The second path is valid on its own, so the empty page shows that the walk never reached it.
    EXPECT_TRUE(stopped.empty());
}

TEST_F(OldFormatPage, AMarkerPathHandsItsAttributesToTheNextShape)
{
    pt::ptree page;
    // Every call goes to the same converter and the same page; that is what lets the attributes of
    // one path reach a later one.
    const auto path = [&](const char* d, const char* style) {
        const pt::ptree element = parseXML(std::string("<path d=\"") + d + "\" style=\"" + style + "\"/>");
        m_converter.parserForElementPath(element.get_child("path"), page);
    };
    // This stroke colour and opacity mark the path. It adds no element, and its attributes are
    // stored, with the points as a plain list of numbers.
    path("M 1 1 L 9 1 L 9 9 L 1 9 Z", "stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;stroke-width:3;fill:none");
    EXPECT_EQ(m_converter.m_carriedAttributes.at("d"), "1,1,9,1,9,9,1,9");
    path("M 0 0 L 5 5", "stroke:rgb(0%,0%,0%);stroke-width:1");
    path("M 0 0 L 1 0 L 0 1 Z", "stroke:rgb(100%,0%,0%)");
    EXPECT_TRUE(m_converter.m_carriedAttributes.empty());
    std::vector<std::string> made;
    for (const auto& [name, element] : page) {
        made.push_back(name + " " + attributesOf(element));
    }
    // The polyline in between keeps its own points and width and leaves the stored attributes
    // alone. The triangle takes them: its box is 1..9, so x is 1 and the width 8, and its stroke
    // width is 3. The colour stays its own red, but the opacity is the stored one: 0.040052 of 255
    // is about 10, which is 0a.
    EXPECT_EQ(made,
        std::vector<std::string>({"zam:polyline points=0.000000,0.000000,5.000000,5.000000 stroke=#FF000000 "
                                  "stroke-width=1.000000 transform=rotate(0.000000) infinity=0",
            "zam:triangle x=1.000000 y=1.000000 width=8.000000 height=8.000000 stroke=#0aff0000 "
            "stroke-width=3.000000 fill=none triangle-type=lower transform=rotate(0.000000) infinity=0"}));
}

TEST_F(OldFormatPage, PicturesThatAreRefusedOrMissingAreLeftOut)
{
    // The file lies in the test folder, two levels above process1, so "../../secret.png" names a
    // file that exists. Its refusal must therefore come from the path and not from a missing file.
    testkit::writeFile(folder() / "secret.png", "secret");
    for (const char* reference : {"../../secret.png", "/etc/hostname", "http://example.com/a.png", "missing.png"}) {
        pt::ptree page;
        // Both calls return true for a picture they leave out, so one bad reference does not stop
        // the rest of the page.
        EXPECT_TRUE(m_converter.convertToImage(reference, "0", "0", "1", "1", "rotate(0.000000)", "0", page));
        EXPECT_TRUE(m_converter.convertToBGImage(reference, "0", "0", "1", "1", page));
        EXPECT_TRUE(page.empty()) << reference;
    }
    // The output folder was not even created, so nothing was copied on the way to the refusal.
    EXPECT_FALSE(fs::exists(process2()));
    EXPECT_TRUE(tools().requests.empty());
}

} // namespace
