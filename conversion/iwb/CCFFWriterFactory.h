#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLWriterFactory.h"
#include "conversion/framework/OXMTypes.h"

class CCFFBGImageWriter;
class CCFFBGRectWriter;
class CCFFElementWriter;
class CCFFImageItemWriter;
class CCFFTextAreaItemWriter;
class CCFFTspanWriter;
class CFileCreatorDelegate;

// The writer factory of an IWB export: one writer per native element (groups with their members, whose
// leaves also stand on the page before the group), and the smaller writers the IWB writers are built from.
class CCFFWriterFactory : public CXMLWriterFactory {
public:
    CCFFWriterFactory() = default;
    ~CCFFWriterFactory() override;

    // The current writer factory when it is an IWB one, else null.
    static CCFFWriterFactory* sharedInstance();
    // The current IWB writer factory; raises when none is installed.
    static CCFFWriterFactory& current();

    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;
    // The writer of a native element by its name; other names are left out (true, nothing made).
    bool createShape(CXMLPage* page, CXMLShape* nativeShape, std::shared_ptr<CXMLShape>& shape) override;

    virtual std::shared_ptr<CCFFElementWriter> createElement();
    virtual std::shared_ptr<CCFFTspanWriter> createTspan();
    virtual std::shared_ptr<CCFFTextAreaItemWriter> createTextAreaItem();
    virtual std::shared_ptr<CCFFBGImageWriter> createBGImage();
    virtual std::shared_ptr<CCFFBGRectWriter> createBGRect();
    virtual std::shared_ptr<CCFFImageItemWriter> createImage();
    // True when the page background is a picture: "bg-image" names a picture of the native folder, or
    // "bg-type" is not empty.
    virtual bool needsBGImage(const OXMAttrMap& pageAttributes);
    // The picture that a page's "bg-image" or "bg-image2" names, relative to the native folder (the
    // converter's write source) with back-slashes turned into slashes and a leading "./" removed; empty
    // when the reference is empty or names no regular file inside that folder, as after a picture that was
    // refused when the document was opened. A background without its picture is written without it.
    std::string nativeBGPicture(const std::string& reference) const;

    // Queue the background pictures of a page, named after the request and reported to the writer.
    void requestBGLineupImages(CFileCreatorDelegate* writer, const std::string& name, const OXMAttrMap& params,
        const std::vector<std::string>& pictures);
    void requestBGPatternImage(CFileCreatorDelegate* writer, const std::string& name, const OXMAttrMap& params,
        std::int32_t screenCount, const std::string& patternType);
};
