/*
 * Sorts the elements of a page into reader objects and chooses a path's shape by counting the
 * commands of its "d". Page items and group members both go through addPath to createPath, which
 * parses the path, joins it with a marker path held on the page and hands back the reader. Because
 * the marker waits on the page for a later path, items have to be read in document order. The
 * picture methods queue file copies and background creators, and isPackageReference decides which
 * references may be used for them.
 */
#include "conversion/dzv/CDZVReaderFactory.h"

#include <stdexcept>

#include <boost/filesystem/path.hpp>

#include "conversion/dzv/CDZVDefinitionReaders.h"
#include "conversion/dzv/CDZVDocumentReader.h"
#include "conversion/dzv/CDZVPathReader.h"
#include "conversion/dzv/CDZVShapeReaders.h"
#include "conversion/engine/CBGImageCreators.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"

namespace {

// The style of a marker path, which only carries attributes for the next path.
const char* const kMarkerStroke = "rgb(30%,0%,30%)";
// Both constants are compared as text after parseStyleMap has removed the blanks, so they must be
// spelled without blanks, and an equal number written differently, such as "0.0400520", does not
// match.
const char* const kMarkerStrokeOpacity = "0.040052";

// A command count of parseDMap; an absent count is no number.
int readCount(const CDZVPathReader::StringMap& counts, const std::string& key)
{
    return OXMReadIntegerStrict(OXMAttrValue(counts, key));
}

// The reader of the shape that a path's commands draw; null for none.
std::shared_ptr<CDZVPathReader> readerForCommands(const CDZVPathReader::StringMap& counts)
{
    if (readCount(counts, "NumM") < 1) {
        return nullptr;
    }
    // A single curve makes the whole path an ellipse, so this is tested before the path is checked
    // for being closed.
    if (readCount(counts, "NumC") >= 1) {
        return std::make_shared<CDZVCircleReader>();
    }
    // An open path is a polyline whatever its number of points, even with only two.
    if (readCount(counts, "NumZ") < 1) {
        return std::make_shared<CDZVPolyLine>();
    }
    // For closed paths the moves and lines give the number of corners: "M 0 0 L 9 0 L 9 5 L 0 5 Z"
    // has one move and three lines, so NumP is 4 and the path is a rectangle. One point, or five
    // and more, make no shape.
    switch (readCount(counts, "NumP")) {
    case 2: return std::make_shared<CDZVLineReader>();
    case 3: return std::make_shared<CDZVTriangleReader>();
    case 4: return std::make_shared<CDZVRectangleAndImageReader>();
    default: return nullptr;
    }
}

// A definition reader of the page, parsed from the item; the error text when its parse fails.
template <typename Reader>
std::shared_ptr<Reader> parsedDefinition(CDZVPageReader* page, const CXMLShape::Element& item, const char* error)
{
    auto reader = std::make_shared<Reader>();
    // The page is set before parse, so that the reader can already reach its owner while it reads
    // its children.
    reader->m_parentPage = page;
    if (!reader->parse(page, item)) {
        throw std::runtime_error(error);
    }
    return reader;
}

} // namespace

CDZVReaderFactory::~CDZVReaderFactory() = default;

CDZVReaderFactory* CDZVReaderFactory::sharedInstance()
{
    return dynamic_cast<CDZVReaderFactory*>(sharedReaderFactory());
}

// Lets the shape readers use the factory without a null check of their own; the error is raised
// here instead.
CDZVReaderFactory& CDZVReaderFactory::requiredInstance()
{
    auto* factory = sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("reader factory not installed");
    }
    return *factory;
}

std::unique_ptr<CXMLDocument> CDZVReaderFactory::createDocument()
{
    return std::make_unique<CDZVDocumentReader>();
}

std::shared_ptr<CXMLPage> CDZVReaderFactory::createPage()
{
    return std::make_shared<CDZVPageReader>();
}

bool CDZVReaderFactory::parseDefsItem(CDZVPageReader* page, const Element& item)
{
    return OXMRaiseLogged(*this, "parseDefsItem", [&] {
        const std::string& name = item.first;
        if (name == "image") {
            // The definition is added only once its parse has succeeded, so a failing one never
            // reaches the page's list.
            page->addImage(parsedDefinition<CDZVDefImageReader>(page, item, "image parse error"));
        } else if (name == "pattern") {
            page->addPattern(parsedDefinition<CDZVDefPatternReader>(page, item, "pattern parse error"));
        } else if (name == "g") {
            page->addGroup(parsedDefinition<CDZVGroupReader>(page, item, "group parse error"));
        }
        return true;
    });
}

bool CDZVReaderFactory::parseGraphicsItem(CDZVPageReader* page, const Element& item)
{
    return OXMRaiseLogged(*this, "parseGraphicsItem", [&] {
        if (item.first == "path") {
            addPath(page, item, *page);
        } else if (item.first == "use") {
            // The use reader lives only for this item; what the page keeps is the shape it
            // answers, and a use that answers none adds nothing.
            CDZVUseReader use;
            use.m_parentPage = page;
            if (!use.parse(page, item)) {
                throw std::runtime_error("use parse error");
            }
            if (auto shape = use.getShape()) {
                page->addShape(std::move(shape));
            }
        }
        return true;
    });
}

bool CDZVReaderFactory::parseGraphicsItem(CDZVGroupReader* group, const Element& item)
{
    return OXMRaiseLogged(*this, "parseGraphicsItem", [&] {
        if (item.first == "path") {
            // The group's page is passed on because a marker path is held there, also when it
            // stands inside a group. parsedDefinition sets that page before the group is parsed.
            addPath(group->m_parentPage, item, *group);
        }
        return true;
    });
}

template <typename Owner>
void CDZVReaderFactory::addPath(CXMLPage* page, const Element& item, Owner& owner)
{
    std::shared_ptr<CDZVPathReader> shape;
    if (!createPath(page, item, shape)) {
        throw std::runtime_error("shape parse error");
    }
    // An empty shape is no error: the path was a marker or draws none of the known shapes.
    if (shape) {
        owner.addShape(std::move(shape));
    }
}

bool CDZVReaderFactory::createPath(CXMLPage* page, const Element& item, std::shared_ptr<CDZVPathReader>& out)
{
    return OXMRaiseLogged(*this, "createPath", [&] {
        auto* pageReader = dynamic_cast<CDZVPageReader*>(page);
        const auto style = CDZVPathReader::parseStyleMap(item);
        const auto valueOf = [&style](const char* key) { return OXMAttrValue(style, key); };
        if (valueOf("stroke") == kMarkerStroke && valueOf("stroke-opacity") == kMarkerStrokeOpacity) {
            auto marker = std::make_shared<CDZVPathAttributeReader>();
            marker->m_parentPage = page;
            if (!marker->parse(page, item)) {
                throw std::runtime_error("attr parse error");
            }
            // On any other kind of page there is nowhere to hold the marker, and it is dropped.
            if (pageReader != nullptr) {
                pageReader->setPrePathAttribute(std::move(marker));
            }
            return true;
        }
        auto reader = readerForCommands(CDZVPathReader::parseDMap(item));
        // A path of no known shape is skipped before the marker is looked at, so a waiting marker
        // stays for the next path that makes a shape.
        if (!reader) {
            return true;
        }
        out = reader;
        reader->m_parentPage = page;
        if (!reader->parse(page, item)) {
            throw std::runtime_error("path parse error");
        }
        // This has to follow parse, which would overwrite the marker's values. The style is only
        // completed, but points and transform are replaced outright, while the kind of shape still
        // comes from the path's own "d": a closed four-corner path stays a rectangle and takes its
        // box from the marker's points.
        if (pageReader != nullptr && pageReader->m_prePathAttribute) {
            const auto marker = pageReader->m_prePathAttribute;
            if (const auto markerStyle = marker->getPathAttribute(); !markerStyle.empty()) {
                reader->mergeStyleMap(markerStyle);
            }
            reader->m_pointList = marker->m_pointList;
            reader->m_transform = marker->m_transform;
            // A marker serves one path only; left in place it would also replace the points of the
            // next one.
            pageReader->resetPrePathAttribute();
        }
        return true;
    });
}

void CDZVReaderFactory::requestBGFixedImage(
    CXMLShape* shape, const std::string& picture, const OXMAttrMap& params, const OXMAttrMap& rect)
{
    // A refused picture is logged and not raised, so the import goes on without this background.
    if (!isPackageReference(picture)) {
        OXMLogError(OXMLogName(*this, "requestBGFixedImage") + " refused:" + picture);
        return;
    }
    auto creator = std::make_shared<CBGFixedImageCreator>();
    // Page readers of both whiteboard generations take the result as "bg-image".
    creator->m_delegate = dynamic_cast<CFileCreatorDelegate*>(shape->m_parentPage);
    creator->m_srcImage = picture;
    creator->m_params = params;
    creator->m_imageParams = rect;
    addFileCreator(std::move(creator));
}

namespace {

// A value missing from the box is written as an empty string, so the target has all four keys
// afterwards.
void copyBox(OXMAttrMap& target, const OXMAttrMap& box)
{
    for (const char* key : {"x", "y", "width", "height"}) {
        target[key] = OXMAttrValue(box, key);
    }
}

} // namespace

void CDZVReaderFactory::requestPageBackground(CXMLShape& shape, const std::string& picture, const OXMAttrMap& box)
{
    // Without a page or document the canvas sizes stay empty and the request is still made.
    const CXMLDocument* document = shape.m_parentPage == nullptr ? nullptr : shape.m_parentPage->m_parentDocument;
    const OXMAttrMap canvas {{"imageWidth", document ? document->m_width : std::string()},
        {"imageHeight", document ? document->m_height : std::string()}};
    OXMAttrMap placement;
    copyBox(placement, box);
    requestBGFixedImage(&shape, picture, canvas, placement);
}

// The copy's target and the "image" value must name the same place: "a/b.png" is copied to
// "images/a/b.png" and written as "./images/a/b.png". The caller has to ask isPackageReference
// first.
void CDZVReaderFactory::addPackagePicture(CXMLShape& shape, const std::string& picture, const OXMAttrMap& box,
    const std::string& transform, const std::string& infinity)
{
    addCopyFile(picture, "images/" + picture);
    copyBox(shape.m_attrMap, box);
    shape.m_attrMap["transform"] = transform;
    shape.m_attrMap["infinity"] = infinity;
    shape.m_attrMap["image"] = "./images/" + picture;
}

bool CDZVReaderFactory::isPackageReference(const std::string& reference) const
{
    // An empty reference names no file, so it is refused before any path is built.
    if (reference.empty()) {
        return false;
    }
    // Without a converter there is no unpacked folder, and the relative name "package" stands in
    // as the root against which the reference is judged.
    const boost::filesystem::path package =
        m_converter != nullptr ? m_converter->getUnzipDstPath() : boost::filesystem::path("package");
    return confinedJoin(package, reference).has_value();
}
