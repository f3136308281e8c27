#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"
#include "conversion/iwb/CCFFShapeWriters.h"

// One run of rich text as "svg:tspan" (its text in a "CDATA" child, written as a CDATA section), a line
// break as "svg:tbreak"; a run without text writes nothing.
class CCFFTspanWriter : public CXMLShape {
public:
    CCFFTspanWriter() = default;
    ~CCFFTspanWriter() override;

    void Release() override;
    bool convertFromNative() override;
    bool generate() override;

    OXMAttrMap m_tspanAttrs;
    std::int32_t m_index = -1;
    std::string m_text;
};

// The "svg:textarea" of a text element or of a link: the text area attributes, the annotation id and one
// span writer per run of the Base64 rich text.
class CCFFTextAreaItemWriter : public CXMLShape {
public:
    CCFFTextAreaItemWriter() = default;
    ~CCFFTextAreaItemWriter() override;

    void Release() override;
    bool convertFromNative() override;
    bool generate() override;

    // The text area attributes into the output, keeping the id.
    void updateTextAreaAttrs();
    OXMAttrMap getTextAreaAttrs() const;
    std::string getAnnotationId() const;

    OXMAttrMap m_textAreaAttrs;
    std::string m_text;
    std::vector<std::shared_ptr<CCFFTspanWriter>> m_tspans;
};

// A native text ("zam:text") as one text area; the item carries the output.
class CCFFTextAreaWriter : public CCFFShapeWriter {
public:
    CCFFTextAreaWriter() = default;
    ~CCFFTextAreaWriter() override;

    void Release() override;
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter) override;
    OXMAttrMap getShapeRect() override;
    std::string getAnnotationId() override;

    std::shared_ptr<CCFFTextAreaItemWriter> m_textAreaItem;
};

// The picture of a link as "svg:image" at the link's place.
class CCFFImageItemWriter : public CXMLShape {
public:
    CCFFImageItemWriter() = default;
    ~CCFFImageItemWriter() override;

    void Release() override;
    bool convertFromNative() override;
    bool generate() override;

    // The item attributes into the output, keeping the id and "xlink:href".
    void updateImageAttrs();
    std::string getAnnotationId() const;

    OXMAttrMap m_imageAttrs;
    std::string m_imagePath;
};

// A native link ("zam:link") as "svg:a" naming the target, with a text area when it has text and a
// picture when it has one.
class CCFFLinkWriter : public CCFFShapeWriter {
public:
    CCFFLinkWriter() = default;
    ~CCFFLinkWriter() override;

    void Release() override;
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter) override;
    std::string getAnnotationId() override;

    std::shared_ptr<CCFFTextAreaItemWriter> m_textAreaItem;
    std::shared_ptr<CCFFImageItemWriter> m_imageItem;
};
