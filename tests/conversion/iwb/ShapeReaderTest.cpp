/*
 * Converts one-page IWB documents held in strings and checks the native shapes, page attributes,
 * file copies and picture requests that come out. Lines, polylines, rectangles, pictures and
 * videos get their attributes during the conversion itself. Polygons, circles, ellipses and some
 * page backgrounds instead leave a request in m_factory, and a test that needs the finished
 * picture hands a FinishedCreator to the delegate of that request. The copy list, the requests and
 * the recorded notes outlive a single conversion, so tests that convert repeatedly clear them or
 * count across the calls.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "IwbTestSupport.h"
#include "conversion/framework/CFileCreator.h"

namespace {

using namespace iwbtest;

// Converts one element at a time and keeps the resulting document in m_document, because some
// tests look at the page or the shape again after only() has returned. The returned map and m_name
// are copies of the state right after the conversion, so a picture delivered later does not show
// in them.
class ShapeReaderTest : public ReaderFixture {
protected:
    // The native attributes of the only element of a one-page document.
    OXMAttrMap only(const std::string& element, const std::string& records = {})
    {
        // Replacing m_document destroys the document of the previous call, so references into that
        // one must not be used after another only().
        m_document = convert(iwbDocument(iwbPage(element), records));
        const CXMLShape& node = shape(*m_document, 0, 0);
        m_name = node.m_elementName;
        return node.m_attrMap;
    }
    // Pairs of source and destination, taken from the converter that the whole test shares.
    std::vector<std::pair<std::string, std::string>> copies() const { return m_converter.m_copyFiles; }

    std::unique_ptr<CXMLDocument> m_document;
    std::string m_name;
};

// A finished creator as the engine would report it.
class FinishedCreator : public CFileCreator {
public:
    // The results are set in the body because m_resultParams belongs to the base class and cannot
    // stand in this initializer list.
    explicit FinishedCreator(OXMAttrMap results) { m_resultParams = std::move(results); }
};

// The translation is worked into the points: 10,20 becomes 15,25 and 30,40 becomes 35,45, which
// leaves rotate(0.000000) as the transform. The third group, 1,2,3, has three numbers instead of
// two and is dropped without failing the element. The arrow comes from the element record, which
// finds the polyline by its id.
TEST_F(ShapeReaderTest, PolylineMovesPointsAndKeepsStrokeStyle)
{
    const OXMAttrMap attributes =
        only("<svg:polyline id=\"p\" points=\"10,20 30,40 1,2,3\" transform=\"translate(5,5)\" stroke=\"#00FF00\""
             " stroke-width=\"3\" stroke-linecap=\"round\" stroke-dasharray=\"2,2\" fill=\"#123456\"/>",
            elementRecord(Spelling::prefixed, "ref=\"p\" stroke-lineshape-start=\"arrow\""));
    EXPECT_EQ(m_name, "zam:polyline");
    // Comparing the whole map also shows that neither the id nor the fill of a polyline is passed
    // on.
    EXPECT_EQ(attributes,
        (OXMAttrMap {{"points", "15.000000,25.000000,35.000000,45.000000"}, {"stroke", "#ff00FF00"},
            {"stroke-width", "3"}, {"stroke-dasharray", "2,2"}, {"stroke-linecap", "round"},
            {"stroke-lineshape-start", "arrow"}, {"transform", "rotate(0.000000)"}, {"infinity", "0"},
            {"isNative", "1"}}));
}

// With no stroke colour the alpha is 00 whatever the opacity says: 0.4 would otherwise give 66. An
// opacity above the range is clamped, so 7 counts as 1 and gives ff.
TEST_F(ShapeReaderTest, StrokeWithoutColourIsTransparent)
{
    EXPECT_EQ(
        only("<svg:polyline points=\"1,1 2,2\" stroke=\"none\" stroke-opacity=\"0.4\"/>").at("stroke"), "#00000000");
    EXPECT_EQ(only("<svg:polyline points=\"1,1 2,2\"/>").at("stroke"), "#00000000");
    EXPECT_EQ(
        only("<svg:polyline points=\"1,1 2,2\" stroke=\"#FF0000\" stroke-opacity=\"7\"/>").at("stroke"), "#ffFF0000");
}

// The rotation centre 20,30 is the midpoint of the line from 10,20 to 30,40, so both ends keep
// their coordinates and the angle alone goes into the transform. Opacity 0.5 is 127.5 of 255 and
// is rounded up to 128, hex 80.
TEST_F(ShapeReaderTest, LineComesOutInDecimalForm)
{
    const OXMAttrMap attributes =
        only("<svg:line x1=\"10\" y1=\"20\" x2=\"30\" y2=\"40\" stroke=\"#FF0000\" stroke-opacity=\"0.5\""
             " transform=\"rotate(30,20,30)\"/>");
    EXPECT_EQ(m_name, "zam:line");
    EXPECT_EQ(attributes.at("x1"), "10.000000");
    EXPECT_EQ(attributes.at("y2"), "40.000000");
    EXPECT_EQ(attributes.at("stroke"), "#80FF0000");
    EXPECT_EQ(attributes.at("transform"), "rotate(30.000000)");
}

// The cases are, in order: a missing x1, a coordinate that is no number, a point without its first
// half, an opacity that is no number, a polygon of one point, and a polygon without points.
TEST_F(ShapeReaderTest, ShortOrBrokenPointListsFailTheirElement)
{
    for (const char* element :
        {"<svg:line y1=\"0\" x2=\"1\" y2=\"1\"/>", "<svg:line x1=\"1,5\" y1=\"0\" x2=\"1\" y2=\"1\"/>",
            "<svg:polyline points=\",5 1,1\"/>", "<svg:polyline points=\"1,1\" stroke-opacity=\"x\"/>",
            "<svg:polygon points=\"1,1\"/>", "<svg:polygon/>"}) {
        // The exception leaves convert() itself, so one such element ends the conversion of the
        // whole document.
        EXPECT_THROW(convert(iwbDocument(iwbPage(element))), std::runtime_error) << element;
    }
    // A polyline without points is no error.
    EXPECT_EQ(only("<svg:polyline/>").at("points"), "");
}

// The position is rewritten with six decimals while width and height keep their source text. Alpha
// 80 in the fill comes from fill-opacity 0.5; the stroke names no opacity and gets ff.
TEST_F(ShapeReaderTest, RectangleAttributesAndDefaults)
{
    const OXMAttrMap attributes =
        only("<svg:rect x=\"10\" y=\"20\" width=\"100\" height=\"100\" fill=\"#AA66CC\" fill-opacity=\"0.5\""
             " stroke=\"#000000\" stroke-linejoin=\"round\"/>");
    EXPECT_EQ(m_name, "zam:rectangle");
    EXPECT_EQ(attributes,
        (OXMAttrMap {{"x", "10.000000"}, {"y", "20.000000"}, {"width", "100"}, {"height", "100"}, {"fill", "#80AA66CC"},
            {"rectangle-type", "square"}, {"stroke", "#ff000000"}, {"stroke-width", "1.00"}, {"stroke-dasharray", ""},
            {"stroke-linejoin", "round"}, {"stroke-linecap", ""}, {"transform", "rotate(0.000000)"}, {"infinity", "0"},
            {"isNative", "1"}}));
    // The square test compares the texts of the two sides, not their values: 100 and 100.0 are
    // equal numbers but still give a rectangle.
    const OXMAttrMap plain = only("<svg:rect width=\"100\" height=\"100.0\"/>");
    EXPECT_EQ(plain.at("rectangle-type"), "rectangle");
    EXPECT_EQ(plain.at("fill"), "none");
}

// A rectangle marked as background gives its fill to the page instead of being drawn. The
// fill-opacity is ignored, so 0.5 still ends as alpha ff, and a missing fill or the word none sets
// the page colour to none.
TEST_F(ShapeReaderTest, BackgroundRectangleColoursThePage)
{
    struct Case {
        const char* element;
        const char* background;
        const char* color;
    };
    for (const Case& c : {Case {"<svg:rect id=\"r\" fill=\"#AA66CC\" fill-opacity=\"0.5\"/>", "true", "#ffAA66CC"},
             Case {"<svg:rect id=\"r\"/>", "true", "none"}, Case {"<svg:rect id=\"r\" fill=\"none\"/>", "true", "none"},
             Case {"<svg:rect id=\"r\" fill=\"blue\"/>", "true", "#ff0000FF"},
             Case {"<svg:rect id=\"r\" fill=\"rgb(242,242,242)\"/>", "true", "#ffF2F2F2"},
             // An unreadable colour is taken as a missing one.
             Case {"<svg:rect id=\"r\" fill=\"hsl(0,0%,95%)\"/>", "true", "none"}}) {
        auto document = convert(iwbDocument(iwbPage(c.element),
            elementRecord(Spelling::plain, std::string("ref=\"r\" background=\"") + c.background + "\"")));
        EXPECT_EQ(document->m_pageList[0]->m_attrMap.at("bg-color"), c.color) << c.element;
        // The shape keeps its place in the list but carries no attributes, so the positions of
        // later shapes do not shift.
        EXPECT_EQ(shape(*document, 0, 0).m_elementName, "");
        EXPECT_TRUE(shape(*document, 0, 0).m_attrMap.empty());
    }
    // Only the exact text "true" makes a background.
    only("<svg:rect id=\"r\"/>", elementRecord(Spelling::plain, "ref=\"r\" background=\"TRUE\""));
    EXPECT_EQ(m_name, "zam:rectangle");
}

// The leading slash stands for the package root and is removed, both in the image attribute and in
// the copy list. Unlike polylines and rectangles, a picture gets no isNative entry.
TEST_F(ShapeReaderTest, ImageCopiesItsPictureFromThePackageRoot)
{
    const OXMAttrMap attributes =
        only("<svg:image xlink:href=\"/images/p.png\" x=\"0\" y=\"5\" width=\"40\" height=\"30\" id=\"i\"/>");
    EXPECT_EQ(m_name, "zam:image");
    EXPECT_EQ(attributes,
        (OXMAttrMap {{"x", "0.000000"}, {"y", "5.000000"}, {"width", "40"}, {"height", "30"}, {"image", "images/p.png"},
            {"transform", "rotate(0.000000)"}, {"infinity", "0"}}));
    EXPECT_EQ(copies(), (std::vector<std::pair<std::string, std::string>> {{"images/p.png", "images/p.png"}}));
}

// A path in the package is copied and linked by its relative form. A web address is recognised
// even with its scheme in capitals, is linked exactly as written and causes no copy.
TEST_F(ShapeReaderTest, VideoLinksItsCopyOrItsWebAddress)
{
    OXMAttrMap attributes = only("<svg:video xlink:href=\"/media/m.mov\" width=\"40\" height=\"30\"/>");
    EXPECT_EQ(m_name, "zam:video");
    EXPECT_EQ(attributes.at("link"), "media/m.mov");
    EXPECT_EQ(copies(), (std::vector<std::pair<std::string, std::string>> {{"media/m.mov", "media/m.mov"}}));
    // Without this the copy of the first video would still be in the list and the last check would
    // fail.
    m_converter.m_copyFiles.clear();
    attributes = only("<svg:video xlink:href=\"HTTPS://example.org/m.mov\" width=\"40\" height=\"30\"/>");
    EXPECT_EQ(m_name, "zam:video");
    EXPECT_EQ(attributes.at("link"), "HTTPS://example.org/m.mov");
    EXPECT_TRUE(copies().empty());
}

// Every element kind that names a file: a reference that could lead outside the package, or that names no file
// of it, leaves the element out (nothing is copied, the host hears of it); pages keep no such background.
TEST_F(ShapeReaderTest, ElementsNamingFilesOutsideThePackageAreLeftOut)
{
    // Real files are needed because being present is part of the check: images/missing.png must
    // fail for not existing, and images for being a folder. The package folder has to be set
    // before the first conversion below.
    const TemporaryFolder package;
    writeFile(package.path() / "images/p.png", "picture");
    writeFile(package.path() / "docs/a.pdf", "document");
    m_factory->setPackageFolder(package.path());
    const auto background = [](const char* posture) {
        return elementRecord(
            Spelling::plain, std::string("ref=\"b\" background=\"true\" background-posture=\"") + posture + "\"");
    };
    // These references climb out directly or after a detour through a folder, start with one or
    // two slashes, carry a file scheme, or lead to nothing that is a file of the package.
    for (const char* href : {"../outside.png", "images/../../outside.png", "//etc/passwd", "/../x.png", "/etc/passwd",
             "file:///etc/passwd", "images/missing.png", "images", ""}) {
        const std::string reference = href;
        // Links are tried with the bad reference as their target and as their picture, the latter
        // with both a package file and a web address as a good target. One bad reference drops the
        // whole link. The three postures are there because a background picture is either named by
        // the page directly or requested from the factory.
        const std::vector<std::pair<std::string, std::string>> elements = {
            {"<svg:image xlink:href=\"" + reference + "\" width=\"1\" height=\"1\"/>", ""},
            {"<svg:video xlink:href=\"" + reference + "\" width=\"1\" height=\"1\"/>", ""},
            {"<svg:a xlink:href=\"" + reference + "\"><svg:textarea width=\"1\" height=\"1\"/></svg:a>", ""},
            {"<svg:a xlink:href=\"docs/a.pdf\"><svg:image xlink:href=\"" + reference + "\" width=\"1\"/></svg:a>", ""},
            {"<svg:a xlink:href=\"http://example.org\"><svg:image xlink:href=\"" + reference + "\"/></svg:a>", ""},
            {"<svg:image id=\"b\" xlink:href=\"" + reference + "\" width=\"1\" height=\"1\"/>",
                background("stretched-to-fill")},
            {"<svg:image id=\"b\" xlink:href=\"" + reference + "\" width=\"1\" height=\"1\"/>", background("repeated")},
            {"<svg:image id=\"b\" xlink:href=\"" + reference + "\" width=\"1\" height=\"1\"/>",
                background("by-position")},
        };
        for (const auto& [element, records] : elements) {
            // Recorder, copies and requests start afresh for each element, so a failed check
            // points at the element named in its message and not at an earlier one.
            const auto tools = NoteRecordingTools::install();
            m_converter.m_copyFiles.clear();
            m_factory->requests.clear();
            only(element, records);
            EXPECT_EQ(m_name, "") << element;
            EXPECT_TRUE(copies().empty()) << element;
            EXPECT_TRUE(m_factory->requests.empty()) << element;
            // The page keeps just its default white, with no bg-image left behind.
            EXPECT_EQ(m_document->m_pageList[0]->m_attrMap, (OXMAttrMap {{"bg-color", "#ffffffff"}})) << element;
            // Exactly one report per element, also where a link and its picture are both involved.
            EXPECT_EQ(tools->takePartlyReadElements().size(), 1u) << element;
        }
    }
    // The same elements naming files of the package are kept.
    EXPECT_EQ(only("<svg:image xlink:href=\"/images/p.png\" width=\"1\" height=\"1\"/>").at("image"), "images/p.png");
    EXPECT_EQ(only("<svg:a xlink:href=\"docs/a.pdf\"><svg:image xlink:href=\"images/p.png\"/></svg:a>").at("link"),
        "docs/a.pdf");
}

// Stretching needs no new picture: the page names the file itself, over a fully transparent
// colour. Repeating, placing and scaling go through the factory, which is told the page size of
// 1280 by 800.
TEST_F(ShapeReaderTest, BackgroundPicturesByPosture)
{
    const auto background = [](const std::string& posture) {
        return elementRecord(Spelling::plain, "ref=\"b\" background=\"true\" background-posture=\"" + posture + "\"");
    };
    const std::string image =
        "<svg:image id=\"b\" xlink:href=\"images/bg.png\" x=\"10\" y=\"20\" width=\"400\" height=\"300\"/>";

    auto stretched = convert(iwbDocument(iwbPage(image), background("stretched-to-fill")));
    EXPECT_EQ(
        stretched->m_pageList[0]->m_attrMap, (OXMAttrMap {{"bg-color", "#00FFFFFF"}, {"bg-image", "images/bg.png"}}));
    EXPECT_EQ(shape(*stretched, 0, 0).m_elementName, "");
    EXPECT_TRUE(m_factory->requests.empty());

    // Four conversions but three requests, because postures are matched by exact case and Repeated
    // is not known. The requests pile up in call order, which the indexes below rely on.
    convert(iwbDocument(iwbPage(image), background("repeated")));
    convert(iwbDocument(iwbPage(image), background("by-position")));
    convert(iwbDocument(iwbPage(image), background("scaled-to-fit")));
    convert(iwbDocument(iwbPage(image), background("Repeated")));
    ASSERT_EQ(m_factory->requests.size(), 3u);
    const OXMAttrMap pageSize {{"imageWidth", "1280.000000"}, {"imageHeight", "800.000000"}};
    EXPECT_EQ(m_factory->requests[0].kind, "repeated");
    EXPECT_EQ(m_factory->requests[0].source, "images/bg.png");
    EXPECT_EQ(m_factory->requests[0].params, pageSize);
    EXPECT_EQ(m_factory->requests[1].kind, "fixed");
    EXPECT_EQ(
        m_factory->requests[1].placement, (OXMAttrMap {{"x", "10"}, {"y", "20"}, {"width", "400"}, {"height", "300"}}));
    // The 400 by 300 picture can grow by 1280/400 = 3.2 or 800/300 = 2.667, and the smaller factor
    // is used so that it fits: 1066.67 by 800. The free width, 213.33, is halved to 106.67 and cut
    // to 106. The x and y of the element play no part.
    EXPECT_EQ(m_factory->requests[2].placement,
        (OXMAttrMap {{"x", "106.000000"}, {"y", "0"}, {"width", "1066.666667"}, {"height", "800.000000"}}));

    // The page takes the finished picture.
    auto document = convert(iwbDocument(iwbPage(image), background("")));
    FinishedCreator finished(OXMAttrMap {{"bg-image", "./images/bgImage_1.png"}});
    // The delegate leads back to the page, so the document has to stay alive until the picture has
    // been delivered.
    m_factory->requests.back().delegate->resultFileCreate(&finished);
    EXPECT_EQ(document->m_pageList[0]->m_attrMap,
        (OXMAttrMap {{"bg-color", "#ffffffff"}, {"bg-image", "./images/bgImage_1.png"}}));
}

// A width of 0 gives no usable scale factor, so the four values of the element are passed on as
// they were written.
TEST_F(ShapeReaderTest, ScaledToFitWithoutSizesUsesTheElementBox)
{
    convert(iwbDocument(iwbPage("<svg:image id=\"b\" xlink:href=\"/x.png\" x=\"1\" y=\"2\" width=\"0\" height=\"3\"/>"),
        elementRecord(Spelling::plain, "ref=\"b\" background=\"true\" background-posture=\"scaled-to-fit\"")));
    ASSERT_EQ(m_factory->requests.size(), 1u);
    EXPECT_EQ(m_factory->requests[0].placement, (OXMAttrMap {{"x", "1"}, {"y", "2"}, {"width", "0"}, {"height", "3"}}));
    EXPECT_EQ(m_factory->requests[0].source, "x.png");
}

// The native format gets a picture in place of the polygon. The request carries the points already
// moved by 5,5, and a polygon without a stroke asks for black with opacity 0, so no outline shows.
TEST_F(ShapeReaderTest, PolygonBecomesAPictureAtTheDrawnBox)
{
    const OXMAttrMap attributes = only("<svg:polygon points=\"0,0 10,0 10,10\" transform=\"translate(5,5)\"/>");
    EXPECT_EQ(m_name, "zam:image");
    ASSERT_EQ(m_factory->requests.size(), 1u);
    EXPECT_EQ(m_factory->requests[0].kind, "polygon");
    EXPECT_EQ(m_factory->requests[0].params,
        (OXMAttrMap {{"points", "5.000000,5.000000 15.000000,5.000000 15.000000,15.000000 "}, {"stroke", "#000000"},
            {"stroke-opacity", "0"}, {"stroke-width", ""}, {"stroke-dasharray", ""}, {"stroke-linejoin", "miter"},
            {"fill", "none"}, {"fill-opacity", "1.0"}}));
    // Position and size are still absent here; they arrive together with the picture.
    EXPECT_EQ(attributes, (OXMAttrMap {{"transform", "rotate(0.000000)"}, {"infinity", "0"}}));
    FinishedCreator finished(OXMAttrMap {{"image", "./images/diagram_1.png"}, {"x", "4.000000"}, {"y", "4.000000"},
        {"width", "12.000000"}, {"height", "12.000000"}});
    // Delivering the result adds its entries to the shape in m_document. The map called attributes
    // is an earlier copy, so the shape is read anew.
    m_factory->requests[0].delegate->resultFileCreate(&finished);
    EXPECT_EQ(shape(*m_document, 0, 0).m_attrMap.at("image"), "./images/diagram_1.png");
    EXPECT_EQ(shape(*m_document, 0, 0).m_attrMap.at("width"), "12.000000");
}

// A circle at 50,50 with radius 10 spans 40 to 60. The shape is widened by the full stroke width
// on each side, giving 38 and 20 + 2 * 2 = 24, while the request keeps the bare box of 40 and 20.
// The rx of a circle is ignored.
TEST_F(ShapeReaderTest, CircleAndEllipseBecomePicturesGrownByTheStroke)
{
    const OXMAttrMap circle = only("<svg:circle cx=\"50\" cy=\"50\" r=\"10\" rx=\"99\" stroke-width=\"2\""
                                   " stroke=\"#FF0000\" fill=\"#00FF00\" fill-opacity=\"0.5\"/>");
    EXPECT_EQ(m_name, "zam:image");
    EXPECT_EQ(circle,
        (OXMAttrMap {{"x", "38.000000"}, {"y", "38.000000"}, {"width", "24.000000"}, {"height", "24.000000"},
            {"transform", "rotate(0.000000)"}, {"infinity", "0"}}));
    ASSERT_EQ(m_factory->requests.size(), 1u);
    EXPECT_EQ(m_factory->requests[0].kind, "ellipse");
    EXPECT_EQ(m_factory->requests[0].params,
        (OXMAttrMap {{"x", "40.000000"}, {"y", "40.000000"}, {"width", "20.000000"}, {"height", "20.000000"},
            {"stroke", "#FF0000"}, {"stroke-opacity", "1.0"}, {"stroke-width", "2"}, {"stroke-dasharray", ""},
            {"fill", "#00FF00"}, {"fill-opacity", "0.5"}}));

    // Without a stroke nothing is added, so the size is twice each radius. An ellipse does not
    // accept r in place of rx and ry, and a circle without cy fails.
    const OXMAttrMap ellipse = only("<svg:ellipse cx=\"50\" cy=\"50\" rx=\"20\" ry=\"10\"/>");
    EXPECT_EQ(ellipse.at("width"), "40.000000");
    EXPECT_EQ(ellipse.at("height"), "20.000000");
    EXPECT_THROW(convert(iwbDocument(iwbPage("<svg:ellipse cx=\"50\" cy=\"50\" r=\"10\"/>"))), std::runtime_error);
    EXPECT_THROW(convert(iwbDocument(iwbPage("<svg:circle cx=\"50\" r=\"10\"/>"))), std::runtime_error);
}

// currentColor takes the color attribute of the same element, and blanks around a colour name are
// ignored. Native shapes get colour and opacity joined in one value; requests keep the two apart.
TEST_F(ShapeReaderTest, ColoursOfEverySvgTinyFormReachTheNativeElements)
{
    const OXMAttrMap rect = only("<svg:rect width=\"10\" height=\"20\" fill=\"rgb(100%, 0%, 0%)\""
                                 " fill-opacity=\"0.5\" stroke=\"currentColor\" color=\"rgb(0,0,255)\"/>");
    EXPECT_EQ(rect.at("fill"), "#80FF0000");
    EXPECT_EQ(rect.at("stroke"), "#ff0000FF");
    EXPECT_EQ(only("<svg:line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke=\" teal \"/>").at("stroke"), "#ff008080");
    // An unreadable stroke is drawn black rather than not at all.
    EXPECT_EQ(only("<svg:polyline points=\"1,1 2,2\" stroke=\"rgba(1,2,3,1)\" stroke-opacity=\"0.5\"/>").at("stroke"),
        "#80000000");

    only("<svg:polygon points=\"0,0 10,0 10,10\" fill=\"rgb(242,242,242)\" stroke=\"maroon\""
         " stroke-opacity=\"0.3\"/>");
    only("<svg:circle cx=\"5\" cy=\"5\" r=\"5\" stroke=\"none\" fill=\"#abc\"/>");
    // The shapes converted above these two are native and request nothing, so the polygon is
    // request 0 and the circle request 1.
    ASSERT_EQ(m_factory->requests.size(), 2u);
    const OXMAttrMap& polygon = m_factory->requests[0].params;
    EXPECT_EQ(polygon.at("fill"), "#F2F2F2");
    EXPECT_EQ(polygon.at("stroke"), "#800000");
    EXPECT_EQ(polygon.at("stroke-opacity"), "0.3");
    const OXMAttrMap& circle = m_factory->requests[1].params;
    // Each digit of the short form is doubled and keeps its lower case.
    EXPECT_EQ(circle.at("fill"), "#aabbcc");
    EXPECT_EQ(circle.at("stroke-opacity"), "0") << "no outline";
}

// Colours outside the SVG Tiny forms stand in two elements here, yet a single note comes out,
// quoting the hsl text.
TEST_F(ShapeReaderTest, AnUnreadableColourIsLoggedOncePerFile)
{
    const auto tools = NoteRecordingTools::install();
    convert(iwbDocument(iwbPage("<svg:rect width=\"1\" height=\"1\" fill=\"hsl(1,2%,3%)\" stroke=\"orange\"/>"
                                "<svg:line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke=\"#12\"/>")));
    // The recorder is still read after this call, through the handle that install() returned.
    COXMTools::destroyTool();
    ASSERT_EQ(tools->notes.size(), 1u);
    EXPECT_NE(tools->notes[0].find("\"hsl(1,2%,3%)\""), std::string::npos) << tools->notes[0];
    EXPECT_TRUE(tools->takePartlyReadElements().empty()) << "a colour is no partial read";
}

// Skipped children leave no entry at all in the shape list, unlike a picture that is left out,
// which keeps a blank one. A group is skipped with its contents, so the rectangle inside it does
// not appear either.
TEST_F(ShapeReaderTest, UnknownPageChildrenAreSkipped)
{
    auto document = convert(iwbDocument(iwbPage("<svg:g><svg:rect/></svg:g><svg:path d=\"M 0 0\"/>"
                                                "<svg:tspan>x</svg:tspan><!-- c -->text")));
    EXPECT_TRUE(document->m_pageList[0]->m_shapeList.empty());
}

} // namespace
