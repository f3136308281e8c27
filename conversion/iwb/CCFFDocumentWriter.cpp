/*
 * Builds the property tree of an IWB file from native data in two passes. The first,
 * convertFromNative, takes the page size and screen count from the copied native attributes and
 * has each page name itself, put a background writer before its shapes and convert them all. The
 * second, generate, assembles the trees from the inside out, using what the first pass left in the
 * members. So readerToWriter has to run before convertFromNative, and that before generate. The
 * document writer also holds the element and group records, which go into the tree after the page
 * set.
 */
#include "conversion/iwb/CCFFDocumentWriter.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/iwb/CCFFShapeWriters.h"
#include "conversion/iwb/CCFFWriterFactory.h"
#include "conversion/iwb/CFFWriterTools.h"

namespace pt = boost::property_tree;

namespace {

} // namespace

void CFFAddElementRecord(CCFFDocumentWriter& document, const std::string& ref, const OXMAttrMap& params)
{
    std::shared_ptr<CCFFElementWriter> record = CCFFWriterFactory::current().createElement();
    record->m_ref = ref;
    record->m_params = params;
    // The record is converted before it joins the list, so one that refuses never reaches the
    // document.
    if (!record->convertFromNative()) {
        throw std::runtime_error("element convert error");
    }
    document.addElement(std::move(record));
}

// Element record

CCFFElementWriter::~CCFFElementWriter()
{
    // The qualified call names this class's own version; virtual dispatch in a destructor would
    // not reach a derived override anyway.
    CCFFElementWriter::Release();
}

void CCFFElementWriter::Release()
{
    m_ref.clear();
    m_params.clear();
}

bool CCFFElementWriter::convertFromNative()
{
    mergeMap(m_attrMap, m_params);
    // Written after the merge, so that a "ref" among the parameters cannot replace the record's
    // own.
    m_attrMap["ref"] = m_ref;
    return true;
}

bool CCFFElementWriter::generate()
{
    m_elementName = "element";
    pt::ptree tree;
    makeAttrTree(tree,
        {{"ref", ""}, {"background", ""}, {"background-posture", ""}, {"stroke-lineshape-start", ""},
            {"stroke-lineshape-end", ""}, {"highlight", ""}},
        m_attrMap, false);
    m_ptree.swap(tree);
    return true;
}

// Document

CCFFDocumentWriter::~CCFFDocumentWriter()
{
    CCFFDocumentWriter::Release();
}

void CCFFDocumentWriter::Release()
{
    m_mergeParams.clear();
    m_annotationCounter = 0;
    m_elements.clear();
    m_groups.clear();
    CXMLDocument::Release();
}

bool CCFFDocumentWriter::readerToWriter(CXMLDocument* readerDocument)
{
    m_mergeParams = readerDocument->getMergeParam();
    return true;
}

bool CCFFDocumentWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [this] {
        // Ids and element records start afresh, so a repeated conversion does not number on or
        // list records twice. Group records already added are kept; Release is what empties that
        // list.
        m_annotationCounter = 0;
        m_elements.clear();
        // The index operator gives an empty text, and adds the key to the copied map, when the
        // native root has no "width" or "height".
        m_width = m_mergeParams["width"];
        m_height = m_mergeParams["height"];
        const auto screen = m_mergeParams.find("screen");
        // Without a "screen" attribute the count is 1; a text that is present goes through the
        // strict reader.
        m_screenCount = screen == m_mergeParams.end() ? 1 : OXMReadIntegerStrict(screen->second);
        for (const auto& page : m_pageList) {
            if (!page->convertFromNative()) {
                throw std::runtime_error("page convert error");
            }
        }
        return true;
    });
}

bool CCFFDocumentWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [this] {
        pt::ptree root;
        pt::ptree svg;
        pt::ptree pageSet;
        // The view box starts at the origin and spans the page size taken in convertFromNative:
        // width 1280 and height 800 give "0 0 1280 800".
        makeAttrTree(svg, {{"viewbox", OXMFormat("0 0 %1% %2%", m_width, m_height)}}, {}, true);
        for (const auto& page : m_pageList) {
            if (!page->generate()) {
                throw std::runtime_error("page generate error");
            }
            pageSet.push_back({"svg:page", page->m_ptree});
        }
        // push_back stores a copy of the subtree, so the page set has to be complete here; a page
        // added to it later would not reach the output. The same holds for "svg" below.
        svg.push_back({"svg:pageset", pageSet});
        makeAttrTree(root,
            {{"version", "1.0"}, {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                {"xmlns:iwb", "http://www.w3.org/2000/svg"}, {"xmlns:svg", "http://www.w3.org/2000/svg"},
                {"xmlns:xlink", "http://www.w3.org/1999/xlink"}},
            {}, true);
        root.push_back({"svg:svg", svg});
        for (const auto& element : m_elements) {
            if (!element->generate()) {
                throw std::runtime_error("group generate error");
            }
            root.push_back({element->m_elementName, element->m_ptree});
        }
        // Groups are written through generateElement, because their generate, which serves the
        // page pass, produces nothing.
        for (const auto& group : m_groups) {
            group->generateElement();
            root.push_back({group->m_elementName, group->m_ptree});
        }
        pt::ptree document;
        document.push_back({"iwb", root});
        // The member is swapped in last, so a failure further up leaves the previous tree
        // untouched.
        m_ptree.swap(document);
        return true;
    });
}

std::string CCFFDocumentWriter::assignAnnotationId()
{
    return "annotation." + std::to_string(++m_annotationCounter);
}

void CCFFDocumentWriter::addElement(std::shared_ptr<CCFFElementWriter> element)
{
    m_elements.push_back(std::move(element));
}

void CCFFDocumentWriter::addGroup(std::shared_ptr<CCFFGroupWriter> group)
{
    m_groups.push_back(std::move(group));
}

std::shared_ptr<CCFFGroupWriter> CCFFDocumentWriter::lastGroup() const
{
    return m_groups.empty() ? nullptr : m_groups.back();
}

void CCFFDocumentWriter::removeLastGroup()
{
    // pop_back on an empty vector is undefined, so a call without groups does nothing.
    if (!m_groups.empty()) {
        m_groups.pop_back();
    }
}

// Page

CCFFPageWriter::~CCFFPageWriter()
{
    CCFFPageWriter::Release();
}

void CCFFPageWriter::Release()
{
    m_mergeParams.clear();
    m_pageId.clear();
    CXMLPage::Release();
}

bool CCFFPageWriter::readerToWriter(CXMLPage* readerPage)
{
    m_mergeParams = readerPage->getMergeParam();
    return true;
}

bool CCFFPageWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [this] {
        CCFFWriterFactory& factory = CCFFWriterFactory::current();
        // The page needs the document writer for its position in the page list and for the
        // background record, so another kind of parent, or none, is an error.
        auto* document = dynamic_cast<CCFFDocumentWriter*>(m_parentDocument);
        if (document == nullptr) {
            throw std::runtime_error("document writer missing");
        }
        m_pageId.clear();
        // The id follows from the page's place in the list, found by comparing pointers and
        // counted from 0: the first page is "page0.svg", the third "page2.svg". A page that is not
        // in the list keeps an empty id.
        for (std::size_t i = 0; i < document->m_pageList.size(); ++i) {
            if (document->m_pageList[i].get() == this) {
                m_pageId = "page" + std::to_string(i) + ".svg";
                break;
            }
        }
        std::string backgroundId;
        std::shared_ptr<CCFFShapeWriter> background;
        // The page's attributes decide between a picture and a plain rectangle. Either way the
        // page id is set before the element id is asked for, and that id is kept for the record
        // made at the end.
        if (factory.needsBGImage(m_mergeParams)) {
            auto image = factory.createBGImage();
            image->m_pageId = m_pageId;
            backgroundId = image->getElementId();
            background = std::move(image);
        } else {
            auto rect = factory.createBGRect();
            rect->m_pageId = m_pageId;
            backgroundId = rect->getElementId();
            background = std::move(rect);
        }
        background->m_parentPage = this;
        // The background has no native shape behind it, so it works from the page's own
        // attributes.
        background->m_mergeParams = m_mergeParams;
        // SVG paints in document order, so the background must come first or it would cover the
        // shapes. Standing in the list, it is also converted and generated by the same loops as
        // they are.
        m_shapeList.insert(m_shapeList.begin(), background);

        for (const auto& shape : m_shapeList) {
            if (!shape->convertFromNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
        // Added after the shapes, so a shape that fails to convert raises before the background is
        // recorded.
        CFFAddElementRecord(*document, backgroundId, {{"background", "true"}});
        return true;
    });
}

bool CCFFPageWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [this] {
        const CXMLDocument* document = m_parentDocument;
        // A page without a parent document is still generated, with empty size texts.
        const std::string width = document == nullptr ? std::string() : document->m_width;
        const std::string height = document == nullptr ? std::string() : document->m_height;
        pt::ptree tree;
        makeAttrTree(tree, {{"id", m_pageId}, {"width", width}, {"height", height}}, {}, true);
        for (const auto& shape : m_shapeList) {
            if (!shape->generate()) {
                throw std::runtime_error("shape generate error");
            }
            // A shape with an empty element name has nothing to write. Groups are passed over too,
            // since their members stand on the page as elements of their own.
            if (!shape->m_elementName.empty() && shape->m_elementName != "group") {
                tree.push_back({shape->m_elementName, shape->m_ptree});
            }
        }
        m_ptree.swap(tree);
        return true;
    });
}

// Group

CCFFGroupWriter::~CCFFGroupWriter()
{
    m_mergeParams.clear();
}

bool CCFFGroupWriter::readerToWriter(CXMLGroup* readerGroup)
{
    m_mergeParams = readerGroup->getMergeParam();
    // This name is what the page's generate and getGroupingList test to tell a group from a leaf.
    m_elementName = "group";
    return true;
}

bool CCFFGroupWriter::generate()
{
    return true;
}

std::vector<std::shared_ptr<CXMLShape>> CCFFGroupWriter::getGroupingList() const
{
    std::vector<std::shared_ptr<CXMLShape>> leaves;
    for (const auto& member : m_shapeList) {
        // Nested groups are replaced by their own leaves in place: a group of A, an inner group of
        // B and C, and D gives A, B, C, D. A member named "group" that is not a CCFFGroupWriter
        // adds nothing.
        if (member->m_elementName == "group") {
            if (const auto* group = dynamic_cast<const CCFFGroupWriter*>(member.get())) {
                const auto inner = group->getGroupingList();
                leaves.insert(leaves.end(), inner.begin(), inner.end());
            }
        } else {
            leaves.push_back(member);
        }
    }
    return leaves;
}

bool CCFFGroupWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [this] {
        // Inner groups turn their leaves first, so the boxes measured below already include those
        // turns. Only groups are converted here; other members are not.
        for (const auto& member : m_shapeList) {
            if (member->m_elementName == "group" && !member->convertFromNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
        const std::string transform = m_mergeParams["transform"];
        const double angle = CFFWriterTools::rotateFromZAM(transform);
        // An angle within double rounding error of zero counts as no rotation, and the leaves keep
        // their transforms.
        if (std::fabs(angle) <= 2.220446049250313e-16) {
            return true;
        }
        std::vector<CCFFShapeWriter*> leaves;
        for (const auto& leaf : getGroupingList()) {
            if (auto* writer = dynamic_cast<CCFFShapeWriter*>(leaf.get())) {
                leaves.push_back(writer);
            }
        }
        OXMAttrMap box = zeroRect();
        // The box is completed before any leaf is turned. Updating leaves in this loop would let
        // earlier turns shift the box, and the leaves would no longer share one centre.
        for (CCFFShapeWriter* leaf : leaves) {
            OXMAttrMap rect = leaf->getShapeRect();
            box = unionRect(rect, box);
        }
        OXMAttrMap center;
        CFFWriterTools::centerPointFromRect(box, center);
        for (CCFFShapeWriter* leaf : leaves) {
            // A leaf inside several rotated groups is updated once for each of them, innermost
            // first.
            if (!leaf->updateTransform(transform, center)) {
                throw std::runtime_error("shape convert error");
            }
        }
        return true;
    });
}

bool CCFFGroupWriter::generateElement()
{
    return OXMRaiseLogged(*this, "generateElement", [this] {
        pt::ptree tree;
        // Nested groups are flattened in the record: it lists the leaves' annotation ids and keeps
        // no trace of the inner groups.
        for (const auto& leaf : getGroupingList()) {
            if (auto* writer = dynamic_cast<CCFFShapeWriter*>(leaf.get())) {
                pt::ptree element;
                makeAttrTree(element, {{"ref", writer->getAnnotationId()}}, {}, true);
                tree.push_back({"element", element});
            }
        }
        m_ptree.swap(tree);
        return true;
    });
}
