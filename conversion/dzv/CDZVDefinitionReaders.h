#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPageItem.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"

// Readers of the definitions of an old-format page ("image", "pattern" and "g" inside "defs") and of the
// page's references to them ("use").

// A picture definition. Its attributes ("id", "width", "height", "xlink_href", "template") feed the page's
// picture table. A reference into a "cache_" picture marks the page background ("template" "true"); thumbnails
// ("ThumbnailCache") are ignored. Placed on the page by a reference, it becomes the page's background picture.
class CDZVDefImageReader : public CXMLShape {
public:
    ~CDZVDefImageReader() override;

    void Release() override;
    bool parse(CXMLPage* page, const Element& item) override;
    // Requests the page background and leaves no element of its own.
    bool convertToNative() override;

    bool convertToBGImage(const std::string& href, const OXMAttrMap& rect);
    bool isSameImage(const std::string& id);
    OXMAttrMap getImageAttribute() const;

    OXMAttrMap m_imageAttributes;
};

// A pattern that shows a picture: it renames the picture-table entry it refers to after itself and gives it
// its "patternTransform".
class CDZVDefPatternReader : public CXMLPageItem {
public:
    ~CDZVDefPatternReader() override;

    void Release() override;
    virtual bool parse(CXMLPage* page, const CXMLShape::Element& item);

    // "replace_id" (the href of the pattern's last "use" without its first character), "id", "transform".
    bool updateImageSettingsFromPatternTag(
        const boost::property_tree::ptree& element, const std::string& id, const std::string& transform);
    OXMAttrMap getReplaceImageAttribute() const;

    OXMAttrMap m_replaceAttributes;
};

// A group of paths defined once. Each reference places an instance of it on the page, with its own copy of
// the members and the reference's transform, so that every use is transformed once.
class CDZVGroupReader : public CXMLGroup {
public:
    ~CDZVGroupReader() override;

    void Release() override;
    // Keeps the element's attributes and reads its "path" children ("parseGraphicsItem error").
    bool parse(CXMLPage* page, const Element& item) override;
    // Converts the members, unites their rectangles and applies the use transform about the centre of the
    // union; the group itself carries the rotation.
    bool convertToNative() override;

    bool isSameGroup(const std::string& id);
    // A new group with copies of the members for one reference with the given transform.
    std::shared_ptr<CDZVGroupReader> instantiate(const std::string& useTransform) const;

    OXMAttrMap m_svgAttributes;
    std::string m_useTransform;
};

// A reference of the page group to a definition ("#" and its id): a group is placed as an instance, a picture
// as itself (a picture wins over a group of the same id).
class CDZVUseReader : public CXMLShape {
public:
    ~CDZVUseReader() override;

    void Release() override;
    bool parse(CXMLPage* page, const Element& item) override;
    std::shared_ptr<CXMLShape> getShape() const;

    OXMAttrMap m_svgAttributes;
    std::shared_ptr<CXMLShape> m_shape;
};
