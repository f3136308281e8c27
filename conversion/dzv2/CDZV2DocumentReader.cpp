/*
 * Takes the page size from a root "svg" and converts page elements to native form. A page is
 * parsed first, with each child going to the reader factory, and convertToNative then runs over
 * the shapes in m_shapeList. Size errors end as a false result, while page errors leave as
 * exceptions.
 */
#include "conversion/dzv2/CDZV2DocumentReader.h"

#include <stdexcept>
#include <string>

#include "conversion/dzv2/CDZV2ReaderFactory.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"

// Document

CDZV2DocumentReader::~CDZV2DocumentReader() = default;

bool CDZV2DocumentReader::setPageSize(const boost::property_tree::ptree& svgElement)
{
    try {
        const auto attributes = findAttribute(svgElement);
        if (!attributes) {
            throw std::runtime_error("attribute not exists");
        }
        const auto sizeOf = [&attributes](const char* name) {
            const std::string value = getAttribute(*attributes, name);
            if (value.empty()) {
                throw std::runtime_error(std::string(name) + " not exists");
            }
            return eraseSuffixString(value, "pt");
        };
        // The width is stored before the height is read, so after a false result neither size
        // should be used.
        m_width = sizeOf("width");
        m_height = sizeOf("height");
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "setPageSize"), error);
        return false;
    }
}

// Page

CDZV2PageReader::~CDZV2PageReader() = default;

bool CDZV2PageReader::parse(CXMLDocument*, const boost::property_tree::ptree& svgElement)
{
    try {
        auto& factory = CDZV2ReaderFactory::requiredInstance();
        // Property trees keep XML attributes as a child named "<xmlattr>", so the factory is
        // handed that entry too, and one refused child fails the page.
        for (const auto& item : svgElement) {
            if (!factory.parsePageItem(this, item)) {
                throw std::runtime_error("parsePageItem error");
            }
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parse"), error);
        throw;
    }
}

bool CDZV2PageReader::convertToNative()
{
    // Cleared before the shapes run, because a later clear would drop attributes that
    // resultFileCreate adds meanwhile.
    m_attrMap.clear();
    m_attrMap["bg-color"] = "#FFFFFFFF";
    for (const auto& shape : m_shapeList) {
        if (!shape->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
    }
    return true;
}

void CDZV2PageReader::resultFileCreate(CFileCreator* creator)
{
    for (const auto& [name, value] : creator->getResultParams()) {
        m_attrMap[name] = value;
    }
}
