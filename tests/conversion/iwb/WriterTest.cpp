/*
 * Sends small native documents through exportNative and checks the IWB text, the queued file
 * copies and the queued picture creators. The first tests compare the whole text with golden
 * files. The later ones look at single facts, such as missing pictures, restarted ids and values
 * that must fail the export. Tests that depend on background pictures write the files first and
 * pass the native folder, because the export looks for the pictures there. The queues are only
 * inspected, so a dummy file with the text "png" is enough.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "WriterTestSupport.h"
#include "conversion/engine/CBGImageCreators.h"
#include "conversion/testkit/Golden.h"

namespace {

using namespace iwbwritertest;

// The page tag is left open here; whitePage puts the elements behind it and closes it, so this
// constant is not well-formed XML on its own.
const std::string kWhitePage = "<zam:page bg-color=\"#FFFFFFFF\">";

std::string whitePage(const std::string& elements)
{
    return kWhitePage + elements + "</zam:page>";
}

// Each writer family's output for a native fixture equals its golden text.

TEST_F(WriterTest, PolylineAndLineWriters)
{
    // The colours carry their alpha in the first two digits, so #80FF0000 is a half transparent
    // red. The first line runs from its larger to its smaller coordinates, x from 100 to 20 and y
    // from 50 to 10, so its start point is not the top left corner of its box. The last line has
    // neither a transform nor line ends, which covers the attributes being absent.
    const auto outcome = exportNative(nativeDocument(
        whitePage("<zam:polyline points=\"10.000000,20.000000,30.000000,40.000000\" stroke=\"#80FF0000\""
                  " stroke-width=\"2.500000\" stroke-dasharray=\"4,2\" stroke-linecap=\"round\""
                  " stroke-lineshape-start=\"arrow\" stroke-lineshape-end=\"circle\" transform=\"rotate(30.000000)\" "
                  "infinity=\"0\"/>"
                  "<zam:line x1=\"100\" y1=\"50\" x2=\"20\" y2=\"10\" stroke=\"#FF000000\" stroke-width=\"0.400000\""
                  " stroke-lineshape-end=\"arrow\" transform=\"rotate(90.000000)\"/>"
                  "<zam:line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\" stroke=\"#FF0000FF\" stroke-width=\"1\"/>")));
    EXPECT_TRUE(testkit::matchesGolden(outcome.content, "iwb/lines.xml"));
}

TEST_F(WriterTest, PolygonAndCircleWriters)
{
    // The rectangle and both triangles share the box 10,20,100,50, whose middle is 60,45, so their
    // golden geometry can be compared by eye. The fills cover none, a partly transparent colour
    // and an opaque one. Some elements leave out the transform or the dash array, while the
    // rectangle has an empty dash array.
    const auto outcome = exportNative(nativeDocument(
        "<zam:page bg-color=\"none\">"
        "<zam:rectangle x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"#80FF0000\" stroke=\"#FF000000\""
        " stroke-width=\"2.000000\" stroke-dasharray=\"\" stroke-linecap=\"butt\" stroke-linejoin=\"round\""
        " rectangle-type=\"square\" transform=\"rotate(0.000000)\"/>"
        "<zam:triangle x=\"10\" y=\"20\" width=\"100\" height=\"50\" triangle-type=\"upper\" fill=\"none\""
        " stroke=\"#FF00FF00\" stroke-width=\"1\" transform=\"rotate(20.000000)\"/>"
        "<zam:triangle x=\"10\" y=\"20\" width=\"100\" height=\"50\" triangle-type=\"lower\" fill=\"#33000000\""
        " stroke=\"#FF00FF00\" stroke-width=\"1\"/>"
        "<zam:ellipse x=\"10\" y=\"20\" width=\"100\" height=\"100\" ellipse-type=\"circle\" fill=\"none\""
        " stroke=\"#FF0000FF\" stroke-width=\"3\"/>"
        "<zam:ellipse x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"#FFFFFF00\" stroke=\"#FF000000\""
        " stroke-width=\"1\" stroke-dasharray=\"2,2\" transform=\"rotate(45.000000)\"/>"
        "</zam:page>"));
    EXPECT_TRUE(testkit::matchesGolden(outcome.content, "iwb/figures.xml"));
}

TEST_F(WriterTest, ImageAndVideoWritersCopyTheirMedia)
{
    // No native folder is given and no picture is written to disk, so the copies expected below
    // are queued whether or not their files exist. The two images spell their paths with slashes
    // and with backslashes.
    const auto outcome = exportNative(nativeDocument(
        "<zam:page bg-color=\"#FF112233\">"
        "<zam:image x=\"10\" y=\"20\" width=\"100\" height=\"50\" image=\"./images/graphicimage_3.png\"/>"
        "<zam:image x=\"0\" y=\"0\" width=\"10\" height=\"10\" image=\".\\images\\a.png\" transform=\"rotate(90)\"/>"
        "<zam:video x=\"1\" y=\"2\" width=\"3\" height=\"4\" link=\"./media/clip.mov\"/>"
        "</zam:page>"));
    EXPECT_TRUE(testkit::matchesGolden(outcome.content, "iwb/media.xml"));
    using Copy = std::pair<std::string, std::string>;
    // Copies are queued in document order as pairs of source and target. Image paths lose the
    // leading ./ and get forward slashes, so .\images\a.png becomes images/a.png, while the video
    // link is queued exactly as written.
    EXPECT_EQ(outcome.copies,
        (std::vector<Copy> {{"images/graphicimage_3.png", "images/graphicimage_3.png"},
            {"images/a.png", "images/a.png"}, {"./media/clip.mov", "./media/clip.mov"}}));
}

TEST_F(WriterTest, BackgroundWritersOfATwoScreenDocument)
{
    // The pictures must exist before the export, since a background picture the native folder
    // lacks is left out of its page.
    testkit::writeFile(m_folder / "native/images/bgimage_1.png", "png");
    testkit::writeFile(m_folder / "native/images/bgimage_2.png", "png");
    // The root attribute screen="2" makes each page two screens wide. The third page names only
    // bg-image2 and adds nothing to the queues: the two creators checked below belong to the first
    // two pages, and no copy is queued.
    const auto outcome =
        exportNative(nativeDocument("<zam:page bg-color=\"#FFFFFFFF\" bg-image=\"./images/bgimage_1.png\"/>"
                                    "<zam:page bg-color=\"#FFFFFFFF\" bg-type=\"ruled\"/>"
                                    "<zam:page bg-color=\"#80FFFFFF\" bg-image2=\"./images/bgimage_2.png\"/>",
                         " screen=\"2\""),
            m_folder / "native");
    EXPECT_TRUE(testkit::matchesGolden(outcome.content, "iwb/backgrounds.xml"));

    // Two screens: one picture lined up twice, and the pattern of two screens.
    ASSERT_EQ(outcome.creators.size(), 2u);
    // The queue holds base pointers, so the cast is what tells which kind of creator was queued.
    // The assertion after it has to be fatal, because the next lines dereference the pointer.
    const auto* lineup = dynamic_cast<const CBGLineupImagesCreator*>(outcome.creators[0].get());
    ASSERT_NE(lineup, nullptr);
    EXPECT_EQ(lineup->m_fileName, "page0.svg_BG_Image.png");
    // A single picture fills both screens by being listed twice. The paths are relative to the
    // package, without the leading ./ of the native text.
    EXPECT_EQ(
        lineup->m_srcImages, (std::vector<boost::filesystem::path> {"images/bgimage_1.png", "images/bgimage_1.png"}));
    // The size is that of the whole root, 1280 by 800, not of one screen, and it is passed on as
    // text with six decimals.
    EXPECT_EQ(lineup->m_params, (OXMAttrMap {{"imageWidth", "1280.000000"}, {"imageHeight", "800.000000"}}));
    const auto* pattern = dynamic_cast<const CBGPatternImageCreator*>(outcome.creators[1].get());
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->m_fileName, "page1.svg_BG_Image.png");
    EXPECT_EQ(pattern->m_bgType, "ruled");
    // The pattern creator gets the number of screens from the root attribute.
    EXPECT_EQ(pattern->m_screenCount, 2);
    // With two screens even a single picture goes through a creator. A plain copy is used when
    // there is one screen, as in the test of screen count one below.
    EXPECT_TRUE(outcome.copies.empty());
}

TEST_F(WriterTest, TextWritersWriteRunsAsSpansWithCDATASections)
{
    // The key must equal the text attribute of the element, because the fake tools look the runs
    // up by it. The runs cover characters that need escaping in XML, a lone line break, an empty
    // text, a text containing the ]]> that would end a CDATA section early, and a run of blanks
    // without any style.
    m_fake->m_runs["RUNS"] = {
        {{"CDATA", "a&b<c>"}, {"fill", "#FF0000"}, {"fontFamily", "Helvetica"}, {"fontSize", "24.00"},
            {"fontStyle", "normal"}, {"fontWeight", "bold"}, {"textDecoration", "underline"}},
        {{"CDATA", "\n"}, {"fill", "#FF0000"}, {"fontFamily", "Helvetica"}}, {{"CDATA", ""}, {"fill", "#FF0000"}},
        {{"CDATA", "]]></CDATA>x"}, {"fill", "#000000"}, {"fontFamily", "Times"}, {"fontSize", "12.00"},
            {"fontStyle", "italic"}, {"fontWeight", "normal"}},
        {{"CDATA", "   "}}};
    const auto outcome = exportNative(nativeDocument(
        whitePage("<zam:text x=\"10\" y=\"20\" width=\"200\" height=\"40\" text=\"RUNS\" bg-color=\"#FFAABBCC\""
                  " transform=\"rotate(0.000000)\"/>"
                  "<zam:text x=\"0\" y=\"0\" width=\"10\" height=\"10\" text=\"\"/>")));
    EXPECT_TRUE(testkit::matchesGolden(outcome.content, "iwb/text.xml"));
}

TEST_F(WriterTest, LinkWriterWithTextAndPicture)
{
    // This run gives only a text and a fill, so the span has to be written without any font
    // settings.
    m_fake->m_runs["RUNS2"] = {{{"CDATA", "Open"}, {"fill", "#0000FF"}}};
    // The &amp; in the address is XML escaping. The reader decodes it, which is why the queued
    // link below contains a plain &.
    const auto outcome = exportNative(nativeDocument(
        whitePage("<zam:link x=\"10\" y=\"20\" width=\"100\" height=\"50\" link=\"https://example.org/a?b=1&amp;c=2\""
                  " text=\"RUNS2\" image=\"./images/link.png\" fill=\"#FFAABBCC\" transform=\"rotate(10.000000)\"/>"
                  "<zam:link x=\"1\" y=\"1\" width=\"2\" height=\"2\" link=\"./files/doc.pdf\"/>")));
    EXPECT_TRUE(testkit::matchesGolden(outcome.content, "iwb/link.xml"));
    using Copy = std::pair<std::string, std::string>;
    // Both link targets are queued verbatim, the web address as well as the file, which keeps its
    // ./ in front. The picture of the first link follows that link's target and does lose its ./
    // prefix.
    EXPECT_EQ(outcome.copies,
        (std::vector<Copy> {{"https://example.org/a?b=1&c=2", "https://example.org/a?b=1&c=2"},
            {"images/link.png", "images/link.png"}, {"./files/doc.pdf", "./files/doc.pdf"}}));
}

TEST_F(WriterTest, GroupWriterTurnsItsLeavesAndRecordsThem)
{
    // The two leaves of the first group span x 0 to 30 and y 0 to 10 together, so their common
    // middle is 15,5. The rectangle sits one group deeper, in a group without a transform, which
    // covers an outer turn over nested members. The line between the groups belongs to neither,
    // and the last group has no turn at all.
    const auto outcome = exportNative(nativeDocument(
        whitePage("<zam:g transform=\"rotate(90.000000)\">"
                  "<zam:polyline points=\"0,0,10,10\" stroke=\"#FF000000\" stroke-width=\"1\"/>"
                  "<zam:g><zam:rectangle x=\"20\" y=\"0\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"#FF000000\""
                  " stroke-width=\"1\"/></zam:g>"
                  "</zam:g>"
                  "<zam:line x1=\"0\" y1=\"50\" x2=\"100\" y2=\"50\" stroke=\"#FF000000\" stroke-width=\"2\"/>"
                  "<zam:g><zam:image x=\"5\" y=\"5\" width=\"20\" height=\"20\" image=\"./images/g.png\"/></zam:g>")));
    EXPECT_TRUE(testkit::matchesGolden(outcome.content, "iwb/group.xml"));
}

// Behaviour beyond the golden texts.

TEST_F(WriterTest, DocumentWithoutPagesOrSizes)
{
    // The text is spelled out because nativeDocument puts a width and a height on every root.
    const auto outcome = exportNative("<?xml version=\"1.0\"?><zam version=\"1.0\"/>");
    // Missing sizes leave their places in the viewbox empty, hence the two blanks after "0 0", and
    // the page set is written even without a page.
    EXPECT_EQ(outcome.content,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<iwb version=\"1.0\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:iwb=\"http://www.w3.org/2000/svg\" "
        "xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<svg:svg viewbox=\"0 0  \"><svg:pageset/></svg:svg></iwb>");
}

TEST_F(WriterTest, ScreenCountOneCopiesTheBackgroundPictureUnderItsId)
{
    // All three pictures have to be present; otherwise the second page would not line up two
    // different ones.
    for (const char* picture : {"bg.png", "a.png", "b.png"}) {
        testkit::writeFile(m_folder / "native/images" / picture, "png");
    }
    // There is no screen attribute here. The empty bg-image2 of the first page counts as no second
    // picture, and the backslash path still finds its file. That page also shows that a page with
    // a picture needs no colour, whereas a page with neither fails the export.
    const auto outcome = exportNative(
        nativeDocument("<zam:page bg-image=\".\\images\\bg.png\" bg-image2=\"\"/><zam:page bg-color=\"#FF000000\""
                       " bg-image=\"./images/a.png\" bg-image2=\"./images/b.png\"/>"),
        m_folder / "native");
    using Copy = std::pair<std::string, std::string>;
    // Unlike the copies of image elements, this one is renamed: the target is built from the
    // page's id, page0.svg, and not from the picture's own name.
    EXPECT_EQ(outcome.copies, (std::vector<Copy> {{"images/bg.png", "images/page0.svg_BG_Image.png"}}));
    ASSERT_EQ(outcome.creators.size(), 1u);
    const auto* lineup = dynamic_cast<const CBGLineupImagesCreator*>(outcome.creators[0].get());
    ASSERT_NE(lineup, nullptr);
    // Two different pictures are lined up even without a screen count, with bg-image first and
    // bg-image2 second.
    EXPECT_EQ(lineup->m_srcImages, (std::vector<boost::filesystem::path> {"images/a.png", "images/b.png"}));
}

// A picture that was refused when the document was opened is not in the native folder: its page is
// written without it, never with a record of a picture the package lacks.
TEST_F(WriterTest, BackgroundPicturesTheNativeFolderLacksAreLeftOut)
{
    testkit::writeFile(m_folder / "native/images/there.png", "png");
    // The last page names a file that does exist, but by a path that climbs out of the native
    // folder with .. and comes back in. It is treated like a missing picture, so existence on disk
    // alone is not enough.
    const auto outcome = exportNative(
        nativeDocument(
            "<zam:page bg-color=\"#FF102030\" bg-image=\"./images/gone.png\"/>"
            "<zam:page bg-color=\"#FF102030\" bg-image=\"./images/gone.png\" bg-type=\"ruled\"/>"
            "<zam:page bg-color=\"#FF102030\" bg-image=\"./images/there.png\" bg-image2=\"./images/gone.png\"/>"
            "<zam:page bg-color=\"#FF102030\" bg-image=\"../native/images/there.png\"/>",
            " screen=\"2\""),
        m_folder / "native");
    // Colour only, a pattern, the one picture there lined up twice, colour only.
    EXPECT_NE(outcome.content.find("<svg:rect id=\"page0.svg_BG_Rect\" x=\"0\" y=\"0\" width=\"1280.000000\" "
                                   "height=\"800.000000\" fill=\"#102030\"/>"),
        std::string::npos)
        << outcome.content;
    // Page ids count from 0, so page3 is the fourth page, the one with the .. path.
    EXPECT_NE(outcome.content.find("page3.svg_BG_Rect"), std::string::npos);
    EXPECT_EQ(outcome.content.find("page0.svg_BG_Image"), std::string::npos);
    EXPECT_TRUE(outcome.copies.empty());
    // Only the second and third pages queue a creator, in page order, so creators[0] belongs to
    // page1 and creators[1] to page2.
    ASSERT_EQ(outcome.creators.size(), 2u);
    const auto* pattern = dynamic_cast<const CBGPatternImageCreator*>(outcome.creators[0].get());
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->m_fileName, "page1.svg_BG_Image.png");
    const auto* lineup = dynamic_cast<const CBGLineupImagesCreator*>(outcome.creators[1].get());
    ASSERT_NE(lineup, nullptr);
    // The missing second picture is replaced by the one that is there, the same result as naming a
    // single picture for two screens.
    EXPECT_EQ(lineup->m_srcImages, (std::vector<boost::filesystem::path> {"images/there.png", "images/there.png"}));
}

TEST_F(WriterTest, AnnotationIdsRestartInEveryExport)
{
    const std::string document = nativeDocument(
        whitePage("<zam:line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke=\"#FF000000\" stroke-width=\"1\"/>"));
    // The result is dropped on purpose: this run only uses up annotation ids, so the next export
    // would start at a higher number if the count carried on between exports.
    exportNative(document);
    EXPECT_NE(exportNative(document).content.find("id=\"annotation.1\""), std::string::npos);
}

// Native values the writers cannot convert fail the export through the writers' errors.
struct InvalidCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there, such as letters and digits.
    const char* name;
    // One native element, placed on a white page by the test.
    const char* element;
};

// WriterTest derives from the plain test class, so the parameter access is added through
// WithParamInterface rather than by using TestWithParam.
class InvalidNativeValueTest : public WriterTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidNativeValueTest, FailsTheExport)
{
    // Any exception will do, because the cases fail in different ways: a missing number and a
    // number out of range give different exception types. A writer that merely returns false also
    // counts, since exportNative turns that into an exception.
    EXPECT_ANY_THROW(exportNative(nativeDocument(whitePage(GetParam().element))));
}

// Each element is kept small so that one value is to blame. 2147483648 is one more than the
// largest 32-bit int, and 1e300 is a valid double far beyond it. The two Empty cases leave the
// attribute out altogether, and the matrix is a transform other than the rotate(...) form the
// native text uses.
INSTANTIATE_TEST_SUITE_P(Writers, InvalidNativeValueTest,
    ::testing::Values(InvalidCase {"InfiniteWidth",
                          "<zam:line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke=\"#FF000000\" stroke-width=\"inf\"/>"},
        InvalidCase {"NaNWidth", "<zam:polyline points=\"0,0\" stroke=\"#FF000000\" stroke-width=\"nan\"/>"},
        InvalidCase {"HugeWidth", "<zam:polyline points=\"0,0\" stroke=\"#FF000000\" stroke-width=\"1e300\"/>"},
        InvalidCase {"BeyondInt", "<zam:polyline points=\"0,0\" stroke=\"#FF000000\" stroke-width=\"2147483648\"/>"},
        InvalidCase {"EmptyWidth", "<zam:polyline points=\"0,0\" stroke=\"#FF000000\"/>"},
        InvalidCase {"EmptyStroke", "<zam:polyline points=\"0,0\" stroke-width=\"1\"/>"},
        InvalidCase {"MatrixTransform",
            "<zam:image x=\"0\" y=\"0\" width=\"1\" height=\"1\" transform=\"matrix(1,0,0,1,0,0)\"/>"},
        InvalidCase {"RectangleWithoutX",
            "<zam:rectangle y=\"0\" width=\"1\" height=\"1\" fill=\"none\" stroke=\"#FF000000\" stroke-width=\"1\"/>"},
        InvalidCase {"EllipseWithoutWidth",
            "<zam:ellipse x=\"0\" y=\"0\" height=\"1\" fill=\"none\" stroke=\"#FF000000\" stroke-width=\"1\"/>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, ScreenThatIsNoNumberFailsTheExport)
{
    // The exact type matters: exportNative reports a writer's false result as a runtime_error, so
    // invalid_argument shows that the conversion of the number itself failed.
    EXPECT_THROW(exportNative(nativeDocument(whitePage(""), " screen=\"two\"")), std::invalid_argument);
}

TEST_F(WriterTest, PageWithoutColourFailsWhileColourNoneIsKept)
{
    // This page has neither a colour nor a picture.
    EXPECT_THROW(exportNative(nativeDocument("<zam:page/>")), std::invalid_argument);
    // So does a colour that is no native one: no reader could read what it would give.
    EXPECT_THROW(exportNative(nativeDocument("<zam:page bg-color=\"rgb(1,2,3)\"/>")), std::invalid_argument);
    // The word none is passed through as the fill, although it is no colour of the # form.
    EXPECT_NE(
        exportNative(nativeDocument("<zam:page bg-color=\"none\"/>")).content.find("fill=\"none\""), std::string::npos);
}

} // namespace
