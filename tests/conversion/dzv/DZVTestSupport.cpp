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

boost::property_tree::ptree parseXML(const std::string& text)
{
    std::istringstream stream(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(stream, tree);
    return tree;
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
    bytes.at(30 + field(26) + field(28)) = '\xFF';
    writeFile(archive, bytes);
}

namespace {

void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void appendChunk(std::string& out, const std::string& type, const std::string& data)
{
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    appendBigEndian(out, crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

} // namespace

std::string pngBytes(int width, int height)
{
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < width; ++x) {
            raw += std::string("\x20\x80\xE0", 3);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
        static_cast<uLong>(raw.size()));
    compressed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return png;
}

} // namespace dzvtest
