/*
 * Turns native text and link elements into SVG elements in two phases: convertFromNative() works
 * out attribute values and builds child writers, and generate() turns them into property trees.
 * updateTransform() has to run between the two to show in the output, because generate() copies
 * the attributes as they stand. Text elements and links both hand their rich text to a text area
 * item, which splits it into one span writer per run. Text and picture items keep the attributes
 * they were given apart from m_attrMap, so a new placement can be merged in without losing the
 * item's own id.
 */
#include "conversion/iwb/CCFFTextWriters.h"

#include <stdexcept>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFDocumentWriter.h"
#include "conversion/iwb/CCFFWriterFactory.h"
#include "conversion/iwb/CFFWriterTools.h"

namespace pt = boost::property_tree;

namespace {

// The document writer that the item's page belongs to.
CCFFDocumentWriter& documentOf(const CXMLShape& item)
{
    // A missing page, a page without a document and a document of another kind all end as null
    // here, so the one check below covers the three cases.
    auto* document =
        item.m_parentPage == nullptr ? nullptr : dynamic_cast<CCFFDocumentWriter*>(item.m_parentPage->m_parentDocument);
    if (document == nullptr) {
        throw std::runtime_error("document writer missing");
    }
    return *document;
}

// A fill or background colour: "none" for empty text or "none", else "#RRGGBB".
std::string fillOf(const std::string& color)
{
    // Only the first part of the converter's result is used, and empty text is answered without
    // calling the converter.
    return color.empty() ? std::string("none") : CFFWriterTools::convertColorFromZAM(color).first;
}

// The attributes a link or text element shares with its children: the native box texts, the fill and the
// transform about the box centre.
OXMAttrMap placedAttributes(OXMAttrMap& native, const std::string& fill)
{
    // The numbers serve only the transform; the output keeps the native texts as they are, so no
    // digits change by reading and rewriting them. Reading with [] adds a missing key to the
    // caller's map as empty text, so the map cannot be const.
    OXMNumberMap box {{"x", OXMReadNumberLenient(native["x"])}, {"y", OXMReadNumberLenient(native["y"])},
        {"width", OXMReadNumberLenient(native["width"])}, {"height", OXMReadNumberLenient(native["height"])}};
    return {{"x", native["x"]}, {"y", native["y"]}, {"width", native["width"]}, {"height", native["height"]},
        {"fill", fill}, {"transform", CFFWriterTools::convertTransformFromZAM(native["transform"], box)}};
}

// Replaces the map's content with the attributes, keeping the values of the kept keys.
void replaceKeeping(OXMAttrMap& map, const OXMAttrMap& attributes, std::initializer_list<const char*> kept)
{
    // The new content is built aside because the kept values still have to be read from the old
    // map. A kept key wins over the same key in the attributes: when a link passes on its map with
    // its own "id", the item's "id" stays.
    OXMAttrMap result = attributes;
    for (const char* key : kept) {
        result[key] = OXMAttrValue(map, key);
    }
    map = std::move(result);
}

// Makes and converts the text area item of a text or link from the shared attributes and the rich text.
std::shared_ptr<CCFFTextAreaItemWriter> makeTextAreaItem(
    CXMLPage* page, const OXMAttrMap& attributes, const std::string& text)
{
    // Creation goes through the factory, whose create methods are virtual, so a derived factory
    // can supply its own item.
    std::shared_ptr<CCFFTextAreaItemWriter> item = CCFFWriterFactory::current().createTextAreaItem();
    if (!item) {
        throw std::runtime_error("textAreaItem create error");
    }
    // The page must be set before the conversion, which finds the document writer through it to
    // get an annotation id.
    item->m_parentPage = page;
    item->m_textAreaAttrs = attributes;
    item->m_text = text;
    if (!item->convertFromNative()) {
        throw std::runtime_error("textAreaItem convert error");
    }
    return item;
}

// The child element of a link or text: generated and appended under its name when it has one.
void appendChild(pt::ptree& tree, const CXMLShape& child)
{
    // The child must have been generated before, since its tree is copied as it stands. An empty
    // name marks a child that writes nothing, such as the span of a run without text.
    if (!child.m_elementName.empty()) {
        tree.push_back({child.m_elementName, child.m_ptree});
    }
}

} // namespace

// Span

CCFFTspanWriter::~CCFFTspanWriter()
{
    // Virtual calls in a destructor do not reach derived classes, so the qualified name states
    // which Release() runs.
    CCFFTspanWriter::Release();
}

void CCFFTspanWriter::Release()
{
    m_tspanAttrs.clear();
    m_index = -1;
    m_text.clear();
    CXMLShape::Release();
}

bool CCFFTspanWriter::convertFromNative()
{
    // The number is the position among all runs, line breaks and empty runs included, so written
    // ids can have gaps: the runs "A", "\n", "B" give "paragraph.0" and "paragraph.2".
    const std::string id = "paragraph." + std::to_string(m_index);
    m_text = OXMAttrValue(m_tspanAttrs, "CDATA");
    // Line breaks and empty runs stop here with m_attrMap untouched, as generate() writes no
    // attributes for them.
    if (m_text == "\n" || m_text.empty()) {
        return true;
    }
    const std::string align = OXMAttrValue(m_tspanAttrs, "textAlign");
    const std::string decoration = OXMAttrValue(m_tspanAttrs, "textDecoration");
    m_attrMap["fill"] = OXMAttrValue(m_tspanAttrs, "fill");
    m_attrMap["id"] = id;
    m_attrMap["font-weight"] = OXMAttrValue(m_tspanAttrs, "fontWeight");
    m_attrMap["font-style"] = OXMAttrValue(m_tspanAttrs, "fontStyle");
    m_attrMap["font-family"] = OXMAttrValue(m_tspanAttrs, "fontFamily");
    m_attrMap["font-size"] = OXMAttrValue(m_tspanAttrs, "fontSize");
    // A run without an alignment or a decoration gets the same values that generate() lists beside
    // these two names.
    m_attrMap["text-align"] = align.empty() ? "start" : align;
    m_attrMap["text-decoration"] = decoration.empty() ? "none" : decoration;
    return true;
}

bool CCFFTspanWriter::generate()
{
    pt::ptree tree;
    // The text alone picks the element, so convertFromNative() must have set it. The tree stays
    // empty for the first two cases, and the cleared name makes appendChild() leave the span out.
    if (m_text == "\n") {
        m_elementName = "svg:tbreak";
    } else if (m_text.empty()) {
        m_elementName.clear();
    } else {
        m_elementName = "svg:tspan";
        makeAttrTree(tree,
            {{"fill", ""}, {"id", ""}, {"font-weight", ""}, {"font-style", ""}, {"font-family", ""}, {"font-size", ""},
                {"text-align", "start"}, {"text-decoration", "none"}},
            m_attrMap, false);
        // The content writer turns "CDATA" elements into CDATA sections holding the text unchanged.
        tree.push_back({"CDATA", pt::ptree(m_text)});
    }
    // Swapping in a tree built from scratch replaces the result of an earlier call instead of
    // adding to it.
    m_ptree.swap(tree);
    return true;
}

// Text area item

CCFFTextAreaItemWriter::~CCFFTextAreaItemWriter()
{
    CCFFTextAreaItemWriter::Release();
}

void CCFFTextAreaItemWriter::Release()
{
    m_textAreaAttrs.clear();
    m_text.clear();
    m_tspans.clear();
    CXMLShape::Release();
}

bool CCFFTextAreaItemWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [this] {
        CCFFWriterFactory& factory = CCFFWriterFactory::current();
        // The id is requested first, so the document has handed it out even when a span below
        // fails.
        const std::string id = documentOf(*this).assignAnnotationId();
        // Empty text is not an error: it skips the Base64 decoding and gives a text area without
        // spans.
        const OXMTextRunList runs = m_text.empty() ? OXMTextRunList() : OXMToolsConvertBase64TextDataToString(m_text);
        // Clearing first keeps a second conversion from appending its spans to those of the first.
        m_tspans.clear();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::shared_ptr<CCFFTspanWriter> span = factory.createTspan();
            if (!span) {
                throw std::runtime_error("tspan create error");
            }
            // The run and its position must be in place before the span converts, as it reads its
            // text and formats from the one and its id from the other.
            span->m_parentPage = m_parentPage;
            span->m_tspanAttrs = runs[i];
            span->m_index = static_cast<std::int32_t>(i);
            if (!span->convertFromNative()) {
                throw std::runtime_error("tspan convert error");
            }
            m_tspans.push_back(std::move(span));
        }
        // The id is set after the copy because a link passes its whole attribute map, its own "id"
        // included; in the other order the text area would carry the link's id.
        m_attrMap = m_textAreaAttrs;
        m_attrMap["id"] = id;
        return true;
    });
}

bool CCFFTextAreaItemWriter::generate()
{
    return OXMRaiseLogged(*this, "generate", [this] {
        m_elementName = "svg:textarea";
        pt::ptree tree;
        // The attributes that placedAttributes() prepares hold no font entries; the fonts of the
        // runs are written on the spans.
        makeAttrTree(tree, {{"id", ""}, {"x", ""}, {"y", ""}, {"width", ""}, {"height", ""}, {"fill", "none"}},
            m_attrMap, false);
        makeAttrTree(tree, {{"font-family", ""}}, m_attrMap, true);
        makeAttrTree(tree,
            {{"font-size", "0.00"}, {"font-stretch", "normal"}, {"font-style", "normal"}, {"font-weight", "normal"},
                {"transform", ""}},
            m_attrMap, false);
        // Each span is generated right before it is appended, which keeps the runs in document
        // order. Spans of empty runs succeed too but have no name and are skipped.
        for (const auto& span : m_tspans) {
            if (!span->generate()) {
                throw std::runtime_error("tspan generate() error");
            }
            appendChild(tree, *span);
        }
        m_ptree.swap(tree);
        return true;
    });
}

// Needed after every change to m_textAreaAttrs: generate() reads only m_attrMap and would
// otherwise write the old placement.
void CCFFTextAreaItemWriter::updateTextAreaAttrs()
{
    replaceKeeping(m_attrMap, m_textAreaAttrs, {"id"});
}

OXMAttrMap CCFFTextAreaItemWriter::getTextAreaAttrs() const
{
    return m_textAreaAttrs;
}

std::string CCFFTextAreaItemWriter::getAnnotationId() const
{
    return OXMAttrValue(m_attrMap, "id");
}

// Text element

CCFFTextAreaWriter::~CCFFTextAreaWriter()
{
    CCFFTextAreaWriter::Release();
}

void CCFFTextAreaWriter::Release()
{
    m_textAreaItem.reset();
    CCFFShapeWriter::Release();
}

bool CCFFTextAreaWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        // The fill of a text element comes from "bg-color", while a link takes its own from
        // "fill".
        const OXMAttrMap attributes = placedAttributes(m_mergeParams, fillOf(param("bg-color")));
        m_textAreaItem = makeTextAreaItem(m_parentPage, attributes, param("text"));
        return true;
    });
}

bool CCFFTextAreaWriter::generate()
{
    return logged("generate", [this] {
        // Without an earlier convertFromNative() there is no item, which is raised as an error
        // rather than written as an empty element.
        if (!m_textAreaItem || !m_textAreaItem->generate()) {
            throw std::runtime_error("textAreaItem generate error");
        }
        // The item class here sets its name in generate(), so this can only trip for a derived
        // item that a factory supplies.
        if (m_textAreaItem->m_elementName.empty()) {
            throw std::runtime_error("textAreaItem invalid error");
        }
        m_elementName = m_textAreaItem->m_elementName;
        m_ptree = m_textAreaItem->m_ptree;
        return true;
    });
}

// The placement lives in the item rather than in this writer's m_attrMap, so the box is turned
// here and handed back to the item.
bool CCFFTextAreaWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter)
{
    return logged("updateTransform", [&] {
        if (!m_textAreaItem) {
            throw std::runtime_error("textAreaItem invalid error");
        }
        // The work is done on a copy that is stored at the end, so an exception on the way leaves
        // the item's attributes as they were.
        OXMAttrMap attributes = m_textAreaItem->getTextAreaAttrs();
        OXMNumberMap box {{"x", OXMReadNumberStrict(attributes["x"])}, {"y", OXMReadNumberStrict(attributes["y"])},
            {"width", OXMReadNumberStrict(attributes["width"])}, {"height", OXMReadNumberStrict(attributes["height"])}};
        attributes["transform"] = turnBox(groupTransform, groupCenter, attributes["transform"], box);
        for (const char* key : {"x", "y", "width", "height"}) {
            // The box went into turnBox() as numbers and is read back here, so position and size
            // are written as they stand after the turn.
            attributes[key] = OXMDecimalText(box[key]);
        }
        m_textAreaItem->m_textAreaAttrs = attributes;
        m_textAreaItem->updateTextAreaAttrs();
        return true;
    });
}

// Shows the effect of updateTransform(), which stores the new box in the item; before the
// conversion there is no item and the four values come from an empty map.
OXMAttrMap CCFFTextAreaWriter::getShapeRect()
{
    const OXMAttrMap attributes = m_textAreaItem ? m_textAreaItem->getTextAreaAttrs() : OXMAttrMap();
    return {{"x", OXMAttrValue(attributes, "x")}, {"y", OXMAttrValue(attributes, "y")},
        {"width", OXMAttrValue(attributes, "width")}, {"height", OXMAttrValue(attributes, "height")}};
}

std::string CCFFTextAreaWriter::getAnnotationId()
{
    return m_textAreaItem ? m_textAreaItem->getAnnotationId() : std::string();
}

// Link picture

CCFFImageItemWriter::~CCFFImageItemWriter()
{
    CCFFImageItemWriter::Release();
}

void CCFFImageItemWriter::Release()
{
    m_imageAttrs.clear();
    m_imagePath.clear();
    CXMLShape::Release();
}

bool CCFFImageItemWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [this] {
        CCFFWriterFactory& factory = CCFFWriterFactory::current();
        const std::string id = documentOf(*this).assignAnnotationId();
        // The separators are converted first, so that a native prefix with a back-slash is also
        // found: ".\images\a.png" becomes "./images/a.png" and then "images/a.png".
        const std::string path = erasePrefixString(CFFWriterTools::convertPathStringFromZAM(m_imagePath), "./");
        // Source and target are the same relative path, so the copied file has the name that
        // "xlink:href" gives below.
        factory.addCopyFile(path, path);
        // The copied attributes come from the link and hold the link's id and target; the two
        // lines after it must follow, or the picture would refer to the link's target.
        m_attrMap = m_imageAttrs;
        m_attrMap["id"] = id;
        m_attrMap["xlink:href"] = path;
        return true;
    });
}

bool CCFFImageItemWriter::generate()
{
    m_elementName = "svg:image";
    pt::ptree tree;
    makeAttrTree(tree,
        {{"id", ""}, {"x", ""}, {"y", ""}, {"width", ""}, {"height", ""}, {"xlink:href", ""}, {"transform", ""}},
        m_attrMap, false);
    m_ptree.swap(tree);
    return true;
}

// "xlink:href" is kept as well as the id because the new attributes bring the link's target under
// the same key.
void CCFFImageItemWriter::updateImageAttrs()
{
    replaceKeeping(m_attrMap, m_imageAttrs, {"id", "xlink:href"});
}

std::string CCFFImageItemWriter::getAnnotationId() const
{
    return OXMAttrValue(m_attrMap, "id");
}

// Link

CCFFLinkWriter::~CCFFLinkWriter()
{
    CCFFLinkWriter::Release();
}

void CCFFLinkWriter::Release()
{
    m_textAreaItem.reset();
    m_imageItem.reset();
    CCFFShapeWriter::Release();
}

bool CCFFLinkWriter::convertFromNative()
{
    return logged("convertFromNative", [this] {
        CCFFWriterFactory& factory = CCFFWriterFactory::current();
        // The link takes its id before its children take theirs, so ids are assigned in the order
        // link, text area, picture.
        const std::string id = documentWriter().assignAnnotationId();
        const std::string link = param("link");
        // This replaces the whole map, so the id and the target can only be added after it.
        m_attrMap = placedAttributes(m_mergeParams, fillOf(param("fill")));
        // The linked file travels with the package when it lies inside the native folder; the copy is
        // confined to both folders, so another target is written but not copied.
        factory.addCopyFile(link, link);
        m_attrMap["id"] = id;
        m_attrMap["xlink:href"] = link;
        // Both children get a copy of the finished map and so lie on the link's own box with its
        // transform. A link may have text, a picture, both or neither.
        if (!param("text").empty()) {
            m_textAreaItem = makeTextAreaItem(m_parentPage, m_attrMap, param("text"));
        }
        if (!param("image").empty()) {
            m_imageItem = factory.createImage();
            if (!m_imageItem) {
                throw std::runtime_error("imageItem create error");
            }
            m_imageItem->m_parentPage = m_parentPage;
            m_imageItem->m_imageAttrs = m_attrMap;
            m_imageItem->m_imagePath = param("image");
            if (!m_imageItem->convertFromNative()) {
                throw std::runtime_error("imageItem convert error");
            }
        }
        return true;
    });
}

bool CCFFLinkWriter::generate()
{
    return logged("generate", [this] {
        pt::ptree tree;
        makeAttrTree(tree,
            {{"id", ""}, {"x", ""}, {"y", ""}, {"width", ""}, {"height", ""}, {"fill", ""}, {"xlink:href", ""},
                {"transform", ""}},
            m_attrMap, false);
        // The text area is appended before the picture, so the picture follows it in the document.
        if (m_textAreaItem) {
            if (!m_textAreaItem->generate()) {
                throw std::runtime_error("textAreaItem generate error");
            }
            appendChild(tree, *m_textAreaItem);
        }
        if (m_imageItem) {
            m_imageItem->generate();
            appendChild(tree, *m_imageItem);
        }
        m_elementName = "svg:a";
        m_ptree.swap(tree);
        return true;
    });
}

bool CCFFLinkWriter::updateTransform(const std::string& groupTransform, OXMAttrMap& groupCenter)
{
    return logged("updateTransform", [&] {
        // The base call must come first: the children are then given m_attrMap as it leaves it,
        // which keeps them in the same place as the link.
        CCFFShapeWriter::updateTransform(groupTransform, groupCenter);
        if (m_textAreaItem) {
            m_textAreaItem->m_textAreaAttrs = m_attrMap;
            m_textAreaItem->updateTextAreaAttrs();
        }
        if (m_imageItem) {
            m_imageItem->m_imageAttrs = m_attrMap;
            m_imageItem->updateImageAttrs();
        }
        return true;
    });
}

// The id of an inner element goes before the link's own: with text and a picture the text area's
// id is returned, with a picture alone the picture's.
std::string CCFFLinkWriter::getAnnotationId()
{
    if (m_textAreaItem) {
        return m_textAreaItem->getAnnotationId();
    }
    if (m_imageItem) {
        return m_imageItem->getAnnotationId();
    }
    return CCFFShapeWriter::getAnnotationId();
}
