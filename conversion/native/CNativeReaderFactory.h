#pragma once

#include <memory>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLReaderFactory.h"
#include "conversion/framework/CXMLShape.h"

// Reader family of the native "content.xml": one document reader for the root "zam", one page reader per
// "zam:page", one group reader per "zam:g" and one shape reader per drawing element. Every node keeps its
// element's name and attributes as text and converts nothing; comments, element text and elements of
// other names are dropped.
class CNativeReaderFactory : public CXMLReaderFactory {
public:
    CNativeReaderFactory() = default;
    ~CNativeReaderFactory() override;

    // The current reader factory when it is a native one, else null.
    static CNativeReaderFactory* sharedInstance();

    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;
    // Makes and parses the node of a drawing element or group; any other name (attributes and comments
    // included) makes nothing and answers true.
    bool createShape(CXMLPage* page, const Element& element, std::shared_ptr<CXMLShape>& shape) override;
};

class CNativeDocumentReader : public CXMLDocument {
public:
    CNativeDocumentReader() = default;
    ~CNativeDocumentReader() override;

    // Takes the whole file tree; its child "zam" must exist.
    bool parse(const boost::property_tree::ptree& document) override;
};

class CNativePageReader : public CXMLPage {
public:
    CNativePageReader() = default;
    ~CNativePageReader() override;

    bool parse(CXMLDocument* document, const boost::property_tree::ptree& pageElement) override;
};

class CNativeGroupReader : public CXMLGroup {
public:
    CNativeGroupReader() = default;
    ~CNativeGroupReader() override;

    bool parse(CXMLPage* page, const Element& element) override;
};

class CNativeShapeReader : public CXMLShape {
public:
    CNativeShapeReader() = default;
    ~CNativeShapeReader() override;

    bool parse(CXMLPage* page, const Element& element) override;
};
