#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/OXMTypes.h"
#include "conversion/iwb/CFFAttributes.h"

// A colour value as SVG Tiny 1.2 (the drawing vocabulary of IWB) writes it.
struct CFFColor {
    enum class Kind {
        Missing, // empty, or "inherit": the reader's default applies
        None, // "none"
        CurrentColor, // "currentColor": the element's "color"
        RGB, // "#rgb", "#rrggbb", "rgb(...)" or a colour keyword
        Unreadable, // anything else
    };
    Kind kind = Kind::Missing;
    // For RGB: six hexadecimal digits, as written for "#rrggbb" (spelled out for "#rgb"), in upper case when
    // computed from "rgb(...)" or a keyword.
    std::string digits;
};

// Stateless helpers with which the IWB readers turn SVG attribute texts into native values: a colour with a
// separate opacity into one native colour with alpha, an SVG transform into a native position plus a
// rotation about the element's own centre, and the box of a picture scaled to fit the page. Computed
// numbers are written with six decimals.
class CFFTools {
public:
    // Bounding box ("x", "y", "width", "height") of a blank-separated list of x,y pairs; false for an odd
    // number of coordinates.
    static bool convertRectWithPoints(const std::string& points, OXMNumberMap& rect);

    // Reads a colour value: "#rgb", "#rrggbb", "rgb(r,g,b)" with three integers or three percentages
    // (each clamped to 0..255), the 16 colour keywords, "none" and "currentColor", with white space around
    // the value and inside the parentheses; keywords and "rgb" in any letter case.
    static CFFColor readColor(const std::string& text);
    // The colour with "currentColor" taken from the text of the element's "color" (black when that is no
    // RGB colour, as the initial value of "color").
    static CFFColor readColor(const std::string& text, const std::string& currentColor);

    // A stroke colour with its opacity to "#aaRRGGBB". The opacity is clamped to 0..1 and must be a number
    // (std::invalid_argument otherwise). A missing stroke or "none" draws nothing (fully transparent); an
    // unreadable colour is drawn black, so that a line never vanishes for a colour form this reader lacks.
    static std::string convertARGBColor(const std::string& color, const std::string& opacity);
    // A fill or background colour: "none" for a missing, "none" or unreadable colour, else the colour with
    // its opacity as convertARGBColor.
    static std::string convertFillColor(const std::string& fill, const std::string& opacity);
    // A colour as "#RRGGBB" (the form the rich-text and picture services read), or "none" for a missing,
    // "none" or unreadable colour.
    static std::string convertRGBColor(const std::string& color);

    // The first "translate(...)" term: "tx", "ty"; without one "x" = 0 and "y" = 0.
    static OXMNumberMap translate(const std::string& transform);
    // The first "rotate(...)" term: "angle"; the one-number form (rotation about the origin) adds "cx" = 0
    // and "cy" = 0.
    static OXMNumberMap rotate(const std::string& transform);

    // Moves every x,y pair of the list by the shift the transform gives the list's box centre; pairs in
    // six-decimal form, each followed by a blank. A pair part that is no number raises
    // std::invalid_argument; pieces that are not pairs are dropped.
    static std::string convertTransformToTranslate(const std::string& transform, std::string_view points);
    // Moves the box origin by the shift the transform gives the box centre: "x", "y" in six-decimal form,
    // "width" and "height" unchanged.
    static OXMAttrMap convertTransformToTranslate(const std::string& transform, const std::string& x,
        const std::string& y, const std::string& width, const std::string& height);
    // "rotate(<angle>)" with the angle of the transform's rotate term; "rotate(0.000000)" without one.
    static std::string convertTransformToRotate(const std::string& transform);

    // The picture's box scaled to fit the page and centred. False, with the map untouched, when any of
    // the four sizes is not a positive number.
    static bool calculateScaledToFitRect(const std::string& pageWidth, const std::string& pageHeight,
        const std::string& width, const std::string& height, OXMAttrMap& rect);

    // A package reference without one leading "/" (which names the package root).
    static std::string withoutLeadingSlash(const std::string& href);

    // The text pieces standing directly inside an element, in document order (the element's own data and
    // its "<xmltext>" children).
    static std::vector<std::string> ownTextPieces(const boost::property_tree::ptree& element);
    static std::string ownText(const boost::property_tree::ptree& element);
    // Indentation between child elements: white space only, with a line break.
    static bool isLayoutWhitespace(const std::string& text);
    // The most "svg:tspan" elements nested in one another anywhere below the element (0 when it has none).
    static std::size_t spanNestingDepth(const boost::property_tree::ptree& element);
};

// Copies every attribute of the element into the map, replacing what it held. False after a logged error.
bool CFFReadAttributes(const boost::property_tree::ptree& element, OXMAttrMap& attributes, const std::string& logName);
// The same into the attributes a reader keeps.
bool CFFReadAttributes(
    const boost::property_tree::ptree& element, CFFAttributes& attributes, const std::string& logName);

// Deepest element nesting accepted in an IWB "content.xml"; deeper files are refused as they are read.
inline constexpr std::size_t kCFFMaximumXMLDepth = 256;
// Deepest span nesting accepted inside one text area.
inline constexpr std::size_t kCFFMaximumSpanDepth = 32;
