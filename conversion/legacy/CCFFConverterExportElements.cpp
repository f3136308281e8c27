// Direct IWB export: one native element into one IWB SVG element, the builders of those elements, and the
// copies of the files they name. Pictures and videos that are refused (a web address, an absolute path or
// one that climbs out of its folder) or missing are left out of the page; a link keeps its target, and only
// a file of the native folder is copied with it.

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/iwb/CCFFShapeWriters.h"
#include "conversion/iwb/CFFWriterTools.h"
#include "conversion/legacy/LegacySupport.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

using NativeAttributes = legacy::AttributeReader;

// "x", "y", "width", "height" of a native element read as numbers (0 where there is none): the box its
// rotation turns about.
OXMNumberMap numberBox(const NativeAttributes& attr)
{
    return {{"x", OXMReadNumberLenient(attr("x"))}, {"y", OXMReadNumberLenient(attr("y"))},
        {"width", OXMReadNumberLenient(attr("width"))}, {"height", OXMReadNumberLenient(attr("height"))}};
}

// A native colour split into the IWB colour and its opacity; with keepNone "none" stays "none" without one.
struct SplitColor {
    // The colour that goes into "fill" or "stroke"; the text "none" where an absent fill was kept.
    std::string color;
    // Empty beside a kept "none". The shape builders accept an empty fill opacity and leave the
    // attribute out, but they refuse an empty stroke opacity.
    std::string opacity;
};

// Fills are split with keepNone set, strokes without it, so a stroke of "none" runs through both
// colour conversions like any other text.
SplitColor splitColor(CCFFConverter& converter, const std::string& nativeColor, bool keepNone)
{
    if (keepNone && nativeColor == "none") {
        return {"none", ""};
    }
    // Both halves are derived from the same unsplit native text, so the opacity has to be read
    // from nativeColor and not from the converted colour.
    const std::string opacity = converter.convertAlphaColor(nativeColor);
    return {converter.convertRGBColor(nativeColor), opacity};
}

// The check behind the builders' list of required attributes. The list holds references, so no
// text is copied, and only named strings can be passed, not temporaries.
bool anyEmpty(std::initializer_list<std::reference_wrapper<const std::string>> values)
{
    for (const std::string& value : values) {
        if (value.empty()) {
            return true;
        }
    }
    return false;
}

// Replaces the output tree with an element of the attributes (empty ones left out).
bool build(pt::ptree& out, const OXMAttrList& attributes)
{
    // The false asks for empty attributes to be dropped. Optional values such as a dash array can
    // therefore be handed over unchecked, while required ones must be tested with anyEmpty first.
    out = legacy::elementWithAttributes(attributes, false);
    // Constant true, so that a builder can end in "return build(...)" once its required values are
    // known to be there.
    return true;
}

// True when the native folder holds the picture or video file; logs the reference otherwise.
bool nativeFileAvailable(const CCFFConverter& converter, const char* operation, const std::string& reference)
{
    // Looks below the folder that the native document was written to, the same root from which
    // copyMediaFromZAM takes its source.
    if (legacy::existingFileBelow(converter.getWriteSrcPath(), reference)) {
        return true;
    }
    OXMLogError(OXMLogName(converter, operation) + " file refused or missing, left out:" + reference);
    return false;
}

} // namespace

// Element converters

bool CCFFConverter::convertToCffPolyLine(const ptree& element, ptree& page)
{
    // A polyline has no box attributes of its own. Its points are converted first, the box is
    // computed from the converted points, and only then can the transform be worked out from that
    // box.
    const NativeAttributes attr(element);
    const std::string points = convertPointForCFF(attr("points"));
    const SplitColor stroke = splitColor(*this, attr("stroke"), false);
    OXMNumberMap box;
    convertRectWithPoints(points, box);
    const std::string transform = convertTransformFromZAM(attr("transform"), box);
    // The identifier is drawn before the builder may refuse the element, so a refused element uses
    // up a number and the sequence can have gaps.
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    // Empty points, stroke colour, stroke opacity, stroke width or transform end the conversion
    // with false, which makes the page loop give up the page. Dash array and line cap may be
    // empty.
    if (!makeSvgPolylinePTree(tree, id, points, stroke.color, stroke.opacity, attr("stroke-width"),
            attr("stroke-dasharray"), attr("stroke-linecap"), transform)) {
        return false;
    }
    page.add_child("svg:polyline", tree);
    // Each polyline gets a record, with or without line ends, because "highlight" is written for
    // all of them. The record finds its element through "ref", so it must carry the same id as the
    // tree.
    m_elementRecords.push_back(legacy::elementWithAttributes(
        {{"ref", id}, {"stroke-lineshape-start", attr("stroke-lineshape-start")},
            {"stroke-lineshape-end", attr("stroke-lineshape-end")}, {"highlight", "true"}},
        false));
    // Called after the element is on the page, so a group record refers only to elements that were
    // really written.
    appendGroupElementTree(id);
    return true;
}

// The tree is built first, then the file is looked up and copied, and only then is anything added
// to the page. A failure on the way therefore leaves neither an element nor a record nor a group
// member behind.
bool CCFFConverter::convertToCffImage(const ptree& element, ptree& page, bool background)
{
    const NativeAttributes attr(element);
    const std::string transform = convertTransformFromZAM(attr("transform"), numberBox(attr));
    // The reference without its leading "./" serves both as "xlink:href" and as the path to copy:
    // "./images/a.png" is looked up and linked as "images/a.png".
    const std::string href = erasePrefixString(attr("image"), "./");
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    // An empty position, size or reference already fails here, before the file is looked for, and
    // so counts as an error and not as a picture to leave out.
    if (!makeSvgImagePTree(tree, id, attr("x"), attr("y"), attr("width"), attr("height"), href, transform)) {
        return false;
    }
    if (!nativeFileAvailable(*this, "convertToCffImage", href)) {
        // True although nothing was added: false would make the caller stop and drop the whole
        // page because of one absent picture.
        return true;
    }
    // Unlike an absent file, a file that is there but can't be copied is an error and ends the
    // page.
    if (!copyImageFromZAM(href)) {
        return false;
    }
    page.add_child("svg:image", tree);
    // The element dispatch passes false for pictures among the page content; page backgrounds are
    // added by their own methods with their own records.
    if (background) {
        m_elementRecords.push_back(legacy::elementWithAttributes(
            {{"ref", id}, {"background", "true"}, {"background-posture", "stretched-to-fill"}}, true));
    }
    appendGroupElementTree(id);
    return true;
}

// Follows the same order as convertToCffImage: build, look up, copy, add. The link is used as it
// stands, with no "./" taken off, both for the reference and for the copy.
bool CCFFConverter::convertToCffVideo(const ptree& element, ptree& page)
{
    const NativeAttributes attr(element);
    const std::string transform = convertTransformFromZAM(attr("transform"), numberBox(attr));
    const std::string link = attr("link");
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    if (!makeSvgVideoPTree(tree, id, attr("x"), attr("y"), attr("width"), attr("height"), link, transform)) {
        return false;
    }
    if (!nativeFileAvailable(*this, "convertToCffVideo", link)) {
        // As with pictures, an absent video is skipped and the rest of the page goes on.
        return true;
    }
    if (!copyMediaFromZAM(link)) {
        return false;
    }
    page.add_child("svg:video", tree);
    appendGroupElementTree(id);
    return true;
}

// Writes an "svg:a" and, when the native link has a text, nests an "svg:textarea" with the same
// box, fill and transform in it.
bool CCFFConverter::convertToCffLink(const ptree& element, ptree& page)
{
    const NativeAttributes attr(element);
    const std::string nativeFill = attr("fill");
    // An absent fill is turned into "none", so the text area, whose builder refuses an empty fill,
    // can be given the same value. Only the colour is kept; no opacity is written for a link.
    const std::string fill = nativeFill.empty() || nativeFill == "none" ? "none" : convertRGBColor(nativeFill);
    const std::string transform = convertTransformFromZAM(attr("transform"), numberBox(attr));
    const std::string link = attr("link");
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    // Of the values passed here only the id and the target are required; a link without a size
    // still gets its element, but its text area would be refused.
    if (!makeSvgLinkPTree(tree, id, attr("x"), attr("y"), attr("width"), attr("height"), fill, link, transform)) {
        return false;
    }
    // The linked file travels with the package when the native folder holds it; web addresses and other
    // targets are kept as they are.
    if (legacy::existingFileBelow(getWriteSrcPath(), link) && !copyMediaFromZAM(link)) {
        return false;
    }
    // Stays true for a link without text; otherwise it carries the outcome of the text area to the
    // caller.
    bool result = true;
    const std::string text = attr("text");
    if (!text.empty()) {
        pt::ptree area;
        result =
            makeSvgLinkTextAreaPtree(area, attr("x"), attr("y"), attr("width"), attr("height"), fill, text, transform);
        // The area has to be hung into the link before the link is added to the page, since
        // add_child stores a copy and later changes to tree would not reach it.
        if (result) {
            tree.add_child("svg:textarea", area);
        }
    }
    page.add_child("svg:a", tree);
    // Only the id of the link joins the group; the nested text area has an id of its own that is
    // not recorded.
    appendGroupElementTree(id);
    return result;
}

// Covers circles and ellipses. The native box is turned into a centre and two radii, and the type
// then decides both the element name and which radius attributes are written.
bool CCFFConverter::convertToCffCircle(const ptree& element, ptree& page)
{
    const NativeAttributes attr(element);
    const SplitColor fill = splitColor(*this, attr("fill"), true);
    const SplitColor stroke = splitColor(*this, attr("stroke"), false);
    const std::string transform = convertTransformFromZAM(attr("transform"), numberBox(attr));
    // Not const, because the radii are read with operator[], which adds an empty text for a key
    // that is not there; the builder then refuses that empty value.
    OXMAttrMap circle = convertEllipseRectToCffCircle(attr("x"), attr("y"), attr("width"), attr("height"));
    std::string type = attr("ellipse-type");
    if (type.empty()) {
        // The radii are compared as texts, not as numbers: "20" and "20" make a circle, while "20"
        // and "20.0" would make an ellipse.
        type = circle["rx"] == circle["ry"] ? "circle" : "ellipse";
    }
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    // A fill of "none" comes with an empty opacity and is accepted; the stroke needs both a colour
    // and an opacity.
    if (!makeSvgCirclePTree(tree, id, circle["cx"], circle["cy"], circle["rx"], circle["ry"], type, fill.color,
            fill.opacity, stroke.color, stroke.opacity, attr("stroke-width"), attr("stroke-dasharray"),
            attr("stroke-linecap"), transform)) {
        return false;
    }
    // Must use the same test as makeSvgCirclePTree, so that "svg:circle" goes with "r" and
    // "svg:ellipse" with "rx" and "ry". A type other than "circle" is written as an ellipse.
    page.add_child(type == "circle" ? "svg:circle" : "svg:ellipse", tree);
    appendGroupElementTree(id);
    return true;
}

bool CCFFConverter::convertToCffLine(const ptree& element, ptree& page)
{
    const NativeAttributes attr(element);
    const SplitColor stroke = splitColor(*this, attr("stroke"), false);
    const double x1 = OXMReadNumberLenient(attr("x1"));
    const double y1 = OXMReadNumberLenient(attr("y1"));
    // The box runs from the first point to the second, so its size may be negative. From x1 = 100
    // to x2 = 40 the width is -60, and x plus half the width, 100 - 30 = 70, is still the middle
    // of the line.
    const OXMNumberMap box {{"x", x1}, {"y", y1}, {"width", OXMReadNumberLenient(attr("x2")) - x1},
        {"height", OXMReadNumberLenient(attr("y2")) - y1}};
    const std::string transform = convertTransformFromZAM(attr("transform"), box);
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    if (!makeSvgLinePTree(tree, id, attr("x1"), attr("y1"), attr("x2"), attr("y2"), stroke.color, stroke.opacity,
            attr("stroke-width"), attr("stroke-dasharray"), attr("stroke-linecap"), transform)) {
        return false;
    }
    page.add_child("svg:line", tree);
    const std::string start = attr("stroke-lineshape-start");
    const std::string end = attr("stroke-lineshape-end");
    // Unlike a polyline, a line gets a record only if at least one end has a shape; the empty one
    // of the two is left out of it.
    if (!start.empty() || !end.empty()) {
        m_elementRecords.push_back(legacy::elementWithAttributes(
            {{"ref", id}, {"stroke-lineshape-end", end}, {"stroke-lineshape-start", start}}, false));
    }
    appendGroupElementTree(id);
    return true;
}

namespace {

// The attributes that the polygon and the rectangle converter share.
struct BoxShape {
    // Split with "none" kept, so an unfilled shape stays unfilled.
    SplitColor fill;
    // Split without that exception, as the builders need a stroke opacity for the polygon.
    SplitColor stroke;
    // Worked out from the native box, not from the points of the polygon made of it.
    std::string transform;
};

BoxShape boxShape(CCFFConverter& converter, const NativeAttributes& attr)
{
    return {splitColor(converter, attr("fill"), true), splitColor(converter, attr("stroke"), false),
        converter.convertTransformFromZAM(attr("transform"), numberBox(attr))};
}

} // namespace

// Serves both "zam:rectangle" and "zam:triangle". The presence of "triangle-type", not the element
// name, decides which corners are computed, so a triangle without that attribute comes out as its
// full box.
bool CCFFConverter::convertToCffPolygon(const ptree& element, ptree& page)
{
    const NativeAttributes attr(element);
    const BoxShape shape = boxShape(*this, attr);
    const std::string triangleType = attr("triangle-type");
    const std::string points = triangleType.empty()
        ? convertRectToPoints(attr("x"), attr("y"), attr("width"), attr("height"))
        : convertTriangleToPoints(attr("x"), attr("y"), attr("width"), attr("height"), triangleType);
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    // The native position and size go into the points only; the polygon itself has no box
    // attributes. An empty join style is left out.
    if (!makeSvgPolygonPTree(tree, id, points, shape.fill.color, shape.fill.opacity, shape.stroke.color,
            shape.stroke.opacity, attr("stroke-width"), attr("stroke-dasharray"), attr("stroke-linecap"),
            attr("stroke-linejoin"), shape.transform)) {
        return false;
    }
    page.add_child("svg:polygon", tree);
    appendGroupElementTree(id);
    return true;
}

// The fonts and colours belong to the runs and are written on their spans. The area around them
// only gets neutral values that satisfy its builder.
bool CCFFConverter::convertToCffText(const ptree& element, ptree& page)
{
    const NativeAttributes attr(element);
    const std::string transform = convertTransformFromZAM(attr("transform"), numberBox(attr));
    // The text attribute is Base64 data that decodes to a list of runs, each a map of its style
    // values and its characters under "CDATA".
    const OXMTextRunList runs = OXMToolsConvertBase64TextDataToString(attr("text"));
    const std::string id = getAnnotationIdentifier();
    pt::ptree area;
    if (!makeSvgTextareaPTree(area, id, attr("x"), attr("y"), attr("width"), attr("height"), "none", "", "0.00",
            "normal", "normal", "normal", transform)) {
        // A text whose position, size or transform is empty is skipped with true, and the page
        // goes on; the other converters return false when their builder refuses.
        return true;
    }
    // The spans go into the area before it is added to the page, because add_child copies the tree
    // as it is at that moment.
    convertToCFFTextSpan(runs, area);
    page.add_child("svg:textarea", area);
    appendGroupElementTree(id);
    return true;
}

bool CCFFConverter::convertToCffRect(const ptree& element, ptree& page)
{
    const NativeAttributes attr(element);
    const BoxShape shape = boxShape(*this, attr);
    const std::string id = getAnnotationIdentifier();
    pt::ptree tree;
    // This builder demands less than the polygon one: id, box and fill must be there, while stroke
    // and transform may be empty and are then left out.
    if (!makeSvgRectPTree(tree, id, attr("x"), attr("y"), attr("width"), attr("height"), shape.fill.color,
            shape.fill.opacity, shape.stroke.color, shape.stroke.opacity, attr("stroke-width"),
            attr("stroke-dasharray"), attr("stroke-linecap"), attr("stroke-linejoin"), shape.transform)) {
        return false;
    }
    page.add_child("svg:rect", tree);
    return true;
}

// Builders

bool CCFFConverter::makeSvgPolylinePTree(ptree& out, const std::string& id, const std::string& points,
    const std::string& stroke, const std::string& strokeOpacity, const std::string& strokeWidth,
    const std::string& strokeDasharray, const std::string& strokeLinecap, const std::string& transform)
{
    // The transform is required too, so convertTransformFromZAM has to give a non-empty text even
    // for a shape that isn't rotated.
    if (anyEmpty({id, points, stroke, strokeOpacity, strokeWidth, transform})) {
        return false;
    }
    return build(out,
        {{"id", id}, {"points", points}, {"stroke", stroke}, {"stroke-opacity", strokeOpacity},
            {"stroke-width", strokeWidth}, {"stroke-dasharray", strokeDasharray}, {"stroke-linecap", strokeLinecap},
            {"transform", transform}});
}

bool CCFFConverter::makeSvgImagePTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& href, const std::string& transform)
{
    if (anyEmpty({id, x, y, width, height, href, transform})) {
        return false;
    }
    return build(out,
        {{"id", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"xlink:href", href},
            {"transform", transform}});
}

bool CCFFConverter::makeSvgVideoPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& href, const std::string& transform)
{
    // A video takes exactly the attributes of a picture; the two differ only in the element name,
    // which the caller chooses when it adds the tree.
    return makeSvgImagePTree(out, id, x, y, width, height, href, transform);
}

bool CCFFConverter::makeSvgLinkPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& fill, const std::string& href,
    const std::string& transform)
{
    if (anyEmpty({id, href})) {
        return false;
    }
    return build(out,
        {{"id", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"fill", fill}, {"xlink:href", href},
            {"transform", transform}});
}

bool CCFFConverter::makeSvgCirclePTree(ptree& out, const std::string& id, const std::string& cx, const std::string& cy,
    const std::string& rx, const std::string& ry, const std::string& type, const std::string& fill,
    const std::string& fillOpacity, const std::string& stroke, const std::string& strokeOpacity,
    const std::string& strokeWidth, const std::string& strokeDasharray, const std::string& strokeLinecap,
    const std::string& transform)
{
    // The fill opacity is left out of the check because a fill of "none" has none. Both radii are
    // checked even for a circle.
    if (anyEmpty({id, cx, cy, rx, ry, fill, stroke, strokeOpacity, strokeWidth, transform})) {
        return false;
    }
    OXMAttrList attributes {{"id", id}, {"cx", cx}, {"cy", cy}};
    // A circle has a single radius, and rx supplies it; ry is not written in this case.
    if (type == "circle") {
        attributes.emplace_back("r", rx);
    } else {
        attributes.emplace_back("rx", rx);
        attributes.emplace_back("ry", ry);
    }
    attributes.insert(attributes.end(),
        {{"fill", fill}, {"fill-opacity", fillOpacity}, {"stroke", stroke}, {"stroke-opacity", strokeOpacity},
            {"stroke-width", strokeWidth}, {"stroke-dasharray", strokeDasharray}, {"stroke-linecap", strokeLinecap},
            {"transform", transform}});
    return build(out, attributes);
}

bool CCFFConverter::makeSvgLinePTree(ptree& out, const std::string& id, const std::string& x1, const std::string& y1,
    const std::string& x2, const std::string& y2, const std::string& stroke, const std::string& strokeOpacity,
    const std::string& strokeWidth, const std::string& strokeDasharray, const std::string& strokeLinecap,
    const std::string& transform)
{
    if (anyEmpty({id, x1, y1, x2, y2, stroke, strokeOpacity, strokeWidth, transform})) {
        return false;
    }
    return build(out,
        {{"id", id}, {"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"stroke", stroke},
            {"stroke-opacity", strokeOpacity}, {"stroke-width", strokeWidth}, {"stroke-dasharray", strokeDasharray},
            {"stroke-linecap", strokeLinecap}, {"transform", transform}});
}

bool CCFFConverter::makeSvgPolygonPTree(ptree& out, const std::string& id, const std::string& points,
    const std::string& fill, const std::string& fillOpacity, const std::string& stroke,
    const std::string& strokeOpacity, const std::string& strokeWidth, const std::string& strokeDasharray,
    const std::string& strokeLinecap, const std::string& strokeLinejoin, const std::string& transform)
{
    // As for circles, the fill is required but its opacity is not, so that unfilled polygons pass.
    if (anyEmpty({id, points, fill, stroke, strokeOpacity, strokeWidth, transform})) {
        return false;
    }
    return build(out,
        {{"id", id}, {"points", points}, {"fill", fill}, {"fill-opacity", fillOpacity}, {"stroke", stroke},
            {"stroke-opacity", strokeOpacity}, {"stroke-width", strokeWidth}, {"stroke-dasharray", strokeDasharray},
            {"stroke-linecap", strokeLinecap}, {"stroke-linejoin", strokeLinejoin}, {"transform", transform}});
}

bool CCFFConverter::makeSvgTextareaPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& fill, const std::string& fontFamily,
    const std::string& fontSize, const std::string& fontStretch, const std::string& fontStyle,
    const std::string& fontWeight, const std::string& transform)
{
    // All values but the font family must be given, which is why callers without fonts of their
    // own pass "0.00" and "normal" instead of empty texts.
    if (anyEmpty({id, x, y, width, height, fill, fontSize, fontStretch, fontStyle, fontWeight, transform})) {
        return false;
    }
    // Every attribute is written, the font family also when it is empty.
    out = legacy::elementWithAttributes(
        {{"id", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"fill", fill},
            {"font-family", fontFamily}, {"font-size", fontSize}, {"font-stretch", fontStretch},
            {"font-style", fontStyle}, {"font-weight", fontWeight}, {"transform", transform}},
        true);
    return true;
}

// Points, texts and copies

std::string CCFFConverter::convertPointForCFF(const std::string& points)
{
    // The point texts come from the shared IWB writer helpers, here and in the two methods below,
    // so a change to those helpers also changes this export.
    return CFFWriterTools::convertPointForCFF(points);
}

std::string CCFFConverter::convertTriangleToPoints(const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, const std::string& triangleType)
{
    return CCFFPolygonWriter::convertTriangleToPoints(x, y, width, height, triangleType);
}

std::string CCFFConverter::convertRectToPoints(
    const std::string& x, const std::string& y, const std::string& width, const std::string& height)
{
    return CCFFPolygonWriter::convertRectToPoints(x, y, width, height);
}

bool CCFFConverter::makeSvgLinkTextAreaPtree(ptree& out, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& fill, const std::string& text,
    const std::string& transform)
{
    const OXMTextRunList runs = OXMToolsConvertBase64TextDataToString(text);
    // Drawn after the link has its own id, so the two are neighbours: a link "annotation.3" holds
    // a text area "annotation.4".
    const std::string id = getAnnotationIdentifier();
    pt::ptree area;
    if (!makeSvgTextareaPTree(
            area, id, x, y, width, height, fill, "", "0.00", "normal", "normal", "normal", transform)) {
        // out is untouched up to here; it is assigned only once the area is complete.
        return false;
    }
    convertToCFFTextSpan(runs, area);
    out = std::move(area);
    return true;
}

// Appends one "svg:tspan" or "svg:tbreak" for each run that isn't empty, in the order of the runs.
bool CCFFConverter::convertToCFFTextSpan(const std::vector<OXMAttrMap>& runs, ptree& textArea)
{
    // The index is also the number in the span id, and skipped runs and breaks count as well: the
    // runs "A", "\n", "B" give "paragraph.0", a break and "paragraph.2".
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto value = [&](const char* key) { return OXMAttrValue(runs[i], key); };
        const std::string text = value("CDATA");
        if (text.empty()) {
            continue;
        }
        // Only a run that consists of a single newline becomes a break; a newline inside a longer
        // run stays in its text.
        if (text == "\n") {
            textArea.add_child("svg:tbreak", pt::ptree());
            continue;
        }
        // Alignment and decoration get the defaults "start" and "none" when empty. The other style
        // values are written as they are, even when empty.
        const std::string align = value("textAlign");
        const std::string decoration = value("textDecoration");
        pt::ptree span = legacy::elementWithAttributes(
            {{"fill", value("fill")}, {"id", "paragraph." + std::to_string(i)}, {"font-weight", value("fontWeight")},
                {"font-style", value("fontStyle")}, {"font-family", value("fontFamily")},
                {"font-size", value("fontSize")}, {"text-align", align.empty() ? "start" : align},
                {"text-decoration", decoration.empty() ? "none" : decoration}},
            true);
        span.add_child("CDATA", pt::ptree(text));
        textArea.add_child("svg:tspan", span);
    }
    return true;
}

// Copies a file to the same relative place below "data" of the package, so the reference written
// on the page fits the copy without being changed.
bool CCFFConverter::copyMediaFromZAM(const std::string& relativePath)
{
    const fs::path data = getConvertFromZAMDstPath() / "data";
    const auto source =
        legacy::isWebAddress(relativePath) ? std::nullopt : confinedJoin(getWriteSrcPath(), relativePath);
    // The path is confined a second time against the target folder, since the same text is joined
    // to a different root here.
    const auto target = confinedJoin(data, relativePath);
    if (!source || !target) {
        OXMLogError(OXMLogName(*this, "copyMediaFromZAM") + " refused:" + relativePath);
        return false;
    }
    // The test for existence has to come first: create_directories returns false when it had
    // nothing to create, and a folder that is already there would count as a failure.
    if (!fs::exists(data) && !fs::create_directories(data)) {
        return false;
    }
    // For "videos/a.mp4" this is "data/videos"; it is made before the copy, as a file can't be
    // written into a folder that isn't there.
    const fs::path folder = target->parent_path();
    if (!fs::exists(folder) && !fs::create_directories(folder)) {
        return false;
    }
    return copyFile(*source, *target);
}
