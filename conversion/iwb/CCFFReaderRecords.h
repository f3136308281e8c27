#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPageItem.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"
#include "conversion/iwb/CFFAttributes.h"

// A root-level element record ("element" or "iwb:element") of an IWB document: the attributes that mark
// the drawing element whose id is its "ref" as page background, give its background posture or its line
// ends. Shape readers find their record by id.
class CCFFElementReader : public CXMLPageItem {
public:
    using Element = CXMLShape::Element;

    CCFFElementReader() = default;
    ~CCFFElementReader() override;

    void Release() override;
    // Takes all attributes of the record; the page is not used. False after a logged error.
    virtual bool parse(CXMLPage* page, const Element& element);

    // True when "ref" equals the id byte for byte (a record without "ref" matches the empty id).
    bool contains(const std::string& id);
    std::string getAttr(std::string_view name) const;

    CFFAttributes m_parsedAttrs;
};

// A root-level group record ("group" or "iwb:group"): the ids of its members. The factory hands it the
// shape readers of those members; it is placed on the page of the first member read and becomes one
// native group.
class CCFFGroupReader : public CXMLGroup {
public:
    CCFFGroupReader() = default;
    ~CCFFGroupReader() override;

    void Release() override;
    // Collects the "ref" of every "element" or "iwb:element" child in order; nested groups are not read.
    bool parse(CXMLPage* page, const Element& element) override;
    // Converts the members and becomes "zam:g" with "transform" "rotate(0.000000)". False after a logged
    // error.
    bool convertToNative() override;

    bool contains(const std::string& id) const;

    std::vector<std::string> m_refs;
};
