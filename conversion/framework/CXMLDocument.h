#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/OXMTypes.h"

class CXMLPage;

// Root node of a format-neutral document tree. A reader document is filled from the parsed source tree; a
// writer document builds the output document in m_ptree. Format classes override the operations; the base
// bodies answer false.
class CXMLDocument {
public:
    CXMLDocument() = default;
    CXMLDocument(const CXMLDocument&) = delete;
    CXMLDocument& operator=(const CXMLDocument&) = delete;
    virtual ~CXMLDocument();

    virtual bool parse(const boost::property_tree::ptree& document);
    virtual bool readerToWriter(CXMLDocument* readerDocument);
    virtual bool convertToNative();
    virtual bool convertFromNative();
    virtual bool generate();
    virtual void Release();

    void addPage(std::shared_ptr<CXMLPage> page);
    OXMAttrMap getMergeParam() const;

    // For readers of other formats: the native root attributes of a one-screen document of m_width x m_height.
    void setNativeRootAttributes();
    // The same, then every page converted to native (convertPageToNative).
    bool convertPagesToNativeDocument();
    // Converts the page to native; "page convert error" when it fails.
    static void convertPageToNative(CXMLPage& page);

    OXMAttrMap m_attrMap;
    boost::property_tree::ptree m_ptree;
    std::vector<std::shared_ptr<CXMLPage>> m_pageList;
    std::string m_width;
    std::string m_height;
    std::int32_t m_screenCount = 1;
    std::string m_viewBoxWidth;
    std::string m_viewBoxHeight;
    // Factor by which the old whiteboard format's shape readers scale stroke widths.
    double m_strokeScale = 1.0;
};
