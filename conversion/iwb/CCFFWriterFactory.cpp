/*
 * Chooses and builds the writer for each native element of an IWB export, descending into groups,
 * and supplies the smaller writers that those writers are made of. The writers reach it through
 * current(), which relies on the shared writer factory being of this kind. While groups are built,
 * the document's group records are added and removed in step with the recursion. It also decides
 * whether a page needs a background picture and queues the creators that make such pictures.
 */
#include "conversion/iwb/CCFFWriterFactory.h"

#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "conversion/engine/CBGImageCreators.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFDocumentWriter.h"
#include "conversion/iwb/CCFFShapeWriters.h"
#include "conversion/iwb/CCFFTextWriters.h"
#include "conversion/iwb/CFFWriterTools.h"

namespace {

// The writer of a native drawing element by its name; null for names the IWB export does not write.
std::shared_ptr<CCFFShapeWriter> shapeWriterFor(const std::string& name)
{
    if (name == "zam:polyline") {
        return std::make_shared<CCFFPolyLineWriter>();
    }
    if (name == "zam:line") {
        return std::make_shared<CCFFLineWriter>();
    }
    // Rectangles and triangles are both written as polygons, so one writer serves the two names.
    if (name == "zam:rectangle" || name == "zam:triangle") {
        return std::make_shared<CCFFPolygonWriter>();
    }
    if (name == "zam:ellipse") {
        return std::make_shared<CCFFCircleWriter>();
    }
    if (name == "zam:image") {
        return std::make_shared<CCFFImageWriter>();
    }
    if (name == "zam:video") {
        return std::make_shared<CCFFVideoWriter>();
    }
    if (name == "zam:link") {
        return std::make_shared<CCFFLinkWriter>();
    }
    if (name == "zam:text") {
        return std::make_shared<CCFFTextAreaWriter>();
    }
    // createShape() takes null as a sign to log the name and leave the element out.
    return nullptr;
}

} // namespace

CCFFWriterFactory::~CCFFWriterFactory() = default;

CCFFWriterFactory* CCFFWriterFactory::sharedInstance()
{
    // The cast gives null for a factory of another kind as well as for none, so callers need a
    // single check.
    return dynamic_cast<CCFFWriterFactory*>(CXMLWriterFactory::sharedWriterFactory());
}

CCFFWriterFactory& CCFFWriterFactory::current()
{
    CCFFWriterFactory* factory = sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("iwb writer factory missing");
    }
    return *factory;
}

std::unique_ptr<CXMLDocument> CCFFWriterFactory::createDocument()
{
    return std::make_unique<CCFFDocumentWriter>();
}

std::shared_ptr<CXMLPage> CCFFWriterFactory::createPage()
{
    return std::make_shared<CCFFPageWriter>();
}

// Groups are handled by recursion. An unknown name answers true and leaves shape untouched, so a
// caller has to look at shape itself, as the member loop does. Failures come as exceptions, not as
// false.
bool CCFFWriterFactory::createShape(CXMLPage* page, CXMLShape* nativeShape, std::shared_ptr<CXMLShape>& shape)
{
    const std::string name = OXMLogName(*this, "createShape");
    try {
        auto* document = dynamic_cast<CCFFDocumentWriter*>(page->m_parentDocument);
        if (document == nullptr) {
            throw std::runtime_error("document writer missing");
        }
        const std::string& elementName = nativeShape->m_elementName;
        if (elementName == "zam:g") {
            auto group = std::make_shared<CCFFGroupWriter>();
            // The group is recorded before its members are made, so a nested group's record comes
            // after it. With G2 inside G1 the records are G1, then G1 and G2, and G1 again once
            // the loop has removed the nested one.
            document->addGroup(group);
            auto* nativeGroup = dynamic_cast<CXMLGroup*>(nativeShape);
            if (nativeGroup == nullptr) {
                throw std::runtime_error("group cast error");
            }
            group->readerToWriter(nativeGroup);
            for (const auto& child : nativeGroup->m_shapeList) {
                // A fresh pointer for each child: it stays null for an unknown element, and the
                // group is then built without that member.
                std::shared_ptr<CXMLShape> member;
                if (!createShape(page, child.get(), member)) {
                    throw std::runtime_error("create group contents error");
                }
                // A leaf joins the group and the page; a nested group joins only its parent, since
                // the recursive call has already put its leaves on the page. A group of a line and
                // a nested group with a text puts the line and the text on the page.
                const bool nested = child->m_elementName == "zam:g";
                if (member) {
                    group->addShape(member);
                    if (!nested) {
                        page->addShape(member);
                    }
                }
                if (nested && document->lastGroup()) {
                    // The record the nested group added: only groups that lie on the page keep one.
                    document->removeLastGroup();
                }
            }
            shape = group;
        } else if (auto writer = shapeWriterFor(elementName)) {
            shape = writer;
        } else {
            // An unsupported element is logged but does not stop the export of the others.
            OXMLogError(name + " unknown type:" + elementName);
            return true;
        }
        if (!shape->readerToWriter(nativeShape)) {
            throw std::runtime_error("shape parse error");
        }
        // The text and link writers find their document through this page when they convert, so it
        // must be set before convertFromNative().
        shape->m_parentPage = page;
        return true;
    } catch (const std::exception& error) {
        // Each level of the recursion logs before it passes the exception on, so an error inside
        // nested groups appears once per level.
        OXMLogException(name, error);
        throw;
    }
}

// This and the create methods below are virtual, so a derived factory can supply its own writers;
// the text and link writers treat a null span, text area or picture as an error.
std::shared_ptr<CCFFElementWriter> CCFFWriterFactory::createElement()
{
    return std::make_shared<CCFFElementWriter>();
}

std::shared_ptr<CCFFTspanWriter> CCFFWriterFactory::createTspan()
{
    return std::make_shared<CCFFTspanWriter>();
}

std::shared_ptr<CCFFTextAreaItemWriter> CCFFWriterFactory::createTextAreaItem()
{
    return std::make_shared<CCFFTextAreaItemWriter>();
}

std::shared_ptr<CCFFBGImageWriter> CCFFWriterFactory::createBGImage()
{
    return std::make_shared<CCFFBGImageWriter>();
}

std::shared_ptr<CCFFBGRectWriter> CCFFWriterFactory::createBGRect()
{
    return std::make_shared<CCFFBGRectWriter>();
}

std::shared_ptr<CCFFImageItemWriter> CCFFWriterFactory::createImage()
{
    return std::make_shared<CCFFImageItemWriter>();
}

bool CCFFWriterFactory::needsBGImage(const OXMAttrMap& pageAttributes)
{
    const auto value = [&](const char* key) {
        const auto found = pageAttributes.find(key);
        return found == pageAttributes.end() ? std::string() : found->second;
    };
    // "bg-type" is enough by itself, even when "bg-image" names no usable file. With an empty
    // "bg-type", a "bg-image" whose file is missing gives false.
    return !nativeBGPicture(value("bg-image")).empty() || !value("bg-type").empty();
}

std::string CCFFWriterFactory::nativeBGPicture(const std::string& reference) const
{
    // The separators must be converted before the prefix is removed, or a leading ".\" would stay.
    const std::string picture = erasePrefixString(CFFWriterTools::convertPathStringFromZAM(reference), "./");
    // Without a converter there is no source folder to look in, so the reference counts as naming
    // no picture.
    if (picture.empty() || m_converter == nullptr) {
        return {};
    }
    const auto file = confinedJoin(m_converter->getWriteSrcPath(), picture);
    boost::system::error_code error;
    // symlink_status() looks at the entry itself, so a symbolic link is refused even when it
    // points to a regular file. With the error code a missing file does not throw; its type just
    // fails the comparison.
    if (!file || boost::filesystem::symlink_status(*file, error).type() != boost::filesystem::regular_file) {
        return {};
    }
    // The relative path is returned, not the joined one used for the check.
    return picture;
}

// Only describes the picture and queues its creator. The writer is passed as a plain pointer that
// the creator stores, so it has to outlive the creator's use of it.
void CCFFWriterFactory::requestBGLineupImages(CFileCreatorDelegate* writer, const std::string& name,
    const OXMAttrMap& params, const std::vector<std::string>& pictures)
{
    auto creator = std::make_shared<CBGLineupImagesCreator>();
    creator->m_delegate = writer;
    creator->m_fileName = name;
    creator->m_params = params;
    creator->m_srcImages.assign(pictures.begin(), pictures.end());
    addFileCreator(std::move(creator));
}

// Queued like the line-up pictures, but without source pictures: the pattern type and the screen
// count take their place.
void CCFFWriterFactory::requestBGPatternImage(CFileCreatorDelegate* writer, const std::string& name,
    const OXMAttrMap& params, std::int32_t screenCount, const std::string& patternType)
{
    auto creator = std::make_shared<CBGPatternImageCreator>();
    creator->m_delegate = writer;
    creator->m_fileName = name;
    creator->m_params = params;
    creator->m_screenCount = screenCount;
    creator->m_bgType = patternType;
    addFileCreator(std::move(creator));
}
