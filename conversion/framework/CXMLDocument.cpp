/*
 * Holds the base behaviour of the document tree: a document owns pages, a page owns shapes, and a
 * group is a shape that owns further shapes. Conversion to native runs from the top down, with
 * false from a page or a group's child turned into an exception. The base bodies are neutral
 * defaults, some answering true and some false, so check the default before relying on a missing
 * override.
 */
#include "conversion/framework/CXMLDocument.h"

#include <stdexcept>

#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLPageItem.h"
#include "conversion/framework/CXMLShape.h"

// Document

CXMLDocument::~CXMLDocument()
{
    // The qualified call runs this class's Release alone; overrides in derived classes are not
    // reached from a base destructor.
    CXMLDocument::Release();
}

bool CXMLDocument::parse(const boost::property_tree::ptree&)
{
    return false;
}

bool CXMLDocument::readerToWriter(CXMLDocument*)
{
    return false;
}

bool CXMLDocument::convertToNative()
{
    return false;
}

bool CXMLDocument::convertFromNative()
{
    return false;
}

bool CXMLDocument::generate()
{
    return false;
}

void CXMLDocument::Release()
{
    m_attrMap.clear();
    m_ptree.clear();
    m_pageList.clear();
    m_width.clear();
    m_height.clear();
    m_viewBoxWidth.clear();
    m_viewBoxHeight.clear();
    m_screenCount = 1;
}

// Pages are converted in the order added here. The page's m_parentDocument is not set by this
// call.
void CXMLDocument::addPage(std::shared_ptr<CXMLPage> page)
{
    m_pageList.push_back(std::move(page));
}

OXMAttrMap CXMLDocument::getMergeParam() const
{
    return m_attrMap;
}

// Page

CXMLPage::~CXMLPage()
{
    CXMLPage::Release();
}

bool CXMLPage::parse(CXMLDocument*, const boost::property_tree::ptree&)
{
    return true;
}

bool CXMLPage::readerToWriter(CXMLPage*)
{
    return false;
}

bool CXMLPage::convertToNative()
{
    return true;
}

bool CXMLPage::convertFromNative()
{
    return false;
}

bool CXMLPage::generate()
{
    return false;
}

void CXMLPage::Release()
{
    m_attrMap.clear();
    m_ptree.clear();
    m_parentDocument = nullptr;
    m_shapeList.clear();
}

void CXMLPage::addShape(std::shared_ptr<CXMLShape> shape)
{
    m_shapeList.push_back(std::move(shape));
}

OXMAttrMap CXMLPage::getMergeParam() const
{
    return m_attrMap;
}

// Page item

CXMLPageItem::~CXMLPageItem()
{
    m_parentPage = nullptr;
}

void CXMLPageItem::Release()
{
    m_parentPage = nullptr;
}

// Shape

CXMLShape::~CXMLShape()
{
    CXMLShape::Release();
}

void CXMLShape::Release()
{
    m_attrMap.clear();
    m_elementName.clear();
    m_ptree.clear();
    m_parentPage = nullptr;
}

bool CXMLShape::parse(CXMLPage*, const Element&)
{
    return true;
}

bool CXMLShape::readerToWriter(CXMLShape*)
{
    return true;
}

bool CXMLShape::convertToNative()
{
    return true;
}

bool CXMLShape::convertFromNative()
{
    return false;
}

bool CXMLShape::generate()
{
    return false;
}

OXMAttrMap CXMLShape::getMergeParam() const
{
    return m_attrMap;
}

// Group

CXMLGroup::~CXMLGroup()
{
    CXMLGroup::Release();
}

void CXMLGroup::Release()
{
    // Drops the children from last to first; a child held elsewhere through its shared pointer
    // lives on.
    while (!m_shapeList.empty()) {
        m_shapeList.pop_back();
    }
    CXMLShape::Release();
}

bool CXMLGroup::parse(CXMLPage*, const Element&)
{
    return true;
}

bool CXMLGroup::convertToNative()
{
    // Over a copy, so that each child stays alive while it converts whatever it does to the list.
    const auto children = m_shapeList;
    for (const auto& child : children) {
        if (!child->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
    }
    // Reached only when all children succeeded. If the second of three fails, the first stays
    // converted, the third is not tried and the group keeps its earlier name.
    m_elementName = kNativeElementName;
    return true;
}

void CXMLGroup::addShape(std::shared_ptr<CXMLShape> shape)
{
    m_shapeList.push_back(std::move(shape));
}

// Copies m_width and m_height as they are now, so they must be filled before the call. Other keys
// in the map are kept.
void CXMLDocument::setNativeRootAttributes()
{
    m_attrMap["version"] = "1.0";
    m_attrMap["date"] = "";
    m_attrMap["screen"] = "1";
    m_attrMap["width"] = m_width;
    m_attrMap["height"] = m_height;
}

// Never answers false: a failing page leaves by exception, with the root attributes and earlier
// pages already changed.
bool CXMLDocument::convertPagesToNativeDocument()
{
    setNativeRootAttributes();
    for (const auto& page : m_pageList) {
        convertPageToNative(*page);
    }
    return true;
}

void CXMLDocument::convertPageToNative(CXMLPage& page)
{
    if (!page.convertToNative()) {
        throw std::runtime_error("page convert error");
    }
}
