/*
 * Creates and parses the nodes of a reader tree and keeps the currently installed reader factory.
 * A derived factory supplies the objects through createDocument, createPage and createShape; the
 * functions here parse documents and pages, attach pages and items to their parents, and log and
 * rethrow errors. Requests for file copies and file creators are passed on to the running
 * converter.
 */
#include "conversion/framework/CXMLReaderFactory.h"

#include <stdexcept>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMLog.h"

namespace {
// Owned by the registry while installed.
CXMLReaderFactory* gReaderFactory = nullptr;
} // namespace

CXMLReaderFactory::~CXMLReaderFactory()
{
    m_converter = nullptr;
}

std::unique_ptr<CXMLDocument> CXMLReaderFactory::createDocumentReader(const boost::property_tree::ptree& document)
{
    try {
        auto reader = createDocument();
        if (!reader) {
            throw std::runtime_error("document create error");
        }
        if (!reader->parse(document)) {
            throw std::runtime_error("document parse error");
        }
        return reader;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "createDocumentReader"), error);
        throw;
    }
}

bool CXMLReaderFactory::parsePage(CXMLDocument* document, const boost::property_tree::ptree& pageElement)
{
    try {
        std::shared_ptr<CXMLPage> page = createPage();
        if (!page) {
            throw std::runtime_error("page create error");
        }
        // Set before parse so that the page can reach its document while it is being read.
        page->m_parentDocument = document;
        if (!page->parse(document, pageElement)) {
            throw std::runtime_error("page parse error");
        }
        // Adding comes last, so a page that fails to parse never enters the document's list.
        document->addPage(std::move(page));
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parsePage"), error);
        throw;
    }
}

bool CXMLReaderFactory::parsePageItem(CXMLPage* page, const Element& element)
{
    return addItem(page, nullptr, element);
}

// The group's m_parentPage must be set beforehand, as it is handed to createShape; the new item
// itself goes into the group.
bool CXMLReaderFactory::parsePageItem(CXMLGroup* group, const Element& element)
{
    return addItem(group->m_parentPage, group, element);
}

bool CXMLReaderFactory::addItem(CXMLPage* page, CXMLGroup* group, const Element& element)
{
    try {
        std::shared_ptr<CXMLShape> shape;
        if (!createShape(page, element, shape)) {
            throw std::runtime_error("shape parse error");
        }
        // True with a null shape means that the element yields no item, which is not an error.
        if (shape) {
            if (group != nullptr) {
                group->addShape(std::move(shape));
            } else {
                page->addShape(std::move(shape));
            }
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parsePageItem"), error);
        throw;
    }
}

std::unique_ptr<CXMLDocument> CXMLReaderFactory::createDocument()
{
    return nullptr;
}

std::shared_ptr<CXMLPage> CXMLReaderFactory::createPage()
{
    return nullptr;
}

bool CXMLReaderFactory::createShape(CXMLPage*, const Element&, std::shared_ptr<CXMLShape>&)
{
    return false;
}

// Without a converter the request is dropped silently.
void CXMLReaderFactory::addCopyFile(const std::string& source, const std::string& destination)
{
    if (m_converter != nullptr) {
        m_converter->addCopyFile(source, destination);
    }
}

void CXMLReaderFactory::addFileCreator(std::shared_ptr<CFileCreator> creator)
{
    if (m_converter != nullptr) {
        m_converter->addFileCreator(std::move(creator));
    }
}

// Does not delete a factory installed earlier, so terminateReaderFactory has to come first.
void CXMLReaderFactory::setReaderFactory(CXMLReaderFactory* factory)
{
    gReaderFactory = factory;
}

CXMLReaderFactory* CXMLReaderFactory::sharedReaderFactory()
{
    return gReaderFactory;
}

void CXMLReaderFactory::terminateReaderFactory()
{
    // The factory is deleted on return, when the global pointer is already null, so its destructor
    // cannot find itself installed. With none installed the call does nothing.
    std::unique_ptr<CXMLReaderFactory> installed(gReaderFactory);
    gReaderFactory = nullptr;
}
