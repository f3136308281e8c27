/*
 * Builds the tree of SVG writers from the native elements and later pushes group rotations down
 * into the drawing elements. createShape picks a writer by element name, lets it read the native
 * element and sets its page; for a group it calls itself on each member and lists the drawing
 * elements both in the group and on the page. A group's convertFromNative relies on those lists to
 * measure its elements and hand each the rotation with a common centre. A shape outside a group
 * comes back through the reference; of these, only the earlier pieces of a split polyline are put
 * on the page here.
 */
#include "conversion/dzv2/CDZV2WriterFactory.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "conversion/dzv2/CDZV2BGImageWriter.h"
#include "conversion/dzv2/CDZV2DocumentWriter.h"
#include "conversion/dzv2/CDZV2ImageWriter.h"
#include "conversion/dzv2/CDZV2PolyLineWriter.h"
#include "conversion/dzv2/CDZV2ShapeWriters.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/engine/CBGImageCreators.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMRectUtility.h"

namespace {

// A null page fails the cast as well, so a missing page and one of another class end in the same
// exception.
CDZV2PageWriter& pageWriter(CXMLPage* page)
{
    auto* writer = dynamic_cast<CDZV2PageWriter*>(page);
    if (writer == nullptr) {
        throw std::runtime_error("page cast error");
    }
    return *writer;
}

// One writer per piece of a long polyline; all but the last are finished and put on the page at once,
// the last is left in the result.
void createPolyLine(CXMLPage* page, CXMLShape* readerShape, std::shared_ptr<CXMLShape>& shape)
{
    // A local copy, because operator[] may add an empty entry for a missing key and the reader's
    // own parameters should stay as they are.
    OXMAttrMap native = readerShape->getMergeParam();
    std::vector<std::int32_t> starts;
    std::vector<std::int32_t> counts;
    if (!DZV2WriterTools::isSplitPolyline(native["points"], native["stroke-width"], starts, counts)) {
        shape = std::make_shared<CDZV2PolyLineWriter>();
        return;
    }
    const auto total = static_cast<std::int32_t>(starts.size());
    for (std::int32_t i = 0; i < total; ++i) {
        auto piece = std::make_shared<CDZV2PolyLineWriter>();
        piece->isSplit = true;
        piece->splitTotal = total;
        piece->splitStart = starts[static_cast<std::size_t>(i)];
        piece->splitCount = counts[static_cast<std::size_t>(i)];
        shape = piece;
        // createShape reads the native element into whatever is left in shape and sets its page,
        // so only the pieces before the last have to be finished here. With a total of 3, pieces 0
        // and 1 go on the page now and piece 2 is handed back.
        if (i + 1 < total) {
            if (!piece->readerToWriter(readerShape)) {
                throw std::runtime_error("shape parse error");
            }
            piece->m_parentPage = page;
            page->addShape(piece);
        }
    }
}

} // namespace

CDZV2WriterFactory::~CDZV2WriterFactory() = default;

CDZV2WriterFactory* CDZV2WriterFactory::sharedInstance()
{
    return dynamic_cast<CDZV2WriterFactory*>(sharedWriterFactory());
}

std::unique_ptr<CXMLDocument> CDZV2WriterFactory::createDocument()
{
    return std::make_unique<CDZV2DocumentWriter>();
}

std::shared_ptr<CXMLPage> CDZV2WriterFactory::createPage()
{
    return std::make_shared<CDZV2PageWriter>();
}

std::shared_ptr<CDZV2BGImageWriter> CDZV2WriterFactory::createBGImage()
{
    return std::make_shared<CDZV2BGImageWriter>();
}

// The shape should come in empty: an unknown name assigns nothing, and a leftover writer would
// then be filled from this element. An unknown element still gives true, with a null shape.
bool CDZV2WriterFactory::createShape(CXMLPage* writerPage, CXMLShape* readerShape, std::shared_ptr<CXMLShape>& shape)
{
    return OXMRaiseLogged(*this, "createShape", [&] {
        const std::string& name = readerShape->m_elementName;
        if (name == "zam:g") {
            auto group = std::make_shared<CDZV2GroupWriter>();
            shape = group;
            CDZV2PageWriter& page = pageWriter(writerPage);
            // The group joins the page's list before its members are built, so an enclosing group
            // stands in front of the ones nested in it.
            page.addGroup(group);
            auto* readerGroup = dynamic_cast<CXMLGroup*>(readerShape);
            if (readerGroup == nullptr) {
                throw std::runtime_error("group cast error");
            }
            group->readerToWriter(readerGroup);
            const auto members = readerGroup->m_shapeList;
            for (const auto& member : members) {
                std::shared_ptr<CXMLShape> child;
                if (!createShape(writerPage, member.get(), child)) {
                    throw std::runtime_error("create group contents error");
                }
                // A member without a writer is left out and does not fail the group.
                if (child) {
                    auto* piece = dynamic_cast<CDZV2PolyLineWriter*>(child.get());
                    if (member->m_elementName == "zam:polyline" && piece != nullptr && piece->isSplit &&
                        piece->splitTotal >= 2) {
                        // The earlier pieces were put on the page already; the group takes them too.
                        const auto& items = writerPage->m_shapeList;
                        const auto earlier = static_cast<std::size_t>(piece->splitTotal - 1);
                        // This has to run before child itself goes on the page, since it counts
                        // back from the end of the page's list. With splitTotal 3 it takes the
                        // last two entries, newest first, so the group gets pieces 1, 0 and then
                        // 2.
                        for (std::size_t k = 0; k < earlier && k < items.size(); ++k) {
                            group->addShape(items[items.size() - 1 - k]);
                        }
                    }
                    group->addShape(child);
                    // A nested group gets no page entry of its own: the call that built it has
                    // already put its members there.
                    if (member->m_elementName != "zam:g") {
                        writerPage->addShape(child);
                    }
                }
                // Once complete, a nested group leaves the page's group list again;
                // convertFromNative later looks for enclosing groups in that list.
                if (member->m_elementName == "zam:g") {
                    page.removeLastGroup();
                }
            }
        } else if (name == "zam:polyline") {
            createPolyLine(writerPage, readerShape, shape);
        } else if (name == "zam:image") {
            shape = std::make_shared<CDZV2ImageWriter>();
        } else if (name == "zam:ellipse") {
            shape = std::make_shared<CDZV2CircleWriter>();
        } else if (name == "zam:line") {
            shape = std::make_shared<CDZV2LineWriter>();
        } else if (name == "zam:rectangle") {
            shape = std::make_shared<CDZV2RectWriter>();
        } else if (name == "zam:triangle") {
            shape = std::make_shared<CDZV2PolygonWriter>();
        } else if (name == "zam:text") {
            shape = std::make_shared<CDZV2TextWriter>();
        } else {
            OXMLogInfo(OXMLogName(*this, "createShape") + " unknown type:" + name);
        }

        if (shape) {
            // For a group this is a second reading: the overload taking a CXMLGroup has already
            // filled mergeParam above.
            if (!shape->readerToWriter(readerShape)) {
                throw std::runtime_error("shape parse error");
            }
            shape->m_parentPage = writerPage;
        }
        return true;
    });
}

void CDZV2WriterFactory::requestBGPatternImage(CDZV2BGImageWriter* writer, const std::string& fileName,
    const OXMAttrMap& params, std::int32_t screens, const std::string& pattern)
{
    // The creator gets the writer as a bare pointer for its delegate, so the writer has to stay
    // alive until the queued creator is done with it.
    auto creator = std::make_shared<CBGPatternImageCreator>();
    creator->m_delegate = writer;
    creator->m_fileName = fileName;
    creator->m_params = params;
    creator->m_screenCount = screens;
    creator->m_bgType = pattern;
    addFileCreator(creator);
}

void CDZV2WriterFactory::requestBGIDTextfile(CDZV2BGImageWriter* writer, const std::string& text)
{
    auto creator = std::make_shared<CBGIDTextfileCreator>();
    creator->m_delegate = writer;
    creator->m_bgId = text;
    addFileCreator(creator);
}

CDZV2GroupWriter::~CDZV2GroupWriter()
{
    mergeParam.clear();
    groupInGroupRect.clear();
}

bool CDZV2GroupWriter::readerToWriter(CXMLGroup* readerGroup)
{
    mergeParam = readerGroup->getMergeParam();
    // This name marks the writer as a group: getGroupingList and convertFromNative test it before
    // they cast.
    m_elementName = "g";
    return true;
}

bool CDZV2GroupWriter::generate()
{
    return true;
}

// Walks the members depth first, so a nested group's elements appear in its place. Members a,
// group(b, c), d give a, b, c, d.
std::vector<std::shared_ptr<CXMLShape>> CDZV2GroupWriter::getGroupingList()
{
    std::vector<std::shared_ptr<CXMLShape>> leaves;
    for (const auto& member : m_shapeList) {
        auto* group = member->m_elementName == "g" ? dynamic_cast<CDZV2GroupWriter*>(member.get()) : nullptr;
        if (group != nullptr) {
            const auto inner = group->getGroupingList();
            leaves.insert(leaves.end(), inner.begin(), inner.end());
        } else {
            leaves.push_back(member);
        }
    }
    return leaves;
}

OXMAttrMap CDZV2GroupWriter::getGroupInGroupRect() const
{
    return groupInGroupRect;
}

bool CDZV2GroupWriter::convertFromNative()
{
    return OXMRaiseLogged(*this, "convertFromNative", [&] {
        // Nested groups go first, so their elements have been given the inner rotation before this
        // group measures and turns them. Other members are not converted here.
        for (const auto& member : m_shapeList) {
            if (member->m_elementName == "g" && !member->convertFromNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
        const std::string transform = mergeParam["transform"];
        const double angle = DZV2WriterTools::rotateFromZAM(transform);
        // Without a rotation there is nothing to hand down, and groupInGroupRect stays empty, so
        // an enclosing group goes by the elements alone.
        if (std::fabs(angle) <= std::numeric_limits<double>::epsilon()) {
            return true;
        }

        const auto leaves = getGroupingList();
        OXMAttrMap box = zeroRect();
        for (const auto& leaf : leaves) {
            auto* writer = dynamic_cast<CDZV2ShapeWriter*>(leaf.get());
            // An element of another class counts neither for the box nor for the turning below.
            if (writer == nullptr) {
                continue;
            }
            OXMAttrMap rect = writer->getShapeRect();
            OXMAttrMap turned = convertRotateRect(rect);
            box = unionRect(box, turned);
        }
        // Boxes recorded by directly nested groups widen this box too; deeper ones count through
        // the box of the group around them.
        for (const auto& member : m_shapeList) {
            auto* group = member->m_elementName == "g" ? dynamic_cast<CDZV2GroupWriter*>(member.get()) : nullptr;
            if (group == nullptr) {
                continue;
            }
            OXMAttrMap inner = group->getGroupInGroupRect();
            if (!inner.empty()) {
                OXMAttrMap turned = convertRotateRect(inner);
                box = unionRect(box, turned);
            }
        }

        auto* page = dynamic_cast<CDZV2PageWriter*>(m_parentPage);
        if (page != nullptr) {
            // The box is kept only if the page lists a group other than this one. A nested group
            // has left that list, so it meets its enclosing group there.
            for (const auto& group : page->groupList) {
                if (group.get() != this) {
                    groupInGroupRect = box;
                    groupInGroupRect["transform"] = transform;
                    break;
                }
            }
        }

        OXMAttrMap centre;
        // The box must be complete before the first updateTransform, because all elements turn
        // about this one centre and moving some of them earlier would shift it.
        DZV2WriterTools::centerPointFromRect(box, centre);
        for (const auto& leaf : leaves) {
            auto* writer = dynamic_cast<CDZV2ShapeWriter*>(leaf.get());
            if (writer != nullptr && !writer->updateTransform(transform, centre)) {
                throw std::runtime_error("shape convert error");
            }
        }
        return true;
    });
}
