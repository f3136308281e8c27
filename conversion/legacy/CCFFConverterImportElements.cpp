// Direct IWB import: one SVG element into one native element. Colours follow the IWB readers: the opacity is
// clamped to 0..1, a colour that is not hexadecimal (empty or "none" among them) becomes fully transparent,
// and an empty fill is "none", so that only "#" and eight hexadecimal digits reach the native tree.

#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/legacy/LegacySupport.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

using SvgAttributes = legacy::AttributeReader;

// The file name of the next shape picture.
std::string nextDiagramName(std::int32_t& counter)
{
    // The counter is raised before it is used, so a counter at 4 gives diagram_5.png and stays at
    // 5. Polygons and circle pictures both pass m_diagramIndex, so their names come from one
    // sequence and do not collide.
    return "diagram_" + std::to_string(++counter) + ".png";
}

// Places a built element on the page collector or in its group; answers whether it was built.
bool placeIfBuilt(
    CCFFConverter& converter, bool built, const std::string& name, const pt::ptree& element, const std::string& id)
{
    // Minus one is the value that addElementToRootPage reads as "no group", so an id that no group
    // lists goes straight onto the page collector.
    std::int32_t group = -1;
    // The lookup has to come before the element is added, because adding it strikes the id from
    // its group's list.
    converter.detectGroupElement(id, &group);
    if (built) {
        // The id goes along so that addElementToRootPage can cross it off the group's list; the
        // group reaches the page when that list runs empty.
        converter.addElementToRootPage(group, name, element, id);
    }
    // The converters return this value to the page walk, where false ends the page and the page
    // set drops it. An element that could not be built therefore costs the whole page.
    return built;
}

// Number of x,y pairs of a blank-separated point list.
std::size_t pointCount(const std::string& points)
{
    // A term counts when it splits into exactly two pieces at the comma: "0,0 10,0 10" has three
    // terms but two pairs, which is too few for a polygon.
    std::size_t count = 0;
    for (const auto& term : splitWithSeparator(points, " ")) {
        if (splitWithSeparator(term, ",").size() == 2) {
            ++count;
        }
    }
    return count;
}

} // namespace

// Shapes

bool CCFFConverter::convertToRect(const ptree& element, const ptree& iwb, ptree& nativePage)
{
    // A rectangle whose iwb record is marked as background becomes a page attribute, and any other
    // becomes a zam:rectangle element. The record is found by the id of the SVG element.
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    pt::ptree record;
    // The lookup is tested first, so the record is read when a match has filled it. The value must
    // be exactly "true"; any other text leaves the rectangle an ordinary shape.
    if (getElementTree(id, iwb, record) && legacy::elementAttribute(record, "background") == "true") {
        // The background colour is converted with a fixed opacity of 1.0, and fill-opacity is not
        // read on this path. The function returns before anything is added to the page collector
        // or a group.
        legacy::setAttribute(nativePage, "bg-color", CFFTools::convertFillColor(attr("fill"), "1.0"));
        return true;
    }
    const std::string stroke = CFFTools::convertARGBColor(attr("stroke"), attr("stroke-opacity", "1.0"));
    const std::string fill = CFFTools::convertFillColor(attr("fill"), attr("fill-opacity", "1.0"));
    const std::string transform = attr("transform");
    const std::string width = attr("width");
    const std::string height = attr("height");
    // Only the position is taken from the result. The transform is split in two: its shift goes
    // into x and y here, its angle is written separately by convertTransformToRotate.
    const OXMAttrMap box = convertTransformToTranslate(transform, attr("x"), attr("y"), width, height);
    pt::ptree tree;
    // The kind is chosen by comparing the two size texts, not their numbers: "100" and "100" give
    // "square", while "100" and "100.0" give "rectangle".
    const bool built =
        makeRectPTree(tree, box.at("x"), box.at("y"), width, height, fill, width == height ? "square" : "rectangle",
            stroke, attr("stroke-width", "1.00"), attr("stroke-dasharray"), attr("stroke-linecap"),
            attr("stroke-linejoin"), convertTransformToRotate(transform), attr("infinity", "0"), true);
    return placeIfBuilt(*this, built, "zam:rectangle", tree, id);
}

// Builds a native polyline whose points already carry the shift of the transform. The SVG element
// gives the stroke, and the iwb record with the same ref gives the shapes of the two line ends.
bool CCFFConverter::convertToPolyLine(const ptree& element, const ptree& iwb, ptree&)
{
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    const std::string transform = attr("transform");
    // The points are moved first and then brought into the native notation. The move works on
    // blank-separated x,y pairs, so the two steps cannot change places.
    const std::string points = convertPointForZAM(convertTransformToTranslate(transform, attr("points")));
    const std::string stroke = CFFTools::convertARGBColor(attr("stroke"), attr("stroke-opacity", "1.0"));
    pt::ptree record;
    // The result is ignored on purpose of the flow here: a polyline needs no iwb record, and
    // without a match the record stays an empty tree from which the line end shapes are read.
    getElementTree(id, iwb, record);
    pt::ptree tree;
    const bool built = makePolylinePTree(tree, points, stroke, attr("stroke-width"), attr("stroke-dasharray"),
        attr("stroke-linecap"), legacy::elementAttribute(record, "stroke-lineshape-start"),
        legacy::elementAttribute(record, "stroke-lineshape-end"), convertTransformToRotate(transform), "0", true);
    return placeIfBuilt(*this, built, "zam:polyline", tree, id);
}

// Treats the line as a list of two points, so that both ends are shifted together by the same
// transform code that serves point lists, and then takes the list apart again.
bool CCFFConverter::convertToLine(const ptree& element, const ptree& iwb, ptree&)
{
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    const std::string transform = attr("transform");
    const std::string stroke = CFFTools::convertARGBColor(attr("stroke"), attr("stroke-opacity", "1.0"));
    // The four attributes are put into the form "x1,y1 x2,y2": a line from 0,0 to 10,0 becomes
    // "0,0 10,0".
    const std::string points = attr("x1") + "," + attr("y1") + " " + attr("x2") + "," + attr("y2");
    const auto moved = splitWithSeparator(CFFTools::convertTransformToTranslate(transform, points), " ");
    // Two points of two coordinates each, or the line is refused.
    if (moved.size() < 2) {
        return false;
    }
    const auto start = splitWithSeparator(moved[0], ",");
    const auto end = splitWithSeparator(moved[1], ",");
    if (start.size() != 2 || end.size() != 2) {
        return false;
    }
    pt::ptree record;
    getElementTree(id, iwb, record);
    pt::ptree tree;
    // The coordinates are passed as start x, end x, start y, end y, not point by point. For "0,1
    // 10,2" the order is 0, 10, 1, 2.
    const bool built = makeLinePTree(tree, start[0], end[0], start[1], end[1], stroke, attr("stroke-width"),
        attr("stroke-dasharray"), attr("stroke-linecap"), legacy::elementAttribute(record, "stroke-lineshape-start"),
        legacy::elementAttribute(record, "stroke-lineshape-end"), convertTransformToRotate(transform),
        attr("infinity", "0"), true);
    return placeIfBuilt(*this, built, "zam:line", tree, id);
}

// Draws the polygon into a PNG file and places that file as a zam:image. The drawing is made
// without the transform, which is applied afterwards to the box of the finished picture.
bool CCFFConverter::convertToPolygon(const ptree& element, const ptree&, ptree&)
{
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    const std::string points = attr("points");
    OXMNumberMap outline;
    const bool closed = convertRectWithPoints(points, outline) && pointCount(points) >= 3;
    // The number is taken before the points are judged, so a refused polygon uses one up and
    // leaves a gap in the picture names.
    const std::string name = nextDiagramName(m_diagramIndex);
    // Fewer than three points make no polygon.
    if (!closed) {
        return false;
    }
    // The file is written below the images folder of the output, while the element refers to it by
    // the relative path "./images/" plus the same name. Both must be changed together.
    const fs::path picture = legacy::imagesFolderOf(getConvertToZAMDstPath()) / name;
    OXMAttrMap drawn;
    // The attributes go to the drawing call as they stand in the SVG, without the colour
    // conversion that the native shapes use. Defaults are supplied for the opacities, the line
    // join and the fill.
    const OXMAttrMap params {{"points", points}, {"stroke", attr("stroke")},
        {"stroke-opacity", attr("stroke-opacity", "1.0")}, {"stroke-width", attr("stroke-width")},
        {"stroke-dasharray", attr("stroke-dasharray")}, {"stroke-linejoin", attr("stroke-linejoin", "miter")},
        {"fill", attr("fill", "none")}, {"fill-opacity", attr("fill-opacity", "1.0")}};
    // The drawing call reports the box it used through drawn, so that map has no usable values
    // before the call has succeeded.
    if (!OXMToolsCreatePolygonImage(picture, params, drawn)) {
        return false;
    }
    // The element takes the box that the picture was drawn into, strokes included.
    const std::string transform = attr("transform");
    // Unlike the other shapes, width and height also come from the box, since the size of the
    // picture is known from the drawing and not from the attributes.
    const OXMAttrMap box =
        convertTransformToTranslate(transform, drawn["x"], drawn["y"], drawn["width"], drawn["height"]);
    pt::ptree tree;
    const bool built = makeImagePTree(tree, box.at("x"), box.at("y"), box.at("width"), box.at("height"),
        "./images/" + name, convertTransformToRotate(transform), "0");
    return placeIfBuilt(*this, built, "zam:image", tree, id);
}

// Builds a native zam:ellipse, where convertToCircleImage draws a picture instead. A circle is
// handled as an ellipse with its one radius used for both directions.
bool CCFFConverter::convertToCircle(const ptree& element, const ptree&, ptree&, bool isCircle)
{
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    // The centre and the radii are turned into a corner and a size, because
    // convertTransformToTranslate and makeEllipsePTree both work on a box.
    const OXMAttrMap ellipse =
        legacy::ellipseBox(attr(isCircle ? "r" : "rx"), attr(isCircle ? "r" : "ry"), attr("cx"), attr("cy"));
    const std::string& width = ellipse.at("width");
    const std::string& height = ellipse.at("height");
    const std::string stroke = CFFTools::convertARGBColor(attr("stroke"), attr("stroke-opacity", "1.0"));
    const std::string fill = CFFTools::convertFillColor(attr("fill"), attr("fill-opacity", "1.0"));
    const std::string transform = attr("transform");
    const OXMAttrMap box = convertTransformToTranslate(transform, ellipse.at("x"), ellipse.at("y"), width, height);
    pt::ptree tree;
    const bool built = makeEllipsePTree(tree, box.at("x"), box.at("y"), width, height, stroke, attr("stroke-width"),
        attr("stroke-dasharray"), attr("stroke-linecap"), fill, isCircle ? "circle" : "ellipse",
        convertTransformToRotate(transform), attr("infinity", "0"), true);
    return placeIfBuilt(*this, built, "zam:ellipse", tree, id);
}

// Draws a circle or an ellipse into a PNG file and places it as a zam:image. The flag chooses
// between the attribute "r" and the pair "rx" and "ry"; everything after that is the same for
// both.
bool CCFFConverter::convertToCircleImage(const ptree& element, const ptree&, ptree&, bool isCircle)
{
    return OXMGuardedStep(OXMLogName(*this, "convertToCircleImage"), [&] {
        const auto attributes = findAttribute(element);
        // An element without an attribute node is reported as an exception inside the guarded
        // step, before a picture number has been used.
        if (!attributes) {
            throw std::runtime_error("attribute not exists");
        }
        // This reader takes no fallback value, in contrast to SvgAttributes, so a missing stroke
        // or opacity reaches the drawing call as getAttribute returns it.
        const auto attr = [&](const char* name) { return getAttribute(*attributes, name); };
        const std::string id = attr("id");
        OXMAttrMap params =
            legacy::ellipseBox(attr(isCircle ? "r" : "rx"), attr(isCircle ? "r" : "ry"), attr("cx"), attr("cy"));
        // The box is copied out before the style keys are added and the map is handed to the
        // drawing call, so the placement below depends on these copies alone.
        const std::string x = params["x"];
        const std::string y = params["y"];
        const std::string width = params["width"];
        const std::string height = params["height"];
        const std::string name = nextDiagramName(m_diagramIndex);
        const fs::path picture = legacy::imagesFolderOf(getConvertToZAMDstPath()) / name;
        for (const char* key :
            {"stroke", "stroke-opacity", "stroke-width", "stroke-dasharray", "fill", "fill-opacity"}) {
            params[key] = attr(key);
        }
        if (!OXMToolsCreateEllipseImage(picture, params)) {
            return false;
        }
        // The picture holds the stroke outside the ellipse's box.
        const double stroke = OXMReadNumberLenient(attr("stroke-width"));
        const std::string transform = attr("transform");
        // The box grows by the stroke width on each side. A box at 30 with width 40 and a stroke
        // of 4 becomes 26 and 48; its centre stays at 50, so a rotation still turns about the same
        // point.
        const OXMAttrMap box = convertTransformToTranslate(transform, OXMDecimalText(OXMReadNumberLenient(x) - stroke),
            OXMDecimalText(OXMReadNumberLenient(y) - stroke), OXMDecimalText(OXMReadNumberLenient(width) + 2 * stroke),
            OXMDecimalText(OXMReadNumberLenient(height) + 2 * stroke));
        pt::ptree tree;
        const bool built = makeImagePTree(tree, box.at("x"), box.at("y"), box.at("width"), box.at("height"),
            "./images/" + name, convertTransformToRotate(transform), "0");
        return placeIfBuilt(*this, built, "zam:image", tree, id);
    });
}

// Pictures, videos, links and texts

bool CCFFConverter::convertToImage(const ptree& element, const ptree& iwb, ptree& nativePage)
{
    // Background pictures become page attributes or a generated page picture, chosen by their
    // posture, while other pictures become zam:image elements. The iwb record with the same ref
    // decides which.
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    pt::ptree record;
    getElementTree(id, iwb, record);
    // The result serves as a path relative to the unpacked package and again to the output folder,
    // so it must not begin with a slash.
    const std::string href = CFFTools::withoutLeadingSlash(attr("xlink:href"));
    const std::string x = attr("x");
    const std::string y = attr("y");
    const std::string width = attr("width");
    const std::string height = attr("height");
    if (legacy::elementAttribute(record, "background") == "true") {
        const std::string posture = legacy::elementAttribute(record, "background-posture");
        if (posture == "stretched-to-fill") {
            return convertToBGStretchedImage(href, nativePage);
        }
        if (posture == "repeated") {
            return convertToBGRepeatedImage(href, nativePage);
        }
        if (posture == "scaled-to-fit") {
            // The fit is computed against the page size held by the converter, which setupPageSize
            // has to settle before the pages are walked. An empty map stands for a size that
            // cannot be fitted.
            OXMAttrMap fitted = calculateScaledToFitRect(width, height);
            if (fitted.empty()) {
                OXMLogError(OXMLogName(*this, "convertToImage") + " picture size unusable:" + id);
                return false;
            }
            return convertToBGImage(href, fitted["x"], fitted["y"], fitted["width"], fitted["height"], nativePage);
        }
        // A background without a posture is treated like "by-position" and keeps its own x, y,
        // width and height. The transform is not applied to backgrounds.
        if (posture.empty() || posture == "by-position") {
            return convertToBGImage(href, x, y, width, height, nativePage);
        }
        // A posture that is none of the four known values, and not empty, fails the element and
        // with it the page.
        return false;
    }
    const std::string transform = attr("transform");
    const OXMAttrMap box = convertTransformToTranslate(transform, x, y, width, height);
    pt::ptree tree;
    const bool built = makeImagePTree(tree, box.at("x"), box.at("y"), width, height, href,
        convertTransformToRotate(transform), attr("infinity", "0"));
    // The steps of placeIfBuilt are written out here because the file has to be copied between the
    // build and the placing, and the two failures differ: a failed build ends the page, a failed
    // copy does not.
    std::int32_t group = -1;
    detectGroupElement(id, &group);
    if (!built) {
        return false;
    }
    // A picture that is refused or not in the package is left out, and the page goes on.
    if (!copyImageToZAM(href)) {
        OXMLogError(OXMLogName(*this, "convertToImage") + " picture left out:" + href);
        return true;
    }
    // The element is added after its file has been copied, so the page does not refer to a picture
    // that was left out.
    addElementToRootPage(group, "zam:image", tree, id);
    return true;
}

// Places the video by its box like a picture, and passes the reference on as it is written in the
// element, with no copy step in this function.
bool CCFFConverter::convertToVideo(const ptree& element, const ptree&, ptree&)
{
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    const std::string transform = attr("transform");
    const std::string width = attr("width");
    const std::string height = attr("height");
    const OXMAttrMap box = convertTransformToTranslate(transform, attr("x"), attr("y"), width, height);
    pt::ptree tree;
    const bool built = makeVideoPTree(
        tree, box.at("x"), box.at("y"), width, height, attr("xlink:href"), convertTransformToRotate(transform), "0");
    return placeIfBuilt(*this, built, "zam:video", tree, id);
}

namespace {

// The default run style of a text area.
OXMAttrMap textAreaStyle(CCFFConverter& converter, const SvgAttributes& attr)
{
    // The keys are the ones that convertTextTspan writes, so a span can override each value in
    // place. The font size is converted here as it is there, which keeps inherited and overridden
    // sizes in the same unit.
    return {{"fill", attr("fill")}, {"fontFamily", attr("font-family")},
        {"fontSize", converter.convertFontSizeToZAM(attr("font-size"))}, {"fontStretch", attr("font-stretch")},
        {"fontStyle", attr("font-style")}, {"fontWeight", attr("font-weight")}, {"textAlign", attr("text-align")}};
}

// The rich text of a text area: the runs of its spans and line breaks, starting from its own style.
std::string textOfArea(CCFFConverter& converter, const pt::ptree& area, const SvgAttributes& attr, const pt::ptree& iwb,
    pt::ptree& nativePage, OXMAttrMap& defaultStyle, OXMAttrMap& currentStyle, std::vector<OXMAttrMap>& runs)
{
    // The three style and run arguments must be the converter's own m_defaultTextStyle,
    // m_currentTextStyle and m_textRuns. convertTextTspan works on those members directly, and
    // runs held elsewhere would stay empty.
    defaultStyle = textAreaStyle(converter, attr);
    // The list is shared by all texts and links, so without this the runs of the preceding text
    // would be repeated in this one.
    runs.clear();
    for (const auto& [name, child] : area) {
        if (name == "svg:tspan") {
            // Every span directly below the area starts from the area's style again, so a colour
            // set by one span does not carry over to its neighbour.
            currentStyle = defaultStyle;
            converter.convertTextTspan(child, iwb, nativePage);
            currentStyle.clear();
        } else if (name == "svg:tbreak") {
            // A line break is a run of its own with the area's style. A span "A", a break and a
            // span "B" give the three runs "A", a newline and "B".
            OXMAttrMap lineBreak = defaultStyle;
            lineBreak["CDATA"] = "\n";
            runs.push_back(std::move(lineBreak));
        }
    }
    return OXMToolsCreateBase64TextData(runs);
}

} // namespace

// A link takes its target from the svg:a element, and its text, fill and preferably its box from
// the text area inside it.
bool CCFFConverter::convertToLink(const ptree& element, const ptree& iwb, ptree& nativePage)
{
    const SvgAttributes link(element);
    const std::string id = link("id");
    std::string x = link("x");
    std::string y = link("y");
    std::string width = link("width");
    std::string height = link("height");
    std::string transform = link("transform");
    std::string infinity = "0";
    std::string text;
    std::string fill;
    // The loop ends at the first svg:textarea, so further ones have no effect. A link without one
    // keeps its own box and gets an empty text, an empty fill and infinity "0".
    for (const auto& [name, area] : element) {
        if (name != "svg:textarea") {
            continue;
        }
        const SvgAttributes face(area);
        // Each value falls back to that of the link, so a text area that gives just a width still
        // takes its position from the link.
        x = face("x", x);
        y = face("y", y);
        width = face("width", width);
        height = face("height", height);
        transform = face("transform", transform);
        infinity = face("infinity", "0");
        text = textOfArea(*this, area, face, iwb, nativePage, m_defaultTextStyle, m_currentTextStyle, m_textRuns);
        fill = CFFTools::convertFillColor(face("fill"), "1.00");
        break;
    }
    const OXMAttrMap box = convertTransformToTranslate(transform, x, y, width, height);
    pt::ptree tree;
    const bool built = makeLinkPTree(tree, box.at("x"), box.at("y"), width, height, text, fill, link("xlink:href"),
        convertTransformToRotate(transform), infinity);
    return placeIfBuilt(*this, built, "zam:link", tree, id);
}

// The fill is used twice: as written it becomes the default colour of the runs, and converted it
// is passed to makeTextPTree for the whole area.
bool CCFFConverter::convertToText(const ptree& element, const ptree& iwb, ptree& nativePage)
{
    const SvgAttributes attr(element);
    const std::string id = attr("id");
    const std::string text =
        textOfArea(*this, element, attr, iwb, nativePage, m_defaultTextStyle, m_currentTextStyle, m_textRuns);
    const std::string transform = attr("transform");
    const std::string width = attr("width");
    const std::string height = attr("height");
    const OXMAttrMap box = convertTransformToTranslate(transform, attr("x"), attr("y"), width, height);
    pt::ptree tree;
    const bool built = makeTextPTree(tree, box.at("x"), box.at("y"), width, height, text,
        CFFTools::convertFillColor(attr("fill"), "1.00"), convertTransformToRotate(transform), attr("infinity", "0"),
        true);
    return placeIfBuilt(*this, built, "zam:text", tree, id);
}
