#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/framework/CXMLShape.h"

class CXMLDocument;
class CDZVPageReader;

// Base of the readers of the old whiteboard format's "path" elements. Parsing keeps the element's style
// declarations, the number tokens of its "d" attribute (x, y, x, y, ..., curve control points included)
// and its "transform"; the shape readers turn them into a native element on convertToNative and record
// the element's rectangle.
class CDZVPathReader : public CXMLShape {
public:
    using StringMap = std::map<std::string, std::string>;
    using StringList = std::vector<std::string>;

    CDZVPathReader() = default;
    ~CDZVPathReader() override;

    void Release() override;
    // Fills the style map, the point list and the transform; always true.
    bool parse(CXMLPage* page, const Element& item) override;
    bool convertToNative() override;
    // Applies the transform of a group's use about the anchor (the centre of the group) to the native
    // attributes written by convertToNative. The base does nothing.
    virtual bool updateTransform(const std::string& transform, StringMap& anchor);
    // A new reader of the same kind with the same parsed state and owner page, for one more use of a
    // defined group.
    virtual std::shared_ptr<CDZVPathReader> clone() const;

    // The declarations of "style" (blanks removed; the first declaration of a name wins).
    static StringMap parseStyleMap(const Element& item);
    // The number tokens of "d" up to the first "Z" token.
    static StringList parsePointList(const Element& item);
    static std::string parseTransform(const Element& item);
    // Counts of the commands of "d" up to its first "Z": "NumM", "NumL", "NumC", "NumZ" (every "Z") and
    // "NumP" (moves plus lines); empty when there is no "d".
    static StringMap parseDMap(const Element& item);

    // Takes the inheritable style values of a marker path that this path lacks.
    void mergeStyleMap(const StringMap& attributes);
    StringMap getRect() const;

    StringMap m_styleMap;
    StringList m_pointList;
    std::string m_transform;
    StringMap m_rect;

protected:
    template <typename Reader>
    std::shared_ptr<CDZVPathReader> cloneAs() const
    {
        auto copy = std::make_shared<Reader>();
        copy->copyPathState(*this);
        return copy;
    }
    void copyPathState(const CDZVPathReader& other);

    // The style value, empty when absent.
    std::string style(const std::string& name) const;
    // The old-format page that holds this path (null for any other page).
    CDZVPageReader* pageReader() const;
    CXMLDocument* ownerDocument() const;
    // The stroke scale of the owner document; 1 without one.
    double strokeScale() const;
};

// A marker path: it draws nothing and hands its style, points and transform to the next path of the page.
class CDZVPathAttributeReader : public CDZVPathReader {
public:
    ~CDZVPathAttributeReader() override;
    StringMap getPathAttribute() const;
};
