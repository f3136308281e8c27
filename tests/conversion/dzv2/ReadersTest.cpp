/*
 * Feeds small SVG page texts through the dzv2 readers and compares the native elements,
 * attributes, queued picture copies and error texts that come out. Reading and converting are
 * separate steps: reading builds a document with pages and shapes and reports trouble by an
 * exception, while converting a shape reports it by returning false. The fixture's helpers keep
 * the two apart, one giving an optional element and the other the error text. Factories and
 * converter belong to the fixture, so what one conversion queues is still there for later checks
 * in the same test.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DZV2PackageSupport.h"
#include "DZV2TestSupport.h"
#include "conversion/dzv2/CDZV2DocumentReader.h"
#include "conversion/dzv2/CDZV2ReaderFactory.h"
#include "conversion/dzv2/CDZV2ShapeReaders.h"
#include "conversion/engine/CBGImageCreators.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/native/CNativeWriterFactory.h"

namespace {

using namespace dzv2test;

// The reader tree of page texts with the new-format reader factory installed for the test, working for a
// converter that keeps the queued copies and creators.
class DZV2ReadersTest : public DZV2PackageTest {
protected:
    // The first page is parsed twice: once to create the document from its root, then again in the
    // loop as an ordinary page. The list must hold at least one page, since at(0) throws on an
    // empty one.
    std::unique_ptr<CXMLDocument> read(const std::vector<std::string>& pages)
    {
        // The factory is looked up through a static call instead of being handed in, so the
        // fixture's factory scope must be alive whenever pages are read.
        auto& factory = CDZV2ReaderFactory::requiredInstance();
        auto document = factory.createDocumentReader(parseXML(pages.at(0)));
        for (const auto& page : pages) {
            factory.parsePage(document.get(), parseXML(page).get_child("svg"));
        }
        return document;
    }

    // The one element of a page converted: its native name and attributes; nothing when it fails.
    std::optional<NativeElement> convert(const std::string& element)
    {
        // The document is kept in the fixture because a test may look at its pages after this
        // call. The next conversion replaces it, so pointers into the earlier document end there.
        m_document = read({svgPage(element)});
        const auto& shapes = m_document->m_pageList.at(0)->m_shapeList;
        // The ASSERT macros need a void function, so this check only records a failure, and the
        // empty list is tested again below before front() is used.
        EXPECT_EQ(shapes.size(), 1U) << element;
        if (shapes.empty() || !shapes.front()->convertToNative()) {
            return std::nullopt;
        }
        // Name and attributes are taken after the conversion. An empty name with a successful
        // conversion is a result of its own: the element is left out, which differs from the
        // failure above.
        return NativeElement {shapes.front()->m_elementName, shapes.front()->m_attrMap};
    }

    // The error text that reading the pages raises; "no error" when they read.
    std::string readError(const std::vector<std::string>& pages)
    {
        try {
            // The document is dropped at once, as only the exception matters. An error raised
            // later, by convertToNative, would not show up here.
            read(pages);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }

    // Declared ahead of the factory scope, which takes its address. Members are destroyed in
    // reverse order, so the document goes first, then the scope, and the converter last;
    // reordering them would leave the scope with a pointer to a destroyed converter.
    QueueConverter converter;
    CXMLFactoryScope factories {
        std::make_unique<CDZV2ReaderFactory>(), std::make_unique<CNativeWriterFactory>(), &converter};
    std::unique_ptr<CXMLDocument> m_document;
};

// One row of the table: the source element and the complete native result. The maps are compared
// whole, so an additional attribute fails a row just as a missing one does.
struct ShapeCase {
    const char* what;
    std::string element;
    std::string nativeName;
    OXMAttrMap native;
};

// The native transform carries only a rotation. Shifts and scales are worked into the coordinates,
// so a merely moved or enlarged element still ends up with this text.
const std::string kUpright = "rotate(0.000000)";

TEST_F(DZV2ReadersTest, EachElementBecomesItsNativeElement)
{
    // Some values worked out: opacity 0.5 is 127.5 of 255, written as alpha 80. The turned
    // rectangle has its centre at (30, 30), and the matrix maps it to (-30 + 60, 30), the same
    // point, so the box stays and only the angle 90 remains. The ellipse's box starts at 50 - 10 =
    // 40 and 50 - 5 = 45. Scaling the line by 2 doubles its ends but leaves the stroke width at 2.
    // A missing stroke width becomes an empty text, and stroke "none" becomes opaque black.
    const std::vector<ShapeCase> cases {
        {"polyline moved by its transform",
            R"x(<polyline stroke="rgb(0%,0%,0%)" stroke-width="3" stroke-linecap="round" points="10,10 20,20" )x"
            R"x(transform="matrix(1,0,0,1,5,5)"/>)x",
            "zam:polyline",
            {{"points", "15.000000,15.000000,25.000000,25.000000"}, {"stroke", "#ff000000"}, {"stroke-width", "3"},
                {"stroke-linecap", "round"}, {"transform", kUpright}, {"infinity", "0"}, {"isNative", "1"}}},
        {"polyline opacity is its stroke's alpha; pieces of one or three values are ignored",
            R"x(<polyline opacity="0.5" stroke="rgb(0%,0%,100%)" points="0,0 5 1,2,3 4,2"/>)x", "zam:polyline",
            {{"points", "0.000000,0.000000,4.000000,2.000000"}, {"stroke", "#800000ff"}, {"stroke-width", ""},
                {"stroke-linecap", ""}, {"transform", kUpright}, {"infinity", "0"}, {"isNative", "1"}}},
        {"line scaled about the origin",
            R"x(<line stroke="rgb(100%,0%,0%)" stroke-width="2" stroke-linecap="butt" x1="10" y1="10" x2="30" y2="20" )x"
            R"x(transform="matrix(2,0,0,2,0,0)"/>)x",
            "zam:line",
            {{"x1", "20.000000"}, {"y1", "20.000000"}, {"x2", "60.000000"}, {"y2", "40.000000"},
                {"stroke", "#ffff0000"}, {"stroke-width", "2"}, {"stroke-linecap", "butt"}, {"transform", kUpright},
                {"infinity", "0"}, {"isNative", "1"}}},
        {"rectangle turned about its centre keeps its box; no fill rule means no fill",
            R"x(<rect fill="rgb(100%,0%,0%)" stroke="rgb(0%,100%,0%)" stroke-width="2" x="10" y="20" width="40" )x"
            R"x(height="20" transform="matrix(0,1,-1,0,60,0)"/>)x",
            "zam:rectangle",
            {{"x", "10.000000"}, {"y", "20.000000"}, {"width", "40.000000"}, {"height", "20.000000"}, {"fill", "none"},
                {"rectangle-type", "rectangle"}, {"stroke", "#ff00ff00"}, {"stroke-width", "2"},
                {"transform", "rotate(90.000000)"}, {"infinity", "0"}}},
        {"filled rectangle; box values that are no number count as 0",
            R"x(<rect fill="rgb(100%,0%,0%)" fill-rule="nonzero" stroke="none" x="abc" y="5" width="7" height="8"/>)x",
            "zam:rectangle",
            {{"x", "0.000000"}, {"y", "5.000000"}, {"width", "7.000000"}, {"height", "8.000000"}, {"fill", "#ffff0000"},
                {"rectangle-type", "rectangle"}, {"stroke", "#ff000000"}, {"stroke-width", ""}, {"transform", kUpright},
                {"infinity", "0"}}},
        {"ellipse",
            R"x(<ellipse fill="none" fill-rule="nonzero" stroke="rgb(0%,0%,0%)" stroke-width="4" cx="50" cy="50" )x"
            R"x(rx="10" ry="5"/>)x",
            "zam:ellipse",
            {{"x", "40.000000"}, {"y", "45.000000"}, {"width", "20.000000"}, {"height", "10.000000"},
                {"stroke", "#ff000000"}, {"stroke-width", "4"}, {"stroke-linecap", ""}, {"fill", "none"},
                {"ellipse-type", "ellipse"}, {"transform", kUpright}, {"infinity", "0"}, {"isNative", "1"}}},
        {"triangle with its apex below its base",
            R"x(<polygon fill="rgb(0%,0%,100%)" fill-rule="nonzero" stroke="rgb(0%,0%,100%)" stroke-width="1" )x"
            R"x(stroke-linejoin="round" points="0,0 10,0 5,10"/>)x",
            "zam:triangle",
            {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "10.000000"}, {"height", "10.000000"},
                {"fill", "#ff0000ff"}, {"triangle-type", "lower"}, {"stroke", "#ff0000ff"}, {"stroke-width", "1"},
                {"transform", kUpright}, {"infinity", "0"}}},
        {"triangle with its apex above its base", R"x(<polygon stroke="rgb(0%,0%,0%)" points="5,0 0,10 10,10"/>)x",
            "zam:triangle",
            {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "10.000000"}, {"height", "10.000000"}, {"fill", "none"},
                {"triangle-type", "upper"}, {"stroke", "#ff000000"}, {"stroke-width", ""}, {"transform", kUpright},
                {"infinity", "0"}}},
        {"picture of the package",
            R"x(<image id="item00001" x="300" y="200" width="64" height="32" xlink:href="pic.png" )x"
            R"x(transform="matrix(1,0,0,1,0,0)"/>)x",
            "zam:image",
            {{"x", "300.000000"}, {"y", "200.000000"}, {"width", "64.000000"}, {"height", "32.000000"},
                {"transform", kUpright}, {"infinity", "0"}, {"image", "./images/pic.png"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto native = convert(c.element);
        // Stops the test here, because the next lines dereference the optional.
        ASSERT_TRUE(native.has_value());
        EXPECT_EQ(native->name, c.nativeName);
        EXPECT_EQ(native->attributes, c.native);
    }
    // The converter collects over the whole loop, so this also shows that the rows without a
    // picture queue nothing. The copy's target has no leading "./", unlike the image attribute.
    EXPECT_EQ(converter.copies(), (std::vector<std::pair<std::string, std::string>> {{"pic.png", "images/pic.png"}}));
}

TEST_F(DZV2ReadersTest, ValuesThatCannotBeReadFailTheirElement)
{
    // Every row gets through reading and fails only in convertToNative, because convert catches no
    // exception. Compare the rectangle whose x is "abc", which converts with 0: box values of a
    // rectangle are lenient, while points, line ends, radii, colours, opacity and transforms are
    // strict.
    const std::vector<std::pair<const char*, std::string>> cases {
        {"coordinate that is no number", R"x(<polyline stroke="rgb(0%,0%,0%)" points="a,b 1,1"/>)x"},
        {"polyline without points", R"x(<polyline stroke="rgb(0%,0%,0%)" points=""/>)x"},
        {"opacity that is no number", R"x(<polyline opacity="half" stroke="rgb(0%,0%,0%)" points="0,0 1,1"/>)x"},
        {"line end missing", R"x(<line stroke="rgb(0%,0%,0%)" x1="0" y1="0" x2="5"/>)x"},
        {"radius that is no number", R"x(<ellipse stroke="rgb(0%,0%,0%)" cx="5" cy="5" rx="wide" ry="1"/>)x"},
        {"colour value that is no number", R"x(<rect stroke="rgb(a%,0%,0%)" x="0" y="0" width="1" height="1"/>)x"},
        {"transform of three values",
            R"x(<rect stroke="rgb(0%,0%,0%)" x="0" y="0" width="1" height="1" )x"
            R"x(transform="matrix(1,0,0)"/>)x"},
        {"transform of one value", R"x(<image id="item1" xlink:href="a.png" transform="rotate(30)"/>)x"},
        {"polygon of two points", R"x(<polygon stroke="rgb(0%,0%,0%)" points="0,0 10,0"/>)x"},
    };
    for (const auto& [what, element] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(convert(element).has_value());
    }
    // A rectangle without any attributes fails earlier than the rows above: reading itself throws,
    // and no document comes back.
    EXPECT_EQ(readError({svgPage(R"x(<rect/>)x")}), "shape parse error");
}

TEST_F(DZV2ReadersTest, PicturesOutsideThePackageAreLeftOut)
{
    // The second path first goes down into "a" and then climbs two levels, so looking only at the
    // start of the text would miss it. The third is absolute.
    for (const std::string href : {"../secret.png", "a/../../secret.png", "/etc/passwd"}) {
        SCOPED_TRACE(href);
        const auto native =
            convert(R"x(<image id="item00001" x="0" y="0" width="4" height="4" xlink:href=")x" + href + R"x("/>)x");
        ASSERT_TRUE(native.has_value());
        // The conversion succeeds with an empty name, so one such picture doesn't make its element
        // count as failed.
        EXPECT_EQ(native->name, "");
    }
    // Covers all three paths, since the converter keeps whatever was queued during the loop.
    EXPECT_TRUE(converter.copies().empty());

    // Without a reference the element stays, naming no picture.
    const auto bare = convert(R"x(<image id="item00001" x="0" y="0" width="4" height="4"/>)x");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->name, "zam:image");
    // The attribute is the folder prefix followed by an empty file name.
    EXPECT_EQ(bare->attributes.at("image"), "./images/");
}

TEST_F(DZV2ReadersTest, BackgroundPictureIsRequestedForThePageInsteadOfAnElement)
{
    // The id decides the path taken here: it starts with "background", while ordinary pictures in
    // these tests have ids starting with "item".
    const auto native = convert(R"x(<image id="background00001" x="0" y="0" width="1280" height="800" )x"
                                R"x(xlink:href="page_001.svg_BG_Image.png" transform="matrix(1,0,0,1,0,0)"/>)x");
    ASSERT_TRUE(native.has_value());
    EXPECT_EQ(native->name, "");
    ASSERT_EQ(converter.creators().size(), 1U);
    // The queue hands out creators through a smart pointer, and the cast checks that the
    // fixed-image kind was queued. A null result has to stop the test before the members are read.
    const auto* creator = dynamic_cast<CBGFixedImageCreator*>(converter.creators().front().get());
    ASSERT_NE(creator, nullptr);
    // Compares addresses, which works only because the fixture still holds the document that
    // convert has read.
    EXPECT_EQ(creator->m_delegate, dynamic_cast<CDZV2PageReader*>(m_document->m_pageList.at(0).get()));
    EXPECT_EQ(creator->m_srcImage, "page_001.svg_BG_Image.png");
    // The size appears in two forms: here as the texts of the source, below as numbers with six
    // decimals.
    EXPECT_EQ(creator->m_params, (OXMAttrMap {{"imageWidth", "1280"}, {"imageHeight", "800"}}));
    EXPECT_EQ(creator->m_imageParams,
        (OXMAttrMap {{"x", "0.000000"}, {"y", "0.000000"}, {"width", "1280.000000"}, {"height", "800.000000"}}));
    EXPECT_TRUE(CDZV2ImageReader::isBackgroundImage("background"));
    // The word has to stand at the start of the id; finding it further on is not enough.
    EXPECT_FALSE(CDZV2ImageReader::isBackgroundImage("item00001background"));
    EXPECT_FALSE(CDZV2ImageReader::isBackgroundImage(""));
}

TEST_F(DZV2ReadersTest, FirstPageGivesVersionAndPageSize)
{
    struct SizeCase {
        std::string root;
        std::string width;
        std::string height;
    };
    // A "pt" ending is cut off, while "px" stays in the text. The version may be any text that
    // isn't empty, even "x".
    for (const auto& c : std::vector<SizeCase> {{R"x(version="1.2" width="1280pt" height="800pt")x", "1280", "800"},
             {R"x(version="x" width="1280" height="595.5pt")x", "1280", "595.5"},
             {R"x(version="1" width="100px" height="8")x", "100px", "8"}}) {
        SCOPED_TRACE(c.root);
        // Later pages need no root attributes of their own.
        const auto document = read({svgPage("", c.root), svgPage("", "")});
        // Width and height are checked before converting, as reading alone already sets them.
        EXPECT_EQ(document->m_width, c.width);
        EXPECT_EQ(document->m_height, c.height);
        ASSERT_TRUE(document->convertToNative());
        // The native version is "1.0" whatever the source says, and "screen" is "1" although the
        // document has two pages.
        EXPECT_EQ(document->m_attrMap,
            (OXMAttrMap {{"version", "1.0"}, {"date", ""}, {"screen", "1"}, {"width", c.width}, {"height", c.height}}));
        EXPECT_EQ(document->m_pageList.size(), 2U);
    }
    // In turn: no version, an empty version, no width, an empty height, and no attributes at all.
    // An empty value is refused just like a missing one.
    for (const std::string root : {R"x(width="1280pt" height="800pt")x", R"x(version="" width="1" height="1")x",
             R"x(version="1.2" height="800pt")x", R"x(version="1.2" width="1" height="")x", ""}) {
        SCOPED_TRACE(root);
        EXPECT_EQ(readError({svgPage("", root)}), "document parse error");
    }
}

TEST_F(DZV2ReadersTest, UnknownElementsAreSkippedAndTheOthersKeepTheirOrder)
{
    // The rectangle inside the group is skipped together with the group, so elements are taken
    // from the page's top level only. The second page puts a text between known elements to show
    // that the gap doesn't disturb their order.
    const auto document = read({svgPage(R"x(<g><rect x="1" y="1" width="1" height="1"/></g><text>hi</text>)x"
                                        R"x(<circle cx="1" cy="1" r="1"/><!-- note -->)x"),
        svgPage(R"x(<line x1="0" y1="0" x2="1" y2="1"/><text>a</text>)x"
                R"x(<rect x="0" y="0" width="1" height="1"/><polyline points="0,0 1,1"/>)x")});
    ASSERT_TRUE(document->convertToNative());
    // A page on which nothing is recognised still stays in the document and converts, with its
    // background colour as the only attribute.
    const auto& empty = *document->m_pageList.at(0);
    EXPECT_TRUE(empty.m_shapeList.empty());
    EXPECT_EQ(empty.m_attrMap, (OXMAttrMap {{"bg-color", "#FFFFFFFF"}}));
    std::vector<std::string> names;
    for (const auto& shape : document->m_pageList.at(1)->m_shapeList) {
        names.push_back(shape->m_elementName);
    }
    EXPECT_EQ(names, (std::vector<std::string> {"zam:line", "zam:rectangle", "zam:polyline"}));
}

} // namespace
