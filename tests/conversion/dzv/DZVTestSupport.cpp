#include "DZVTestSupport.h"

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <zlib.h>

#include "conversion/dzv/CDZVReaderFactory.h"
#include "conversion/engine/ZipCrypto.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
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

bool RecordingTools::createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    m_backgrounds.push_back({file, fs::exists(file) ? readFile(file) : std::string(), size, placement});
    writeFile(file, "background");
    return true;
}

TestTools::TestTools(const fs::path& working) : m_tools(std::make_shared<RecordingTools>())
{
    m_tools->setWorkingPath(working);
    COXMTools::initTool(m_tools);
}

TestTools::~TestTools()
{
    COXMTools::initTool(nullptr);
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

namespace {

using ptree = boost::property_tree::ptree;

void appendElements(ptree& parent, const std::vector<std::shared_ptr<CXMLShape>>& shapes)
{
    for (const auto& shape : shapes) {
        if (shape->m_elementName.empty()) {
            continue;
        }
        ptree element;
        for (const auto& [name, value] : shape->m_attrMap) {
            if (name != "isNative") {
                element.put("<xmlattr>." + name, value);
            }
        }
        if (const auto* group = dynamic_cast<const CXMLGroup*>(shape.get())) {
            appendElements(element, group->m_shapeList);
        }
        parent.add_child(shape->m_elementName, element);
    }
}

class TreePage : public CXMLPage {
public:
    bool readerToWriter(CXMLPage* reader) override
    {
        for (const auto& [name, value] : reader->m_attrMap) {
            m_ptree.put("<xmlattr>." + name, value);
        }
        appendElements(m_ptree, reader->m_shapeList);
        return true;
    }
};

class TreeDocument : public CXMLDocument {
public:
    bool readerToWriter(CXMLDocument* reader) override
    {
        ptree root;
        for (const auto& [name, value] : reader->m_attrMap) {
            root.put("<xmlattr>." + name, value);
        }
        for (const auto& page : m_pageList) {
            root.add_child("zam:page", page->m_ptree);
        }
        m_ptree.add_child("zam", root);
        return true;
    }
};

} // namespace

std::unique_ptr<CXMLDocument> TreeWriterFactory::createDocument()
{
    return std::make_unique<TreeDocument>();
}

std::shared_ptr<CXMLPage> TreeWriterFactory::createPage()
{
    return std::make_shared<TreePage>();
}

bool TreeWriterFactory::createShape(CXMLPage*, CXMLShape*, std::shared_ptr<CXMLShape>&)
{
    return true;
}

namespace {

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string rawDeflate(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

void writePackage(const fs::path& archive, const std::vector<PackageEntry>& entries, const std::string& password)
{
    // Written byte by byte: deflated entries, locked with the traditional zip scheme when a password is given.
    std::string body;
    std::string directory;
    for (const auto& entry : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        std::string payload = rawDeflate(entry.data);
        const std::uint32_t flags = password.empty() ? 0 : 1;
        if (!password.empty()) {
            std::string header = "0123456789A";
            header.push_back(static_cast<char>(crc >> 24));
            payload = header + payload;
            CZipCrypto crypto(password);
            crypto.encrypt({reinterpret_cast<std::uint8_t*>(payload.data()), payload.size()});
        }
        const auto offset = static_cast<std::uint32_t>(body.size());
        std::string fields;
        appendLittleEndian(fields, 20, 2);          // version needed
        appendLittleEndian(fields, flags, 2);       // flags
        appendLittleEndian(fields, Z_DEFLATED, 2);  // method
        appendLittleEndian(fields, 0x5A210000, 4);  // DOS time and date
        appendLittleEndian(fields, crc, 4);
        appendLittleEndian(fields, static_cast<std::uint32_t>(payload.size()), 4);
        appendLittleEndian(fields, static_cast<std::uint32_t>(entry.data.size()), 4);
        appendLittleEndian(fields, static_cast<std::uint32_t>(entry.name.size()), 2);
        appendLittleEndian(fields, 0, 2); // extra field
        appendLittleEndian(body, 0x04034b50, 4);
        body += fields + entry.name + payload;
        appendLittleEndian(directory, 0x02014b50, 4);
        appendLittleEndian(directory, 20, 2); // version made by
        directory += fields;
        appendLittleEndian(directory, 0, 2); // comment
        appendLittleEndian(directory, 0, 2); // disk
        appendLittleEndian(directory, 0, 2); // internal attributes
        appendLittleEndian(directory, 0, 4); // external attributes
        appendLittleEndian(directory, offset, 4);
        directory += entry.name;
    }
    std::string end;
    appendLittleEndian(end, 0x06054b50, 4);
    appendLittleEndian(end, 0, 4);
    appendLittleEndian(end, static_cast<std::uint32_t>(entries.size()), 2);
    appendLittleEndian(end, static_cast<std::uint32_t>(entries.size()), 2);
    appendLittleEndian(end, static_cast<std::uint32_t>(directory.size()), 4);
    appendLittleEndian(end, static_cast<std::uint32_t>(body.size()), 4);
    appendLittleEndian(end, 0, 2);
    writeFile(archive, body + directory + end);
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
