#include "conversion/native/CNativeWriterFactory.h"

#include <functional>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <boost/filesystem/fstream.hpp>
#include <boost/property_tree/xml_parser.hpp>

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

// The element of a page or group writer: its attributes, then each child's element tree under the child's
// element name. A child's tree is written once: it moves into the element.
pt::ptree buildContainer(
    const OXMAttrList& list, const OXMAttrMap& values, const std::vector<std::shared_ptr<CXMLShape>>& children)
{
    pt::ptree element;
    makeAttrTree(element, list, values, false);
    for (const auto& child : children) {
        element.push_back(pt::ptree::value_type(child->m_elementName, pt::ptree()))->second.swap(child->m_ptree);
    }
    return element;
}

// The attributes that name files of the native folder.
bool namesFile(const std::string& attribute)
{
    return attribute == "bg-image" || attribute == "bg-image2" || attribute == "image" || attribute == "link";
}

void collectFileNames(const pt::ptree& element, std::vector<std::string>& names)
{
    for (const auto& [key, child] : element) {
        if (key == kOXMAttributeKey) {
            for (const auto& [attribute, value] : child) {
                if (namesFile(attribute) && !value.data().empty()) {
                    names.push_back(value.data());
                }
            }
        } else {
            collectFileNames(child, names);
        }
    }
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
    // Named only for a log record: naming demangles the class name.
    const auto name = [this] { return OXMLogName(*this, "createShape"); };
    try {
        const std::string& elementName = reader->m_elementName;
        if (const auto refused = CNativeRefusedElement(elementName, reader->m_attrMap)) {
            // The host tells the user that the file was read only in part.
            OXMToolsNoteReadReplacement(
                elementName, OXMFormat("%1% refused %2%:%3%", name(), elementName, *refused), true);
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
            // A group none of whose members is written is no element the native reader keeps.
            if (group->m_shapeList.empty()) {
                OXMLogInfo(OXMFormat("%1% empty group left out", name()));
                return true;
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
        OXMLogInfo(OXMFormat("%1% unknown type:%2%", name(), elementName));
        return true;
    } catch (const std::exception& error) {
        OXMLogException(name(), error);
        throw;
    }
}

// Document

CNativeDocumentWriter::~CNativeDocumentWriter() = default;

bool CNativeDocumentWriter::readerToWriter(CXMLDocument* reader)
{
    return loggedWrite(*this, [&] {
        pt::ptree root = rootElement(*reader);
        for (const auto& page : m_pageList) {
            root.push_back(pt::ptree::value_type("zam:page", pt::ptree()))->second.swap(page->m_ptree);
        }
        pt::ptree document;
        document.push_back(pt::ptree::value_type("zam", pt::ptree()))->second.swap(root);
        m_ptree.swap(document);
        return true;
    });
}

pt::ptree CNativeDocumentWriter::rootElement(const CXMLDocument& reader)
{
    const OXMAttrMap values = reader.getMergeParam();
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
    return root;
}

void CNativeWriterFactory::writeDocument(CXMLDocument* readerDocument, const boost::filesystem::path& file)
{
    CXMLDocument& reader = *readerDocument;
    m_fileNames.clear();
    const std::unique_ptr<CXMLDocument> writer = createDocument();
    if (!writer) {
        throw std::runtime_error("document create error");
    }
    boost::filesystem::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("cannot open file", file.string(), 0);
    }
    stream.imbue(std::locale::classic());
    // The declaration and the root element as writeXMLFile writes the whole tree.
    std::ostringstream rootText;
    rootText.imbue(std::locale::classic());
    writeXMLElement(rootText, "zam", CNativeDocumentWriter::rootElement(reader));
    std::string rootTag = rootText.str();
    const bool hasPages = !reader.m_pageList.empty();
    if (hasPages) {
        rootTag.replace(rootTag.size() - 2, 2, ">");
    }
    writeXMLDeclaration(stream);
    stream << rootTag;
    const auto pages = reader.m_pageList;
    for (const auto& page : pages) {
        if (!generatePage(writer.get(), page.get())) {
            throw std::runtime_error("page generate error");
        }
        const pt::ptree& element = writer->m_pageList.back()->m_ptree;
        collectFileNames(element, m_fileNames);
        writeXMLElement(stream, "zam:page", element);
        writer->m_pageList.clear();
    }
    if (hasPages) {
        stream << "</zam>";
    }
    stream.flush();
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("write error", file.string(), 0);
    }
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
