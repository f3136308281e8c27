#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMTypes.h"

class CDZV2GroupWriter;

// At most this many pages are written to a new-format package.
inline constexpr std::size_t kDZV2MaxPages = 20;
// At most this many drawing elements are written per page.
inline constexpr std::int32_t kDZV2MaxElements = 2250;

// Top node of the new-format writer tree. convertFromNative converts the first 20 pages; generate builds the
// tree "root" with one "svg" child per page, which the converter writes as the page files.
// Also holds the picture names and the pixel total of the whole document, shared by the picture writers.
class CDZV2DocumentWriter : public CXMLDocument {
public:
    CDZV2DocumentWriter() = default;
    ~CDZV2DocumentWriter() override;

    bool readerToWriter(CXMLDocument* readerDocument) override;
    bool convertFromNative() override;
    bool generate() override;
    void Release() override;

    void setImagePathList(std::string fileName);

    OXMAttrMap mergeParam;
    std::uint64_t imagePixelTotal = 0;
    std::vector<std::string> imagePathList;
};

// One page of the new-format writer tree: converts its background writer and element writers, then gathers
// their elements into its "svg" tree. Holds the page state that the element writers share.
class CDZV2PageWriter : public CXMLPage {
public:
    CDZV2PageWriter() = default;
    ~CDZV2PageWriter() override;

    bool readerToWriter(CXMLPage* readerPage) override;
    bool convertFromNative() override;
    bool generate() override;

    // "item00001", "item00002", ... : the next drawing-element id of the page.
    std::string assignAnnotationId();
    // "background00001", ... : the next background id of the page.
    std::string assignBackgroundId();
    void addGroup(std::shared_ptr<CDZV2GroupWriter> group);
    void removeLastGroup();

    OXMAttrMap mergeParam;
    std::uint64_t imagePixelTotal = 0;
    std::int32_t imageCount = 0;
    std::int32_t elementCount = 0;
    std::string pageName;
    std::int32_t annotationIdCount = 0;
    std::int32_t backgroundIdCount = 0;
    std::vector<std::shared_ptr<CDZV2GroupWriter>> groupList;
};
