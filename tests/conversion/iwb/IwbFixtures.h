#pragma once

#include <map>
#include <string>
#include <vector>

#include "IwbTestSupport.h"
#include "conversion/engine/COXMTools.h"

namespace iwbtest {

// The content document of the two-page sample: polylines, lines, rectangles (one of them the page
// background), a polygon, a circle, an ellipse, a picture, a video, a link, styled text spans and groups.
std::string samplePackageContent(Spelling spelling);
// The sample's files: "content.xml" with the media it references.
std::map<std::string, std::string> samplePackageFiles(Spelling spelling);
// Checks the runs of the sample's styled text as the native document holds them: "Hello" red and bold, a
// line break, "World" italic at 24 points.
void expectSampleTextRuns(const OXMTextRunList& runs);

// An "svg:polyline" of the id ("p" and the number), points and stroke colour, 3 wide.
std::string polylineElement(int id, const std::string& points, const std::string& stroke = "#1933CC");
// 14 pages of strokes with what the conversion meets between them: a picture that is no file of the package (its
// page is converted in turn), colours that cannot be read (on pages 5 and 9; noted once, for the first), strokes
// beyond the page (on pages 6 and 11; refused, noted for each) and, when asked, a stroke on page 8 that fails.
std::string mixedDocument(bool withFailure);
// kManyPages pages without a size of their own of kManyStrokes strokes each after a background rectangle with its
// element record ("bg" and the page number; 1000 + 10 x page by 700, 2000 wide on page 17), ids "p0" to "p4499" in
// order, every seventh stroke with an element record: enough elements that an import places the pages side by
// side on several threads where there are several processors.
constexpr int kManyPages = 30;
constexpr int kManyStrokes = 150;
std::string manyPagesDocument();

// A content document that an import refuses (or takes, where no error is given), with the start of its error.
struct HostileContent {
    std::string name;
    std::string content;
    std::string error;
};
// References that climb out of the package, spans and elements nested too deep, texts that are not well-formed,
// entities, a byte order mark, a document without declaration or root, a shape that fails to convert.
std::vector<HostileContent> hostileContents();

} // namespace iwbtest
