#pragma once

#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLShape.h"

class CBaseConverter;
class CFileCreator;
class CXMLDocument;
class CXMLGroup;
class CXMLPage;

// Abstract factory that turns a parsed XML tree into reader nodes of one format. One current reader
// factory exists for the whole process while a conversion step runs (install it with CXMLFactoryScope).
// A derived factory overrides createDocument, createPage and createShape.
class CXMLReaderFactory {
public:
    using Element = CXMLShape::Element;

    CXMLReaderFactory() = default;
    CXMLReaderFactory(const CXMLReaderFactory&) = delete;
    CXMLReaderFactory& operator=(const CXMLReaderFactory&) = delete;
    virtual ~CXMLReaderFactory();

    // The reader document of the whole tree; "document parse error" when its parse fails.
    virtual std::unique_ptr<CXMLDocument> createDocumentReader(const boost::property_tree::ptree& document);
    // Creates, parses and appends one page; "page parse error" when its parse fails.
    virtual bool parsePage(CXMLDocument* document, const boost::property_tree::ptree& pageElement);
    // Creates one item and appends it to the page or group; "shape parse error" when createShape fails.
    virtual bool parsePageItem(CXMLPage* page, const Element& element);
    virtual bool parsePageItem(CXMLGroup* group, const Element& element);
    virtual std::unique_ptr<CXMLDocument> createDocument();
    virtual std::shared_ptr<CXMLPage> createPage();
    // True with the shape left empty skips the element; false means reading it failed.
    virtual bool createShape(CXMLPage* page, const Element& element, std::shared_ptr<CXMLShape>& shape);

    // File requests of the nodes, queued on the running converter; dropped when there is none.
    void addCopyFile(const std::string& source, const std::string& destination);
    void addFileCreator(std::shared_ptr<CFileCreator> creator);

    // The registry of the current reader factory. The registry owns an installed factory; installing
    // another one without terminating the first leaves the first alive.
    static void setReaderFactory(CXMLReaderFactory* factory);
    static CXMLReaderFactory* sharedReaderFactory();
    static void terminateReaderFactory();

    CBaseConverter* m_converter = nullptr; // not owned

private:
    bool addItem(CXMLPage* page, CXMLGroup* group, const Element& element);
};
