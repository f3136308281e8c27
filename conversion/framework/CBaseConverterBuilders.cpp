/*
 * Builds the attribute trees for the root, page and drawing elements. Each builder first checks
 * its input and returns false, with the caller's tree unchanged, when something it needs is empty.
 * Otherwise it collects name and value pairs in an AttributeList and swaps the finished result
 * into the tree. Image, link and video start from the shared rectangle builder and append their
 * own attributes. Values stay strings throughout and are not parsed or range-checked here.
 */
#include <functional>
#include <initializer_list>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {

using Text = std::reference_wrapper<const std::string>;

// References keep the strings from being copied into the initializer list. Only length zero counts
// as empty, so "0" or a single blank passes.
bool anyEmpty(std::initializer_list<Text> values)
{
    for (const std::string& value : values) {
        if (value.empty()) {
            return true;
        }
    }
    return false;
}

// Attributes of one element in the order in which they are added.
class AttributeList {
public:
    // Returning the list lets calls be chained on a temporary, which lives until the end of the
    // statement and so still exists when replace or appendTo closes the chain. An empty value is
    // added like any other.
    AttributeList& add(const char* name, const std::string& value)
    {
        m_list.emplace_back(name, value);
        return *this;
    }

    AttributeList& addBox(
        const std::string& x, const std::string& y, const std::string& width, const std::string& height)
    {
        return add("x", x).add("y", y).add("width", width).add("height", height);
    }

    // Leaves the attribute out instead of writing it empty. With enabled false even a filled value
    // is dropped: addIfSet("stroke-linecap", "round", false) adds nothing.
    AttributeList& addIfSet(const char* name, const std::string& value, bool enabled = true)
    {
        if (enabled && !value.empty()) {
            add(name, value);
        }
        return *this;
    }

    // Appends the attributes to the tree's attribute record.
    void appendTo(boost::property_tree::ptree& tree) const { makeAttrTree(tree, m_list, {}, true); }

    // Replaces the tree's value and children by the attributes.
    void replace(boost::property_tree::ptree& tree) const
    {
        // Filling a separate tree first means that an exception while adding leaves the caller's
        // tree as it was. After the swap, fresh holds the old content and destroys it on return.
        boost::property_tree::ptree fresh;
        appendTo(fresh);
        tree.swap(fresh);
    }

private:
    OXMAttrList m_list;
};

} // namespace

// All seven strings are mandatory. Success discards whatever the tree held, so child elements have
// to be added after this call.
bool CBaseConverter::makeRootPTree(ptree& tree, const std::string& version, const std::string& application,
    const std::string& os, const std::string& date, const std::string& width, const std::string& height,
    const std::string& screen)
{
    if (anyEmpty({version, application, os, date, width, height, screen})) {
        return false;
    }
    AttributeList()
        .add("xmlns:zam", "http://www.w3.org/2001/XMLSchema-instance")
        .add("file-type", "zam-data")
        .add("version", version)
        .add("application", application)
        .add("os", os)
        .add("date", date)
        .add("width", width)
        .add("height", height)
        .add("screen", screen)
        .replace(tree);
    return true;
}

// One filled input out of three is enough. With bgType "grid" and nothing else, the result is
// bg-color "none" and bg-type "grid".
bool CBaseConverter::makePagePTree(
    ptree& tree, const std::string& bgColor, const std::string& bgType, const std::vector<std::string>& bgImages)
{
    if (bgColor.empty() && bgType.empty() && bgImages.empty()) {
        return false;
    }
    AttributeList attributes;
    attributes.add("bg-color", bgColor.empty() ? std::string("none") : bgColor).addIfSet("bg-type", bgType);
    // At most two images are written; the third of three is ignored. Only the list size is tested,
    // so an empty entry becomes an empty attribute.
    if (!bgImages.empty()) {
        attributes.add("bg-image", bgImages[0]);
    }
    if (bgImages.size() > 1) {
        attributes.add("bg-image2", bgImages[1]);
    }
    attributes.replace(tree);
    return true;
}

// Dash array, cap and line shapes need both lineStyle and a filled value. With lineStyle true,
// dashArray "4,2" and the other three empty, only stroke-dasharray is added, between stroke-width
// and transform.
bool CBaseConverter::makePolylinePTree(ptree& tree, const std::string& points, const std::string& stroke,
    const std::string& strokeWidth, const std::string& dashArray, const std::string& lineCap,
    const std::string& lineShapeStart, const std::string& lineShapeEnd, const std::string& transform,
    const std::string& infinity, bool lineStyle)
{
    if (anyEmpty({points, stroke, strokeWidth, transform, infinity})) {
        return false;
    }
    AttributeList()
        .add("points", points)
        .add("stroke", stroke)
        .add("stroke-width", strokeWidth)
        .addIfSet("stroke-dasharray", dashArray, lineStyle)
        .addIfSet("stroke-linecap", lineCap, lineStyle)
        .addIfSet("stroke-lineshape-start", lineShapeStart, lineStyle)
        .addIfSet("stroke-lineshape-end", lineShapeEnd, lineStyle)
        .add("transform", transform)
        .add("infinity", infinity)
        .replace(tree);
    return true;
}

bool CBaseConverter::makeImagePTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, const std::string& image, const std::string& transform, const std::string& infinity)
{
    // The rectangle may succeed while image is empty. Building it in a local tree keeps a
    // half-finished element out of the caller's tree.
    ptree fresh;
    if (!makePTreeFromRect(fresh, x, y, width, height, transform, infinity) || image.empty()) {
        return false;
    }
    // This has to be appendTo, because replace would throw away the rectangle attributes just
    // built.
    AttributeList().add("image", image).appendTo(fresh);
    tree.swap(fresh);
    return true;
}

bool CBaseConverter::makeLinkPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, const std::string& text, const std::string& fill, const std::string& link,
    const std::string& transform, const std::string& infinity)
{
    ptree fresh;
    if (!makePTreeFromRect(fresh, x, y, width, height, transform, infinity) || link.empty()) {
        return false;
    }
    // Empty text and fill leave no attribute behind; link was checked above and is always written.
    AttributeList().addIfSet("text", text).addIfSet("fill", fill).add("link", link).appendTo(fresh);
    tree.swap(fresh);
    return true;
}

bool CBaseConverter::makeVideoPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, const std::string& link, const std::string& transform, const std::string& infinity)
{
    ptree fresh;
    if (!makePTreeFromRect(fresh, x, y, width, height, transform, infinity) || link.empty()) {
        return false;
    }
    AttributeList().add("link", link).appendTo(fresh);
    tree.swap(fresh);
    return true;
}

// It replaces the tree rather than extending it, so it must run before the attributes of the
// specific element are appended.
bool CBaseConverter::makePTreeFromRect(ptree& tree, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& transform, const std::string& infinity)
{
    if (anyEmpty({x, y, width, height, transform, infinity})) {
        return false;
    }
    AttributeList().addBox(x, y, width, height).add("transform", transform).add("infinity", infinity).replace(tree);
    return true;
}

bool CBaseConverter::makeEllipsePTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, const std::string& stroke, const std::string& strokeWidth, const std::string& dashArray,
    const std::string& lineCap, const std::string& fill, const std::string& ellipseType, const std::string& transform,
    const std::string& infinity, bool lineStyle)
{
    if (anyEmpty({x, y, width, height, stroke, strokeWidth, fill, ellipseType, transform, infinity})) {
        return false;
    }
    AttributeList()
        .addBox(x, y, width, height)
        .add("stroke", stroke)
        .add("stroke-width", strokeWidth)
        .add("fill", fill)
        .add("ellipse-type", ellipseType)
        .addIfSet("stroke-dasharray", dashArray, lineStyle)
        .addIfSet("stroke-linecap", lineCap, lineStyle)
        .add("transform", transform)
        .add("infinity", infinity)
        .replace(tree);
    return true;
}

// The coordinates come as x1, x2, y1, y2, not point by point. All are strings, so a wrong order
// still compiles: a line from (1,2) to (3,4) is passed as "1", "3", "2", "4".
bool CBaseConverter::makeLinePTree(ptree& tree, const std::string& x1, const std::string& x2, const std::string& y1,
    const std::string& y2, const std::string& stroke, const std::string& strokeWidth, const std::string& dashArray,
    const std::string& lineCap, const std::string& lineShapeStart, const std::string& lineShapeEnd,
    const std::string& transform, const std::string& infinity, bool lineStyle)
{
    if (anyEmpty({x1, x2, y1, y2, stroke, strokeWidth, transform, infinity})) {
        return false;
    }
    AttributeList()
        .add("x1", x1)
        .add("x2", x2)
        .add("y1", y1)
        .add("y2", y2)
        .add("stroke", stroke)
        .add("stroke-width", strokeWidth)
        .addIfSet("stroke-dasharray", dashArray, lineStyle)
        .addIfSet("stroke-linecap", lineCap, lineStyle)
        .addIfSet("stroke-lineshape-start", lineShapeStart, lineStyle)
        .addIfSet("stroke-lineshape-end", lineShapeEnd, lineStyle)
        .add("transform", transform)
        .add("infinity", infinity)
        .replace(tree);
    return true;
}

// Argument order and attribute order differ: fill and rectangleType are passed before stroke but
// written after stroke-width.
bool CBaseConverter::makeRectPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, const std::string& fill, const std::string& rectangleType, const std::string& stroke,
    const std::string& strokeWidth, const std::string& dashArray, const std::string& lineCap,
    const std::string& lineJoin, const std::string& transform, const std::string& infinity, bool lineStyle)
{
    if (anyEmpty({x, y, width, height, fill, rectangleType, stroke, strokeWidth, transform, infinity})) {
        return false;
    }
    AttributeList()
        .addBox(x, y, width, height)
        .add("stroke", stroke)
        .add("stroke-width", strokeWidth)
        .add("fill", fill)
        .add("rectangle-type", rectangleType)
        .addIfSet("stroke-dasharray", dashArray, lineStyle)
        .addIfSet("stroke-linecap", lineCap, lineStyle)
        .addIfSet("stroke-linejoin", lineJoin, lineStyle)
        .add("transform", transform)
        .add("infinity", infinity)
        .replace(tree);
    return true;
}

// Empty text is refused like a missing coordinate. An empty bgColor is refused too, without the
// fallback to "none" that makePagePTree uses.
bool CBaseConverter::makeTextPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
    const std::string& height, const std::string& text, const std::string& bgColor, const std::string& transform,
    const std::string& infinity, bool)
{
    if (anyEmpty({x, y, width, height, text, bgColor, transform, infinity})) {
        return false;
    }
    AttributeList()
        .addBox(x, y, width, height)
        .add("text", text)
        .add("bg-color", bgColor)
        .add("transform", transform)
        .add("infinity", infinity)
        .replace(tree);
    return true;
}
