/*
 * Builds test input in memory: property trees from XML text, reader nodes filled in directly, and
 * PNG pictures assembled byte by byte with zlib. The picture code works bottom up, from big-endian
 * numbers to chunks to the whole file. The package writer joins such a picture with an XML fixture
 * read from disk in one zip archive.
 */
#include "conversion/testkit/TestDocuments.h"

#include <cstdint>
#include <locale>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>
#include <zlib.h>

#include "conversion/testkit/Golden.h"
#include "conversion/testkit/TestFiles.h"
#include "conversion/testkit/ZipBuilder.h"

namespace testkit {

boost::property_tree::ptree parseXML(const std::string& text)
{
    std::istringstream stream(text);
    // A new stream takes the global C++ locale, which a test may have switched; the classic one
    // keeps parsing independent of that.
    stream.imbue(std::locale::classic());
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(stream, tree);
    return tree;
}

std::shared_ptr<CXMLShape> shapeNode(const std::string& name, OXMAttrMap attributes)
{
    auto node = std::make_shared<CXMLShape>();
    node->m_elementName = name;
    node->m_attrMap = std::move(attributes);
    return node;
}

std::shared_ptr<CXMLGroup> groupNode(OXMAttrMap attributes, std::vector<std::shared_ptr<CXMLShape>> members)
{
    auto node = std::make_shared<CXMLGroup>();
    node->m_elementName = "zam:g";
    node->m_attrMap = std::move(attributes);
    node->m_shapeList = std::move(members);
    return node;
}

namespace {

// Most significant byte first, as PNG requires: 258 is appended as 00 00 01 02.
void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts the data alone, but the checksum covers type and data, hence the joined body.
// Empty data, as for IEND, gives length 0 and still a checksum.
void appendChunk(std::string& out, const std::string& type, const std::string& data)
{
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    appendBigEndian(out, crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

} // namespace

// Both sides must be positive, as PNG allows no zero dimension.
std::string pngBytes(int width, int height)
{
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end; with the two
    // sizes the header has 13 bytes.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with a filter byte, 0 for none, so a 64 by 32 picture has 32 * (1 + 64 *
        // 3) = 6176 raw bytes.
        raw.push_back('\0');
        for (int x = 0; x < width; ++x) {
            raw += std::string("\x20\x80\xE0", 3);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
        static_cast<uLong>(raw.size()));
    // compress() has replaced the upper bound in `size` with the length written; without the cut,
    // padding zeros would end up in the IDAT chunk.
    compressed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return png;
}

void writeOtherMakerPackage(const boost::filesystem::path& archive)
{
    ZipBuilder()
        .addFile("content.xml", readFile(fixturePath("iwb/other-maker/content.xml")))
        .addFile("images/background.png", pngBytes(64, 32))
        .writeTo(archive);
}

} // namespace testkit
