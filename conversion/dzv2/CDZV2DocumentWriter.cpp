/*
 * Builds the SVG trees of a document and its pages from native attributes. The calls run in three
 * steps: readerToWriter copies the attributes, convertFromNative prepares the writers, and
 * generate collects their trees. Each page puts a background writer ahead of its elements and
 * keeps the id counters, picture totals and group list that its writers use. The page limit is
 * applied in both later steps, as is the element limit, so the two loops must stay in agreement.
 */
#include "conversion/dzv2/CDZV2DocumentWriter.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <boost/property_tree/ptree.hpp>

#include "conversion/dzv2/CDZV2BGImageWriter.h"
#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"

namespace pt = boost::property_tree;

namespace {

// The number right-aligned in a field of the width, filled with "0"; longer numbers keep all digits.
std::string zeroFilled(std::int32_t number, std::size_t width)
{
    std::string digits = std::to_string(number);
    // The test also guards the unsigned subtraction below: 7 in width 3 gets two zeros and becomes
    // "007", while 1234 is left as it is.
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

} // namespace

CDZV2DocumentWriter::~CDZV2DocumentWriter()
{
    mergeParam.clear();
    CXMLDocument::Release();
}

bool CDZV2DocumentWriter::readerToWriter(CXMLDocument* readerDocument)
{
    mergeParam = readerDocument->getMergeParam();
    return true;
}

bool CDZV2DocumentWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        imagePixelTotal = 0;
        m_width = mergeParam["width"];
        m_height = mergeParam["height"];
        // Looked up with find, since operator[] would insert an empty entry and hide that "screen"
        // is absent; an absent value means one screen.
        const auto screen = mergeParam.find("screen");
        m_screenCount = screen == mergeParam.end() ? 1 : OXMReadIntegerStrict(screen->second);
        // The loop runs on a copy, so a change to m_pageList during conversion cannot invalidate
        // it.
        const auto pages = m_pageList;
        for (std::size_t i = 0; i < pages.size() && i < kDZV2MaxPages; ++i) {
            if (!pages[i]->convertFromNative()) {
                throw std::runtime_error("page convert error");
            }
        }
        return true;
    });
}

bool CDZV2DocumentWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        pt::ptree pages;
        const auto list = m_pageList;
        for (std::size_t i = 0; i < list.size() && i < kDZV2MaxPages; ++i) {
            if (!list[i]->generate()) {
                throw std::runtime_error("page generate error");
            }
            const pt::ptree page = list[i]->m_ptree;
            if (!page.empty()) {
                // add_child keeps equal names side by side, so three pages give three "svg"
                // children; put_child would replace the previous page.
                pages.add_child("svg", page);
            }
        }
        pt::ptree root;
        root.add_child("root", pages);
        m_ptree = root;
        return true;
    });
}

void CDZV2DocumentWriter::Release()
{
    mergeParam.clear();
    CXMLDocument::Release();
}

void CDZV2DocumentWriter::setImagePathList(std::string fileName)
{
    // Appends one name. The order matters, because the picture writer continues numbering from the
    // last entry.
    imagePathList.push_back(std::move(fileName));
}

CDZV2PageWriter::~CDZV2PageWriter() = default;

bool CDZV2PageWriter::readerToWriter(CXMLPage* readerPage)
{
    mergeParam = readerPage->getMergeParam();
    return true;
}

bool CDZV2PageWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        CDZV2WriterFactory* factory = CDZV2WriterFactory::sharedInstance();
        if (factory == nullptr) {
            throw std::runtime_error("writer factory error");
        }
        // The counters restart for each page, so element ids are unique within a page only.
        imagePixelTotal = 0;
        imageCount = 0;
        elementCount = 0;
        annotationIdCount = 0;
        backgroundIdCount = 0;
        pageName.clear();
        if (m_parentDocument != nullptr) {
            const auto& pages = m_parentDocument->m_pageList;
            // The page finds its own position by comparing addresses: the first entry gives
            // "page_001.svg". A page that is not in the list keeps an empty name.
            const auto found =
                std::find_if(pages.begin(), pages.end(), [this](const auto& page) { return page.get() == this; });
            if (found != pages.end()) {
                const auto index = static_cast<std::int32_t>(found - pages.begin());
                pageName = "page_" + zeroFilled(index + 1, 3) + ".svg";
            }
        }

        std::shared_ptr<CDZV2BGImageWriter> background = factory->createBGImage();
        background->m_parentPage = this;
        background->pageName = pageName;
        // SVG paints in document order, so the background has to come first to lie beneath the
        // other elements. Each run of this method inserts a new one.
        m_shapeList.insert(m_shapeList.begin(), background);

        const auto items = m_shapeList;
        for (const auto& item : items) {
            // Stops once 2250 elements are counted. A refused picture lowers elementCount again,
            // so its place goes to a later element.
            if (elementCount > kDZV2MaxElements - 1) {
                break;
            }
            // Groups registered through addGroup are recognised by address and, like the
            // background, take no place in the element count.
            const bool isGroup = std::any_of(
                groupList.begin(), groupList.end(), [&item](const auto& group) { return group.get() == item.get(); });
            if (item != background && !isGroup) {
                ++elementCount;
            }
            if (!item->convertFromNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
        return true;
    });
}

bool CDZV2PageWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [&] {
        pt::ptree svg;
        std::int32_t count = 0;
        const auto items = m_shapeList;
        for (const auto& item : items) {
            if (count > kDZV2MaxElements - 1) {
                break;
            }
            if (!item->generate()) {
                throw std::runtime_error("shape generate error");
            }
            // Writers with no element name or an empty tree add nothing and are not counted; a
            // refused picture is dropped this way.
            if (item->m_elementName.empty()) {
                continue;
            }
            const pt::ptree element = item->m_ptree;
            if (element.empty()) {
                continue;
            }
            const std::string id = element.get<std::string>("<xmlattr>.id", "");
            // Backgrounds are recognised by their id here, so the text made by assignBackgroundId
            // must keep the word "background".
            if (id.find("background") == std::string::npos) {
                ++count;
            }
            // With '\0' as the separator, a dot in an element name would stay part of the name
            // instead of opening a nested path.
            svg.add_child(pt::ptree::path_type(item->m_elementName, '\0'), element);
        }

        if (m_parentDocument == nullptr) {
            throw std::runtime_error("page generate error");
        }
        const std::string width = DZV2WriterTools::convertIntFromDouble(m_parentDocument->m_width);
        const std::string height = DZV2WriterTools::convertIntFromDouble(m_parentDocument->m_height);
        svg.put("<xmlattr>.xmlns", "http://www.w3.org/2000/svg");
        // Declares the prefix that the pictures' "xlink:href" uses; without it the page would not
        // be namespace-valid XML.
        svg.put("<xmlattr>.xmlns:xlink", "http://www.w3.org/1999/xlink");
        svg.put("<xmlattr>.width", width + "pt");
        svg.put("<xmlattr>.height", height + "pt");
        // The viewBox repeats the page size without the unit, so a page of 1280 by 720 gets "0 0
        // 1280 720" and one drawing unit equals one point.
        svg.put("<xmlattr>.viewBox", OXMFormat("0 0 %1% %2%", width, height));
        svg.put("<xmlattr>.version", "1.2");
        m_ptree = svg;
        return true;
    });
}

std::string CDZV2PageWriter::assignAnnotationId()
{
    // Raised before use, so the first id is "item00001" and the twelfth "item00012".
    ++annotationIdCount;
    return "item" + zeroFilled(annotationIdCount, 5);
}

std::string CDZV2PageWriter::assignBackgroundId()
{
    ++backgroundIdCount;
    return "background" + zeroFilled(backgroundIdCount, 5);
}

void CDZV2PageWriter::addGroup(std::shared_ptr<CDZV2GroupWriter> group)
{
    groupList.push_back(std::move(group));
}

void CDZV2PageWriter::removeLastGroup()
{
    // The list works as a stack, and removing from an empty one does nothing.
    if (!groupList.empty()) {
        groupList.pop_back();
    }
}
