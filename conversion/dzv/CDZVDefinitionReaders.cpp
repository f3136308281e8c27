/*
 * Reads the definitions in an old-format page's "defs" and resolves the references that place
 * them. Parsing keeps the raw SVG attributes, and native values are worked out later in
 * convertToNative, once the page has merged patterns into its picture table. References are looked
 * up in the page's lists while they are parsed, so a definition must be registered before its
 * "use" is read. A referenced picture is the same shared object as its definition, while a group
 * is instantiated anew so that one use's transform cannot reach another.
 */
#include "conversion/dzv/CDZVDefinitionReaders.h"

#include <stdexcept>

#include "conversion/dzv/CDZVDocumentReader.h"
#include "conversion/dzv/CDZVPathReader.h"
#include "conversion/dzv/CDZVReaderFactory.h"
#include "conversion/dzv/CDZVTools.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace {

} // namespace

// Picture definition

CDZVDefImageReader::~CDZVDefImageReader()
{
    // The qualified call binds to this class's own Release, as virtual dispatch no longer reaches
    // a derived class during destruction.
    CDZVDefImageReader::Release();
}

void CDZVDefImageReader::Release()
{
    m_imageAttributes.clear();
    CXMLShape::Release();
}

bool CDZVDefImageReader::parse(CXMLPage*, const Element& item)
{
    const OXMAttrMap attributes = getAttrMap(item.second);
    std::string href = OXMAttrValue(attributes, "xlink:href");
    // A thumbnail counts as parsed, so the page goes on, but its attributes are not stored.
    if (href.find("ThumbnailCache") != std::string::npos) {
        return true;
    }
    std::string isTemplate = "false";
    // Everything up to and including the first "cache_" is cut, 6 being the length of that marker:
    // "a/cache_7.png" becomes "7.png" with "template" set to "true". Other references keep their
    // full path.
    if (const auto cache = href.find("cache_"); cache != std::string::npos) {
        href = href.substr(cache + 6);
        isTemplate = "true";
    }
    m_imageAttributes = {{"id", OXMAttrValue(attributes, "id")}, {"width", OXMAttrValue(attributes, "width")},
        {"height", OXMAttrValue(attributes, "height")}, {"xlink_href", href}, {"template", isTemplate}};
    return true;
}

bool CDZVDefImageReader::convertToNative()
{
    const OXMAttrMap rect {
        {"x", "0"}, {"y", "0"}, {"width", m_imageAttributes["width"]}, {"height", m_imageAttributes["height"]}};
    convertToBGImage(m_imageAttributes["xlink_href"], rect);
    m_elementName.clear();
    return true;
}

bool CDZVDefImageReader::convertToBGImage(const std::string& href, const OXMAttrMap& rect)
{
    // Without a page or document the size parameters are empty strings, and the request is still
    // made.
    const CXMLDocument* document = m_parentPage == nullptr ? nullptr : m_parentPage->m_parentDocument;
    const OXMAttrMap params {{"imageWidth", document ? document->m_width : std::string()},
        {"imageHeight", document ? document->m_height : std::string()}};
    CDZVReaderFactory::requiredInstance().requestBGFixedImage(this, href, params, rect);
    return true;
}

// Compares with the id from the definition itself. Patterns rename entries in the page's picture
// table, which holds copies, so a "use" still finds the picture under its original id.
bool CDZVDefImageReader::isSameImage(const std::string& id)
{
    return OXMAttrValue(m_imageAttributes, "id") == id;
}

OXMAttrMap CDZVDefImageReader::getImageAttribute() const
{
    return m_imageAttributes;
}

// Pattern definition

CDZVDefPatternReader::~CDZVDefPatternReader()
{
    CDZVDefPatternReader::Release();
}

void CDZVDefPatternReader::Release()
{
    m_replaceAttributes.clear();
    CXMLPageItem::Release();
}

bool CDZVDefPatternReader::parse(CXMLPage*, const CXMLShape::Element& item)
{
    const OXMAttrMap attributes = getAttrMap(item.second);
    return updateImageSettingsFromPatternTag(
        item.second, OXMAttrValue(attributes, "id"), OXMAttrValue(attributes, "patternTransform"));
}

bool CDZVDefPatternReader::updateImageSettingsFromPatternTag(
    const boost::property_tree::ptree& element, const std::string& id, const std::string& transform)
{
    std::string replaceId;
    for (const auto& [name, child] : element) {
        if (name != "use") {
            continue;
        }
        // A later "use" with an href replaces an earlier one, and one without an href leaves the
        // value alone. "#img3" gives "img3"; the empty case is handled apart because substr(1) on
        // an empty string throws.
        if (const auto href = child.get_optional<std::string>("<xmlattr>.xlink:href")) {
            replaceId = href->empty() ? std::string() : href->substr(1);
        }
    }
    m_replaceAttributes = {{"replace_id", replaceId}, {"id", id}, {"transform", transform}};
    return true;
}

OXMAttrMap CDZVDefPatternReader::getReplaceImageAttribute() const
{
    return m_replaceAttributes;
}

// Group definition

CDZVGroupReader::~CDZVGroupReader()
{
    CDZVGroupReader::Release();
}

void CDZVGroupReader::Release()
{
    m_svgAttributes.clear();
    m_useTransform.clear();
    CXMLGroup::Release();
}

// Members are handed to the factory with this group as their parent, and the first one refused
// aborts the whole page by exception instead of returning false.
bool CDZVGroupReader::parse(CXMLPage*, const Element& item)
{
    m_svgAttributes = getAttrMap(item.second);
    auto& factory = CDZVReaderFactory::requiredInstance();
    for (const auto& child : item.second) {
        if (!factory.parseGraphicsItem(this, child)) {
            throw std::runtime_error("parseGraphicsItem error");
        }
    }
    return true;
}

// Works in two passes because the transform needs the centre of the whole group, which is known
// only after the last member has been converted and its rectangle united. A union from 0,0 with
// width 100 and height 40, for instance, turns about 50,20, so members keep their positions
// relative to one another.
bool CDZVGroupReader::convertToNative()
{
    OXMAttrMap rect = zeroRect();
    for (const auto& member : m_shapeList) {
        if (!member->convertToNative()) {
            throw std::runtime_error("shape convert error");
        }
        const auto* path = dynamic_cast<const CDZVPathReader*>(member.get());
        // Only paths supply a rectangle; another kind of member passes an empty map to the union
        // and is also skipped by the transform pass below.
        OXMAttrMap memberRect = path ? path->getRect() : OXMAttrMap();
        rect = unionRect(rect, memberRect);
    }
    OXMAttrMap centre;
    CDZVTools::centerPointFromRect(rect, centre);
    for (const auto& member : m_shapeList) {
        if (auto* path = dynamic_cast<CDZVPathReader*>(member.get())) {
            path->updateTransform(m_useTransform, centre);
        }
    }
    CDZVTools::rotateFromTransform(m_useTransform, m_attrMap["transform"]);
    m_elementName = "zam:g";
    return true;
}

bool CDZVGroupReader::isSameGroup(const std::string& id)
{
    return OXMAttrValue(m_svgAttributes, "id") == id;
}

// Leaves the definition untouched, so it can be instantiated again. Paths are cloned because
// updateTransform changes them; members of other kinds are shared with the definition. The
// attributes are copied too, so the instance answers to the same id.
std::shared_ptr<CDZVGroupReader> CDZVGroupReader::instantiate(const std::string& useTransform) const
{
    auto instance = std::make_shared<CDZVGroupReader>();
    instance->m_parentPage = m_parentPage;
    instance->m_svgAttributes = m_svgAttributes;
    instance->m_useTransform = useTransform;
    for (const auto& member : m_shapeList) {
        const auto* path = dynamic_cast<const CDZVPathReader*>(member.get());
        instance->addShape(path ? path->clone() : member);
    }
    return instance;
}

// Reference

CDZVUseReader::~CDZVUseReader()
{
    CDZVUseReader::Release();
}

void CDZVUseReader::Release()
{
    m_svgAttributes.clear();
    m_shape.reset();
    CXMLShape::Release();
}

bool CDZVUseReader::parse(CXMLPage* page, const Element& item)
{
    m_svgAttributes = getAttrMap(item.second);
    auto* pageReader = dynamic_cast<CDZVPageReader*>(page);
    if (pageReader == nullptr) {
        return true;
    }
    // Definitions are stored under the bare id, so "#g1" has to be looked up as "g1".
    const std::string reference = erasePrefixString(OXMAttrValue(m_svgAttributes, "xlink:href"), "#");
    for (const auto& image : pageReader->m_imageList) {
        if (image->isSameImage(reference)) {
            m_shape = image;
            return true;
        }
    }
    for (const auto& group : pageReader->m_groupList) {
        if (group->isSameGroup(reference)) {
            // Counted before the copy is made, so that a page over its limit throws without
            // allocating the instance. The extra 1 stands for the group itself: 4 members count as
            // 5, and an empty group still counts as 1.
            pageReader->countInstancedMembers(group->m_shapeList.size() + 1);
            m_shape = group->instantiate(OXMAttrValue(m_svgAttributes, "transform"));
            return true;
        }
    }
    // An unresolved reference is not an error: m_shape stays as it was, null in a fresh reader, so
    // callers of getShape must check for null.
    return true;
}

std::shared_ptr<CXMLShape> CDZVUseReader::getShape() const
{
    return m_shape;
}
