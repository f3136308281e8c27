#pragma once

#include <memory>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/OXMTypes.h"

class CXMLDocument;
class CXMLShape;

// One page of a document tree, with its items in the order in which they were added.
class CXMLPage {
public:
    CXMLPage() = default;
    CXMLPage(const CXMLPage&) = delete;
    CXMLPage& operator=(const CXMLPage&) = delete;
    virtual ~CXMLPage();

    virtual bool parse(CXMLDocument* document, const boost::property_tree::ptree& pageElement);
    virtual bool readerToWriter(CXMLPage* readerPage);
    virtual bool convertToNative();
    virtual bool convertFromNative();
    virtual bool generate();
    virtual void Release();

    void addShape(std::shared_ptr<CXMLShape> shape);
    OXMAttrMap getMergeParam() const;

    OXMAttrMap m_attrMap;
    boost::property_tree::ptree m_ptree;
    CXMLDocument* m_parentDocument = nullptr; // not owned
    std::vector<std::shared_ptr<CXMLShape>> m_shapeList;
};
