#include "conversion/native/CNativeShapeWriters.h"

#include <utility>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {
const char* const kLineStyleMarker = "isNative";
}

CNativeShapeWriter::~CNativeShapeWriter() = default;

void CNativeShapeWriter::insertRectParams(std::vector<std::pair<std::string, std::string>>& list)
{
    list.insert(list.begin(), {{"x", ""}, {"y", ""}, {"width", ""}, {"height", ""}});
}

bool CNativeShapeWriter::writeElement(CXMLShape* reader, const Layout& layout)
{
    try {
        m_elementName = layout.elementName;
        // A reader node is written once: its attributes move into the element, so that a long point list is
        // not held twice.
        OXMAttrMap values = std::move(reader->m_attrMap);
        reader->m_attrMap.clear();
        OXMAttrList list;
        for (const char* name : layout.head) {
            list.emplace_back(name, "");
        }
        if (values.count(kLineStyleMarker) != 0) {
            for (const char* name : layout.lineStyles) {
                list.emplace_back(name, "");
            }
        }
        for (const char* name : layout.tail) {
            list.emplace_back(name, "");
        }
        if (layout.rectParams) {
            insertRectParams(list);
        }
        boost::property_tree::ptree element;
        makeAttrTree(element, list, std::move(values), false);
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
    return writeElement(reader,
        {"zam:polyline", false, {"points", "stroke", "stroke-width"},
            {"stroke-dasharray", "stroke-linecap", "stroke-lineshape-start", "stroke-lineshape-end"},
            {"transform", "infinity"}});
}

CNativeRectWriter::~CNativeRectWriter() = default;

bool CNativeRectWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader,
        {"zam:rectangle", true, {"stroke", "stroke-width", "fill", "rectangle-type"},
            {"stroke-dasharray", "stroke-linecap", "stroke-linejoin"}, {"transform", "infinity"}});
}

CNativeEllipseWriter::~CNativeEllipseWriter() = default;

bool CNativeEllipseWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader,
        {"zam:ellipse", false, {"x", "y", "width", "height", "stroke", "stroke-width", "fill", "ellipse-type"},
            {"stroke-dasharray", "stroke-linecap"}, {"transform", "infinity"}});
}

CNativeLineWriter::~CNativeLineWriter() = default;

bool CNativeLineWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader,
        {"zam:line", false, {"x1", "x2", "y1", "y2", "stroke", "stroke-width"},
            {"stroke-dasharray", "stroke-linecap", "stroke-lineshape-start", "stroke-lineshape-end"},
            {"transform", "infinity"}});
}

CNativeTriangleWriter::~CNativeTriangleWriter() = default;

bool CNativeTriangleWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader,
        {"zam:triangle", true, {"stroke", "stroke-width", "fill", "triangle-type", "transform", "infinity"}, {}, {}});
}

CNativeImageWriter::~CNativeImageWriter() = default;

bool CNativeImageWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, {"zam:image", true, {"transform", "infinity", "image"}, {}, {}});
}

CNativeTextWriter::~CNativeTextWriter() = default;

bool CNativeTextWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, {"zam:text", true, {"text", "bg-color", "transform", "infinity"}, {}, {}});
}

CNativeLinkWriter::~CNativeLinkWriter() = default;

bool CNativeLinkWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, {"zam:link", true, {"transform", "infinity", "text", "image", "fill", "link"}, {}, {}});
}

CNativeVideoWriter::~CNativeVideoWriter() = default;

bool CNativeVideoWriter::readerToWriter(CXMLShape* reader)
{
    return writeElement(reader, {"zam:video", true, {"transform", "infinity", "link"}, {}, {}});
}
