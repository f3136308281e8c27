// The direct IWB export of the IWB converter: a native tree into the pieces of an IWB document.

#include <set>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/testkit/Golden.h"

namespace {

using namespace legacytest;

// Two pages: the first with a background picture (and a colour that the picture wins over) and one element
// of every kind, a refused picture, a text that its builder refuses and a group with a nested group; the
// second with a background colour only. The root's third child is no page.
const char* const kNative = R"xml(<zam version="1.0" width="1280" height="800" screen="1">
  <zam:page bg-image="./images/bg.png" bg-color="#ff123456">
    <zam:polyline points="10,20,30,40,50,60" stroke="#80FF0000" stroke-width="3" stroke-lineshape-start="arrow"
                  transform="rotate(30)" infinity="0"/>
    <zam:image x="1" y="2" width="30" height="40" image="./images/graphicimage_1.png" transform="rotate(0)"/>
    <zam:image x="1" y="2" width="30" height="40" image="../outside.png" transform="rotate(0)"/>
    <zam:line x1="0" y1="0" x2="100" y2="50" stroke="#ff0000ff" stroke-width="2" stroke-lineshape-start="a"
              stroke-lineshape-end="b" transform="rotate(0)"/>
    <zam:g>
      <zam:rectangle x="10" y="20" width="100" height="50" stroke="#ff000000" stroke-width="1" fill="none"
                     transform="rotate(0)"/>
      <zam:g>
        <zam:triangle x="10" y="20" width="100" height="50" triangle-type="upper" stroke="#ff000000"
                      stroke-width="1" fill="#ff00ff00" transform="rotate(0)"/>
      </zam:g>
      <zam:ellipse x="0" y="0" width="10" height="10" stroke="#ff000000" stroke-width="1" fill="none"
                   transform="rotate(0)"/>
      <zam:other/>
    </zam:g>
    <zam:text x="1" y="1" width="100" height="20" text="CDATA=Hello;fontSize=12|CDATA=\n|CDATA=World;textAlign=center"
              transform="rotate(0)"/>
    <zam:text x="1" y="1" height="20" text="CDATA=refused" transform="rotate(0)"/>
    <zam:link x="0" y="0" width="10" height="10" link="http://example.com/" text="CDATA=go" fill="#ff00ff00"
              transform="rotate(0)"/>
    <zam:video x="0" y="0" width="320" height="240" link="media/v.mp4" transform="rotate(0)"/>
  </zam:page>
  <zam:page bg-color="#ffABCDEF"/>
  <zam:thumbnail/>
</zam>)xml";

// The fixture gives each test its own native source folder and one converter that reads from it.
// An export splits its result: elements go into the tree the test passes in, background, line
// shape and group records gather in m_elementRecords and m_groupRecords, and copied files land
// under package(). A full check therefore looks at all three places.
class IwbDirectExport : public LegacyTest {
protected:
    // Two files named "outside.png" exist on purpose. Seen from native(), "../outside.png" is the
    // one in folder(); seen from native()/images it is the one in native(). Because both are
    // really there, a picture that is left out was refused for its path and not because the file
    // could not be found.
    IwbDirectExport()
    {
        testkit::writeFile(native() / "images" / "bg.png", "background");
        testkit::writeFile(native() / "images" / "graphicimage_1.png", "picture");
        testkit::writeFile(native() / "media" / "v.mp4", "movie");
        testkit::writeFile(native() / "outside.png", "outside the images");
        testkit::writeFile(folder() / "outside.png", "outside the native folder");
        m_converter.setWriteSrcPath(native());
    }

    fs::path native() const { return folder() / "native"; }
    fs::path package() const { return process1() / "data"; }

    // Exports the native document's pages; the IWB pieces with the records, as one tree.
    bool exportPages(const std::string& nativeText, pt::ptree& iwb)
    {
        // The steps follow the converter's own order: the root element fills the attributes of
        // "svg:svg", such as the viewbox, then the pages are built. The page step takes the whole
        // document and finds the root in it by itself, while the root step wants the "zam" child.
        const pt::ptree document = parseXML(nativeText);
        pt::ptree svg;
        m_converter.parserForElementZam(document.get_child("zam"), svg);
        pt::ptree pageSet;
        const bool result = m_converter.parserForElementZamPages(document, pageSet);
        // The page set is added whatever the result was, so a test that expects a failure can
        // still look at what was made.
        svg.add_child("svg:pageset", pageSet);
        iwb.add_child("svg:svg", svg);
        // The records are read only now because the converter collects them while it walks the
        // pages; before that both lists are empty. They become siblings of "svg:svg", which is
        // where an IWB document keeps its "iwb:element" and "iwb:group" entries.
        for (const auto& record : m_converter.m_elementRecords) {
            iwb.add_child("iwb:element", record);
        }
        for (const auto& record : m_converter.m_groupRecords) {
            iwb.add_child("iwb:group", record);
        }
        return result;
    }

    // Paths come back relative to package() and with forward slashes, so expectations read the
    // same on every platform, and the set makes the directory order irrelevant. Directories are
    // skipped, so an empty one goes unnoticed.
    std::set<std::string> packageFiles() const
    {
        std::set<std::string> files;
        // The recursive iterator throws on a folder that does not exist, and an export that copies
        // nothing may leave none behind. That case has to give an empty set.
        if (fs::exists(package())) {
            for (fs::recursive_directory_iterator it(package()), end; it != end; ++it) {
                if (!fs::is_directory(it->path())) {
                    files.insert(it->path().lexically_relative(package()).generic_string());
                }
            }
        }
        return files;
    }

    CCFFConverter m_converter;
};

// Besides the golden comparison of the whole tree, the test spells out the parts that are easiest
// to break: numbering, record order, group membership and copied files. The export must return
// true although one picture and one text are refused, so a refused element costs only itself.
TEST_F(IwbDirectExport, PagesElementsRecordsAndFilesOfADocument)
{
    pt::ptree iwb;
    ASSERT_TRUE(exportPages(kNative, iwb));
    pt::ptree document;
    document.add_child("iwb", iwb);
    EXPECT_TRUE(testkit::matchesGolden(xmlText(document), "legacy/iwb-export-expected.xml"));

    EXPECT_EQ(iwb.get<std::string>("svg:svg.<xmlattr>.viewbox"), "0 0 1280 800");
    std::vector<std::string> records;
    for (const auto& record : m_converter.m_elementRecords) {
        records.push_back(attributesOf(record));
    }
    EXPECT_EQ(records,
        std::vector<std::string>({"ref=annotation.1 stroke-lineshape-start=arrow highlight=true",
            "ref=annotation.4 stroke-lineshape-end=b stroke-lineshape-start=a",
            "ref=page0.svg_BG_Image.png background=true", "ref=page1.svg_BG_Rect background=true"}));
    // The nested group makes no record of its own, so two native groups end as one. Its three
    // entries match the three shapes found on both levels; the unknown "zam:other" adds nothing.
    ASSERT_EQ(m_converter.m_groupRecords.size(), 1U);
    EXPECT_EQ(m_converter.m_groupRecords[0].size(), 3U);

    // The background is stored under a name built from its page, while the other picture and the
    // video keep theirs. Neither "outside.png" may appear.
    EXPECT_EQ(packageFiles(),
        std::set<std::string>({"images/graphicimage_1.png", "images/page0.svg_BG_Image.png", "media/v.mp4"}));
    EXPECT_EQ(testkit::readFile(package() / "images" / "page0.svg_BG_Image.png"), "background");
    // The refused picture used up annotation.3; the refused text annotation.9.
    EXPECT_EQ(m_converter.getAnnotationIdentifier(), "annotation.13");
}

// The order of preference shows in the cases: a usable picture or a pattern type wins, otherwise
// the colour makes a rectangle of the full page size, and with no colour, or "none", the page has
// no background. An unusable picture never fails the page. The colour loses its alpha part on the
// way, so "#ff102030" is written as "#102030".
TEST_F(IwbDirectExport, BackgroundsFallBackToTheColourOrToNone)
{
    struct Case {
        const char* page;
        const char* background;
    };
    for (const Case& c : {Case {R"~(<zam:page bg-image="./images/missing.png" bg-color="#ff102030"/>)~",
                              "svg:rect id=page0.svg_BG_Rect x=0 y=0 width=640 height=480 fill=#102030"},
             Case {R"~(<zam:page bg-image="../outside.png" bg-color="#ff102030"/>)~",
                 "svg:rect id=page0.svg_BG_Rect x=0 y=0 width=640 height=480 fill=#102030"},
             Case {R"~(<zam:page bg-image="/etc/hostname"/>)~", ""}, Case {R"~(<zam:page bg-color="none"/>)~", ""},
             Case {R"~(<zam:page/>)~", ""},
             Case {R"~(<zam:page bg-type="graph-paper-white" bg-color="#ff102030"/>)~",
                 "svg:image id=page0.svg_BG_Image.png xlink:href=images/page0.svg_BG_Image.png x=0 y=0 width=640 "
                 "height=480"}}) {
        // A new converter for each case keeps the record count checked below to this case alone.
        // All of them still write into the same package folder, which the file check after the
        // loop relies on.
        CCFFConverter converter;
        converter.setWriteSrcPath(native());
        // The empty second page shows that a page without content is still counted, so the page
        // set must hold two pages, and that it adds no background record.
        const pt::ptree document =
            parseXML(std::string(R"~(<zam width="640" height="480" screen="2">)~") + c.page + "<zam:page/></zam>");
        pt::ptree pageSet;
        ASSERT_TRUE(converter.parserForElementZamPages(document, pageSet)) << c.page;
        ASSERT_EQ(pageSet.size(), 2U) << c.page;
        const pt::ptree& page = pageSet.front().second;
        std::string background;
        // The loop keeps the last child that is not the attribute node. That is enough here
        // because these pages hold no elements, so a background is the only child that can turn
        // up.
        for (const auto& [name, child] : page) {
            if (name != "<xmlattr>") {
                background = name + " " + attributesOf(child);
            }
        }
        EXPECT_EQ(background, c.background) << c.page;
        EXPECT_EQ(converter.m_elementRecords.size(), c.background[0] == '\0' ? 0U : 1U) << c.page;
    }
    // The pattern case stands last, so its request is the last one. It carries the page size and
    // the "screen" value 2 from the root, not the page's colour.
    EXPECT_EQ(tools().requests.back(),
        "pattern page0.svg_BG_Image.png imageHeight=480 imageWidth=640 screens=2 type=graph-paper-white");
    // This covers all the cases together: only the pattern picture was written, and the missing,
    // outside and absolute references left no file.
    EXPECT_EQ(packageFiles(), std::set<std::string>({"images/page0.svg_BG_Image.png"}));
}

// Pictures and videos need their file in the package, so one that cannot be taken over drops the
// whole element. A link is still useful as plain text, so its target is written exactly as it was
// given, even when it points outside, and the page succeeds in both cases.
TEST_F(IwbDirectExport, MediaThatIsRefusedOrMissingIsLeftOutAndLinksKeepTheirTargets)
{
    const char* const native = R"xml(<zam:page>
      <zam:video x="0" y="0" width="3" height="3" link="/etc/hostname" transform="rotate(0)"/>
      <zam:video x="0" y="0" width="3" height="3" link="../outside.png" transform="rotate(0)"/>
      <zam:video x="0" y="0" width="3" height="3" link="media/missing.mp4" transform="rotate(0)"/>
      <zam:image x="0" y="0" width="3" height="3" image="http://example.com/a.png" transform="rotate(0)"/>
      <zam:link x="0" y="0" width="3" height="3" link="../outside.png" transform="rotate(0)"/>
      <zam:link x="0" y="0" width="3" height="3" link="file:///etc/hostname" transform="rotate(0)"/>
      <zam:link x="0" y="0" width="3" height="3" link="media/v.mp4" transform="rotate(0)"/>
    </zam:page>)xml";
    pt::ptree page;
    ASSERT_TRUE(m_converter.parserForElementZamPage(parseXML(native).get_child("zam:page"), page));
    std::vector<std::string> made;
    for (const auto& [name, child] : page) {
        made.push_back(name + " " + child.get<std::string>("<xmlattr>.xlink:href"));
    }
    EXPECT_EQ(
        made, std::vector<std::string>({"svg:a ../outside.png", "svg:a file:///etc/hostname", "svg:a media/v.mp4"}));
    // No video on this page names "media/v.mp4", so the copy comes from the link: a link target
    // that is a file of the native folder is packed along with it.
    EXPECT_EQ(packageFiles(), std::set<std::string>({"media/v.mp4"}));
    // Joined to package(), "../outside.png" would land here, one level above the folder that
    // packageFiles() looks through, so this place needs its own check.
    EXPECT_FALSE(fs::exists(process1() / "outside.png"));
}

TEST_F(IwbDirectExport, ConvertersOfSingleElements)
{
    struct Case {
        const char* element;
        const char* made;
    };
    // Sizes become centres and corners: the first ellipse has cx = 0 + 10 / 2 = 5 and cy = 0 + 20
    // / 2 = 10, and alpha 80 gives 128 / 255 = 0.501961. The rectangle's corners end at 10 + 100 =
    // 110 and 20 + 50 = 70 with centre 60, 45. Values that are only passed on keep their text
    // ("10"), computed ones get six decimals. An empty "made" marks an element that is refused,
    // here a polyline without a stroke width.
    for (const Case& c :
        {Case {
             R"~(<zam:ellipse x="0" y="0" width="10" height="20" stroke="#ff000000" stroke-width="1" fill="#80FF0000"/>)~",
             "svg:ellipse id=annotation.1 cx=5.000000 cy=10.000000 rx=5.000000 ry=10.000000 fill=#FF0000 "
             "fill-opacity=0.501961 stroke=#000000 stroke-opacity=1.000000 stroke-width=1 "
             "transform=translate(0,0) rotate(,5.000000,10.000000)"},
            Case {
                R"~(<zam:ellipse x="0" y="0" width="10" height="20" ellipse-type="circle" stroke="#ff000000" stroke-width="1" fill="none" transform="rotate(5)"/>)~",
                "svg:circle id=annotation.1 cx=5.000000 cy=10.000000 r=5.000000 fill=none stroke=#000000 "
                "stroke-opacity=1.000000 stroke-width=1 transform=translate(0,0) rotate(5,5.000000,10.000000)"},
            Case {
                R"~(<zam:rectangle x="10" y="20" width="100" height="50" stroke="#ff000000" stroke-width="1" fill="none" transform="rotate(0)"/>)~",
                "svg:polygon id=annotation.1 points=10,20 110.000000,20 110.000000,70.000000 10,70.000000 fill=none "
                "stroke=#000000 stroke-opacity=1.000000 stroke-width=1 transform=translate(0,0) "
                "rotate(0,60.000000,45.000000)"},
            Case {
                R"~(<zam:triangle x="10" y="20" width="100" height="50" triangle-type="lower" stroke="#ff000000" stroke-width="1" fill="none" transform="rotate(0)"/>)~",
                "svg:polygon id=annotation.1 points=10,20 110.000000,20 60.000000,70.000000 fill=none "
                "stroke=#000000 stroke-opacity=1.000000 stroke-width=1 transform=translate(0,0) "
                "rotate(0,60.000000,45.000000)"},
            Case {
                R"~(<zam:polyline points="10,20,30,40," stroke="#ff000000" stroke-width="1" transform="rotate(0)"/>)~",
                "svg:polyline id=annotation.1 points=10,20 30,40 stroke=#000000 stroke-opacity=1.000000 "
                "stroke-width=1 transform=translate(0,0) rotate(0,20.000000,30.000000)"},
            Case {R"~(<zam:polyline points="10,20,30,40" stroke="#ff000000" transform="rotate(0)"/>)~", ""},
            Case {
                R"~(<zam:link x="0" y="0" width="10" height="10" link="http://example.com/" transform="rotate(0)"/>)~",
                "svg:a id=annotation.1 x=0 y=0 width=10 height=10 fill=none xlink:href=http://example.com/ "
                "transform=translate(0,0) rotate(0,5.000000,5.000000)"}}) {
        CCFFConverter converter;
        converter.setWriteSrcPath(native());
        // The parsed document itself serves as the page: its only child is the element, and the
        // page converter just walks children. The new converter above makes every case start at
        // "annotation.1".
        const pt::ptree element = parseXML(c.element);
        pt::ptree page;
        const bool made = converter.parserForElementZamPage(element, page);
        EXPECT_EQ(made, c.made[0] != '\0') << c.element;
        std::string text;
        for (const auto& [name, child] : page) {
            text = name + " " + attributesOf(child);
        }
        EXPECT_EQ(text, c.made) << c.element;
    }
    // A native colour that cannot be split stops the export with the colour conversion's error.
    pt::ptree page;
    // The line has no stroke at all. Unlike the polyline without a stroke width, which is dropped
    // with a false result, this error leaves the converter as an exception, so callers have to be
    // ready for both.
    EXPECT_THROW(
        m_converter.convertToCffLine(
            parseXML(R"~(<l x1="0" y1="0" x2="1" y2="1" stroke-width="1" transform="rotate(0)"/>)~").get_child("l"),
            page),
        std::out_of_range);
    // The rectangle converter writes "svg:rect" and makes no group member.
    EXPECT_TRUE(m_converter.convertToCffRect(
        parseXML(R"~(<r x="1" y="2" width="3" height="4" stroke="#ff000000" stroke-width="1" fill="none"/>)~")
            .get_child("r"),
        page));
    // The identifier is still 1, so the line that threw before had not used up a number. The
    // rotation centre is 1 + 3 / 2 = 2.5 and 2 + 4 / 2 = 4, and the missing transform leaves the
    // angle empty.
    EXPECT_EQ(attributesOf(page.get_child("svg:rect")),
        "id=annotation.1 x=1 y=2 width=3 height=4 fill=none stroke=#000000 stroke-opacity=1.000000 stroke-width=1 "
        "transform=translate(0,0) rotate(,2.500000,4.000000)");
}

// The identifier counter belongs to the converter and survives between calls, so a converter used
// twice would go on counting unless the export sets it back.
TEST_F(IwbDirectExport, EveryExportStartsItsIdentifiersAgain)
{
    EXPECT_EQ(m_converter.getAnnotationIdentifier(), "annotation.1");
    EXPECT_EQ(m_converter.getAnnotationIdentifier(), "annotation.2");
    // The export fails (the native folder has no "content.xml") after it has begun.
    m_converter.setWriteSrcPath(folder() / "empty");
    EXPECT_ANY_THROW(m_converter.convertFromZAM_Refactor());
    // The reset has to come before the step that fails; if it came later, the next identifier here
    // would be "annotation.3".
    EXPECT_EQ(m_converter.getAnnotationIdentifier(), "annotation.1");
    // Outside a group no membership is recorded.
    m_converter.appendGroupElementTree("annotation.1");
    pt::ptree page;
    EXPECT_TRUE(m_converter.parserForElementZamPage(parseXML("<zam:page/>").get_child("zam:page"), page));
    EXPECT_TRUE(m_converter.m_groupRecords.empty());
}

} // namespace
