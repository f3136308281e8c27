/*
 * Keeps the root-level records of a document and answers whether a given id belongs to one. An
 * element record holds its attributes whole and is matched by its "ref"; a group record holds only
 * the ids of its members, in document order, and later turns into one native group.
 */
#include "conversion/iwb/CCFFReaderRecords.h"

#include <algorithm>
#include <stdexcept>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CFFReaderTools.h"

// Element record

CCFFElementReader::~CCFFElementReader()
{
    // The class name in the call fixes which version runs: in a destructor no override of a
    // derived class can be reached any more.
    CCFFElementReader::Release();
}

void CCFFElementReader::Release()
{
    m_parsedAttrs.clear();
    CXMLPageItem::Release();
}

bool CCFFElementReader::parse(CXMLPage*, const Element& element)
{
    return CFFReadAttributes(element.second, m_parsedAttrs, OXMLogName(*this, "parse"));
}

bool CCFFElementReader::contains(const std::string& id)
{
    return m_parsedAttrs.get("ref") == id;
}

std::string CCFFElementReader::getAttr(std::string_view name) const
{
    return std::string(m_parsedAttrs.get(name));
}

// Group record

CCFFGroupReader::~CCFFGroupReader()
{
    CCFFGroupReader::Release();
}

void CCFFGroupReader::Release()
{
    m_refs.clear();
    CXMLGroup::Release();
}

bool CCFFGroupReader::parse(CXMLPage*, const Element& element)
{
    try {
        for (const auto& [name, child] : element.second) {
            if (name != "element" && name != "iwb:element") {
                continue;
            }
            if (const auto attributes = findAttribute(child)) {
                for (const auto& [attribute, value] : *attributes) {
                    if (attribute == "ref") {
                        // Only the first "ref" of a child counts. Ids are kept as written,
                        // duplicates included, and a child without "ref" adds nothing.
                        m_refs.push_back(value.data());
                        break;
                    }
                }
            }
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parse"), error);
        return false;
    }
}

bool CCFFGroupReader::convertToNative()
{
    try {
        bool converted = false;
        try {
            converted = CXMLGroup::convertToNative();
        } catch (const std::exception&) {
            // A raise of the base class and a plain false end the same way, so the log shows
            // "group convert error" in both cases.
            converted = false;
        }
        if (!converted) {
            throw std::runtime_error("group convert error");
        }
        // The group itself is not turned: the empty transform yields the zero rotation.
        m_attrMap["transform"] = CFFTools::convertTransformToRotate("");
        m_elementName = "zam:g";
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "convertToNative"), error);
        return false;
    }
}

bool CCFFGroupReader::contains(const std::string& id) const
{
    return std::find(m_refs.begin(), m_refs.end(), id) != m_refs.end();
}
