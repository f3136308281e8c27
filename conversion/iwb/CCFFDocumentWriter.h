#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"

class CCFFGroupWriter;

// One element record of the IWB tree: the root-level "element" that marks a drawing element as page
// background or carries its line ends and highlight flag.
class CCFFElementWriter : public CXMLShape {
public:
    CCFFElementWriter() = default;
    ~CCFFElementWriter() override;

    void Release() override;
    // The record's parameters with a non-empty name, and "ref", into the attribute map.
    bool convertFromNative() override;
    // "element" with "ref", "background", "background-posture", "stroke-lineshape-start",
    // "stroke-lineshape-end", "highlight", each when not empty.
    bool generate() override;

    std::string m_ref;
    OXMAttrMap m_params;
};

// Root of the IWB writer tree: the pages, the annotation ids, the element and group records, and the
// whole IWB tree ("iwb" with its namespaces, "svg:svg" with the page set, then the records).
class CCFFDocumentWriter : public CXMLDocument {
public:
    CCFFDocumentWriter() = default;
    ~CCFFDocumentWriter() override;

    // Takes a copy of the native root's attributes.
    bool readerToWriter(CXMLDocument* readerDocument) override;
    // Restarts the ids and element records, takes the page size and screen count, converts every page.
    bool convertFromNative() override;
    bool generate() override;
    void Release() override;

    // "annotation.<n>", counting from 1 in every conversion.
    std::string assignAnnotationId();
    void addElement(std::shared_ptr<CCFFElementWriter> element);
    void addGroup(std::shared_ptr<CCFFGroupWriter> group);
    std::shared_ptr<CCFFGroupWriter> lastGroup() const;
    void removeLastGroup();

    OXMAttrMap m_mergeParams;
    std::int32_t m_annotationCounter = 0;
    std::vector<std::shared_ptr<CCFFElementWriter>> m_elements;
    std::vector<std::shared_ptr<CCFFGroupWriter>> m_groups;
};

// One "svg:page": the page id, the background writer in front of the shapes, the background record.
class CCFFPageWriter : public CXMLPage {
public:
    CCFFPageWriter() = default;
    ~CCFFPageWriter() override;

    // Takes a copy of the native page's attributes.
    bool readerToWriter(CXMLPage* readerPage) override;
    bool convertFromNative() override;
    bool generate() override;
    void Release() override;

    OXMAttrMap m_mergeParams;
    std::string m_pageId;
};

// A native group ("zam:g"). Its members are written as ordinary page elements; the group survives as a
// "group" record listing its leaves, and pushes its rotation into every leaf about the centre of their
// united box.
class CCFFGroupWriter : public CXMLGroup {
public:
    CCFFGroupWriter() = default;
    ~CCFFGroupWriter() override;

    // Converts nested groups first, then turns the leaves by the group's angle.
    bool convertFromNative() override;
    // A group has no element of its own on the page.
    bool generate() override;
    // Takes the native group's attributes and the element name "group".
    virtual bool readerToWriter(CXMLGroup* readerGroup);
    using CXMLShape::readerToWriter;

    // The leaves at every depth, depth first; group writers never appear.
    std::vector<std::shared_ptr<CXMLShape>> getGroupingList() const;
    // The record: one "element" with "ref" per leaf, written also when empty.
    bool generateElement();

    OXMAttrMap m_mergeParams;
};

// Makes an element record for the ref with the parameters, converts it ("element convert error" when it
// refuses) and adds it to the document's records.
void CFFAddElementRecord(CCFFDocumentWriter& document, const std::string& ref, const OXMAttrMap& params);
