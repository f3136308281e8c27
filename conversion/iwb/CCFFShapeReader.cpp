/*
 * Holds what the readers of drawing elements share and converts polylines and lines with it.
 * Parsing fills m_parsedAttrs; a conversion reads from there through attr and colorAttr, takes
 * line ends from the element record, and writes native attributes to m_attrMap. The record has to
 * be attached before the conversion, because a missing one raises no error and simply means no
 * background and no line ends. Exceptions inside the conversions become a log entry and a false
 * result.
 */
#include "conversion/iwb/CCFFShapeReader.h"

#include <algorithm>
#include <stdexcept>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFPageReader.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFReaderRecords.h"
#include "conversion/iwb/CFFReaderTools.h"

// Base

CCFFShapeReader::~CCFFShapeReader()
{
    CCFFShapeReader::Release();
}

void CCFFShapeReader::Release()
{
    m_parsedAttrs.clear();
    // Gives up only this reader's share of the record, which lives on while another owner holds
    // it.
    m_element.reset();
    CXMLShape::Release();
}

bool CCFFShapeReader::parse(CXMLPage*, const Element& element)
{
    return CFFReadAttributes(element.second, m_parsedAttrs, OXMLogName(*this, "parse"));
}

void CCFFShapeReader::updatePageSize()
{
}

std::string CCFFShapeReader::getID()
{
    return std::string(m_parsedAttrs.get("id"));
}

bool CCFFShapeReader::isBackground() const
{
    return m_element && m_element->getAttr("background") == "true";
}

void CCFFShapeReader::setElement(std::shared_ptr<CCFFElementReader> element)
{
    m_element = std::move(element);
}

std::string CCFFShapeReader::attr(std::string_view name, std::string_view fallback)
{
    std::string_view value;
    return m_parsedAttrs.findNonEmpty(name, value) ? std::string(value) : std::string(fallback);
}

CCFFPageReader* CCFFShapeReader::ownerPage() const
{
    // The cast yields null both for a page of another kind and for no page at all, so one check
    // covers both.
    auto* page = dynamic_cast<CCFFPageReader*>(m_parentPage);
    if (page == nullptr) {
        throw std::runtime_error("shape without iwb page");
    }
    return page;
}

CCFFDocumentReader* CCFFShapeReader::ownerDocument() const
{
    auto* document = dynamic_cast<CCFFDocumentReader*>(ownerPage()->m_parentDocument);
    if (document == nullptr) {
        throw std::runtime_error("shape without iwb document");
    }
    return document;
}

std::string CCFFShapeReader::colorAttr(std::string_view name)
{
    // Without a "color" attribute the second argument is empty, and "currentColor" then resolves
    // to black.
    return CFFCheckedColor(attr(name), attr("color"));
}

std::string CCFFShapeReader::recordAttr(std::string_view name) const
{
    return m_element ? m_element->getAttr(name) : std::string();
}

bool CCFFShapeReader::convertFailed(const std::exception& error)
{
    OXMLogException(OXMLogName(*this, "convertToNative"), error);
    return false;
}

void CCFFShapeReader::setPlacement(const std::string& transform, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, const std::string& infinity)
{
    // The transform is split in two: its shift goes into "x" and "y" here, its turn into
    // "transform" below. If the result lacked a coordinate, at would raise, and the caller's
    // handler would log the failed conversion.
    const OXMAttrMap moved = CFFTools::convertTransformToTranslate(transform, x, y, width, height);
    m_attrMap["x"] = moved.at("x");
    m_attrMap["y"] = moved.at("y");
    m_attrMap["width"] = width;
    m_attrMap["height"] = height;
    m_attrMap["transform"] = CFFTools::convertTransformToRotate(transform);
    m_attrMap["infinity"] = infinity.empty() ? "0" : infinity;
}

void CCFFShapeReader::setLineAttributes(const std::string& transform)
{
    m_attrMap["stroke"] = CFFTools::convertARGBColor(colorAttr("stroke"), attr("stroke-opacity", "1.0"));
    // SVG draws a line without "stroke-width" at width 1; the native folder needs the number.
    m_attrMap["stroke-width"] = attr("stroke-width", "1");
    // The line styles that the element or its record leave empty are not kept: the native file has no
    // empty attributes, and a large drawing has many lines.
    setUnlessEmpty("stroke-dasharray", attr("stroke-dasharray"));
    setUnlessEmpty("stroke-linecap", attr("stroke-linecap"));
    setUnlessEmpty("stroke-lineshape-start", recordAttr("stroke-lineshape-start"));
    setUnlessEmpty("stroke-lineshape-end", recordAttr("stroke-lineshape-end"));
    m_attrMap["transform"] = CFFTools::convertTransformToRotate(transform);
    m_attrMap["infinity"] = attr("infinity", "0");
    m_attrMap["isNative"] = "1";
}

void CCFFShapeReader::setUnlessEmpty(std::string_view name, std::string value)
{
    if (!value.empty()) {
        m_attrMap[std::string(name)] = std::move(value);
        return;
    }
    // Found by a walk: the names are longer than a short text, and a reader's native attributes are few.
    const auto found = std::find_if(
        m_attrMap.begin(), m_attrMap.end(), [&](const auto& attribute) { return attribute.first == name; });
    // A value set earlier has to go as well, or the old one would still be written although the
    // new one is empty.
    if (found != m_attrMap.end()) {
        m_attrMap.erase(found);
    }
}

OXMAttrMap CCFFShapeReader::pictureStyle()
{
    const CFFColor stroke = CFFTools::readColor(colorAttr("stroke"));
    // Black with the element's own opacity is the starting point, and an unreadable colour keeps
    // it. An RGB colour replaces only the colour. Every other kind sets the opacity to "0": a
    // stroke of "none" with "stroke-opacity" "0.5" ends as "#000000" at "0" and is not seen.
    std::string strokeColor = "#000000";
    std::string strokeOpacity = attr("stroke-opacity", "1.0");
    if (stroke.kind == CFFColor::Kind::RGB) {
        strokeColor = "#" + stroke.digits;
    } else if (stroke.kind != CFFColor::Kind::Unreadable) {
        strokeOpacity = "0";
    }
    return {{"stroke", strokeColor}, {"stroke-opacity", strokeOpacity}, {"stroke-width", attr("stroke-width")},
        {"stroke-dasharray", attr("stroke-dasharray")}, {"fill", CFFTools::convertRGBColor(colorAttr("fill"))},
        {"fill-opacity", attr("fill-opacity", "1.0")}};
}

// Polyline

bool CCFFPolyLineReader::convertToNative()
{
    // The conversion uses up its input: the source list is erased on the way, so a second run
    // without a new parse would find no points.
    try {
        const std::string transform = attr("transform");
        // The list is taken without attr, which would first make a copy of its own of a text that
        // can be very long.
        std::string points = CFFTools::convertTransformToTranslate(transform, m_parsedAttrs.get("points"));
        // The native list separates every number with a comma and has no final separator.
        std::replace(points.begin(), points.end(), ' ', ',');
        if (!points.empty()) {
            // A moved list such as "1,2 3,4 " has become "1,2,3,4," by now, and this drops the
            // last comma. The check above matters because pop_back on an empty string is
            // undefined.
            points.pop_back();
        }
        m_attrMap["points"] = std::move(points);
        // The list as read is done with, and can be most of a file.
        m_parsedAttrs.erase("points");
        setLineAttributes(transform);
        m_elementName = "zam:polyline";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}

// Line

bool CCFFLineReader::convertToNative()
{
    try {
        const std::string transform = attr("transform");
        // The two ends are written as a point list, so the line goes through the same point
        // conversion as a polyline: x1 1, y1 2, x2 3, y2 4 become "1,2 3,4".
        const std::string points = attr("x1") + "," + attr("y1") + " " + attr("x2") + "," + attr("y2");
        const auto moved = splitWithSeparator(CFFTools::convertTransformToTranslate(transform, points), " ");
        // The moved list ends with a blank, so two points give three pieces.
        if (moved.size() < 3) {
            throw std::runtime_error("line points error");
        }
        // The first two pieces are the ends of the line; the third is the empty rest after the
        // final blank and is ignored.
        const auto start = splitWithSeparator(moved[0], ",");
        const auto end = splitWithSeparator(moved[1], ",");
        m_attrMap["x1"] = start[0];
        m_attrMap["y1"] = start[1];
        m_attrMap["x2"] = end[0];
        m_attrMap["y2"] = end[1];
        setLineAttributes(transform);
        m_elementName = "zam:line";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}
