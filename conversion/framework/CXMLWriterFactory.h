#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

class CBaseConverter;
class CFileCreator;
class CXMLDocument;
class CXMLPage;
class CXMLShape;

// Abstract factory that turns reader nodes into writer nodes of the target format. One current writer
// factory exists for the whole process while a conversion step runs (install it with CXMLFactoryScope).
// A derived factory overrides createDocument, createPage and createShape.
class CXMLWriterFactory {
public:
    CXMLWriterFactory() = default;
    CXMLWriterFactory(const CXMLWriterFactory&) = delete;
    CXMLWriterFactory& operator=(const CXMLWriterFactory&) = delete;
    virtual ~CXMLWriterFactory();

    // The writer document built from the reader document: every page through generatePage ("page generate
    // error"), then the document's readerToWriter ("document generate error").
    virtual std::unique_ptr<CXMLDocument> createDocumentWriter(CXMLDocument* readerDocument);
    // Writes the writer document of the reader document as a file: the tree of createDocumentWriter through
    // writeXMLFile. A factory may build and write it in parts instead, to the same text.
    virtual void writeDocument(CXMLDocument* readerDocument, const boost::filesystem::path& file);
    // One writer page with a writer for every reader item ("shape generate error"), appended to the writer
    // document after its readerToWriter ("page generate error").
    virtual bool generatePage(CXMLDocument* writerDocument, CXMLPage* readerPage);
    virtual std::unique_ptr<CXMLDocument> createDocument();
    virtual std::shared_ptr<CXMLPage> createPage();
    // True with the shape left empty skips the reader shape.
    virtual bool createShape(CXMLPage* writerPage, CXMLShape* readerShape, std::shared_ptr<CXMLShape>& shape);

    // File requests of the nodes, queued on the running converter; dropped when there is none.
    void addCopyFile(const std::string& source, const std::string& destination);
    void addFileCreator(std::shared_ptr<CFileCreator> creator);
    // The native document folder the running export reads from. Requires a converter.
    std::string getWriteFileSrcPath() const;

    static void setWriterFactory(CXMLWriterFactory* factory);
    static CXMLWriterFactory* sharedWriterFactory();
    static void terminateWriterFactory();

    CBaseConverter* m_converter = nullptr; // not owned
};
