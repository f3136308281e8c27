#pragma once

#include <initializer_list>
#include <string>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMTypes.h"

class CCFFDocumentWriter;
class CCFFWriterFactory;

// Base of every IWB writer that turns one native drawing element, or one page background, into one SVG
// element of an IWB page. m_mergeParams holds the native element's attributes (native names and texts);
// the attribute map holds the output, the SVG attributes under their SVG names. convertFromNative builds
// the output, generate writes it as an element in a fixed attribute order (empty values left out).
class CCFFShapeWriter : public CXMLShape {
public:
    CCFFShapeWriter() = default;
    ~CCFFShapeWriter() override;

    void Release() override;
    // Takes a copy of the native node's attributes.
    bool readerToWriter(CXMLShape* readerShape) override;
    bool convertFromNative() override;
    bool generate() override;

    // Pushes the rotation of an enclosing group (native "rotate(<angle>)") into the element: its box moves
    // with its centre turned about the group centre ("x", "y" texts), and its angle becomes the sum of both.
    virtual bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter);
    // The element's box in page coordinates ("x", "y", "width", "height" texts).
    virtual OXMAttrMap getShapeRect();
    // The id under which a group record lists the element.
    virtual std::string getAnnotationId();

    OXMAttrMap m_mergeParams;

protected:
    // The document writer of the owner page; raises when the writer stands on no IWB page.
    CCFFDocumentWriter& documentWriter();
    // The native value of the name; empty when the element lacks it.
    std::string param(const std::string& name);
    // The native "x", "y", "width", "height" read as numbers (0 where there is none).
    OXMNumberMap nativeBox();
    // The output "x", "y", "width", "height" read as numbers.
    OXMNumberMap outputBox();
    // Splits a native colour into the output colour and its opacity (CFFWriterTools::convertColorFromZAM);
    // "none" stays "none" without opacity. Raises std::invalid_argument for a colour that is no native one.
    void setColor(const std::string& nativeColor, const std::string& colorKey, const std::string& opacityKey);
    // The native stroke as "stroke", "stroke-opacity", the integer "stroke-width", "stroke-dasharray" and
    // "stroke-linecap".
    void setStroke();
    // The names with empty defaults, in order.
    static OXMAttrList attributeList(std::initializer_list<const char*> names);
    // Names the element and writes its attributes from the output in list order.
    void generateElement(const std::string& elementName, const OXMAttrList& list);

    // The group turn of a member's box: the box moves with its centre turned by the group's angle about
    // the group centre; answers the transform of the summed angles about the moved box.
    static std::string turnBox(
        const std::string& groupTransform, OXMAttrMap& groupCenter, const std::string& ownTransform, OXMNumberMap& box);
    // The group turn of a member's points (blank-separated x,y pairs), moved in place; answers the
    // transform of the summed angles about the moved points' box.
    static std::string turnPoints(const std::string& groupTransform, OXMAttrMap& groupCenter,
        const std::string& ownTransform, std::string& points);

    template <typename Body>
    bool logged(const char* operation, Body body)
    {
        return OXMRaiseLogged(*this, operation, body);
    }
};

// A writer whose geometry is its output "points": a group turn moves the points, and its box is theirs.
class CCFFPointsShapeWriter : public CCFFShapeWriter {
public:
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter) override;
    OXMAttrMap getShapeRect() override;
};

// A native free-hand stroke ("zam:polyline") as "svg:polyline", with an element record holding its line
// ends and "highlight".
class CCFFPolyLineWriter : public CCFFPointsShapeWriter {
public:
    bool convertFromNative() override;
    bool generate() override;
};

// A native straight line ("zam:line") as "svg:line"; an element record only when it has line ends.
class CCFFLineWriter : public CCFFShapeWriter {
public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter) override;
    OXMAttrMap getShapeRect() override;

private:
    std::string endPoints();
};

// A native rectangle or triangle as "svg:polygon" of the corners of its unrotated box.
class CCFFPolygonWriter : public CCFFPointsShapeWriter {
public:
    bool convertFromNative() override;
    bool generate() override;

    // Corners of a triangle ("upper": apex at the top) or of a rectangle; native texts are kept where a
    // corner lies on x or y. Raises std::invalid_argument for a value that is no number.
    static std::string convertTriangleToPoints(const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& triangleType);
    static std::string convertRectToPoints(
        const std::string& x, const std::string& y, const std::string& width, const std::string& height);
};

// A native ellipse as "svg:circle" ("ellipse-type" "circle") or "svg:ellipse".
class CCFFCircleWriter : public CCFFShapeWriter {
public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter) override;
    OXMAttrMap getShapeRect() override;

    // "cx", "cy", "rx", "ry" of the box. Raises std::invalid_argument for a value that is no number.
    static OXMAttrMap convertEllipseRectToCffCircle(
        const std::string& x, const std::string& y, const std::string& width, const std::string& height);

private:
    OXMNumberMap circleBox();
};

// A native picture ("zam:image") as "svg:image" or movie ("zam:video") as "svg:video"; the media file is
// copied to the same relative path in the package.
class CCFFMediaWriter : public CCFFShapeWriter {
public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter) override;

protected:
    // The package reference of the native media attribute.
    virtual std::string reference() = 0;
    virtual std::string elementName() const = 0;
};

class CCFFImageWriter : public CCFFMediaWriter {
protected:
    std::string reference() override;
    std::string elementName() const override;
};

class CCFFVideoWriter : public CCFFMediaWriter {
protected:
    std::string reference() override;
    std::string elementName() const override;
};

// A page background as a picture filling the page: a copy of the native background picture, a picture of
// two pictures lined up, or a generated pattern. The file creator's result replaces "xlink:href".
class CCFFBGImageWriter : public CCFFShapeWriter, public CFileCreatorDelegate {
public:
    ~CCFFBGImageWriter() override;
    bool convertFromNative() override;
    bool generate() override;
    void resultFileCreate(CFileCreator* creator) override;

    // "<page id>_BG_Image.png": the element id and the picture's file name.
    std::string getElementId() const;

    std::string m_pageId;
};

// A page background as a rectangle of the page colour.
class CCFFBGRectWriter : public CCFFShapeWriter {
public:
    ~CCFFBGRectWriter() override;
    bool convertFromNative() override;
    bool generate() override;

    // "<page id>_BG_Rect".
    std::string getElementId() const;

    std::string m_pageId;
};
