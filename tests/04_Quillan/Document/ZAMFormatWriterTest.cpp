/*
 * Checks what ZAMFormatConverter makes of a ZAMDocument: the text of content.xml, the files in its
 * images folder, the reported progress and the error codes. Tests build a document, send it
 * through the fixture's write() into a scratch folder, and then search the returned text or look
 * at the folder. Others call the element builders directly and read single attributes. The last
 * group reads the written folder back with a second converter and compares the two documents. All
 * writes within one test share one folder and one recording delegate, so the order of writes
 * matters there.
 */
#include "DocumentTestSupport.h"
#include "NativeContentSamples.h"

#include "04_Quillan/Document/ZAMFormatConverter.h"
#include "04_Quillan/Document/ZAMNativeFormat.h"

#include "conversion/testkit/AttributeText.h"
#include "conversion/testkit/TextShape.h"

#include "platform/foundation/ValuePrinter.h"
#include "platform/graphics/RichText.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace document_test;
namespace fs = std::filesystem;

namespace {

class FormatRecordingDelegate : public ZAMFormatConverterDelegate {
public:
    void updateZAMFormatProgressRate(double rate) override { rates.push_back(rate); }
    std::vector<double> rates;
};

class ZAMFormatWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    // Writes the document into a fresh "data" folder and answers the text of content.xml.
    std::string write(const ZAMDocument& document, platform::Error* error = nullptr, bool* result = nullptr)
    {
        // Each call makes a new converter on the same folder, so whatever an earlier write left
        // behind is still on disk when the next one starts.
        ZAMFormatConverter converter(std::nullopt, folder(), &delegate);
        platform::Error ignored;
        const bool written = converter.convertFromZAMDocument(document, error ? error : &ignored);
        // The text is read whether or not the conversion succeeded, so a test that expects a
        // failure has to ask for the result instead of relying on the returned string.
        if (result)
            *result = written;
        return fileText(folder() / "content.xml");
    }

    // The path lies one level below the scratch folder and is not created here. That leaves the
    // converter to make it, and lets a test put a plain file in its place.
    fs::path folder() const { return m_scratch.path() / "data"; }

    // The page type defaults to 0, which is written without a screen attribute. Type 1 with a
    // width of 2560 gives the two-screen documents used further down.
    static std::shared_ptr<ZAMDocument> emptyDocument(std::int32_t pageType = 0, platform::Size size = {1280, 800})
    {
        auto document = std::make_shared<ZAMDocument>();
        document->setPageSizePageType(pageType, size);
        return document;
    }

    // Cuts out every date attribute together with its leading space, so <zam date="D" os="S">
    // becomes <zam os="S">. The space in the search text keeps longer names that merely end in
    // "date" from matching. After an erase the search goes on from the same position, because the
    // following text has moved up to it. A value without a closing quote ends the loop and stays
    // in the text.
    static std::string withoutDate(std::string text)
    {
        const std::string opening = " date=\"";
        for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
            const std::size_t end = text.find('"', at + opening.size());
            if (end == std::string::npos)
                break;
            text.erase(at, end + 1 - at);
        }
        return text;
    }

    // Rates pile up over all the conversions of one test that are given this delegate. GoogleTest
    // builds a new fixture for each test, so nothing carries over to the next.
    FormatRecordingDelegate delegate;

private:
    ScratchFolder m_scratch;
};

TEST_F(ZAMFormatWriterTest, OneEmptyPageDocument)
{
    auto document = emptyDocument();
    document->addPage(std::make_shared<ZAMPage>(document.get()));
    bool result = false;
    const std::string text = write(*document, nullptr, &result);
    EXPECT_TRUE(result);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<zam "));
    EXPECT_NE(text.find(" version=\"1.0\""), std::string::npos);
    EXPECT_EQ(text.find("screen="), std::string::npos);
    EXPECT_NE(text.find(" xmlns:zam=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos);
    EXPECT_NE(text.find(" application=\"Tavorin"), std::string::npos);
    EXPECT_NE(text.find(" file-type=\"zam-data\""), std::string::npos);
    EXPECT_NE(text.find(" width=\"1280.000000\" height=\"800.000000\""), std::string::npos);
    // The date as "yyyy/MM/dd HH:mm:ss"; the system, then the kernel's version in brackets.
    const std::string date = testkit::attributeText(text, "date");
    // Each X stands for one decimal digit and the other characters must match exactly. Only the
    // form is checked, since the value changes with the clock.
    EXPECT_TRUE(testkit::hasShape(date, "XXXX/XX/XX XX:XX:XX", 'X', testkit::isDecimalDigit)) << date;
    const std::string os = testkit::attributeText(text, "os");
    // Searching from index 1 demands at least one character before the bracket, and the upper
    // bound demands that it opens before the final character. A missing bracket gives npos, which
    // fails the comparison. An empty string already fails at ends_with, so size() - 1 is not
    // evaluated for it.
    EXPECT_TRUE(os.ends_with(')') && os.find('(', 1) < os.size() - 1) << os;
    EXPECT_NE(text.find("<zam:page bg-color=\"#FFFFFFFF\"/>"), std::string::npos);
    // The images folder is made only when there is a picture to put in it.
    EXPECT_FALSE(fs::exists(folder() / "images"));
}

TEST_F(ZAMFormatWriterTest, DocumentWithoutPagesPlansAndReportsOneUnit)
{
    auto document = emptyDocument();
    const std::string text = write(*document);
    EXPECT_NE(text.find("<zam "), std::string::npos);
    EXPECT_EQ(text.find("zam:page"), std::string::npos);
    EXPECT_EQ(ZAMFormatConverter::totalRowFromZAMDocument(*document), 1);
    // The document itself counts as one unit, so even without pages the total is not zero and
    // progress still ends at 1.0.
    EXPECT_EQ(delegate.rates, std::vector<double> {1.0});
}

TEST_F(ZAMFormatWriterTest, ProgressCountsMembersBeforeTheirGroup)
{
    auto document = emptyDocument();
    auto page = std::make_shared<ZAMPage>(document.get());
    page->graphics() = {
        std::make_shared<ZAMGrouping>(ZAMGraphicList {sampleStroke({{0, 0}, {1, 1}}, 1, channelColor(0, 0, 0)),
            sampleStroke({{2, 2}, {3, 3}}, 1, channelColor(0, 0, 0))}),
        sampleStroke({{4, 4}, {5, 5}}, 1, channelColor(0, 0, 0)),
    };
    document->addPage(page);
    // The two grouped strokes, their group, the loose stroke, the page and the document make 2 + 1
    // + 1 + 1 + 1 = 6.
    EXPECT_EQ(ZAMFormatConverter::totalRowFromZAMDocument(*document), 6);
    write(*document);
    // The doubles are compared exactly, so each rate has to be the count divided by the total.
    // Adding up sixths could round differently.
    EXPECT_EQ(delegate.rates, (std::vector<double> {1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1.0}));
    EXPECT_EQ(ZAMFormatConverter::totalRowFromZAMGraphic(ZAMGrouping()), 1);
}

TEST_F(ZAMFormatWriterTest, TwoScreenDocumentsWriteBothHalvesOfAPictureBackground)
{
    const std::vector<platform::Image> halves {samplePicture(16, 8, Qt::red), samplePicture(16, 8, Qt::green)};
    // The two-screen type has to come first: its write leaves bgimage_2.png behind, which the
    // second pass then expects to be gone. Size and pictures are the same in both passes, so the
    // page type alone decides whether the second half is written.
    for (const std::int32_t pageType : {1, 0}) {
        auto document = emptyDocument(pageType, {2560, 800});
        auto page = std::make_shared<ZAMPage>(document.get());
        page->setBackgroundImages(19, halves);
        document->addPage(page);
        const std::string text = write(*document);
        if (pageType == 1) {
            EXPECT_NE(text.find(" screen=\"2\""), std::string::npos);
            EXPECT_NE(text.find(" version=\"1.1\""), std::string::npos);
            EXPECT_NE(text.find(" bg-image=\"./images/bgimage_1.png\" bg-image2=\"./images/bgimage_2.png\""),
                std::string::npos);
            EXPECT_TRUE(fs::exists(folder() / "images" / "bgimage_2.png"));
        } else {
            EXPECT_NE(text.find(" bg-image=\"./images/bgimage_1.png\""), std::string::npos);
            EXPECT_EQ(text.find("bg-image2"), std::string::npos);
            // The folder was emptied: the second half of the earlier write is gone.
            EXPECT_FALSE(fs::exists(folder() / "images" / "bgimage_2.png"));
        }
        // Colours are written as alpha, red, green, blue, so this is fully transparent white.
        EXPECT_NE(text.find("bg-color=\"#00FFFFFF\""), std::string::npos);
    }
}

TEST_F(ZAMFormatWriterTest, PatternsAreNamedAndVerticalLinesWrittenAsPictures)
{
    auto document = emptyDocument();
    for (const int type : {5, 13, 3}) {
        auto page = std::make_shared<ZAMPage>(document.get());
        // No page is given a picture of its own, yet one of them must come out with bgimage_1.png.
        // The converter has to produce that picture itself.
        page->setBackgroundImages(type, std::nullopt);
        document->addPage(page);
    }
    const std::string text = write(*document);
    EXPECT_NE(text.find("<zam:page bg-color=\"#00FFFFFF\" bg-type=\"squared-paper-black\"/>"), std::string::npos);
    EXPECT_NE(text.find("<zam:page bg-color=\"#00FFFFFF\" bg-image=\"./images/bgimage_1.png\"/>"), std::string::npos);
    EXPECT_NE(text.find("<zam:page bg-color=\"#FF053000\"/>"), std::string::npos);
    EXPECT_EQ(text.find("vline"), std::string::npos);
}

TEST_F(ZAMFormatWriterTest, ShapeElementsCarryTheirAttributes)
{
    ZAMFormatConverter converter(std::nullopt, folder(), nullptr);
    auto rectangle =
        sampleShape<ZAMRectanglePath>(platform::Rect(1, 2, 3, 4), channelColor(255, 0, 0), false, true, 45.5);
    rectangle->setFillColor(channelColor(0, 255, 0));
    rectangle->setInfinityDuplicate(true);
    // The element builders can be called without converting a document. attribute() gives a null
    // pointer for an absent name, so each dereference below counts on the attribute being there.
    const ZAMNativeElement element = converter.createRectangleElement(*rectangle);
    EXPECT_EQ(element.name, "zam:rectangle");
    EXPECT_EQ(*element.attribute("x"), "1.000000");
    EXPECT_EQ(*element.attribute("height"), "4.000000");
    EXPECT_EQ(*element.attribute("stroke"), "#FFFF0000");
    // Fill is expected to carry the red of the stroke, not the green set through setFillColor
    // above.
    EXPECT_EQ(*element.attribute("fill"), "#FFFF0000");
    EXPECT_EQ(*element.attribute("rectangle-type"), "square");
    // Angles are rounded to whole degrees but still printed with six decimals: 45.5 becomes
    // 46.000000.
    EXPECT_EQ(*element.attribute("transform"), "rotate(46.000000)");
    EXPECT_EQ(*element.attribute("infinity"), "0");
    EXPECT_EQ(element.attribute("stroke-dasharray"), nullptr);

    // Rounding 359.6 gives 360, which is kept and not wrapped round to 0. The same rectangle
    // object is passed to the circle builder, which names its equal-sided form "circle" instead of
    // "square".
    rectangle->setRotate(359.6);
    EXPECT_EQ(*converter.createCircleElement(*rectangle).attribute("transform"), "rotate(360.000000)");
    EXPECT_EQ(*converter.createCircleElement(*rectangle).attribute("ellipse-type"), "circle");

    auto stroke = sampleStroke({{1.5, -2}, {3, 4.25}}, 2, channelColor(0, 0, 0));
    const ZAMNativeElement polyline = converter.createBezierElement(*stroke);
    // Points form one flat list of x and y in turn, with commas both within and between pairs. A
    // reader must therefore take the numbers two at a time.
    EXPECT_EQ(*polyline.attribute("points"), "1.500000,-2.000000,3.000000,4.250000");
    EXPECT_EQ(polyline.attribute("x"), nullptr);

    const ZAMNativeElement line = converter.createLineElement(*sampleLine({1, 2}, {3, 4}, channelColor(0, 0, 0)));
    EXPECT_EQ(*line.attribute("x2"), "3.000000");
    EXPECT_EQ(*line.attribute("stroke-lineshape-end"), "arrow");
    EXPECT_EQ(*converter.createTriangleElement(*sampleTriangle({0, 0, 5, 5}, false, false)).attribute("triangle-type"),
        "lower");
}

TEST_F(ZAMFormatWriterTest, PictureNumbersRunOverTheWholeDocument)
{
    auto document = emptyDocument();
    // Two pictures on the first page and one on the second: graphicimage_3.png can only appear if
    // the numbering does not start again on each page.
    for (int pictures : {2, 1}) {
        auto page = std::make_shared<ZAMPage>(document.get());
        for (int i = 0; i < pictures; ++i)
            page->insertImage(samplePicture(8, 8, Qt::red));
        document->addPage(page);
    }
    // An image without a picture shows nothing and is left out.
    document->pages()[1]->graphics().push_back(std::make_shared<ZAMImage>());
    const std::string text = write(*document);
    for (const char* name : {"graphicimage_1.png", "graphicimage_2.png", "graphicimage_3.png"}) {
        EXPECT_NE(text.find(std::string("image=\"./images/") + name + "\""), std::string::npos) << name;
        EXPECT_TRUE(fs::exists(folder() / "images" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(folder() / "images" / "graphicimage_4.png"));
    // The image that was left out must not upset the count: progress still has to finish at
    // exactly 1.0.
    EXPECT_EQ(delegate.rates.back(), 1.0);
}

TEST_F(ZAMFormatWriterTest, LinksWriteTextAndPictureOnlyWhenTheyHaveThem)
{
    ZAMFormatConverter converter(std::nullopt, folder(), nullptr);
    auto bare = sampleText<ZAMLink>(platform::Rect(1, 2, 3, 4), platform::Color::clearColor(), false);
    bare->setLinkPath("a.pdf");
    const ZAMNativeElement plain = converter.createLinkElement(*bare);
    EXPECT_EQ(*plain.attribute("link"), "a.pdf");
    // A clear colour is written as the word "none", not as an eight-digit value with zero alpha.
    EXPECT_EQ(*plain.attribute("fill"), "none");
    EXPECT_EQ(plain.attribute("text"), nullptr);
    EXPECT_EQ(plain.attribute("image"), nullptr);

    auto full = sampleText<ZAMLink>(platform::Rect(1, 2, 3, 4), channelColor(1, 2, 3));
    full->setLinkPath("a.pdf");
    full->setImagePath("a.png");
    const ZAMNativeElement rich = converter.createLinkElement(*full);
    EXPECT_EQ(*rich.attribute("fill"), "#FF010203");
    // The path of a link's picture is written just as it was set, without the "./images/" prefix
    // that inserted pictures get.
    EXPECT_EQ(*rich.attribute("image"), "a.png");
    // The text attribute holds RTF in Base64. It is decoded before comparing, so the test checks
    // the rich text and not its exact encoding.
    EXPECT_EQ(platform::attributedStringWithBase64RTF(*rich.attribute("text")), sampleRichText());

    const ZAMNativeElement text =
        converter.createTextElement(*sampleText<ZAMText>(platform::Rect(1, 2, 3, 4), channelColor(9, 9, 9)));
    // Text elements put their colour in bg-color, while links put theirs in fill.
    EXPECT_EQ(*text.attribute("bg-color"), "#FF090909");
    EXPECT_EQ(text.attribute("fill"), nullptr);
}

TEST_F(ZAMFormatWriterTest, SpecialCharactersAreEscaped)
{
    ZAMNativeElement root("zam");
    // The hex escape ends after 01 because y is not a hex digit. XML 1.0 does not allow that
    // control character, and it is dropped. Tab and line feed become character references, since a
    // parser would turn raw ones inside an attribute into spaces.
    root.setAttribute("a", "x<&>\"\t\n\x01y");
    EXPECT_EQ(ZAMFormatConverter::serializedDocument(root),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<zam a=\"x&lt;&amp;&gt;&quot;&#9;&#10;y\"/>\n");
}

TEST_F(ZAMFormatWriterTest, StaleFilesOfAnEarlierWriteAreRemoved)
{
    writeText(folder() / "images" / "graphicimage_9.png", "old");
    writeText(folder() / "notes.txt", "old");
    // A hidden file in a nested folder checks that the clearing goes below the top level and does
    // not pass over names that start with a dot.
    writeText(folder() / "deep" / ".DS_Store", "old");
    auto document = emptyDocument();
    document->addPage(std::make_shared<ZAMPage>(document.get()));
    bool result = false;
    write(*document, nullptr, &result);
    EXPECT_TRUE(result);
    std::vector<fs::path> entries;
    // The iterator lists folders as well as files, so an emptied "images" or "deep" folder left
    // standing would also fail the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(folder()))
        entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, std::vector<fs::path> {"content.xml"});
}

TEST_F(ZAMFormatWriterTest, APictureThatCannotBeSavedFailsTheWrite)
{
    auto document = emptyDocument();
    auto page = std::make_shared<ZAMPage>(document.get());
    // The image is empty, so there is nothing to encode as a PNG file.
    page->setBackgroundImages(20, std::vector<platform::Image> {platform::Image()});
    document->addPage(page);
    platform::Error error;
    // Starts as true so that the false checked below must have come from the converter.
    bool result = true;
    write(*document, &error, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(error.domain, "ConvertFromZAMDocument");
    EXPECT_EQ(error.code, 3002);
    EXPECT_FALSE(fs::exists(folder() / "content.xml"));
}

TEST_F(ZAMFormatWriterTest, AFolderThatCannotBeWrittenGivesTheFileErrors)
{
    auto document = emptyDocument();
    // A folder below a plain file cannot be made.
    writeText(folder(), "a file");
    ZAMFormatConverter converter(std::nullopt, folder() / "data", nullptr);
    platform::Error error;
    EXPECT_FALSE(converter.convertFromZAMDocument(*document, &error));
    EXPECT_EQ(error.domain, "ConvertFromZAMDocument");
    EXPECT_EQ(error.code, 3002);

    // A folder without write permission: its user is bound by it.
    ScratchFolder scratch {"quillan-read-only"};
    const fs::path readOnlyFolder = scratch.path() / "data";
    fs::create_directories(readOnlyFolder);
    // Read and execute allow the folder to be listed and entered, but no entry in it can be
    // created or removed.
    fs::permissions(readOnlyFolder, fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not hold back root, hence the switch to an unprivileged user. The
    // callback reports through its string: empty means that the write failed with code 3000 as
    // expected, and other text says what went wrong.
    EXPECT_TRUE(runAsUnprivilegedUser(scratch.path(), [&]() -> std::string {
        ZAMFormatConverter readOnly(std::nullopt, readOnlyFolder, nullptr);
        platform::Error failure;
        if (readOnly.convertFromZAMDocument(*document, &failure))
            return "a folder that cannot be written was written";
        if (failure.code != 3000)
            return "error code " + std::to_string(failure.code);
        return {};
    }));
    // Write permission is given back because entries cannot be deleted from a folder without it.
    fs::permissions(readOnlyFolder, fs::perms::owner_all);
}

TEST_F(ZAMFormatWriterTest, AConverterWithoutFolderMakesAFreshPrivateOne)
{
    ZAMFormatConverter first(std::nullopt, std::nullopt, nullptr);
    ZAMFormatConverter second(std::nullopt, std::nullopt, nullptr);
    // The folder exists as soon as the converter is constructed, before any conversion.
    EXPECT_TRUE(fs::is_directory(first.nativeDirectoryPath()));
    EXPECT_NE(first.nativeDirectoryPath(), second.nativeDirectoryPath());
    EXPECT_EQ(first.nativeDirectoryPath().parent_path().filename(), "TavorinTemp");
    // These folders lie outside the fixture's scratch folder, so the test removes them itself.
    fs::remove_all(first.nativeDirectoryPath());
    fs::remove_all(second.nativeDirectoryPath());
}

// --- Round trips ----------------------------------------------------------------------------------

TEST_F(ZAMFormatWriterTest, ASampleDocumentReadsBackWithEqualObjects)
{
    const auto written = sampleDocument();
    bool result = false;
    write(*written, nullptr, &result);
    ASSERT_TRUE(result);

    ZAMDocument read;
    // The reader shares the delegate with the write above, so rates holds both runs, and back() is
    // the last value reported by either.
    ZAMFormatConverter reader(std::nullopt, folder(), &delegate);
    platform::Error error;
    EXPECT_TRUE(reader.convertFromZAMFormat(read, &error));
    EXPECT_TRUE(error.domain.empty()) << error.code << " " << error.description;
    expectSameContent(*written, read);
    EXPECT_EQ(reader.status(), 4);
    EXPECT_EQ(delegate.rates.back(), 1.0);
}

TEST_F(ZAMFormatWriterTest, AContentOfSeveralMegabytesReachesItsFileWhole)
{
    // The text goes to the file in parts as the pages are made: none may be lost or written twice.
    auto written = emptyDocument();
    // Four pages of 150 strokes with 200 points make 120000 points. Each takes at least 20
    // characters, as in "10.125000,20.500000,", so the points alone come to about 2.4 million
    // bytes, above the 2097152 asked for below.
    for (int pageIndex = 0; pageIndex < 4; ++pageIndex) {
        auto page = std::make_shared<ZAMPage>(written.get());
        for (int strokeIndex = 0; strokeIndex < 150; ++strokeIndex) {
            // The coordinates are multiples of one eighth, which six decimals and a double both
            // hold exactly, so they can be compared after reading. The largest are 610.125 and
            // 622.5, inside the 1280 by 800 page.
            std::vector<platform::Point> points;
            for (int index = 0; index < 200; ++index)
                points.emplace_back(10.125 + index * 3 + pageIndex, 20.5 + strokeIndex * 4 + index % 7);
            page->graphics().push_back(sampleStroke(points, 1 + strokeIndex % 5, channelColor(0, 0, 255)));
        }
        written->addPage(page);
    }
    bool result = false;
    const std::string text = write(*written, nullptr, &result);
    ASSERT_TRUE(result);
    EXPECT_GT(text.size(), std::size_t {2} << 20);
    // The closing tags show that the last part of the text reached the file too.
    EXPECT_TRUE(text.ends_with("</zam:page>\n</zam>\n"));

    ZAMDocument read;
    ZAMFormatConverter reader(std::nullopt, folder(), nullptr);
    platform::Error error;
    ASSERT_TRUE(reader.convertFromZAMFormat(read, &error)) << error.code << " " << error.description;
    expectSameContent(*written, read);
}

TEST_F(ZAMFormatWriterTest, TwoScreenDocumentsReadBackAsTwoScreenDocuments)
{
    auto written = emptyDocument(1, {2560, 800});
    auto page = std::make_shared<ZAMPage>(written.get());
    page->setBackgroundImages(
        21, std::vector<platform::Image> {samplePicture(16, 8, Qt::red), samplePicture(16, 8, Qt::green)});
    page->graphics().push_back(sampleStroke({{0, 0}, {2000, 700}}, 3, channelColor(1, 1, 1)));
    written->addPage(page);
    write(*written);
    ZAMDocument read;
    ZAMFormatConverter reader(std::nullopt, folder(), nullptr);
    platform::Error error;
    ASSERT_TRUE(reader.convertFromZAMFormat(read, &error));
    // Camera pictures come back as picture pages.
    EXPECT_EQ(read.pages()[0]->backgroundType(), 20);
    EXPECT_EQ(read.pages()[0]->backgroundImages()->size(), 2u);
    EXPECT_EQ(read.pageType(), 1);
    EXPECT_EQ(read.pageSize(), platform::Size(2560, 800));
    EXPECT_EQ(read.pages()[0]->graphics()[0]->property(), page->graphics()[0]->property());
}

TEST_F(ZAMFormatWriterTest, TheSameBytesComeOutUnderACommaDecimalLocale)
{
    const auto document = sampleDocument();
    // The date is taken out because the two writes may fall in different seconds.
    const std::string plain = withoutDate(write(*document));
    std::string comma;
    {
        // The locale is meant to last only for this block, so the plain text has to be written
        // before it.
        CommaDecimalLocale locale;
        if (!locale.active)
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        // Formatting that follows the locale would print 2.5 as "2,500000", and a points list
        // would then no longer show where one number ends.
        comma = withoutDate(write(*document));
        // Reading does not depend on the locale either.
        ZAMDocument read;
        ZAMFormatConverter reader(std::nullopt, folder(), nullptr);
        platform::Error error;
        ASSERT_TRUE(reader.convertFromZAMFormat(read, &error));
        expectSameContent(*document, read);
    }
    EXPECT_EQ(comma, plain);
    // Makes sure that the compared text really holds a fractional value, written with a point.
    EXPECT_NE(plain.find("stroke-width=\"2.500000\""), std::string::npos);
}

} // namespace
