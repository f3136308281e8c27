/*
 * Runs the writer tree on reader documents built by hand and checks the generated page trees
 * together with the file requests left in the converter's queues. The tests cover limits on pages,
 * elements and pictures, the numbering of ids, the naming of pictures, the splitting of long
 * strokes and the placing of group members. In each generated page the background comes first, so
 * drawn items start at index 1 and counts are one higher than the number of items. The geometry
 * test applies the written matrices to points and compares them with rotations worked out
 * independently.
 */
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DZV2TestSupport.h"
#include "conversion/dzv2/CDZV2DocumentWriter.h"
#include "conversion/dzv2/CDZV2PolyLineWriter.h"
#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/engine/CBGImageCreators.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/testkit/TestFiles.h"

namespace {

using namespace dzv2test;
using testkit::writeFile;

class DZV2PageWritersTest : public ::testing::Test {
protected:
    DZV2PageWritersTest()
    {
        OXMSetLoggingEnabled(false);
        // Picture references such as "./images/a.png" are looked up below this folder; the tests
        // that need pictures write them there first.
        converter.setWriteSrcPath(folder.path() / "native");
    }

    std::unique_ptr<CXMLDocument> write(CXMLDocument& reader)
    {
        // The factory is installed for this call alone. The returned writer document is examined
        // after the factory is gone, and the queued requests remain in the fixture's converter.
        WriterRun run(&converter);
        return run.write(reader);
    }

    testkit::TempFolder folder {"dzv2-writers"};
    QueueConverter converter;
};

std::vector<std::shared_ptr<CXMLShape>> rectangles(int count)
{
    std::vector<std::shared_ptr<CXMLShape>> items;
    for (int i = 0; i < count; ++i) {
        // Places a hundred in a row, one unit apart: number 250 stands at x 50, y 2. The
        // rectangles overlap, which does not matter because only their count is checked.
        items.push_back(rectangleShape(i % 100, i / 100, 10, 10));
    }
    return items;
}

std::string text(int i)
{
    // Pads the number to five digits, so 34 gives "item00034". The number may have at most five
    // digits, because the unsigned subtraction would wrap round for a longer one.
    return "item" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i);
}

TEST_F(DZV2PageWritersTest, OnlyTheFirstTwentyPagesAreWrittenEachWithItsOwnIds)
{
    std::vector<std::shared_ptr<CXMLPage>> pages;
    for (int i = 0; i < 25; ++i) {
        pages.push_back(page({rectangleShape(0, 0, 10, 10), rectangleShape(20, 0, 10, 10)}));
    }
    auto reader = document(pages);
    auto writer = write(*reader);

    const auto written = pageElements(*writer);
    ASSERT_EQ(written.size(), 20U);
    for (const auto& items : written) {
        // The background and the two rectangles. Numbering starts again on each page, otherwise
        // the second page would begin with item00003.
        ASSERT_EQ(items.size(), 3U);
        EXPECT_EQ(items[0]["id"], "background00001");
        EXPECT_EQ(items[1]["id"], "item00001");
        EXPECT_EQ(items[2]["id"], "item00002");
    }
    // The writer keeps page objects beyond the limit too: index 20 is the twenty-first page, which
    // exists but has neither a file name nor a tree in the output.
    auto* page21 = dynamic_cast<CDZV2PageWriter*>(writer->m_pageList[20].get());
    ASSERT_NE(page21, nullptr);
    EXPECT_TRUE(page21->pageName.empty());
    EXPECT_EQ(dynamic_cast<CDZV2PageWriter*>(writer->m_pageList[19].get())->pageName, "page_020.svg");
    // Two file requests per written page: the white picture and the background-id text.
    EXPECT_EQ(converter.creators().size(), 40U);
}

TEST_F(DZV2PageWritersTest, EveryPageHoldsAtMostTwoThousandTwoHundredFiftyElements)
{
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<CXMLShape>> items;
        std::size_t written;
        std::string lastId;
    };
    // Texts take up no room: 2250 rectangles with 100 texts among them are all written, a 2251st is not.
    std::vector<std::shared_ptr<CXMLShape>> withTexts;
    // A text follows the rectangles 0, 22, 44 and so on up to 2178, which makes 100. The rectangle
    // with index 2250 is the 2251st and the last item in the list, so it is the one left out.
    for (int i = 0; i < 2251; ++i) {
        withTexts.push_back(rectangleShape(i % 100, i / 100, 10, 10));
        if (i % 22 == 0 && i < 2200) {
            withTexts.push_back(shape("zam:text", {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}}));
        }
    }
    std::vector<Case> cases;
    cases.push_back({"2300 rectangles", rectangles(2300), 2250, text(2250)});
    cases.push_back({"texts in between", withTexts, 2250, text(2250)});
    for (auto& c : cases) {
        auto reader = document({page(c.items)});
        auto writer = write(*reader);
        const auto written = pageElements(*writer).at(0);
        // The background comes on top of the limit: 2250 items give 2251 elements, and the last id
        // is item02250.
        ASSERT_EQ(written.size(), c.written + 1) << c.name;
        EXPECT_EQ(written.back()["id"], c.lastId) << c.name;
        // The writers after the limit are not converted at all.
        EXPECT_TRUE(writer->m_pageList[0]->m_shapeList.back()->m_attrMap.empty()) << c.name;
    }
}

TEST_F(DZV2PageWritersTest, ElementsWithoutAFormLeaveNoElementAndKeepTheNumbering)
{
    auto reader = document({page({
        rectangleShape(0, 0, 10, 10),
        shape("zam:link", {{"link", "/tmp/x"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}}),
        shape("zam:video", {{"link", "/tmp/y"}}),
        shape("zam:unknown", {}),
        shape("zam:text", {{"x", "10"}, {"y", "20"}, {"width", "100"}, {"height", "40"}}),
        group({}, {}),
        shape(
            "zam:image", {{"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}, {"image", "./images/missing.png"}}),
        rectangleShape(20, 0, 10, 10, "rotate(0)"),
    })});
    auto writer = write(*reader);
    const auto written = pageElements(*writer).at(0);
    // The background and the two rectangles. The link, the video, the unknown shape, the text, the
    // empty group and the missing picture leave nothing in the tree.
    ASSERT_EQ(written.size(), 3U);
    EXPECT_EQ(written[1]["id"], "item00001");
    // The refused picture used up item00002.
    EXPECT_EQ(written[2]["id"], "item00003");

    auto* writerPage = dynamic_cast<CDZV2PageWriter*>(writer->m_pageList[0].get());
    // The background, the group, the text and the refused picture are not counted.
    EXPECT_EQ(writerPage->elementCount, 2);
    // The text keeps its box and gets the matrix of angle 0 about its centre.
    const auto& textWriter = writerPage->m_shapeList[2];
    // Index 0 is the background and index 1 the first rectangle, so the text at index 2 shows that
    // the link, the video and the unknown shape before it left no writer in the list.
    EXPECT_EQ(textWriter->m_attrMap.at("width"), "100");
    EXPECT_EQ(textWriter->m_attrMap.at("transform"), "matrix(1,0,0,1,0,0)");
}

TEST_F(DZV2PageWritersTest, PageRootAndBackground)
{
    auto reader = document({page({}), page({})});
    // A width with a fraction shows where rounding takes place: the page root and the background
    // element get 1281, while the request for the picture keeps the text "1280.5".
    reader->m_attrMap["width"] = "1280.5";
    reader->m_attrMap["screen"] = "2";
    auto writer = write(*reader);
    const auto pages = pageTrees(*writer);
    ASSERT_EQ(pages.size(), 2U);
    // Collected into a list of pairs so that the order of the attributes is compared as well as
    // their values.
    std::vector<std::pair<std::string, std::string>> root;
    for (const auto& [name, value] : pages[1].get_child("<xmlattr>")) {
        root.emplace_back(name, value.data());
    }
    EXPECT_EQ(root,
        (std::vector<std::pair<std::string, std::string>> {{"xmlns", "http://www.w3.org/2000/svg"},
            {"xmlns:xlink", "http://www.w3.org/1999/xlink"}, {"width", "1281pt"}, {"height", "800pt"},
            {"viewBox", "0 0 1281 800"}, {"version", "1.2"}}));
    EXPECT_EQ(elements(pages[1]),
        (std::vector<Element> {{"image",
            {{"id", "background00001"}, {"x", "0"}, {"y", "0"}, {"width", "1281"}, {"height", "800"},
                {"xlink:href", "page_002.svg_BG_Image.png"}, {"transform", "matrix(1,0,0,1,0,0)"}}}}));

    ASSERT_EQ(converter.creators().size(), 4U);
    // Each page queues its picture and then its id text, so entries 2 and 3 belong to the second
    // page.
    auto* picture = dynamic_cast<CBGPatternImageCreator*>(converter.creators()[2].get());
    auto* idText = dynamic_cast<CBGIDTextfileCreator*>(converter.creators()[3].get());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(idText, nullptr);
    EXPECT_EQ(picture->m_fileName, "page_002.svg_BG_Image.png");
    EXPECT_EQ(picture->m_params, (OXMAttrMap {{"imageWidth", "1280.5"}, {"imageHeight", "800.000000"}}));
    EXPECT_EQ(picture->m_screenCount, 2);
    EXPECT_EQ(picture->m_bgType, "white");
    EXPECT_EQ(idText->m_bgId, "BackgroundId:6");
    // The request reports to the background writer, the first shape of its own page. Both sides
    // are pointers to the delegate base, so the comparison holds whatever the layout of the writer
    // class.
    EXPECT_EQ(picture->m_delegate, dynamic_cast<CFileCreatorDelegate*>(writer->m_pageList[1]->m_shapeList[0].get()));

    // A document without pages is no error: the root is there and has no children. A missing width
    // does stop the run, with an exception and not with a false result.
    auto empty = document({});
    EXPECT_TRUE(write(*empty)->m_ptree.get_child("root").empty());
    auto noWidth = document({page({})});
    noWidth->m_attrMap.erase("width");
    EXPECT_THROW(write(*noWidth), std::invalid_argument);
}

// The pictures of one page in order, each a PNG of the given size under the given name.
struct Picture {
    std::string name;
    std::uint32_t width;
    std::uint32_t height;
};

TEST_F(DZV2PageWritersTest, PicturesAreLimitedPerPageAndPerDocument)
{
    struct Case {
        std::string name;
        std::vector<std::vector<Picture>> pages;
        std::vector<std::size_t> writtenPerPage;
    };
    // One more than a page takes, and so small that the pixel totals play no part; the case below
    // expects 20.
    std::vector<Picture> small;
    for (int i = 1; i <= 21; ++i) {
        small.push_back({"p" + std::to_string(i) + ".png", 10, 10});
    }
    // One such picture has 1920 x 1080 = 2073600 pixels, so the forty of twenty pages make
    // 82944000.
    const Picture fullHd {"hd.png", 1920, 1080};
    std::vector<std::vector<Picture>> documentLimit;
    // Twenty pages of two full-HD pictures reach 82944000 pixels; one more pixel on the next page is over.
    for (int i = 0; i < 19; ++i) {
        documentLimit.push_back({fullHd, fullHd});
    }
    documentLimit.push_back({fullHd, {"hd2.png", 1920, 1080}});
    auto overDocumentLimit = documentLimit;
    // One more row adds 1920 pixels and brings the sum to 82945920. Only this last picture is
    // refused, so the last page keeps one and the others two.
    overDocumentLimit.back().back() = {"hd3.png", 1920, 1081};
    std::vector<std::size_t> overCounts(20, 2);
    overCounts.back() = 1;
    // Two full-HD pictures, 4147200 pixels, still fit on a page, while a single one of 4200000
    // does not. The small picture after a refused one is refused too, yet the same picture passes
    // on the next page, so the page total starts afresh there. A header cut short or a width of
    // zero refuses that picture without blocking the next.
    const std::vector<Case> cases = {
        {"21 small pictures", {small}, {20}},
        // The page's pixel total keeps the refused share, so later pictures of the page are refused too.
        {"4200000 pixels", {{{"big.png", 2000, 2100}, {"p1.png", 10, 10}}, {{"p1.png", 10, 10}}}, {0, 1}},
        {"three full-HD pictures", {{fullHd, fullHd, fullHd, {"p1.png", 1, 1}}}, {2}},
        {"unreadable picture", {{{"short.png", 0, 0}, {"zero.png", 0, 10}, {"p1.png", 10, 10}}}, {1}},
        {"document limit", documentLimit, std::vector<std::size_t>(20, 2)},
        {"over the document limit", overDocumentLimit, overCounts},
    };
    for (const auto& c : cases) {
        // A queue of its own for each case, since copies left over from an earlier case would
        // spoil the count below.
        QueueConverter queue;
        queue.setWriteSrcPath(folder.path() / "native");
        std::vector<std::shared_ptr<CXMLPage>> pages;
        for (const auto& pictures : c.pages) {
            std::vector<std::shared_ptr<CXMLShape>> items;
            for (const auto& [name, width, height] : pictures) {
                // Written again for every case before its run, because the same name stands for
                // different sizes: p1.png is 10 by 10 in one case and 1 by 1 in another. The short
                // file ends inside the PNG signature.
                writeFile(folder.path() / "native/images" / name,
                    name == "short.png" ? std::string("\x89PNG") : pngHeader(width, height));
                items.push_back(shape("zam:image",
                    {{"x", "0"}, {"y", "0"}, {"width", std::to_string(width)}, {"height", std::to_string(height)},
                        {"image", "./images/" + name}}));
            }
            pages.push_back(page(items));
        }
        auto reader = document(pages);
        WriterRun run(&queue);
        auto writer = run.write(*reader);
        const auto written = pageElements(*writer);
        std::size_t total = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            // Taking away the background leaves the number of pictures written on the page.
            EXPECT_EQ(written[i].size() - 1, c.writtenPerPage.at(i)) << c.name << " page " << i + 1;
            total += written[i].size() - 1;
        }
        // Only the written pictures are copied into the package; every name is taken all the same.
        EXPECT_EQ(queue.copies().size(), total) << c.name;
        std::size_t pictures = 0;
        for (const auto& p : c.pages) {
            pictures += p.size();
        }
        EXPECT_EQ(dynamic_cast<CDZV2DocumentWriter&>(*writer).imagePathList.size(), pictures) << c.name;
    }
}

TEST_F(DZV2PageWritersTest, RenamedPicturesNeverOverwriteEarlierOnes)
{
    for (const char* name : {"graphicimage_1.png", "graphicimage_2.png", "nodigits.png", "photo_007.png"}) {
        writeFile(folder.path() / "native/images" / name, pngHeader(10, 10));
    }
    auto image = [](const std::string& name) {
        return shape(
            "zam:image", {{"x", "0"}, {"y", "0"}, {"width", "10"}, {"height", "10"}, {"image", "./images/" + name}});
    };
    // The repeats show three ways of making a new name. A number already taken is raised until the
    // name is free, a name without digits gives way to "1.png", and photo_007 becomes photo_008
    // with its zeros kept.
    auto reader = document({page({image("graphicimage_2.png"), image("graphicimage_1.png"), image("graphicimage_1.png"),
        image("nodigits.png"), image("nodigits.png"), image("photo_007.png"), image("photo_007.png")})});
    auto writer = write(*reader);
    const auto& names = dynamic_cast<CDZV2DocumentWriter&>(*writer).imagePathList;
    // The third picture follows the last name used (graphicimage_1) with 2, which the first one holds.
    EXPECT_EQ(names,
        (std::vector<std::string> {"graphicimage_2.png", "graphicimage_1.png", "graphicimage_3.png", "nodigits.png",
            "1.png", "photo_007.png", "photo_008.png"}));
    std::vector<std::string> destinations;
    for (const auto& [source, destination] : converter.copies()) {
        destinations.push_back(destination);
    }
    // No picture is refused here, so the copies match the list of names one for one and in the
    // same order.
    EXPECT_EQ(destinations, names);
}

TEST_F(DZV2PageWritersTest, ReferencesOutsideTheNativeFolderAreNeverRead)
{
    // The file exists and has a readable header, so a refusal can come only from where it lies.
    // One reference climbs out with "..", the other gives the full path.
    writeFile(folder.path() / "outside.png", pngHeader(10, 10));
    auto reader = document({page(
        {shape("zam:image", {{"x", "0"}, {"y", "0"}, {"width", "10"}, {"height", "10"}, {"image", "./../outside.png"}}),
            shape("zam:image",
                {{"x", "0"}, {"y", "0"}, {"width", "10"}, {"height", "10"},
                    {"image", (folder.path() / "outside.png").string()}})})});
    auto writer = write(*reader);
    // Just the background is left: neither reference became an element, and nothing was queued for
    // copying.
    EXPECT_EQ(pageElements(*writer).at(0).size(), 1U);
    EXPECT_TRUE(converter.copies().empty());
}

std::size_t pointCount(const std::string& points)
{
    std::size_t count = 0;
    for (const auto& piece : splitWithSeparator(points, " ")) {
        // Empty pieces, as a trailing or doubled space would produce, are not points and are not
        // counted.
        count += piece.empty() ? 0 : 1;
    }
    return count;
}

TEST_F(DZV2PageWritersTest, LongStrokesAreWrittenInPiecesInTheirPlace)
{
    // The same stroke stands once on the page and once in a turned group, so both ways have to
    // split it alike.
    const OXMAttrMap stroke {{"points", spiral(80)}, {"stroke", "#FF000000"}, {"stroke-width", "100"}};
    auto reader = document({page({rectangleShape(0, 0, 10, 10), shape("zam:polyline", stroke),
        group({{"transform", "rotate(90.000000)"}}, {shape("zam:polyline", stroke)}), rectangleShape(20, 0, 10, 10)})});
    auto writer = write(*reader);
    const auto written = pageElements(*writer).at(0);
    std::vector<std::string> names;
    std::vector<std::size_t> counts;
    for (std::size_t i = 1; i < written.size(); ++i) {
        names.push_back(written[i].name);
        // The pieces take ids of their own in sequence. With the background at index 0, the
        // position of an element equals its number, from item00001 up to item00008.
        EXPECT_EQ(written[i]["id"], text(static_cast<int>(i)));
        if (written[i].name == "polyline") {
            counts.push_back(pointCount(written[i]["points"]));
        }
    }
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "rect", "polyline", "polyline", "polyline", "polyline", "polyline", "polyline", "rect"}));
    // The pieces add up to 82 for 80 points, because the two points where pieces join are written
    // twice.
    EXPECT_EQ(counts, (std::vector<std::size_t> {34, 34, 14, 34, 34, 14}));
    // Pieces join: the last point of a piece is the first of the next.
    const auto first = splitWithSeparator(written[2]["points"], " ");
    const auto second = splitWithSeparator(written[3]["points"], " ");
    // Indices 2 and 3 are the first two pieces of the stroke outside the group; 5 and 6, used
    // below, are the first two of the grouped one. Without the shared point the drawn line would
    // show a gap.
    EXPECT_EQ(first.back(), second.front());
    // The grouped pieces stand on the page before the group and turn with it, all three alike.
    const auto& items = writer->m_pageList[0]->m_shapeList;
    // The group is still second from the end, just before the last rectangle, so its pieces were
    // inserted ahead of it and the order of drawing is kept.
    EXPECT_EQ(items[items.size() - 2]->m_elementName, "g");
    EXPECT_EQ(written[5]["transform"], written[6]["transform"]);
    EXPECT_NE(written[2]["transform"], written[5]["transform"]);
}

struct Point {
    double x;
    double y;
};

// Rotates about a centre in page coordinates, where y grows downwards, so a positive angle turns
// clockwise on the page: (10,0) turned by 90 degrees about (0,0) goes to (0,10).
Point turn(Point p, double degrees, Point centre)
{
    const double a = degrees * 3.141592653589793 / 180.0;
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    return {centre.x + dx * std::cos(a) - dy * std::sin(a), centre.y + dx * std::sin(a) + dy * std::cos(a)};
}

// Where an SVG element's transform draws a point of the element.
Point draw(const std::string& transform, Point p)
{
    const auto open = transform.find('(');
    // Taking 2 off the length drops both brackets: "matrix(1,0,0,1,0,0)" has 19 characters with
    // the bracket at 6, which leaves the 11 characters between them.
    const auto values = splitWithSeparator(transform.substr(open + 1, transform.size() - open - 2), ",");
    std::array<double, 6> m {};
    for (std::size_t i = 0; i < 6; ++i) {
        m[i] = OXMReadNumberStrict(values.at(i));
    }
    // SVG lists the matrix by columns, so x uses values 0, 2 and 4 and y uses 1, 3 and 5; the last
    // two are the shift.
    return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

std::vector<Point> corners(double x, double y, double width, double height)
{
    // The order of the corners matters: native and drawn rectangles both use it, so corner k is
    // compared with the same corner k.
    return {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
}

TEST_F(DZV2PageWritersTest, GroupMembersDrawWhereTheRotatedGroupDrewThem)
{
    // Native members with their own rotation about their own centre.
    struct Member {
        std::vector<Point> points;
        double ownAngle;
        Point ownCentre;
    };
    // In the order of the group's members. The ellipse is represented by its right and bottom
    // ends: the box 20,31 with size 20 by 10 has its centre at 30,36, which gives 40,36 and 30,41.
    // The last entry belongs to the inner group, whose angle of 0 adds no turn.
    const std::vector<Member> native = {
        {corners(0, 0, 20, 10), 0, {10, 5}},
        {corners(40, 0, 20, 10), 90, {50, 5}},
        {{{0, 20}, {60, 20}}, 0, {30, 20}},
        {{{40, 36}, {30, 41}}, 0, {30, 36}},
        {corners(10, 30, 10, 10), 0, {15, 35}},
    };
    auto ellipse = rectangle(20, 31, 20, 10, "none");
    ellipse.erase("rectangle-type");
    auto reader = document({page({group({{"transform", "rotate(90.000000)"}},
        {rectangleShape(0, 0, 20, 10), rectangleShape(40, 0, 20, 10, "rotate(90.000000)"),
            shape("zam:line",
                {{"x1", "0"}, {"y1", "20"}, {"x2", "60"}, {"y2", "20"}, {"stroke", "#FF000000"},
                    {"stroke-width", "2"}}),
            shape("zam:ellipse", ellipse), group({{"transform", "rotate(0)"}}, {rectangleShape(10, 30, 10, 10)})})})});
    auto writer = write(*reader);
    const auto written = pageElements(*writer).at(0);
    ASSERT_EQ(written.size(), 6U);

    // The group turns about the centre of the upright box around its turned members: x 0..60, y -5..41.
    const Point groupCentre {30, 18};
    auto number = [](const Element& e, const char* name) { return OXMReadNumberStrict(e[name]); };
    std::vector<std::vector<Point>> drawn;
    for (std::size_t i = 1; i < written.size(); ++i) {
        const Element& e = written[i];
        std::vector<Point> points;
        if (e.name == "rect") {
            points = corners(number(e, "x"), number(e, "y"), number(e, "width"), number(e, "height"));
        } else if (e.name == "line") {
            points = {{number(e, "x1"), number(e, "y1")}, {number(e, "x2"), number(e, "y2")}};
        } else {
            // The same two ends as in the native list, right first and then bottom, rebuilt from
            // the centre and the radii.
            points = {{number(e, "cx") + number(e, "rx"), number(e, "cy")},
                {number(e, "cx"), number(e, "cy") + number(e, "ry")}};
        }
        for (auto& p : points) {
            p = draw(e["transform"], p);
        }
        drawn.push_back(points);
    }
    ASSERT_EQ(drawn.size(), native.size());
    for (std::size_t i = 0; i < native.size(); ++i) {
        for (std::size_t k = 0; k < native[i].points.size(); ++k) {
            // The member's own rotation comes first and the group's second; the other order would
            // need a different centre. The corner 40,0 of the turned rectangle goes to 55,-5 about
            // its own centre and then to 53,43 about the group's.
            const Point expected =
                turn(turn(native[i].points[k], native[i].ownAngle, native[i].ownCentre), 90, groupCentre);
            // The small tolerance allows for the rounding of the numbers in the written attributes
            // and matrices.
            EXPECT_NEAR(drawn[i][k].x, expected.x, 1e-4) << written[i + 1].name << " point " << k;
            EXPECT_NEAR(drawn[i][k].y, expected.y, 1e-4) << written[i + 1].name << " point " << k;
        }
    }
}

} // namespace
