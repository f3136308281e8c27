/*
 * Builds the element tree of one drawing element from a reader node, driven by a table of
 * attribute layouts instead of code for each element. The nine readerToWriter methods pass their
 * own element name to writeElement, which looks up the layout, has attributeNames put the names in
 * order and lets makeAttrTree join them with the reader's values. The reader's attributes are
 * moved out on the way, so a node can be written only once.
 */
#include "conversion/native/CNativeShapeWriters.h"

#include <stdexcept>
#include <utility>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {
// Only the presence of this key counts: with an empty value it still switches the line styles on.
const char* const kLineStyleMarker = "isNative";
}

CNativeShapeWriter::~CNativeShapeWriter() = default;

void CNativeShapeWriter::insertRectParams(std::vector<std::pair<std::string, std::string>>& list)
{
    // The four pairs go in as one block, so a list holding only stroke becomes x, y, width,
    // height, stroke. Names already in the list are not looked for and would then stand twice.
    list.insert(list.begin(), {{"x", ""}, {"y", ""}, {"width", ""}, {"height", ""}});
}

namespace {

using Layout = CNativeShapeWriter::Layout;

// The nine drawing elements with the attributes their writers write.
const std::vector<Layout>& layouts()
{
    // Built on the first call and not changed afterwards, which lets layoutFor hand out addresses
    // of its rows. The ellipse names x, y, width and height in its head, so its flag stays false;
    // setting it would list them twice.
    static const std::vector<Layout> table = {
        {"zam:polyline", false, {"points", "stroke", "stroke-width"},
            {"stroke-dasharray", "stroke-linecap", "stroke-lineshape-start", "stroke-lineshape-end"},
            {"transform", "infinity"}},
        {"zam:rectangle", true, {"stroke", "stroke-width", "fill", "rectangle-type"},
            {"stroke-dasharray", "stroke-linecap", "stroke-linejoin"}, {"transform", "infinity"}},
        {"zam:ellipse", false, {"x", "y", "width", "height", "stroke", "stroke-width", "fill", "ellipse-type"},
            {"stroke-dasharray", "stroke-linecap"}, {"transform", "infinity"}},
        {"zam:line", false, {"x1", "x2", "y1", "y2", "stroke", "stroke-width"},
            {"stroke-dasharray", "stroke-linecap", "stroke-lineshape-start", "stroke-lineshape-end"},
            {"transform", "infinity"}},
        {"zam:triangle", true, {"stroke", "stroke-width", "fill", "triangle-type", "transform", "infinity"}, {}, {}},
        {"zam:image", true, {"transform", "infinity", "image"}, {}, {}},
        {"zam:text", true, {"text", "bg-color", "transform", "infinity"}, {}, {}},
        {"zam:link", true, {"transform", "infinity", "text", "image", "fill", "link"}, {}, {}},
        {"zam:video", true, {"transform", "infinity", "link"}, {}, {}},
    };
    return table;
}

} // namespace

const CNativeShapeWriter::Layout* CNativeShapeWriter::layoutFor(std::string_view elementName)
{
    for (const auto& layout : layouts()) {
        if (elementName == layout.elementName) {
            return &layout;
        }
    }
    return nullptr;
}

std::vector<const char*> CNativeShapeWriter::attributeNames(const Layout& layout, const OXMAttrMap& values)
{
    std::vector<const char*> names;
    // Room for the longest case: a rectangle with the marker gives 4 + 4 + 3 + 2 = 13 names,
    // without it 10. Names are listed even when the reader has no value for them.
    names.reserve(4 + layout.head.size() + layout.lineStyles.size() + layout.tail.size());
    if (layout.rectParams) {
        names.insert(names.end(), {"x", "y", "width", "height"});
    }
    names.insert(names.end(), layout.head.begin(), layout.head.end());
    if (values.count(kLineStyleMarker) != 0) {
        names.insert(names.end(), layout.lineStyles.begin(), layout.lineStyles.end());
    }
    names.insert(names.end(), layout.tail.begin(), layout.tail.end());
    return names;
}

bool CNativeShapeWriter::writeElement(CXMLShape* reader, std::string_view elementName)
{
    try {
        const Layout* layout = layoutFor(elementName);
        if (layout == nullptr) {
            throw std::logic_error("no native layout");
        }
        m_elementName = layout->elementName;
        // A reader node is written once: its attributes move into the element, so that a long point list is
        // not held twice.
        OXMAttrMap values = std::move(reader->m_attrMap);
        // A moved-from map is only guaranteed to be valid, not empty, so it is emptied explicitly.
        reader->m_attrMap.clear();
        OXMAttrList list;
        // The names must be worked out here, while values still holds the marker; the call below
        // moves the map away.
        for (const char* name : attributeNames(*layout, values)) {
            list.emplace_back(name, "");
        }
        boost::property_tree::ptree element;
        makeAttrTree(element, list, std::move(values), false);
        // The finished element is swapped in last, so a failure above leaves the writer's old tree
        // in place, although the reader's attributes may be gone by then.
        m_ptree.swap(element);
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "readerToWriter"), error);
        throw;
    }
}

CNativePolyLineWriter::~CNativePolyLineWriter() = default;

bool CNativePolyLineWriter::readerToWriter(CXMLShape* reader)
{
    // The literal picks the layout; the reader's own element name is not consulted, so the caller
    // must pair reader and writer.
    return writeElement(reader, "zam:polyline");
}

CNativeRectWriter::~CNativeRectWriter() = default;

bool CNativeRectWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:rectangle");
}

CNativeEllipseWriter::~CNativeEllipseWriter() = default;

bool CNativeEllipseWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:ellipse");
}

CNativeLineWriter::~CNativeLineWriter() = default;

bool CNativeLineWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:line");
}

CNativeTriangleWriter::~CNativeTriangleWriter() = default;

bool CNativeTriangleWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:triangle");
}

CNativeImageWriter::~CNativeImageWriter() = default;

bool CNativeImageWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:image");
}

CNativeTextWriter::~CNativeTextWriter() = default;

bool CNativeTextWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:text");
}

CNativeLinkWriter::~CNativeLinkWriter() = default;

bool CNativeLinkWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:link");
}

CNativeVideoWriter::~CNativeVideoWriter() = default;

bool CNativeVideoWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, "zam:video");
}
