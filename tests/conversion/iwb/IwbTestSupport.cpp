/*
 * Builds IWB documents and packages as plain text and files, reads and converts them through the
 * real reader, and reduces the results to forms a test can compare. ReaderFixture installs a
 * process-wide factory that only notes picture requests, and it has to be in place before a
 * document is read. convertPages runs the page pipeline and keeps the texts handed on together
 * with the error that stopped it. TreeWriterFactory and nativeElements are a pair: the first
 * writes a "zam" tree of "zam:page" elements, the second flattens that same tree into a list.
 */
#include "IwbTestSupport.h"

#include <stdexcept>

#include <minizip/zip.h>

#include "conversion/engine/Zip.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/iwb/CCFFPictureShapeReaders.h"
#include "conversion/iwb/CFFContentReader.h"
#include "conversion/iwb/CFFPagePipeline.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/native/CNativeWriterFactory.h"

namespace iwbtest {

namespace pt = boost::property_tree;

// A missing root gives an empty list instead of an error, so a test can compare a folder that was
// never made with {}. A root holding only "a/b.txt" gives "a/" and "a/b.txt".
std::vector<std::string> entriesBelow(const fs::path& root)
{
    std::vector<std::string> entries;
    if (!fs::exists(root)) {
        return entries;
    }
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        std::string relative = it->path().lexically_relative(root).generic_string();
        // symlink_status does not follow links, so a link to a folder is listed as a plain entry
        // without the slash.
        if (fs::is_directory(it->symlink_status())) {
            relative += "/";
        }
        entries.push_back(relative);
    }
    // Directory iteration has no defined order; sorting makes the list comparable with a literal.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The arguments are pasted in unescaped, so they must already be markup. The records come after
// the closing "svg:svg", as children of the root.
std::string iwbDocument(const std::string& pages, const std::string& records, const std::string& viewBox)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<iwb version=\"1.0\" xmlns:svg=\"http://www.w3.org/2000/svg\""
           " xmlns:iwb=\"http://www.becta.org.uk/iwb\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
           "<svg:svg viewbox=\"" +
        viewBox + "\"><svg:pageset>" + pages + "</svg:pageset></svg:svg>" + records + "</iwb>";
}

std::string iwbPage(const std::string& elements, const std::string& width, const std::string& height)
{
    return "<svg:page width=\"" + width + "\" height=\"" + height + "\">" + elements + "</svg:page>";
}

std::string elementRecord(Spelling spelling, const std::string& attributes)
{
    const std::string name = spelling == Spelling::plain ? "element" : "iwb:element";
    return "<" + name + " " + attributes + "/>";
}

// The ids keep their order and are not escaped. An empty list gives a group element without
// children.
std::string groupRecord(Spelling spelling, const std::vector<std::string>& ids)
{
    const std::string group = spelling == Spelling::plain ? "group" : "iwb:group";
    const std::string element = spelling == Spelling::plain ? "element" : "iwb:element";
    std::string text = "<" + group + ">";
    for (const auto& id : ids) {
        text += "<" + element + " ref=\"" + id + "\"/>";
    }
    return text + "</" + group + ">";
}

void makePackage(const fs::path& package, const std::map<std::string, std::string>& files)
{
    TemporaryFolder folder;
    for (const auto& [name, content] : files) {
        writeFile(folder.path() / name, content);
    }
    if (ZipForCFF(folder.path().c_str(), package.c_str(), nullptr, nullptr) != 0) {
        throw std::runtime_error("package not written");
    }
}

// Entries come as a vector of pairs, so their order is kept and one name may occur twice, which
// the map of makePackage cannot express.
void makeRawPackage(const fs::path& package, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile archive = zipOpen(package.c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr) {
        throw std::runtime_error("archive not created");
    }
    for (const auto& [name, content] : entries) {
        zip_fileinfo info {};
        // The calls run left to right and stop at the first that fails, so nothing is written into
        // an entry that was not opened.
        if (zipOpenNewFileInZip(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                Z_DEFAULT_COMPRESSION) != ZIP_OK ||
            zipWriteInFileInZip(archive, content.data(), static_cast<unsigned>(content.size())) != ZIP_OK ||
            zipCloseFileInZip(archive) != ZIP_OK) {
            // Closed before raising, because the handle is a plain pointer that nothing else would
            // release.
            zipClose(archive, nullptr);
            throw std::runtime_error("entry not written");
        }
    }
    zipClose(archive, nullptr);
}

// Recording factory

void RecordingReaderFactory::requestPolygonImage(CCFFPolygonReader* reader, const OXMAttrMap& params)
{
    // The fields are filled by position: kind, delegate, source, params, placement. A polygon has
    // neither source nor placement, so both stay empty.
    requests.push_back({"polygon", reader, {}, params, {}});
}

void RecordingReaderFactory::requestEllipseImage(CCFFCircleImageReader* reader, const OXMAttrMap& params)
{
    requests.push_back({"ellipse", reader, {}, params, {}});
}

void RecordingReaderFactory::requestBGRepeatedImage(
    CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size)
{
    // The size goes into the params field; only a "fixed" request fills placement as well.
    requests.push_back({"repeated", page, href, size, {}});
}

void RecordingReaderFactory::requestBGFixedImage(
    CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    requests.push_back({"fixed", page, href, size, placement});
}

// Reader fixture

std::shared_ptr<NoteRecordingTools> NoteRecordingTools::install()
{
    // The caller shares ownership with the installed tools, so the notes can be read through the
    // returned pointer.
    auto tools = std::make_shared<NoteRecordingTools>();
    COXMTools::initTool(tools);
    return tools;
}

// The converter is set before the factory is installed, so no reader can meet a factory without
// one. After release() m_factory is only a plain pointer for looking at the requests.
void ReaderFixture::SetUp()
{
    auto factory = std::make_unique<RecordingReaderFactory>();
    m_factory = factory.get();
    m_factory->m_converter = &m_converter;
    CXMLReaderFactory::setReaderFactory(factory.release());
}

// m_factory is not reset here, so it must not be used again until the next SetUp has replaced it.
void ReaderFixture::TearDown()
{
    CXMLReaderFactory::terminateReaderFactory();
    COXMTools::destroyTool();
}

std::unique_ptr<CXMLDocument> ReaderFixture::read(const std::string& content)
{
    std::istringstream stream(content);
    return CFFReadContent(stream);
}

// A false result is turned into an exception, so a test that gets a document back knows that its
// conversion succeeded.
std::unique_ptr<CXMLDocument> ReaderFixture::convert(const std::string& content)
{
    auto document = read(content);
    if (!document->convertToNative()) {
        throw std::runtime_error("convertToNative error");
    }
    return document;
}

// at() raises std::out_of_range for a wrong index. The reference belongs to the document and must
// not outlive it.
const CXMLShape& ReaderFixture::shape(const CXMLDocument& document, std::size_t page, std::size_t index)
{
    return *document.m_pageList.at(page)->m_shapeList.at(index);
}

void ConvertedPages::takeNotes(NoteRecordingTools& tools)
{
    // The exchange leaves the tools' list empty, so a later call takes only what was noted since.
    notes = std::exchange(tools.notes, {});
    partlyRead = tools.takePartlyReadElements();
}

// An exception does not discard what came before it: the texts already handed on stay in the
// result beside the error's message.
ConvertedPages convertPages(CCFFDocumentReader& document, std::size_t workers)
{
    ConvertedPages converted;
    const CNativeWriterFactory writer;
    const auto hand = [&](CXMLPage& page, CNativeWriterFactory::PageText* text) {
        // Declared outside the branch because text may point to it until the push_back below. A
        // null text means the page comes without its text made, so it is made here.
        CNativeWriterFactory::PageText made;
        if (text == nullptr) {
            writer.makePageText(page, made);
            text = &made;
        }
        converted.texts.push_back(text->text);
    };
    try {
        document.convertToNative([&](const auto& pages) { CFFPagePipeline(writer, workers).convert(pages, hand); });
    } catch (const std::exception& error) {
        converted.error = error.what();
    }
    return converted;
}

// Tree writer

namespace {

void putAttributes(pt::ptree& element, const OXMAttrMap& attributes)
{
    for (const auto& [name, value] : attributes) {
        if (name != "isNative" && !value.empty()) {
            // The name becomes part of a dot-separated path, so an attribute name containing a dot
            // would end up a level deeper.
            element.put("<xmlattr>." + name, value);
        }
    }
}

void writeShape(pt::ptree& parent, const CXMLShape& shape)
{
    // Returning here also leaves out the children of a group that has no element name.
    if (shape.m_elementName.empty()) {
        return;
    }
    pt::ptree element;
    putAttributes(element, shape.m_attrMap);
    if (const auto* group = dynamic_cast<const CXMLGroup*>(&shape)) {
        for (const auto& child : group->m_shapeList) {
            writeShape(element, *child);
        }
    }
    // push_back keeps siblings of the same name apart and in order, where put would overwrite the
    // first one.
    parent.push_back({shape.m_elementName, element});
}

// Each element is listed before its children, and nested ones carry the index of the page they are
// on. The "<xmlattr>" node is skipped because getAttrMap already covers it.
void collect(const pt::ptree& parent, std::size_t page, std::vector<NativeElement>& out)
{
    for (const auto& [name, child] : parent) {
        if (name == "<xmlattr>") {
            continue;
        }
        out.push_back({page, name, getAttrMap(child)});
        collect(child, page, out);
    }
}

} // namespace

// The result holds only the tree in m_ptree; its page list is left alone.
std::unique_ptr<CXMLDocument> TreeWriterFactory::createDocumentWriter(CXMLDocument* readerDocument)
{
    auto writer = std::make_unique<CXMLDocument>();
    pt::ptree root;
    putAttributes(root, readerDocument->m_attrMap);
    for (const auto& page : readerDocument->m_pageList) {
        pt::ptree pageElement;
        putAttributes(pageElement, page->m_attrMap);
        for (const auto& shape : page->m_shapeList) {
            writeShape(pageElement, *shape);
        }
        root.push_back({"zam:page", pageElement});
    }
    writer->m_ptree.push_back({"zam", root});
    return writer;
}

// Only "zam:page" children advance the index, so the root's attribute node does not shift it. A
// tree without "zam" makes get_child raise.
std::vector<NativeElement> nativeElements(const pt::ptree& root)
{
    std::vector<NativeElement> out;
    std::size_t index = 0;
    for (const auto& [name, page] : root.get_child("zam")) {
        if (name != "zam:page") {
            continue;
        }
        collect(page, index++, out);
    }
    return out;
}

} // namespace iwbtest
