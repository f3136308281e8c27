#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLPageItem.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"
#include "conversion/iwb/CCFFShapeReader.h"

// A run of rich text: "CDATA" (its characters) and its format keys ("fill", "fontFamily", "fontSize",
// "fontStyle", "fontWeight", "textDecoration", ...). A run whose "CDATA" is exactly "\n" is a line break.
using CFFTextRun = OXMAttrMap;
using CFFTextRunList = std::vector<CFFTextRun>;

// The SVG text attribute's run key ("font-family" is "fontFamily"); other names stay as they are.
std::string CFFTextRunKey(const std::string& attribute);

// One "svg:tspan" or "svg:tbreak". A span holds its attributes (under their run keys) and, in document
// order, its own text pieces and child spans; a line break holds the text "\n".
class CCFFTspanReader : public CXMLPageItem {
public:
    using Element = CXMLShape::Element;

    CCFFTspanReader() = default;
    ~CCFFTspanReader() override;

    void Release() override;
    // A span without attributes inherits everything. When a child span fails, the later children are
    // dropped; the result is false only when that child was the first.
    virtual bool parse(CXMLPage* page, const Element& element);
    // Snaps the font sizes of this span and all spans below it.
    virtual bool convertToNative();

    void addTspan(std::shared_ptr<CCFFTspanReader> span);
    // The runs of this span in document order: its own text pieces and its children's runs, each filled
    // with this span's attributes where it lacks them. A span without children gives one run, a copy of
    // its attributes ("CDATA" only when it has text).
    CFFTextRunList getTextDataList() const;
    // The same runs, the text handed over: this span and those below it keep their formats only.
    CFFTextRunList takeTextDataList();

    OXMAttrMap m_attrs;
    // Child spans and text pieces (spans holding only "CDATA") in document order.
    std::vector<std::shared_ptr<CCFFTspanReader>> m_tspans;
};

// Every run's "fill" as the rich-text service reads it: "#RRGGBB", or "none" (black text) for a missing,
// "none" or unreadable colour; "currentColor" takes the run's "color".
void CFFResolveRunColors(CFFTextRunList& runs);

// Reads the children of a text area or span: spans, line breaks and text pieces in document order.
// Text that only lays out the children (white space with a line break) is skipped. Answers false when the
// first span failed; a failure drops that span and every later child.
bool CFFReadTextChildren(CXMLPage* page, const boost::property_tree::ptree& element,
    std::vector<std::shared_ptr<CCFFTspanReader>>& children, const std::string& logName);

// "svg:textarea" to "zam:text": the box, its background colour and the runs of its spans as Base64 rich
// text.
class CCFFTextAreaReader : public CCFFShapeReader {
public:
    ~CCFFTextAreaReader() override;

    void Release() override;
    bool parse(CXMLPage* page, const Element& element) override;
    bool readsAttributesOnly() const override { return false; }
    bool convertToNative() override;

    void addTspan(std::shared_ptr<CCFFTspanReader> span);
    // The runs of the text area with the text area's defaults; converts the spans first
    // ("tspan convert error"). The spans hand their text over to the runs.
    CFFTextRunList buildTextDataList();

    std::vector<std::shared_ptr<CCFFTspanReader>> m_tspans;
};
