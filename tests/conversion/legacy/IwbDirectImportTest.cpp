// The direct IWB import of the IWB converter: a parsed "content.xml" into a native tree.

#include <map>
#include <set>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/legacy/CCFFCircleReader.h"
#include "conversion/testkit/Golden.h"

namespace {

using namespace legacytest;

// Two pages: the first with its own size, a background rectangle, grouped shapes and a text area; the second
// without a size, sized by its background picture, with pictures (two of them with hostile references), a
// link and a video.
const char* const kDocument = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<iwb version="1.0" xmlns:svg="http://www.w3.org/2000/svg" xmlns:iwb="http://www.imsglobal.org/xsd/iwb_v1p0"
     xmlns:xlink="http://www.w3.org/1999/xlink">
  <svg:svg viewbox="0 0 1280 300">
    <svg:pageset>
      <svg:page width="1280" height="300">
        <svg:rect id="bg" x="0" y="0" width="1280" height="300" fill="#00FF00" fill-opacity="0.2"/>
        <svg:rect id="e1" x="10" y="20" width="100" height="50" fill="#FF0000" fill-opacity="0.5"
                  stroke="#000000" transform="rotate(90,0,0)"/>
        <svg:line id="e2" x1="0" y1="0" x2="100" y2="50" stroke="#0000ff" stroke-width="3"/>
        <svg:polyline id="e3" points="0,0 10,10" stroke="none" stroke-width="2" transform="translate(10,20)"/>
        <svg:circle id="c1" cx="10" cy="10" r="5" stroke="#000000" stroke-width="2" fill="#ff00ff"/>
        <svg:polygon id="p1" points="0,0 10,0 5,10" stroke="#000000" stroke-width="1" fill="#00ff00"
                     fill-opacity="3"/>
        <svg:textarea id="t1" x="5" y="6" width="200" height="40" fill="#FFFFFF" font-size="13"
                      font-family="Serif">
          <svg:tspan fill="#ff0000">a<svg:tbreak/><svg:tspan font-size="20">b</svg:tspan></svg:tspan>
          <svg:tbreak/>
          <svg:tspan>c</svg:tspan>
        </svg:textarea>
        <svg:text id="x1">not converted</svg:text>
      </svg:page>
      <svg:page>
        <svg:image id="bg2" xlink:href="/images/bg.png" x="0" y="0" width="400" height="300"/>
        <svg:image id="i1" xlink:href="images/a.png" x="1" y="2" width="30" height="40" transform="translate(5,5)"/>
        <svg:image id="i2" xlink:href="/../../secret.png" x="1" y="2" width="30" height="40"/>
        <svg:image id="i3" xlink:href="http://example.com/x.png" x="1" y="2" width="30" height="40"/>
        <svg:image id="i4" xlink:href="images/link.png" x="1" y="2" width="30" height="40"/>
        <svg:a id="l1" xlink:href="http://example.com/" x="1" y="1" width="9" height="9">
          <svg:textarea x="7" y="8" width="50" height="20" font-size="24"><svg:tspan>link</svg:tspan></svg:textarea>
        </svg:a>
        <svg:video id="v1" xlink:href="/media/v.mp4" x="0" y="0" width="320" height="240"/>
      </svg:page>
    </svg:pageset>
  </svg:svg>
  <iwb:element ref="bg" background="true"/>
  <iwb:element ref="bg2" background="true" background-posture="scaled-to-fit"/>
  <iwb:element ref="e2" stroke-lineshape-start="arrow"/>
  <iwb:element ref="e2" stroke-lineshape-end="ignored: only the first record counts"/>
  <iwb:group><iwb:element ref="e1"/><iwb:element ref="e2"/></iwb:group>
  <iwb:group><iwb:element ref="e2"/><iwb:element ref="e3"/></iwb:group>
</iwb>
)xml";

// The fixture lays out an unpacked package in process1(), from which the converter reads; whatever
// it copies or has drawn goes to process2(). A "secret.png" lies outside both, and different
// references in the documents try to reach it.
class IwbDirectImport : public LegacyTest {
protected:
    IwbDirectImport()
    {
        testkit::writeFile(process1() / "images" / "bg.png", "background");
        testkit::writeFile(process1() / "images" / "a.png", "picture");
        testkit::writeFile(folder() / "secret.png", "secret");
        // The link has a harmless name inside "images", so only resolving it shows that it leads
        // out of the package. It is created after the pictures because its folder must exist by
        // then.
        fs::create_symlink(folder() / "secret.png", process1() / "images" / "link.png");
    }

    // Converts the page set of the document into a native root.
    bool convert(const std::string& content, pt::ptree& root)
    {
        const pt::ptree document = parseXML(content);
        const pt::ptree& iwb = document.get_child("iwb");
        return m_converter.parserForElementSvgPageset(iwb.get_child("svg:svg").get_child("svg:pageset"), iwb, root);
    }

    CCFFConverter m_converter;
};

// One document is followed through the whole import. Lines and rectangles become native elements,
// while the circle and the polygon are drawn as pictures by the tools, the background goes into
// the page's attributes, and grouped elements wait until their group is complete.
TEST_F(IwbDirectImport, TwoPagesBecomeTheExpectedNativeTree)
{
    pt::ptree root;
    ASSERT_TRUE(convert(kDocument, root));
    pt::ptree document;
    document.add_child("zam", root);
    EXPECT_TRUE(testkit::matchesGolden(xmlText(document), "legacy/iwb-import-expected.xml"));

    // Group A (e1, e2) joins the first page when e2 arrives; group B (e2, e3) loses e2 to A and never
    // completes, so e3 is on no page.
    const pt::ptree& first = root.get_child("zam:page");
    std::vector<std::string> names;
    for (const auto& [name, child] : first) {
        names.push_back(name);
    }
    // The group stands first because e2 completes it before the circle is reached. The two
    // "zam:image" entries are the drawn circle and polygon, and the unsupported "svg:text" leaves
    // nothing behind without failing the page.
    EXPECT_EQ(names, std::vector<std::string>({"<xmlattr>", "zam:g", "zam:image", "zam:image", "zam:text"}));
    EXPECT_EQ(root.get<std::string>("<xmlattr>.width"), "1280.000000");
    EXPECT_EQ(root.get<std::string>("<xmlattr>.height"), "360.000000");

    // The circle's box is its centre minus the radius, 10 - 5 = 5, with sides of 2 * 5 = 10. The
    // second page's background of 400 x 300 is fitted into 1280 x 360: 360 / 300 = 1.2 gives 480 x
    // 360, centred at (1280 - 480) / 2 = 400. Opacities reach the tools unchecked, as
    // "fill-opacity=3" shows. Drawn shapes and backgrounds are numbered separately.
    EXPECT_EQ(tools().requests,
        std::vector<std::string>({"ellipse diagram_1.png fill=#ff00ff fill-opacity= height=10.000000 stroke=#000000 "
                                  "stroke-dasharray= stroke-opacity= stroke-width=2 width=10.000000 x=5.000000 "
                                  "y=5.000000",
            "polygon diagram_2.png fill=#00ff00 fill-opacity=3 points=0,0 10,0 5,10 stroke=#000000 "
            "stroke-dasharray= stroke-linejoin=miter stroke-opacity=1.0 stroke-width=1",
            "background bgImage_1.png height=360.000000 imageHeight=360.000000 imageWidth=1280.000000 "
            "width=480.000000 x=400.000000 y=0"}));
}

// The document tries a path that climbs out, a web address and a link to an outside file. The
// whole test folder is compared, not just the output, so a file written to an unexpected place
// would be noticed too.
TEST_F(IwbDirectImport, HostileReferencesCopyNothingOutsideTheBuildFolder)
{
    pt::ptree root;
    ASSERT_TRUE(convert(kDocument, root));
    std::set<std::string> files;
    for (fs::recursive_directory_iterator it(folder()), end; it != end; ++it) {
        // symlink_status looks at the link itself. With the ordinary status the link would be
        // judged by the file it points to.
        if (!fs::is_directory(fs::symlink_status(it->path()))) {
            files.insert(it->path().lexically_relative(folder()).generic_string());
        }
    }
    // In process2 only the one real picture and the three drawn ones may appear. The video's file
    // was never put into the package, and its absence does not make the conversion fail.
    EXPECT_EQ(files,
        std::set<std::string>({"secret.png", "work/process1/images/a.png", "work/process1/images/bg.png",
            "work/process1/images/link.png", "work/process2/images/a.png", "work/process2/images/bgImage_1.png",
            "work/process2/images/diagram_1.png", "work/process2/images/diagram_2.png"}));
    EXPECT_EQ(testkit::readFile(process2() / "images" / "a.png"), "picture");

    // Backgrounds that name no picture of the package are left out too, and the page goes on.
    for (const char* posture : {"stretched-to-fill", "repeated", "scaled-to-fit", "by-position"}) {
        // Each posture may take its own way to the picture, so the outside reference is tried with
        // all four. A true result with an empty page means that the background was skipped and the
        // element still counts as handled.
        pt::ptree page;
        const pt::ptree iwb =
            parseXML(std::string(R"~(<iwb><iwb:element ref="b" background="true" background-posture=")~") + posture +
                R"~("/></iwb>)~")
                .get_child("iwb");
        const pt::ptree image =
            parseXML(R"~(<svg:image id="b" xlink:href="../../secret.png" x="0" y="0" width="10" height="10"/>)~")
                .get_child("svg:image");
        EXPECT_TRUE(m_converter.convertToImage(image, iwb, page)) << posture;
        EXPECT_TRUE(page.empty()) << posture;
    }
}

// All pages share one size, found before any of them is converted. Width and height are each the
// largest over the pages and are then adjusted to one another and to the height of the display.
TEST_F(IwbDirectImport, PageSizesFollowTheLargestPageAndTheDisplay)
{
    struct Case {
        const char* pages;
        const char* displayHeight;
        const char* width;
        const char* height;
    };
    // A page of 1280 x 300 comes out 360 high. With a display height of 800, 2000 is brought down
    // to 1600, twice the display. With 1080 the limit would be 2160, so 2000 stays and the width
    // rises from 500 to 1000, half the height. In the last case the width 800 comes from the first
    // page and the height 900 from the second.
    for (const Case& c : {Case {R"~(<svg:page width="1280" height="300"/>)~", "800", "1280.000000", "360.000000"},
             Case {R"~(<svg:page width="1280" height="800"/>)~", "800", "1280.000000", "800.000000"},
             Case {R"~(<svg:page width="1000" height="2000"/>)~", "800", "1000.000000", "1600.000000"},
             Case {R"~(<svg:page width="500" height="2000"/>)~", "1080", "1000.000000", "2000.000000"},
             Case {R"~(<svg:page width="800" height="600"/><svg:page width="600" height="900"/>)~", "800", "800.000000",
                 "900.000000"}}) {
        tools().setDisplayResolution("1920", c.displayHeight);
        const pt::ptree pageSet = parseXML(std::string("<set>") + c.pages + "</set>").get_child("set");
        // The same converter serves every case, so each call has to start afresh: the last case
        // must give 800 x 900 although larger pages came before it. Pages with their own size need
        // no records, hence the empty tree.
        ASSERT_TRUE(m_converter.setupPageSize(pageSet, pt::ptree())) << c.pages;
        EXPECT_EQ(m_converter.getPageWidth(), c.width) << c.pages;
        EXPECT_EQ(m_converter.getPageHeight(), c.height) << c.pages;
    }
    // A page without a size takes the size of its background rectangle, also behind another element.
    const pt::ptree iwb = parseXML(R"~(<iwb><element ref="b" background="true"/></iwb>)~").get_child("iwb");
    const pt::ptree pageSet = parseXML(R"~(<set><svg:page><svg:rect id="r" width="2000" height="100"/>)~"
                                       R"~(<svg:image id="b" width="1024" height="768"/></svg:page></set>)~")
                                  .get_child("set");
    // The rectangle comes first and is wider, but no record names it as a background, so its 2000
    // must not count. The record is found although it is written without the "iwb:" prefix.
    ASSERT_TRUE(m_converter.setupPageSize(pageSet, iwb));
    EXPECT_EQ(m_converter.getPageWidth(), "1024.000000");
    EXPECT_EQ(m_converter.getPageHeight(), "768.000000");
    // A "background" in capitals does not count, and without any size there is none.
    const pt::ptree capitals = parseXML(R"~(<iwb><element ref="b" background="TRUE"/></iwb>)~").get_child("iwb");
    // With the record not recognised, neither element is a background and the page gives no size
    // of its own, so the call must report failure instead of inventing a size.
    EXPECT_FALSE(m_converter.setupPageSize(pageSet, capitals));
}

TEST_F(IwbDirectImport, TheRootIsCheckedForItsElementAndAttributes)
{
    struct Case {
        const char* document;
        const char* error;
    };
    // An "iwb" without any content is reported just like a missing one, and an empty version just
    // like an absent one. The third case has a child but no attributes, which is a separate error.
    for (const Case& c : {Case {"<other/>", "element not exists"}, Case {"<iwb/>", "element not exists"},
             Case {"<iwb><svg:svg/></iwb>", "attribute not exists"},
             Case {R"~(<iwb version="" xmlns:svg="s"><a/></iwb>)~", "version not exists."},
             Case {R"~(<iwb version="1.0"><a/></iwb>)~", "xmlns:svg not exists."}}) {
        // A new collector in each round keeps the messages of earlier cases out of the search
        // below.
        LogRecords records;
        EXPECT_FALSE(m_converter.parserForElementIwb(parseXML(c.document))) << c.document;
        EXPECT_NE(
            records.text().find(std::string("CCFFConverter::parserForElementIwb() e:") + c.error), std::string::npos)
            << records.text();
    }
    // The two attributes are enough. In the parsed tree they form a child node, so this element is
    // not empty the way "<iwb/>" is, and having no pages is not an error at this point.
    EXPECT_TRUE(m_converter.parserForElementIwb(parseXML(R"~(<iwb version="1.0" xmlns:svg="s"/>)~")));
}

TEST_F(IwbDirectImport, AFailedPageIsLeftOutWithEverythingItCollected)
{
    // The first page fails at its polyline, which has no stroke width; its line must not join the next page.
    const char* const document = R"~(<iwb version="1.0" xmlns:svg="s"><svg:svg><svg:pageset>
      <svg:page width="100" height="100">
        <svg:line id="a" x1="0" y1="0" x2="1" y2="1" stroke="#000000" stroke-width="1"/>
        <svg:polyline id="b" points="0,0 1,1" stroke="#000000"/>
      </svg:page>
      <svg:page><svg:line id="c" x1="5" y1="0" x2="1" y2="1" stroke="#000000" stroke-width="1"/></svg:page>
    </svg:pageset></svg:svg></iwb>)~";
    pt::ptree root;
    // One failed page makes the overall result false, but the conversion goes on, and the root
    // still receives the pages that worked. A false result therefore does not mean an empty tree.
    EXPECT_FALSE(convert(document, root));
    std::vector<std::string> lines;
    for (const auto& [name, page] : root) {
        if (name == "zam:page") {
            for (const auto& [elementName, element] : page) {
                // Eleven characters are just enough for "x1=5.000000". The failed page's line
                // starts at 0 and the good one's at 5, so the text tells which page a line came
                // from.
                lines.push_back(elementName + " " + attributesOf(element).substr(0, 11));
            }
        }
    }
    EXPECT_EQ(lines, std::vector<std::string>({"zam:line x1=5.000000"}));
}

// A converter whose page collector the tests can read.
class CollectingConverter : public CCFFConverter {
public:
    using CCFFConverter::m_diagramIndex;
    using CCFFConverter::m_rootPage;
};

// A native colour carries its opacity in the first two digits. Opacities outside 0 to 1 are
// brought to the nearer end, so 7 gives "ff" and -1 gives "00"; 0.5 gives 127.5, rounded to "80".
// A missing stroke becomes fully transparent, whereas a missing fill becomes the word "none".
TEST_F(IwbDirectImport, ColoursOnlyReachTheTreeAsEightHexadecimalDigits)
{
    struct Case {
        const char* element;
        const char* attribute;
        const char* value;
    };
    // In the percentage form 10% of 255 is 25.5, which is rounded to 26, or "1A". The hsl form is
    // not worked out and ends as opaque black.
    for (const Case& c :
        {Case {R"~(<svg:line x1="0" y1="0" x2="1" y2="1" stroke-width="1"/>)~", "stroke", "#00000000"},
            Case {R"~(<svg:line x1="0" y1="0" x2="1" y2="1" stroke="none" stroke-width="1"/>)~", "stroke", "#00000000"},
            Case {R"~(<svg:line x1="0" y1="0" x2="1" y2="1" stroke="#123456" stroke-opacity="7" stroke-width="1"/>)~",
                "stroke", "#ff123456"},
            Case {R"~(<svg:rect x="0" y="0" width="1" height="1" stroke="#123456" stroke-opacity="-1"/>)~", "stroke",
                "#00123456"},
            Case {
                R"xml(<svg:rect x="0" y="0" width="1" height="1" stroke="rgb(10%,0%,0%)"/>)xml", "stroke", "#ff1A0000"},
            Case {
                R"xml(<svg:rect x="0" y="0" width="1" height="1" stroke="hsl(0,0%,10%)"/>)xml", "stroke", "#ff000000"},
            Case {R"~(<svg:rect x="0" y="0" width="1" height="1" stroke="#000000"/>)~", "fill", "none"},
            Case {R"~(<svg:rect x="0" y="0" width="1" height="1" fill="none" stroke="#000000"/>)~", "fill", "none"},
            Case {R"~(<svg:rect x="0" y="0" width="1" height="1" fill="#ABCDEF" fill-opacity="0.5"/>)~", "fill",
                "#80ABCDEF"}}) {
        CollectingConverter converter;
        const pt::ptree element = parseXML(c.element);
        pt::ptree page;
        const auto& [name, tree] = element.front();
        const bool made = name == "svg:line" ? converter.convertToLine(tree, pt::ptree(), page)
                                             : converter.convertToRect(tree, pt::ptree(), page);
        ASSERT_TRUE(made) << c.element;
        // The converters do not write to the page they are given here; a finished element goes to
        // the collector m_rootPage, and the case's element is the only one in it.
        EXPECT_EQ(
            converter.m_rootPage.front().second.get<std::string>(std::string("<xmlattr>.") + c.attribute), c.value)
            << c.element;
    }
    // An opacity that is no number is raised to the caller.
    CollectingConverter converter;
    pt::ptree page;
    // An opacity out of range is corrected quietly, but one that is not a number cannot be, so the
    // exception passes through the converter.
    EXPECT_THROW(
        converter.convertToRect(
            parseXML(R"~(<r x="0" y="0" width="1" height="1" stroke-opacity="x"/>)~").get_child("r"), {}, page),
        std::invalid_argument);
}

TEST_F(IwbDirectImport, ShapesWithTooFewPointsAreRefusedAndStillUseUpAPictureNumber)
{
    CollectingConverter converter;
    pt::ptree page;
    // A polygon needs three points. The second text has three terms, but "5" is no pair and is
    // dropped, which leaves two.
    for (const char* points : {"0,0 10,10", "0,0 10,10 5", ""}) {
        const pt::ptree polygon = parseXML(std::string(R"~(<p stroke-width="1" points=")~") + points + R"~("/>)~");
        EXPECT_FALSE(converter.convertToPolygon(polygon.get_child("p"), {}, page)) << points;
    }
    // The number is taken before the points are checked, so three refused polygons move the index
    // to 3. Later pictures then have gaps in their numbering, but never a name used twice.
    EXPECT_EQ(converter.m_diagramIndex, 3);
    EXPECT_TRUE(tools().requests.empty());
    // A line whose coordinate holds a comma does not make two points.
    EXPECT_FALSE(converter.convertToLine(
        parseXML(R"~(<l x1="0" y1="0" x2="1,2" y2="1" stroke-width="1"/>)~").get_child("l"), {}, page));
    // The value "1,2" together with the other coordinate makes three numbers, which is no pair, so
    // only one point is left. Nothing from any refused shape may stay in the collector.
    EXPECT_TRUE(converter.m_rootPage.empty());
}

// A native element turns about its own centre, while an SVG rotation may turn about any point. The
// converter therefore keeps the angle and moves the box to where its centre ends up.
TEST_F(IwbDirectImport, TransformsBecomeARotationAndADisplacement)
{
    struct Case {
        const char* transform;
        const char* rotation;
        const char* x;
        const char* y;
    };
    // The box 0, 0, 100, 50 (centre 50, 25).
    for (const Case& c : {Case {"", "rotate(0.000000)", "0.000000", "0.000000"},
             Case {"translate(10,20)", "rotate(0.000000)", "10.000000", "20.000000"},
             Case {"rotate(90,0,0)", "rotate(90.000000)", "-75.000000", "25.000000"},
             Case {"rotate(180,50,25)", "rotate(180.000000)", "0.000000", "0.000000"},
             Case {"rotate(0.0000000000000001,50,50) translate(3,4)", "rotate(0.000000)", "3.000000", "4.000000"},
             Case {"translate(5,5) rotate(90,100,50)", "rotate(90.000000)", "80.000000", "-20.000000"},
             Case {"rotate(30 100 50)", "rotate(30.000000)", "-19.198730", "21.650635"},
             Case {"matrix(2,0,0,2,9,9)", "rotate(0.000000)", "0.000000", "0.000000"}}) {
        EXPECT_EQ(m_converter.convertTransformToRotate(c.transform), c.rotation) << c.transform;
        // For "rotate(90,0,0)" the centre 50, 25 goes to -25, 50; taking off half the size, 50 and
        // 25, gives x = -75 and y = 25. With "translate(5,5) rotate(90,100,50)" the centre goes to
        // 125, 0, the box to 75, -25, and the shift makes that 80, -20. Width and height come back
        // as the text that was passed in.
        const OXMAttrMap box = m_converter.convertTransformToTranslate(c.transform, "0", "0", "100", "50");
        EXPECT_EQ(box, (OXMAttrMap {{"x", c.x}, {"y", c.y}, {"width", "100"}, {"height", "50"}})) << c.transform;
    }
    // The point form moves every pair; terms that are not pairs are dropped.
    EXPECT_EQ(m_converter.convertTransformToTranslate("translate(10,20)", "0,0 5,5"),
        "10.000000,20.000000 15.000000,25.000000 ");
    // Here "10" has too few parts and "1,2,3" too many, so two pairs remain. Each pair is written
    // with a blank after it, also the last one.
    EXPECT_EQ(m_converter.convertTransformToTranslate("", "0,0  10 1,2,3 4,4"), "0.000000,0.000000 4.000000,4.000000 ");
    // Only terms with the wrong number of parts are dropped; a pair whose part is not a number
    // raises an error.
    EXPECT_THROW(m_converter.convertTransformToTranslate("", "a,0"), std::invalid_argument);

    m_converter.setPageWidth("1280");
    m_converter.setPageHeight("800");
    // The page size must be set first, since the fit is worked out against it. A 400 x 400 picture
    // on 1280 x 800 is limited by the height: factor 2, 800 x 800, x = (1280 - 800) / 2 = 240. For
    // 800 x 200 the width limits: factor 1.6, height 320, y = (800 - 320) / 2 = 240.
    EXPECT_EQ(m_converter.calculateScaledToFitRect("400", "400"),
        (OXMAttrMap {{"width", "800.000000"}, {"height", "800.000000"}, {"x", "240.000000"}, {"y", "0"}}));
    EXPECT_EQ(m_converter.calculateScaledToFitRect("800", "200"),
        (OXMAttrMap {{"width", "1280.000000"}, {"height", "320.000000"}, {"x", "0"}, {"y", "240.000000"}}));
    // With equal proportions both ways would fit. The plain "0" for y and the computed "0.000000"
    // for x show that the tie is treated as limited by the height.
    EXPECT_EQ(m_converter.calculateScaledToFitRect("640", "400"),
        (OXMAttrMap {{"width", "1280.000000"}, {"height", "800.000000"}, {"x", "0.000000"}, {"y", "0"}}));
}

// Repeated and positioned backgrounds are drawn by the tools and share one counter, so their names
// cannot collide across pages. A stretched one is copied under its own name, without a request and
// without using a number.
TEST_F(IwbDirectImport, BackgroundPicturesAreNumberedOverTheWholeConversion)
{
    m_converter.setPageWidth("1280");
    m_converter.setPageHeight("800");
    pt::ptree page;
    ASSERT_TRUE(m_converter.convertToBGRepeatedImage("images/bg.png", page));
    ASSERT_TRUE(m_converter.convertToBGImage("images/bg.png", "1", "2", "3", "4", page));
    EXPECT_EQ(page.get<std::string>("<xmlattr>.bg-image"), "./images/bgImage_2.png");
    ASSERT_TRUE(m_converter.convertToBGStretchedImage("images/bg.png", page));
    // The same page went through all three calls, and only the last background is left, so each
    // call replaces the attributes set before it.
    EXPECT_EQ(attributesOf(page), "bg-image=images/bg.png bg-color=#00FFFFFF");
    EXPECT_EQ(tools().requests,
        std::vector<std::string>({"repeated bgImage_1.png imageHeight=800 imageWidth=1280",
            "background bgImage_2.png height=4 imageHeight=800 imageWidth=1280 width=3 x=1 y=2"}));
    EXPECT_EQ(testkit::readFile(process2() / "images" / "bg.png"), "background");
}

// A text area becomes a single string of runs joined by "|", each carrying its complete style. A
// nested span starts from its parent's style and overrides what it sets itself, so b keeps the red
// fill and gets size 20, while c, a sibling, gets none of it.
TEST_F(IwbDirectImport, SpansInheritTheirParentsStyleInDocumentOrder)
{
    CollectingConverter converter;
    pt::ptree page;
    const pt::ptree area = parseXML(R"~(<svg:textarea x="0" y="0" width="10" height="10" font-size="13">
        <svg:tspan fill="#ff0000">a<svg:tspan font-size="20">b</svg:tspan><svg:tbreak/></svg:tspan>
        <svg:tspan>c</svg:tspan>
      </svg:textarea>)~");
    ASSERT_TRUE(converter.convertToText(area.get_child("svg:textarea"), {}, page));
    const std::string text = converter.m_rootPage.get<std::string>("zam:text.<xmlattr>.text");
    std::vector<std::string> runs;
    for (const auto& run : splitWithSeparator(text, "|")) {
        // The rest of the style is cut off so that this list compares only text, fill and order.
        // The line break is written as a backslash and an "n" and takes the fill of the span
        // around it.
        runs.push_back(run.substr(0, run.find(";fontFamily")));
    }
    EXPECT_EQ(runs,
        std::vector<std::string>(
            {"CDATA=a;fill=#ff0000", "CDATA=b;fill=#ff0000", "CDATA=\\n;fill=#ff0000", "CDATA=c;fill="}));
    EXPECT_NE(text.find("CDATA=b;fill=#ff0000;fontFamily=;fontSize=20.000000"), std::string::npos);
    EXPECT_NE(text.find("CDATA=c;fill=;fontFamily=;fontSize=12.000000"), std::string::npos);
    // The runs of one text area do not leak into the next.
    ASSERT_TRUE(converter.convertToText(
        parseXML(R"~(<t x="0" y="0" width="1" height="1"><svg:tspan>d</svg:tspan></t>)~").get_child("t"), {}, page));
    // Both texts are in the collector, so the new one is the last. Had the runs been kept from the
    // first area, this string would begin with "CDATA=a".
    EXPECT_EQ(converter.m_rootPage.back().second.get<std::string>("<xmlattr>.text").substr(0, 7), "CDATA=d");
}

TEST_F(IwbDirectImport, GroupsCollectTheirMembersInConversionOrder)
{
    CollectingConverter converter;
    const pt::ptree iwb = parseXML(R"~(<iwb><group><element ref="e1"/><element ref="e2"/><other ref="x"/></group>
        <group/></iwb>)~")
                              .get_child("iwb");
    pt::ptree root;
    // The empty page set makes the result false, but the call is needed for its side effect: it
    // reads the groups from the records, and the checks below work on them.
    ASSERT_FALSE(converter.parserForElementSvgPageset(pt::ptree(), iwb, root));
    std::int32_t index = 7;
    // The index starts at 7 so that it is clear the call writes it: 0 for the first group, -1 for
    // an element in no group. The "other" entry does not make "x" a member.
    converter.detectGroupElement("e2", &index);
    EXPECT_EQ(index, 0);
    converter.detectGroupElement("x", &index);
    EXPECT_EQ(index, -1);
    converter.detectGroupElement("e1", nullptr);
    converter.addElementToRootPage(0, "zam:line", pt::ptree("second"), "e2");
    converter.addElementToRootPage(-1, "zam:text", pt::ptree("alone"), "t");
    // Index 0 only parks the element, since e1 is still awaited; index -1 puts it on the page at
    // once. That is why the later text comes before the group.
    EXPECT_EQ(converter.m_rootPage.size(), 1U);
    converter.addElementToRootPage(0, "zam:line", pt::ptree("first"), "e1");
    std::vector<std::string> order;
    for (const auto& [name, child] : converter.m_rootPage) {
        order.push_back(name + " " + child.data());
    }
    EXPECT_EQ(order, std::vector<std::string>({"zam:text alone", "zam:g "}));
    const pt::ptree& group = converter.m_rootPage.back().second;
    // The records name e1 first, but e2 was converted first, so e1 must be the group's last child.
    EXPECT_EQ(group.back().second.data(), "first");

    OXMNumberMap rect {{"x", 9}};
    // One usable pair makes no rectangle, and on failure the map must stay as it was.
    EXPECT_FALSE(converter.convertRectWithPoints("0,0 1", rect));
    EXPECT_EQ(rect, (OXMNumberMap {{"x", 9}}));
    // The points span 1 to 4 and 2 to 5, hence y = 2 and both sides 3. An entry already in the map
    // is not overwritten: x stays 9 although the smallest x is 1, so a caller who wants all four
    // values has to pass an empty map.
    EXPECT_TRUE(converter.convertRectWithPoints("4,5 1,2", rect));
    EXPECT_EQ(rect, (OXMNumberMap {{"x", 9}, {"y", 2}, {"width", 3}, {"height", 3}}));
}

// The reader works in two steps: parse() takes over the attributes, and convertToNative() turns
// them into m_elementName and m_attrMap. The box is the centre less the radii, 50 - 10 = 40 and 40
// - 5 = 35, with sides 20 and 10. Attributes that the source lacks are present as empty text,
// apart from the fill, which becomes "none".
TEST(CircleReader, AnEllipseBecomesANativeEllipseMarkedAsNative)
{
    CCFFCircleReader reader;
    const pt::ptree element = parseXML(R"~(<svg:ellipse cx="50" cy="40" rx="10" ry="5" stroke="#000000"/>)~");
    ASSERT_TRUE(reader.parse(nullptr, element.front()));
    ASSERT_TRUE(reader.convertToNative());
    EXPECT_EQ(reader.m_elementName, "zam:ellipse");
    EXPECT_EQ(reader.m_attrMap,
        (OXMAttrMap {{"x", "40.000000"}, {"y", "35.000000"}, {"width", "20.000000"}, {"height", "10.000000"},
            {"stroke", "#ff000000"}, {"stroke-width", ""}, {"stroke-dasharray", ""}, {"stroke-linecap", ""},
            {"fill", "none"}, {"ellipse-type", "ellipse"}, {"transform", "rotate(0.000000)"}, {"infinity", "0"},
            {"isNative", "1"}}));

    // As a circle only "r" counts.
    CCFFCircleReader circle;
    // The flag has to be set by the caller before parsing, because the reader does not take it
    // from the element's name. The single radius then gives both sides, 2 * 10 = 20, and "rx" is
    // ignored.
    circle.m_isCircle = true;
    ASSERT_TRUE(circle.parse(nullptr, parseXML(R"~(<svg:circle cx="50" cy="40" r="10" rx="1"/>)~").front()));
    ASSERT_TRUE(circle.convertToNative());
    EXPECT_EQ(circle.m_attrMap["width"], "20.000000");
    EXPECT_EQ(circle.m_attrMap["height"], "20.000000");
    EXPECT_EQ(circle.m_attrMap["ellipse-type"], "circle");
    // Release() also clears the flag, so a reader used again reads ellipses until it is set anew.
    circle.Release();
    EXPECT_FALSE(circle.m_isCircle);

    CCFFCircleReader broken;
    // Parsing only stores the text, so "ten" passes here. The error shows up in convertToNative(),
    // which logs it and returns false instead of letting the exception out.
    ASSERT_TRUE(broken.parse(nullptr, parseXML(R"~(<svg:ellipse cx="50" cy="40" rx="ten" ry="5"/>)~").front()));
    LogRecords records;
    EXPECT_FALSE(broken.convertToNative());
    EXPECT_NE(records.text().find("CCFFCircleReader::convertToNative() e:"), std::string::npos) << records.text();
}

} // namespace
