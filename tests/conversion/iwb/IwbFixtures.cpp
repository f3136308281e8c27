#include "IwbFixtures.h"

#include <gtest/gtest.h>

namespace iwbtest {

std::string samplePackageContent(Spelling spelling)
{
    const std::string first = iwbPage(
        "<svg:rect id=\"bg1\" x=\"0\" y=\"0\" width=\"1280\" height=\"800\" fill=\"#FFFFEE\"/>"
        "<svg:polyline id=\"p1\" points=\"10,10 50,60 90,20\" stroke=\"#FF0000\" stroke-width=\"4\""
        " stroke-linecap=\"round\"/>"
        "<svg:line id=\"l1\" x1=\"100\" y1=\"500\" x2=\"300\" y2=\"550\" stroke=\"#0000FF\" stroke-opacity=\"0.5\""
        " stroke-width=\"2\"/>"
        "<svg:rect id=\"r1\" x=\"100\" y=\"100\" width=\"200\" height=\"100\" fill=\"#00FF00\" fill-opacity=\"0.5\""
        " stroke=\"#000000\" stroke-width=\"3\" transform=\"rotate(30,200,150)\"/>"
        "<svg:polygon id=\"pg1\" points=\"300,300 400,300 350,380\" fill=\"#0000FF\" stroke=\"#000000\""
        " stroke-width=\"2\"/>"
        "<svg:circle id=\"c1\" cx=\"600\" cy=\"200\" r=\"50\" stroke=\"#000000\" stroke-width=\"2\"/>");
    const std::string second = iwbPage(
        "<svg:ellipse id=\"e1\" cx=\"200\" cy=\"200\" rx=\"80\" ry=\"40\" fill=\"#FF00FF\"/>"
        "<svg:image id=\"i1\" xlink:href=\"images/photo.png\" x=\"10\" y=\"400\" width=\"320\" height=\"240\"/>"
        "<svg:video id=\"v1\" xlink:href=\"media/clip.mov\" x=\"400\" y=\"400\" width=\"320\" height=\"240\"/>"
        "<svg:a id=\"a1\" xlink:href=\"images/doc.pdf\"><svg:textarea id=\"at1\" x=\"800\" y=\"50\" width=\"200\""
        " height=\"40\" font-size=\"18\"><svg:tspan fill=\"#0000FF\">Open the notes</svg:tspan></svg:textarea></svg:a>"
        "<svg:textarea id=\"t1\" x=\"700\" y=\"300\" width=\"300\" height=\"120\" font-family=\"Nowhere Sans\""
        " font-size=\"20\" fill=\"none\"><svg:tspan fill=\"#FF0000\" font-weight=\"bold\">Hello</svg:tspan>"
        "<svg:tbreak/><svg:tspan font-style=\"italic\" font-size=\"24\""
        " text-decoration=\"underline\">World</svg:tspan></svg:textarea>"
        "<svg:polyline id=\"p2\" points=\"900,700 950,750\" stroke=\"#00FF00\"/>");
    const std::string records = elementRecord(spelling, "ref=\"bg1\" background=\"true\"") +
        elementRecord(spelling, "ref=\"l1\" stroke-lineshape-end=\"arrow\"") + groupRecord(spelling, {"p1", "l1"}) +
        groupRecord(spelling, {"i1", "t1"});
    return iwbDocument(first + second, records);
}

std::map<std::string, std::string> samplePackageFiles(Spelling spelling)
{
    return {{"content.xml", samplePackageContent(spelling)}, {"images/photo.png", "photo bytes"},
        {"images/doc.pdf", "notes"}, {"media/clip.mov", "movie bytes"}};
}

void expectSampleTextRuns(const OXMTextRunList& runs)
{
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].at("CDATA"), "Hello");
    EXPECT_EQ(runs[0].at("fill"), "#FF0000");
    EXPECT_EQ(runs[0].at("fontWeight"), "bold");
    EXPECT_EQ(runs[1].at("CDATA"), "\n");
    EXPECT_EQ(runs[2].at("CDATA"), "World");
    EXPECT_EQ(runs[2].at("fontStyle"), "italic");
    EXPECT_EQ(runs[2].at("fontSize"), "24.00");
}

} // namespace iwbtest
