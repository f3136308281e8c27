#include "DZVTestSupport.h"

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <minizip/zip.h>
#include <zlib.h>

#include "conversion/dzv/CDZVReaderFactory.h"
#include "conversion/framework/CXMLWriterFactory.h"

namespace dzvtest {

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillan-dzv-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    boost::system::error_code ignored;
    fs::remove_all(m_path, ignored);
}

TestTools::TestTools(fs::path working) : m_working(std::move(working)), m_previous(sharedInterface())
{
    setSharedInterface(this);
}

TestTools::~TestTools()
{
    setSharedInterface(m_previous);
}

void writeFile(const fs::path& file, const std::string& contents)
{
    fs::create_directories(file.parent_path());
    fs::ofstream stream(file, std::ios::binary);
    stream << contents;
}

std::string readFile(const fs::path& file)
{
    fs::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::string svgPage(const std::string& defs, const std::string& content, const std::string& rootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           + rootAttributes + "><defs>" + defs + "</defs><g>" + content + "</g></svg>\n";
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
    zipFile file = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + archive.string());
    }
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        const auto* bytes = reinterpret_cast<const Bytef*>(entry.data.data());
        const auto crc = crc32(0L, bytes, static_cast<uInt>(entry.data.size()));
        const int opened = zipOpenNewFileInZip3(file, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                                Z_DEFAULT_STRATEGY, password.empty() ? nullptr : password.c_str(),
                                                crc);
        if (opened != ZIP_OK
            || zipWriteInFileInZip(file, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK
            || zipCloseFileInZip(file) != ZIP_OK) {
            zipClose(file, nullptr);
            throw std::runtime_error("cannot write " + entry.name);
        }
    }
    zipClose(file, nullptr);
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
