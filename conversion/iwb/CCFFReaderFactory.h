#pragma once

#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLReaderFactory.h"
#include "conversion/framework/OXMTypes.h"

class CCFFCircleImageReader;
class CCFFImageReader;
class CCFFLinkReader;
class CCFFPolygonReader;
class CCFFTspanReader;
class CFileCreatorDelegate;

// The current reader factory of an IWB import. It reads the root-level records, creates the reader of
// every drawing element of a page and places it on its page or in the group record that claims it, reads
// the children of links and the spans of text areas, and queues the pictures that polygons, circles,
// ellipses and page backgrounds need.
class CCFFReaderFactory : public CXMLReaderFactory {
public:
    CCFFReaderFactory() = default;
    ~CCFFReaderFactory() override = default;

    // The current reader factory when it is an IWB one, else null.
    static CCFFReaderFactory* sharedInstance();
    // The current IWB reader factory; raises when none is installed.
    static CCFFReaderFactory& current();

    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;
    using CXMLReaderFactory::parsePageItem;
    bool parsePageItem(CXMLPage* page, const Element& element) override;

    // One child of the root "iwb": element and group records are added to the document.
    virtual bool parseIwb(CXMLDocument* document, const Element& element);
    // One child of an "svg:a": its text area or picture.
    virtual bool parseLinkItem(CCFFLinkReader* link, const Element& element);
    // Creates and parses a span or line break ("svg:tspan", "svg:tbreak") into span; other names leave it.
    virtual bool createTspan(CXMLPage* page, const Element& element, std::shared_ptr<CCFFTspanReader>& span);

    // Picture requests, queued on the running conversion; each creator reports to its delegate.
    virtual void requestPolygonImage(CCFFPolygonReader* reader, const OXMAttrMap& params);
    virtual void requestEllipseImage(CCFFCircleImageReader* reader, const OXMAttrMap& params);
    virtual void requestBGRepeatedImage(CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size);
    virtual void requestBGFixedImage(
        CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size, const OXMAttrMap& placement);

    // Queues the copy of a file the package references (a picture, a video, a link target) to the same
    // relative path in the native folder; one leading "/" names the package root. A reference that could
    // lead outside the package is treated like a missing file: nothing is queued.
    void addPackageCopy(const std::string& href);
    // True when the reference stays inside the folder it is relative to (no root, no "..", no NUL).
    static bool isPackageReference(const std::string& href);

    // A colour value as the CFFTools colour conversions take it: "currentColor" becomes the colour of the
    // element's "color" (black without a readable one); the first unreadable value of the import is
    // logged, later ones are not, and each keeps its text (the conversions give its fallback).
    std::string checkedColor(const std::string& color, const std::string& currentColor);

private:
    bool m_unreadableColorNoted = false;
};

// CCFFReaderFactory::checkedColor of the current IWB factory; without one the colour is only resolved.
std::string CFFCheckedColor(const std::string& color, const std::string& currentColor);
