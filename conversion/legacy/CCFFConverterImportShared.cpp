// Direct IWB import: transforms, page background pictures and text spans, shared by the element
// converters.

#include <cmath>
#include <numbers>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/legacy/LegacySupport.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

// Below this an angle counts as no rotation.
constexpr double kNoAngle = 2.220446049250313e-16;

// The values of the first blank-separated term that begins with the word, read leniently under the keys
// (missing values 0).
OXMNumberMap termValues(const std::string& transform, const std::string& word, std::initializer_list<const char*> keys)
{
    // Every key is set to zero beforehand, so callers can read all of them with at(), whether or
    // not the term occurs.
    OXMNumberMap values;
    for (const char* key : keys) {
        values[key] = 0.0;
    }
    if (transform.empty()) {
        return values;
    }
    for (const auto& term : splitWithSeparator(transform, " ")) {
        // The comparison covers the length of the word, and a shorter term simply compares
        // unequal.
        if (term.compare(0, word.size(), word) != 0) {
            continue;
        }
        // From "rotate(90,50,25)" the pieces 90, 50 and 25 remain, which go to angle, cx and cy in
        // the order of the keys. With "rotate(90)" the centre keeps its zeros.
        const auto pieces = splitWithSeparator(eraseSuffixString(erasePrefixString(term, word + "("), ")"), ",");
        auto piece = pieces.begin();
        for (const char* key : keys) {
            if (piece == pieces.end()) {
                break;
            }
            values[key] = OXMReadNumberLenient(*piece++);
        }
        break;
    }
    return values;
}

} // namespace

OXMNumberMap CCFFConverter::rotateFromTransform(const std::string& transform)
{
    return termValues(transform, "rotate", {"angle", "cx", "cy"});
}

OXMNumberMap CCFFConverter::translateFromTransform(const std::string& transform)
{
    return termValues(transform, "translate", {"tx", "ty"});
}

// Writes the angle alone. The rotation centre is dropped because its effect is already contained
// in the shift that convertTransformToTranslate adds to the position.
std::string CCFFConverter::convertTransformToRotate(const std::string& transform)
{
    return "rotate(" + OXMDecimalText(rotateFromTransform(transform)["angle"]) + ")";
}

namespace {

// The shift that the transform gives the centre of the box: the rotation about its own centre point
// first, then the translation.
std::pair<double, double> displacement(
    const OXMNumberMap& rotation, const OXMNumberMap& translation, double x, double y, double width, double height)
{
    const double angle = rotation.at("angle");
    // Without a rotation the centre plays no part, and the shift is the plain translation.
    if (std::fabs(angle) < kNoAngle) {
        return {translation.at("tx"), translation.at("ty")};
    }
    // A box at 0,0 of 100 by 50 under rotate(90,0,0) has its centre at 50,25. The rotation takes
    // it to -25,50, so the shift is -75,25 and the box moves to x -75 and y 25.
    const double centerX = x + width * 0.5;
    const double centerY = y + height * 0.5;
    const double a = centerX - rotation.at("cx");
    const double b = centerY - rotation.at("cy");
    const double theta = angle * std::numbers::pi / 180;
    const double newX = a * std::cos(theta) - b * std::sin(theta) + rotation.at("cx") + translation.at("tx");
    const double newY = b * std::cos(theta) + a * std::sin(theta) + rotation.at("cy") + translation.at("ty");
    return {newX - centerX, newY - centerY};
}

} // namespace

// Moves the corner by the shift of the centre and hands width and height back as the texts they
// came in. The angle has to be written separately.
OXMAttrMap CCFFConverter::convertTransformToTranslate(const std::string& transform, const std::string& x,
    const std::string& y, const std::string& width, const std::string& height)
{
    const double boxX = OXMReadNumberLenient(x);
    const double boxY = OXMReadNumberLenient(y);
    const auto [dx, dy] = displacement(rotateFromTransform(transform), translateFromTransform(transform), boxX, boxY,
        OXMReadNumberLenient(width), OXMReadNumberLenient(height));
    return {{"x", OXMDecimalText(boxX + dx)}, {"y", OXMDecimalText(boxY + dy)}, {"width", width}, {"height", height}};
}

// Shifts all points by the same amount, so the outline keeps its shape and direction, and the turn
// itself is left to the rotate value of the element.
std::string CCFFConverter::convertTransformToTranslate(const std::string& transform, const std::string& points)
{
    const OXMNumberMap rotation = rotateFromTransform(transform);
    OXMNumberMap box;
    // The bounding box is needed for a rotation and skipped otherwise. If it cannot be found it is
    // cleared, and the lookups below then create zeros.
    if (std::fabs(rotation.at("angle")) >= kNoAngle && !convertRectWithPoints(points, box)) {
        box.clear();
    }
    const auto [dx, dy] =
        displacement(rotation, translateFromTransform(transform), box["x"], box["y"], box["width"], box["height"]);
    std::string result;
    for (const auto& term : splitWithSeparator(points, " ")) {
        const auto pair = splitWithSeparator(term, ",");
        // A term that is not a pair is dropped, so the result can have fewer points than the
        // input.
        if (pair.size() != 2) {
            continue;
        }
        // Each pair is followed by a blank, the last one included. With translate(5,5) the points
        // 0,0 and 10,0 move to 5,5 and 15,5.
        result += OXMDecimalText(OXMReadNumberStrict(pair[0]) + dx) + "," +
            OXMDecimalText(OXMReadNumberStrict(pair[1]) + dy) + " ";
    }
    return result;
}

// Backgrounds

namespace {

// The picture of the unpacked package that a background names; nothing (logged) when the reference is
// refused or names no file.
std::optional<fs::path> packagePicture(const CCFFConverter& converter, const char* operation, const std::string& path)
{
    auto source = legacy::existingFileBelow(converter.getUnzipDstPath(), path);
    if (!source) {
        OXMLogError(OXMLogName(converter, operation) + " picture refused or missing, left out:" + path);
    }
    return source;
}

} // namespace

// Uses the picture file itself as the page background, with no generated picture in between.
bool CCFFConverter::convertToBGStretchedImage(const std::string& picturePath, ptree& nativePage)
{
    // A picture that is refused or missing is left out and the page goes on, hence true; a copy
    // that fails afterwards ends the page.
    if (!packagePicture(*this, "convertToBGStretchedImage", picturePath)) {
        return true;
    }
    if (!copyImageToZAM(picturePath)) {
        return false;
    }
    legacy::setAttribute(nativePage, "bg-image", picturePath);
    // The first two digits are the alpha, so the colour behind the picture is fully transparent.
    legacy::setAttribute(nativePage, "bg-color", "#00FFFFFF");
    return true;
}

// Shares makeBackgroundPicture and m_bgImageIndex with convertToBGImage; the two differ in the
// drawing call they pass in.
bool CCFFConverter::convertToBGRepeatedImage(const std::string& picturePath, ptree& nativePage)
{
    return legacy::makeBackgroundPicture(*this, "convertToBGRepeatedImage", picturePath, m_bgImageIndex, nativePage,
        [](const fs::path& file, const OXMAttrMap& size) { return OXMToolsCreateBGRepeatedImage(file, size); });
}

// Reads the page size from the converter, so it is valid once setupPageSize has run. Callers test
// the result for being empty before they use it.
OXMAttrMap CCFFConverter::calculateScaledToFitRect(const std::string& width, const std::string& height)
{
    OXMAttrMap rect;
    CFFTools::calculateScaledToFitRect(getPageWidth(), getPageHeight(), width, height, rect);
    return rect;
}

bool CCFFConverter::convertToBGImage(const std::string& picturePath, const std::string& x, const std::string& y,
    const std::string& width, const std::string& height, ptree& nativePage)
{
    return legacy::makeBackgroundPicture(*this, "convertToBGImage", picturePath, m_bgImageIndex, nativePage,
        [&](const fs::path& file, const OXMAttrMap& size) {
            return OXMToolsCreateBGImage(file, size, {{"x", x}, {"y", y}, {"width", width}, {"height", height}});
        });
}

// Text spans

bool CCFFConverter::convertTextTspan(const ptree& span, const ptree& iwb, ptree& nativePage)
{
    // Adds the runs of a span and of the spans nested in it to m_textRuns. The caller must have
    // set m_currentTextStyle to the style the span inherits.
    static const std::pair<const char*, const char*> kStyleKeys[] = {{"fill", "fill"}, {"font-family", "fontFamily"},
        {"text-align", "textAlign"}, {"font-style", "fontStyle"}, {"font-weight", "fontWeight"},
        {"font-stretch", "fontStretch"}, {"font-size", "fontSize"}, {"text-decoration", "textDecoration"}};
    for (const auto& [attribute, key] : kStyleKeys) {
        const std::string value = legacy::elementAttribute(span, attribute);
        // An absent or empty attribute keeps the inherited value.
        if (!value.empty()) {
            m_currentTextStyle[key] = std::string(key) == "fontSize" ? convertFontSizeToZAM(value) : value;
        }
    }
    // The span's own text is added before its children are visited, and a span that merely holds
    // other spans adds no run for itself.
    if (!span.data().empty()) {
        m_currentTextStyle["CDATA"] = span.data();
        m_textRuns.push_back(m_currentTextStyle);
    }
    // Kept because a nested span overwrites m_currentTextStyle. A red span "A" holding a blue "B"
    // and then a break gives "A" in red, "B" in blue and the newline in red again.
    OXMAttrMap enclosing = m_currentTextStyle;
    for (const auto& [name, child] : span) {
        if (name == "svg:tspan") {
            convertTextTspan(child, iwb, nativePage);
            m_currentTextStyle = enclosing;
        } else if (name == "svg:tbreak") {
            // The newline may stay in the saved style, since a later span replaces CDATA with its
            // own text before it adds a run.
            enclosing["CDATA"] = "\n";
            m_textRuns.push_back(enclosing);
        }
    }
    return true;
}
