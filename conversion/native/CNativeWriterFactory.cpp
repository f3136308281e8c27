#include "conversion/native/CNativeWriterFactory.h"

#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/native/CNativeNumberCheck.h"
#include "conversion/native/CNativeShapeWriters.h"

namespace pt = boost::property_tree;

namespace {

template <typename Writer>
std::shared_ptr<CXMLShape> makeWriter()
{
    return std::make_shared<Writer>();
}

struct ShapeWriterEntry {
    std::string_view elementName;
    std::shared_ptr<CXMLShape> (*make)();
};

// Drawing elements and their writers, in the order in which names are compared.
const ShapeWriterEntry kShapeWriters[] = {
    {"zam:polyline", makeWriter<CNativePolyLineWriter>},
    {"zam:rectangle", makeWriter<CNativeRectWriter>},
    {"zam:ellipse", makeWriter<CNativeEllipseWriter>},
    {"zam:line", makeWriter<CNativeLineWriter>},
    {"zam:triangle", makeWriter<CNativeTriangleWriter>},
    {"zam:image", makeWriter<CNativeImageWriter>},
    {"zam:text", makeWriter<CNativeTextWriter>},
    {"zam:link", makeWriter<CNativeLinkWriter>},
    {"zam:video", makeWriter<CNativeVideoWriter>},
};

// Runs one writer step; errors are logged under the writer's class and operation and raised again.
template <typename Node, typename Body>
bool loggedWrite(const Node& node, Body body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(node, "readerToWriter"), error);
        throw;
    }
}

// The element of a page or group writer: its attributes, then a copy of each child's element tree under
// the child's element name.
pt::ptree buildContainer(
    const OXMAttrList& list, const OXMAttrMap& values, const std::vector<std::shared_ptr<CXMLShape>>& children)
{
    pt::ptree element;
    makeAttrTree(element, list, values, false);
    for (const auto& child : children) {
        element.push_back(pt::ptree::value_type(child->m_elementName, child->m_ptree));
    }
    return element;
}

} // namespace

// Factory

CNativeWriterFactory::~CNativeWriterFactory() = default;

std::unique_ptr<CXMLDocument> CNativeWriterFactory::createDocument()
{
    return std::make_unique<CNativeDocumentWriter>();
}

std::shared_ptr<CXMLPage> CNativeWriterFactory::createPage()
{
    return std::make_shared<CNativePageWriter>();
}

bool CNativeWriterFactory::createShape(CXMLPage* page, CXMLShape* reader, std::shared_ptr<CXMLShape>& shape)
{
    const std::string name = OXMLogName(*this, "createShape");
    try {
        const std::string& elementName = reader->m_elementName;
        if (const auto refused = CNativeRefusedNumber(elementName, reader->getMergeParam())) {
            OXMLogInfo(OXMFormat("%1% refused %2%:%3%", name, elementName, *refused));
            return true;
        }
        if (elementName == CXMLGroup::kNativeElementName) {
            auto group = std::make_shared<CNativeGroupWriter>();
            group->m_parentPage = page;
            auto* readerGroup = dynamic_cast<CXMLGroup*>(reader);
            if (readerGroup == nullptr) {
                throw std::runtime_error("group cast error");
            }
            const auto members = readerGroup->m_shapeList;
            for (const auto& member : members) {
                std::shared_ptr<CXMLShape> writer;
                if (!createShape(page, member.get(), writer)) {
                    throw std::runtime_error("create group contents error");
                }
                if (writer) {
                    group->addShape(std::move(writer));
                }
            }
            group->m_parentPage = page;
            if (!group->readerToWriter(reader)) {
                throw std::runtime_error("shape generate error");
            }
            shape = std::move(group);
            return true;
        }
        for (const auto& entry : kShapeWriters) {
            if (elementName == entry.elementName) {
                auto writer = entry.make();
                writer->m_parentPage = page;
                if (!writer->readerToWriter(reader)) {
                    throw std::runtime_error("shape generate error");
                }
                shape = std::move(writer);
                return true;
            }
        }
        OXMLogInfo(OXMFormat("%1% unknown type:%2%", name, elementName));
        return true;
    } catch (const std::exception& error) {
        OXMLogException(name, error);
        throw;
    }
}

// Document

CNativeDocumentWriter::~CNativeDocumentWriter() = default;

bool CNativeDocumentWriter::readerToWriter(CXMLDocument* reader)
{
    return loggedWrite(*this, [&] {
        const OXMAttrMap values = reader->getMergeParam();
        if (const auto refused = CNativeRefusedPageSize(values)) {
            throw std::runtime_error("page size error:" + *refused);
        }
        const OXMAttrList list = {
            {"version", "1.0"},
            {"xmlns:zam", "http://www.w3.org/2001/XMLSchema-instance"},
            {"application", OXMToolsGetAppName()},
            {"file-type", "zam-data"},
            {"os", OXMToolsGetOSVersion()},
            {"date", ""},
            {"screen", "1"},
            {"width", "0"},
            {"height", "0"},
        };
        pt::ptree root;
        makeAttrTree(root, list, values, false);
        for (const auto& page : m_pageList) {
            root.push_back(pt::ptree::value_type("zam:page", page->m_ptree));
        }
        pt::ptree document;
        document.push_back(pt::ptree::value_type("zam", root));
        m_ptree.swap(document);
        return true;
    });
}

// Page

CNativePageWriter::~CNativePageWriter() = default;

bool CNativePageWriter::readerToWriter(CXMLPage* reader)
{
    return loggedWrite(*this, [&] {
        m_ptree = buildContainer({{"bg-color", "#FFFFFFFF"}, {"bg-image", ""}}, reader->getMergeParam(), m_shapeList);
        return true;
    });
}

// Group

CNativeGroupWriter::~CNativeGroupWriter() = default;

bool CNativeGroupWriter::readerToWriter(CXMLShape* reader)
{
    return loggedWrite(*this, [&] {
        m_elementName = CXMLGroup::kNativeElementName;
        m_ptree = buildContainer({{"transform", ""}}, reader->getMergeParam(), m_shapeList);
        return true;
    });
}
