/*
 * Builds the native document model from a property tree, with one reader class each for document,
 * pages, groups and plain shapes. The document reader passes each page element to the factory, and
 * pages and groups pass their children to its parsePageItem; createShape picks the reader for an
 * element and runs its parse. Readers find the factory through the shared slot, so a
 * CNativeReaderFactory must be installed there before parsing starts. Group and shape readers
 * report a failure as false, which createShape turns into an exception; the document reader logs
 * and rethrows.
 */
#include "conversion/native/CNativeReaderFactory.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {

const char* const kPageName = "zam:page";

// The drawing elements besides the group that the readers keep.
constexpr std::array<std::string_view, 9> kShapeNames = {
    "zam:polyline",
    "zam:rectangle",
    "zam:ellipse",
    "zam:line",
    "zam:triangle",
    "zam:image",
    "zam:text",
    "zam:link",
    "zam:video",
};

bool isShapeName(const std::string& name)
{
    for (const auto shapeName : kShapeNames) {
        if (name == shapeName) {
            return true;
        }
    }
    return false;
}

// The readers reach the factory through the current slot; a conversion driver must have installed it.
CNativeReaderFactory& requireFactory()
{
    CNativeReaderFactory* factory = CNativeReaderFactory::sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("native reader factory not installed");
    }
    return *factory;
}

// Runs the node's own reading, then takes the element's name and attributes. Errors are logged and answer
// false.
template <typename Body>
bool parsedOrFalse(CXMLShape& node, const CXMLShape::Element& element, Body body)
{
    try {
        // The body runs first, so a node whose children fail keeps its name and attributes unset.
        body();
        node.m_elementName = element.first;
        node.m_attrMap = getAttrMap(element.second);
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(node, "parse"), error);
        return false;
    }
}

} // namespace

// Factory

CNativeReaderFactory::~CNativeReaderFactory() = default;

CNativeReaderFactory* CNativeReaderFactory::sharedInstance()
{
    // The cast gives null both when the slot is empty and when it holds another kind of factory;
    // requireFactory turns either case into an exception.
    return dynamic_cast<CNativeReaderFactory*>(CXMLReaderFactory::sharedReaderFactory());
}

std::unique_ptr<CXMLDocument> CNativeReaderFactory::createDocument()
{
    return std::make_unique<CNativeDocumentReader>();
}

std::shared_ptr<CXMLPage> CNativeReaderFactory::createPage()
{
    return std::make_shared<CNativePageReader>();
}

bool CNativeReaderFactory::createShape(CXMLPage* page, const Element& element, std::shared_ptr<CXMLShape>& shape)
{
    try {
        const std::string& name = element.first;
        if (name == CXMLGroup::kNativeElementName) {
            shape = std::make_shared<CNativeGroupReader>();
        } else if (isShapeName(name)) {
            shape = std::make_shared<CNativeShapeReader>();
        } else {
            // An element of another name is no error: shape stays as the caller passed it, and
            // true is returned because false would signal a failure.
            return true;
        }
        // The owner page must be set before parse, since a group creates its members during parse
        // and they take their page from the group.
        shape->m_parentPage = page;
        // The reader has already logged the cause and answered false; throwing here carries the
        // failure outwards, since the handler below logs and rethrows.
        if (!shape->parse(page, element)) {
            throw std::runtime_error("shape parse error");
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "createShape"), error);
        throw;
    }
}

// Document

CNativeDocumentReader::~CNativeDocumentReader() = default;

bool CNativeDocumentReader::parse(const boost::property_tree::ptree& document)
{
    try {
        // get_child throws when the root "zam" is absent, so such a document ends in the handler
        // below. This method therefore returns true or throws, and never returns false.
        const auto& root = document.get_child("zam");
        CNativeReaderFactory& factory = requireFactory();
        for (const auto& child : root) {
            // Children with other names are skipped without an error, and the first page that
            // fails stops the whole document.
            if (child.first == kPageName && !factory.parsePage(this, child.second)) {
                throw std::runtime_error("parsePage error");
            }
        }
        m_attrMap = getAttrMap(root);
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parse"), error);
        throw;
    }
}

// Page: errors pass through to parsePage, which logs them.

CNativePageReader::~CNativePageReader() = default;

bool CNativePageReader::parse(CXMLDocument*, const boost::property_tree::ptree& pageElement)
{
    CNativeReaderFactory& factory = requireFactory();
    for (const auto& child : pageElement) {
        if (!factory.parsePageItem(static_cast<CXMLPage*>(this), child)) {
            throw std::runtime_error("parsePageItem error");
        }
    }
    m_attrMap = getAttrMap(pageElement);
    return true;
}

// Group: members are created with the group's owner page, so that every node of a page refers to the
// page itself, at any depth.

CNativeGroupReader::~CNativeGroupReader() = default;

bool CNativeGroupReader::parse(CXMLPage*, const Element& element)
{
    return parsedOrFalse(*this, element, [&] {
        CNativeReaderFactory& factory = requireFactory();
        for (const auto& child : element.second) {
            // The group passes itself as the container, not the page it was given, so members
            // belong to the group while still referring to the page.
            if (!factory.parsePageItem(static_cast<CXMLGroup*>(this), child)) {
                throw std::runtime_error("parsePageItem error");
            }
        }
    });
}

// Shape

CNativeShapeReader::~CNativeShapeReader() = default;

bool CNativeShapeReader::parse(CXMLPage*, const Element& element)
{
    // The body is empty because a plain shape creates no child nodes; its name and attributes are
    // all that is taken.
    return parsedOrFalse(*this, element, [] {});
}
