/*
 * Builds a writer document from a reader document: each page gets its writer shapes and then its
 * own readerToWriter, and the document's readerToWriter runs last, over the finished pages. The
 * node types come from createDocument, createPage and createShape, which create nothing here, so a
 * derived factory has to supply them. File requests go on to m_converter, and one pointer in this
 * unit holds the installed factory.
 */
#include "conversion/framework/CXMLWriterFactory.h"

#include <stdexcept>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {
// Owned by the registry while installed.
CXMLWriterFactory* gWriterFactory = nullptr;
} // namespace

CXMLWriterFactory::~CXMLWriterFactory()
{
    m_converter = nullptr;
}

std::unique_ptr<CXMLDocument> CXMLWriterFactory::createDocumentWriter(CXMLDocument* readerDocument)
{
    try {
        auto writer = createDocument();
        if (!writer) {
            throw std::runtime_error("document create error");
        }
        // The list is copied, so a change to the reader document's page list during generation
        // cannot disturb the loop.
        const auto pages = readerDocument->m_pageList;
        for (const auto& page : pages) {
            // The generatePage below raises instead of answering false; the check serves
            // overrides. A failing shape is therefore logged twice, there and here.
            if (!generatePage(writer.get(), page.get())) {
                throw std::runtime_error("page generate error");
            }
        }
        if (!writer->readerToWriter(readerDocument)) {
            throw std::runtime_error("document generate error");
        }
        return writer;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "createDocumentWriter"), error);
        throw;
    }
}

void CXMLWriterFactory::writeDocument(CXMLDocument* readerDocument, const boost::filesystem::path& file)
{
    // The file is opened only after the whole tree is built, so a failed conversion leaves an
    // existing file as it was.
    const std::unique_ptr<CXMLDocument> writer = createDocumentWriter(readerDocument);
    if (!writer) {
        throw std::runtime_error("createDocument error");
    }
    writeXMLFile(file, writer->m_ptree);
}

bool CXMLWriterFactory::generatePage(CXMLDocument* writerDocument, CXMLPage* readerPage)
{
    try {
        std::shared_ptr<CXMLPage> page = createPage();
        if (!page) {
            throw std::runtime_error("page create error");
        }
        // Set before the shapes are created, so that createShape can reach the document through
        // the page.
        page->m_parentDocument = writerDocument;
        const auto items = readerPage->m_shapeList;
        for (const auto& item : items) {
            std::shared_ptr<CXMLShape> shape;
            if (!createShape(page.get(), item.get(), shape)) {
                throw std::runtime_error("shape generate error");
            }
            if (shape) {
                page->addShape(std::move(shape));
            }
        }
        if (!page->readerToWriter(readerPage)) {
            throw std::runtime_error("page generate error");
        }
        // Appended last: when a shape or the page fails, the writer document does not get a
        // half-filled page.
        writerDocument->addPage(std::move(page));
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "generatePage"), error);
        throw;
    }
}

std::unique_ptr<CXMLDocument> CXMLWriterFactory::createDocument()
{
    return nullptr;
}

std::shared_ptr<CXMLPage> CXMLWriterFactory::createPage()
{
    return nullptr;
}

bool CXMLWriterFactory::createShape(CXMLPage*, CXMLShape*, std::shared_ptr<CXMLShape>&)
{
    return false;
}

void CXMLWriterFactory::addCopyFile(const std::string& source, const std::string& destination)
{
    if (m_converter != nullptr) {
        m_converter->addCopyFile(source, destination);
    }
}

void CXMLWriterFactory::addFileCreator(std::shared_ptr<CFileCreator> creator)
{
    if (m_converter != nullptr) {
        m_converter->addFileCreator(std::move(creator));
    }
}

std::string CXMLWriterFactory::getWriteFileSrcPath() const
{
    // Without a converter there is no path to answer, so this raises where the file requests above
    // are dropped.
    if (m_converter == nullptr) {
        throw std::logic_error("getWriteFileSrcPath needs a running converter");
    }
    return m_converter->getWriteSrcPath().string();
}

void CXMLWriterFactory::setWriterFactory(CXMLWriterFactory* factory)
{
    gWriterFactory = factory;
}

CXMLWriterFactory* CXMLWriterFactory::sharedWriterFactory()
{
    return gWriterFactory;
}

void CXMLWriterFactory::terminateWriterFactory()
{
    // The pointer is cleared before the factory is deleted at the end of the scope, so the
    // factory's destructor already finds no current factory.
    std::unique_ptr<CXMLWriterFactory> installed(gWriterFactory);
    gWriterFactory = nullptr;
}
