#include "conversion/native/CZAMConverter.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/Zip.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

const char* const kDataFolder = "data";
const char* const kContentFile = "content.xml";

// Attributes of strokes that the archive does not carry, except on pictures.
constexpr std::array<std::string_view, 5> kLineStyleAttributes = {
    "stroke-dasharray",
    "stroke-linecap",
    "stroke-lineshape-start",
    "stroke-lineshape-end",
    "stroke-linejoin",
};

bool isLineStyleAttribute(std::string_view name)
{
    for (const auto lineStyle : kLineStyleAttributes) {
        if (name == lineStyle) {
            return true;
        }
    }
    return false;
}

// The text the property-tree library's XML writer gives an attribute value.
void appendEncoded(std::string& out, std::string_view value)
{
    OXMEncodeXMLValue(value, [&out](std::string_view piece) { out.append(piece); });
}

void appendAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEncoded(out, value);
    out += '"';
}

void appendStartTag(std::string& out, std::string_view name)
{
    out += '<';
    out += name;
}

} // namespace

// Hears the native "content.xml" and writes the archive's one as it goes. The text of the page under
// construction stays in memory until the page ends, so that a page or group that cannot be carried over is
// taken back whole; finished pages go to the file and to the deflater that packs it ahead.
class CZAMConverter::ArchiveContentFilter : public OXMXMLListener {
public:
    ArchiveContentFilter(CZAMConverter& converter, std::ostream& file, ZipDeflater& deflater)
        : m_converter(converter), m_file(file), m_deflater(deflater)
    {
        m_out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    }

    void startElement(std::string_view name, const Attributes& attributes) override
    {
        if (m_open.empty()) {
            // The document's root must be "zam", as the property tree's lookup of "zam" asks.
            if (name != "zam") {
                throw pt::ptree_bad_path("No such node", pt::ptree::path_type("zam"));
            }
            m_converter.parserForElementZam(attributes, m_out);
            m_open.push_back(Open {Kind::Root, 0, false});
            return;
        }
        Open& parent = m_open.back();
        if (parent.kind == Kind::Root && name == "zam:page") {
            const Open page = beginChild(parent);
            m_converter.parserForElementZamPage(attributes, m_out);
            m_open.push_back(page);
            m_open.back().kind = Kind::Page;
            return;
        }
        if (parent.kind != Kind::Page && parent.kind != Kind::Group) {
            m_open.push_back(Open {Kind::Skipped, 0, false});
            return;
        }
        Open child = beginChild(parent);
        const std::size_t written = m_out.size();
        const bool built = m_converter.convertElements(name, attributes, m_out);
        if (!built || m_out.size() == written) {
            // Left out: a link or video, or an element that could not be carried over.
            takeBack(child);
            if (!built) {
                m_open.back().ok = false;
            }
            m_open.push_back(Open {Kind::Skipped, 0, false});
            return;
        }
        child.kind = name == "zam:g" ? Kind::Group : Kind::Skipped;
        m_open.push_back(child);
    }

    void endElement(std::string_view name) override
    {
        const Open element = m_open.back();
        m_open.pop_back();
        switch (element.kind) {
        case Kind::Root:
            closeElement(element, name);
            flush();
            break;
        case Kind::Page:
        case Kind::Group:
            if (element.ok) {
                closeElement(element, name);
            } else {
                // A page or group with a member that could not be carried over is left out whole.
                takeBack(element);
                m_open.back().ok = false;
                if (element.kind == Kind::Page) {
                    m_result = false;
                }
            }
            if (element.kind == Kind::Page) {
                flush();
            }
            break;
        case Kind::Skipped: break;
        }
    }

    void comment(std::string_view) override
    {
        // A comment among a page's or group's children stays as an empty comment.
        if (m_open.empty() || (m_open.back().kind != Kind::Page && m_open.back().kind != Kind::Group)) {
            return;
        }
        beginChild(m_open.back());
        m_out += "<!---->";
    }

    // The text not yet in the file goes there.
    void finish() { flush(); }
    // False when a page was left out.
    bool result() const { return m_result; }

private:
    enum class Kind { Root, Page, Group, Skipped };
    // An element of the source being read. For one that is written: where its text begins (before the
    // parent's ">" when the element brought it), whether its own ">" was written, and whether the parent's
    // ">" was there before it.
    struct Open {
        Kind kind;
        std::size_t restore;
        bool opened;
        bool parentOpened = false;
        bool ok = true;
    };

    // A child of the parent begins: the parent's start tag is closed with ">" when it is not yet.
    Open beginChild(Open& parent)
    {
        Open child {Kind::Skipped, m_out.size(), false, parent.opened};
        if (!parent.opened) {
            m_out += '>';
            parent.opened = true;
        }
        return child;
    }

    // Takes back the text of a child that is left out, and the parent's ">" when the child brought it.
    void takeBack(const Open& child)
    {
        m_out.resize(child.restore);
        m_open.back().opened = child.parentOpened;
    }

    void closeElement(const Open& element, std::string_view name)
    {
        if (!element.opened) {
            m_out += "/>";
            return;
        }
        m_out += "</";
        m_out += name;
        m_out += '>';
    }

    void flush()
    {
        m_file.write(m_out.data(), static_cast<std::streamsize>(m_out.size()));
        // A deflater that failed gives nothing at its end: the file is then deflated when it is packed.
        m_deflater.write(m_out.data(), m_out.size());
        // What was written cannot be taken back: later children begin after it.
        m_out.clear();
    }

    CZAMConverter& m_converter;
    std::ostream& m_file;
    ZipDeflater& m_deflater;
    std::string m_out;
    std::vector<Open> m_open;
    bool m_result = true;
};

CZAMConverter::CZAMConverter()
    : m_convertElementsName(OXMLogName(*this, "convertElements")),
      m_copyGroupElementName(OXMLogName(*this, "copyGroupElement")),
      m_copyElementName(OXMLogName(*this, "copyElement")),
      m_copyImageElementName(OXMLogName(*this, "copyImageElement"))
{
    OXMLogInfo(OXMLogName(*this, "CZAMConverter"));
}

CZAMConverter::~CZAMConverter()
{
    OXMLogInfo(OXMLogName(*this, "~CZAMConverter"));
}

// Opening

bool CZAMConverter::unzip()
{
    return OXMLoggedStep(OXMLogName(*this, "unzip"), [this] {
        const fs::path destination = getUnzipDstPath();
        if (fs::exists(destination)) {
            fs::remove_all(destination);
        }
        fs::create_directories(destination);
        const fs::path source = getReadSrcPath();
        if (source.extension() != ".zam") {
            throw std::runtime_error(OXMFormat("invalid file extension:%1%", source.string()));
        }
        // The archive's content goes on as it is. Every reader of a native folder parses "content.xml" with the
        // checking parser (OXMXMLCheck.h) as it reads it, so the text is checked once, by its reading.
        const int result = Unzip(source.c_str(), destination.c_str(), nullptr, nullptr, nullptr);
        if (result != 0) {
            throw std::runtime_error(OXMFormat("Unzip() returns invalid %1%", result));
        }
        const fs::path content = destination / kDataFolder / kContentFile;
        boost::system::error_code ignored;
        if (!fs::exists(fs::symlink_status(content, ignored))) {
            throw std::runtime_error(OXMFormat("file not exists:%1%", content.string()));
        }
        OXMCheckXMLFileSize(content);
        return true;
    });
}

bool CZAMConverter::convertToZAM()
{
    return OXMLoggedStep(OXMLogName(*this, "convertToZAM"), [this] {
        try {
            const fs::path destination = getConvertToZAMDstPath();
            if (fs::exists(destination)) {
                fs::remove_all(destination);
            }
            OXMRecursiveMove(getUnzipDstPath() / kDataFolder, destination);
            return true;
        } catch (const fs::filesystem_error& error) {
            OXMLogException(OXMLogName(*this, "convertToZAM"), error);
            return false;
        }
    });
}

// Saving

bool CZAMConverter::convertFromZAM()
{
    return OXMLoggedStep(OXMLogName(*this, "convertFromZAM"), [this] {
        const fs::path data = getConvertFromZAMDstPath() / kDataFolder;
        try {
            if (fs::exists(data)) {
                fs::remove_all(data);
            }
            fs::create_directories(data);
        } catch (const fs::filesystem_error& error) {
            OXMLogException(OXMLogName(*this, "convertFromZAM"), error);
            return false;
        }
        const fs::path sourceFile = getWriteSrcPath() / kContentFile;
        OXMCheckXMLFileSize(sourceFile);
        fs::ifstream source(sourceFile, std::ios::binary);
        if (!source) {
            throw pt::xml_parser::xml_parser_error("cannot open file", sourceFile.string(), 0);
        }
        const fs::path targetFile = data / kContentFile;
        fs::ofstream target(targetFile, std::ios::binary | std::ios::trunc);
        if (!target) {
            throw pt::xml_parser::xml_parser_error("cannot open file", targetFile.string(), 0);
        }
        m_deflatedAhead.clear();
        ZipDeflater deflater(kZipDefaultLevel);
        ArchiveContentFilter filter(*this, target, deflater);
        OXMParseWellFormedXML(source, filter);
        filter.finish();
        target.close();
        if (!target) {
            throw pt::xml_parser::xml_parser_error("write error", targetFile.string(), 0);
        }
        // The text is packed as it was deflated while it was written, as long as the file stays as it is.
        std::optional<ZipDeflatedData> deflated = deflater.finish();
        const std::optional<ZipFileStamp> stamp = zipFileStamp(targetFile.c_str());
        if (deflated && stamp) {
            m_deflatedAhead.push_back(ZipDeflatedFile {*stamp, kZipDefaultLevel, std::move(*deflated)});
        }
        return filter.result();
    });
}

bool CZAMConverter::zip()
{
    return OXMLoggedStep(OXMLogName(*this, "zip"), [this] {
        const fs::path folder = getZipDstPath();
        try {
            if (fs::exists(folder)) {
                fs::remove_all(folder);
            }
            fs::create_directories(folder);
            const fs::path archive = folder / getWriteDstPath().filename();
            const fs::path data = getConvertFromZAMDstPath() / kDataFolder;
            ZipWrittenEntries written;
            const int result = Zip(data.c_str(), archive.c_str(), nullptr, nullptr, 1, 1, &m_deflatedAhead, &written);
            const int error = errno;
            m_deflatedAhead.clear();
            if (result != 0) {
                ZipRaisePackingFailure(result, error, OXMFormat("Zip() returns invalid %1%", result));
            }
            setPackageCheck([written = std::move(written)](
                                const path& package) { return ZipCheckWritten(package.c_str(), written); });
            return true;
        } catch (...) {
            m_deflatedAhead.clear();
            boost::system::error_code ignored;
            fs::remove_all(folder, ignored);
            throw;
        }
    });
}

// Building the archive's document

bool CZAMConverter::parserForElementZam(const Attributes& attributes, std::string& out)
{
    const std::string name = OXMLogName(*this, "parserForElementZam");
    return OXMGuardedStep(name, [&] {
        appendStartTag(out, "zam");
        for (const auto& [attributeName, value] : attributes) {
            OXMLogError(OXMFormat("%1% [Attribute] %2%=%3%", name, attributeName, value));
            appendAttribute(out, attributeName, value);
        }
        return true;
    });
}

bool CZAMConverter::parserForElementZamPage(const Attributes& attributes, std::string& out)
{
    return OXMGuardedStep(OXMLogName(*this, "parserForElementZamPage"), [&] {
        appendStartTag(out, "zam:page");
        for (const auto& [attributeName, value] : attributes) {
            appendAttribute(out, attributeName, value);
            if (attributeName == "bg-image" || attributeName == "bg-image2") {
                // A picture that is missing or lies outside the native folder is not packed; the reference
                // stays as it was.
                copyReferencedImage(value);
            }
        }
        return true;
    });
}

bool CZAMConverter::convertElements(std::string_view elementName, const Attributes& attributes, std::string& out)
{
    return OXMGuardedStep(m_convertElementsName, [&] {
        if (elementName == "zam:g") {
            return copyGroupElement(attributes, out);
        }
        if (elementName == "zam:polyline" || elementName == "zam:rectangle" || elementName == "zam:ellipse" ||
            elementName == "zam:line" || elementName == "zam:triangle" || elementName == "zam:text") {
            return copyElement(elementName, attributes, out);
        }
        if (elementName == "zam:image") {
            return copyImageElement(attributes, out);
        }
        if (elementName == "zam:link" || elementName == "zam:video") {
            return true;
        }
        // Any other name stays as an empty element.
        appendStartTag(out, elementName);
        out += "/>";
        return true;
    });
}

bool CZAMConverter::copyGroupElement(const Attributes& attributes, std::string& out)
{
    return OXMGuardedStep(m_copyGroupElementName, [&] {
        appendStartTag(out, "zam:g");
        for (const auto& [attributeName, value] : attributes) {
            if (!isLineStyleAttribute(attributeName)) {
                appendAttribute(out, attributeName, value);
            }
        }
        return true;
    });
}

bool CZAMConverter::copyElement(std::string_view elementName, const Attributes& attributes, std::string& out)
{
    return OXMGuardedStep(m_copyElementName, [&] {
        appendStartTag(out, elementName);
        for (const auto& [attributeName, value] : attributes) {
            if (!isLineStyleAttribute(attributeName)) {
                appendAttribute(out, attributeName, value);
            }
        }
        out += "/>";
        return true;
    });
}

bool CZAMConverter::copyImageElement(const Attributes& attributes, std::string& out)
{
    const std::size_t start = out.size();
    const bool result = OXMGuardedStep(m_copyImageElementName, [&] {
        bool copied = true;
        appendStartTag(out, "zam:image");
        for (const auto& [attributeName, value] : attributes) {
            appendAttribute(out, attributeName, value);
            if (attributeName == "image" && !copyReferencedImage(value)) {
                copied = false;
            }
        }
        out += "/>";
        return copied;
    });
    if (!result) {
        out.resize(start);
    }
    return result;
}

bool CZAMConverter::copyReferencedImage(std::string_view reference)
{
    return copyImageFromZAM(erasePrefixString(std::string(reference), "./"));
}

void CZAMRegisterConverter()
{
    COXMConverterTable::registerConverterClass<CZAMConverter>(".zam");
}
