/*
 * Reads an IWB link, an element with a target and a text or picture item inside, and converts it
 * into a native "zam:link". The link's parse reads its own attributes and hands each child to the
 * reader factory; the items are kept through setTextArea and setImage. Its convertToNative then
 * resolves the target, takes box and content from the text item, or from the picture if there is
 * no text, and fills the native attributes. The element name stays empty until all of that has
 * succeeded, which is how a link that is left out can be told from a converted one.
 */
#include "conversion/iwb/CCFFLinkReaders.h"

#include <stdexcept>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFReaderServices.h"
#include "conversion/iwb/CFFReaderTools.h"

// Text area item

CCFFLinkTextAreaItemReader::~CCFFLinkTextAreaItemReader()
{
    CCFFLinkTextAreaItemReader::Release();
}

void CCFFLinkTextAreaItemReader::Release()
{
    m_attrs.clear();
    m_tspans.clear();
    CXMLPageItem::Release();
}

bool CCFFLinkTextAreaItemReader::parse(CXMLPage* page, const Element& element)
{
    // Cleared first, so that reading the item again does not mix in attributes or spans of an
    // earlier element.
    m_attrs.clear();
    m_tspans.clear();
    const auto attributes = findAttribute(element.second);
    if (!attributes) {
        OXMLogError(OXMLogName(*this, "parse") + " e:attribute not exists");
        return false;
    }
    for (const auto& [name, value] : *attributes) {
        // The item's own decoration keeps its SVG name and so does not reach the runs.
        m_attrs[name == "text-decoration" ? name : CFFTextRunKey(name)] = value.data();
    }
    return CFFReadTextChildren(page, element.second, m_tspans, OXMLogName(*this, "parse"));
}

bool CCFFLinkTextAreaItemReader::convertToNative()
{
    const auto size = m_attrs.find("fontSize");
    if (size != m_attrs.end()) {
        // The converted size overwrites the one read, so this should run once for each parse, and
        // before getTextDataList hands the size on to the runs.
        size->second = convertFontSizeToZAM(size->second);
    }
    // The spans' sizes are snapped as in a text box.
    for (const auto& span : m_tspans) {
        span->convertToNative();
    }
    return true;
}

void CCFFLinkTextAreaItemReader::addTspan(std::shared_ptr<CCFFTspanReader> span)
{
    m_tspans.push_back(std::move(span));
}

CFFTextRunList CCFFLinkTextAreaItemReader::getTextDataList() const
{
    CFFTextRunList result;
    for (const auto& span : m_tspans) {
        // Each run is taken by value, so the attributes added below do not change the span's own
        // data.
        for (CFFTextRun run : span->getTextDataList()) {
            for (const auto& [key, value] : m_attrs) {
                // emplace leaves an existing key alone, so a run's own value wins over the item's:
                // with an item size of 24, a run of size 36 keeps 36 and a run without a size gets
                // 24.
                run.emplace(key, value);
            }
            // A run without text data is dropped, even if it carries formatting.
            if (run.count("CDATA") != 0) {
                result.push_back(std::move(run));
            }
        }
    }
    return result;
}

// Picture item

CCFFLinkImageItemReader::~CCFFLinkImageItemReader()
{
    CCFFLinkImageItemReader::Release();
}

void CCFFLinkImageItemReader::Release()
{
    m_attrs.clear();
    CXMLPageItem::Release();
}

bool CCFFLinkImageItemReader::parse(CXMLPage*, const Element& element)
{
    return CFFReadAttributes(element.second, m_attrs, OXMLogName(*this, "parse"));
}

bool CCFFLinkImageItemReader::convertToNative()
{
    try {
        const std::string transform = OXMAttrValue(m_attrs, "transform");
        // The translation in the transform is folded into x and y, and only the rotation stays in
        // "transform". Both steps use the local copy of the transform as it was read.
        const OXMAttrMap moved = CFFTools::convertTransformToTranslate(transform, OXMAttrValue(m_attrs, "x"),
            OXMAttrValue(m_attrs, "y"), OXMAttrValue(m_attrs, "width"), OXMAttrValue(m_attrs, "height"));
        // at raises when the result lacks the coordinate; the handler below then logs it and
        // reports failure.
        m_attrs["x"] = moved.at("x");
        m_attrs["y"] = moved.at("y");
        m_attrs["transform"] = CFFTools::convertTransformToRotate(transform);
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "convertToNative"), error);
        return false;
    }
}

// Link

CCFFLinkReader::~CCFFLinkReader()
{
    CCFFLinkReader::Release();
}

void CCFFLinkReader::Release()
{
    m_textArea.reset();
    m_image.reset();
    CCFFShapeReader::Release();
}

bool CCFFLinkReader::parse(CXMLPage* page, const Element& element)
{
    // The base class reads the link itself first. Failure there fails the link, whereas a failing
    // child only ends the reading of children.
    if (!CCFFShapeReader::parse(page, element)) {
        OXMLogError(OXMLogName(*this, "parse") + " e:parse error");
        return false;
    }
    try {
        for (const auto& child : element.second) {
            if (!CCFFReaderFactory::current().parseLinkItem(this, child)) {
                throw std::runtime_error("parse TextArea error");
            }
        }
    } catch (const std::exception& error) {
        // The failing child and those after it are dropped; the link keeps what it had.
        OXMLogException(OXMLogName(*this, "parse"), error);
    }
    return true;
}

void CCFFLinkReader::setTextArea(std::shared_ptr<CCFFLinkTextAreaItemReader> item)
{
    // A later text item replaces an earlier one, so a link holds at most one; setImage does the
    // same for pictures.
    m_textArea = std::move(item);
}

void CCFFLinkReader::setImage(std::shared_ptr<CCFFLinkImageItemReader> item)
{
    m_image = std::move(item);
}

std::string CCFFLinkReader::getLinkItemID()
{
    // Text comes before picture, the same preference as in convertToNative, so the id belongs to
    // the item that supplies the content. A link without items answers with its own id.
    if (m_textArea) {
        return OXMAttrValue(m_textArea->m_attrs, "id");
    }
    if (m_image) {
        return OXMAttrValue(m_image->m_attrs, "id");
    }
    return getID();
}

bool CCFFLinkReader::convertToNative()
{
    try {
        // A link whose target or picture is no file of the package (and no web address) is left out.
        m_elementName.clear();
        CCFFReaderFactory& factory = CCFFReaderFactory::current();
        std::string target = attr("xlink:href");
        // A web address is kept as written. Any other target has to be found in the package, and
        // the name found there replaces the written one.
        if (!CCFFReaderFactory::isWebAddress(target)) {
            const auto file = factory.packageFile(target, "svg:a");
            if (!file) {
                return true;
            }
            target = *file;
        }
        // Each branch below fills only what its item provides: "image" stays empty for a text
        // link, "text" and "fill" for a picture link.
        std::string x;
        std::string y;
        std::string width;
        std::string height;
        std::string fill;
        std::string transform;
        std::string infinity;
        std::string image;
        std::string text;
        if (m_textArea) {
            const OXMAttrMap& item = m_textArea->m_attrs;
            x = OXMAttrValue(item, "x");
            y = OXMAttrValue(item, "y");
            // The text box grows by 5 in both directions, so 200 by 40 becomes 205 by 45; a
            // picture's box is taken over unchanged.
            width = OXMDecimalText(OXMReadNumberStrict(OXMAttrValue(item, "width")) + 5.0);
            height = OXMDecimalText(OXMReadNumberStrict(OXMAttrValue(item, "height")) + 5.0);
            fill = CFFCheckedColor(OXMAttrValue(item, "fill"), OXMAttrValue(item, "color"));
            transform = OXMAttrValue(item, "transform");
            infinity = OXMAttrValue(item, "infinity");
            // Converted before the runs are collected, so that they inherit the native font size.
            if (!m_textArea->convertToNative()) {
                throw std::runtime_error("textArea convert error");
            }
            CFFTextRunList runs = m_textArea->getTextDataList();
            // Colours have to be settled while the runs are still a list; the next step encodes
            // them into one Base64 text.
            CFFResolveRunColors(runs);
            text = CFFReaderCreateBase64TextData(runs);
        } else if (m_image) {
            const OXMAttrMap item = m_image->m_attrs;
            // Position and transform are taken before the picture's own convertToNative rewrites
            // them, so setPlacement below receives the values as read.
            x = OXMAttrValue(item, "x");
            y = OXMAttrValue(item, "y");
            width = OXMAttrValue(item, "width");
            height = OXMAttrValue(item, "height");
            transform = OXMAttrValue(item, "transform");
            infinity = OXMAttrValue(item, "infinity");
            // The picture is copied without a leading "/", and the link names the copy.
            const auto picture = factory.copiedPackageFile(OXMAttrValue(item, "xlink:href"), "svg:a");
            if (!picture) {
                return true;
            }
            image = *picture;
            if (!m_image->convertToNative()) {
                throw std::runtime_error("image convert error");
            }
        }
        // The target is registered for copying only now, so a link dropped because of its picture
        // does not bring its target file along. Web addresses have no file to copy.
        if (!CCFFReaderFactory::isWebAddress(target)) {
            factory.addCopyFile(target, target);
        }
        setPlacement(transform, x, y, width, height, infinity);
        m_attrMap["text"] = text;
        m_attrMap["image"] = image;
        m_attrMap["fill"] = CFFTools::convertFillColor(fill, "1.00");
        m_attrMap["link"] = target;
        // Set last, so an early return or an error above leaves the name empty.
        m_elementName = "zam:link";
        return true;
    } catch (const std::exception& error) {
        return convertFailed(error);
    }
}
