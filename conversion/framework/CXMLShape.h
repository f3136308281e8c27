#pragma once

#include <string>
#include <utility>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLPageItem.h"
#include "conversion/framework/OXMTypes.h"

// One drawing element of a page. m_elementName is the tag the node was read from (reader) or writes
// (writer); writer factories choose the writer class by the reader's element name.
class CXMLShape : public CXMLPageItem {
public:
    using Element = std::pair<const std::string, boost::property_tree::ptree>;

    CXMLShape() = default;
    ~CXMLShape() override;

    void Release() override;
    virtual bool parse(CXMLPage* page, const Element& element);
    virtual bool readerToWriter(CXMLShape* readerShape);
    virtual bool convertToNative();
    virtual bool convertFromNative();
    virtual bool generate();

    OXMAttrMap getMergeParam() const;

    OXMAttrMap m_attrMap;
    std::string m_elementName;
    boost::property_tree::ptree m_ptree;
};
