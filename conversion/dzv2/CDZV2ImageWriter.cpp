/*
 * Converts a native picture to an SVG "image", choosing its package name, checking the limits and
 * working out its placement. convertFromNative reads the file's pixel size, which place needs to
 * split the native box into a scale and a position. Names and pixel totals live in the document
 * and page writers, so the order in which pictures are converted decides which are renamed or
 * refused. For a picture in a group, getShapeRect supplies the box and updateTransform then turns
 * it and stores the new placement.
 */
#include "conversion/dzv2/CDZV2ImageWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "conversion/dzv2/CDZV2DocumentWriter.h"
#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

bool listed(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The leading decimal number of the digits, 0 when there is none.
std::uint64_t leadingNumber(const std::string& digits)
{
    std::uint64_t value = 0;
    // from_chars stops at the first character that is no digit, so "12a" gives 12. Empty text
    // gives 0, and only a number too large for 64 bits raises an error.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        throw std::out_of_range("picture number out of range");
    }
    return ec == std::errc() ? value : 0;
}

std::string padded(std::uint64_t number, std::size_t width)
{
    std::string text = std::to_string(number);
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

// A name for a picture whose name the document already used: the prefix of its own name with the number
// after that of the last name used, kept clear of every name used so far.
std::string freshName(const std::string& fileName, const std::vector<std::string>& used)
{
    std::string prefixA;
    std::string digitsA;
    std::string prefixB;
    std::string digitsB;
    CDZV2ImageWriter::splitImagePath(fileName, prefixA, digitsA);
    // used.back() needs a non-empty list, which holds because the caller has just found the name
    // in it.
    CDZV2ImageWriter::splitImagePath(used.back(), prefixB, digitsB);
    std::uint64_t number = leadingNumber(digitsB);
    std::string candidate;
    do {
        // Checked before the increment, since wrapping round to 0 could make the search repeat for
        // ever.
        if (number == std::numeric_limits<std::uint64_t>::max()) {
            throw std::out_of_range("picture number out of range");
        }
        ++number;
        // Zero padding follows the picture's own digits: "pic_007.png" after a last used
        // "pic_009.png" becomes "pic_010.png".
        candidate = prefixA + padded(number, digitsA.size()) + ".png";
    } while (listed(used, candidate));
    return candidate;
}

} // namespace

CDZV2ImageWriter::~CDZV2ImageWriter() = default;

bool CDZV2ImageWriter::splitImagePath(std::string fileName, std::string& prefix, std::string& digits)
{
    const auto first = fileName.find_first_of("0123456789");
    if (first == std::string::npos) {
        // The output arguments are left untouched here, so the caller's initial values stand.
        return false;
    }
    prefix = fileName.substr(0, first);
    const auto dot = fileName.find('.', first);
    digits = fileName.substr(first, dot == std::string::npos ? std::string::npos : dot - first);
    return true;
}

CDZV2ImageWriter::Placement CDZV2ImageWriter::place(
    const std::string& rotation, const OXMNumberMap& box, const std::string& x, const std::string& y) const
{
    const double width = box.at("width");
    const double height = box.at("height");
    const double centreX = box.at("x") + width * 0.5;
    const double centreY = box.at("y") + height * 0.5;
    // A picture whose size is unknown is never written; it is placed as if drawn at its own size.
    const double scaleX = pixelWidth == 0 ? 1.0 : width / pixelWidth;
    const double scaleY = pixelHeight == 0 ? 1.0 : height / pixelHeight;
    constexpr double epsilon = std::numeric_limits<double>::epsilon();

    Placement placement;
    // At any other scale the picture is drawn around the origin, scaled there and then moved to
    // the box centre. A 200 by 100 picture in a box at 10, 20 of size 100 by 50 gets the position
    // -100, -50, the scale 0.5 and the move 60, 45.
    if (std::fabs(scaleX - 1.0) > epsilon || std::fabs(scaleY - 1.0) > epsilon) {
        // The halving is done on integers, so a width of 201 gives -100. Subtracting from 0.0
        // avoids a negative zero when the half is 0.
        placement.x = DZV2WriterTools::decimalText(0.0 - static_cast<double>(pixelWidth / 2));
        placement.y = DZV2WriterTools::decimalText(0.0 - static_cast<double>(pixelHeight / 2));
        placement.transform = DZV2WriterTools::convertTransformFromZAM(
            rotation, {{"CenterX", 0.0}, {"CenterY", 0.0}}, scaleX, scaleY, centreX, centreY);
    } else {
        // At its own size the picture keeps the given position, and only the rotation about the
        // box centre goes into the transform.
        placement.x = x;
        placement.y = y;
        placement.transform = DZV2WriterTools::convertTransformFromZAM(
            rotation, {{"CenterX", centreX}, {"CenterY", centreY}}, scaleX, scaleY, 0.0, 0.0);
    }
    return placement;
}

void CDZV2ImageWriter::store(const Placement& placement)
{
    m_attrMap["x"] = DZV2WriterTools::convertIntFromDouble(placement.x);
    m_attrMap["y"] = DZV2WriterTools::convertIntFromDouble(placement.y);
    // These are the file's pixels, not the native box; the box size reaches the page through the
    // scale in the transform.
    m_attrMap["width"] = std::to_string(pixelWidth);
    m_attrMap["height"] = std::to_string(pixelHeight);
    m_attrMap["transform"] = placement.transform;
}

bool CDZV2ImageWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        CDZV2PageWriter& page = ownerPage();
        auto* document = dynamic_cast<CDZV2DocumentWriter*>(page.m_parentDocument);
        CDZV2WriterFactory* factory = CDZV2WriterFactory::sharedInstance();
        if (document == nullptr || factory == nullptr) {
            throw std::runtime_error("picture writer needs a document and a factory");
        }
        isCopied = false;
        pixelWidth = 0;
        pixelHeight = 0;
        // Emptied so that getShapeRect starts again from the native position rather than from an
        // earlier group move.
        rectX.clear();
        rectY.clear();

        // Taken before the limits are checked, so a refused picture still uses up an id.
        const std::string id = page.assignAnnotationId();
        const std::string x = mergeParam["x"];
        const std::string y = mergeParam["y"];
        const std::string image = mergeParam["image"];
        const std::string nativeTransform = mergeParam["transform"];

        // The source keeps its folder for finding the file, while the package name drops it:
        // "./images/graphicimage_3.png" is read as "images/graphicimage_3.png" and written as
        // "graphicimage_3.png".
        const std::string source = erasePrefixString(image, "./");
        std::string fileName = erasePrefixString(source, "images/");
        if (listed(document->imagePathList, fileName)) {
            fileName = freshName(fileName, document->imagePathList);
        }
        // Recorded after any renaming, so that the next clash is checked against the name really
        // used.
        document->setImagePathList(fileName);

        // A reference that leaves the native folder names no picture of this document.
        const auto picture = confinedJoin(factory->getWriteFileSrcPath(), source);
        const std::uint64_t pixels =
            picture ? DZV2WriterTools::calculateImageSize(picture->string(), pixelWidth, pixelHeight) : 0;

        const Placement placement = place(nativeTransform, DZV2LenientBox(mergeParam), x, y);

        // The count and the totals grow before the test, so a refused picture still weighs on
        // later ones. The twenty-first picture sees countBefore at 20 and is refused, whereas a
        // pixel total exactly at a limit still passes.
        const std::int32_t countBefore = page.imageCount++;
        page.imagePixelTotal += pixels;
        document->imagePixelTotal += pixels;
        const bool refused = pixels == 0 || countBefore > kDZV2MaxPicturesPerPage - 1 ||
            page.imagePixelTotal > kDZV2MaxPagePixels || document->imagePixelTotal > kDZV2MaxDocumentPixels;
        if (refused) {
            // Gives back the place that the page's loop counted before calling this writer.
            --page.elementCount;
        } else {
            factory->addCopyFile(source, fileName);
            isCopied = true;
        }

        m_attrMap["id"] = id;
        m_attrMap["xlink:href"] = fileName;
        store(placement);
        return true;
    });
}

bool CDZV2ImageWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        m_elementName = "image";
        // A refused picture builds no element, and the page leaves out a writer whose tree is
        // empty.
        if (isCopied) {
            buildElement("image", DZV2AttributeList({"id", "x", "y", "width", "height", "xlink:href", "transform"}));
        }
        return true;
    });
}

OXMAttrMap CDZV2ImageWriter::getShapeRect()
{
    // Filled from the native position on the first call only; later calls return the position left
    // by updateTransform.
    if (rectX.empty() && rectY.empty()) {
        rectX = mergeParam["x"];
        rectY = mergeParam["y"];
    }
    return {{"x", rectX}, {"y", rectY}, {"width", mergeParam["width"]}, {"height", mergeParam["height"]},
        {"transform", DZV2WriterTools::rotateFromTransform(m_attrMap["transform"])}};
}

bool CDZV2ImageWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre)
{
    return OXMRaiseLogged(*this, "updateTransform", [&] {
        // Needs getShapeRect to have run since the conversion, as rectX and rectY are empty until
        // then.
        const OXMNumberMap box {{"x", OXMReadNumberLenient(rectX)}, {"y", OXMReadNumberLenient(rectY)},
            {"width", OXMReadNumberLenient(mergeParam["width"])},
            {"height", OXMReadNumberLenient(mergeParam["height"])}};
        const double groupAngle = DZV2WriterTools::rotateFromZAM(groupTransform);
        const std::string rotation = totalRotation(groupAngle);
        const OXMNumberMap turned = DZV2WriterTools::rotateRect(groupAngle, groupCentre, box);
        // The turned position is kept, so a further group turn starts from where this one ended.
        rectX = DZV2WriterTools::decimalText(turned.at("x"));
        rectY = DZV2WriterTools::decimalText(turned.at("y"));
        const Placement placement = place(rotation, turned, rectX, rectY);

        store(placement);
        return true;
    });
}
