/*
 * Builds the IWB documents and package contents that the tests feed to the converter, all as
 * strings generated the same way on each call. Shape fragments are wrapped into pages, and records
 * that refer to shapes by id follow them in the finished document. There is one small sample with
 * a matching check for its text, two large generated documents, and a list of malformed or extreme
 * ones paired with error texts. Ids in shapes and records have to agree, since they are the only
 * link between the two.
 */
#include "IwbFixtures.h"

#include <gtest/gtest.h>

namespace iwbtest {

// The spelling changes only the records; the shapes keep their svg prefix in either case.
// EngineImportTest addresses the converted elements by index, so adding, removing or moving a
// shape here means revisiting those indices.
std::string samplePackageContent(Spelling spelling)
{
    // The rotation of r1 turns about its own centre: 100 + 200 / 2 = 200 and 100 + 100 / 2 = 150.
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
    // The hrefs must match the keys in samplePackageFiles. In t1 the line break counts as a run of
    // its own, giving three runs, and the second span replaces the inherited font size of 20 with
    // 24.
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
    // Each group joins shapes of a single page: p1 and l1 from the first, i1 and t1 from the
    // second.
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
    // Stops here on a wrong count, because the indexing below would otherwise run past the end. It
    // does not stop the calling test.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].at("CDATA"), "Hello");
    EXPECT_EQ(runs[0].at("fill"), "#FF0000");
    EXPECT_EQ(runs[0].at("fontWeight"), "bold");
    EXPECT_EQ(runs[1].at("CDATA"), "\n");
    EXPECT_EQ(runs[2].at("CDATA"), "World");
    EXPECT_EQ(runs[2].at("fontStyle"), "italic");
    EXPECT_EQ(runs[2].at("fontSize"), "24.00");
}

std::string polylineElement(int id, const std::string& points, const std::string& stroke)
{
    return "<svg:polyline id=\"p" + std::to_string(id) + "\" points=\"" + points + "\" stroke=\"" + stroke +
        "\" stroke-width=\"3\"/>";
}

// Spreads odd input over separate pages among ordinary strokes, so that one document covers both.
// Polyline ids run on across pages, so each extra stroke shifts the later ones: page 5 ends with
// p241 and page 6 starts at p242. The failing stroke on page 8 likewise moves all polyline ids
// from page 9 on by one.
std::string mixedDocument(bool withFailure)
{
    std::string pages;
    int id = 0;
    for (int page = 0; page < 14; ++page) {
        // Every page gets such a rectangle, but only bg0 is named as a background in the records
        // at the end.
        std::string elements = "<svg:rect id=\"bg" + std::to_string(page) +
            "\" x=\"0\" y=\"0\" width=\"1280\" height=\"800\" fill=\"#" + (page % 2 == 0 ? "FFFFFF" : "D0E0F0") +
            "\"/>";
        for (int stroke = 0; stroke < 40; ++stroke) {
            // Page 3, stroke 2 gives x = 23 and the points 23,20 28,40 32,35.
            const int x = 10 * stroke + page;
            elements += polylineElement(
                ++id, std::to_string(x) + ",20 " + std::to_string(x + 5) + ",40 " + std::to_string(x + 9) + ",35");
        }
        elements +=
            "<svg:line id=\"l" + std::to_string(page) + "\" x1=\"1\" y1=\"2\" x2=\"300\" y2=\"400\" stroke=\"red\"/>";
        if (page == 3) {
            elements +=
                "<svg:image id=\"i3\" xlink:href=\"images/missing.png\" x=\"5\" y=\"5\" width=\"40\" height=\"40\"/>";
        }
        if (page == 5 || page == 9) {
            // The page number makes the two bad colours distinct from each other.
            elements += polylineElement(++id, "1,1 2,2", "no-colour-" + std::to_string(page));
        }
        if (page == 6 || page == 11) {
            // 40000 is a valid number but lies far beyond the 1280 wide page rectangle.
            elements += polylineElement(++id, "1,1 40000,2");
        }
        if (withFailure && page == 8) {
            // These coordinates are not numbers at all, unlike the odd values above, and appear
            // only on request.
            elements += polylineElement(++id, "1,1 x,y");
        }
        pages += iwbPage(elements);
    }
    return iwbDocument(pages, elementRecord(Spelling::prefixed, "ref=\"bg0\" background=\"true\""));
}

std::string manyPagesDocument()
{
    std::string pages;
    std::string records;
    for (int page = 0; page < kManyPages; ++page) {
        // Widths grow by 10 per page, so page 16 has 1160 and page 18 has 1180, while page 17
        // jumps to 2000 instead of 1170.
        const int width = page == 17 ? 2000 : 1000 + 10 * page;
        std::string elements = "<svg:rect id=\"bg" + std::to_string(page) + "\" x=\"0\" y=\"0\" width=\"" +
            std::to_string(width) + "\" height=\"700\" fill=\"#FFFFFF\"/>";
        records += elementRecord(Spelling::prefixed, "ref=\"bg" + std::to_string(page) + "\" background=\"true\"");
        for (int stroke = 0; stroke < kManyStrokes; ++stroke) {
            // Computed from both counters, so ids start at 0 and stay unique across pages as long
            // as stroke is below kManyStrokes.
            const int id = page * kManyStrokes + stroke;
            elements += polylineElement(id, "1,1 2,2");
            // Ids 0, 7, 14 and so on get an arrow. The count does not restart on a new page, and
            // the records end up far from their shapes, behind all the pages.
            if (id % 7 == 0) {
                records += elementRecord(
                    Spelling::prefixed, "ref=\"p" + std::to_string(id) + "\" stroke-lineshape-end=\"arrow\"");
            }
        }
        // The page tag has no attributes, so the background rectangle holds the only width and
        // height written for the page.
        pages += "<svg:page>" + elements + "</svg:page>";
    }
    return iwbDocument(pages, records);
}

namespace {

std::string deepSpans()
{
    // Wraps from the inside out, leaving the single letter under 40 spans.
    std::string spans = "x";
    for (int i = 0; i < 40; ++i) {
        spans = "<svg:tspan>" + spans + "</svg:tspan>";
    }
    return iwbDocument(iwbPage("<svg:textarea width=\"1\" height=\"1\">" + spans + "</svg:textarea>"));
}

std::string deepElements()
{
    std::string inner;
    // Opening and closing tags balance, so depth is the only thing wrong with the document.
    // Appending in two loops avoids copying the growing string at each level, as wrapping would.
    for (int i = 0; i < 100000; ++i) {
        inner += "<g>";
    }
    for (int i = 0; i < 100000; ++i) {
        inner += "</g>";
    }
    return iwbDocument(iwbPage(inner));
}

// The document with a document type declaration after its XML declaration.
std::string withDoctype(const std::string& document, const std::string& doctype)
{
    // The document must contain an XML declaration: the insertion point is just behind its "?>",
    // the first one found.
    const auto end = document.find("?>") + 2;
    return document.substr(0, end) + doctype + document.substr(end);
}

} // namespace

// Each entry holds a name, the document and the error text belonging to it. Texts ending in a
// colon leave out the parser's own details.
std::vector<HostileContent> hostileContents()
{
    // Covers climbing paths, a doubled leading slash, an absolute path, and a link around an
    // image. In the last href the first ".." only cancels "images", so two levels of climbing
    // remain, as in the first.
    const std::string traversal =
        iwbDocument(iwbPage("<svg:image xlink:href=\"../../outside/secret.png\" width=\"1\" height=\"1\"/>"
                            "<svg:image xlink:href=\"//outside/secret.png\" width=\"1\" height=\"1\"/>"
                            "<svg:video xlink:href=\"/../../../outside/secret.png\" width=\"1\" height=\"1\"/>"
                            "<svg:a xlink:href=\"../../../outside/secret.png\"><svg:image"
                            " xlink:href=\"images/../../../outside/secret.png\" width=\"1\" height=\"1\"/></svg:a>"));
    // In the invalid UTF-8 entry, C3 announces a two-byte character but 28 is no continuation
    // byte. Both entity entries carry the error for the declaration itself, so it does not matter
    // that &b; would expand to just 4 * 10 = 40 letters. "<iwb/>" alone is well-formed XML, yet it
    // is listed with an error for lacking the declaration.
    return {{"TraversalHrefs", traversal, ""}, {"DeepSpans", deepSpans(), "span nesting too deep"},
        {"DeepElements", deepElements(), "xml nesting too deep"},
        {"BrokenXML", "<?xml version=\"1.0\"?><iwb version=\"1\"><svg:svg", "xml not well-formed:"},
        {"MismatchedClosingTags", iwbDocument(iwbPage("<svg:line x1=\"1\"></svg:rect>")), "xml not well-formed:"},
        {"TwoRootElements", iwbDocument("") + "<iwb/>", "xml not well-formed:"},
        {"InvalidUTF8", iwbDocument(iwbPage("<svg:textarea width=\"1\" height=\"1\">\xC3\x28</svg:textarea>")),
            "xml not well-formed:"},
        {"ControlCharacter", iwbDocument(iwbPage("<svg:textarea width=\"1\" height=\"1\">a\x01b</svg:textarea>")),
            "xml not well-formed:"},
        {"ExternalEntity",
            withDoctype(iwbDocument(iwbPage("<svg:textarea width=\"1\" height=\"1\">&secret;</svg:textarea>")),
                "<!DOCTYPE iwb [<!ENTITY secret SYSTEM \"../../outside/secret.png\">]>"),
            "xml not well-formed:entity declaration"},
        {"EntityExpansion",
            withDoctype(iwbDocument(iwbPage("<svg:textarea width=\"1\" height=\"1\">&b;</svg:textarea>")),
                "<!DOCTYPE iwb [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"),
            "xml not well-formed:entity declaration"},
        {"ByteOrderMark", "\xEF\xBB\xBF" + iwbDocument(iwbPage("")), ""}, {"NoDeclaration", "<iwb/>", "xml file error"},
        {"NoRoot", "<?xml version=\"1.0\"?><other/>", "No such node"},
        {"BrokenShape", iwbDocument(iwbPage("<svg:line/>")), "shape convert error"}};
}

} // namespace iwbtest
