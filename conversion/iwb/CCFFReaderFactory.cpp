/*
 * Creates the readers for the elements of an IWB file, puts them in place and offers the checks
 * for file links and colours that the conversions share. A page child is handled in two halves:
 * readPageItem makes and fills its reader, and placePageItem attaches the element record and adds
 * the reader to its group or to the page. Records must be in the document before the items they
 * describe are placed, because placing looks them up by id. The parsing and placing steps that
 * catch an exception log it and throw it on.
 */
#include "conversion/iwb/CCFFReaderFactory.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMOrderedEffects.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFLinkReaders.h"
#include "conversion/iwb/CCFFPageReader.h"
#include "conversion/iwb/CCFFPictureShapeReaders.h"
#include "conversion/iwb/CCFFReaderRecords.h"
#include "conversion/iwb/CCFFReaderServices.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CCFFTextReaders.h"
#include "conversion/iwb/CFFReaderTools.h"

namespace {

// The text the colour conversions take for a read colour: "#" and the digits of an RGB colour, else the
// value as written.
std::string colorText(const CFFColor& read, const std::string& color)
{
    // The digits "3366CC" of an RGB colour give "#3366CC". Other kinds, unreadable ones included,
    // pass through unchanged.
    return read.kind == CFFColor::Kind::RGB ? "#" + read.digits : color;
}

// The reader of a drawing element of a page (in the store when one is given); null for any other child.
std::shared_ptr<CCFFShapeReader> createShapeReader(
    std::string_view name, const std::shared_ptr<CFFImportStore>& store = nullptr)
{
    if (name == "svg:rect") {
        return CFFMakeShared<CCFFRectReader>(store);
    }
    if (name == "svg:polyline") {
        return CFFMakeShared<CCFFPolyLineReader>(store);
    }
    if (name == "svg:polygon") {
        return CFFMakeShared<CCFFPolygonReader>(store);
    }
    if (name == "svg:video") {
        return CFFMakeShared<CCFFVideoReader>(store);
    }
    if (name == "svg:a") {
        return CFFMakeShared<CCFFLinkReader>(store);
    }
    if (name == "svg:circle" || name == "svg:ellipse") {
        // Both shapes share one reader class; the flag tells it which radius attributes to read.
        auto reader = CFFMakeShared<CCFFCircleImageReader>(store);
        reader->m_isCircle = name == "svg:circle";
        return reader;
    }
    if (name == "svg:image") {
        return CFFMakeShared<CCFFImageReader>(store);
    }
    if (name == "svg:line") {
        return CFFMakeShared<CCFFLineReader>(store);
    }
    if (name == "svg:textarea") {
        return CFFMakeShared<CCFFTextAreaReader>(store);
    }
    return nullptr;
}

} // namespace

CCFFReaderFactory* CCFFReaderFactory::sharedInstance()
{
    // The cast gives null when no factory is set and also when the shared one belongs to another
    // format.
    return dynamic_cast<CCFFReaderFactory*>(CXMLReaderFactory::sharedReaderFactory());
}

// For callers that cannot go on without the factory. Those that have a fallback or an error of
// their own use sharedInstance and test for null.
CCFFReaderFactory& CCFFReaderFactory::current()
{
    CCFFReaderFactory* factory = sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("iwb reader factory missing");
    }
    return *factory;
}

std::unique_ptr<CXMLDocument> CCFFReaderFactory::createDocument()
{
    return std::make_unique<CCFFDocumentReader>();
}

std::shared_ptr<CXMLPage> CCFFReaderFactory::createPage()
{
    return std::make_shared<CCFFPageReader>();
}

bool CCFFReaderFactory::parseIwb(CXMLDocument* document, const Element& element)
{
    try {
        auto* reader = dynamic_cast<CCFFDocumentReader*>(document);
        if (reader == nullptr) {
            throw std::runtime_error("iwb document missing");
        }
        const std::string& name = element.first;
        // The names are accepted with and without the prefix. An element of another name is
        // skipped and still counts as success.
        if (name == "element" || name == "iwb:element") {
            auto record = std::make_shared<CCFFElementReader>();
            // A record describes an element but lies on no page, hence the null page.
            if (!record->parse(nullptr, element)) {
                throw std::runtime_error("element parse error");
            }
            reader->addElement(std::move(record));
        } else if (name == "group" || name == "iwb:group") {
            auto record = std::make_shared<CCFFGroupReader>();
            if (!record->parse(nullptr, element)) {
                throw std::runtime_error("group parse error");
            }
            reader->addGroup(std::move(record));
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parseIwb"), error);
        throw;
    }
}

void CCFFReaderFactory::readElementRecord(CCFFDocumentReader& document, CFFAttributes attributes)
{
    // The store is taken from the attributes before the next line moves them away, so these two
    // lines cannot be swapped.
    auto record = CFFMakeShared<CCFFElementReader>(attributes.store());
    record->m_parsedAttrs = std::move(attributes);
    document.addElement(std::move(record));
}

bool CCFFReaderFactory::parsePageItem(CXMLPage* page, const Element& element)
{
    std::shared_ptr<CCFFShapeReader> reader = readPageItem(page, element);
    // No reader means that the child is no drawing element. It is skipped, and the result stays
    // true so that the page reads on.
    if (reader) {
        placePageItem(page, std::move(reader));
    }
    return true;
}

std::shared_ptr<CCFFShapeReader> CCFFReaderFactory::createPageItemReader(
    std::string_view name, const std::shared_ptr<CFFImportStore>& store)
{
    return createShapeReader(name, store);
}

void CCFFReaderFactory::readPageItem(CXMLPage* page, CCFFShapeReader& reader, CFFAttributes attributes)
{
    // Only readers that live on attributes alone may come this way. A link, for example, also
    // needs its child elements, which are not available here, so it is refused.
    if (dynamic_cast<CCFFPageReader*>(page) == nullptr || !reader.readsAttributesOnly()) {
        throw std::runtime_error("iwb page missing");
    }
    reader.m_parentPage = page;
    reader.takeAttributes(std::move(attributes));
}

std::shared_ptr<CCFFShapeReader> CCFFReaderFactory::readPageItem(CXMLPage* page, const Element& element)
{
    try {
        std::shared_ptr<CCFFShapeReader> reader = createShapeReader(element.first);
        if (!reader) {
            return nullptr;
        }
        // Tested only after a reader was made, so a child that is no drawing element is passed
        // over whatever kind of page it is on.
        if (dynamic_cast<CCFFPageReader*>(page) == nullptr) {
            throw std::runtime_error("iwb page missing");
        }
        // Text areas and links read their spans recursively: refuse hostile nesting before reading.
        if ((element.first == "svg:textarea" || element.first == "svg:a") &&
            CFFTools::spanNestingDepth(element.second) > kCFFMaximumSpanDepth) {
            throw std::runtime_error("span nesting too deep");
        }
        // Set before parse because reading can need the page: parseLinkItem takes the page for a
        // link's children from the link itself.
        reader->m_parentPage = page;
        // A plain false is turned into an exception so that it is logged and passed on like the
        // other failures.
        if (!reader->parse(page, element)) {
            throw std::runtime_error("shape parse error");
        }
        return reader;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parsePageItem"), error);
        throw;
    }
}

void CCFFReaderFactory::placePageItem(CXMLPage* page, std::shared_ptr<CCFFShapeReader> reader, PageSizeChanges* later)
{
    try {
        auto* pageReader = dynamic_cast<CCFFPageReader*>(page);
        if (pageReader == nullptr) {
            throw std::runtime_error("iwb page missing");
        }
        // Without a record for the id the reader is placed all the same, just without one.
        if (auto record = pageReader->elementRecordFor(reader->m_parsedAttrs.get("id"))) {
            reader->setElement(std::move(record));
        }
        if (dynamic_cast<CCFFRectReader*>(reader.get()) != nullptr) {
            // After the record is attached: it tells a background.
            if (later != nullptr) {
                later->push_back(reader);
            } else {
                reader->updatePageSize();
            }
        }
        // Declared out here because key is only a view: for a link it points into this text, which
        // must live until the group lookup is done.
        std::string linkKey;
        std::string_view key = reader->m_parsedAttrs.get("id");
        if (auto* link = dynamic_cast<CCFFLinkReader*>(reader.get())) {
            linkKey = link->getLinkItemID();
            key = linkKey;
        }
        if (const auto group = pageReader->groupRecordFor(key)) {
            // The group joins the page with its first member and takes that member's place in the
            // order; the parent page then marks it as placed. If a group lists a and c, the shapes
            // a, b, c give the page the group with a and c, followed by b.
            if (group->m_parentPage == nullptr) {
                page->addShape(group);
                group->m_parentPage = page;
            }
            group->addShape(std::move(reader));
            return;
        }
        page->addShape(std::move(reader));
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parsePageItem"), error);
        throw;
    }
}

bool CCFFReaderFactory::parseLinkItem(CCFFLinkReader* link, const Element& element)
{
    try {
        CXMLPage* page = link->m_parentPage;
        // A link takes in a text area or a picture. Another child is ignored and still counts as
        // success.
        if (element.first == "svg:textarea") {
            auto item = std::make_shared<CCFFLinkTextAreaItemReader>();
            item->m_parentPage = page;
            if (!item->parse(page, element)) {
                throw std::runtime_error("textarea parse error");
            }
            link->setTextArea(std::move(item));
        } else if (element.first == "svg:image") {
            auto item = std::make_shared<CCFFLinkImageItemReader>();
            item->m_parentPage = page;
            if (!item->parse(page, element)) {
                throw std::runtime_error("image parse error");
            }
            link->setImage(std::move(item));
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "parseLinkItem"), error);
        throw;
    }
}

bool CCFFReaderFactory::createTspan(CXMLPage* page, const Element& element, std::shared_ptr<CCFFTspanReader>& span)
{
    try {
        // For another element the span pointer stays as the caller passed it and the result is
        // still true, so the caller has to look at the pointer to learn whether a span was made.
        if (element.first == "svg:tspan" || element.first == "svg:tbreak") {
            span = std::make_shared<CCFFTspanReader>();
            span->m_parentPage = page;
            if (!span->parse(page, element)) {
                throw std::runtime_error("tspan parse error");
            }
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "createTspan"), error);
        throw;
    }
}

void CCFFReaderFactory::setPackageFolder(boost::filesystem::path folder)
{
    // While the folder is empty, packageFile checks only the form of a link and not whether the
    // file exists.
    m_packageFolder = std::move(folder);
}

std::optional<std::string> CCFFReaderFactory::packageFile(const std::string& href, const std::string& elementName)
{
    const std::string relative = CFFTools::withoutLeadingSlash(href);
    // The form is checked first, so a link that could lead out of the package never reaches the
    // disk. "/images/a.png" is looked up as "images/a.png", and a link that is empty without its
    // slash is refused.
    bool found = !relative.empty() && isPackageReference(relative);
    if (found && !m_packageFolder.empty()) {
        boost::system::error_code error;
        // symlink_status does not follow a link, so a path whose last part is a symbolic link does
        // not count as a regular file. With the error code passed in, a missing file gives another
        // type instead of an exception.
        found = boost::filesystem::symlink_status(m_packageFolder / relative, error).type() ==
            boost::filesystem::regular_file;
    }
    if (!found) {
        CFFReaderNoteReplacement(elementName,
            OXMFormat("IWB import: %1% refers to \"%2%\", which is no file of the package; it is left out", elementName,
                href),
            true);
        return std::nullopt;
    }
    return relative;
}

std::optional<std::string> CCFFReaderFactory::copiedPackageFile(const std::string& href, const std::string& elementName)
{
    auto file = packageFile(href, elementName);
    if (file) {
        // The file keeps its relative path in the result, so the returned text serves as the
        // source and as the native link.
        addCopyFile(*file, *file);
    }
    return file;
}

bool CCFFReaderFactory::isWebAddress(const std::string& href)
{
    // A link that starts with "#" points to a place, not to a file, and is therefore treated like
    // an address.
    if (!href.empty() && href.front() == '#') {
        return true;
    }
    for (const std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        if (href.size() > scheme.size() && std::equal(scheme.begin(), scheme.end(), href.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            return true;
        }
    }
    return false;
}

bool CCFFReaderFactory::isPackageReference(const std::string& href)
{
    // File system calls take a name that ends at the first null character, so the name checked
    // here and the one opened could differ.
    if (href.find('\0') != std::string::npos) {
        return false;
    }
    const boost::filesystem::path reference(href);
    // A path with a root is not relative to the package folder, so joining it to that folder would
    // not keep it inside.
    if (reference.has_root_name() || reference.has_root_directory()) {
        return false;
    }
    for (const auto& component : reference) {
        // Whole components are compared, so "a..b/c.png" passes. "images/../c.png" is refused even
        // though it would stay inside the package.
        if (component == "..") {
            return false;
        }
    }
    return true;
}

std::string CCFFReaderFactory::checkedColor(const std::string& color, const std::string& currentColor)
{
    const CFFColor read = CFFTools::readColor(color, currentColor);
    if (read.kind == CFFColor::Kind::Unreadable) {
        // Only the first of the import is noted, first in page order also when pages convert side by side.
        OXMOrderedEffects::carryOut([this, color] {
            if (!m_unreadableColorNoted) {
                m_unreadableColorNoted = true;
                CFFReaderNoteReplacement("",
                    OXMFormat("IWB import: unreadable colour \"%1%\" (further ones of this file are "
                              "not logged)",
                        color),
                    false);
            }
        });
    }
    // The note changes nothing in the result: an unreadable colour is returned as it was written.
    return colorText(read, color);
}

std::string CFFCheckedColor(const std::string& color, const std::string& currentColor)
{
    // Without an IWB factory the colour is converted in the same way, but an unreadable one goes
    // unnoted, since the factory holds the flag for that.
    if (CCFFReaderFactory* factory = CCFFReaderFactory::sharedInstance()) {
        return factory->checkedColor(color, currentColor);
    }
    return colorText(CFFTools::readColor(color, currentColor), color);
}
