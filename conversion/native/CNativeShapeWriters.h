#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"

// Writers of the nine native drawing elements. Each builds its element from the reader element's
// attributes in a fixed order, copying the texts unchanged and leaving out empty values. The line-style
// attributes of polylines, rectangles, ellipses and lines are written only for a reader element whose
// attributes hold the marker "isNative" (which itself is never written).
class CNativeShapeWriter : public CXMLShape {
public:
    ~CNativeShapeWriter() override;

    // Puts ("x", ""), ("y", ""), ("width", ""), ("height", "") in front of the list.
    static void insertRectParams(std::vector<std::pair<std::string, std::string>>& list);

    struct Layout {
        const char* elementName;
        bool rectParams; // leading x, y, width, height
        std::vector<const char*> head; // before the line-style group
        std::vector<const char*> lineStyles; // only with the marker
        std::vector<const char*> tail; // after the line-style group
    };
    // The layout of the drawing element of that name; null for a name that is none of the nine.
    static const Layout* layoutFor(std::string_view elementName);
    // The names of the attributes the layout writes for the reader's attributes, in their order.
    static std::vector<const char*> attributeNames(const Layout& layout, const OXMAttrMap& values);

protected:
    CNativeShapeWriter() = default;

    // Names the writer, builds its element tree from the reader's attributes and answers true. Errors are
    // logged as the operation readerToWriter and raised again.
    bool writeElement(CXMLShape* reader, std::string_view elementName);
};

class CNativePolyLineWriter : public CNativeShapeWriter {
public:
    ~CNativePolyLineWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeRectWriter : public CNativeShapeWriter {
public:
    ~CNativeRectWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeEllipseWriter : public CNativeShapeWriter {
public:
    ~CNativeEllipseWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeLineWriter : public CNativeShapeWriter {
public:
    ~CNativeLineWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeTriangleWriter : public CNativeShapeWriter {
public:
    ~CNativeTriangleWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeImageWriter : public CNativeShapeWriter {
public:
    ~CNativeImageWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeTextWriter : public CNativeShapeWriter {
public:
    ~CNativeTextWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeLinkWriter : public CNativeShapeWriter {
public:
    ~CNativeLinkWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};

class CNativeVideoWriter : public CNativeShapeWriter {
public:
    ~CNativeVideoWriter() override;
    bool readerToWriter(CXMLShape* reader) override;
};
