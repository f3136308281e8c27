/*
 * Writes native content in two ways: as writer objects that build element trees, and as text
 * appended straight from the reader nodes. Both ways ask classify what a node becomes, so they
 * keep and drop the same elements. In the text way a ContentStream writes the root before the
 * first page, then the pages in the order they are handed over, and is completed by finish.
 * Drawing elements give up their attributes when written, so a reader tree serves for one run. The
 * names of referenced files gather in the factory, which each new stream clears.
 */
#include "conversion/native/CNativeWriterFactory.h"

#include <cstring>
#include <functional>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/native/CNativeNumberCheck.h"
#include "conversion/native/CNativeShapeWriters.h"

namespace pt = boost::property_tree;

namespace {

// Gives the make functions one common signature, so that their addresses fit into the table below.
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
    // The bare throw passes on the original exception with its type. Exceptions not derived from
    // std::exception pass through without a log record.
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
        // An empty tree is inserted first and the child's tree swapped into it, since building the
        // pair from the child's tree would copy the whole subtree. The child's own tree is empty
        // afterwards.
        element.push_back(pt::ptree::value_type(child->m_elementName, pt::ptree()))->second.swap(child->m_ptree);
    }
    return element;
}

// The attributes that name files of the native folder.
bool namesFile(std::string_view attribute)
{
    // The element is not looked at: a link attribute counts wherever it is written.
    return attribute == "bg-image" || attribute == "bg-image2" || attribute == "image" || attribute == "link";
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

CNativeWriterFactory::Item CNativeWriterFactory::classify(CXMLShape* reader) const
{
    const std::string& elementName = reader->m_elementName;
    // Refusal is tested before anything else, so a refused group is dropped together with its
    // members, which are then not visited.
    if (const auto refused = CNativeRefusedElement(elementName, reader->m_attrMap)) {
        // The host tells the user that the file was read only in part.
        OXMToolsNoteReadReplacement(
            elementName, OXMFormat("%1% refused %2%:%3%", logName(), elementName, *refused), true);
        return {};
    }
    if (elementName == CXMLGroup::kNativeElementName) {
        // The element name alone does not prove the type, and the callers go on to read the
        // group's member list.
        auto* group = dynamic_cast<CXMLGroup*>(reader);
        if (group == nullptr) {
            throw std::runtime_error("group cast error");
        }
        return {group, nullptr};
    }
    if (const auto* layout = CNativeShapeWriter::layoutFor(elementName)) {
        return {nullptr, layout};
    }
    // Unlike a refused element, an unknown one is only logged and not reported to the host.
    OXMLogInfo(OXMFormat("%1% unknown type:%2%", logName(), elementName));
    return {};
}

std::string CNativeWriterFactory::logName() const
{
    // Named only for a log record: naming demangles the class name.
    return OXMLogName(*this, "createShape");
}

bool CNativeWriterFactory::createShape(CXMLPage* page, CXMLShape* reader, std::shared_ptr<CXMLShape>& shape)
{
    try {
        const Item item = classify(reader);
        if (item.group != nullptr) {
            auto group = std::make_shared<CNativeGroupWriter>();
            group->m_parentPage = page;
            // The copied list shares ownership of the members and keeps them alive through the
            // recursion.
            const auto members = item.group->m_shapeList;
            for (const auto& member : members) {
                std::shared_ptr<CXMLShape> writer;
                // A nested group comes back through this same method, so an error deep inside is
                // logged again at each level it passes.
                if (!createShape(page, member.get(), writer)) {
                    throw std::runtime_error("create group contents error");
                }
                // An empty writer with a true answer means that the member was skipped, which is
                // no error.
                if (writer) {
                    group->addShape(std::move(writer));
                }
            }
            // A group none of whose members is written is no element the native reader keeps.
            if (group->m_shapeList.empty()) {
                OXMLogInfo(OXMFormat("%1% empty group left out", logName()));
                return true;
            }
            // Must follow the loop, because the group's element is assembled from the writers
            // added there.
            if (!group->readerToWriter(reader)) {
                throw std::runtime_error("shape generate error");
            }
            shape = std::move(group);
            return true;
        }
        if (item.layout != nullptr) {
            // The layout table and this one must hold the same names. An element with a layout but
            // no entry here would fall through and be left out without a log record.
            for (const auto& entry : kShapeWriters) {
                if (item.layout->elementName == entry.elementName) {
                    auto writer = entry.make();
                    writer->m_parentPage = page;
                    if (!writer->readerToWriter(reader)) {
                        throw std::runtime_error("shape generate error");
                    }
                    shape = std::move(writer);
                    return true;
                }
            }
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(logName(), error);
        throw;
    }
}

void CNativeWriterFactory::appendAttributes(
    std::string& text, const OXMAttrList& list, const OXMAttrMap& values, std::vector<std::string>& fileNames)
{
    // The default stands in only for a missing key. A page whose bg-color is present but empty
    // gets no bg-color at all, not #FFFFFFFF.
    for (const auto& [name, fallback] : list) {
        const auto found = values.find(name);
        appendAttribute(text, name, found == values.end() ? fallback : found->second, fileNames);
    }
}

void CNativeWriterFactory::appendAttribute(
    std::string& text, std::string_view name, std::string_view value, std::vector<std::string>& fileNames)
{
    // Empty values are not written.
    if (value.empty()) {
        return;
    }
    text += ' ';
    text += name;
    text += "=\"";
    // Only the value is encoded; the names come from literals in the code and are appended as they
    // are.
    OXMEncodeXMLValue(value, [&text](std::string_view piece) { text += piece; });
    text += '"';
    if (namesFile(name)) {
        // The value is kept as the reader held it, not in its encoded form, so it can differ from
        // the text just written.
        fileNames.emplace_back(value);
    }
}

bool CNativeWriterFactory::appendItem(std::string& text, CXMLShape* reader, std::vector<std::string>& fileNames) const
{
    try {
        const Item item = classify(reader);
        if (item.group != nullptr) {
            std::string members;
            // The members go to a text of their own because the group's start tag is wanted only
            // if one of them is written. The answers can be ignored, as a skipped member appends
            // nothing. File names go directly to the shared list and stay in document order, since
            // the group's only attribute names no file.
            for (const auto& member : item.group->m_shapeList) {
                appendItem(members, member.get(), fileNames);
            }
            // A group none of whose members is written is no element the native reader keeps.
            if (members.empty()) {
                OXMLogInfo(OXMFormat("%1% empty group left out", logName()));
                return false;
            }
            text += '<';
            text += CXMLGroup::kNativeElementName;
            appendAttributes(text, {{"transform", ""}}, reader->m_attrMap, fileNames);
            text += '>';
            text += members;
            text += "</";
            text += CXMLGroup::kNativeElementName;
            text += '>';
            return true;
        }
        if (item.layout == nullptr) {
            return false;
        }
        // A reader node is written once: its attributes go as they are written.
        const OXMAttrMap values = std::move(reader->m_attrMap);
        // Leaves the reader's map definitely empty, which a move alone does not promise. The local
        // map must outlive the loops below, which hold pointers to its values.
        reader->m_attrMap.clear();
        // The attributes in the layout's order with their values.
        std::vector<std::pair<std::string_view, const std::string*>> written;
        for (const char* name : CNativeShapeWriter::attributeNames(*item.layout, values)) {
            const auto found = values.find(name);
            if (found != values.end()) {
                written.emplace_back(name, &found->second);
            }
        }
        // Room for the element as it is when nothing in it is escaped, made at once: an element with a long value
        // appended attribute by attribute would leave the text growing to twice its length.
        std::size_t length = text.size() + std::strlen(item.layout->elementName) + 3;
        // The 3 above stands for the opening bracket and the closing slash and bracket, the 4 here
        // for a space, an equals sign and two quotes. For zam:line with x1 of 5 that is 8 + 3 + 2
        // + 1 + 4 = 18 characters.
        for (const auto& [name, value] : written) {
            length += name.size() + value->size() + 4;
        }
        text.reserve(length);
        text += '<';
        text += item.layout->elementName;
        for (const auto& [name, value] : written) {
            appendAttribute(text, name, *value, fileNames);
        }
        text += "/>";
        return true;
    } catch (const std::exception& error) {
        OXMLogException(logName(), error);
        throw;
    }
}

// Document

CNativeDocumentWriter::~CNativeDocumentWriter() = default;

bool CNativeDocumentWriter::readerToWriter(CXMLDocument* reader)
{
    return loggedWrite(*this, [&] {
        // The page writers must be complete by now, since their trees are moved into the root. A
        // refused page size throws here, before any page has lost its tree.
        pt::ptree root = rootElement(*reader);
        for (const auto& page : m_pageList) {
            root.push_back(pt::ptree::value_type("zam:page", pt::ptree()))->second.swap(page->m_ptree);
        }
        // The outer tree has no name of its own and holds zam as its child, the same shape that
        // the native document reader takes.
        pt::ptree document;
        document.push_back(pt::ptree::value_type("zam", pt::ptree()))->second.swap(root);
        m_ptree.swap(document);
        return true;
    });
}

pt::ptree CNativeDocumentWriter::rootElement(const CXMLDocument& reader)
{
    const OXMAttrMap values = reader.getMergeParam();
    // Checked before the attributes are put together, so a bad size stops both the tree and the
    // text before a root exists.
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
    // Lives on the stack so that an exception from a page or from finish runs its destructor,
    // which removes the partial file.
    ContentStream stream(*this, *readerDocument, file);
    const auto pages = readerDocument->m_pageList;
    for (const auto& page : pages) {
        stream.writePage(*page);
    }
    stream.finish();
}

CNativeWriterFactory::ContentStream::ContentStream(
    CNativeWriterFactory& factory, const CXMLDocument& document, boost::filesystem::path file)
    : m_factory(factory), m_document(document), m_file(std::move(file))
{
    // The list belongs to the factory, not to the stream, so two streams of one factory must not
    // be in use at the same time.
    m_factory.m_fileNames.clear();
    m_stream.open(m_file, std::ios::binary | std::ios::trunc);
    if (!m_stream) {
        // An exception from a constructor means that the destructor does not run, so nothing is
        // removed when the file could not be opened.
        throw pt::xml_parser::xml_parser_error("cannot open file", m_file.string(), 0);
    }
    // A new stream takes the global locale, which could change how numbers and characters are
    // written; the classic one keeps the output the same everywhere.
    m_stream.imbue(std::locale::classic());
}

CNativeWriterFactory::ContentStream::~ContentStream()
{
    if (!m_finished) {
        // Closed first because Windows does not delete a file that is still open in the usual way.
        // The error code variant keeps remove from throwing inside a destructor.
        m_stream.close();
        boost::system::error_code ignored;
        boost::filesystem::remove(m_file, ignored);
    }
}

void CNativeWriterFactory::ContentStream::writeRoot()
{
    // The declaration and the root element as writeXMLFile writes the whole tree.
    std::ostringstream rootText;
    rootText.imbue(std::locale::classic());
    // Goes to a string first because the end of the tag may have to change. A refused page size
    // throws here, with nothing yet sent to the file.
    writeXMLElement(rootText, "zam", CNativeDocumentWriter::rootElement(m_document));
    std::string rootTag = rootText.str();
    if (!m_document.m_pageList.empty()) {
        // Without children the root ends in a slash and a bracket; the two are replaced by the
        // bracket alone so that pages can follow. With no pages the closed form stays, and finish
        // adds no end tag under the same condition.
        rootTag.replace(rootTag.size() - 2, 2, ">");
    }
    writeXMLDeclaration(m_stream);
    m_stream << rootTag;
    m_rootWritten = true;
}

// Appends to whatever the text already holds, so callers pass it in empty.
template <typename Flush>
void CNativeWriterFactory::makePage(
    CXMLPage& page, std::vector<std::string>& fileNames, std::string& text, Flush flush) const
{
    // The page is made from the reader's attributes, without a tree of its elements.
    text += "<zam:page";
    appendAttributes(text, {{"bg-color", "#FFFFFFFF"}, {"bg-image", ""}}, page.getMergeParam(), fileNames);
    text += '>';
    bool empty = true;
    const auto shapes = page.m_shapeList;
    for (const auto& shape : shapes) {
        if (appendItem(text, shape.get(), fileNames)) {
            empty = false;
        }
        // Nothing is flushed until an element has been written, because the end of the start tag
        // may still have to be altered below. The size is tested only between the page's items, so
        // a block can exceed 1048576 bytes by the length of one item, and a group counts as one.
        if (!empty && text.size() >= kItemBlock) {
            flush(text);
        }
    }
    if (empty) {
        // The last character is still the bracket of the start tag. It becomes a slash and a new
        // bracket follows, which turns the tag into a closed element without content.
        text.back() = '/';
        text += '>';
    } else {
        text += "</zam:page>";
    }
}

void CNativeWriterFactory::makePageText(CXMLPage& page, PageText& made) const
{
    made.text.clear();
    made.fileNames.clear();
    // The flush does nothing, so the whole page stays in the text however long it grows.
    makePage(page, made.fileNames, made.text, [](std::string&) {});
}

void CNativeWriterFactory::ContentStream::writePage(CXMLPage& page)
{
    if (!m_rootWritten) {
        writeRoot();
    }
    // The page goes to the file in blocks, so that a page of many elements or of one long one is never held
    // twice.
    const auto flush = [this](std::string& text) {
        // The result is not tested here: a failed write leaves the stream in an error state, which
        // finish detects.
        m_stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
        // The room a long element took is let go.
        if (text.capacity() > 4 * kItemBlock) {
            std::string().swap(text);
        }
    };
    m_factory.makePage(page, m_factory.m_fileNames, m_text, flush);
    // Writes the rest of the page with its end tag and leaves the text empty for the next page.
    flush(m_text);
}

void CNativeWriterFactory::ContentStream::writePage(const PageText& page)
{
    // The first page handed over brings out the root, so the document's attributes and size must
    // be settled by then.
    if (!m_rootWritten) {
        writeRoot();
    }
    m_stream.write(page.text.data(), static_cast<std::streamsize>(page.text.size()));
    // Names are added in the order of these calls, so pages made in parallel must still be handed
    // over in document order.
    m_factory.m_fileNames.insert(m_factory.m_fileNames.end(), page.fileNames.begin(), page.fileNames.end());
}

void CNativeWriterFactory::ContentStream::finish()
{
    // Reached without a root when no page was handed over.
    if (!m_rootWritten) {
        writeRoot();
    }
    // Must agree with the test in writeRoot: if the page list went from empty to filled or back in
    // between, the start and end of the root would not match.
    if (!m_document.m_pageList.empty()) {
        m_stream << "</zam>";
    }
    // Buffered text is pushed out before the test, so that a failure such as a full disk shows up
    // now. The throw leaves the stream unfinished, and the destructor then removes the file.
    m_stream.flush();
    if (!m_stream) {
        throw pt::xml_parser::xml_parser_error("write error", m_file.string(), 0);
    }
    m_finished = true;
}

// Page

CNativePageWriter::~CNativePageWriter() = default;

bool CNativePageWriter::readerToWriter(CXMLPage* reader)
{
    return loggedWrite(*this, [&] {
        // The attributes come from the reader, the children from this writer's own list, which
        // must be filled beforehand. The names and defaults repeat those in makePage and have to
        // change together with them.
        m_ptree = buildContainer({{"bg-color", "#FFFFFFFF"}, {"bg-image", ""}}, reader->getMergeParam(), m_shapeList);
        return true;
    });
}

// Group

CNativeGroupWriter::~CNativeGroupWriter() = default;

bool CNativeGroupWriter::readerToWriter(CXMLShape* reader)
{
    return loggedWrite(*this, [&] {
        // The enclosing page or group files this element's tree under the name set here.
        m_elementName = CXMLGroup::kNativeElementName;
        // Only the transform is carried over; other attributes of the reader group are left out,
        // as in appendItem.
        m_ptree = buildContainer({{"transform", ""}}, reader->getMergeParam(), m_shapeList);
        return true;
    });
}
