#pragma once

#include <memory>

#include "conversion/dzv/CDZVReaderFactory.h"

// Reader factory of the new whiteboard format: makes the document reader (from the first page file), one
// page reader per page file and one shape reader per drawing element it knows ("polyline", "line",
// "polygon", "rect", "ellipse", "image"); other elements are skipped. Installed as the current reader
// factory for one import. It shares the background-picture request and the package-reference rule with
// the old format's factory.
class CDZV2ReaderFactory : public CDZVReaderFactory {
public:
    ~CDZV2ReaderFactory() override;

    // The current reader factory when it is a new-format one, else null.
    static CDZV2ReaderFactory* sharedInstance();
    // The current new-format reader factory; raises when none is installed.
    static CDZV2ReaderFactory& requiredInstance();

    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;
    // The reader of the element with `page` as its owner, parsed; false when its parse fails. True with
    // `shape` untouched for an element of another name.
    bool createShape(CXMLPage* page, const Element& item, std::shared_ptr<CXMLShape>& shape) override;
};
