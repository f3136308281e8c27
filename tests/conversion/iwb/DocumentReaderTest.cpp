/*
 * Reads content documents given as strings and checks the document reader's results: the skeleton
 * it demands, how the page size is chosen, and how element and group records find their shapes.
 * Most tests build the text with the helpers of the shared fixture and then either read it, which
 * leaves readers with their parsed attributes and records, or convert it as well, which gives the
 * native attributes. Tests that look at records or ids therefore stop after reading, and those
 * that look at native names, sizes or colours convert. Sizes are compared as text with six
 * decimals, the form in which the native root holds them.
 */
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IwbTestSupport.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFReaderRecords.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/testkit/CaseNames.h"

namespace {

using namespace iwbtest;

class DocumentReaderTest : public ReaderFixture {};

// A document with one required part missing or malformed, and the exact error text it has to give.
struct SkeletonCase {
    const char* name;
    std::string content;
    const char* error; // empty: any error of the property-tree library
};

// Leaves the root's attributes and content to the caller, so that a case can drop a single
// required piece; everything it does not mean to test has to be spelled out.
std::string rootWith(const std::string& attributes, const std::string& inside)
{
    return "<?xml version=\"1.0\"?><iwb " + attributes + ">" + inside + "</iwb>";
}

// The reader wants the attribute as "viewbox", all in lower case; the case SvgCaseViewBox shows
// that the SVG spelling "viewBox" is refused.
const std::string kSvg = "<svg:svg viewbox=\"0 0 1280 800\"><svg:pageset/></svg:svg>";

class SkeletonTest : public ReaderFixture, public ::testing::WithParamInterface<SkeletonCase> {};

TEST_P(SkeletonTest, RefusesBrokenSkeleton)
{
    try {
        read(GetParam().content);
        // Leaves the test with a failure when reading gave no error. It is not an exception, so
        // the handler below does not see it.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The property-tree library's exceptions derive from std::runtime_error too and land here,
        // but their wording belongs to the library, so those cases only require that an error
        // came.
        if (*GetParam().error != '\0') {
            EXPECT_STREQ(error.what(), GetParam().error);
        }
    }
}

// The fields of the view box are separated by exactly one blank: "0 0  1280 800" holds four
// numbers but is refused for its double blank, just as three fields are.
INSTANTIATE_TEST_SUITE_P(Skeletons, SkeletonTest,
    ::testing::Values(SkeletonCase {"NoVersion", rootWith("xmlns:svg=\"s\"", kSvg), "invalid iwb error"},
        SkeletonCase {"NoNamespace", rootWith("version=\"1.0\"", kSvg), "invalid iwb error"},
        SkeletonCase {"NoRoot", "<?xml version=\"1.0\"?><other/>", ""},
        SkeletonCase {"NoSvg", rootWith("version=\"1.0\" xmlns:svg=\"s\"", ""), ""},
        SkeletonCase {"SvgCaseViewBox",
            rootWith("version=\"1.0\" xmlns:svg=\"s\"", "<svg:svg viewBox=\"0 0 1 1\"><svg:pageset/></svg:svg>"),
            "invalid svg:svg error"},
        SkeletonCase {"ThreeFields",
            rootWith("version=\"1.0\" xmlns:svg=\"s\"", "<svg:svg viewbox=\"0 0 1280\"><svg:pageset/></svg:svg>"),
            "invalid viewbox error"},
        SkeletonCase {"DoubleBlank",
            rootWith("version=\"1.0\" xmlns:svg=\"s\"", "<svg:svg viewbox=\"0 0  1280 800\"><svg:pageset/></svg:svg>"),
            "invalid viewbox error"},
        SkeletonCase {"NoPageset", rootWith("version=\"1.0\" xmlns:svg=\"s\"", "<svg:svg viewbox=\"0 0 1 1\"/>"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentReaderTest, ViewBoxGivesSizeOfPagesWithoutOne)
{
    auto document = convert(iwbDocument("<svg:page/>"));
    // The whole map is compared, so an additional root attribute would fail the test too. A date
    // the document does not give is still written, as an empty text.
    EXPECT_EQ(document->m_attrMap,
        (OXMAttrMap {
            {"version", "1.0"}, {"date", ""}, {"screen", "1"}, {"width", "1280.000000"}, {"height", "800.000000"}}));
    ASSERT_EQ(document->m_pageList.size(), 1u);
    // A page without a background is opaque white, and this is its only attribute: the size stands
    // on the root alone.
    EXPECT_EQ(document->m_pageList[0]->m_attrMap, (OXMAttrMap {{"bg-color", "#ffffffff"}}));
}

TEST_F(DocumentReaderTest, PageSizeIsTheLargestOfAllPages)
{
    auto document =
        convert(iwbDocument(iwbPage("", "1280", "800") + iwbPage("", "1024", "1024") + "<svg:page width=\"5000\"/>"));
    // Width and height are maximised separately: 1280 comes from the first page and 1024 from the
    // second, though no page is 1280 by 1024. The third page has a width of 5000 but no height, so
    // it does not count.
    EXPECT_EQ(document->m_attrMap.at("width"), "1280.000000");
    EXPECT_EQ(document->m_attrMap.at("height"), "1024.000000");
    // The page's own size does not reach the native page.
    EXPECT_EQ(document->m_pageList[2]->m_attrMap.count("width"), 0u);
}

// Pages whose size cannot be used take the document's: the largest usable page size, else the root's, else
// the view box's, else the default page size (1280 by 800 without a display).
struct PageSizeCase {
    const char* name;
    std::string pages;
    const char* root; // attributes of "svg:svg" besides "viewbox"
    // Written as four fields; the last two are the size, and they need not be numbers, as in "0 0
    // 1280 auto".
    const char* viewBox;
    const char* width; // of the native root; empty: the import fails
    const char* height;
    std::vector<std::string> replaced; // the elements the host is told about
};

// The test framework finds this overload through the type's namespace and would otherwise print
// the struct's raw bytes.
void PrintTo(const PageSizeCase& sizes, std::ostream* out)
{
    *out << sizes.name;
}

class PageSizeFallbackTest : public ReaderFixture, public ::testing::WithParamInterface<PageSizeCase> {};

TEST_P(PageSizeFallbackTest, UnusablePageSizesTakeTheDocumentsAndAreTold)
{
    const PageSizeCase& sizes = GetParam();
    std::string content = iwbDocument(sizes.pages, {}, sizes.viewBox);
    // The helper has no parameter for these attributes, so they are spliced in behind the tag
    // name; 9 is the length of "<svg:svg ". If the helper wrote the tag otherwise, the search
    // would find nothing and the replacement would throw.
    content.replace(content.find("<svg:svg "), 9, std::string("<svg:svg ") + sizes.root + " ");
    // Has to be in place before the conversion, as it collects the notes the reading makes.
    const auto tools = NoteRecordingTools::install();
    // An expected failure has no document to look at, so the case ends here.
    if (*sizes.width == '\0') {
        EXPECT_THROW(convert(content), std::runtime_error);
        return;
    }
    const auto document = convert(content);
    EXPECT_EQ(document->m_attrMap.at("width"), sizes.width);
    EXPECT_EQ(document->m_attrMap.at("height"), sizes.height);
    EXPECT_EQ(tools->takePartlyReadElements(), sizes.replaced);
    // Each replaced element makes exactly one note, and nothing else in these documents makes any.
    EXPECT_EQ(tools->notes.size(), sizes.replaced.size());
    // Every page is read, with its element.
    std::size_t pages = 0;
    // Counts in the pages' text, not in the whole document, where "<svg:pageset" would match as
    // well.
    for (auto at = sizes.pages.find("<svg:page"); at != std::string::npos; at = sizes.pages.find("<svg:page", at + 1)) {
        ++pages;
    }
    ASSERT_EQ(document->m_pageList.size(), pages);
    for (const auto& page : document->m_pageList) {
        // Either every page of a case holds one rectangle or none does. A page whose size is
        // replaced must still keep its content.
        EXPECT_EQ(page->m_shapeList.size(), sizes.pages.find("<svg:rect") == std::string::npos ? 0u : 1u);
    }
}

// These documents have no record that marks it as a background, so its 5 by 5 never becomes a page
// size.
const std::string kRect = "<svg:rect width=\"5\" height=\"5\"/>";

// A page's size is used as a pair or not at all: in OnlyAWidth the 1024 is dropped and both
// numbers come from the view box. A page that gives no size is normal and not told; one that gives
// an unusable size is. In Infinite the second page's 1280 by 800 wins, so the view box of 1 by 1
// is never needed. A height of "auto" falls back to the default size and is told as "svg:svg",
// whereas zeros everywhere fail the import.
INSTANTIATE_TEST_SUITE_P(Sizes, PageSizeFallbackTest,
    ::testing::Values(PageSizeCase {"ZeroTakesTheRoot", iwbPage(kRect, "0", "0") + iwbPage(kRect, "2560", "1498"),
                          "width=\"2560\" height=\"1498\"", "0 0 1280 800", "2560.000000", "1498.000000", {"svg:page"}},
        PageSizeCase {"ZeroAloneTakesTheRoot", iwbPage(kRect, "0", "0"), "width=\"2560\" height=\"1498\"",
            "0 0 1280 800", "2560.000000", "1498.000000", {"svg:page"}},
        PageSizeCase {"MissingIsNoNotice", "<svg:page>" + kRect + "</svg:page>", "width=\"2560\" height=\"1498\"",
            "0 0 1280 800", "2560.000000", "1498.000000", {}},
        PageSizeCase {"NegativeTakesTheViewBox", iwbPage(kRect, "-5", "800"), "", "0 0 1280 800", "1280.000000",
            "800.000000", {"svg:page"}},
        PageSizeCase {"NotANumber", iwbPage(kRect, "NaN", "nan"), "", "0 0 1000 1000", "1000.000000", "1000.000000",
            {"svg:page"}},
        PageSizeCase {"Infinite", iwbPage(kRect, "inf", "800") + iwbPage(kRect, "1280", "800"), "", "0 0 1 1",
            "1280.000000", "800.000000", {"svg:page"}},
        PageSizeCase {"BeyondTheBounds", iwbPage(kRect, "40000", "800"), "width=\"2560\" height=\"1498\"", "0 0 1 1",
            "2560.000000", "1498.000000", {"svg:page"}},
        PageSizeCase {"OnlyAWidth", "<svg:page width=\"1024\">" + kRect + "</svg:page>", "", "0 0 1280 800",
            "1280.000000", "800.000000", {"svg:page"}},
        PageSizeCase {"UnusableRootTakesTheViewBox", "<svg:page/>", "width=\"0\" height=\"-1\"", "0 0 1000 1000",
            "1000.000000", "1000.000000", {}},
        PageSizeCase {
            "NoUsableHeightAnywhere", "<svg:page/>", "", "0 0 1280 auto", "1280.000000", "800.000000", {"svg:svg"}},
        PageSizeCase {"NoUsableSizeAtAll", iwbPage(kRect, "0", "0"), "", "0 0 0 0", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes before and after the rule, as text, because the reader keeps them as text.
struct SizeCase {
    const char* width;
    const char* height;
    const char* expectedWidth;
    const char* expectedHeight;
};

class PageSizeRuleTest : public ::testing::TestWithParam<SizeCase> {};

// The width is raised to at least half the height: 600 by 1300 becomes 650 by 1300, and 800 by
// 3000 becomes 1500 by 3000. A very flat page gains height instead, from 100 by 20 to 100 by 28.
// Zero stays zero, so the rule does not make an unusable size usable.
TEST_P(PageSizeRuleTest, WidensPages)
{
    // The rule works on these two members alone, so the reader needs no document behind it.
    CCFFDocumentReader document;
    document.m_width = GetParam().width;
    document.m_height = GetParam().height;
    document.setupPageSize();
    EXPECT_EQ(document.m_width, GetParam().expectedWidth);
    EXPECT_EQ(document.m_height, GetParam().expectedHeight);
}

// No tools object is installed here, so the display height is unknown: tall pages keep their height.
INSTANTIATE_TEST_SUITE_P(Sizes, PageSizeRuleTest,
    ::testing::Values(SizeCase {"1280", "800", "1280.000000", "800.000000"},
        SizeCase {"100", "20", "100.000000", "28.000000"}, SizeCase {"600", "1300", "650.000000", "1300.000000"},
        SizeCase {"1000", "1000", "1000.000000", "1000.000000"}, SizeCase {"800", "3000", "1500.000000", "3000.000000"},
        SizeCase {"0", "0", "0.000000", "0.000000"}),
    [](const auto& info) { return testkit::caseName(info.index, info.param.width, info.param.height); });

TEST_F(DocumentReaderTest, EveryNodeOfThePageSetIsAPageButText)
{
    auto document = convert(iwbDocument("\n  " + iwbPage("") + "\n  <!-- note -->\n"));
    // The page and the comment each give a page, while the line breaks around them give none. A
    // page set that holds nothing but a comment is therefore still a document with one page.
    EXPECT_EQ(document->m_pageList.size(), 2u);
    EXPECT_EQ(convert(iwbDocument("<!-- only a note -->"))->m_pageList.size(), 1u);
}

TEST_F(DocumentReaderTest, APageSetWithoutPagesIsNoDocument)
{
    // Blank text counts as little as no text at all, so both leave the page set without a page.
    for (const std::string& pages : {std::string(), std::string("\n  \n")}) {
        try {
            read(iwbDocument(pages));
            FAIL() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "no page error");
        }
    }
}

TEST_F(DocumentReaderTest, RecordsOfBothSpellingsApplyWhereverTheyStand)
{
    for (const Spelling spelling : {Spelling::plain, Spelling::prefixed}) {
        const std::string records = elementRecord(spelling, "ref=\"bg\" background=\"true\"") +
            groupRecord(spelling, {"a", "b"}) + "<other ref=\"a\"/>";
        // Read without converting first, so that the collected records can be counted; the
        // unrelated element between them must not be taken for a record.
        auto read1 = read(iwbDocument(iwbPage("<svg:rect id=\"bg\" width=\"10\" height=\"10\" fill=\"#102030\"/>"
                                              "<svg:line id=\"a\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
                                              "<svg:line id=\"b\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"),
            records));
        auto* document = dynamic_cast<CCFFDocumentReader*>(read1.get());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->m_elements.size(), 1u);
        EXPECT_EQ(document->m_groups.size(), 1u);
        ASSERT_TRUE(document->convertToNative());
        const auto& page = *document->m_pageList[0];
        // The background rectangle's fill becomes the page's colour with an opaque alpha in front:
        // "#102030" gives "#ff102030".
        EXPECT_EQ(page.m_attrMap.at("bg-color"), "#ff102030");
        // The rectangle and one group: the two lines have moved into the group. The rectangle
        // keeps its place in the list but has no element name after the conversion.
        ASSERT_EQ(page.m_shapeList.size(), 2u);
        EXPECT_EQ(page.m_shapeList[0]->m_elementName, "");
        EXPECT_EQ(page.m_shapeList[1]->m_elementName, "zam:g");
        EXPECT_EQ(page.m_shapeList[1]->m_attrMap.at("transform"), "rotate(0.000000)");
    }
}

TEST_F(DocumentReaderTest, GroupsStandAtTheirFirstMemberAcrossPages)
{
    const std::string line = "x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"";
    // Element "a" is listed by two groups and belongs to the first. The group that lists only an
    // unknown id must not appear on any page.
    const std::string records = groupRecord(Spelling::plain, {"b", "a", "c"}) + groupRecord(Spelling::plain, {"a"}) +
        groupRecord(Spelling::plain, {"nobody"}) + "<group><group><element ref=\"n\"/></group></group>";
    auto document = convert(iwbDocument(iwbPage("<svg:line id=\"x\" " + line + "/><svg:line id=\"a\" " + line +
                                            "/><svg:line id=\"n\" " + line + "/><svg:line id=\"b\" " + line + "/>") +
            iwbPage("<svg:line id=\"c\" " + line + "/>"),
        records));
    const auto& first = *document->m_pageList[0];
    // Of x, a, n, b the page keeps x, the group in the place of a, and n. The order "b, a, c" in
    // the record decides neither the group's place nor its members' order.
    ASSERT_EQ(first.m_shapeList.size(), 3u);
    EXPECT_EQ(first.m_shapeList[0]->m_elementName, "zam:line"); // x
    auto* group = dynamic_cast<CCFFGroupReader*>(first.m_shapeList[1].get());
    ASSERT_NE(group, nullptr);
    // Members in reading order: a, b, then c from the second page.
    ASSERT_EQ(group->m_shapeList.size(), 3u);
    EXPECT_EQ(first.m_shapeList[2]->m_elementName, "zam:line"); // n: the nested group is not read
    // Its only element moved to the group on the first page; the page itself stays, empty.
    EXPECT_TRUE(document->m_pageList[1]->m_shapeList.empty());
}

TEST_F(DocumentReaderTest, FirstMatchingElementRecordIsAttached)
{
    // The first record without "ref" describes every element without "id".
    auto document = convert(iwbDocument(iwbPage("<svg:line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
                                                "<svg:line id=\"l\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"),
        elementRecord(Spelling::plain, "stroke-lineshape-start=\"arrow\"") +
            elementRecord(Spelling::plain, "ref=\"l\" stroke-lineshape-end=\"dot\"") +
            elementRecord(Spelling::prefixed, "ref=\"l\" stroke-lineshape-end=\"no\"")));
    // The line without an id takes the record without "ref". The line "l" does not inherit from
    // that record, and of its own two it takes the earlier, "dot", not the later "no".
    EXPECT_EQ(shape(*document, 0, 0).m_attrMap.at("stroke-lineshape-start"), "arrow");
    EXPECT_EQ(shape(*document, 0, 1).m_attrMap.count("stroke-lineshape-start"), 0U);
    EXPECT_EQ(shape(*document, 0, 1).m_attrMap.at("stroke-lineshape-end"), "dot");
}

// A document of a few thousand elements of every kind that looks its records up (lines, polylines, rectangles,
// links keyed by their text area, pictures, videos), each described by its own record and gathered in groups of
// five; some ids have a second record or a second group, which must lose to the first, some have neither.
TEST_F(DocumentReaderTest, EveryElementOfALargeDocumentFindsItsRecordAndItsGroup)
{
    constexpr int kElements = 3000;
    constexpr int kPerPage = 1000;
    constexpr int kGroupSize = 5;
    const auto id = [](int index) { return "e" + std::to_string(index); };
    // The id a group lists: a link is listed by its text area's.
    const auto key = [&](int index) { return index % 6 == 3 ? "t" + std::to_string(index) : id(index); };
    // These elements (7, 20, 33 and so on) get no first record and are listed in no group.
    const auto alone = [](int index) { return index % 13 == 7; };
    std::string pages;
    std::string records;
    for (int index = 0; index < kElements; ++index) {
        if (index % kPerPage == 0) {
            // Only the first page has a size. Every later start also closes the page before it,
            // and the last page is closed after the loop.
            pages += index == 0 ? "<svg:page width=\"1280\" height=\"800\">" : "</svg:page><svg:page>";
        }
        const std::string at = " id=\"" + id(index) + "\" ";
        switch (index % 6) {
        case 0: pages += "<svg:line" + at + "x1=\"0\" y1=\"0\" x2=\"9\" y2=\"9\"/>"; break;
        case 1: pages += "<svg:polyline" + at + "points=\"0,0 5,5 9,0\"/>"; break;
        case 2: pages += "<svg:rect" + at + "x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>"; break;
        // The link has two ids: its record refers to the link's own, such as "e3", while its group
        // lists that of the text area inside, "t3".
        case 3:
            pages += "<svg:a" + at + "xlink:href=\"http://example.org/\"><svg:textarea id=\"" + key(index) +
                "\" x=\"1\" y=\"1\" width=\"50\" height=\"20\"><svg:tspan>link</svg:tspan></svg:textarea></svg:a>";
            break;
        case 4:
            pages += "<svg:image" + at + "xlink:href=\"images/p.png\" x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>";
            break;
        default:
            pages +=
                "<svg:video" + at + "xlink:href=\"http://example.org/v\" x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>";
        }
        if (!alone(index)) {
            records += elementRecord(Spelling::prefixed, "ref=\"" + id(index) + "\" which=\"first\"");
        }
    }
    pages += "</svg:page>";
    // Later records and groups of the same ids.
    std::vector<std::vector<std::string>> groups;
    // Each run of five becomes one group without its lone members: 5 to 9 gives e5, e6, e8 and t9,
    // as 7 stands alone.
    for (int first = 0; first < kElements; first += kGroupSize) {
        std::vector<std::string>& members = groups.emplace_back();
        for (int index = first; index < first + kGroupSize; ++index) {
            if (!alone(index)) {
                members.push_back(key(index));
            }
        }
    }
    std::string laterRecords;
    std::vector<std::string> laterGroup;
    // Every seventh element gets a second record and a place in one more group. Lone elements stay
    // out of that group, so 7 gets just the second record and still no group.
    for (int index = 0; index < kElements; index += 7) {
        laterRecords += elementRecord(Spelling::plain, "ref=\"" + id(index) + "\" which=\"second\"");
        if (!alone(index)) {
            laterGroup.push_back(key(index));
        }
    }
    std::string groupRecords;
    for (const auto& members : groups) {
        groupRecords += groupRecord(Spelling::prefixed, members);
    }
    // The order matters, because the first match wins: the later records and the later group have
    // to follow all the first ones for the test to show that they lose.
    auto read1 =
        read(iwbDocument(pages, records + groupRecords + laterRecords + groupRecord(Spelling::plain, laterGroup)));
    auto* document = dynamic_cast<CCFFDocumentReader*>(read1.get());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->m_pageList.size(), static_cast<std::size_t>(kElements / kPerPage));

    // Where each element was placed (its group's first listed id, or none) and the record it found.
    std::map<std::string, std::string> groupOf;
    std::map<std::string, std::string> recordOf;
    std::size_t placed = 0;
    // The assertion in here leaves only this lambda, not the test; an element skipped that way is
    // also missing from the count checked below.
    const auto note = [&](const CXMLShape& shape, const std::string& group) {
        const auto* reader = dynamic_cast<const CCFFShapeReader*>(&shape);
        ASSERT_NE(reader, nullptr);
        const std::string elementId = std::string(reader->m_parsedAttrs.get("id"));
        ++placed;
        groupOf[elementId] = group;
        recordOf[elementId] = reader->m_element ? reader->m_element->getAttr("which") : "none";
    };
    for (const auto& page : document->m_pageList) {
        for (const auto& shape : page->m_shapeList) {
            if (const auto* group = dynamic_cast<const CCFFGroupReader*>(shape.get())) {
                for (const auto& member : group->m_shapeList) {
                    // A group is known by the first id its record lists, which is unique here
                    // because no id is listed first by two groups that find members.
                    note(*member, group->m_refs.front());
                }
            } else {
                note(*shape, "none");
            }
        }
    }
    // The maps alone would hide an element placed twice, since the second entry overwrites the
    // first.
    EXPECT_EQ(placed, static_cast<std::size_t>(kElements));
    int missed = 0;
    for (int index = 0; index < kElements; ++index) {
        const int first = index - index % kGroupSize;
        std::string group = "none";
        // The expected name is the first member of the run that is not alone. For 20 to 24 that is
        // "t21": 20 stands alone and 21 is a link, listed by its text area. For a lone element the
        // loop does not run and "none" stays.
        for (int member = first; member < first + kGroupSize && !alone(index); ++member) {
            if (!alone(member)) {
                group = key(member);
                break;
            }
        }
        // A lone element has the later record if its index is a multiple of seven, as 7 and 98
        // are, and otherwise none.
        const std::string record = alone(index) ? (index % 7 == 0 ? "second" : "none") : "first";
        // Looking up an id that was never placed gives an empty text, which equals no expected
        // value and so counts as a miss.
        if (groupOf[id(index)] != group || recordOf[id(index)] != record) {
            ADD_FAILURE() << id(index) << ": group " << groupOf[id(index)] << " (expected " << group << "), record "
                          << recordOf[id(index)] << " (expected " << record << ")";
            // Ten reports are enough to see a pattern; a broken lookup could otherwise print
            // thousands.
            if (++missed == 10) {
                break;
            }
        }
    }
}

TEST_F(DocumentReaderTest, BackgroundRectangleWidensPagesWithoutSize)
{
    const std::string records = elementRecord(Spelling::plain, "ref=\"r\" background=\"true\"");
    // The page has no size, so the rectangle's 1500 by 900 counts as one and beats the view box of
    // 100 by 100.
    auto unsized = convert(
        iwbDocument("<svg:page><svg:rect id=\"r\" width=\"1500\" height=\"900\"/></svg:page>", records, "0 0 100 100"));
    EXPECT_EQ(unsized->m_attrMap.at("width"), "1500.000000");
    EXPECT_EQ(unsized->m_attrMap.at("height"), "900.000000");
    auto sized =
        convert(iwbDocument(iwbPage("<svg:rect id=\"r\" width=\"1500\" height=\"900\"/>", "640", "480"), records));
    // A page with a usable size keeps it, even though the background rectangle is larger in both
    // directions.
    EXPECT_EQ(sized->m_attrMap.at("width"), "640.000000");
    EXPECT_EQ(sized->m_attrMap.at("height"), "480.000000");
}

TEST_F(DocumentReaderTest, AFailingElementEndsTheImport)
{
    // The line lacks "x1". The element is not skipped and no default is put in its place: the
    // whole conversion throws.
    EXPECT_THROW(convert(iwbDocument(iwbPage("<svg:line y1=\"0\" x2=\"1\" y2=\"1\"/>"))), std::runtime_error);
}

} // namespace
