#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLPageItem.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CCFFTextReaders.h"

// The "svg:textarea" child of a link: the link's box and the defaults of its runs, its text and spans.
class CCFFLinkTextAreaItemReader : public CXMLPageItem {
public:
    using Element = CXMLShape::Element;

    ~CCFFLinkTextAreaItemReader() override;

    void Release() override;
    // False for an element without attributes, or when its first span fails.
    virtual bool parse(CXMLPage* page, const Element& element);
    // Snaps the item's own font size and those of its spans.
    virtual bool convertToNative();

    void addTspan(std::shared_ptr<CCFFTspanReader> span);
    // The runs of the link text, each filled with the item's attributes where it lacks them.
    CFFTextRunList getTextDataList() const;

    OXMAttrMap m_attrs;
    std::vector<std::shared_ptr<CCFFTspanReader>> m_tspans;
};

// The "svg:image" child of a link: the link's picture and box.
class CCFFLinkImageItemReader : public CXMLPageItem {
public:
    using Element = CXMLShape::Element;

    ~CCFFLinkImageItemReader() override;

    void Release() override;
    virtual bool parse(CXMLPage* page, const Element& element);
    // Queues the copy of the picture and moves the box by the transform.
    virtual bool convertToNative();

    OXMAttrMap m_attrs;
};

// "svg:a" to "zam:link": the target, and the box, text, picture and fill of its text area or picture child
// (a text area wins).
class CCFFLinkReader : public CCFFShapeReader {
public:
    ~CCFFLinkReader() override;

    void Release() override;
    bool parse(CXMLPage* page, const Element& element) override;
    bool readsAttributesOnly() const override { return false; }
    bool convertToNative() override;

    void setTextArea(std::shared_ptr<CCFFLinkTextAreaItemReader> item);
    void setImage(std::shared_ptr<CCFFLinkImageItemReader> item);
    // The id by which groups claim the link: its text area's, else its picture's, else its own.
    std::string getLinkItemID();

    std::shared_ptr<CCFFLinkTextAreaItemReader> m_textArea;
    std::shared_ptr<CCFFLinkImageItemReader> m_image;
};
