/*
 * Builds small content.xml texts from string pieces, runs them through ZAMFormatConverter and
 * checks what comes back: the returned flag, the error code, the lists of dropped elements and
 * invalid settings, and the document itself. The fixture's read() writes the text to a scratch
 * folder, converts it and gathers the results in an Outcome that the tests examine. The later
 * tests read one text twice, with pages side by side and one after another, and compare the two
 * outcomes field by field. Others drive a converter directly where read() would rewrite the file
 * they have prepared.
 */
#include "DocumentTestSupport.h"
#include "NativeContentSamples.h"

#include "04_Quillan/Document/ZAMFormatConverter.h"

#include "conversion/framework/OXMXMLCheck.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/ValuePrinter.h"
#include "platform/graphics/RichText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace document_test;
namespace fs = std::filesystem;

namespace {

// The version is left out on purpose of the tests: callers put it in front, together with screen
// where needed. The rest satisfies the root checks, so a case that changes one part of the root
// fails because of that part.
const std::string kRootAttributes =
    R"~(xmlns:zam="http://www.w3.org/2001/XMLSchema-instance" application="Tavorin Quillan" file-type="zam-data" )~"
    R"~(os="Debian 12(6.1)" date="2024/01/02 03:04:05" width="1280.000000" height="800.000000")~";

// Wraps the body in a declaration and a root element. The root argument replaces the whole
// attribute list, version included, so a caller that passes its own has to repeat kRootAttributes
// if it still wants them.
std::string content(const std::string& body, const std::string& root = "version=\"1.0\" " + kRootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<zam " + root + ">\n" + body + "</zam>\n";
}

// The default background is opaque white, which the reader accepts without a report. Passing an
// empty attribute text gives a page without a background, and that puts zam:page on the list of
// invalid settings.
std::string page(const std::string& children = "", const std::string& attributes = R"~(bg-color="#FFFFFFFF")~")
{
    return "<zam:page " + attributes + ">" + children + "</zam:page>\n";
}

// The centre of this rectangle is (10 + 30 / 2, 20 + 40 / 2) = (25, 40). The tests of turned
// groups rely on these numbers, so a change here has to be carried over to them.
const std::string kRectangle =
    R"~(<zam:rectangle x="10" y="20" width="30" height="40" stroke-width="2" stroke="#FF000000" fill="none" rectangle-type="rectangle" transform="rotate(0)" infinity="0"/>)~";
const std::string kStroke =
    R"~(<zam:polyline points="1,2,3,4" stroke-width="2" stroke="#FF000000" transform="rotate(0)" infinity="0"/>)~";

// The same page size and type, and pages with the same backgrounds (type, colour, every picture) and objects of
// the same classes with equal property dictionaries.
void expectIdenticalPages(const ZAMDocument& expected, const ZAMDocument& actual)
{
    EXPECT_EQ(actual.pageSize(), expected.pageSize());
    EXPECT_EQ(actual.pageType(), expected.pageType());
    // The counts must agree before the loop indexes both page lists. A failed ASSERT leaves just
    // this helper, not the test that called it, so the caller goes on with its next statement.
    ASSERT_EQ(actual.countPages(), expected.countPages());
    for (std::size_t index = 0; index < expected.countPages(); ++index) {
        SCOPED_TRACE("page " + std::to_string(index));
        const auto& want = *expected.pages()[index];
        const auto& got = *actual.pages()[index];
        EXPECT_EQ(got.backgroundType(), want.backgroundType());
        EXPECT_EQ(got.bgPainter().backgroundColor(), want.bgPainter().backgroundColor());
        const auto wantImages = want.backgroundImages();
        const auto gotImages = got.backgroundImages();
        // Either both pages have a picture list or neither has one. Once this holds, testing
        // wantImages alone is enough before both pointers are followed.
        ASSERT_EQ(gotImages != nullptr, wantImages != nullptr);
        if (wantImages) {
            ASSERT_EQ(gotImages->size(), wantImages->size());
            for (std::size_t i = 0; i < gotImages->size(); ++i)
                EXPECT_EQ((*gotImages)[i].bitmap(), (*wantImages)[i].bitmap());
        }
        ASSERT_EQ(got.graphics().size(), want.graphics().size());
        for (std::size_t g = 0; g < want.graphics().size(); ++g) {
            EXPECT_EQ(got.graphics()[g]->className(), want.graphics()[g]->className()) << "object " << g;
            // The property dictionaries are compared under a label with page and object number, so
            // that a difference deep in a long document can be traced to its element.
            expectSameProperty(want.graphics()[g]->property(), got.graphics()[g]->property(),
                "page " + std::to_string(index) + " object " + std::to_string(g));
        }
    }
}

// Gives each test its own scratch folder, since GoogleTest builds a new fixture object for each
// test. Several reads within one test share that folder, which is why read() empties the data
// folder first.
class ZAMFormatReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    // The data folder lies one level below the scratch folder, so it can be removed and made again
    // while the scratch folder stays. A reference such as ../secret.png points outside it.
    fs::path folder() const { return m_scratch.path() / "data"; }

    // What one conversion left behind, copied out so that it can be examined after the converter
    // is gone. The flag and the error are separate facts: a read can return true and still carry
    // code 3010, when elements were dropped or settings were invalid.
    struct Outcome {
        bool result = false;
        platform::Error error;
        std::vector<std::string> illegal;
        std::vector<std::string> invalid;
        // Shared ownership keeps the pages alive for as long as the Outcome. objects() hands out
        // references into this document, so the Outcome has to be kept in a variable while they
        // are used.
        std::shared_ptr<ZAMDocument> document;
        platform::Value::Dictionary userInfo;
        bool pagesReadSideBySide = false;
        std::int32_t status = 0;
    };

    // How a read runs: its pages side by side where the file allows, the delegate that hears its shares, and
    // pictures (references inside the folder) that the file names.
    struct ReadOptions {
        bool sideBySide = true;
        // Not owned. The delegate has to live until the read returns; null means that nobody hears
        // the shares.
        ZAMFormatConverterDelegate* delegate = nullptr;
        std::vector<std::string> pictures;
    };

    // An overload instead of a default argument, because a default argument in the enclosing class
    // cannot use the default member initializers of the nested ReadOptions. Inside this body the
    // class is complete and they can be used.
    Outcome read(const std::optional<std::string>& text, platform::Error preset = {})
    {
        return read(text, std::move(preset), ReadOptions());
    }

    // The text is optional so that two cases can be told apart: nullopt leaves the folder without
    // content.xml, which gives 3006, while an empty string writes an empty file, which gives 3007.
    Outcome read(const std::optional<std::string>& text, platform::Error preset, const ReadOptions& options)
    {
        // Files of an earlier read must go first. Otherwise a read without text would find the old
        // content.xml, and a picture meant to be missing could still be there.
        fs::remove_all(folder());
        fs::create_directories(folder());
        if (text)
            writeText(folder() / "content.xml", *text);
        // The pictures must be on disk before the conversion, which looks for them while it reads.
        // The parent folder is made for each one, as a reference may name a subfolder such as
        // images/picture.png.
        for (const auto& reference : options.pictures) {
            fs::create_directories((folder() / reference).parent_path());
            samplePicture(8, 6, Qt::red).saveAsPNGFile(folder() / reference);
        }
        Outcome outcome;
        outcome.document = std::make_shared<ZAMDocument>();
        // The slot is filled before the conversion and not just cleared, because an error that
        // already stands in it is input to the converter: it stops the reading.
        outcome.error = preset;
        ZAMFormatConverter converter(std::nullopt, folder(), options.delegate);
        // The choice must be made before convertFromZAMFormat runs. It is a permission and not an
        // order: for files of an unsuitable shape pagesWereReadSideBySide() still answers false.
        converter.setReadsPagesSideBySide(options.sideBySide);
        outcome.result = converter.convertFromZAMFormat(*outcome.document, &outcome.error);
        outcome.illegal = converter.illegalGraphicItems();
        outcome.invalid = converter.invalidSettingValues();
        outcome.userInfo = converter.errorUserInfo();
        outcome.pagesReadSideBySide = converter.pagesWereReadSideBySide();
        outcome.status = converter.status();
        return outcome;
    }

    // The same text read with its pages side by side and one after another gives the same outcome; answers
    // whether the pages were read side by side.
    bool expectSameOutcomeSideBySide(const std::string& text, const std::vector<std::string>& pictures = {})
    {
        // Both reads go through read(), which rebuilds the folder, so they start from the same
        // files and a new document. The serial outcome serves as the reference for the other.
        const Outcome serial = read(text, {}, {false, nullptr, pictures});
        EXPECT_FALSE(serial.pagesReadSideBySide);
        const Outcome sideBySide = read(text, {}, {true, nullptr, pictures});
        EXPECT_EQ(sideBySide.result, serial.result);
        EXPECT_EQ(sideBySide.error.domain, serial.error.domain);
        EXPECT_EQ(sideBySide.error.code, serial.error.code);
        EXPECT_EQ(sideBySide.error.description, serial.error.description);
        EXPECT_EQ(sideBySide.illegal, serial.illegal);
        EXPECT_EQ(sideBySide.invalid, serial.invalid);
        EXPECT_EQ(sideBySide.userInfo, serial.userInfo);
        EXPECT_EQ(sideBySide.status, serial.status);
        // The change count belongs to the comparison too: pages that are read apart and joined
        // later must not leave the document with a different count than pages added in turn.
        EXPECT_EQ(sideBySide.document->changeCount(), serial.document->changeCount());
        expectIdenticalPages(*serial.document, *sideBySide.document);
        // Whether the side-by-side path was taken is returned and not checked here, since some
        // callers require it and others require that it was not taken.
        return sideBySide.pagesReadSideBySide;
    }

    static const ZAMGraphicList& objects(const Outcome& outcome, std::size_t pageIndex = 0)
    {
        return outcome.document->pages().at(pageIndex)->graphics();
    }

private:
    ScratchFolder m_scratch;
};

using Names = std::vector<std::string>;

TEST_F(ZAMFormatReaderTest, MalformedFilesGiveTheirErrorsAndLists)
{
    // One malformed or unusual file with what it must give. The cases fall into three kinds:
    // refused files (false, an error code, no page), files read with losses (true, 3010 and at
    // least one list entry), and files read without complaint (true, code 0).
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool result;
        long code;
        Names illegal;
        // The two lists part as follows: an element whose geometry or main content is unusable is
        // dropped and listed as illegal, such as a line without y2. An element with a bad or
        // missing setting, such as a rectangle without its type, is listed here and stays on the
        // page.
        Names invalid;
        std::size_t pages;
    };
    // Apart from x the element is complete and valid, so it can land on the illegal list for its
    // coordinate alone. The strokes below mark the edge of the range: -32767 and 32767 are taken,
    // -32768 is not.
    const std::string rect40000 =
        R"~(<zam:rectangle x="40000" y="20" width="30" height="40" stroke-width="2" stroke="#FF000000" fill="none" rectangle-type="rectangle" transform="rotate(0)"/>)~";
    // Neighbouring cases show where rules differ. Width 0 is refused for the root and drops a
    // link, yet a rectangle may be zero wide. Version 1.1 without a screen gives 3009, but screen
    // 0 gives 3003. The same text payload drops a text element while a link that carries it is not
    // reported. An unknown element on a page is passed over silently, but an unknown child before
    // the first page refuses the file.
    const Case cases[] = {
        {"no content.xml", std::nullopt, false, 3006, {}, {}, 0},
        {"syntax error", content(page(kStroke)).substr(0, 400), false, 3007, {}, {}, 0},
        {"not XML", "hello", false, 3007, {}, {}, 0},
        {"empty file", "", false, 3007, {}, {}, 0},
        {"version 2.0", content(page(), "version=\"2.0\" " + kRootAttributes), false, 3003, {}, {}, 0},
        {"1.1 without screen", content(page(), "version=\"1.1\" " + kRootAttributes), false, 3009, {}, {}, 0},
        {"1.1 with screen 0", content(page(), "version=\"1.1\" screen=\"0\" " + kRootAttributes), false, 3003, {}, {},
            0},
        {"wrong namespace",
            content(page(),
                R"~(version="1.0" xmlns:zam="urn:x" application="Tavorin" file-type="zam-data" width="1" height="1")~"),
            false, 3009, {}, {}, 0},
        {"wrong application",
            content(page(),
                R"~(version="1.0" xmlns:zam="http://www.w3.org/2001/XMLSchema-instance" application="tavorin" file-type="zam-data" width="1" height="1")~"),
            false, 3009, {}, {}, 0},
        {"wrong file type",
            content(page(),
                R"~(version="1.0" xmlns:zam="http://www.w3.org/2001/XMLSchema-instance" application="Tavorin" file-type="zam" width="1" height="1")~"),
            false, 3009, {}, {}, 0},
        {"width 0",
            content(page(),
                R"~(version="1.0" xmlns:zam="http://www.w3.org/2001/XMLSchema-instance" application="Tavorin" file-type="zam-data" width="0" height="1")~"),
            false, 3009, {}, {}, 0},
        {"height 32768",
            content(page(),
                R"~(version="1.0" xmlns:zam="http://www.w3.org/2001/XMLSchema-instance" application="Tavorin" file-type="zam-data" width="1" height="32768")~"),
            false, 3009, {}, {}, 0},
        {"no page", content(""), false, 3009, {}, {}, 0},
        {"other child before the first page", content("<zam:other/>\n" + page()), false, 3009, {}, {}, 0},
        {"foreign root", "<svg><zam:page/></svg>", false, 3009, {}, {}, 0},
        {"missing rectangle type",
            content(page(
                R"~(<zam:rectangle x="1" y="2" width="3" height="4" stroke-width="2" stroke="#FF000000" fill="none" transform="rotate(0)"/>)~")),
            true, 3010, {}, {"zam:rectangle"}, 1},
        {"x 40000", content(page(rect40000 + kStroke)), true, 3010, {"zam:rectangle"}, {}, 1},
        {"strokes out of range",
            content(page(
                R"~(<zam:polyline points="1,2,3"/><zam:polyline points=""/><zam:polyline points="-32768,0"/><zam:polyline/>)~"
                R"~(<zam:polyline points="-32767,32767" stroke-width="1" stroke="#FF000000" transform="rotate(0)"/>)~")),
            true, 3010, {"zam:polyline", "zam:polyline", "zam:polyline", "zam:polyline"}, {}, 1},
        {"zero-wide shapes",
            content(page(
                R"~(<zam:rectangle x="0" y="0" width="0" height="5" stroke-width="1" stroke="#FF000000" fill="none" rectangle-type="rectangle" transform="rotate(0)"/>)~")),
            true, 0, {}, {}, 1},
        {"stroke widths and colours",
            content(
                page(R"~(<zam:polyline points="1,2" stroke-width="0" stroke="#FF000000" transform="rotate(0)"/>)~"
                     R"~(<zam:polyline points="1,2" stroke-width="1" stroke="red" transform="rotate(0)"/>)~"
                     R"~(<zam:polyline points="1,2" stroke-width="1" stroke="#FF000000" transform="rotate(4e1)"/>)~")),
            true, 3010, {}, {"zam:polyline", "zam:polyline", "zam:polyline"}, 1},
        {"a line without its end",
            content(page(
                R"~(<zam:line x1="1" y1="2" x2="3" stroke-width="1" stroke="#FF000000" transform="rotate(0)"/>)~")),
            true, 3010, {"zam:line"}, {}, 1},
        {"triangle without type",
            content(page(
                R"~(<zam:triangle x="1" y="2" width="3" height="4" stroke-width="1" stroke="#FF000000" fill="#FF000000" transform="rotate(0)"/>)~")),
            true, 3010, {}, {"zam:triangle"}, 1},
        {"page without background", content(page("", "")), true, 3010, {}, {"zam:page"}, 1},
        {"missing background picture", content(page("", R"~(bg-image="./images/bgimage_1.png")~")), true, 3010, {},
            {"zam:page"}, 1},
        {"climbing background picture", content(page("", R"~(bg-image="../../../etc/hostname")~")), true, 3010, {},
            {"zam:page"}, 1},
        {"unknown element on a page", content(page("<zam:star/>" + kStroke)), true, 0, {}, {}, 1},
        {"links, videos and texts",
            content(page(
                R"~(<zam:link link="a.pdf" x="1" y="1" width="5" height="5" fill="none" transform="rotate(0)"/>)~"
                R"~(<zam:link link="a.pdf" x="1" y="1" width="5" height="5" transform="rotate(0)"/>)~"
                R"~(<zam:link link="a.pdf" x="1" y="1" width="0" height="5" fill="none" transform="rotate(0)"/>)~"
                R"~(<zam:link x="1" y="1" width="5" height="5" fill="none" transform="rotate(0)"/>)~"
                R"~(<zam:link link="a.pdf" text="bm90IHJ0Zg==" x="1" y="1" width="5" height="5" fill="none" transform="rotate(0)"/>)~"
                R"~(<zam:video link="a.mov" x="1" y="1" width="5" height="0" transform="rotate(0)"/>)~"
                R"~(<zam:video link="a.mov" x="1" y="1" width="5" height="5"/>)~"
                R"~(<zam:text text="bm90IHJ0Zg==" x="1" y="1" width="5" height="5" bg-color="none" transform="rotate(0)"/>)~"
                R"~(<zam:image image="../secret.png" x="1" y="1" width="5" height="5" transform="rotate(0)"/>)~")),
            true, 3010, {"zam:link", "zam:link", "zam:video", "zam:text", "zam:image"}, {"zam:link", "zam:video"}, 1},
        {"element nested in a rectangle",
            content(page("<zam:rectangle x=\"1\" y=\"1\" width=\"1\" height=\"1\" stroke-width=\"1\" "
                         "stroke=\"#FF000000\" fill=\"none\" "
                         "rectangle-type=\"rectangle\" transform=\"rotate(0)\">" +
                kStroke + "</zam:rectangle>" + kStroke)),
            true, 3010, {"zam:polyline"}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = read(c.text);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.error.code, c.code);
        // The domain is compared only when an error is expected.
        if (c.code != 0) {
            EXPECT_EQ(outcome.error.domain, "ConvertFromZAMFormat");
        }
        // Order and repetition count in both lists: four bad polylines on one page must give four
        // equal entries, not one.
        EXPECT_EQ(outcome.illegal, c.illegal);
        EXPECT_EQ(outcome.invalid, c.invalid);
        EXPECT_EQ(outcome.document->countPages(), c.pages);
    }
}

TEST_F(ZAMFormatReaderTest, ErrorThreeThousandTenCarriesTheLists)
{
    // The rectangle fails on its coordinate and is dropped. The triangle has usable geometry but
    // lacks its stroke, fill, type and turn; it still gives a single entry, because an element is
    // listed once however many settings it lacks.
    const Outcome outcome =
        read(content(page("<zam:rectangle x=\"40000\"/><zam:triangle x=\"1\" y=\"1\" width=\"1\" height=\"1\"/>")));
    EXPECT_EQ(outcome.error.code, 3010);
    EXPECT_EQ(outcome.userInfo.at("IllegalGraphicItem"), platform::Value::array({"zam:rectangle"}));
    EXPECT_EQ(outcome.userInfo.at("InvalidSettingValue"), platform::Value::array({"zam:triangle"}));
    EXPECT_NE(outcome.error.description.find("zam:triangle"), std::string::npos);
}

TEST_F(ZAMFormatReaderTest, LinksReadTheirBackgroundPathsAndText)
{
    // The encoded sample is made by the platform's own writer, so the test covers the round trip:
    // the reader must turn it back into rich text equal to the sample.
    const std::string text = platform::base64RTFFromAttributedString(sampleRichText());
    const Outcome outcome = read(content(page("<zam:link link=\"a.pdf\" image=\"/pictures/a.png\" text=\"" + text +
        "\" x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"#FF102030\" transform=\"rotate(0)\"/>"
        "<zam:link link=\"b.pdf\" text=\"!!\" x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"none\" "
        "transform=\"rotate(0)\"/>")));
    // The second link's text cannot be read as rich text, and this still raises no error. The link
    // is kept without contents.
    EXPECT_TRUE(outcome.error.domain.empty());
    const auto& graphics = objects(outcome);
    ASSERT_EQ(graphics.size(), 2u);
    auto& first = dynamic_cast<ZAMLink&>(*graphics[0]);
    EXPECT_EQ(first.linkPath(), std::optional<std::string>("a.pdf"));
    EXPECT_EQ(first.imagePath(), std::optional<std::string>("/pictures/a.png"));
    // The colour text starts with alpha, then red, green and blue in hexadecimal: #FF102030 is
    // opaque with 0x10 = 16, 0x20 = 32 and 0x30 = 48.
    EXPECT_EQ(first.backgroundColor(), channelColor(16, 32, 48));
    EXPECT_EQ(first.contents(), sampleRichText());
    auto& second = dynamic_cast<ZAMLink&>(*graphics[1]);
    EXPECT_FALSE(second.hasContents());
    EXPECT_EQ(second.backgroundColor(), platform::Color::clearColor());
}

TEST_F(ZAMFormatReaderTest, AnUnsupportedVersionStillGivesThePageSize)
{
    // This root has no namespace, application or file type, which would otherwise give 3009. That
    // 3003 comes back shows that the version is judged before those attributes, and the page size
    // has been stored by then.
    const Outcome outcome = read(content(page(), "version=\"2.0\" width=\"1024\" height=\"768\""));
    EXPECT_EQ(outcome.error.code, 3003);
    EXPECT_EQ(outcome.document->pageSize(), platform::Size(1024, 768));
}

TEST_F(ZAMFormatReaderTest, ASyntaxErrorAfterTheRootKeepsTheRootChecks)
{
    // The first pass finds the syntax error; the second reads only the root, whose version check
    // replaces it.
    const Outcome outcome = read("<zam version=\"3\" width=\"10\" height=\"10\"><zam:page></zam>");
    EXPECT_EQ(outcome.error.code, 3003);
    EXPECT_EQ(outcome.document->countPages(), 0u);
}

// The count of element ends runs beside the reading: a syntax error it meets after many pages were read still
// leaves no page, no list and the root's own checks; a whole file reports a rising share that ends at 1.
TEST_F(ZAMFormatReaderTest, TheCountOfElementEndsDecidesBeforeAnythingReadStays)
{
    // Each page holds two good strokes and a line without its end point. The broken lines matter
    // to both halves of the test: they would fill the illegal list of a refused file if it were
    // not cleared, and they give exactly 300 entries for the whole one.
    std::string pages;
    for (int i = 0; i < 300; ++i)
        pages += page(kStroke + kStroke + R"~(<zam:line x1="1"/>)~");
    const std::string whole = content(pages);

    // The text ends in "</zam>" and a line break, 7 characters. Cutting 4 leaves "</z", so all 300
    // pages are complete and the error comes at the very end, after pages may already have been
    // read.
    const Outcome broken = read(whole.substr(0, whole.size() - 4));
    EXPECT_FALSE(broken.result);
    EXPECT_EQ(broken.error.code, 3007);
    EXPECT_EQ(broken.document->countPages(), 0u);
    EXPECT_TRUE(broken.illegal.empty());
    EXPECT_TRUE(broken.invalid.empty());
    // The version text "2.0" is as long as "1.0", so the length of the whole text cuts this file
    // at the same place. The version check then replaces the 3007 of the cut.
    EXPECT_EQ(read(content(pages, "version=\"2.0\" " + kRootAttributes).substr(0, whole.size() - 4)).error.code, 3003);

    struct Shares : ZAMFormatConverterDelegate {
        void updateZAMFormatProgressRate(double rate) override { rates.push_back(rate); }
        std::vector<double> rates;
    } shares;
    auto document = std::make_shared<ZAMDocument>();
    // The converter gets just the path here. The folder still holds the cut file of the last read,
    // so it has to be emptied and the whole text written before convertFromZAMFormat is called.
    ZAMFormatConverter converter(std::nullopt, folder(), &shares);
    fs::remove_all(folder());
    fs::create_directories(folder());
    writeText(folder() / "content.xml", whole);
    platform::Error error;
    EXPECT_TRUE(converter.convertFromZAMFormat(*document, &error));
    EXPECT_EQ(error.code, 3010);
    EXPECT_EQ(document->countPages(), 300u);
    EXPECT_EQ(converter.illegalGraphicItems().size(), 300u);
    // front() and back() are undefined on an empty vector, so the test must stop here if no share
    // was reported.
    ASSERT_FALSE(shares.rates.empty());
    // Equal neighbours pass this check; it rules out a share that falls.
    EXPECT_TRUE(std::is_sorted(shares.rates.begin(), shares.rates.end()));
    EXPECT_GT(shares.rates.front(), 0.0);
    EXPECT_EQ(shares.rates.back(), 1.0);
}

TEST_F(ZAMFormatReaderTest, AnErrorAlreadyInTheSlotStopsTheReading)
{
    // The text itself is valid, so the error put into the slot beforehand is the one thing that
    // can stop this read. It must also come back unchanged and not be replaced by another code.
    const Outcome outcome = read(content(page(kStroke)), platform::makeError("ConvertFromZAMFormat", 3012, "password"));
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error.code, 3012);
    EXPECT_EQ(outcome.document->countPages(), 0u);
}

TEST_F(ZAMFormatReaderTest, PagesBeyondNineHundredNinetyNineAreReportedAsNotRead)
{
    // The limit itself, one page above it and a few above it. With 1002 pages, 999 are kept and
    // 1002 - 999 = 3 must be reported as skipped.
    for (const int count : {999, 1000, 1002}) {
        SCOPED_TRACE(count);
        std::string pages;
        for (int i = 0; i < count; ++i)
            pages += page(kStroke);
        const Outcome outcome = read(content(pages));
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(outcome.document->countPages(), 999u);
        // At exactly 999 pages nothing is skipped and there is no error, so the user info looked
        // up below would not hold the count.
        if (count == 999) {
            EXPECT_TRUE(outcome.error.domain.empty());
            continue;
        }
        EXPECT_EQ(outcome.error.code, 3010);
        EXPECT_EQ(outcome.userInfo.at("SkippedPageCount"), platform::Value(count - 999));
        // A list without entries is left out of the user info altogether, so code that reads it
        // has to test for the key first.
        EXPECT_EQ(outcome.userInfo.count("IllegalGraphicItem"), 0u);
        EXPECT_NE(outcome.error.description.find("beyond the 999"), std::string::npos);
    }
}

TEST_F(ZAMFormatReaderTest, TurnsOfAnySizeAreBroughtIntoOneTurn)
{
    // Whole turns are added or taken away until the angle fits: -15 + 360 = 345 and 725.5 - 720 =
    // 5.5. The upper end is kept as it stands, so 360 remains 360, while -360 becomes 0.
    const std::pair<const char*, double> cases[] = {{"rotate(-15.000000)", 345.0}, {"rotate(-360)", 0.0},
        {"rotate(361)", 1.0}, {"rotate(725.5)", 5.5}, {"rotate(-0.5)", 359.5}, {"rotate(360)", 360.0}};
    std::string strokes;
    for (const auto& [transform, turn] : cases)
        strokes += R"~(<zam:polyline points="1,2,3,4" stroke-width="2" stroke="#FF000000" transform=")~" +
            std::string(transform) + "\"/>";
    const Outcome outcome = read(content(page(strokes)));
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.error.domain.empty()) << outcome.error.description;
    const auto& graphics = objects(outcome);
    // The loop below indexes the case table by object, so a dropped stroke has to stop the test
    // here before angles are compared with the wrong case.
    ASSERT_EQ(graphics.size(), std::size(cases));
    for (std::size_t i = 0; i < graphics.size(); ++i)
        EXPECT_EQ(graphics[i]->rotateDoubleValue(), cases[i].second) << cases[i].first;
}

TEST_F(ZAMFormatReaderTest, AContentFileAsLargeAsTheCapIsNotRead)
{
    // A sparse file: its size alone refuses it.
    const Outcome fits = read(content(page(kStroke)));
    ASSERT_TRUE(fits.result);
    // The file is made exactly as large as the cap and must be refused, so the cap is exclusive:
    // an accepted file has to be smaller.
    fs::resize_file(folder() / "content.xml", kOXMMaximumXMLFileSize);
    // A converter of its own is needed, because read() would write content.xml anew and undo the
    // change of size.
    ZAMFormatConverter converter(std::nullopt, folder(), nullptr);
    auto document = std::make_shared<ZAMDocument>();
    platform::Error error;
    EXPECT_FALSE(converter.convertFromZAMFormat(*document, &error));
    EXPECT_EQ(error.code, 3007);
    EXPECT_EQ(document->countPages(), 0u);
}

TEST_F(ZAMFormatReaderTest, RectangleTypesAndTriangleDirections)
{
    // The values include some the reader does not know. An infinity of 7 counts as not set, since
    // just the 1 of the first shape turns it on here, and the triangle type "sideways" gives a
    // triangle that points up.
    const Outcome outcome = read(content(page(
        R"~(<zam:rectangle x="1" y="2" width="30" height="40" stroke-width="1" stroke="#FF000000" fill="#80FF0000" rectangle-type="square" transform="rotate(90)" infinity="1"/>)~"
        R"~(<zam:ellipse x="1" y="2" width="30" height="40" stroke-width="1" stroke="#FF000000" fill="none" ellipse-type="oval" transform="rotate(0)" infinity="7"/>)~"
        R"~(<zam:triangle x="1" y="2" width="3" height="4" stroke-width="1" stroke="#FF000000" fill="none" triangle-type="lower" transform="rotate(0)"/>)~"
        R"~(<zam:triangle x="1" y="2" width="3" height="4" stroke-width="1" stroke="#FF000000" fill="none" triangle-type="sideways" transform="rotate(0)"/>)~")));
    ASSERT_TRUE(outcome.result);
    const auto& graphics = objects(outcome);
    ASSERT_EQ(graphics.size(), 4u);
    EXPECT_TRUE(graphics[0]->isFixedAspect());
    // A square takes the shorter side for both: 30 by 40 becomes 30 by 30, with the corner at (1,
    // 2) unchanged.
    EXPECT_EQ(graphics[0]->bounds(), platform::Rect(1, 2, 30, 30));
    // Alpha stands first in the text, so 0x80 = 128 is the opacity and FF0000 the red.
    EXPECT_EQ(graphics[0]->fillColor(), channelColor(255, 0, 0, 128));
    EXPECT_EQ(graphics[0]->rotate(), 90);
    EXPECT_TRUE(graphics[0]->isInfinityDuplicate());
    EXPECT_FALSE(graphics[1]->isFixedAspect());
    EXPECT_FALSE(graphics[1]->isInfinityDuplicate());
    EXPECT_EQ(graphics[1]->bounds(), platform::Rect(1, 2, 30, 40));
    EXPECT_FALSE(graphics[1]->fillColor());
    const auto& lower = static_cast<const ZAMTrianglePath&>(*graphics[2]);
    EXPECT_FALSE(lower.isUpper());
    EXPECT_TRUE(lower.isFixDirection());
    EXPECT_TRUE(static_cast<const ZAMTrianglePath&>(*graphics[3]).isUpper());
}

TEST_F(ZAMFormatReaderTest, InvalidSettingsFallBackToDefaults)
{
    // Each element mixes several faults. The stroke width of 5000 is cut to 1000 and the
    // unreadable colour becomes black, while the line, which has no width, gets 1 and its
    // unreadable turn becomes 0. Both objects stay on the page.
    const Outcome outcome = read(content(
        page(R"~(<zam:polyline points="0,0,10,10" stroke-width="5000" stroke="#GG000000" transform="rotate(360.5)"/>)~"
             R"~(<zam:line x1="0" y1="0" x2="5" y2="5" stroke="#FF00FF00" transform="none"/>)~")));
    const auto& graphics = objects(outcome);
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0]->strokeWidth(), 1000.0);
    EXPECT_EQ(graphics[0]->strokeColor(), channelColor(0, 0, 0));
    // The reader takes 360.5; the object brings it into 0..360.
    EXPECT_EQ(graphics[0]->rotateDoubleValue(), 0.5);
    EXPECT_EQ(graphics[1]->strokeWidth(), 1.0);
    EXPECT_EQ(graphics[1]->rotateDoubleValue(), 0.0);
    EXPECT_EQ(outcome.invalid, (Names {"zam:polyline", "zam:line"}));

    // Calls the validator directly to show where the angle is reduced: it stores 360.5 as given,
    // and the 0.5 seen above arises later, in the object.
    platform::Value::Dictionary property;
    const std::string_view text = "rotate(360.5)";
    EXPECT_TRUE(ZAMFormatConverter::validateAndSetPropertyRotate(&text, property));
    EXPECT_EQ(property.at(ZAMGraphicProperty::rotate), platform::Value(360.5));
}

TEST_F(ZAMFormatReaderTest, StrokesCarryTheirPointsAsTheirCreationPoints)
{
    // With and without repeated points, the stroke equals one made from its property dictionary.
    const std::vector<std::vector<platform::Point>> pointLists {
        {{1, 2}, {3.5, 4}, {-7, 9.25}, {3.5, 4}},
        {{1, 2}, {1, 2}, {3, 4}},
        {{5, 6}},
    };
    for (const auto& points : pointLists) {
        std::string text;
        // A comma is put in front of each point but the first, as the attribute is one flat row of
        // numbers. An odd count of numbers would drop the element.
        for (const auto& point : points)
            text += (text.empty() ? "" : ",") + platform::formatFixed(point.x) + "," + platform::formatFixed(point.y);
        const Outcome outcome = read(content(page("<zam:polyline points=\"" + text +
            "\" stroke-width=\"2.5\" stroke=\"#FF0000FF\" transform=\"rotate(45.5)\" infinity=\"1\"/>")));
        SCOPED_TRACE(text);
        ASSERT_EQ(objects(outcome).size(), 1u);
        // The expected stroke is made by the sample helper and not by the reader, so the
        // comparison also covers properties the test does not name. The duplicate flag is set
        // afterwards, to match infinity="1" in the text.
        auto expected = sampleStroke(points, 2.5, channelColor(0, 0, 255), 45.5);
        expected->setInfinityDuplicate(true);
        EXPECT_EQ(objects(outcome)[0]->property(), expected->property());
        EXPECT_EQ(objects(outcome)[0]->rotateDoubleValue(), 45.5);
    }
}

TEST_F(ZAMFormatReaderTest, BackgroundsFollowTheReadingRule)
{
    struct Case {
        const char* attributes;
        int type;
        // Without a value, a page of type 0 is expected to have white with alpha 0. For the other
        // types the colour is not compared at all.
        std::optional<platform::Color> color;
    };
    // A few colours stand for a background type: white gives 1, even with alpha 0, and black gives
    // 2. Other colours are kept as plain colours of type 0. A known bg-type wins over the colour,
    // and an unknown one leaves the colour in plain form, so that white then gives type 0 and not
    // 1.
    const Case cases[] = {
        {R"~(bg-color="#FFFFFFFF")~", 1, std::nullopt},
        {R"~(bg-color="#00FFFFFF")~", 1, std::nullopt},
        {R"~(bg-color="#FF000000")~", 2, std::nullopt},
        {R"~(bg-color="#FF053000")~", 3, std::nullopt},
        {R"~(bg-color="#FF102030")~", 0, channelColor(16, 32, 48)},
        {R"~(bg-color="none")~", 0, std::nullopt},
        {R"~(bg-type="vline-paper-black" bg-color="#FF102030")~", 14, std::nullopt},
        {R"~(bg-type="music-score")~", 7, std::nullopt},
        {R"~(bg-type="unknown" bg-color="#FFFFFFFF")~", 0, channelColor(255, 255, 255)},
    };
    std::string pages;
    for (const auto& c : cases)
        pages += page("", c.attributes);
    const Outcome outcome = read(content(pages));
    ASSERT_EQ(outcome.document->countPages(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].attributes);
        const auto& painter = outcome.document->pages()[i]->bgPainter();
        EXPECT_EQ(painter.backgroundType(), cases[i].type);
        if (cases[i].type == 0) {
            EXPECT_EQ(painter.backgroundColor(),
                cases[i].color.value_or(platform::Color::colorWithCalibratedRed(1, 1, 1, 0)));
        }
    }
    // Neither "none" nor an unknown bg-type counts as an invalid setting, unlike a page with no
    // background attribute at all.
    EXPECT_TRUE(outcome.invalid.empty());
}

TEST_F(ZAMFormatReaderTest, BackgroundPicturesLoadThroughEitherSeparator)
{
    const platform::Image picture = samplePicture(8, 6, Qt::red);
    // References written with backslashes, or without the leading dot, must find the same file
    // below the data folder, whatever separator the platform uses.
    for (const char* reference : {"./images/bgimage_1.png", ".\\images\\bgimage_1.png", "images\\bgimage_1.png"}) {
        SCOPED_TRACE(reference);
        // The second picture does not exist. It must not spoil the first one: the page still
        // becomes a picture page, with one picture in its list.
        const std::string text =
            content(page("", std::string("bg-image=\"") + reference + "\" bg-image2=\"./images/missing.png\""));
        fs::remove_all(folder());
        fs::create_directories(folder() / "images");
        // saveAsPNGFile answers 0 on success. A picture that was not written would otherwise look
        // like a fault of the reader.
        ASSERT_EQ(picture.saveAsPNGFile(folder() / "images" / "bgimage_1.png"), 0);
        writeText(folder() / "content.xml", text);
        ZAMDocument document;
        ZAMFormatConverter converter(std::nullopt, folder(), nullptr);
        platform::Error error;
        ASSERT_TRUE(converter.convertFromZAMFormat(document, &error));
        const auto& page = *document.pages()[0];
        EXPECT_EQ(page.backgroundType(), 20);
        ASSERT_EQ(page.backgroundImages()->size(), 1u);
        // A picture loaded from a PNG can come back in another pixel format than the one it was
        // painted in. Bringing both to ARGB32 leaves just the pixels to compare.
        EXPECT_EQ(page.backgroundImage()->bitmap().convertToFormat(QImage::Format_ARGB32),
            picture.bitmap().convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(ZAMFormatReaderTest, NestedGroupsCloseIntoTheirMembers)
{
    // Four groups give three objects: a group with a nested group and a stroke, nothing for the
    // empty one, the bare rectangle for the group whose second member is dropped, and a group of
    // two strokes whose empty inner group vanished.
    const Outcome outcome = read(content(page("<zam:g transform=\"rotate(0)\"><zam:g transform=\"rotate(0)\">" +
        kStroke + kStroke + "</zam:g>" + kStroke + "</zam:g>" + "<zam:g transform=\"rotate(0)\"></zam:g>" +
        "<zam:g transform=\"rotate(0)\">" + kRectangle + "<zam:rectangle x=\"99999\"/></zam:g>" +
        "<zam:g transform=\"rotate(0)\"><zam:g transform=\"rotate(0)\"/>" + kStroke + kStroke + "</zam:g>")));
    ASSERT_TRUE(outcome.result);
    const auto& graphics = objects(outcome);
    ASSERT_EQ(graphics.size(), 3u);

    const auto* top = dynamic_cast<const ZAMGrouping*>(graphics[0].get());
    // The cast gives null for another class, and the lines below follow the pointer, so the test
    // has to stop here in that case.
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->childGraphics().size(), 2u);
    const auto* nested = dynamic_cast<const ZAMGrouping*>(top->childGraphics()[0].get());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->childGraphics().size(), 2u);
    EXPECT_EQ(top->childGraphics()[1]->className(), "ZAMBezierPath");

    // A group left with one member gives the member itself; an empty group gives nothing.
    EXPECT_EQ(graphics[1]->className(), "ZAMRectanglePath");
    EXPECT_EQ(graphics[1]->bounds(), platform::Rect(10, 20, 30, 40));
    // An empty nested group disappears from its group.
    const auto* last = dynamic_cast<const ZAMGrouping*>(graphics[2].get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->childGraphics().size(), 2u);
    // Just the bad rectangle is listed. Groups that end up empty disappear without an entry.
    EXPECT_EQ(outcome.illegal, Names {"zam:rectangle"});
}

TEST_F(ZAMFormatReaderTest, AGroupLeftWithOneMemberTurnsThatMember)
{
    // The polyline has one number and is dropped, so the group closes with a single member. Its 90
    // degrees would be lost with it if they were not handed on to the rectangle.
    const Outcome outcome =
        read(content(page("<zam:g transform=\"rotate(90)\">" + kRectangle + "<zam:polyline points=\"1\"/></zam:g>")));
    const auto& graphics = objects(outcome);
    ASSERT_EQ(graphics.size(), 1u);
    // The rectangle (10, 20, 30, 40) turned by 90 degrees about its own centre is seen where the
    // group showed it: turned about the group's centre, which is the same point here.
    EXPECT_EQ(graphics[0]->rotate(), 90);
    // The centre stays at (25, 40), while the sides change places: 30 wide and 40 high is seen as
    // 40 wide after the quarter turn. The tolerance allows for rounding in the sine and cosine.
    const platform::Rect seen = graphics[0]->rotateBounds(std::nullopt);
    EXPECT_NEAR(seen.midX(), 25, 1e-9);
    EXPECT_NEAR(seen.midY(), 40, 1e-9);
    EXPECT_NEAR(seen.width(), 40, 1e-9);
}

TEST_F(ZAMFormatReaderTest, ALoneTurnedMemberAddsTheGroupsTurn)
{
    // The member has a turn of its own, so the group's must be added and not put in its place: 45
    // + 30 = 75. The bounds before turning keep their corner at (10, 20).
    const std::string turned =
        R"~(<zam:rectangle x="10" y="20" width="30" height="40" stroke-width="2" stroke="#FF000000" fill="none" rectangle-type="rectangle" transform="rotate(45)"/>)~";
    const Outcome outcome = read(content(page("<zam:g transform=\"rotate(30)\">" + turned + "<zam:line/></zam:g>")));
    const auto& graphics = objects(outcome);
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->rotate(), 75);
    EXPECT_NEAR(graphics[0]->bounds().minX(), 10, 1e-9);
    EXPECT_NEAR(graphics[0]->bounds().minY(), 20, 1e-9);
    EXPECT_EQ(outcome.illegal, Names {"zam:line"});
}

} // namespace

// Pages read side by side give exactly the document, lists, error and state that reading them one after another
// gives, for roots of pages of every kind.
TEST_F(ZAMFormatReaderTest, PagesReadSideBySideGiveWhatTheReadingPassGives)
{
    const std::string text = platform::base64RTFFromAttributedString(sampleRichText());
    // Covers both ways a group can close: the first keeps a nested group and a rectangle under a
    // turn, the second shrinks to one stroke that takes over the 15 degrees.
    const std::string group = "<zam:g transform=\"rotate(30)\"><zam:g transform=\"rotate(0)\">" + kStroke + kStroke +
        "</zam:g>" + kRectangle + "</zam:g><zam:g transform=\"rotate(15)\">" + kStroke +
        "<zam:rectangle x=\"99999\"/></zam:g>";
    // This string hides the fixture's objects() for the rest of the test. Its video has no
    // transform, so even the page of otherwise good objects adds an entry to the invalid list.
    const std::string objects = kStroke + kRectangle +
        R"~(<zam:image image="./images/picture.png" x="1" y="2" width="30" height="40" transform="rotate(12)"/>)~"
        "<zam:text text=\"" +
        text +
        R"~(" x="1" y="1" width="50" height="20" bg-color="#FF102030" transform="rotate(0)"/>)~"
        "<zam:link link=\"a.pdf\" image=\"/p/a.png\" text=\"" +
        text +
        R"~(" x="1" y="1" width="5" height="5" fill="none" transform="rotate(0)"/>)~"
        R"~(<zam:video link="a.mov" x="1" y="1" width="5" height="5"/>)~"
        R"~(<zam:line x1="1" y1="2" x2="30" y2="4" stroke-width="3" stroke="#FF00FF00" transform="rotate(0)"/>)~"
        R"~(<zam:triangle x="1" y="2" width="3" height="4" stroke-width="1" stroke="#FF000000" fill="#FF000000" transform="rotate(0)" triangle-type="lower"/>)~";
    // Besides dropped elements and missing settings, this holds one page inside a rectangle and
    // one directly inside the page around it. A division into pages that took the first page end
    // it met would cut the outer page too early.
    const std::string faults =
        R"~(<zam:polyline points="1,2,3"/><zam:line x1="1"/><zam:star/><zam:rectangle x="1" y="1" width="1" height="1"/>)~"
        "<zam:rectangle x=\"1\" y=\"1\" width=\"1\" height=\"1\" stroke-width=\"1\" stroke=\"#FF000000\" "
        "fill=\"none\" rectangle-type=\"rectangle\" transform=\"rotate(0)\">" +
        kStroke + "<zam:page/></zam:rectangle><zam:page bg-color=\"#FF000000\">" + kStroke + "</zam:page>";
    std::string pagesBeyondTheLimit;
    // Every third page holds a stroke and the others a broken line. Page 1000, counted from 0, is
    // beyond the limit and has such a line, so the two ways of reading must agree on whether
    // skipped pages add to the illegal list.
    for (int i = 0; i < 1001; ++i)
        pagesBeyondTheLimit += page(i % 3 == 0 ? kStroke : "<zam:line x1=\"1\"/>");
    // Pages beyond the limit count the pages nested in them as well.
    pagesBeyondTheLimit += page("<zam:page/>" + kStroke);

    struct Case {
        const char* name;
        std::string text;
    };
    // The case with comments is aimed at finding page boundaries: page ends stand inside a
    // comment, a CDATA section and, escaped, an attribute, where they close nothing. It also has a
    // byte order mark, a bare > in an attribute and pages closed in their own tag.
    const Case cases[] = {
        {"every kind of object and background",
            content(page(objects) + page(group, R"~(bg-type="music-score")~") +
                page(kStroke, R"~(bg-image="./images/picture.png" bg-image2=".\images\picture.png")~") +
                page("", R"~(bg-color="#FF102030")~") + page(group + objects, R"~(bg-color="none")~"))},
        {"two screens",
            content(page(group) + page(objects, R"~(bg-type="vline-paper-black")~"),
                "version=\"1.1\" screen=\"2\" " + kRootAttributes)},
        {"dropped elements and invalid settings on several pages",
            content(page(faults) + page(kStroke, "") + page(faults, R"~(bg-image="./images/missing.png")~") +
                page(group + faults))},
        {"comments, instructions, white space and empty pages between pages",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before -->\n<zam version=\"1.0\" " +
                kRootAttributes + ">\n<!-- a > comment -->\n  <zam:page bg-color=\"#FFFFFFFF\"/>\n<?note x?>\t" +
                page(kStroke) + "<zam:page bg-color=\"#FF000000\" note=\"a > b /&gt; &lt;/zam:page>\"/>\r\n" +
                page("<!-- </zam:page> --><![CDATA[</zam:page>]]>" + kStroke) + "</zam>\n<!-- after -->\n"},
        {"pages beyond the limit", content(pagesBeyondTheLimit)},
        {"a single page", content(page(kStroke))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pages must really have been read side by side, even when there is just one. Without
        // this the comparison could pass with both reads taking the serial path.
        EXPECT_TRUE(expectSameOutcomeSideBySide(c.text, {"images/picture.png"}));
    }
}

// A file that is not a root of pages, or that holds an error anywhere, gives exactly what the reading pass
// gives, without pages read side by side.
TEST_F(ZAMFormatReaderTest, ErrorsAndOtherShapesGiveWhatTheReadingPassGives)
{
    // Each page carries a broken line, so pages that were read and then discarded would show up as
    // surplus entries in the illegal list.
    std::vector<std::string> pages(40, page(kStroke + "<zam:line x1=\"1\"/>"));
    // Joins the pages with the one at the index replaced. An index past the last page replaces
    // nothing, which is how 99 gives the full set of 40 pages, with or without another root.
    auto with = [&pages](std::size_t index, const std::string& replacement,
                    const std::string& root = "version=\"1.0\" " + kRootAttributes) {
        std::string body;
        for (std::size_t i = 0; i < pages.size(); ++i)
            body += i == index ? replacement : pages[i];
        return content(body, root);
    };
    const std::string whole = with(99, "");
    struct Case {
        const char* name;
        std::string text;
    };
    // The faults sit mostly in page 20, so good pages lie on both sides of them. Not all cases are
    // broken XML: text or another child between pages is well formed, yet it also rules out
    // reading side by side. The document type case cuts the text at "<zam " with its space, which
    // finds the root and drops the declaration before it.
    const Case cases[] = {
        {"a mismatched end tag in a middle page", with(20, "<zam:page bg-color=\"#FFFFFFFF\">" + kStroke + "</zam:g>")},
        {"a reference to an unknown entity in a middle page", with(20, page("<zam:star a=\"&unknown;\"/>"))},
        {"bytes that are not UTF-8 in a middle page", with(20, page("<zam:star a=\"\xC3\x28\"/>"))},
        {"a broken comment between pages", with(20, "<!-- a -- b -->" + pages[20])},
        {"a second root after the pages", whole + "<zam/>"},
        {"text between pages", with(20, "text" + pages[20])},
        {"another child between pages", with(20, "<zam:other/>" + pages[20])},
        {"another child first", with(0, "<zam:other>" + page(kStroke) + "</zam:other>")},
        {"a document type", "<!DOCTYPE zam>\n" + whole.substr(whole.find("<zam "))},
        {"an unsupported version", with(99, "", "version=\"2.0\" " + kRootAttributes)},
        {"wrong root attributes", with(99, "", "version=\"1.1\" " + kRootAttributes)},
        {"a foreign root", "<svg>" + page(kStroke) + "</svg>"},
        {"a cut file", whole.substr(0, whole.size() / 2)},
        {"a root without pages", content("\n<!-- none -->\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcomes must match and the side-by-side path must not have been used, whether the
        // shape was refused at the start or an error turned up in a page later.
        EXPECT_FALSE(expectSameOutcomeSideBySide(c.text));
    }
}

// The shares of a read with its pages side by side rise to exactly 1 over every element end of the file; after
// a failed page, the reading pass that takes over never takes the shares back.
TEST_F(ZAMFormatReaderTest, SharesOfPagesReadSideBySideRiseToOne)
{
    struct Shares : ZAMFormatConverterDelegate {
        void updateZAMFormatProgressRate(double rate) override { rates.push_back(rate); }
        std::vector<double> rates;
    };
    std::string body;
    for (int i = 0; i < 300; ++i)
        body += page(kStroke + "<zam:g transform=\"rotate(0)\">" + kStroke + kStroke + "</zam:g>");
    // Each page ends 5 elements; then the root.
    const double elements = 300.0 * 5.0 + 1.0;
    Shares whole;
    // The variable has the name of the fixture's method and hides it from here on, so the calls
    // need this->.
    const Outcome read = this->read(content(body), {}, {true, &whole, {}});
    EXPECT_TRUE(read.pagesReadSideBySide);
    // The check of the share before the last one indexes size() - 2, which would wrap round with
    // fewer than two entries.
    ASSERT_GE(whole.rates.size(), 2u);
    EXPECT_TRUE(std::is_sorted(whole.rates.begin(), whole.rates.end()));
    EXPECT_GT(whole.rates.front(), 0.0);
    EXPECT_EQ(whole.rates.back(), 1.0);
    // Before the last report just the root's end is missing: 1500 of 1501. The values are compared
    // exactly, so the expected share has to be formed by the same division as the reported one.
    EXPECT_EQ(whole.rates[whole.rates.size() - 2], (elements - 1.0) / elements);

    Shares broken;
    // The unknown entity stands between two runs of 300 good pages, so shares may have been
    // reported from both sides of it before the failure is known.
    const Outcome failed =
        this->read(content(body + page("<zam:star a=\"&unknown;\"/>") + body), {}, {true, &broken, {}});
    EXPECT_FALSE(failed.pagesReadSideBySide);
    EXPECT_EQ(failed.error.code, 3007);
    EXPECT_TRUE(std::is_sorted(broken.rates.begin(), broken.rates.end()));
    // Together with the sorted order, no two equal neighbours means that the shares rise strictly.
    // The pass that takes over therefore must not repeat a share that was already reported.
    EXPECT_TRUE(std::adjacent_find(broken.rates.begin(), broken.rates.end()) == broken.rates.end());
}
