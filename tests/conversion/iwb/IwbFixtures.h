#pragma once

#include <map>
#include <string>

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

} // namespace iwbtest
