/*
 * Builds the inputs of the tests and records what the tools object is asked to draw. Page texts
 * are assembled from string pieces and go either straight into a ReaderTree, which parses them in
 * its constructor and converts them only on convert(), or into a zip package on disk for the
 * engine to open. Values are pasted in without XML escaping, so callers pass ready markup.
 */
#include "DZVTestSupport.h"

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <zlib.h>

#include "conversion/dzv/CDZVReaderFactory.h"
#include "conversion/framework/CXMLWriterFactory.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/testkit/ZipBuilder.h"

namespace dzvtest {

bool RecordingTools::createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    // The picture has to be read before writeFile replaces the content; a missing file is recorded
    // as an empty string.
    m_backgrounds.push_back({file, fs::exists(file) ? readFile(file) : std::string(), size, placement});
    writeFile(file, "background");
    return true;
}

DZVTest::DZVTest() : m_tools(work(), m_recorder)
{
    OXMSetLoggingEnabled(false);
}

std::string svgPage(const std::string& defs, const std::string& content, const std::string& rootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
        rootAttributes + "><defs>" + defs + "</defs><g>" + content + "</g></svg>\n";
}

std::string pathElement(const std::string& d, const std::string& style, const std::string& transform)
{
    std::string element = "<path d=\"" + d + "\" style=\"" + style + "\"";
    if (!transform.empty()) {
        element += " transform=\"" + transform + "\"";
    }
    return element + "/>";
}

std::string filledStyle(const std::string& colour)
{
    return "fill-rule:nonzero;fill:" + colour + ";stroke:none";
}

std::string strokeStyle(const std::string& colour, const std::string& width)
{
    return "fill:none;stroke:" + colour + ";stroke-opacity:1;stroke-width:" + width;
}

std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

ReaderTree::ReaderTree(const std::vector<std::string>& pages, CBaseConverter* converter)
    : m_factories(std::make_unique<CDZVReaderFactory>(), std::make_unique<CXMLWriterFactory>(), converter)
{
    // The factory is taken from the shared slot while m_factories is in force, so the scope must
    // be constructed first. The page list must not be empty: its first text is parsed twice, once
    // whole for the document and once more as page 0.
    auto* factory = CXMLReaderFactory::sharedReaderFactory();
    m_document = factory->createDocumentReader(parseXML(pages.front()));
    for (const auto& page : pages) {
        factory->parsePage(m_document.get(), parseXML(page).get_child("svg"));
    }
}

ReaderTree::~ReaderTree() = default;

CDZVPageReader& ReaderTree::page(std::size_t index)
{
    return dynamic_cast<CDZVPageReader&>(*m_document->m_pageList.at(index));
}

void ReaderTree::convert()
{
    if (!m_document->convertToNative()) {
        throw std::runtime_error("document conversion answered false");
    }
}

void writePackage(const fs::path& archive, const std::vector<PackageEntry>& entries, const std::string& password)
{
    testkit::ZipBuilder zip;
    for (const auto& entry : entries) {
        zip.addFile(entry.name, entry.data, {true, password});
    }
    zip.writeTo(archive);
}

void corruptFirstEntry(const fs::path& archive)
{
    std::string bytes = readFile(archive);
    const auto field = [&bytes](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(at))) +
            (static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 8);
    };
    // A local file header has 30 fixed bytes, then the name and the extra field, whose lengths
    // stand little-endian at offsets 26 and 28. With the 12-byte name page_001.svg and no extra
    // field, the byte at offset 42 changes. It opens the deflate stream only if the entry has no
    // password, since encryption puts a header of its own there.
    bytes.at(30 + field(26) + field(28)) = '\xFF';
    writeFile(archive, bytes);
}

} // namespace dzvtest
