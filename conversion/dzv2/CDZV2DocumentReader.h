#pragma once

#include <boost/property_tree/ptree.hpp>

#include "conversion/dzv/CDZVDocumentReader.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/CXMLPage.h"

// The document of a new-format package, read from the root "svg" of its first page file: a non-empty
// "version" and the page size, which the native document takes over as it stands ("1280pt" gives 1280).
// Parsing and the native document attributes are the old format's.
class CDZV2DocumentReader : public CDZVDocumentReader {
public:
    ~CDZV2DocumentReader() override;

    // "width" and "height" of the element without a "pt" suffix, as texts. Failures (no attributes, a
    // missing or empty size) are logged and answered with false.
    bool setPageSize(const boost::property_tree::ptree& svgElement) override;
};

// One page file of a new-format package: the drawing elements are the children of its root "svg", in
// drawing order. The page background is white unless a background picture is made for it.
class CDZV2PageReader : public CXMLPage, public CFileCreatorDelegate {
public:
    ~CDZV2PageReader() override;

    // Hands every child of the page's "svg" to the factory ("parsePageItem error"); errors are logged and
    // passed on.
    bool parse(CXMLDocument* document, const boost::property_tree::ptree& svgElement) override;
    // "bg-color" white, then every element ("shape convert error").
    bool convertToNative() override;
    // A background creator's result ("bg-image") becomes a page attribute.
    void resultFileCreate(CFileCreator* creator) override;
};
