#pragma once

#include <initializer_list>
#include <string>

#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMTypes.h"

class CDZV2PageWriter;

// Base of the new-format writers of drawing elements. Keeps a copy of the native element's attributes
// (mergeParam), fills the SVG attribute map from it (convertFromNative) and builds the element from that
// map (generate). getShapeRect and updateTransform serve the flattening of rotated groups: the first gives
// the element's box and own angle, the second turns the element with its group. The base bodies serve the
// writers whose geometry is an upright box ("x", "y", "width", "height" and "transform").
class CDZV2ShapeWriter : public CXMLShape {
public:
    CDZV2ShapeWriter() = default;
    ~CDZV2ShapeWriter() override;

    bool readerToWriter(CXMLShape* readerShape) override;
    bool convertFromNative() override;
    bool generate() override;
    virtual bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre);
    virtual OXMAttrMap getShapeRect();

    OXMAttrMap mergeParam;

protected:
    // The owner page as the page writer it always is; "page cast error" otherwise.
    CDZV2PageWriter& ownerPage() const;
    // Sets the element name and builds the element tree from the attribute map in the list's order,
    // empty values left out.
    void buildElement(const std::string& elementName, const OXMAttrList& attributes);
    // "rotate(<total>)": the element's own angle (from its "transform") plus the group's angle; a total
    // above 360 loses 360 once.
    std::string totalRotation(double groupAngle);
    // Turns the element's "points" with its group: the points move so that the centre of their box turns
    // by the group's angle about the group's centre, and the rotation, grown by that angle, is about the
    // moved box's centre.
    bool movePointsWithGroup(const std::string& groupTransform, OXMAttrMap& groupCentre);
};

// Writer of a native text. The new format carries no text: the writer takes part in the group flattening
// but writes no element, and gives back the page's element count that it was charged.
class CDZV2TextWriter : public CDZV2ShapeWriter {
public:
    CDZV2TextWriter() = default;
    ~CDZV2TextWriter() override;

    bool convertFromNative() override;
    bool generate() override;
};

// The attribute list of an element: every name with an empty default.
OXMAttrList DZV2AttributeList(std::initializer_list<const char*> names);
// "x", "y", "width" and "height" of the map read leniently (0 when missing or not a number).
OXMNumberMap DZV2LenientBox(OXMAttrMap& map);
// The rotation centre ("CenterX", "CenterY") of a box.
OXMNumberMap DZV2BoxCentre(OXMNumberMap box);
// The rotation matrix about the centre of the box of an SVG point list.
std::string DZV2TransformAboutPoints(const std::string& rotation, const std::string& points);
// The box of an SVG point list in six-decimal texts, with the transform's angle as "transform".
OXMAttrMap DZV2PointsShapeRect(const std::string& points, const std::string& transform);
