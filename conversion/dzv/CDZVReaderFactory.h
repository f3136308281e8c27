#pragma once

#include <memory>
#include <string>

#include "conversion/framework/CXMLReaderFactory.h"
#include "conversion/framework/OXMTypes.h"

class CDZVGroupReader;
class CDZVPageReader;
class CDZVPathReader;

// Reader factory of the old whiteboard format: makes the document and page readers and sorts the items of a
// page's "defs" and page group into definition, reference and path readers. Installed as the current reader
// factory for one import.
class CDZVReaderFactory : public CXMLReaderFactory {
public:
    ~CDZVReaderFactory() override;

    // The current reader factory when it is an old-format one, else null.
    static CDZVReaderFactory* sharedInstance();
    // The current old-format reader factory; raises when none is installed.
    static CDZVReaderFactory& requiredInstance();

    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;

    // "image", "pattern" and "g" of "defs" become the page's definitions ("image parse error", "pattern
    // parse error", "group parse error"); anything else is ignored.
    virtual bool parseDefsItem(CDZVPageReader* page, const Element& item);
    // "path" and "use" of the page group become page items ("shape parse error", "use parse error").
    virtual bool parseGraphicsItem(CDZVPageReader* page, const Element& item);
    // "path" of a defined group becomes a member ("shape parse error").
    virtual bool parseGraphicsItem(CDZVGroupReader* group, const Element& item);
    // Recognises the shape of a path from its commands, or holds a marker path for the next one. Leaves
    // `out` empty when the path makes no shape.
    virtual bool createPath(CXMLPage* page, const Element& item, std::shared_ptr<CDZVPathReader>& out);
    // Queues the background picture of the shape's page: the picture (relative to the package) placed in
    // the rectangle on a page of "imageWidth" by "imageHeight". A reference that would leave the package
    // is not queued.
    virtual void requestBGFixedImage(
        CXMLShape* shape, const std::string& picture, const OXMAttrMap& params, const OXMAttrMap& rect);

    // The picture readers of both whiteboard generations: the background of the shape's page made of the
    // package's picture placed in the box ("x", "y", "width", "height") on a canvas of the document's page
    // size (requestBGFixedImage), and a native picture: the copy of the package's picture into "images"
    // queued and the shape's box, "transform", "infinity" and "image" written. Neither checks the reference.
    void requestPageBackground(CXMLShape& shape, const std::string& picture, const OXMAttrMap& box);
    void addPackagePicture(CXMLShape& shape, const std::string& picture, const OXMAttrMap& box,
        const std::string& transform, const std::string& infinity);

    // Whether a picture reference names a file inside the unpacked package: relative, without "..", and
    // not through a symbolic link.
    bool isPackageReference(const std::string& reference) const;

private:
    // Reads a path with createPath and adds the shape it makes to the page or group ("shape parse error").
    template <typename Owner>
    void addPath(CXMLPage* page, const Element& item, Owner& owner);
};
