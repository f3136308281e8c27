#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"
#include "conversion/iwb/CFFAttributes.h"

class CCFFDocumentReader;
class CCFFElementReader;
class CCFFPageReader;

// Base of every reader of an IWB drawing element: the element's SVG attributes as parsed, the element
// record that describes it (if any) and the background rule. convertToNative of a derived reader fills the
// node's native attributes and names it with the native element name (empty: not written).
class CCFFShapeReader : public CXMLShape {
public:
    CCFFShapeReader() = default;
    ~CCFFShapeReader() override;

    void Release() override;
    // Copies every attribute of the element. False after a logged error.
    bool parse(CXMLPage* page, const Element& element) override;
    // True when parse reads the element's attributes alone, not its children: a streamed reading then hands
    // them over as they are read (takeAttributes), without a tree of the element. A reader whose parse reads
    // more answers false.
    virtual bool readsAttributesOnly() const { return true; }
    // parse of such a reader from the element's attributes.
    void takeAttributes(CFFAttributes attributes) { m_parsedAttrs = std::move(attributes); }
    // Raises the document's page size for a background rectangle on a page without its own size.
    virtual void updatePageSize();
    // True when convertToNative touches nothing but the reader, its page's attributes and the document's
    // records and sizes, and notes only through OXMOrderedEffects (no files, pictures or creators): pages of
    // such readers convert side by side on worker threads.
    virtual bool convertsOnItsOwn() const { return false; }

    std::string getID();
    // A record is attached and its "background" is exactly "true".
    bool isBackground() const;
    void setElement(std::shared_ptr<CCFFElementReader> element);

    std::shared_ptr<CCFFElementReader> m_element;
    CFFAttributes m_parsedAttrs;

protected:
    // The parsed attribute, or the default when it is empty or missing (a missing one is not added).
    std::string attr(std::string_view name, std::string_view fallback = {});
    CCFFPageReader* ownerPage() const;
    CCFFDocumentReader* ownerDocument() const;
    // A colour attribute as the CFFTools colour conversions take it: "currentColor" resolved with the
    // element's "color", an unreadable value logged once per import (CCFFReaderFactory::checkedColor).
    std::string colorAttr(std::string_view name);
    // The record's attribute; empty without a record.
    std::string recordAttr(std::string_view name) const;
    // Logs a failed conversion under the reader's class name.
    bool convertFailed(const std::exception& error);
    // The native box: "x" and "y" moved by the transform, "width" and "height" as given, "transform" the
    // rotation and "infinity" ("0" when empty).
    void setPlacement(const std::string& transform, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, const std::string& infinity);
    // The stroke attributes of a line or polyline, with the line ends of its record; the line styles only
    // when they are not empty.
    void setLineAttributes(const std::string& transform);
    // The native attribute with the value; none for an empty value.
    void setUnlessEmpty(std::string_view name, std::string value);
    // The drawing style of a shape picture: stroke and fill as "#RRGGBB" (the fill "none" when it has none)
    // with their opacities; a missing stroke or "none" is drawn fully transparent, an unreadable one black.
    OXMAttrMap pictureStyle();
};

// "svg:polyline" to "zam:polyline".
class CCFFPolyLineReader : public CCFFShapeReader {
public:
    bool convertToNative() override;
    bool convertsOnItsOwn() const override { return true; }
};

// "svg:line" to "zam:line".
class CCFFLineReader : public CCFFShapeReader {
public:
    bool convertToNative() override;
    bool convertsOnItsOwn() const override { return true; }
};

// "svg:rect" to "zam:rectangle", or the page colour for a background rectangle.
class CCFFRectReader : public CCFFShapeReader {
public:
    bool convertToNative() override;
    void updatePageSize() override;
    bool convertsOnItsOwn() const override { return true; }
};

// "svg:image" to "zam:image", or the page background in one of its postures.
class CCFFImageReader : public CCFFShapeReader {
public:
    bool convertToNative() override;
    bool convertToBGStretchedImage(const std::string& href);
    bool convertToBGRepeatedImage(const std::string& href);
    bool convertToBGImage(const std::string& href, const OXMAttrMap& placement);
};

// "svg:video" to "zam:video".
class CCFFVideoReader : public CCFFShapeReader {
public:
    bool convertToNative() override;
};
