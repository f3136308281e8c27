#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLReaderFactory.h"
#include "conversion/framework/OXMTypes.h"
#include "conversion/iwb/CFFAttributes.h"

class CCFFCircleImageReader;
class CCFFDocumentReader;
class CCFFImageReader;
class CCFFLinkReader;
class CCFFPolygonReader;
class CCFFShapeReader;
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
    // Reads one child of a page and places it (readPageItem, then placePageItem).
    bool parsePageItem(CXMLPage* page, const Element& element) override;
    // A new reader for a child of a page of that name (in the import's store when one is given); null when it is
    // no drawing element read by this factory.
    static std::shared_ptr<CCFFShapeReader> createPageItemReader(
        std::string_view name, const std::shared_ptr<CFFImportStore>& store = nullptr);
    // Creates and parses the reader of a drawing element of the page; null for any other child.
    std::shared_ptr<CCFFShapeReader> readPageItem(CXMLPage* page, const Element& element);
    // The same for a reader that reads attributes alone (CCFFShapeReader::readsAttributesOnly), made by
    // createPageItemReader, from the element's attributes.
    void readPageItem(CXMLPage* page, CCFFShapeReader& reader, CFFAttributes attributes);
    // Rectangles placed whose change to the document's page size (CCFFShapeReader::updatePageSize) is still to
    // be made, in the order they were placed.
    using PageSizeChanges = std::vector<std::shared_ptr<CCFFShapeReader>>;
    // Attaches the reader's element record and appends it to the page or to the group record that claims it.
    // A rectangle (a page background may widen the document's page size) changes the size at once, or, given
    // `later`, is added to it: pages placed side by side on several threads leave the document to the reading,
    // which makes their changes in page order. Placing needs every record of the document, so a streamed
    // reading places its elements, in reading order, once the whole text is read.
    void placePageItem(CXMLPage* page, std::shared_ptr<CCFFShapeReader> reader, PageSizeChanges* later = nullptr);

    // One child of the root "iwb": element and group records are added to the document.
    virtual bool parseIwb(CXMLDocument* document, const Element& element);
    // An element record ("element" or "iwb:element") added to the document from its attributes, which are all
    // of it that is read: a streamed reading builds no tree of it. The record lies in the attributes' store.
    void readElementRecord(CCFFDocumentReader& document, CFFAttributes attributes);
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

    // The unpacked package in which the references of its elements are looked up. Without one (the default)
    // every reference that stays inside the package counts as naming a file.
    void setPackageFolder(boost::filesystem::path folder);
    // The file of the package that a reference names (a picture, a video, a link target), as a path relative
    // to the package (one leading "/" names the package root): none when the reference could lead outside
    // the package or names no regular file there. Then the element that holds it is left out, and the host
    // is told so (the partial-read notice, under the element's name).
    std::optional<std::string> packageFile(const std::string& href, const std::string& elementName);
    // packageFile, with the copy of the file to the same relative path in the native folder queued.
    std::optional<std::string> copiedPackageFile(const std::string& href, const std::string& elementName);
    // True when the reference stays inside the folder it is relative to (no root, no "..", no NUL).
    static bool isPackageReference(const std::string& href);
    // True for a web address ("http://", "https://", "ftp://", "mailto:" in any letter case) and for a
    // reference inside the document ("#..."): they name no file, and a link or video keeps them as written.
    static bool isWebAddress(const std::string& href);

    // A colour value as the CFFTools colour conversions take it: "currentColor" becomes the colour of the
    // element's "color" (black without a readable one); the first unreadable value of the import is
    // logged, later ones are not, and each keeps its text (the conversions give its fallback).
    std::string checkedColor(const std::string& color, const std::string& currentColor);

private:
    bool m_unreadableColorNoted = false;
    boost::filesystem::path m_packageFolder;
};

// CCFFReaderFactory::checkedColor of the current IWB factory; without one the colour is only resolved.
std::string CFFCheckedColor(const std::string& color, const std::string& currentColor);
